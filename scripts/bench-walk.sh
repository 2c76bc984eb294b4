#!/usr/bin/env bash
# The speed of play in one run: moves per second of the scripted walks (engine/bench/walk.h: the
# plain map, the demonstration world with its creatures, its dungeon; each without and with the
# replay report), timed by Google Benchmark; then the instructions per move of the same walks,
# counted by callgrind over 2,000 moves of the loop, beside the figures the suite holds them to
# (engine/bench/instructions.txt), and the functions where each walk's instructions go.
# Needs Google Benchmark and valgrind (scripts/setup-deps.sh bench installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh bench
cmake -S . -B build -G Ninja -DKR_WERROR=ON >/dev/null
cmake --build build --target kr_bench kr_walk >/dev/null
build/kr_bench --benchmark_filter='BM_(Walk|Picture)' 2>/dev/null
echo
bash engine/tests/instructions.sh build/kr_walk engine/bench/instructions.txt \
    "$(sed -n 's/^# build: //p' engine/bench/instructions.txt)" OFF || true
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for place in plain demo dungeon; do
    for report in "" report; do
        # shellcheck disable=SC2086
        valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='kr_overworld_loop*' \
            build/kr_walk $place 2000 $report >/dev/null 2>&1
        echo
        echo "$place${report:+ with the report}: where the instructions go"
        callgrind_annotate "$out" 2>/dev/null | sed -n '/file:function/,$p' | sed -n '3,7p' |
            sed -E 's#^ *[0-9,]+ \( *([0-9.]+%)\)  ([^ ]*:)?([^[]*).*#  \1  \3#'
    done
done
