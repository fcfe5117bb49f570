#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test, in two
# lanes side by side. The Windows lane builds the static Windows Qt when it is
# not cached yet, then the Windows build, its tests under Wine and, beside
# them, the Windows packages. The Linux lane has the Linux build through ctest
# and the Debian package, again with the sanitizers, then the fuzz targets for
# a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" test

# The Windows lane speaks when it is done, in one piece. It runs in a process
# group of its own, so that a failure in the Linux lane stops it too.
windows_log=$(mktemp)
setsid bash -c '"$1/scripts/qt-mingw.sh" >/dev/null && bash "$1/scripts/test-windows.sh" --packages' \
    windows-lane "$root" </dev/null >"$windows_log" 2>&1 &
windows_lane=$!
trap 'kill -- "-$windows_lane" 2>/dev/null || true; rm -f "$windows_log"' EXIT

# Release, as the packages and the benchmarks are built; without debug
# information it builds in two thirds of the time.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLMARK_TESTS=ON -DQUELLMARK_BENCH=ON >/dev/null
cmake --build "$root/build"

echo "== Linux tests"
# Most tests wait more than they compute: three at a time.
(cd "$root/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 --parallel 3)

echo "== Debian package"
bash "$root/scripts/test-packages.sh" linux

echo "== Linux tests with AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$root/scripts/test-sanitizers.sh"

# Fuzzing runs for a fixed time whatever its share of the processor, so it
# leaves the Windows lane the larger share.
echo "== Fuzzing the section format, the character mapping and the compiler's output"
nice -n 10 bash "$root/scripts/test-fuzz.sh"

echo "== Windows Qt (static, mingw-w64), Windows build, tests (under Wine) and packages"
windows_failed=0
wait "$windows_lane" || windows_failed=1
cat "$windows_log"
if ((windows_failed)); then
    echo "FAILED: the Windows lane" >&2
    exit 1
fi
