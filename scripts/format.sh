#!/usr/bin/env bash
# Formats the C++ sources of engine/ with .clang-format, or with --check lists the files that
# are not formatted and fails.
#   scripts/format.sh            apply
#   scripts/format.sh --check    check only
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$fmt" ] || { echo "kr: clang-format is needed (apt-get install clang-format)" >&2; exit 1; }
mapfile -t files < <(git ls-files 'engine/*.cpp' 'engine/*.h')
if [ "${1:-}" = "--check" ]; then
  bad=()
  for f in "${files[@]}"; do
    "$fmt" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  if [ ${#bad[@]} -gt 0 ]; then
    printf 'kr: not formatted: %s\n' "${bad[@]}" >&2
    echo "kr: scripts/format.sh formats them" >&2
    exit 1
  fi
  echo "kr: every source is formatted"
else
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc 2>/dev/null || echo 2)" -n 16 "$fmt" -i
fi
