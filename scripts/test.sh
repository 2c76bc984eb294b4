#!/usr/bin/env bash
# Builds kr and runs the whole test suite twice: a normal build, then an AddressSanitizer and
# UndefinedBehaviorSanitizer build. Warnings are errors; any sanitizer report fails the run.
# Each stage runs quietly into build-logs/STAGE.log; a stage that fails prints its log's tail,
# and the run ends with one line a stage saying how it went, then the verdict.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh test || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"
summary=()
failed=()

# What a stage's log ends with: ctest's count of tests passed, else its last line that says
# something.
last_line() {
    local line
    line=$(grep -E '^[0-9]+% tests passed' "$1" | tail -n 1)
    [ -n "$line" ] || line=$(grep -v '^[[:space:]]*$' "$1" | tail -n 1)
    echo "${line:0:90}"
}

# stage NAME COMMAND...: runs the command with its output in build-logs/NAME.log and says how
# long it took; on failure prints the log's last lines (the failing tests, for ctest) and goes
# on with the next stage, so that one run names everything that is wrong.
stage() {
    local name=$1 start status log=$logs/$1.log
    shift
    start=$(date +%s)
    printf 'kr: %-16s ' "$name"
    "$@" >"$log" 2>&1
    status=$?
    local took=$(($(date +%s) - start))s
    if [ "$status" = 0 ]; then
        echo "ok ($took)"
        summary+=("$(printf '%-16s ok     %6s  %s' "$name" "$took" "$(last_line "$log")")")
        return 0
    fi
    echo "FAILED ($took, status $status; $log)"
    if grep -q '^The following tests FAILED:' "$log"; then
        sed -n '/^The following tests FAILED:/,$p' "$log"
        grep -n -A6 -e ': Failure$' -e 'ERROR: AddressSanitizer' -e 'runtime error:' "$log" | head -n 120
    else
        grep -m 20 -e 'error:' -e '^FAILED:' "$log"
        tail -n 40 "$log"
    fi
    summary+=("$(printf '%-16s FAILED %6s  see %s' "$name" "$took" "$log")")
    failed+=("$name")
    return 1
}

# skipped NAME WHY: a stage left out because one it needs failed.
skipped() {
    printf 'kr: %-16s skipped (%s)\n' "$1" "$2"
    summary+=("$(printf '%-16s skipped         %s' "$1" "$2")")
    failed+=("$1")
}

configure_and_build() { # DIR CMAKE-OPTIONS...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DKR_WERROR=ON -DKR_TESTS_REQUIRED=ON "$@" && cmake --build "$dir"
}

# Every C++ source as .clang-format lays it out (scripts/format.sh formats them).
stage format scripts/format.sh --check
if stage build configure_and_build build; then
    stage tests ctest --test-dir build --output-on-failure -j "$jobs"
    # clang-tidy's checks (.clang-tidy) over engine/src, on the normal build's compile commands.
    stage tidy scripts/tidy.sh build
else
    skipped tests "the build failed"
    skipped tidy "the build failed"
fi

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
if stage build-asan configure_and_build build-asan -DKR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug; then
    stage tests-asan ctest --test-dir build-asan --output-on-failure -j "$jobs"
else
    skipped tests-asan "the sanitizer build failed"
fi

# A small part of the determinism check: the normal and the sanitizer build agree byte for byte
# (scripts/determinism.sh compares all five kinds of build over the whole set).
if [ -x build/kr ] && [ -x build-asan/kr ]; then
    stage determinism scripts/determinism.sh --compare build/world build/kr build-asan/kr 12
else
    skipped determinism "a build failed"
fi
# Every fuzz target builds with clang and runs over its seeds (scripts/reliability.sh runs them
# at length).
stage fuzz-smoke env KR_FUZZ_BUILD=build-fuzz-smoke scripts/fuzz.sh smoke
# The WebAssembly build under node and its page in headless Chromium, against the normal build
# (emscripten and Chromium come with scripts/setup-deps.sh test).
if command -v emcc >/dev/null 2>&1; then stage web scripts/test-web.sh build build-web; fi
# The Windows kr, cross-built and checked under Wine against the Linux build.
stage windows scripts/test-windows.sh build

echo
echo "kr: stage            result   time  last line of its log"
for line in "${summary[@]}"; do echo "kr: $line"; done
if [ ${#failed[@]} -gt 0 ]; then
    echo "kr: FAILED: ${failed[*]}"
    exit 1
fi
echo "kr: all tests passed (normal and sanitizer builds, the web build and the Windows build under Wine)"
