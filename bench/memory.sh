#!/usr/bin/env bash
# The converter's memory: what each picture is counted at against the
# memory budget beside what converting it takes, and hostile tiny files with
# many threads, for one converter or for two side by side.
#
#   bench/memory.sh costs CONVERT
#       one picture at a time (-j 1) for each kind of file and each option
#       that changes the work: the peak resident memory above that of a
#       16 x 16 picture with the same options, and the picture's memoryCost
#       from the JSON report (the budget's figure), in KB
#   bench/memory.sh hostile CONVERT [BASELINE]
#       the hostile batch: 12 RLE BMPs of 1,080 bytes declaring 4096 x 2048,
#       one declaring 16384 x 16384, two sparse non-pictures of 1,000 MB in a
#       folder, with -j 15, under prlimit --data=512M and without a limit;
#       three of 16384 x 16384 with -j 3; a 1 x 1 PNG whose image data goes
#       on for 1 GB: time, peak resident memory, status, files written
#
# Pictures are made in a scratch folder with python3 and ImageMagick.
set -euo pipefail
mode=${1:-}
convert_bin=$(realpath "${2:?usage: $0 costs|hostile CONVERT [BASELINE]}")
baseline=${3:+$(realpath "$3")}
work=$(mktemp -d "${TMPDIR:-/tmp}/huesmith-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'PY'
import os, struct, zlib
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
def png(path, w, h, ctype):
    ch = {2: 3, 6: 4}[ctype]
    rnd = os.urandom(w * ch * h)
    data = b''.join(b'\0' + rnd[y * w * ch:(y + 1) * w * ch] for y in range(h))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, ctype, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(data, 1)) + chunk(b'IEND', b''))
def long_png(path, extra):
    # A 1 x 1 picture whose image data stream goes on, random, for extra more
    # bytes of compressed data: what libpng's own reading inflates to its end.
    packer = zlib.compressobj(1)
    with open(path + '.stream', 'wb') as stream:
        stream.write(packer.compress(b'\0\0\0\0'))
        for _ in range(extra >> 24):
            stream.write(packer.compress(os.urandom(1 << 24)))
        stream.write(packer.flush())
    length = os.path.getsize(path + '.stream')
    crc = zlib.crc32(b'IDAT')
    with open(path, 'wb') as f, open(path + '.stream', 'rb') as stream:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0)))
        f.write(struct.pack('>I', length) + b'IDAT')
        while True:
            piece = stream.read(1 << 24)
            if not piece: break
            f.write(piece)
            crc = zlib.crc32(piece, crc)
        f.write(struct.pack('>I', crc & 0xffffffff) + chunk(b'IEND', b''))
    os.remove(path + '.stream')
def rle(path, w, h):
    off = 14 + 40 + 1024
    with open(path, 'wb') as f:
        f.write(struct.pack('<2sIHHI', b'BM', off + 2, 0, 0, off) +
                struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 1, 2, 0, 0, 256, 0) + bytes(1024) + b'\0\1')
png('tiny.png', 16, 16, 2)
png('noise.png', 4096, 4096, 2)
png('alpha.png', 4096, 4096, 6)
png('small.png', 2048, 2048, 2)
rle('rle.bmp', 4096, 4096)
os.makedirs('hostile/junk', exist_ok=True)
for i in range(12): rle('hostile/rle%d.bmp' % (10 + i), 4096, 2048)
for i in range(3): rle('hostile/huge%d.bmp' % i, 16384, 16384)
for name in ('a', 'b'):
    with open('hostile/junk/%s.dat' % name, 'wb') as f: f.write(b'junk')
    os.truncate('hostile/junk/%s.dat' % name, 1000000000)
long_png('hostile/long.png', 1 << 30)
PY
convert small.png small.tga
convert small.png -quality 90 -interlace JPEG small.jpg
mkdir glow && cp small.png glow/pic.png && convert small.png -threshold 50% glow/pic_glow.png

