#!/usr/bin/env bash
# Cross-builds Quellmark and its tests for Windows into build-windows/, against
# the static Qt that scripts/qt-mingw.sh builds once, and runs the tests under
# Wine (the window tests on Qt's offscreen platform). Installs nothing: without
# the tools it says so and succeeds.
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

qt=$("$root/scripts/qt-mingw.sh")
# Unoptimised and without debug information: it builds several times faster,
# and the tests need neither.
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE= -DQUELLMARK_WITH_QT=ON -DQUELLMARK_TESTS=ON >/dev/null
cmake --build "$build"

source "$root/scripts/wine-prefix.sh"
(cd "$build" && ctest --output-on-failure --timeout 600)
