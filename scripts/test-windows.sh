#!/usr/bin/env bash
# The Windows stage of the test command: builds the Windows kr and its zip
# (scripts/build-windows.sh), then proves under Wine that kr.exe plays the same game as the Linux
# build, byte for byte:
#   1. kr-worldgen.exe builds the same demonstration world as the Linux kr-worldgen;
#   2. the unpacked zip's kr.bat plays the demonstration world headless with the README's walk,
#      and keeps the world copy and the saves in %LOCALAPPDATA%\kr; folders named beyond ASCII
#      play and save as on Linux;
#   3. every case of the regression set gives the recorded outputs (screen text, state JSON,
#      standard error, exit status, DS dump, replay report, roll trace, the digests of the call
#      trace, the frames, the per-turn log, the saves and the sector files);
#   4. the determinism set's key scripts give what the Linux kr gives (scripts/determinism.sh);
#   5. a save survives kills at random moments (scripts/kill-test.sh);
#   6. the window opens under Xvfb, shows the title, takes keys and writes an F12 screenshot.
#   scripts/test-windows.sh LINUX_BUILD [WINDOWS_BUILD]   (default build, build-windows)
# Skipped with a line when the cross tools cannot be had (not Debian, no root).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
linux=$(cd "${1:-build}" && pwd)
win=${2:-build-windows}

if ! scripts/setup-deps.sh windows; then
    echo "kr: the Windows stage is skipped: the MinGW-w64 cross tools and Wine cannot be installed"
    exit 0
fi
scripts/build-windows.sh "$win" || exit 1
win=$(cd "$win" && pwd)
export WINEPREFIX=$win/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fail=0
bad() { echo "kr: windows: $*" >&2; fail=1; }

# kr.exe as a program the Linux scripts start like any other.
wrapper=$win/kr-wine
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$win/kr.exe" >"$wrapper"
chmod +x "$wrapper"
# One server for the whole stage: a Wine start then takes a fraction of a second.
wineserver -p 2>/dev/null
trap 'wineserver -k 2>/dev/null' EXIT

# 1. The world.
if diff -r "$linux/world" "$win/world" >/dev/null; then
    echo "windows: kr-worldgen.exe built the same world as the Linux build"
else
    bad "the world built by kr-worldgen.exe differs: $(diff -rq "$linux/world" "$win/world" | head -3)"
fi

# 2. The zip, unpacked, played through its kr.bat (enhanced fidelity) with the README's walk.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kr-win.XXXXXX")
trap 'wineserver -k 2>/dev/null; rm -rf "$scratch"' EXIT
(cd "$scratch" && unzip -q "$win/kr-windows.zip")
local_app=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
local_unix=$(winepath -u "$local_app" 2>/dev/null)
rm -rf "${local_unix:?}/kr"
(cd "$scratch" && wine cmd /c 'kr\kr.bat' --headless --script "$root/scripts/demo-walk.txt" \
    --dump-state >zip-out.txt 2>zip-err.txt </dev/null)
status=$?
if [ "$status" = 0 ] && grep -q 'ONE MOMENT PLEASE' "$scratch/zip-out.txt" &&
    [ "$(stat -c %s "$local_unix/kr/saves/PLAYER" 2>/dev/null)" = 384 ] &&
    [ -f "$local_unix/kr/world/MANIFEST.txt" ]; then
    echo "windows: kr.bat of the unpacked zip played the README's walk; world and saves in $local_app\\kr"
else
    bad "the unpacked zip's walk ended with status $status: $(head -c 400 "$scratch/zip-err.txt")"
fi

# 2b. Folders named beyond ASCII (UTF-8 on the command line): the same screen, state and save
# as the Linux kr's in the same folders.
for side in linux windows; do
    mkdir -p "$scratch/utf8-$side"
    cp -r "$linux/world" "$scratch/utf8-$side/wörld ü"
    if [ $side = linux ]; then run=("$linux/kr"); else run=(wine "$win/kr.exe"); fi
    (cd "$scratch/utf8-$side" && "${run[@]}" --headless --cleanroom --enhanced --data-dir "wörld ü" \
        --save-dir "sävës ß" --script "$root/scripts/demo-walk.txt" --dump-state >out.txt 2>err.txt </dev/null)
    echo "$?" >"$scratch/utf8-$side/status"
done
if cmp -s "$scratch/utf8-linux/out.txt" "$scratch/utf8-windows/out.txt" &&
    cmp -s "$scratch/utf8-linux/status" "$scratch/utf8-windows/status" &&
    cmp -s "$scratch/utf8-linux/sävës ß/PLAYER" "$scratch/utf8-windows/sävës ß/PLAYER"; then
    echo "windows: folders named in UTF-8 (wörld ü, sävës ß) played and saved as on Linux"
else
    bad "the run in folders named beyond ASCII differs from Linux's: $(head -c 300 "$scratch/utf8-windows/err.txt")"
fi

# 3. The regression set under Wine, each output compared with what was recorded on Linux.
cases=engine/tests/regression
passed=0 failed=0
for name in $("$cases/regression.sh" list); do
    dir=$scratch/case-$name
    "$cases/regression.sh" show "$wrapper" "$linux/world" "$name" "$dir" >/dev/null 2>&1
    differ=""
    for f in $("$cases/regression.sh" files); do
        [ -f "$cases/expected/$name/$f" ] || [ -f "$dir/$f" ] || continue
        cmp -s "$cases/expected/$name/$f" "$dir/$f" || differ="$differ $f"
    done
    if [ -z "$differ" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        bad "regression case $name differs in:$differ"
        for f in $differ; do diff "$cases/expected/$name/$f" "$dir/$f" | head -6 >&2; done
    fi
    rm -rf "$dir"
done
echo "windows: regression set under Wine: $passed passed, $failed failed"

# 4. The determinism set: the Linux kr and kr.exe over every script.
scripts/determinism.sh --compare "$linux/world" "$linux/kr" "$wrapper" || fail=1

# 5. Kills in the middle of a run that saves, as on Linux.
scripts/kill-test.sh "$wrapper" "$linux/world" "${KR_WINDOWS_KILLS:-100}" || fail=1

# 6. The window.
scripts/window-windows.sh "$win" "$linux" "$scratch/window" || fail=1

[ "$fail" = 0 ] && echo "windows: kr.exe under Wine plays the same game as the Linux build"
exit "$fail"
