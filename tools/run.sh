#!/usr/bin/env bash
# Installs what building and running needs, builds the programs, the sample
# pictures and HUESMITH.TXT (nothing of the tests), and opens the window in
# the work folder work/ at the top of the repository. The folder is made and
# filled with the samples the first time and kept afterwards, so that saved
# versions stay; the build tree holds nothing of a user's own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/setup.sh run
if [ ! -f build/CMakeCache.txt ]; then
  # A first build for running only: the tests' and benchmarks' libraries
  # need not be there. tools/test.sh turns them on in the same folder.
  cmake -S . -B build -G Ninja -DHUESMITH_TESTS=OFF -DHUESMITH_BENCH=OFF
fi
cmake --build build -j "$(nproc)" --target programs
if [ ! -d work ]; then
  rm -rf work.new
  mkdir work.new
  (cd work.new && "$root/build/huesmith-samples")
  mv work.new work
fi
# The user's guide that the help screen names stands beside the pictures,
# as the build last wrote it.
cp build/HUESMITH.TXT work/
cd work
exec "$root/build/huesmith" "$@"
