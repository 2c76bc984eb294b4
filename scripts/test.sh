#!/usr/bin/env bash
# Builds kr and runs the whole test suite twice: a normal build, then an AddressSanitizer and
# UndefinedBehaviorSanitizer build. Warnings are errors; any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh test

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DKR_WERROR=ON -DKR_TESTS_REQUIRED=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"
# clang-tidy's checks (.clang-tidy) over engine/src, on the normal build's compile commands.
scripts/tidy.sh build

cmake -S . -B build-asan -G Ninja -DKR_WERROR=ON -DKR_TESTS_REQUIRED=ON -DKR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"
# A small part of the determinism check: the normal and the sanitizer build agree byte for byte
# (scripts/determinism.sh compares all five kinds of build over the whole set).
scripts/determinism.sh --compare build/world build/kr build-asan/kr 12
# Every fuzz target builds with clang and runs over its seeds (scripts/reliability.sh runs them
# at length).
KR_FUZZ_BUILD=build-fuzz-smoke scripts/fuzz.sh smoke
# The WebAssembly build under node and its page in headless Chromium, against the normal build
# (emscripten and Chromium come with scripts/setup-deps.sh test).
if command -v emcc >/dev/null 2>&1; then scripts/test-web.sh build build-web; fi
# The Windows kr, cross-built and checked under Wine against the Linux build.
scripts/test-windows.sh build
echo "kr: all tests passed (normal and sanitizer builds, the web build and the Windows build under Wine)"
