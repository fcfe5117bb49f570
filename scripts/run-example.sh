#!/usr/bin/env bash
# Builds Quellmark and starts it on a copy of the example mission. The copy is
# made once, in build/example-mission, so saving never edits the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" run
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLMARK_TESTS=OFF >/dev/null
cmake --build "$root/build" --target quellmark

mission="$root/build/example-mission"
[ -d "$mission" ] || cp -r "$root/examples/mission" "$mission"
cd "$mission"
exec "$root/build/app/quellmark"
