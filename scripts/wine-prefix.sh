# Sourced by the scripts that run Windows programs: a Wine prefix of their
# own, made once per run and removed with everything in it on exit.
export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-wine.XXXXXX")
export WINEPREFIX
remove_wine_prefix() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap remove_wine_prefix EXIT

# A server kept running spares every program Wine's start-up; it must not
# hold the script's output open, or whoever reads it never sees the end.
wineserver -p </dev/null >/dev/null 2>&1
# Creating the prefix takes 10-20 s; done here once, it can't trip a test's
# timeout.
if ! wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
    cat "$WINEPREFIX/wineboot.log" >&2
    echo "wineboot could not create a Wine prefix." >&2
    exit 1
fi

# A caller may set wine_display_driver, null for one: with no X display Wine
# makes no window at all, and on its null driver it makes windows that no one
# sees, enough for the tests that drive the system's own dialogs. The desktop
# keeps the driver it started with, so the server starts afresh.
if [ -n "${wine_display_driver:-}" ]; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$wine_display_driver" /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
fi

# Wine's desktop ends when no program has used it for a while, and every
# program started after that waits about 20 s for a new one. A cmd that
# reads from a pipe no one writes to keeps it up until the prefix goes.
mkfifo "$WINEPREFIX/keep-desktop"
wine cmd.exe <"$WINEPREFIX/keep-desktop" >/dev/null 2>&1 &
exec {keep_desktop}>"$WINEPREFIX/keep-desktop"
