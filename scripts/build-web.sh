#!/usr/bin/env bash
# Builds kr to WebAssembly with emscripten:
#   scripts/build-web.sh [BUILD_DIR]        default build-web
# BUILD_DIR/site is the page, ready for any static web server (index.html, kr.js, kr.wasm and
# kr.data, the demonstration world packed in); BUILD_DIR/kr.js is the same engine for node
# (headless runs from a key script on the real file system: node BUILD_DIR/kr.js --headless ...).
# Serve the page with, for example, python3 -m http.server -d BUILD_DIR/site 8000 and open
# http://localhost:8000/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup-deps.sh web
out=${1:-build-web}
# Debian's emscripten finds its optimiser's JavaScript modules (acorn) in Debian's node folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
toolchain=$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake
[ -f "$toolchain" ] || { echo "kr: no emscripten CMake toolchain at $toolchain" >&2; exit 1; }
# The generators of the build run under node; its fetch would try to load their WebAssembly
# from a URL, so it is turned off (they carry it in the script).
if [ ! -f "$out/build.ninja" ]; then
  cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DKR_TESTS=OFF "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" \
    >"$out.configure.log" 2>&1 || { cat "$out.configure.log" >&2; exit 1; }
  rm -f "$out.configure.log"
fi
cmake --build "$out" --target kr kr-page

# kr-node: the node build as a program, for scripts that start kr (scripts/determinism.sh).
printf '#!/bin/sh\nexec node --no-experimental-fetch "$(dirname "$0")/kr.js" "$@"\n' >"$out/kr-node"
chmod +x "$out/kr-node"
echo "kr: the page is in $out/site (serve it: python3 -m http.server -d $out/site 8000)" >&2
