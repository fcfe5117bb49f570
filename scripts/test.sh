#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test: the
# Linux build through ctest, again with the sanitizers, the fuzz targets for
# a bounded time, then the Windows build under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLMARK_TESTS=ON -DQUELLMARK_BENCH=ON >/dev/null
cmake --build "$root/build"

echo "== Linux tests"
(cd "$root/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600)

echo "== Linux tests with AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$root/scripts/test-sanitizers.sh"

echo "== Fuzzing the section format and the character mapping"
bash "$root/scripts/test-fuzz.sh"

echo "== Windows tests (under Wine)"
bash "$root/scripts/test-windows.sh"
