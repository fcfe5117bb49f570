#!/usr/bin/env bash
# Cross-builds the Qt-free code and its tests for Windows into build-windows/
# and runs them under Wine, in a Wine prefix of their own that is removed
# afterwards. Installs nothing: without the tools it says so and succeeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"

missing=()
for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver cmake ninja; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "Windows tests cannot run here: ${missing[*]} not found (packages g++-mingw-w64-x86-64-posix, wine, wine64, cmake, ninja-build)."
    exit 0
fi

# Unoptimised and without debug information: it builds several times faster,
# and the tests need neither.
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE= -DQUELLMARK_WITH_QT=OFF -DQUELLMARK_TESTS=ON >/dev/null
cmake --build "$build"

export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-wine.XXXXXX")
export WINEPREFIX
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# A server kept running spares every test program Wine's start-up; it must
# not hold this script's output open, or whoever reads it never sees the end.
wineserver -p </dev/null >/dev/null 2>&1
# Creating the prefix takes 10-20 s; done here once, it can't trip a test's
# timeout.
if ! wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
    cat "$WINEPREFIX/wineboot.log" >&2
    echo "Windows tests: wineboot could not create a Wine prefix." >&2
    exit 1
fi

(cd "$build" && ctest --output-on-failure --timeout 600)
