#!/usr/bin/env bash
# Makes the packages from a Linux and a Windows build folder, into one folder:
#   quellmark_<version>_amd64.deb        the Linux program, for apt install
#   quellmark-<version>-setup.exe        the Windows installer
#   quellmark-<version>-windows-x64.zip  the Windows program and its licenses
# usage: package.sh LINUX_BUILD WINDOWS_BUILD OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 3 ] || { echo "usage: $0 LINUX_BUILD WINDOWS_BUILD OUT" >&2; exit 2; }
linux_build=$(cd "$1" && pwd)
windows_build=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
version=$(sed -n 's/^project(Quellmark VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

(cd "$linux_build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
mv "$scratch"/deb/quellmark_*.deb "$out/"

(cd "$windows_build" && cpack -G ZIP -B "$scratch/zip" >/dev/null)
mv "$scratch"/zip/quellmark-*.zip "$out/"

cmake --install "$windows_build" --prefix "$scratch/stage" --strip >/dev/null
makensis -V2 -DVERSION="$version" -DSTAGE="$scratch/stage" -DICON="$root/app/quellmark.ico" \
    -DOUTFILE="$out/quellmark-$version-setup.exe" "$root/packaging/windows/quellmark.nsi"

ls -l "$out"
