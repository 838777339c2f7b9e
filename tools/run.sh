#!/usr/bin/env bash
# Sets everything up, builds (the sample pictures too) and starts the program on the samples.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/setup.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
cd build/samples
exec "$root/build/huesmith" "$@"
