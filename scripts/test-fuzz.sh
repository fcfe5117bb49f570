#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for a
# bounded time, starting from the seed corpus in tests/fuzz/corpus/. A crash,
# a hang or a runaway allocation fails the run; its input is kept in
# build-fuzz/findings/. Expects what scripts/install-deps.sh test installs.
#   test-fuzz.sh [seconds per target]   (default 50)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds="${1:-50}"

CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
mkdir -p "$build/findings"
for name in section_format charmap compiler_output; do
    target="${name}_fuzzer"
    # New inputs go to a corpus of the build's own; the seeds stay as they are.
    mkdir -p "$build/corpus/$target"
    log="$build/$target.log"
    # Inputs are at most 8 KiB, so an allocation of 64 MB is a runaway and
    # an input that takes 10 s a hang.
    if ! "$build/$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=64 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" \
        "$build/corpus/$target" "$root/tests/fuzz/corpus/$name" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target: failed; the input is in $build/findings/" >&2
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: $runs executions in $seconds s, no failure"
done
