#!/usr/bin/env bash
# The engine's reliability as figures: every fuzz target for a number of executions, SIGKILLs
# of the real kr, every store under injected faults, and the builds compared byte for byte;
# one table at the end.
#   scripts/reliability.sh quick   20,000 executions a target, 50 kills, the normal and the
#                                  sanitizer build compared over 12 scripts (a few minutes)
#   scripts/reliability.sh long    10,000,000 executions a target, 1,000 kills, five builds
#                                  (gcc and clang at -O0 and -O2, the sanitizer build) over
#                                  the whole script set (hours)
# KR_FUZZ_RUNS, KR_KILLS and KR_DET_SCRIPTS override the sizes; KR_JOBS fuzz targets run at
# once (quick: 4, one process each; long: all of them, the slow ones in the several processes
# scripts/fuzz.sh gives them). Exits 1 when any figure shows a fault.
set -uo pipefail
cd "$(dirname "$0")/.."
size=${1:-quick}
case $size in
quick) runs=20000 kills=50 det=compare det_scripts=12 jobs=4 spread="" ;;
long) runs=10000000 kills=1000 det=builds det_scripts=0 jobs=100 spread=--workers ;;
*) echo "usage: scripts/reliability.sh quick|long" >&2; exit 2 ;;
esac
runs=${KR_FUZZ_RUNS:-$runs}
kills=${KR_KILLS:-$kills}
det_scripts=${KR_DET_SCRIPTS:-$det_scripts}
jobs=${KR_JOBS:-$jobs}
log=build-reliability
rm -rf "$log"
mkdir -p "$log"

echo "kr: building" >&2
cmake -S . -B build -G Ninja -DKR_TESTS_REQUIRED=ON >/dev/null && cmake --build build -j 8 >/dev/null || exit 1
if [ "$det" = compare ]; then
    cmake -S . -B build-asan -G Ninja -DKR_TESTS_REQUIRED=ON -DKR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null &&
        cmake --build build-asan -j 8 --target kr >/dev/null || exit 1
fi
scripts/fuzz.sh || exit 1

# The fuzzing runs beside the rest, which needs few cores for long.
echo "kr: fuzzing, $runs executions a target" >&2
scripts/fuzz.sh list | KR_FUZZ_NO_BUILD=1 xargs -P "$jobs" -I{} scripts/fuzz.sh --runs "$runs" $spread {} >"$log/fuzz.txt" &
fuzzing=$!

echo "kr: $kills kills" >&2
scripts/kill-test.sh build/kr build/world "$kills" >"$log/kills.txt" 2>"$log/kills.err"

echo "kr: faults" >&2
build/engine/tests/test_faults >"$log/faults.out" 2>&1
faults_status=$?

echo "kr: determinism" >&2
if [ "$det" = compare ]; then
    scripts/determinism.sh --compare build/world build/kr build-asan/kr "$det_scripts" >"$log/det.txt" 2>"$log/det.err"
else
    scripts/determinism.sh "$det_scripts" >"$log/det.txt" 2>"$log/det.err"
fi

echo "kr: waiting for the fuzzing" >&2
wait "$fuzzing"

bad=0
printf '| %-20s | %-34s | %-34s |\n' "check" "size" "result"
printf '|%s|%s|%s|\n' "----------------------" "------------------------------------" "------------------------------------"
while read -r name executions findings workers; do
    size="$executions executions"
    [ "${workers:-1}" = 1 ] || size="$size, $workers processes"
    printf '| %-20s | %-34s | %-34s |\n' "$name" "$size" "$findings findings"
    [ "$findings" = 0 ] || bad=1
    [ "$executions" -ge "$runs" ] || bad=1
done < <(sort "$log/fuzz.txt")
[ "$(wc -l <"$log/fuzz.txt")" = "$(scripts/fuzz.sh list | wc -l)" ] || bad=1
k=$(cat "$log/kills.txt")
if [[ $k =~ kills:\ ([0-9]+)\ \(([0-9]+)\ inside\ a\ run\),\ torn\ files:\ ([0-9]+),\ failed\ restarts:\ ([0-9]+) ]]; then
    printf '| %-20s | %-34s | %-34s |\n' "kills" "${BASH_REMATCH[1]} kills (${BASH_REMATCH[2]} inside a run)" "${BASH_REMATCH[3]} torn, ${BASH_REMATCH[4]} failed restarts"
    [ "${BASH_REMATCH[3]}" = 0 ] && [ "${BASH_REMATCH[4]}" = 0 ] || bad=1
else
    printf '| %-20s | %-34s | %-34s |\n' "kills" "-" "did not run"
    bad=1
fi
f=$(grep '^faults:' "$log/faults.out")
if [[ $f =~ faults:\ ([0-9]+)\ cases,\ ([0-9]+)\ injected,\ ([0-9]+)\ as\ documented ]]; then
    printf '| %-20s | %-34s | %-34s |\n' "injected faults" "${BASH_REMATCH[1]} cases, ${BASH_REMATCH[2]} faults" "${BASH_REMATCH[3]} as documented"
    [ "$faults_status" = 0 ] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[3]}" ] || bad=1
else
    printf '| %-20s | %-34s | %-34s |\n' "injected faults" "-" "did not run"
    bad=1
fi
d=$(cat "$log/det.txt")
if [[ $d =~ determinism:\ ([0-9]+)\ builds,\ ([0-9]+)\ scripts,\ ([0-9]+)\ differences ]]; then
    printf '| %-20s | %-34s | %-34s |\n' "builds compared" "${BASH_REMATCH[1]} builds, ${BASH_REMATCH[2]} scripts" "${BASH_REMATCH[3]} differences"
    [ "${BASH_REMATCH[3]}" = 0 ] || bad=1
else
    printf '| %-20s | %-34s | %-34s |\n' "builds compared" "-" "did not run"
    bad=1
fi
exit "$bad"
