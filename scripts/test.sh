#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test: the
# Linux build through ctest, again with the sanitizers, the fuzz targets for
# a bounded time, then the Windows build under Wine, and last the packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" test

# The static Windows Qt is built once per machine and cached; the first
# build takes most of an hour, so it goes on beside the Linux tests, at a
# lower priority. A cached one is ready at once.
qt_log=$(mktemp)
nice -n 10 "$root/scripts/qt-mingw.sh" >/dev/null 2>"$qt_log" &
qt_build=$!
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLMARK_TESTS=ON -DQUELLMARK_BENCH=ON >/dev/null
cmake --build "$root/build"

echo "== Linux tests"
(cd "$root/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600)

echo "== Linux tests with AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$root/scripts/test-sanitizers.sh"

echo "== Fuzzing the section format, the character mapping and the compiler's output"
bash "$root/scripts/test-fuzz.sh"

echo "== Windows Qt (static, mingw-w64)"
if ! wait "$qt_build"; then
    cat "$qt_log" >&2
    exit 1
fi
cat "$qt_log"
rm -f "$qt_log"

echo "== Windows tests (under Wine)"
bash "$root/scripts/test-windows.sh"

echo "== Packages"
bash "$root/scripts/test-packages.sh"
