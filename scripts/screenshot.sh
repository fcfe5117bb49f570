#!/usr/bin/env bash
# Takes the README's screenshots: Quellmark on the example mission in a real
# window under Xvfb, the Linux program (docs/window.png), its Find dialog
# (docs/find.png) and the Windows program under Wine on its real windows
# platform (docs/window-windows.png; needs build-windows/, which
# scripts/test-windows.sh makes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
caption="Quellmark for Vellarion mission compiler v1.1"

"$root/scripts/install-deps.sh" run
for tool in xvfb-run import xwininfo xdotool; do
    command -v "$tool" >/dev/null || { echo "screenshot needs: apt-get install xvfb xauth imagemagick x11-utils xdotool" >&2; exit 1; }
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

# The Find dialog over the window, having found a word: the whole screen,
# trimmed to the two windows.
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" bash -c '
    "$1" &
    program=$!
    for _ in $(seq 120); do
        window=$(xdotool search --name "$2" 2>/dev/null | head -1)
        [ -n "$window" ] && break
        sleep 0.5
    done
    sleep 1
    xdotool windowfocus "$window" key ctrl+f
    sleep 1
    xdotool type "CRC"
    xdotool key Return
    sleep 1
    import -window root "$3"
    kill "$program"
' find "$root/build/app/quellmark" "$caption" "$root/docs/find.png"
convert "$root/docs/find.png" -trim +repage "$root/docs/find.png"
echo "wrote $root/docs/find.png"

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
