#!/usr/bin/env bash
# Two builds side by side in one run: the same benchmarks of huesmith-bench
# and the same batch of huesmith-convert, the builds taking turns round by
# round, the first of a round alternating, so that the machine's load and
# what one run leaves behind (the disk's work of its syncs) fall on both alike.
#
#   bench/before_after.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] [FILTER]
#
# The batch: 200 noisy 256x256 PNG pictures (ImageMagick, seeded), converted
# with -j 1 into a fresh folder, timed as processor time; the files of both
# builds must be equal. Prints each round's figures, the medians and, for
# the batch, the least.
set -euo pipefail
before=$(realpath "$1")
after=$(realpath "$2")
rounds=${3:-5}
filter=${4:-'^BM_(UpdateColourMap|UpdateColourMapPlain|NearestSum|MatchPictureSum|MatchPictureRgb|ConvertPicture/[0-2])$'}
work=$(mktemp -d "${TMPDIR:-/tmp}/huesmith-before-after.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/pictures"
for i in $(seq 1 200); do
  convert -seed "$i" -size 256x256 plasma:fractal -attenuate 0.4 +noise Uniform "$work/pictures/p$i.png"
done
for build in before after; do : > "$work/$build.bench"; : > "$work/$build.batch"; done
for round in $(seq 1 "$rounds"); do
  order="before after"
  [ $((round % 2)) -eq 0 ] && order="after before"
  for build in $order; do
    dir=$before
    [ "$build" = after ] && dir=$after
    "$dir/bench/huesmith-bench" --benchmark_filter="$filter" --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | grep '_median' >> "$work/$build.bench"
    rm -rf "$work/out-$build"
    # Processor time (user and system), which other programs' load and the
    # disk's waits touch less than the time on the clock.
    /usr/bin/time -f '%U %S' -o "$work/time" "$dir/huesmith-convert" -q -j 1 -o "$work/out-$build" "$work/pictures"
    awk '{ printf "%d\n", ($1 + $2) * 1e6 / 200 }' "$work/time" >> "$work/$build.batch"  # microseconds a picture
  done
  diff -r "$work/out-before" "$work/out-after" > /dev/null || { echo "the two builds wrote different files" >&2; exit 1; }
  echo "round $round: batch before $(tail -1 "$work/before.batch") us, after $(tail -1 "$work/after.batch") us a picture"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
printf '%-40s %12s %12s\n' benchmark before after
for name in $(cut -d, -f1 "$work/before.bench" | sort -u); do
  b=$(grep "^$name," "$work/before.bench" | cut -d, -f4 | median)
  a=$(grep "^$name," "$work/after.bench" | cut -d, -f4 | median)
  printf '%-40s %12.1f %12.1f  (%s)\n' "$(echo "$name" | tr -d '"')" "$b" "$a" "$(grep "^$name," "$work/before.bench" | head -1 | cut -d, -f5 | tr -d '"')"
done
printf '%-40s %12s %12s  (us of processor time a picture, -j 1)\n' "huesmith-convert batch, median" \
  "$(median < "$work/before.batch")" "$(median < "$work/after.batch")"
# The least of the rounds: the one that other programs on the machine disturbed least.
printf '%-40s %12s %12s\n' "huesmith-convert batch, least" "$(sort -n "$work/before.batch" | head -1)" \
  "$(sort -n "$work/after.batch" | head -1)"
