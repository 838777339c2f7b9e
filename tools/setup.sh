#!/usr/bin/env bash
# Installs the Debian packages that are missing, for one of two uses:
#   setup.sh run    building and running the programs (tools/run.sh);
#   setup.sh test   that, and the tests, benchmarks, fuzz targets, the window
#                   test and the package check (tools/test.sh); also without a word.
set -euo pipefail
run_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libstb-dev)
test_packages=(clang libclang-rt-14-dev libgtest-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick python3
               util-linux time dpkg-dev file lintian)
case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
fi
