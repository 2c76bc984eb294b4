#!/usr/bin/env bash
# Builds kr for 64-bit Windows on Debian with the MinGW-w64 cross tools, and the zip a Windows
# player unpacks and runs:
#   scripts/build-windows.sh [BUILD_DIR]     default build-windows; the zip is BUILD_DIR/kr-windows.zip
#   scripts/build-windows.sh --deps          only the cross-built libraries
# SDL2, libpng and zlib are cross-built once from Debian's own source packages into
# ${XDG_CACHE_HOME:-~/.cache}/kr/windows-deps (KR_WINDOWS_DEPS overrides it); a deb-src entry
# is added for the sources apt already uses when none is there. The generators that run during
# the build run under Wine, in the Wine prefix BUILD_DIR/wine (kept for later runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup-deps.sh windows

deps_only=0
if [ "${1:-}" = --deps ]; then deps_only=1; shift; fi
out=${1:-build-windows}
mkdir -p "$out"
out=$(cd "$out" && pwd)
deps=${KR_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kr/windows-deps}
jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 8)) && jobs=8
host=x86_64-w64-mingw32
export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

say() { echo "kr: $*" >&2; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# A deb-src entry beside every deb entry apt has, unless source entries are there already.
add_source_entries() {
    if grep -rqs -e '^deb-src ' -e '^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    local f tmp
    tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$f" >>"$tmp" && echo >>"$tmp"
    done
    if [ -s "$tmp" ]; then
        as_root install -m 644 "$tmp" /etc/apt/sources.list.d/kr-deb-src.sources
    fi
    rm -f "$tmp"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^deb[[:space:]]/deb-src /p' "$f"
    done >"$tmp.list"
    [ -s "$tmp.list" ] && as_root install -m 644 "$tmp.list" /etc/apt/sources.list.d/kr-deb-src.list
    rm -f "$tmp.list"
    say "added deb-src entries for the configured sources; updating the package lists"
    as_root apt-get update -qq >/dev/null
}

# Fetches and unpacks Debian's source package $1 into $2; prints the unpacked folder. Each
# version the lists know is tried, newest first: a mirror may lack the newest one's files.
fetch_source() {
    local pkg=$1 dir=$2 v found=""
    mkdir -p "$dir"
    apt-cache showsrc "$pkg" 2>/dev/null | grep -q '^Version:' || add_source_entries
    for v in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -u -V -r); do
        rm -rf "${dir:?}"/*
        if (cd "$dir" && apt-get source -qq "$pkg=$v" >/dev/null 2>&1); then
            found=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
            [ -n "$found" ] && break
        fi
    done
    [ -n "$found" ] || { say "no source of $pkg could be fetched (apt-get source $pkg)"; return 1; }
    echo "$found"
}

build_deps() {
    local work
    work=$(mktemp -d "${TMPDIR:-/tmp}/kr-windeps.XXXXXX")
    trap 'rm -rf "$work"' RETURN
    rm -rf "$deps.new"
    mkdir -p "$deps.new/lib" "$deps.new/include"

    say "cross-building zlib from its Debian source"
    local z
    z=$(fetch_source zlib "$work/zlib") || return 1
    local c objs=()
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
        inftrees trees uncompr zutil; do
        $host-gcc -O2 -c "$z/$c.c" -o "$work/$c.o"
        objs+=("$work/$c.o")
    done
    $host-ar rcs "$deps.new/lib/libz.a" "${objs[@]}"
    cp "$z/zlib.h" "$z/zconf.h" "$deps.new/include/"

    say "cross-building libpng from its Debian source"
    local p
    p=$(fetch_source libpng1.6 "$work/png") || return 1
    cmake -S "$p" -B "$work/png-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x86_64.cmake" \
        -DKR_WINDOWS_DEPS="$deps.new" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps.new" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF \
        -DZLIB_LIBRARY="$deps.new/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps.new/include" \
        -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
    cmake --build "$work/png-build" -j "$jobs" >/dev/null
    cmake --install "$work/png-build" >/dev/null

    say "cross-building SDL2 from its Debian source"
    local s
    s=$(fetch_source libsdl2 "$work/sdl") || return 1
    cmake -S "$s" -B "$work/sdl-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x86_64.cmake" \
        -DKR_WINDOWS_DEPS="$deps.new" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps.new" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
    cmake --build "$work/sdl-build" -j "$jobs" >/dev/null
    cmake --install "$work/sdl-build" >/dev/null
    # Their licences travel in the zip.
    cp "$p/LICENSE" "$deps.new/libpng-LICENSE.txt"
    sed -n '/Copyright notice/,/^\*\//p;' "$z/zlib.h" >"$deps.new/zlib-LICENSE.txt"
    rm -rf "$deps"
    mv "$deps.new" "$deps"
    touch "$deps/.complete"
}

[ -f "$deps/.complete" ] || build_deps
[ "$deps_only" = 0 ] || exit 0

# The Wine prefix, made once: its first start is slow and prints a page of its own.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "making the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver --wait 2>/dev/null || true
fi

cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x86_64.cmake" \
    -DKR_WINDOWS_DEPS="$deps" -DKR_WERROR=ON -DKR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j "$jobs" --target kr kr-tilesheet kr-worldgen world

# The zip: kr.exe with its tools, the demonstration world, the README and the licences, and
# kr.bat, which plays the demonstration world in enhanced fidelity.
stage=$out/zip/kr
rm -rf "$out/zip" "$out/kr-windows.zip"
mkdir -p "$stage/licences"
cp "$out/kr.exe" "$out/kr-tilesheet.exe" "$out/kr-worldgen.exe" "$stage/"
cp -r "$out/world" "$stage/world"
cp LICENSE "$stage/LICENSE.txt"
cp engine/licenses/*.txt "$deps/libpng-LICENSE.txt" "$deps/zlib-LICENSE.txt" "$stage/licences/"
rm -f "$stage/licences/SDL3-LICENSE.txt"
for f in README.md docs/windows.md docs/world.md; do
    sed 's/$/\r/' "$f" >"$stage/$(basename "$f" .md).txt"
done
printf '@echo off\r\nrem Plays the demonstration world in enhanced fidelity (saves in %%LOCALAPPDATA%%\\kr).\r\n"%%~dp0kr.exe" --enhanced %%*\r\n' >"$stage/kr.bat"
(cd "$out/zip" && zip -qrX "$out/kr-windows.zip" kr)
say "built $out/kr.exe and $out/kr-windows.zip"
