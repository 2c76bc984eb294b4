#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/fuzz and, given a target name, runs it:
#   scripts/fuzz.sh                      build all
#   scripts/fuzz.sh fuzz_key_script 60   build, then fuzz that target for 60 seconds
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKR_FUZZ=ON -DKR_TESTS=OFF >/dev/null
cmake --build build-fuzz
if [ $# -ge 1 ]; then
  mkdir -p "build-fuzz/corpus/$1"
  exec "build-fuzz/fuzz/$1" -max_total_time="${2:-60}" "build-fuzz/corpus/$1"
fi
