#!/usr/bin/env bash
# Takes the README's screenshots: Quellmark on the example mission in a real
# window under Xvfb, the Linux program (docs/window.png) and the Windows one
# under Wine on its real windows platform (docs/window-windows.png; needs
# build-windows/, which scripts/test-windows.sh makes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
caption="Quellmark for Vellarion mission compiler v1.1"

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

# Starts the program, waits for its window and takes a picture of it.
shoot() {
    local picture=$1 settle=$2
    shift 2
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" bash -c '
        picture=$1 settle=$2 caption=$3
        shift 3
        "$@" &
        program=$!
        for _ in $(seq 120); do
            xwininfo -name "$caption" >/dev/null 2>&1 && break
            sleep 0.5
        done
        sleep "$settle"
        import -window "$caption" "$picture"
        kill "$program"
    ' shoot "$picture" "$settle" "$caption" "$@"
    echo "wrote $picture"
}

shoot "$root/docs/window.png" 1 "$root/build/app/quellmark"

windows_program="$root/build-windows/app/quellmark.exe"
if [ -x "$windows_program" ]; then
    source "$root/scripts/wine-prefix.sh"
    trap 'remove_wine_prefix; rm -rf "$mission"' EXIT
    # Wine's desktop process keeps the display it was started with: none yet.
    wineserver -k
    shoot "$root/docs/window-windows.png" 3 wine "$windows_program"
else
    echo "no $windows_program: run scripts/test-windows.sh first for the Windows picture" >&2
fi
