#!/usr/bin/env bash
# Sets everything up, builds (the sample pictures and HUESMITH.TXT too) and starts the program on the samples.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/setup.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
# The user's guide that the help screen names stands beside the pictures.
cp build/HUESMITH.TXT build/samples/
cd build/samples
exec "$root/build/huesmith" "$@"
