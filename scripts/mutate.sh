#!/usr/bin/env bash
# Mutation testing of the game rules: every row of engine/tests/mutants.txt is a one-line fault
# (a file under engine/src, the text as it stands, the text that replaces it), planted alone in
# a scratch copy of this checkout, built incrementally and run against the suite. A fault the
# suite fails on is caught; one it passes survives. The checkout it runs from is only read.
#
#   scripts/mutate.sh [--all] [--workers N] [--only PATTERN] [--keep]
#
#   --all         run every test on each fault; by default the slow ones (the window under
#                 Xvfb, the kill and crash loops, the package, the instruction counts, the real
#                 sleep of the native clock) are left out
#   --workers N   faults tried at once, each in its own copy and build folder (default 4)
#   --only P      only the rows whose file or text matches the extended regular expression P
#   --keep        keep the scratch folders (printed at the end)
#
# Prints "caught", "SURVIVED" or "did not build" for every fault, the survivors again at the
# end, and "mutate: score C/T (P%)" with T the faults that built. Exits 1 when a fault
# survived, 2 when the unchanged copy fails its own tests or a row does not apply.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
table=$root/engine/tests/mutants.txt
workers=4 all=0 only='' keep=0
while [ $# -gt 0 ]; do
    case $1 in
    --all) all=1 ;;
    --workers) workers=${2:?--workers needs a number}; shift ;;
    --only) only=${2:?--only needs a pattern}; shift ;;
    --keep) keep=1 ;;
    *) echo "kr: mutate: unknown argument '$1'" >&2; exit 2 ;;
    esac
    shift
done
[[ $workers =~ ^[1-9][0-9]*$ ]] || { echo "kr: mutate: --workers needs a positive number" >&2; exit 2; }
slow='^(package|instructions|kills|XRun\.|X11Play\.|X11Window\.|NativeClock\.|CrashDuringSave\.)'
exclude=()
[ "$all" = 1 ] || exclude=(-E "$slow")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kr-mutate.XXXXXX")
[ "$keep" = 1 ] || trap 'rm -rf "$scratch"' EXIT

# The rows to try, one a line, tab-separated as in the table, numbered by their table line.
rows=$scratch/rows
awk -F'\t' -v only="$only" '!/^#/ && NF >= 3 && (only == "" || $0 ~ only) { print NR "\t" $0 }' \
    "$table" >"$rows"
total=$(wc -l <"$rows")
[ "$total" -gt 0 ] || { echo "kr: mutate: no rows to try" >&2; exit 2; }

# Every row must name text that stands exactly once in its file, so that it plants one fault.
if ! python3 - "$root" "$rows" <<'PY'; then exit 2; fi
import sys
root, rows = sys.argv[1], sys.argv[2]
bad = 0
for line in open(rows, encoding="utf-8"):
    n, path, old, new = line.rstrip("\n").split("\t")[:4]
    try:
        text = open(f"{root}/engine/src/{path}", encoding="utf-8").read()
    except OSError:
        text = ""
    count = text.count(old)
    if count != 1 or old == new:
        print(f"kr: mutate: table line {n}: {path}: the text stands {count} times: {old}", file=sys.stderr)
        bad += 1
sys.exit(1 if bad else 0)
PY

# One copy of the checkout as it stands (committed or not) and one build folder a worker.
copy_tree() {
    mkdir -p "$1"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard | tar -c --null -T - -f -) |
        tar -x -C "$1"
}

plant() { # TREE FILE OLD NEW: replaces the one place OLD stands
    python3 - "$@" <<'PY'
import sys
tree, path, old, new = sys.argv[1:5]
p = f"{tree}/engine/src/{path}"
text = open(p, encoding="utf-8").read()
open(p, "w", encoding="utf-8").write(text.replace(old, new, 1))
PY
}

run_tests() { # BUILD: the suite on one build, stopping at the first failure
    ctest --test-dir "$1" -j 2 --stop-on-failure "${exclude[@]}" >"$1/../ctest.log" 2>&1 </dev/null
}

worker() { # K: rows K, K + workers, ...; results into $scratch/wK/results
    local k=$1 dir=$scratch/w$1 i=0
    copy_tree "$dir/src"
    if ! cmake -S "$dir/src" -B "$dir/build" -G Ninja -DKR_TESTS_REQUIRED=ON >"$dir/cmake.log" 2>&1 </dev/null ||
        ! cmake --build "$dir/build" -j 2 >"$dir/build.log" 2>&1 </dev/null || ! run_tests "$dir/build"; then
        echo "baseline" >"$dir/results"
        return
    fi
    : >"$dir/results"
    while IFS=$'\t' read -r n path old new _; do
        i=$((i + 1))
        (((i - 1) % workers == k)) || continue
        cp "$dir/src/engine/src/$path" "$dir/saved"
        plant "$dir/src" "$path" "$old" "$new"
        local verdict
        if ! cmake --build "$dir/build" -j 2 >"$dir/build.log" 2>&1 </dev/null; then
            verdict="nobuild"
        elif run_tests "$dir/build"; then
            verdict="survived"
        else
            verdict="caught $(sed -n 's/^.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*.*$/\1/p' "$dir/ctest.log" | head -n 1)"
        fi
        cp "$dir/saved" "$dir/src/engine/src/$path"
        printf '%s\t%s\t%s\t%s\n' "$n" "$verdict" "$path" "$old => $new" >>"$dir/results"
        case $verdict in
        caught*) printf 'caught        line %-4s %s (%s)\n' "$n" "$path" "${verdict#caught }" ;;
        survived) printf 'SURVIVED      line %-4s %s: %s => %s\n' "$n" "$path" "$old" "$new" ;;
        nobuild) printf 'did not build line %-4s %s: %s => %s\n' "$n" "$path" "$old" "$new" ;;
        esac
    done <"$rows"
}

echo "mutate: $total faults, $workers workers, $([ "$all" = 1 ] && echo "every test" || echo "the fast tests"); scratch $scratch"
for ((k = 0; k < workers; k++)); do worker "$k" & done
wait

if grep -qx baseline "$scratch"/w*/results; then
    echo "kr: mutate: the unchanged copy does not build or pass its tests ($scratch/w*/ctest.log)" >&2
    exit 2
fi
cat "$scratch"/w*/results | sort -n >"$scratch/all"
caught=$(grep -c $'\tcaught' "$scratch/all")
survived=$(grep -c $'\tsurvived' "$scratch/all")
nobuild=$(grep -c $'\tnobuild' "$scratch/all")
built=$((caught + survived))
if [ "$survived" -gt 0 ]; then
    echo "mutate: survivors:"
    awk -F'\t' '$2 == "survived" { print "  line " $1 ": " $3 ": " $4 }' "$scratch/all"
fi
[ "$nobuild" -gt 0 ] && echo "mutate: $nobuild rows did not build (fix the table)"
echo "mutate: score $caught/$built ($((built ? 100 * caught / built : 0))%)"
[ "$keep" = 1 ] && echo "mutate: scratch kept in $scratch"
[ "$survived" = 0 ]
