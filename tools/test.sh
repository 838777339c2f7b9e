#!/usr/bin/env bash
# Sets everything up, builds and runs every test, each build with warnings as
# errors:
#   build/        the normal build (RelWithDebInfo) with the benchmarks, the window test
#                 and the package check (tools/run.sh builds its programs in the same folder);
#   build-asan/   AddressSanitizer + UndefinedBehaviorSanitizer;
#   build-release/ Release with GCC, as a user or a packager builds it;
#   build-fuzz/   Clang: the programs and the fuzz targets, each run once over its seeds,
#                 then fuzzing for a minute from them.
# HUESMITH_JOBS caps the parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh test
jobs=$(nproc)
if [ -n "${HUESMITH_JOBS:-}" ] && [ "$HUESMITH_JOBS" -lt "$jobs" ]; then jobs=$HUESMITH_JOBS; fi

cmake -S . -B build -G Ninja -DHUESMITH_WERROR=ON -DHUESMITH_TESTS=ON -DHUESMITH_BENCH=ON -DHUESMITH_WINDOW_TEST=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DHUESMITH_WERROR=ON -DHUESMITH_SANITIZE=ON -DHUESMITH_BENCH=OFF \
  -DHUESMITH_WINDOW_TEST=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

cmake -S . -B build-release -G Ninja -DHUESMITH_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DHUESMITH_BENCH=OFF \
  -DHUESMITH_WINDOW_TEST=OFF
cmake --build build-release -j "$jobs"
(cd build-release && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-fuzz -G Ninja -DHUESMITH_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DHUESMITH_FUZZ=ON \
  -DHUESMITH_TESTS=OFF -DHUESMITH_BENCH=OFF
cmake --build build-fuzz -j "$jobs"
(cd build-fuzz/fuzz && ctest --output-on-failure -j "$jobs")
