#!/usr/bin/env bash
# Random key scripts over the demonstration world, headless, in the AddressSanitizer and
# UndefinedBehaviorSanitizer build: every run must end with status 0 and a state JSON that
# parses. The suite plays a dozen; this plays RUNS (default 4000) in 8 parallel shards.
#   scripts/soak.sh [RUNS] [KEYS-PER-SCRIPT]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-4000}
keys=${2:-200}
shards=8
scripts/setup-deps.sh test
cmake -S . -B build-asan -G Ninja -DKR_WERROR=ON -DKR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$shards" --target test_soak kr world
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
per=$(( (runs + shards - 1) / shards ))
logs=$(mktemp -d)
pids=()
for s in $(seq 0 $((shards - 1))); do
  KR_SOAK_FIRST=$((s * per)) KR_SOAK_RUNS=$per KR_SOAK_KEYS=$keys \
    build-asan/engine/tests/test_soak --gtest_filter='Soak.RandomKeys*' >"$logs/$s.log" 2>&1 &
  pids+=($!)
done
failed=0
for s in "${!pids[@]}"; do
  if ! wait "${pids[$s]}"; then
    failed=1
    echo "kr: soak shard $s failed:"
    grep -v '^kr: \|^overworld: \|^site: ' "$logs/$s.log" | tail -40
  fi
done
rm -rf "$logs"
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "kr: soak passed: $((per * shards)) random scripts of $keys keys, sanitizer build"
