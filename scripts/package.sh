#!/usr/bin/env bash
# Makes the packages from a Linux build folder, a Windows build folder or
# both, into one folder:
#   quellmark_<version>_amd64.deb        the Linux program, for apt install
#   quellmark-<version>-setup.exe        the Windows installer
#   quellmark-<version>-windows-x64.zip  the Windows program and its licenses
# usage: package.sh [--linux LINUX_BUILD] [--windows WINDOWS_BUILD] OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
    echo "usage: $0 [--linux LINUX_BUILD] [--windows WINDOWS_BUILD] OUT" >&2
    exit 2
}
linux_build= windows_build=
while [ $# -gt 1 ]; do
    case "$1" in
    --linux) linux_build=$(cd "$2" && pwd) ;;
    --windows) windows_build=$(cd "$2" && pwd) ;;
    *) usage ;;
    esac
    shift 2
done
[ $# -eq 1 ] && [ -n "$linux_build$windows_build" ] || usage
mkdir -p "$1"
out=$(cd "$1" && pwd)
version=$(sed -n 's/^project(Quellmark VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if [ -n "$linux_build" ]; then
    (cd "$linux_build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
    mv "$scratch"/deb/quellmark_*.deb "$out/"
fi

if [ -n "$windows_build" ]; then
    (cd "$windows_build" && cpack -G ZIP -B "$scratch/zip" >/dev/null)
    mv "$scratch"/zip/quellmark-*.zip "$out/"

    cmake --install "$windows_build" --prefix "$scratch/stage" --strip >/dev/null
    makensis -V2 -DVERSION="$version" -DSTAGE="$scratch/stage" -DICON="$root/app/quellmark.ico" \
        -DOUTFILE="$out/quellmark-$version-setup.exe" "$root/packaging/windows/quellmark.nsi"
fi

ls -l "$out"
