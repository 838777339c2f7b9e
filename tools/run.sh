#!/usr/bin/env bash
# Sets everything up, builds, makes the sample pictures and starts the program on them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/setup.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
mkdir -p samples
(cd samples && "$root/build/huesmith-samples")
cd samples
exec "$root/build/huesmith" "$@"
