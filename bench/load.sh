#!/usr/bin/env bash
# Times huesmith-headless on batches of 1, 50 and 255 pictures (the list's
# capacity), four saves each, the same key script as the load test: F5 and
# two saves, F6 brighter by 10 and a save, darker by 10 and a save. Prints the
# whole batch's time, the time per picture and per save, and the peak memory.
#
#   bench/load.sh
#
# The pictures are the bundled samples (320x200, 296x194 and 64x64) under the
# names L000.BMP to L254.BMP in turn, so every batch holds the largest one.
# Settings from the environment: BUILD (build folder, default: build beside
# bench/), ROUNDS (repetitions of each batch, the median is shown; default 5).
# Peak memory needs GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${ROUNDS:-5}"
build="${BUILD:-$root/build}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target huesmith-headless huesmith-samples >/dev/null
headless="$build/huesmith-headless"

work="$(mktemp -d "${TMPDIR:-/tmp}/huesmith-load-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/samples"
(cd "$work/samples" && "$build/huesmith-samples")
samples=("$work/samples/BRICKS.BMP" "$work/samples/SKIN.BMP" "$work/samples/TILE.BMP")

now() { echo "${EPOCHREALTIME/[.,]/}"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "Machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr)"
echo "Median of $rounds rounds; huesmith built in $build"
printf '%-10s %7s %10s %12s %10s %9s\n' "pictures" "saves" "batch ms" "ms/picture" "ms/save" "peak MB"
for count in 1 50 255; do
  folder="$work/batch$count"
  mkdir "$folder"
  keys="$work/keys$count"
  printf 'OUT\n' > "$keys"
  for n in $(seq 0 $((count - 1))); do
    cp "${samples[$((n % 3))]}" "$folder/L$(printf '%03d' "$n").BMP"
    printf '{F5}SS{UP}{UP}{F6}S{DOWN}{DOWN}{DOWN}{DOWN}S\n' >> "$keys"
  done
  total=$(cd "$folder" && for _ in $(seq "$rounds"); do
    rm -rf OUT
    start=$(now)
    "$headless" < "$keys" >/dev/null
    echo $(($(now) - start))
  done | median)
  saved=$(find "$folder/OUT" -name '*.BMP' | wc -l)
  if [ "$saved" -ne $((4 * count)) ]; then
    echo "huesmith-headless saved $saved of $((4 * count)) versions" >&2
    exit 1
  fi
  peak="-"
  if [ -x /usr/bin/time ]; then
    rm -rf "$folder/OUT"
    (cd "$folder" && /usr/bin/time -f %M -o "$work/peak" "$headless" < "$keys" >/dev/null)
    peak=$(tail -n 1 "$work/peak" | awk '{ printf "%.1f", $1 / 1024 }')
  fi
  awk -v t="$total" -v n="$count" -v p="$peak" 'BEGIN {
    printf "%-10d %7d %10.1f %12.3f %10.3f %9s\n", n, 4 * n, t / 1000, t / 1000 / n, t / 1000 / (4 * n), p }'
done
