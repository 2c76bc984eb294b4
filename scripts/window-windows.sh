#!/usr/bin/env bash
# The window of kr.exe under Wine, on an Xvfb display of its own: it opens with the game's
# title, shows the title menu, takes keys (C opens character creation, Escape goes back to the
# title, Ctrl-Q ends the run there), and F12 writes numbered PNG screenshots. The Linux kr does the
# same on the same display, and the two F12 pictures of the creation form must be the same
# picture. Every wait is for the thing awaited (a window, a screen printed by --dump-each, a
# file).
#   scripts/window-windows.sh WINDOWS_BUILD LINUX_BUILD DIR [SCREENSHOT.png]
# DIR receives what the runs leave; SCREENSHOT.png, when given, the whole display under Wine.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "${1:?the Windows build}" && pwd)
linux=$(cd "${2:?the Linux build}" && pwd)
dir=${3:?a folder for the runs}
shot=${4:-}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
export WINEPREFIX=${WINEPREFIX:-$win/wine} WINEDEBUG=-all
# Wine's sound driver has no card to open here and says so at length.
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d"
fail=0
bad() { echo "kr: windows window: $*" >&2; fail=1; }

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; }
trap cleanup EXIT

exec {fd}>"$dir/display"
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec {fd}>&-
until [ -s "$dir/display" ]; do
    kill -0 "${pids[0]}" 2>/dev/null || { echo "kr: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
export DISPLAY=:$(tr -d '\n' <"$dir/display")
jwm >/dev/null 2>&1 & # a window manager gives the window the keyboard
pids+=($!)

# Waits while the run $1 lives until the command after it succeeds: 0, or 1 when the run ended.
wait_for() {
    local run=$1
    shift
    until "$@" >/dev/null 2>&1; do
        kill -0 "$run" 2>/dev/null || return 1
        sleep 0.1
    done
}

# True when file $3 holds more than $1 lines with $2.
more_than() { [ "$(grep -c "$2" "$3")" -gt "$1" ]; }

# Plays the window session with the program and arguments given, in $dir/$1. The save folder
# is named in full, as the system writes it ("Z:\...\saves" under Wine), and the run starts in
# another folder: the screenshots must go beside the save folder.
session() {
    local name=$1 run window saves
    shift
    local here=$dir/$name
    rm -rf "$here"
    mkdir -p "$here/saves" "$here/run"
    cp -r "$linux/world" "$here/world"
    saves=$here/saves
    [ "$name" = windows ] && saves=$(winepath -w "$saves" 2>/dev/null)
    (cd "$here/run" && exec "$@" --cleanroom --enhanced --dev --data-dir ../world --save-dir "$saves" \
        --dump-each --dump-state >../out.txt 2>../err.txt </dev/null) &
    run=$!
    pids+=("$run")
    wait_for "$run" xdotool search --name 'Morvania \(engine reconstruction\)' ||
        { bad "$name: no window (status $(wait "$run"; echo $?)): $(head -c 300 "$here/err.txt")"; return; }
    window=$(xdotool search --name 'Morvania \(engine reconstruction\)' | head -n 1)
    wait_for "$run" grep -q 'CHOICE' "$here/out.txt" || { bad "$name: the title menu never showed"; return; }
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key c
    wait_for "$run" grep -q 'PLAYER GENERATION' "$here/out.txt" || { bad "$name: C did not open the form"; return; }
    xdotool key F12
    wait_for "$run" test -s "$here/screenshots/kr-0001.png" || { bad "$name: F12 wrote no screenshot"; return; }
    xdotool key F12
    wait_for "$run" test -s "$here/screenshots/kr-0002.png" || { bad "$name: a second F12 wrote no kr-0002.png"; return; }
    [ -n "$shot" ] && [ "$name" = windows ] && xwd -root | xwdtopnm 2>/dev/null | pnmtopng >"$shot"
    # Escape leaves the form for the title, and Ctrl-Q ends the run there. Wine may take the
    # first Ctrl chord after the window got the keyboard for the Ctrl key alone: the chord is
    # sent again while the run lives.
    local before
    before=$(grep -c 'CHOICE' "$here/out.txt")
    xdotool key Escape
    wait_for "$run" more_than "$before" CHOICE "$here/out.txt" ||
        { bad "$name: Escape did not leave the form"; return; }
    while kill -0 "$run" 2>/dev/null; do
        xdotool key ctrl+q
        sleep 1
    done
    wait "$run"
    local status=$?
    [ "$status" = 0 ] || bad "$name: the run ended with status $status"
    tail -n 30 "$here/out.txt" | grep -q 'THE REALM OF' || bad "$name: the final screen is not the title"
}

session windows wine "$win/kr.exe"
session linux "$linux/kr"

# The same picture of the form from both: compared as pixels.
a=$dir/windows/screenshots/kr-0001.png b=$dir/linux/screenshots/kr-0001.png
if [ -s "$a" ] && [ -s "$b" ]; then
    if cmp -s <(pngtopnm "$a") <(pngtopnm "$b"); then
        echo "windows: the window under Wine showed the title, took keys and wrote F12 screenshots equal to Linux's"
    else
        bad "the F12 pictures of the form differ between Wine and Linux"
    fi
fi
exit "$fail"
