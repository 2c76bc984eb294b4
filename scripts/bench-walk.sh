#!/usr/bin/env bash
# The scripted walks of the overworld benchmark (the surface and the demonstration dungeon):
# moves per second (10,000 moves, headless), and
# instructions per move counted by callgrind over a walk of 1,000 moves inside the loop alone.
# Needs a build with Google Benchmark (build/kr_bench) and valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh bench
cmake -S . -B build -G Ninja -DKR_WERROR=ON >/dev/null
cmake --build build --target kr_bench >/dev/null
build/kr_bench --benchmark_filter='BM_(Overworld|DemoWorld|DemoDungeon)(Walk/10000|Draw)' 2>/dev/null
for walk in OverworldWalk DemoWorldWalk DemoDungeonWalk; do
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='kr_overworld_loop*' \
    build/kr_bench --benchmark_filter="BM_$walk/1000/iterations:1" >/dev/null 2>&1
  total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
  echo "$walk: instructions per move: $((total / 1000)) (callgrind, $total over 1,000 moves)"
  callgrind_annotate "$out" 2>/dev/null | sed -n '/file:function/,$p' | sed -n '3,8p'
  rm -f "$out"
done