peak() {  # the peak KB of a run, its output thrown away
  { /usr/bin/time -f %M "$@" > /dev/null 2> /dev/null; } 2>&1 | tail -n 1
}

costs() {
  local bin=$1
  printf '%-58s %-14s %12s %12s %6s\n' options picture "above 16x16" counted ratio
  while read -r options; do
    for picture in rle.bmp noise.png alpha.png small.tga small.jpg glow/pic.png; do
      local words=(-q -j 1 --report r.json)
      case "$options" in
        wad*) words+=(--format wad --force -o out/x.wad ${options#wad}) ;;
        *) words+=(-o out $options) ;;
      esac
      rm -rf out s
      local base; base=$( { /usr/bin/time -f %M "$bin" "${words[@]}" tiny.png > /dev/null; } 2>&1 | tail -n 1)
      rm -rf out s
      local kb; kb=$( { /usr/bin/time -f %M "$bin" "${words[@]}" "$picture" > /dev/null; } 2>&1 | tail -n 1)
      local cost; cost=$(grep -o '"memoryCost": [0-9]*' r.json | head -n 1 | grep -o '[0-9]*$')
      local above=$((kb - base))
      printf '%-58s %-14s %9d KB %9d KB %6s\n' "${options:-(none)}" "$picture" "$above" $((cost / 1024)) \
        "$(awk -v a="$above" -v c="$((cost / 1024))" 'BEGIN { printf "%.2f", c / a }')"
    done
  done <<'OPTIONS'

--format png
--dither floyd-steinberg
--dither floyd-steinberg --metric perceptual
--auto-brightness
--keep-exact
--transparent
--preview s
wad
wad --preview s --dither floyd-steinberg --metric perceptual
OPTIONS
}

# Runs the words under GNU time: the peak KB in $peak, the seconds in $seconds,
# standard error in the file errors (with the status when not 0).
measure() {
  local status=0
  /usr/bin/time -o measured -f '%M %e' "$@" > /dev/null 2> errors || status=$?
  [ "$status" -eq 0 ] || echo "status $status" >> errors
  read -r peak seconds < <(tail -n 1 measured)
}

hostile() {
  local bin=$1
  cd hostile
  rm -rf out
  measure prlimit --data=$((512 << 20)) "$bin" -j 15 -q -o out rle*.bmp huge0.bmp junk
  echo "-j 15 under prlimit --data=512M: peak $peak KB, $seconds s, $(ls out | wc -l) files"
  sed 's/^/    /' errors
  rm -rf out
  measure "$bin" -j 15 -q -o out rle*.bmp huge0.bmp junk
  echo "-j 15 without a limit: peak $peak KB, $seconds s, $(ls out | wc -l) files"
  sed 's/^/    /' errors
  rm -rf out
  measure "$bin" -j 3 -q -o out huge0.bmp huge1.bmp huge2.bmp
  echo "three of 16384 x 16384, -j 3: peak $peak KB, $seconds s, $(ls out | wc -l) files"
  sed 's/^/    /' errors
  rm -rf out
  if "$bin" --help | grep -q -- --memory; then
    measure "$bin" -j 3 --memory 2G -q -o out huge0.bmp huge1.bmp huge2.bmp
    echo "three of 16384 x 16384, -j 3 --memory 2G: peak $peak KB, $seconds s, $(ls out | wc -l) files"
    sed 's/^/    /' errors
    rm -rf out
  fi
  measure "$bin" -q -o out long.png
  echo "1 x 1 PNG and 1 GB of image data after its row: peak $peak KB, $seconds s, $(ls out | wc -l) files"
  sed 's/^/    /' errors
  rm -rf out
  cd ..
}

case "$mode" in
  costs) costs "$convert_bin" ;;
  hostile)
    echo "== $convert_bin"
    hostile "$convert_bin"
    if [ -n "$baseline" ]; then
      echo "== $baseline"
      hostile "$baseline"
    fi
    ;;
  *) echo "usage: $0 costs|hostile CONVERT [BASELINE]" >&2; exit 2 ;;
esac
