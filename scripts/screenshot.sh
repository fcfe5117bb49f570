#!/usr/bin/env bash
# Takes the README's screenshots: Quellmark on the example mission in a real
# window under Xvfb, the Linux program (docs/window.png), its Find dialog
# (docs/find.png), its Compiler output window after a failed compile, with a
# message followed to its line (docs/compiler-output.png), the marks of that
# compile in the line numbers (docs/message-marks.png), the Compare window
# after two edits (docs/compare.png), its Local History window after a few
# saves and a compile (docs/local-history.png), and the Windows
# program under Wine on its real windows platform (docs/window-windows.png;
# needs build-windows/, which scripts/test-windows.sh makes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
caption="Quellmark for Vellarion mission compiler v1.1"

"$root/scripts/install-deps.sh" run
for tool in xvfb-run import xwininfo xdotool; do
    command -v "$tool" >/dev/null || { echo "screenshot needs: apt-get install xvfb xauth imagemagick x11-utils xdotool" >&2; exit 1; }
done
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target quellmark

mission=$(mktemp -d)
# Settings of the pictures' own: the designed text size, and no recent
# folders added to the user's.
settings=$(mktemp -d)
export XDG_CONFIG_HOME=$settings
trap 'rm -rf "$mission" "$settings"' EXIT
cp -r "$root/examples/mission/." "$mission"
cd "$mission"

# Starts a program under Xvfb on a screen of the given size, waits for its
# window, runs `steps` there and ends the program. The steps are bash, with
# the window's id in $window and the caption in $caption; the pictures'
# paths come in the environment.
on_screen() {
    local screen=$1 steps=$2
    shift 2
    xvfb-run --auto-servernum --server-args="-screen 0 ${screen}x24" bash -c '
        caption=$1 steps=$2
        shift 2
        "$@" &
        program=$!
        for _ in $(seq 120); do
            xwininfo -name "$caption" >/dev/null 2>&1 && break
            sleep 0.5
        done
        window=$(xdotool search --name "$caption" 2>/dev/null | head -1)
        eval "$steps"
        kill "$program"
    ' on_screen "$caption" "$steps" "$@"
}

# Takes a picture of the program's window once it has settled.
shoot() {
    local picture=$1 settle=$2
    shift 2
    PICTURE=$picture SETTLE=$settle on_screen 1024x768 \
        'sleep "$SETTLE"; import -window "$caption" "$PICTURE"' "$@"
    echo "wrote $picture"
}

shoot "$root/docs/window.png" 1 "$root/build/app/quellmark"

# The Find dialog over the window, having found a word: the whole screen,
# trimmed to the two windows.
PICTURE="$root/docs/find.png" on_screen 1024x768 '
    sleep 1
    xdotool windowfocus "$window" key ctrl+f
    sleep 1
    xdotool type "CRC"
    xdotool key Return
    sleep 1
    import -window root "$PICTURE"
' "$root/build/app/quellmark"
convert "$root/docs/find.png" -trim +repage "$root/docs/find.png"
echo "wrote $root/docs/find.png"

# The Compare window after two edits of CRC: a checksum changed and a line
# added, then File > Compare with Saved (its fifth item). The Compare window
# alone.
XDG_DATA_HOME="$settings/data" PICTURE="$root/docs/compare.png" on_screen 1024x768 '
    sleep 1
    xdotool mousemove --window "$window" 300 200 click 1
    sleep 0.3
    xdotool key ctrl+Home Down End BackSpace BackSpace
    xdotool type "F0"
    xdotool key Return
    xdotool type "CRC 0x00000001"
    sleep 0.5
    xdotool mousemove --window "$window" 15 10 click 1
    sleep 0.5
    xdotool key Down Down Down Down Down Return
    for _ in $(seq 60); do
        compare=$(xdotool search --name "^Compare" 2>/dev/null | head -1)
        [ -n "$compare" ] && break
        sleep 0.5
    done
    xdotool windowsize --sync "$compare" 760 300
    sleep 1
    import -window "$compare" "$PICTURE"
' "$root/build/app/quellmark"
echo "wrote $root/docs/compare.png"

source "$root/scripts/wine-prefix.sh"
trap 'remove_wine_prefix; rm -rf "$mission" "$settings"' EXIT

