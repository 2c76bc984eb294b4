#!/usr/bin/env bash
# The browser build's checks (the test command runs them when emscripten is installed):
#   scripts/test-web.sh NATIVE_BUILD [WEB_BUILD]       (default build-web)
# 1. The WebAssembly build under node against the native kr: the README's walk (screen text,
#    state JSON, DS dump, replay report, PLAYER and sector files, byte for byte), then the
#    determinism set of key scripts (creation, walks, rides, towns, a fight and a shop with their
#    saves, in both fidelities).
# 2. The page in headless Chromium: a new player created, a walk, a save, the page opened again
#    and the save played; each picture the canvas shows, scaled back, is the native kr's
#    --dump-frame pixel for pixel, and the PLAYER the page saved is the native one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "${1:?the native build folder}" && pwd)
web=${2:-build-web}
cd "$root"
fail() { echo "kr-web: $*" >&2; exit 1; }

scripts/build-web.sh "$web" >"$web.log" 2>&1 || { tail -n 30 "$web.log" >&2; fail "the WebAssembly build failed"; }
rm -f "$web.log"
web=$(cd "$web" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kr-web.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 1. The README's walk, then the determinism set.
walk() { # $1 folder, $2 kr
    mkdir -p "$1/saves"
    cp -r "$native/world" "$1/data"
    (cd "$1" && "$2" --headless --enhanced --cleanroom --data-dir data --save-dir saves \
        --script "$root/scripts/demo-walk.txt" --dump-state --dump-ds ds.bin \
        --replay-report report.json >out.txt 2>err.txt; echo "status $?" >>out.txt)
}
walk "$work/native" "$native/kr"
walk "$work/node" "$web/kr-node"
diff -r "$work/native" "$work/node" >"$work/walk.diff" || { head -n 20 "$work/walk.diff" >&2; fail "the README's walk differs under node"; }
echo "kr-web: node: the README's walk is byte-identical to the native kr's (screen, state, DS dump, report, saves)"
scripts/determinism.sh --compare "$native/world" "$native/kr" "$web/kr-node" | sed 's/^/kr-web: node: /'

# 2. The page in Chromium, driven by puppeteer-core (installed from the npm registry; it uses the
# system's Chromium and downloads no browser).
tests=$web/web-test
mkdir -p "$tests"
if ! cmp -s engine/tests/web/package-lock.json "$tests/package-lock.json" || [ ! -d "$tests/node_modules" ]; then
    cp engine/tests/web/package.json engine/tests/web/package-lock.json "$tests/"
    (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error >npm.log 2>&1) ||
        { cat "$tests/npm.log" >&2; fail "npm ci of the page test's packages failed"; }
fi
cp engine/tests/web/play.mjs "$tests/"
mkdir -p "$work/page"
# A guard against a hang only: every wait inside is for an event.
timeout 900 node "$tests/play.mjs" "$web/site" "$work/page" ${KR_WEB_SCREENSHOT:+"$KR_WEB_SCREENSHOT"} ||
    fail "playing the page in Chromium failed"

# The same keys headless on the native kr: the walk, the save, and the save played again.
keys="WAIT WAIT C 4 0 TAB TAB TAB TAB TAB M 3 1 B TAB CR 0xF3 0xF3 0xF1 0xF1 0xF2"
n=$work/frames
mkdir -p "$n"
printf '%s\n' $keys >"$n/walk.keys"
printf '%s\n' $keys Q >"$n/saved.keys"
printf '%s\n' WAIT WAIT P >"$n/resumed.keys"
frame() { # $1 case
    (cd "$n" && "$native/kr" --headless --enhanced --cleanroom --data-dir data --save-dir saves \
        --script "$1.keys" --dump-frame "$1.ppm" >/dev/null 2>"$1.err") || { cat "$n/$1.err" >&2; fail "native $1 failed"; }
}
for c in walk saved; do
    rm -rf "$n/data" "$n/saves" && cp -r "$native/world" "$n/data" && mkdir "$n/saves"
    frame "$c"
done
frame resumed
for c in walk saved resumed; do
    cmp -s "$n/$c.ppm" "$work/page/$c.ppm" || fail "the page's $c picture is not the native kr's"
done
cmp -s "$n/saves/PLAYER" "$work/page/PLAYER" || fail "the PLAYER the page saved is not the native kr's"
echo "kr-web: chromium: the page's walk, save and resumed save show the native kr's pictures pixel for pixel; its PLAYER is the native one"
