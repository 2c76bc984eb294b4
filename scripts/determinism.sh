#!/usr/bin/env bash
# Determinism across builds: the same key scripts, run by kr built with gcc and clang at -O0
# and -O2 and in the sanitizer build, must give byte-identical results: standard output (the
# screen and the state JSON), standard error, the exit status, the replay report, the DS dump
# and the PLAYER and sector files left behind.
#   scripts/determinism.sh [COUNT]                         build the five kinds into build-det/,
#                                                          then compare them over COUNT scripts
#   scripts/determinism.sh --compare WORLD KR... [COUNT]   compare the given executables
# COUNT (default: all, at least 50) takes the first COUNT of the set. Prints
# "determinism: B builds, S scripts, D differences"; exits 1 on any difference.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cases=$root/engine/tests/regression/cases

count=0
krs=()
if [ "${1:-}" = --compare ]; then
    world=${2:?the built demonstration world}
    shift 2
    for a in "$@"; do
        if [[ $a =~ ^[0-9]+$ ]]; then count=$a; else krs+=("$(cd "$(dirname "$a")" && pwd)/$(basename "$a")"); fi
    done
else
    count=${1:-0}
    cd "$root"
    scripts/setup-deps.sh fuzz
    kinds=("gcc-O0|g++|-O0|OFF" "gcc-O2|g++|-O2|OFF" "clang-O0|clang++|-O0|OFF" "clang-O2|clang++|-O2|OFF" "asan|g++|-O1|ON")
    for k in "${kinds[@]}"; do
        IFS='|' read -r name cxx flags san <<<"$k"
        dir=build-det/$name
        cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=None \
            -DCMAKE_CXX_FLAGS="$flags" -DKR_SANITIZE="$san" -DKR_TESTS=OFF >/dev/null || exit 1
        cmake --build "$dir" -j "${KR_JOBS:-8}" --target kr world >/dev/null || { echo "kr: the $name build failed" >&2; exit 1; }
        krs+=("$root/$dir/kr")
    done
    world=$root/build-det/gcc-O0/world
fi
world=$(cd "$world" && pwd)
[ "${#krs[@]}" -ge 2 ] || { echo "kr: determinism needs two executables or more" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kr-det.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The script set: the recorded cases, a fight and a shop, then walks, rides and commands in both
# fidelities made from a fixed sequence of numbers, so that every run plays the same keys.
create_keys="WAIT WAIT C 4 0 TAB TAB TAB TAB TAB M 3 1 B TAB CR"
moves=(0xF0 0xF1 0xF2 0xF3 0xF0 0xF1 0xF2 0xF3 0xF3 0xF1 E X K I P Z SP WAIT Q A)
n=0
add() { # name | PLAYER fixture or - | arguments | keys (space-separated) or @file
    n=$((n + 1))
    printf '%s\n' "$1" >"$work/case.$n"
    if [ "${4:0:1}" = @ ]; then cp "$cases/${4:1}" "$work/keys.$n"; else tr ' ' '\n' <<<"$4" >"$work/keys.$n"; fi
}
add "selftest|-|--selftest" "" "" @selftest.keys
add "selftest-seed|-|--selftest --seed 77" "" "" @selftest.keys
for c in title create walk ride town; do
    add "$c|-|--enhanced" "" "" "@$c.keys"
    add "$c-original|-|" "" "" "@$c.keys"
done
add "town-keep|-|--enhanced --keep-site-state" "" "" @town.keys
add "plane|plane.PLAYER|--play-map" "" "" @plane.keys
add "plane-title|plane.PLAYER|" "" "" @title-play.keys
add "longwalk|-|--enhanced" "" "" @longwalk.keys
add "sheet|-|--enhanced --dump-frame frame.ppm" "" "" @sheet.keys
add "starve|starve.PLAYER|--play-map --dump-frame frame.ppm" "" "" @starve.keys
add "dungeon|dungeon.PLAYER|--play-map --dump-frame frame.ppm" "" "" @dungeon.keys
add "dungeon-keep|dungeon.PLAYER|--play-map --enhanced --keep-site-state" "" "" @dungeon.keys
add "ega|plane.PLAYER|--play-map --ega --ega-theme-dir themes --dump-frame frame.ppm" "" "" @ega.keys
# A fight: the rat of the fresh start comes within reach, and blows go every way until it dies.
fight_keys="$create_keys SP SP"
for ((r = 0; r < 12; r++)); do fight_keys+=" A 0xF0 A 0xF1 A 0xF2 A 0xF3"; done
add "fight|-|--enhanced" "" "" "$fight_keys"
add "fight-original|-|" "" "" "$fight_keys"
# A shop: at Brackenford's smithy, a dagger bought, a phaser beyond the purse, a walk and a save.
add "shop|shop.PLAYER|--play-map" "" "" "T 0xF0 1 Y T 0xF0 8 Y 0xF1 0xF1 Q"
add "shop-enhanced|shop.PLAYER|--play-map --enhanced" "" "" "T 0xF0 1 Y T 0xF0 8 Y 0xF1 0xF1 Q"
x=12345
for ((w = 1; w <= 40; w++)); do
    keys=$create_keys
    for ((m = 0; m < 60; m++)); do
        x=$(((x * 1103515245 + 12345) % 2147483648))
        keys+=" ${moves[$(((x >> 16) % ${#moves[@]}))]}"
    done
    mode=--enhanced
    ((w % 4 == 0)) && mode=""
    add "walk-$w|-|$mode --seed $((w * 7 % 256))" "" "" "$keys"
done
total=$n
[ "$count" -gt 0 ] && [ "$count" -lt "$total" ] && total=$count

run_one() { # kr index case → digest line
    local kr=$1 i=$2 dir=$work/run.$3.$2 line name player args
    line=$(cat "$work/case.$i")
    IFS='|' read -r name player args <<<"$line"
    mkdir -p "$dir/saves"
    cp -r "$world" "$dir/world"
    # cases/NAME.files (NAME up to the first "-"), as the regression set has it: extra files.
    [ -d "$cases/${name%%-*}.files" ] && cp -r "$cases/${name%%-*}.files/." "$dir/"
    [ "$player" = - ] || cp "$cases/$player" "$dir/saves/PLAYER"
    local status=0
    # shellcheck disable=SC2086
    (cd "$dir" && ASAN_OPTIONS=detect_leaks=0 exec "$kr" --headless --cleanroom --data-dir world \
        --save-dir saves --dump-state --dump-ds ds.txt --replay-report report.json \
        --script "$work/keys.$i" $args >out.txt 2>err.txt </dev/null) || status=$?
    echo "$status" >"$dir/status"
    (cd "$dir" && find . -type f ! -name '*.krtmp.*' | sort | xargs sha256sum | sha256sum | cut -c1-64)
    rm -rf "$dir"
}

differences=0
for ((i = 1; i <= total; i++)); do
    first=""
    for ((b = 0; b < ${#krs[@]}; b++)); do
        d=$(run_one "${krs[$b]}" "$i" "$b")
        if [ -z "$first" ]; then
            first=$d
        elif [ "$d" != "$first" ]; then
            differences=$((differences + 1))
            echo "kr: $(cut -d'|' -f1 "$work/case.$i") differs between ${krs[0]} and ${krs[$b]}" >&2
        fi
    done
done
echo "determinism: ${#krs[@]} builds, $total scripts, $differences differences"
[ "$differences" = 0 ]
