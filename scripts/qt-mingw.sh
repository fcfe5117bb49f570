#!/usr/bin/env bash
# Builds Qt for 64-bit Windows once: static, with mingw-w64, from Debian's own
# qt6-base source of the same version as the Linux Qt, into a cache folder
# outside the work tree. Prints that folder (the Qt prefix) on standard
# output; progress goes to standard error.
#
# The folder's name holds the Qt version and a hash of the options, the
# toolchain and the patch, so a changed option builds a new Qt beside the old
# one. It is ready when its
# .complete stamp exists; until then a rerun picks up where the last one
# stopped (the build is Ninja's, which resumes), and a second caller waits for
# the first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
say() { echo "qt-mingw: $*" >&2; }

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null) || {
    say "qt6-base-dev-tools is not installed (scripts/install-deps.sh test installs it)"
    exit 1
}
qt_version=${host_version%%+*}

# Only what the program uses is built. Debian's source lacks the wintab
# headers, so tablet events are off. The Windows font database is GDI's;
# DirectWrite and Direct2D are off together, as Qt only draws text with
# DirectWrite on a scaled screen or for colour fonts. FreeType stays: the
# offscreen platform, which the Windows tests run on, reads fonts with it.
configure_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF -DFEATURE_zstd=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
    # Core: time zones, other calendars and MIME types that nothing here reads;
    # shared memory and system semaphores, which the lock file does not use.
    -DFEATURE_timezone=OFF -DFEATURE_hijricalendar=OFF -DFEATURE_islamiccivilcalendar=OFF
    -DFEATURE_jalalicalendar=OFF -DFEATURE_mimetype=OFF -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF
    # Nor XML streams, Qt's command-line parser, the proxy models no view of
    # ours sets, the item model tester or opening URLs with the desktop.
    -DFEATURE_xmlstream=OFF -DFEATURE_commandlineparser=OFF -DFEATURE_identityproxymodel=OFF
    -DFEATURE_concatenatetablesproxymodel=OFF -DFEATURE_transposeproxymodel=OFF
    -DFEATURE_itemmodeltester=OFF -DFEATURE_desktopservices=OFF
    # Gui: fonts, image formats and documents the windows don't use.
    -DFEATURE_direct2d=OFF -DFEATURE_direct2d1_1=OFF -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_movie=OFF -DFEATURE_picture=OFF -DFEATURE_pdf=OFF
    -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_systemtrayicon=OFF -DFEATURE_undocommand=OFF
    # Painting in 16 bits per channel and in floating point, which only images
    # of those formats need.
    -DFEATURE_raster_64bit=OFF -DFEATURE_raster_fp=OFF
    # Widgets that no window shows. Input dialogs stay: the Windows style refers to them.
    -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_dockwidget=OFF -DFEATURE_calendarwidget=OFF
    -DFEATURE_datetimeedit=OFF -DFEATURE_dial=OFF -DFEATURE_lcdnumber=OFF -DFEATURE_fontcombobox=OFF
    -DFEATURE_fontdialog=OFF -DFEATURE_colordialog=OFF -DFEATURE_wizard=OFF -DFEATURE_columnview=OFF
    -DFEATURE_splashscreen=OFF -DFEATURE_toolbox=OFF -DFEATURE_keysequenceedit=OFF
    -DFEATURE_commandlinkbutton=OFF -DFEATURE_errormessage=OFF
    -DFEATURE_datawidgetmapper=OFF -DFEATURE_textbrowser=OFF -DFEATURE_scroller=OFF
    # Nor does any window use style sheets, gestures or item-based list and tree widgets.
    -DFEATURE_style_stylesheet=OFF -DFEATURE_gestures=OFF -DFEATURE_listwidget=OFF -DFEATURE_treewidget=OFF
)
# Edits to the source, as file, sed script and a line the edited file must
# then hold (or, after "!", must no longer hold). Without OpenGL the Windows
# platform plugin still asks an OpenGL-only question. The rest leaves out what
# Qt builds for every platform and nothing here links: HarfBuzz's font
# subsetter (Qt subsets fonts its own way), the minimal platform plugin and
# the framebuffer and device discovery helpers of embedded Linux.
source_edits=(
    src/plugins/platforms/windows/qwindowswindow.cpp
    's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(opengl) \&\& QT_CONFIG(dynamicgl)/'
    '#if QT_CONFIG(opengl) && QT_CONFIG(dynamicgl)'

    src/3rdparty/harfbuzz-ng/CMakeLists.txt
    '/^ *src\/hb-subset[-a-z0-9]*\.cc/d'
    '!src/hb-subset'

    src/plugins/platforms/CMakeLists.txt
    '/^ *add_subdirectory(minimal)$/d'
    '!add_subdirectory(minimal)'

    src/platformsupport/CMakeLists.txt
    '/^add_subdirectory(devicediscovery)$/d'
    '!add_subdirectory(devicediscovery)'

    src/platformsupport/CMakeLists.txt
    '/^add_subdirectory(fbconvenience)$/d'
    '!add_subdirectory(fbconvenience)'
)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
key=$( { echo "$host_version"; printf '%s\n' "${configure_options[@]}" "${source_edits[@]}"; cat "$toolchain"; } |
    sha256sum | cut -c1-10)

