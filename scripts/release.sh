#!/usr/bin/env bash
# Builds the release packages into dist/: the Debian package of the Linux
# program, the Windows installer and the portable Windows zip. The first run
# also builds the static Windows Qt (scripts/qt-mingw.sh), which takes most of
# an hour; later runs reuse it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" release
qt=$("$root/scripts/qt-mingw.sh")

cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLMARK_TESTS=OFF >/dev/null
cmake --build "$root/build-release"

cmake -S "$root" -B "$root/build-windows-release" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUELLMARK_WITH_QT=ON -DQUELLMARK_TESTS=OFF >/dev/null
cmake --build "$root/build-windows-release"

rm -rf "$root/dist"
"$root/scripts/package.sh" --linux "$root/build-release" --windows "$root/build-windows-release" "$root/dist"
