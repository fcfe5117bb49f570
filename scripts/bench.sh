#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and runs them: the codec's
# rates and the window's figures beside their floors, printed as one table
# against the targets, then what a runaway compiler's output costs and what
# comparing two large sections takes, and what the local history costs a Save
# All. Takes a few minutes; the machine should be idle.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

# Google Benchmark comes with what the tests need.
"$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLMARK_BENCH=ON -DQUELLMARK_TESTS=OFF >/dev/null
cmake --build "$build" --target codec_bench window_bench compiler_output_bench compare_window_bench diff_bench \
    local_history_window_bench history_bench >&2

echo "Measuring the codec..." >&2
"$build/bench/codec_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/codec.csv" --benchmark_out_format=csv >"$build/codec.txt" 2>&1
"$build/bench/window_bench" "$build/codec.csv"
echo
"$build/bench/compiler_output_bench" 2>/dev/null
echo
"$build/bench/compare_window_bench" 2>/dev/null
echo
"$build/bench/local_history_window_bench" 2>/dev/null
echo
echo "Comparing two sections of 10 MB, 200 000 lines (targets: 100 scattered changes < 300 ms,"
echo "a 2 000-line block moved < 500 ms, every line different < 2000 ms), medians of 5 runs:"
"$build/bench/diff_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    grep -v -E '_(mean|stddev|cv) '
echo
echo "The local history: a Save All of five sections of 10 MB recorded in it, and its steps on one"
echo "section, with zlib's levels (the history uses 1), medians of 5 runs:"
"$build/bench/history_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    grep -v -E '_(mean|stddev|cv) '