cache=${XDG_CACHE_HOME:-$HOME/.cache}/quellmark
prefix="$cache/qt-$qt_version-mingw-static-$key"
work="$prefix.work"
mkdir -p "$cache"

if [ -e "$prefix/.complete" ]; then
    say "using the Qt built before in $prefix"
    echo "$prefix"
    exit 0
fi

exec 9>"$prefix.lock"
if ! flock -n 9; then
    say "another build of this Qt is running; waiting for it"
    flock 9
fi
if [ -e "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

for tool in x86_64-w64-mingw32-g++-posix cmake ninja dpkg-source apt-get; do
    command -v "$tool" >/dev/null || { say "$tool not found (scripts/install-deps.sh test installs it)"; exit 1; }
done

mkdir -p "$work"
source_dir="$work/qtbase"
if [ ! -d "$source_dir" ]; then
    say "fetching Debian's qt6-base $host_version source"
    apt_dir="$work/apt"
    rm -rf "$apt_dir" "$source_dir.tmp"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/download"
    # A private source list and package lists: the machine's APT set-up is
    # left as it is.
    for suite in bookworm bookworm-updates; do
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main"
    done >"$apt_dir/sources.list"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main" \
        >>"$apt_dir/sources.list"
    apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
                 -o APT::Sandbox::User="$(id -un)" -qq)
    apt-get "${apt_options[@]}" update >&2
    (cd "$apt_dir/download" && apt-get "${apt_options[@]}" source --download-only "qt6-base=$host_version" >&2)
    # APT has checked the files against the signed archive index; dpkg-source
    # would only warn that it lacks the uploader's key.
    dpkg-source -x "$apt_dir"/download/qt6-base_*.dsc "$source_dir.tmp" >"$work/extract.log" 2>&1 || {
        cat "$work/extract.log" >&2
        exit 1
    }
    for ((i = 0; i < ${#source_edits[@]}; i += 3)); do
        file="$source_dir.tmp/${source_edits[i]}" check=${source_edits[i + 2]}
        sed -i "${source_edits[i + 1]}" "$file"
        if [ "${check:0:1}" = "!" ]; then
            ! grep -qF -- "${check:1}" "$file"
        else
            grep -qF -- "$check" "$file"
        fi || { say "the edit of ${source_edits[i]} did not apply"; exit 1; }
    done
    mv "$source_dir.tmp" "$source_dir"
    rm -rf "$apt_dir"
fi

build_dir="$work/build"
if [ ! -f "$build_dir/build.ninja" ]; then
    say "configuring"
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${configure_options[@]}" >"$work/configure.log" 2>&1 || {
        tail -40 "$work/configure.log" >&2
        rm -f "$build_dir/build.ninja"
        exit 1
    }
fi

say "building into $prefix (about 850 steps; a rerun resumes)"
started=$SECONDS
# Every 50th step and whatever is not a step line (warnings, errors).
cmake --build "$build_dir" 2>&1 | awk '
    /^\[[0-9]+\/[0-9]+\]/ {
        split(substr($1, 2, length($1) - 2), n, "/")
        if (n[1] % 50 == 0 || n[1] == n[2]) { print "qt-mingw: step " n[1] " of " n[2]; fflush() }
        next
    }
    { print; fflush() }' >&2
cmake --install "$build_dir" >/dev/null
touch "$prefix/.complete"
say "built in $(((SECONDS - started) / 60)) min"
rm -rf "$work" "$prefix.lock"
echo "$prefix"
