#!/usr/bin/env bash
# Takes the README's screenshot: Quellmark on the example mission, in a real
# window under Xvfb. Writes docs/window.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" run
for tool in xvfb-run import; do
    command -v "$tool" >/dev/null || { echo "screenshot needs xvfb and imagemagick: apt-get install xvfb xauth imagemagick" >&2; exit 1; }
done
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target quellmark

mission=$(mktemp -d)
trap 'rm -rf "$mission"' EXIT
cp -r "$root/examples/mission/." "$mission"
cd "$mission"
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" bash -c '
    "$1" &
    program=$!
    sleep 3
    import -window "Quellmark for Vellarion mission compiler v1.1" "$2"
    kill "$program"
' screenshot "$root/build/app/quellmark" "$root/docs/window.png"
echo "wrote docs/window.png"
