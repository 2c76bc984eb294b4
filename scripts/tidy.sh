#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every engine source, in parallel, on the
# compile commands of a build folder (default build); any finding fails the run.
#   scripts/tidy.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$tidy" ] || [ -z "$runner" ]; then
  echo "kr: clang-tidy and run-clang-tidy are needed (apt-get install clang-tidy)" >&2
  exit 1
fi
[ -f "$build/compile_commands.json" ] || { echo "kr: no $build/compile_commands.json; configure first" >&2; exit 1; }
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$runner" -clang-tidy-binary "$tidy" -p "$build" -j "$jobs" -quiet "$PWD/engine/src/" >"$log" 2>&1; then
  grep -E "(warning|error):" "$log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2 || cat "$log" >&2
  echo "kr: clang-tidy found the above (.clang-tidy lists the checks)" >&2
  exit 1
fi
echo "kr: clang-tidy: no findings in engine/src"
