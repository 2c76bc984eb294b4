#!/usr/bin/env bash
# Kills of the real kr: a headless run of the demonstration world that creates a character,
# enters a town, saves there and leaves again, with the tile cache rewritten on every run (the
# game executable alternates between two versions), is killed with SIGKILL at a random moment
# over the same folders, until KILLS kills have fallen inside a run (a kill after the run ended
# is counted but not towards KILLS). The kills fall within the time an unkilled run takes, timed
# anew on every unkilled run, so that they follow the machine's load; at most fifty times KILLS
# runs are started, a guard against a run that never gets killed in time. After every
# kill each file must be complete: PLAYER the character's 384 bytes, the cache 4272 bytes made
# from one of the two executables, every sector file its own size, the replay report whole;
# and the next run, unkilled, must start cleanly from what the kill left and end with status 0.
#   scripts/kill-test.sh KR WORLD KILLS [SEED]
# Prints "kills: N (M inside a run), torn files: T, failed restarts: R"; exits 1 unless T and
# R are 0 and M reached KILLS.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
kr=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
world=${2:?the built demonstration world}
kills=${3:?the number of kills}
RANDOM=${4:-17}
keys=$here/engine/tests/regression/cases/town.keys
exe=$here/engine/fuzz/corpus/fuzz_tiles_exe/exe

work=$(mktemp -d "${TMPDIR:-/tmp}/kr-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$world" "$work/data"
mkdir "$work/saves"
cp "$exe" "$work/exe.a"
cp "$exe" "$work/exe.b"
printf 'B' | dd of="$work/exe.b" bs=1 seek=100 conv=notrunc status=none # outside the tiles
digest_a=$(sha256sum "$work/exe.a" | cut -c1-64)
digest_b=$(sha256sum "$work/exe.b" | cut -c1-64)
sizes() { (cd "$work/data" && stat -c '%n %s' -- * | grep -v -e '\.krtmp\.' -e '^MORVANIA.EXE ') ; }
sizes_before=$(sizes)

run() { # the run in the background; its pid in $pid
    (cd "$work" && exec "$kr" --headless --enhanced --data-dir data --save-dir saves \
        --script "$keys" --replay-report report.json --dump-state >out.txt 2>err.txt </dev/null) &
    pid=$!
}

torn=0 failed=0 inside=0
say_torn() { torn=$((torn + 1)); echo "kr: kill $1: $2" >&2; }
check() { # after kill $1
    local p=$work/saves/PLAYER c=$work/saves/tiles.krtl r=$work/report.json
    if [ -e "$p" ]; then
        [ "$(stat -c %s "$p")" = 384 ] && [ "$(head -c 1 "$p")" = B ] || say_torn "$1" "PLAYER torn"
    fi
    if [ -e "$c" ]; then
        local d
        d=$(od -An -tx1 -j16 -N32 "$c" | tr -d ' \n')
        [ "$(stat -c %s "$c")" = 4272 ] && [ "$(head -c 4 "$c")" = KRTL ] &&
            { [ "$d" = "$digest_a" ] || [ "$d" = "$digest_b" ]; } || say_torn "$1" "tile cache torn"
    fi
    local now
    now=$(sizes)
    [ "$now" = "$sizes_before" ] ||
        say_torn "$1" "a sector file torn: $(diff <(echo "$sizes_before") <(echo "$now") | head -3 | tr '\n' ' ')"
    if [ -e "$r" ] && [ "$(tail -n 1 "$r")" != "}" ]; then say_torn "$1" "replay report torn"; fi
}

# How long an unkilled run takes, in microseconds: the kills fall inside that span. The shortest
# of three runs to start with (one slowed by a busy machine would put most kills after the end),
# then timed again on every unkilled run, since the machine's load changes while the test runs.
timed_run() {
    local start
    start=$(date +%s%N)
    run
    wait "$pid"
    status=$?
    span=$((($(date +%s%N) - start) / 1000))
    [ "$span" -gt 1000 ] || span=1000
}
cp "$work/exe.a" "$work/data/MORVANIA.EXE"
shortest=0
for _ in 1 2 3; do
    timed_run
    ((shortest == 0 || span < shortest)) && shortest=$span
done
span=$shortest

# Waits the microseconds given without starting a process (sleep's own start would be most of
# a short delay): a read that times out on a pipe nobody writes.
exec {never}<> <(:)
pause() { read -r -t "$(printf '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)))" -u "$never" || true; }

i=0
while ((inside < kills && i < 50 * kills)); do
    i=$((i + 1))
    if ((i % 2)); then cp "$work/exe.b" "$work/data/MORVANIA.EXE"; else cp "$work/exe.a" "$work/data/MORVANIA.EXE"; fi
    delay=$(((RANDOM * 32768 + RANDOM) % span))
    run
    pause "$delay"
    kill -KILL "$pid" 2>/dev/null
    { wait "$pid"; } 2>/dev/null
    [ $? = 137 ] && inside=$((inside + 1))
    check "$i"
    # The next run, unkilled, starts from what the kill left.
    if ((i % 5 == 0 || inside == kills)); then
        timed_run
        if [ "$status" != 0 ] || ! grep -q '"final_state"' "$work/report.json"; then
            failed=$((failed + 1))
            echo "kr: the run after kill $i ended with status $status: $(head -c 300 "$work/err.txt")" >&2
        fi
        check "$i (after the next run)"
    fi
done
echo "kills: $i ($inside inside a run), torn files: $torn, failed restarts: $failed"
[ "$torn" = 0 ] && [ "$failed" = 0 ] && [ "$inside" -ge "$kills" ]
