// The page side of kr's browser build, run before the program (emcc --pre-js): the canvas the
// picture is drawn on, the keys, the speaker's tones through Web Audio, and the user's folder
// (~/.local/share/kr: the world copy and the saves) kept in the browser's storage (IndexedDB).
// The program reaches it as Module.krPage (engine/src/platform/web_*.cpp, files/fs_posix.cpp).
(function () {
  'use strict';
  if (typeof document === 'undefined') return; // not in a page
  const HOME = '/home/web_user';
  const USER_DIR = HOME + '/.local/share/kr';
  const PLAYER = USER_DIR + '/saves/PLAYER';

  const canvas = document.getElementById('kr-canvas');
  const view = canvas.getContext('2d', {alpha: false});
  const rows = document.createElement('canvas');
  rows.width = 320;

  // The options a page address may give (?args=--seed+7), each with whether it takes a value;
  // nothing else reaches the program.
  const ALLOWED = {'--enhanced': 0, '--seed': 1, '--auto-pass-polls': 1, '--aspect': 1,
                   '--cleanroom': 0, '--dev': 0};
  function programArgs() {
    const given = new URLSearchParams(location.search).get('args');
    if (given === null) return ['--enhanced'];
    const words = given.split(/\s+/).filter(w => w.length);
    const out = [];
    for (let i = 0; i < words.length; ++i) {
      if (!(words[i] in ALLOWED)) { console.warn('kr: page option ignored: ' + words[i]); continue; }
      out.push(words[i]);
      if (ALLOWED[words[i]] && i + 1 < words.length) out.push(words[++i]);
    }
    return out;
  }

  // Keys as the game's two bytes: the arrows (and the keypad's 8, 2, 4, 6) with their scan
  // codes, Escape, Enter, Space, Tab and Backspace, Ctrl and a letter, and any printable character.
  const FIXED = {
    ArrowUp: [0xF0, 0x48], ArrowDown: [0xF1, 0x50], ArrowLeft: [0xF2, 0x4B], ArrowRight: [0xF3, 0x4D],
    Numpad8: [0xF0, 0x48], Numpad2: [0xF1, 0x50], Numpad4: [0xF2, 0x4B], Numpad6: [0xF3, 0x4D],
    Escape: [0x1B, 0x01], Enter: [0x0D, 0x1C], NumpadEnter: [0x0D, 0x1C], Space: [0x20, 0x39],
    Tab: [0x09, 0x0F], Backspace: [0x08, 0x0E],
  };
  function keyOf(e) {
    if (e.altKey || e.metaKey) return null;
    const fixed = FIXED[e.code] || FIXED[e.key];
    if (fixed) return fixed;
    if (e.key.length !== 1) return null;
    const c = e.key.charCodeAt(0);
    if (e.ctrlKey) return /[a-z]/i.test(e.key) ? [c & 0x1F, 0] : null;
    return c >= 0x20 && c <= 0x7E ? [c, 0] : null;
  }

  let ring = 0, ringSize = 0; // the program's key ring: keys[size][2], then head, tail and idle
  function push(key) {
    if (!ring) return;
    const at = ring + ringSize * 2;
    const head = HEAPU32[at >> 2], tail = HEAPU32[(at + 4) >> 2];
    if (head - tail >= ringSize) return; // typed too far ahead: the key is dropped
    const slot = ring + (head % ringSize) * 2;
    HEAPU8[slot] = key[0];
    HEAPU8[slot + 1] = key[1];
    HEAPU32[at >> 2] = head + 1;
  }

  let audio = null, audioEnd = 0;
  function startAudio() { // browsers allow sound only after the user has done something
    if (audio || typeof AudioContext === 'undefined') return;
    try { audio = new AudioContext(); } catch (e) { audio = null; }
  }

  document.addEventListener('keydown', e => {
    const key = keyOf(e);
    if (!key) return;
    e.preventDefault();
    startAudio();
    push(key);
  });

  let mounted = false, persist = 0; // 0 written, 1 writing, 2 failed
  Module.krPage = {
    show(bytes, height, across, down) {
      if (rows.height !== height) rows.height = height;
      rows.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(bytes.buffer), 320, height), 0, 0);
      const w = 320 * across, h = height * down;
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
        const ratio = window.devicePixelRatio || 1;
        canvas.style.width = (w / ratio) + 'px';
        canvas.style.height = (h / ratio) + 'px';
      }
      view.imageSmoothingEnabled = false;
      view.drawImage(rows, 0, 0, w, h);
      canvas.dataset.frames = String(Number(canvas.dataset.frames || 0) + 1);
    },
    attachKeys(at, size) { ring = at; ringSize = size; },
    // Keys typed that the game has not taken yet, and the polls that found none.
    pending() {
      if (!ring) return 0;
      const at = ring + ringSize * 2;
      return HEAPU32[at >> 2] - HEAPU32[(at + 4) >> 2];
    },
    idlePolls() { return ring ? HEAPU32[(ring + ringSize * 2 + 8) >> 2] : 0; },
    tone(samples, rate) {
      if (!audio) return;
      const buffer = audio.createBuffer(1, samples.length, rate);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; ++i) data[i] = samples[i] / 32768;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      const at = Math.max(audio.currentTime, audioEnd);
      source.start(at);
      audioEnd = at + samples.length / rate;
    },
    // A store is complete: write the user's folder into the browser's storage.
    persistStart() {
      if (!mounted) return 0;
      persist = 1;
      FS.syncfs(false, err => {
        if (err) console.error('kr: the browser storage refused the save:', err);
        persist = err ? 2 : 0;
      });
      return 1;
    },
    persistState() { return persist; },
  };

  // The save on the page: download PLAYER, or load one (the page starts again with it).
  function download() {
    let bytes;
    try { bytes = FS.readFile(PLAYER); } catch (e) { alert('There is no saved character yet.'); return; }
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    a.download = 'PLAYER';
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }
  function load(file) {
    if (!file || file.size > 65536) { alert('That is not a saved character.'); return; }
    file.arrayBuffer().then(buffer => {
      FS.mkdirTree(USER_DIR + '/saves');
      FS.writeFile(PLAYER + '.load', new Uint8Array(buffer));
      FS.rename(PLAYER + '.load', PLAYER); // the same rewrite as a save: a whole file or none
      FS.syncfs(false, () => location.reload());
    });
  }
  const down = document.getElementById('kr-download'), up = document.getElementById('kr-load');
  if (down) down.addEventListener('click', download);
  if (up) up.addEventListener('change', () => load(up.files[0]));

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdirTree(USER_DIR);
    FS.mount(IDBFS, {}, USER_DIR);
    addRunDependency('kr-storage');
    FS.syncfs(true, err => {
      if (err) console.error('kr: the browser storage could not be read:', err);
      mounted = !err;
      removeRunDependency('kr-storage');
    });
  });
  Module.print = text => console.log(text);
  Module.printErr = text => console.warn(text);
  Module.onRuntimeInitialized = () => {
    document.body.dataset.kr = 'running';
    Module.callMain(programArgs());
  };
})();