# The Local History window after a short session on the example mission,
# with a history of its own: FUNC and FLGS edited and saved, a compile that
# ends with exit code 0 (F9, the question about the All commands answered
# OK, the save dialog cancelled), FUNC saved once more; then File > Local
# History... (its sixth item) and Changes Since Last Good Compile, whose
# Compare window is closed again, and a compiled version selected. The
# history's window alone, wide enough for its Lines column.
edited=$(mktemp -d)
trap 'remove_wine_prefix; rm -rf "$mission" "$settings" "$edited"' EXIT
cp -r "$root/examples/mission/." "$edited"
# Wine's desktop process keeps the display it was started with: none yet.
wineserver -k 2>/dev/null || true
(cd "$edited" && XDG_DATA_HOME="$settings/history-data" PICTURE="$root/docs/local-history.png" on_screen 1024x768 '
    wait_for_window() {
        for _ in $(seq 60); do
            found=$(xdotool search --name "$1" 2>/dev/null | head -1)
            [ -n "$found" ] && break
            sleep 0.5
        done
    }
    sleep 1
    xdotool mousemove --window "$window" 300 200 click 1
    sleep 2
    xdotool key ctrl+Next ctrl+Next
    sleep 0.3
    xdotool key ctrl+Home Down Down End Return
    xdotool type "  SPAWN squad_c AT river_crossing"
    xdotool key ctrl+s
    sleep 2
    xdotool key ctrl+Prior
    sleep 0.3
    xdotool key ctrl+End
    xdotool type "FLAG squad_c_spawned 0"
    xdotool key Return ctrl+s
    sleep 1
    xdotool key ctrl+Next
    sleep 0.3
    xdotool key ctrl+Home Down Down Down Down End Return
    xdotool type "  SET squad_c_spawned 1"
    xdotool key ctrl+s
    sleep 2
    xdotool key F9
    wait_for_window "^Confirm$"
    xdotool key Return
    wait_for_window "^Select where the mission"
    xdotool key Escape
    for _ in $(seq 60); do
        grep -qs " compiled 0 " "$XDG_DATA_HOME"/Quellmark/recovery/*/history/versions.log && break
        sleep 0.5
    done
    sleep 2
    xdotool windowfocus --sync "$window"
    xdotool mousemove --window "$window" 300 150 click 1
    sleep 0.3
    xdotool key ctrl+Home Down Down End BackSpace BackSpace BackSpace BackSpace
    xdotool type "east_gate"
    xdotool key ctrl+s
    sleep 1
    xdotool mousemove --window "$window" 15 10 click 1
    sleep 0.5
    xdotool key Down Down Down Down Down Down Return
    wait_for_window "^Local History"
    history=$found
    xdotool windowmove --sync "$history" 280 100
    xdotool windowsize --sync "$history" 720 470
    xdotool windowfocus --sync "$history" key Tab space
    wait_for_window "^Compare"
    xdotool windowfocus --sync "$found" key Escape
    sleep 1
    xdotool windowfocus --sync "$history" key shift+Tab Down Down Down
    sleep 1
    import -window "$history" "$PICTURE"
' "$root/build/app/quellmark")
echo "wrote $root/docs/local-history.png"

# A compile that fails, as a compiler would report it, run by Wine's cmd:
# File > Compile from the keyboard, the save dialog cancelled, then Enter on
# the first message in the Compiler output window. The whole screen, trimmed
# to the two windows.
failing=$(mktemp -d)
trap 'remove_wine_prefix; rm -rf "$mission" "$settings" "$edited" "$failing"' EXIT
cp -r "$root/examples/mission/." "$failing"
printf '%s\r\n' '@echo off' \
    'echo Vellarion mission compiler' \
    'echo func.txt(3,9): error E12: squad_b is not defined' \
    'echo START.TXT line 2: warning W4: the flag is never set' \
    'echo 1 error, 1 warning' \
    'exit /b 1' >"$failing/compile.bat"
# Wine's desktop process keeps the display it was started with: none yet.
wineserver -k 2>/dev/null || true
(cd "$failing" && PICTURE="$root/docs/compiler-output.png" on_screen 1280x1024 '
    sleep 1
    # File, then its seventh item: Compile.
    xdotool mousemove --window "$window" 15 10 click 1
    sleep 0.5
    xdotool key Down Down Down Down Down Down Down Return
    sleep 3
    xdotool key Escape
    for _ in $(seq 60); do
        output=$(xdotool search --name "^Compiler output$" 2>/dev/null | head -1)
        [ -n "$output" ] && break
        sleep 0.5
    done
    sleep 2
    xdotool windowfocus --sync "$output" key ctrl+Home Down Return
    sleep 1
    import -window root "$PICTURE"
' "$root/build/app/quellmark")
convert "$root/docs/compiler-output.png" -trim +repage "$root/docs/compiler-output.png"
echo "wrote $root/docs/compiler-output.png"

# The same compile from the keys: F9, the save dialog cancelled, F4 to the
# first message, then the mouse over its mark, which is found by its red.
# The main window with the mark's tooltip.
wineserver -k 2>/dev/null || true
(cd "$failing" && PICTURE="$root/docs/message-marks.png" on_screen 1024x768 '
    sleep 1
    xdotool windowfocus --sync "$window" key F9
    sleep 3
    xdotool key Escape
    for _ in $(seq 60); do
        xdotool search --name "^Compiler output$" >/dev/null 2>&1 && break
        sleep 0.5
    done
    sleep 2
    xdotool windowfocus --sync "$window" key F4
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$PICTURE"
    mark=$(convert "$PICTURE" txt:- | grep -m1 -i "#C62828" | cut -d: -f1)
    xdotool mousemove $((X + ${mark%,*} + 2)) $((Y + ${mark#*,} + 2))
    sleep 2
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$PICTURE"
' "$root/build/app/quellmark")
echo "wrote $root/docs/message-marks.png"

windows_program="$root/build-windows/app/quellmark.exe"
if [ -x "$windows_program" ]; then
    wineserver -k 2>/dev/null || true
    shoot "$root/docs/window-windows.png" 3 wine "$windows_program"
else
    echo "no $windows_program: run scripts/test-windows.sh first for the Windows picture" >&2
fi
