// Plays kr's page in the system's headless Chromium as a player would, and writes what its
// canvas shows, scaled back to 320 by 200, as PPM files for scripts/test-web.sh to compare with
// the native kr's --dump-frame, and the PLAYER file the page saved:
//   node play.mjs SITE_DIR OUT_DIR [SCREENSHOT.png]
// The page is served from 127.0.0.1 on a port of its own. Every wait is for an event (a frame
// drawn, the typed keys taken), never for a time.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [site, out, screenshot] = process.argv.slice(2);
if (!site || !out) {
  console.error('usage: node play.mjs SITE_DIR OUT_DIR [SCREENSHOT.png]');
  process.exit(2);
}
const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream'};
const server = http.createServer((req, res) => {
  const name = path.basename(new URL(req.url, 'http://x').pathname) || 'index.html';
  const file = path.join(site, name);
  fs.readFile(file, (err, data) => {
    if (err) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
    res.end(data);
  });
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/?args=--enhanced+--auto-pass-polls+-1`;

function chromium() {
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  return process.env.KR_CHROMIUM || '/usr/bin/chromium';
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kr-chromium-'));
const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox'); // Chromium refuses root otherwise
const browser = await puppeteer.launch({executablePath: process.env.KR_CHROMIUM || chromium(),
                                        headless: true, args: flags, userDataDir: profile,
                                        protocolTimeout: 0});
let failed = 0;
try {
  const page = await browser.newPage();
  page.on('pageerror', e => { console.error('kr-web: page error: ' + e.message); failed = 1; });
  await page.setViewport({width: 1600, height: 1200, deviceScaleFactor: 1}); // scale 5: 1600 by 1200

  async function started() {
    await page.goto(url);
    await page.waitForFunction(() => Number(document.getElementById('kr-canvas').dataset.frames || 0) > 0,
                               {timeout: 0, polling: 20});
  }
  // After the keys: every key taken, then two polls that found none (the game has done what the
  // last key asked, drawn it, and waits again).
  async function settled() {
    await page.waitForFunction(() => Module.krPage.pending() === 0, {timeout: 0, polling: 10});
    const seen = await page.evaluate(() => Module.krPage.idlePolls());
    await page.waitForFunction(n => Module.krPage.idlePolls() >= n + 2, {timeout: 0, polling: 10}, seen);
  }
  async function type(keys) {
    for (const k of keys) await page.keyboard.press(k);
    await settled();
  }
  // The canvas scaled back to 320 by 200: the middle of each picture pixel's block.
  async function grab(name) {
    const rgb = await page.evaluate(() => {
      const c = document.getElementById('kr-canvas');
      const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const across = c.width / 320, down = c.height / 200, out = [];
      for (let y = 0; y < 200; ++y)
        for (let x = 0; x < 320; ++x) {
          const at = (Math.floor(y * down + down / 2) * c.width + Math.floor(x * across + across / 2)) * 4;
          out.push(px[at], px[at + 1], px[at + 2]);
        }
      return {w: c.width, h: c.height, rgb: out};
    });
    if (rgb.w !== 1600 || rgb.h !== 1200) {
      console.error(`kr-web: the canvas is ${rgb.w} by ${rgb.h}, not 1600 by 1200 (scale 5 at 4:3)`);
      failed = 1;
    }
    fs.writeFileSync(path.join(out, name), Buffer.concat([Buffer.from('P6\n320 200\n255\n'), Buffer.from(rgb.rgb)]));
  }

  // A new player: past the introduction, a male dwarf fighter named B, a short walk.
  await started();
  await type(['Escape']);
  await type(['c', '4', '0', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'm', '3', '1', 'b', 'Tab', 'Enter']);
  await type(['ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowLeft']);
  await grab('walk.ppm');
  await type(['q']); // the save
  await grab('saved.ppm');
  const player = await page.evaluate(() =>
    Array.from(Module.FS.readFile('/home/web_user/.local/share/kr/saves/PLAYER')));
  fs.writeFileSync(path.join(out, 'PLAYER'), Buffer.from(player));
  // The page opened again: the save is still there, and P plays it.
  await started();
  await type(['Escape']);
  await type(['p']);
  await grab('resumed.ppm');
  if (screenshot) await page.screenshot({path: screenshot});
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
process.exit(failed);
