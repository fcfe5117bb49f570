#!/usr/bin/env bash
# Installs the Debian packages that Quellmark needs, and only those missing.
#   install-deps.sh run    building and running the editor
#   install-deps.sh test   that, plus the tests: the Windows cross build and
#                          Wine, the sanitizers and fuzzers, the screenshot
set -euo pipefail

run_packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools fonts-dejavu-core)
test_packages=(googletest g++-mingw-w64-x86-64-posix wine wine64
               clang libclang-rt-14-dev libbenchmark-dev xvfb xauth)

case "${1:-}" in
run) wanted=("${run_packages[@]}") ;;
test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
*) echo "usage: $0 run|test" >&2; exit 2 ;;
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
