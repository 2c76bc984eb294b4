#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/fuzz and runs them, each with its
# seed corpus (engine/fuzz/corpus/TARGET, read only), its dictionary and a -max_len that
# reaches its largest valid input; what a run finds stays in build-fuzz/corpus/TARGET, and a
# crash, leak or timeout is written to build-fuzz/findings/TARGET.
#   scripts/fuzz.sh                    build all
#   scripts/fuzz.sh list               the targets, one a line
#   scripts/fuzz.sh TARGET [SECONDS]   build, then fuzz that target for SECONDS (60)
#   scripts/fuzz.sh --runs N TARGET    build, then N executions; prints "TARGET EXECUTIONS
#                                      FINDINGS PROCESSES"
#   scripts/fuzz.sh --runs N --workers TARGET
#                                      the same, shared among the processes the table gives it
#   scripts/fuzz.sh smoke [RUNS]       build, then every target over its seeds and RUNS (300)
#                                      executions more; exits 1 on any finding (the test command
#                                      runs it, so that every target keeps building and running)
# KR_FUZZ_BUILD names the build folder (build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

# target | -max_len | dictionary (engine/fuzz/dict) or - | processes for a long run (the slow
# targets share a corpus between several, so that all end at about the same time)
targets() {
    cat <<'EOF2'
fuzz_key_script|16384|keys|1
fuzz_replay_keys|32768|keys|2
fuzz_checkpoint|8192|checkpoint|1
fuzz_load_ds|8192|checkpoint|1
fuzz_tiles_exe|40000|tiles|1
fuzz_tiles_files|8200|tiles|1
fuzz_exe_cache|36100|tiles|1
fuzz_ega_themes|4096|ega_themes|4
fuzz_pictures|64001|-|2
fuzz_player|512|-|1
fuzz_blank_player|512|-|1
fuzz_sectors|8192|-|2
fuzz_overworld|8192|-|12
fuzz_world_sources|8192|-|1
fuzz_world_copy|16384|-|1
fuzz_command_line|4096|command_line|1
fuzz_verify_bundle|65536|-|2
fuzz_settings|70000|settings|1
fuzz_world_copy_sync|16384|-|1
fuzz_data_check|65536|-|2
fuzz_user_dirs|4096|-|1
fuzz_verify_ds|16384|checkpoint|1
fuzz_verify_compare|65536|-|1
fuzz_verify_args|4096|-|1
fuzz_tool_args|4096|-|1
fuzz_worldgen_args|4096|-|1
EOF2
}

if [ "${1:-}" = list ]; then
    targets | cut -d'|' -f1
    exit 0
fi
build=${KR_FUZZ_BUILD:-build-fuzz}

runs=""
if [ "${1:-}" = --runs ]; then
    runs=${2:?--runs needs a count}
    shift 2
fi
spread=""
if [ "${1:-}" = --workers ]; then
    spread=1
    shift
fi

if [ -z "${KR_FUZZ_NO_BUILD:-}" ]; then
    scripts/setup-deps.sh fuzz
    cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKR_FUZZ=ON -DKR_TESTS=OFF >/dev/null
    cmake --build "$build" >/dev/null
fi
[ $# -ge 1 ] || exit 0

# The libFuzzer options of a target into args: MAX_LEN DICTIONARY FINDINGS_FOLDER.
target_args() {
    args=(-max_len="$1" -artifact_prefix="$3/" -print_final_stats=1)
    [ "$2" = - ] || args+=(-dict="engine/fuzz/dict/$2.dict")
}

if [ "$1" = smoke ]; then
    smoke_runs=${2:-300}
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/kr-fuzz-smoke.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    bad=0 count=0
    while IFS='|' read -r name max_len dict _; do
        count=$((count + 1))
        mkdir -p "$scratch/$name"
        target_args "$max_len" "$dict" "$scratch/$name"
        if ! "$build/fuzz/$name" "${args[@]}" -runs="$smoke_runs" -seed=1 "$scratch/$name" \
            "engine/fuzz/corpus/$name" \
            >"$scratch/$name.log" 2>&1; then
            echo "kr: fuzz smoke: $name failed:" >&2
            tail -30 "$scratch/$name.log" >&2
            bad=1
        fi
    done < <(targets)
    echo "kr: fuzz smoke: $count targets over their seeds and $smoke_runs executions each"
    exit "$bad"
fi

name=$1
line=$(targets | grep "^$name|") || { echo "kr: no fuzz target '$name' (scripts/fuzz.sh list)" >&2; exit 2; }
IFS='|' read -r _ max_len dict workers <<<"$line"
[ -n "$spread" ] || workers=1
work=$build/corpus/$name findings=$build/findings/$name
mkdir -p "$work" "$findings"
target_args "$max_len" "$dict" "$findings"
if [ -z "$runs" ]; then
    exec "$build/fuzz/$name" "${args[@]}" -max_total_time="${2:-60}" "$work" "engine/fuzz/corpus/$name"
fi
# Each process runs its share of the executions on the one corpus folder (libFuzzer reads
# what the others add as it goes); the executions are the sum of what each reports.
status=0
pids=()
share=$(((runs + workers - 1) / workers))
for w in $(seq 1 "$workers"); do
    "$build/fuzz/$name" "${args[@]}" -runs="$share" "$work" "engine/fuzz/corpus/$name" \
        >"$build/findings/$name.$w.log" 2>&1 &
    pids+=($!)
done
for p in "${pids[@]}"; do
    s=0
    wait "$p" || s=$?
    [ "$s" = 0 ] || status=$s
done
executions=0
for w in $(seq 1 "$workers"); do
    e=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/findings/$name.$w.log" | grep -o '[0-9]*$' | tail -1 || true)
    executions=$((executions + ${e:-0}))
done
found=$(find "$findings" -type f | wc -l)
# 72 is libFuzzer's status for a run stopped by a signal: no finding, but not the size asked.
if [ "$status" = 72 ] && [ "$found" = 0 ]; then found=stopped; fi
[ "$status" = 0 ] || [ "$found" != 0 ] || found=1
echo "$name $executions $found $workers"
