#!/usr/bin/env bash
# The regression set: two dozen headless runs of the built kr over the self-test, the title and
# creation, the demonstration world with its towns, its dungeon and EGA art, with and without the
# per-turn log, each compared with what was recorded, byte for byte: standard output (the screen
# box and the state JSON), standard error, the exit status, the DS dump, the replay report, the
# roll trace, and the digests of the call trace, the frames written (the map dump, --dump-frame,
# the per-turn frames and state files), the dungeon line trace, the saves and the world's files
# left behind. The cases that write nothing but these are also verification bundles
# (expected/CASE/bundle.jsonl) checked by kr-verify, which stands beside kr: a case that fails
# prints the first step where the run parts from the recording.
#
#   regression.sh check  KR WORLD   compare every case; a failure names the case and the file
#   regression.sh record KR WORLD   write the expected files anew (after a change that is meant)
#   regression.sh show   KR WORLD CASE DIR   run one case into DIR and keep what it wrote
#   regression.sh list                       the names of the cases, one a line
#   regression.sh files                      the names of the files a case is compared by
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cases=$here/cases
expected=$here/expected
mode=${1:?usage: regression.sh check|record|show|list|files KR WORLD [CASE DIR]}
compared="out.txt err.txt status ds.txt report.json rolls.txt digests.txt"
if [ "$mode" = list ] || [ "$mode" = files ]; then
    [ "$mode" = files ] && { tr ' ' '\n' <<<"$compared"; exit 0; }
    sed -n "/^table() {/,/^EOF/p" "$0" | sed -n '/^[a-z0-9-]*|/s/|.*//p'
    exit 0
fi
kr=${2:?the kr executable}
world=${3:?the built demonstration world}
# The cases run in directories of their own: relative paths are taken from here.
kr=$(cd "$(dirname "$kr")" && pwd)/$(basename "$kr")
world=$(cd "$world" && pwd)
verify=$(dirname "$kr")/kr-verify

# name | PLAYER fixture or - | arguments (the key script is read from cases/; a leading NAME=VALUE
# sets that variable of the environment; cases/NAME.files, NAME the case name up to its first
# "-", is copied into the run folder first when it exists)
table() {
    cat <<'EOF'
selftest|-|--debug-path debug --selftest --script selftest.keys
selftest-seed|-|--debug-path debug --selftest --seed 77 --script selftest.keys
title|-|--debug-path debug --script title.keys
create-original|-|--debug-path debug --script create.keys
create-enhanced|-|--debug-path debug --enhanced --script create.keys
walk|-|--debug-path debug --enhanced --script walk.keys
walk-seed|-|--debug-path debug --enhanced --seed 200 --script walk.keys
ride|-|--debug-path debug --enhanced --script ride.keys
town|-|--debug-path debug --enhanced --script town.keys
town-keep|-|--debug-path debug --enhanced --keep-site-state --script town.keys
plane|plane.PLAYER|--debug-path debug --play-map --script plane.keys
plane-title|plane.PLAYER|--debug-path debug --script title-play.keys
dump-map|plane.PLAYER|--debug-path debug --dump-map map.ppm
walk-quiet|-|--enhanced --dump-frame frame.ppm --script walk.keys
longwalk|-|--enhanced --script longwalk.keys
longwalk-logged|-|--debug-path debug --debug-limit 0 --enhanced --script longwalk.keys
dump-each|-|--enhanced --dump-each --script walk.keys
sheet|-|--enhanced --dump-frame frame.ppm --script sheet.keys
sheet-logged|-|--debug-path debug --enhanced --dump-frame frame.ppm --script sheet.keys
starve|starve.PLAYER|--play-map --dump-frame frame.ppm --script starve.keys
starve-logged|starve.PLAYER|--debug-path debug --play-map --dump-frame frame.ppm --script starve.keys
dungeon|dungeon.PLAYER|KR_DG_LINES=dglines.txt --debug-path debug --play-map --script dungeon.keys
dungeon-quiet|dungeon.PLAYER|--play-map --dump-frame frame.ppm --script dungeon.keys
ega|plane.PLAYER|--debug-path debug --play-map --ega --ega-theme-dir themes --dump-frame frame.ppm --script ega.keys
ega-quiet|plane.PLAYER|--play-map --ega --ega-theme-dir themes --dump-frame frame.ppm --script ega.keys
EOF
}

