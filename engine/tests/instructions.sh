#!/usr/bin/env bash
# The instructions test: every walk of engine/bench/instructions.txt run by kr_walk under
# callgrind, its instructions per move compared with the figure kept there; fails when one takes
# more than 10% above its figure. Instruction counts repeat from run to run where times do not.
#
#   instructions.sh KR_WALK FIGURES BUILD SANITIZED
#
# BUILD is "<compiler id> <build type>" of this build: the figures hold for the build they name,
# and another build, a sanitizer build or a machine without valgrind skips the test (status 77).
set -uo pipefail

walk=${1:?kr_walk}
figures=${2:?the figures file}
build=${3:?the compiler id and build type}
sanitized=${4:-OFF}
moves=2000

skip() {
    echo "instructions: skipped: $1"
    exit 77
}
command -v valgrind >/dev/null 2>&1 || skip "valgrind is not installed (scripts/setup-deps.sh test)"
[ "$sanitized" = ON ] && skip "a sanitizer build does not run under valgrind"
want=$(sed -n 's/^# build: //p' "$figures")
[ "$build" = "$want" ] || skip "the figures are of the $want build, this is $build"

out=$(mktemp)
trap 'rm -f "$out"' EXIT
failed=0
printf '%-8s %-7s %12s %12s\n' place report "per move" figure
while read -r place report figure; do
    case $place in '' | '#'*) continue ;; esac
    args=("$place" "$moves")
    [ "$report" = report ] && args+=(report)
    if ! valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='kr_overworld_loop*' \
        "$walk" "${args[@]}" >/dev/null 2>&1; then
        echo "instructions: the $place walk did not run"
        failed=1
        continue
    fi
    total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out")
    per_move=$((total / moves))
    verdict=""
    if [ $((per_move * 10)) -gt $((figure * 11)) ]; then
        verdict="  more than 10% above the figure"
        failed=1
    elif [ $((per_move * 10)) -lt $((figure * 9)) ]; then
        verdict="  (well below the figure: write the new count into $(basename "$figures"))"
    fi
    printf '%-8s %-7s %12d %12d%s\n' "$place" "$report" "$per_move" "$figure" "$verdict"
done <"$figures"
[ "$failed" -eq 0 ] && echo "instructions: every walk within 10% of its figure"
exit "$failed"
