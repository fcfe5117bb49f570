#!/usr/bin/env bash
# Installs the Debian packages that Quellmark needs, and only those missing.
#   install-deps.sh run      building and running the editor
#   install-deps.sh release  that, plus the Windows cross build and packaging
#   install-deps.sh test     all that, plus the tests: Wine, the sanitizers and
#                            fuzzers, Xvfb, lintian
set -euo pipefail

run_packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libdtl-dev zlib1g-dev fonts-dejavu-core fonts-symbola)
# dpkg-dev unpacks Qt's source and finds the Debian package's dependencies.
release_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev xz-utils nsis)
test_packages=(googletest wine wine64 clang libclang-rt-14-dev libbenchmark-dev
               xvfb xauth x11-utils lintian desktop-file-utils)

case "${1:-}" in
run) wanted=("${run_packages[@]}") ;;
release) wanted=("${run_packages[@]}" "${release_packages[@]}") ;;
test) wanted=("${run_packages[@]}" "${release_packages[@]}" "${test_packages[@]}") ;;
*) echo "usage: $0 run|release|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