# Runs one case in the fresh directory $2; everything it leaves is compared.
run_case() {
    local line=$1 dir=$2 name player args
    IFS='|' read -r name player args <<<"$line"
    local envs=()
    while [[ $args =~ ^([A-Z_]+=[^ ]*)\ (.*)$ ]]; do
        envs+=("${BASH_REMATCH[1]}")
        args=${BASH_REMATCH[2]}
    done
    mkdir -p "$dir/saves" "$dir/debug"
    cp -r "$world" "$dir/world"
    [ -d "$cases/${name%%-*}.files" ] && cp -r "$cases/${name%%-*}.files/." "$dir/"
    [ "$player" = - ] || cp "$cases/$player" "$dir/saves/PLAYER"
    local status=0
    # shellcheck disable=SC2086
    # The settings file of whoever runs the set stays out of it.
    (cd "$dir" && export XDG_CONFIG_HOME="$dir/config" && exec env "${envs[@]}" "$kr" --headless \
        --cleanroom --data-dir world --save-dir saves --dump-state --dump-ds ds.txt \
        --replay-report report.json --trace-rolls rolls.txt --trace=trace.txt \
        ${args//--script /--script $cases/} \
        >"$dir/out.txt" 2>"$dir/err.raw" </dev/null) || status=$?
    echo "$status" >"$dir/status"
    # The per-turn log's directory is named after the clock; the name is not compared.
    sed -E 's#debug/[0-9T:-]+Z#debug/TIME#g' "$dir/err.raw" >"$dir/err.txt"
    rm -f "$dir/err.raw"
    (cd "$dir" && {
        for f in trace.txt map.ppm frame.ppm dglines.txt; do [ -f $f ] && sha256sum $f; done
        find debug -type f | sort | while read -r f; do
            sha256sum "$f" | sed -E 's#debug/[0-9T:-]+Z/#debug/#'
        done
        find saves world -type f | sort | xargs -r sha256sum
    }) >"$dir/digests.txt"
    [ "$mode" = show ] || rm -rf "$dir/world" "$dir/saves" "$dir/debug" "$dir/themes" \
        "$dir/trace.txt" "$dir/map.ppm" "$dir/frame.ppm" "$dir/dglines.txt"
}

# The bundle of a case: recorded (record) or checked (check) by kr-verify, the save directory
# holding the case's PLAYER fixture. Checking writes what kr-verify said into $3/verify.txt.
bundle_case() {
    local how=$1 line=$2 dir=$3 name player args
    IFS='|' read -r name player args <<<"$line"
    # Only the runs that write nothing but what a bundle holds, with the per-turn log left out.
    case " $args " in *" --dump-map "* | *" --dump-frame "* | *" --dump-each "* | *" --debug-limit "* | *=*) return 0 ;; esac
    [ -d "$cases/${name%%-*}.files" ] && return 0
    args=${args//--debug-path debug /}
    local saves=$dir/verify-saves
    mkdir -p "$dir"
    rm -rf "$saves"
    if [ "$player" != - ]; then mkdir -p "$saves" && cp "$cases/$player" "$saves/PLAYER"; fi
    local status=0
    if [ "$how" = record ]; then
        # shellcheck disable=SC2086
        "$verify" record "$expected/$name/bundle.jsonl" -- --cleanroom --data-dir "$world" \
            --save-dir "$saves" ${args//--script /--script $cases/} >/dev/null || status=$?
    else
        "$verify" check "$expected/$name/bundle.jsonl" --data-dir "$world" --save-dir "$saves" \
            >"$dir/verify.txt" 2>&1 || status=$?
    fi
    rm -rf "$saves"
    return $status
}

case $mode in
record)
    rm -rf "$expected"
    table | while read -r line; do
        name=${line%%|*}
        run_case "$line" "$expected/$name"
        bundle_case record "$line" "$expected/$name" || echo "regression: kr-verify could not record $name"
        echo "recorded $name (status $(cat "$expected/$name/status"))"
    done
    ;;
check)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    passed=0 failed=0
    while read -r line; do
        name=${line%%|*}
        run_case "$line" "$work/$name"
        bad=""
        for f in $compared; do
            if [ -f "$expected/$name/$f" ] || [ -f "$work/$name/$f" ]; then
                cmp -s "$expected/$name/$f" "$work/$name/$f" || bad="$bad $f"
            fi
        done
        bundle_case check "$line" "$work/$name" || bad="$bad bundle"
        if [ -z "$bad" ]; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            echo "regression: case $name differs in:$bad"
            [ -f "$work/$name/verify.txt" ] && grep -v "^kr-verify: PASS" "$work/$name/verify.txt"
            for f in ${bad% bundle}; do
                diff "$expected/$name/$f" "$work/$name/$f" | head -20
            done
        fi
    done < <(table)
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    ;;
show)
    name=${4:?the case}
    line=$(table | grep "^$name|") || { echo "regression: no case $name" >&2; exit 2; }
    run_case "$line" "${5:?the directory}"
    ;;
*)
    echo "usage: regression.sh check|record|show|list|files KR WORLD [CASE DIR]" >&2
    exit 2
    ;;
esac
