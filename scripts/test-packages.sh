#!/usr/bin/env bash
# Makes the packages of one platform from its test build (build/ or
# build-windows/, which scripts/test.sh makes first) into
# build-packages/<platform>/ and checks them. Linux: the Debian package's
# contents and lintian. Windows: the installer installed silently under Wine,
# the installed program started in a copy of the example mission on the real
# Windows platform under Xvfb until its window shows, and the uninstaller
# leaving nothing behind.
#   test-packages.sh linux|windows
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
caption="Quellmark for Vellarion mission compiler v1.1"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

check_linux() {
    "$root/scripts/package.sh" --linux "$root/build" "$out"

    echo "-- Debian package"
    deb=$(echo "$out"/quellmark_*_amd64.deb)
    contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
    for file in usr/bin/quellmark usr/share/applications/quellmark.desktop \
        usr/share/icons/hicolor/32x32/apps/quellmark.png usr/share/man/man1/quellmark.1.gz \
        usr/share/doc/quellmark/copyright usr/share/doc/quellmark/changelog.gz; do
        grep -qx "./$file" <<<"$contents" || fail "the package lacks /$file"
    done
    dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "the package does not depend on Qt Widgets"
    dpkg-deb --field "$deb" Depends | grep -q 'zlib1g' || fail "the package does not depend on zlib"
    copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quellmark/copyright)
    grep -qx 'License: BSD-3-clause' <<<"$copyright" || fail "the package's copyright file lacks dtl's license"
    desktop-file-validate "$root/app/quellmark.desktop"
    lintian --fail-on error,warning "$deb"
    echo "contents, dependencies and lintian: fine"
}

check_windows() {
    "$root/scripts/package.sh" --windows "$root/build-windows" "$out"

    echo "-- Windows installer under Wine"
    source "$root/scripts/wine-prefix.sh"
    programs="$WINEPREFIX/drive_c/Program Files/Quellmark"
    shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quellmark.lnk"
    folder_verb='HKLM\Software\Classes\Directory\shell\Quellmark\command'
    installed_files=(licenses/GPL-3.0.txt licenses/LGPL-3.0.txt licenses/LICENSE.txt
                     licenses/Qt-third-party.txt licenses/Qt.txt licenses/dtl.txt licenses/zlib.txt quellmark.exe
                     uninstall.exe)

    # Silent, the installer ends when it has installed.
    wine "$(echo "$out"/quellmark-*-setup.exe)" /S
    listing=$(cd "$programs" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
    [ "$listing" = "${installed_files[*]} " ] || fail "installed files: $listing"
    [ -f "$shortcut" ] || fail "no Start menu shortcut"
    verb=$(wine reg query "$folder_verb" /ve 2>/dev/null | tr -d '\r')
    grep -qF '"C:\Program Files\Quellmark\quellmark.exe" "%1"' <<<"$verb" || fail "folder verb: $verb"
    echo "installed: ${installed_files[*]}, the shortcut and the folder verb"
    # One file: Qt, zlib and the compiler's run-time linked in, only the system's DLLs imported.
    imports=$(x86_64-w64-mingw32-objdump -p "$programs/quellmark.exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')
    if grep -qiE '(^| )(zlib|libz|libstdc|libgcc|libwinpthread|qt6)' <<<"$imports"; then
        fail "quellmark.exe imports DLLs of its own: $imports"
    fi
    echo "quellmark.exe imports only the system's DLLs: $imports"

    echo "-- the installed program under Wine, on Xvfb"
    # Wine's desktop process lives as long as its server and keeps the display it
    # was started with (none so far): a fresh server starts one on Xvfb's.
    wineserver -k
    mission=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-mission.XXXXXX")
    cp -r "$root/examples/mission/." "$mission"
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" bash -c '
        cd "$1"
        trap "wineserver -k" EXIT
        wine "$2/quellmark.exe" &
        for _ in $(seq 120); do
            windows=$(xwininfo -root -tree)
            if grep -qF "\"$3\"" <<<"$windows"; then
                # An error box has the program name without the version.
                if grep -qF "\"Quellmark for Vellarion mission compiler\"" <<<"$windows"; then
                    echo "an error box opened at start-up" >&2
                    exit 1
                fi
                exit 0
            fi
            sleep 0.5
        done
        echo "no window after 60 s" >&2
        exit 1
    ' smoke "$mission" "$programs" "$caption" || fail "the installed program did not show its window"
    rm -rf "$mission"
    echo "the window \"$caption\" showed"

    echo "-- Windows uninstaller under Wine"
    wine "$programs/uninstall.exe" /S
    # The uninstaller goes on from a copy of itself and returns at once.
    for _ in $(seq 120); do
        [ -e "$programs" ] || break
        sleep 0.5
    done
    [ ! -e "$programs" ] || fail "left behind: $(cd "$programs" && find . | tr '\n' ' ')"
    [ ! -e "$shortcut" ] || fail "the Start menu shortcut is left"
    if wine reg query "$folder_verb" >/dev/null 2>&1; then
        fail "the folder verb is left"
    fi
    echo "removed everything it installed"
}

case "${1:-}" in
linux | windows) platform=$1 ;;
*) echo "usage: $0 linux|windows" >&2; exit 2 ;;
esac
out="$root/build-packages/$platform"
rm -rf "$out"
"check_$platform"
