#!/usr/bin/env bash
# Cross-builds Quellmark and its tests for Windows into build-windows/, against
# the static Qt that scripts/qt-mingw.sh builds once, and runs the tests under
# Wine (the window tests on Qt's offscreen platform). Installs nothing: without
# the tools it says so and succeeds.
#   test-windows.sh [--packages]   with --packages, the Windows packages are
#                                  made and checked beside the tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"
case "${1:-}" in
"") packages=0 ;;
--packages) packages=1 ;;
*) echo "usage: $0 [--packages]" >&2; exit 2 ;;
esac

missing=()
for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver cmake ninja; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "Windows tests cannot run here: ${missing[*]} not found (packages g++-mingw-w64-x86-64-posix, wine, wine64, cmake, ninja-build)."
    exit 0
fi

qt=$("$root/scripts/qt-mingw.sh")
# Unoptimised and without debug information: it builds several times faster,
# and the tests need neither.
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE= -DQUELLMARK_WITH_QT=ON -DQUELLMARK_TESTS=ON >/dev/null
cmake --build "$build"

# The packages' check has a Wine prefix of its own, so it runs beside the
# tests and speaks when they are done.
if ((packages)); then
    packages_log=$(mktemp)
    bash "$root/scripts/test-packages.sh" windows >"$packages_log" 2>&1 &
    packages_check=$!
fi

# The windows of the test that drives the system's save dialog are made on
# Wine's null display driver: no display needed, and no one's keys in the way.
wine_display_driver=null
source "$root/scripts/wine-prefix.sh"
tests_failed=0
# The test lists are read from the GoogleTest programs when ctest starts; a
# program Wine fails to run to its end leaves its list unread and stops the
# whole run. Read them first, once more when that fails.
for attempt in 1 2 3; do
    lists=$(cd "$build" && ctest -N 2>&1) && ! grep -q "Error running test executable" <<<"$lists" && break
    echo "reading the test lists failed (attempt $attempt): $(grep -m1 -A3 "Error running" <<<"$lists" | tr '\n' ' ')"
done
# Most tests wait more than they compute: three at a time. Wine now and then
# fails to start a program, which then never runs: a test that fails runs
# once more, and fails the run if it fails again.
(cd "$build" && ctest --output-on-failure --timeout 600 --parallel 3 --repeat until-pass:2) || tests_failed=1

if ((packages)); then
    packages_failed=0
    wait "$packages_check" || packages_failed=1
    echo "== Windows packages"
    cat "$packages_log"
    rm -f "$packages_log"
    ((packages_failed == 0)) || { echo "FAILED: the Windows packages" >&2; exit 1; }
fi
exit "$tests_failed"
