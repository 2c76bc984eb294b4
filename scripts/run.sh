#!/usr/bin/env bash
# Builds kr and runs its self-test screen headless from a small key script, printing the final
# screen and the state JSON.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build >/dev/null
exec build/kr --headless --selftest --script scripts/selftest-keys.txt --dump-state "$@"
