#!/usr/bin/env bash
# The README's two batch examples, taken from README.md as they stand and run
# twice each in a folder of pictures named in upper and lower case (beside a
# folder and a hidden file that the program does not take), the first time
# with bash and the second with sh. Each run must end with status 0 and
# save one version of every picture.
#
#   readme_examples_test.sh README.md HUESMITH-HEADLESS SAMPLES-FOLDER
set -uo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 README.md HUESMITH-HEADLESS SAMPLES-FOLDER" >&2
  exit 2
fi
readme=$(realpath "$1")
headless=$(realpath "$2")
samples=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/huesmith-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "README examples: $*" >&2
  for log in "$work"/*.err; do
    [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

# The examples: the indented lines of the README that pipe into the headless program.
mapfile -t examples < <(grep -E '^    .*\| huesmith-headless' "$readme" | sed 's/^    //')
[ ${#examples[@]} -eq 2 ] || fail "found ${#examples[@]} batch examples in README.md, not 2"

# The examples call the program by its name.
mkdir "$work/bin"
ln -s "$headless" "$work/bin/huesmith-headless"
export PATH="$work/bin:$PATH"

# saved FOLDER: the names in FOLDER, sorted, on one line.
saved() { (cd "$1" && ls | sort | tr '\n' ' '); }

# Example 1: every picture of the folder.
mkdir "$work/one"
cp "$samples/BRICKS.BMP" "$work/one/bricks.bmp"
cp "$samples/SKIN.BMP" "$work/one/SKIN.BMP"
cp "$samples/TILE.BMP" "$work/one/Tile.Bmp"
mkdir "$work/one/folder.BMP"
cp "$samples/TILE.BMP" "$work/one/.hidden.bmp"
for run in 1 2; do
  shell=bash
  [ $run -eq 2 ] && shell=sh
  (cd "$work/one" && "$shell" -c "${examples[0]}") >"$work/one-$run.out" 2>"$work/one-$run.err"
  status=$?
  [ $status -eq 0 ] || fail "example 1, run $run ($shell): status $status"
done
want="BRICKS_0.BMP BRICKS_1.BMP SKIN_0.BMP SKIN_1.BMP TILE_0.BMP TILE_1.BMP "
[ "$(saved "$work/one/SKINS")" = "$want" ] || fail "example 1 saved: $(saved "$work/one/SKINS")"

# Example 2: two named pictures, one of them in lower case on disk.
mkdir "$work/two"
cp "$samples/TILE.BMP" "$work/two/one.bmp"
cp "$samples/BRICKS.BMP" "$work/two/TWO.BMP"
for run in 1 2; do
  shell=bash
  [ $run -eq 2 ] && shell=sh
  rm -f "$work/two/one.png" "$work/two/two.png"
  (cd "$work/two" && "$shell" -c "${examples[1]}") >"$work/two-$run.out" 2>"$work/two-$run.err"
  status=$?
  [ $status -eq 0 ] || fail "example 2, run $run ($shell): status $status"
  [ -s "$work/two/one.png" ] && [ -s "$work/two/two.png" ] || fail "example 2, run $run: no screenshots"
done
want="ONE_0.BMP ONE_1.BMP TWO_0.BMP TWO_1.BMP "
[ "$(saved "$work/two/OUT")" = "$want" ] || fail "example 2 saved: $(saved "$work/two/OUT")"
echo "README examples: both ran twice with status 0 and saved every picture each time"
