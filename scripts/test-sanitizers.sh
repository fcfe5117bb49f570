#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitizers/ and runs the tests there:
# a memory error, a leak or undefined behaviour fails the run.
# Expects what scripts/install-deps.sh test installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-sanitizers"

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# Built with clang, which compiles the instrumented tests in half the time;
# line tables are enough for the reports' stack traces.
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= \
    -DCMAKE_CXX_FLAGS="-O1 -g1 $sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
    -DQUELLMARK_TESTS=ON >/dev/null
cmake --build "$build"

# Leak checking stays on for everything: the tests' Qt windows report no
# leaks, so nothing is suppressed.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Most tests wait more than they compute: three at a time.
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 --parallel 3)
