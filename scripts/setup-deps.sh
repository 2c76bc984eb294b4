#!/usr/bin/env bash
# Installs what kr needs to build (and, with "test", to test) on Debian or Ubuntu.
# Elsewhere it names the packages to install and stops if a build tool is missing.
set -euo pipefail

want=(g++ cmake ninja-build libsdl2-dev libpng-dev)
# The tests also drive a real window under Xvfb (with jwm for fullscreen), with the X11 and
# XTest client libraries; netpbm decodes the screenshots; valgrind counts the instructions of
# the scripted walks.
[ "${1:-}" = "test" ] && want+=(libgtest-dev libbenchmark-dev python3 netpbm xvfb jwm libx11-dev libxtst-dev valgrind clang-tidy clang-format)
# The package test runs Debian's own checks on the packages, the metadata and the desktop file.
[ "${1:-}" = "test" ] && want+=(lintian appstream desktop-file-utils)
[ "${1:-}" = "bench" ] && want+=(libbenchmark-dev valgrind)
# The WebAssembly build (scripts/build-web.sh): emscripten with the JavaScript modules its
# optimiser needs. The tests also play the page in headless Chromium.
[ "${1:-}" = "web" ] && want+=(emscripten node-acorn)
[ "${1:-}" = "test" ] && want+=(emscripten node-acorn chromium)
# The fuzz targets and the determinism check's clang builds: clang with its libFuzzer runtime.
[ "${1:-}" = "test" ] || [ "${1:-}" = "fuzz" ] && want+=(clang libclang-rt-dev)
# The Windows build: the MinGW-w64 cross compiler, Wine to run what it makes, dpkg-source and
# zip for the zip (scripts/build-windows.sh), and for its window test Xvfb, jwm, xdotool to type,
# xwd and netpbm for the pictures.
[ "${1:-}" = "test" ] || [ "${1:-}" = "windows" ] && want+=(g++-mingw-w64-x86-64 wine wine64 dpkg-dev zip unzip xvfb jwm xdotool x11-apps netpbm)

missing=()
if command -v dpkg-query >/dev/null 2>&1; then
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
else
  for tool in g++ cmake ninja; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if command -v apt-get >/dev/null 2>&1; then
  echo "kr: installing ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then sudo=""; elif command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "kr: need root or sudo to install: ${missing[*]}" >&2; exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null || $sudo apt-get update
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  exit 0
fi

cat >&2 <<TXT
kr: missing: ${missing[*]}
kr: install a C++20 compiler (g++ 12 or clang 14 or later), CMake 3.25 or later, Ninja and SDL3
kr: or SDL2 (without either, kr builds with no window), libpng for PNG screenshots; for the
kr: tests also GoogleTest, Google Benchmark (optional), Python 3, netpbm, Xvfb, jwm and the X11
kr: and XTest headers, then run this again.
TXT
exit 1
