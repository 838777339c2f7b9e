#!/usr/bin/env bash
# Converts the same 320x200 8-bit pictures to the game palette with
# huesmith-headless, ImageMagick and Python Pillow, side by side, and prints
# the time per picture, the ratios and the peak memory of each; then times one
# whole process converting one picture against a program that only copies the
# file, the floor for any one-picture-per-process tool (linked as the programs
# are, and both fully static). Then the truecolour
# batch: the same photo-like 256x256 PNG pictures converted by
# huesmith-convert on one thread, on 8 and on every processor, by ImageMagick
# and by Pillow, against a floor that only reads, decodes and writes them;
# and the same batch on one thread with each of the converter's options
# (the game's files, see-through, kept colours, metrics, glow, dithering,
# the brightness chosen) against the plain conversion.
#
#   bench/compare.sh [PICTURES]
#
# PICTURES (default 50) pictures are made with Pillow in a fresh temporary
# folder. Every tool gets the same allowed colours: game colours 0 to 223,
# the colours of the start-up selection (the F5 rows 0 to 13), taken from a
# version huesmith saved, whose palette is the game palette.
#
# Settings from the environment:
#   BUILD   build folder (default: build beside bench/); configured and built
#           here when the two programs are missing or older than the sources
#   ROUNDS  repetitions of each batch; the median is reported (default 5)
#   SLOW_ROUNDS  the same for ImageMagick, whose batch of 50 takes about a
#           minute (default 1)
#   SINGLE  whole runs of each one-picture process (default 400)
#   TRUECOLOUR  pictures of the truecolour batch (default 200)
#   EIGHT_BIT  0 leaves out the 8-bit batch and the one-picture runs (default 1)
#   OPTIONS  0 leaves out the converter's options (default 1)
#
# On a fresh Debian machine, run as root: installs the build's packages
# (tools/setup.sh), ImageMagick, Pillow and GNU time when missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
pictures="${1:-50}"
rounds="${ROUNDS:-5}"
slow_rounds="${SLOW_ROUNDS:-1}"
single="${SINGLE:-400}"
truecolour="${TRUECOLOUR:-200}"
eight_bit="${EIGHT_BIT:-1}"
options="${OPTIONS:-1}"
build="${BUILD:-$root/build}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

# --- what the comparison needs -------------------------------------------
bash "$root/tools/setup.sh"
# The peers' packages, asked for by what the comparison runs of them.
wanted=()
command -v convert-im6.q16 >/dev/null || command -v magick >/dev/null || wanted+=(imagemagick)
/usr/bin/python3 -c 'import PIL' 2>/dev/null || wanted+=(python3-pil)
[ -x /usr/bin/time ] || wanted+=(time)
if [ ${#wanted[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "Needs ${wanted[*]}: run as root to install them" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${wanted[@]}"
fi

# The ImageMagick programs themselves, not a wrapper that may stand first on
# the PATH: the versioned names Debian installs, else the plain ones.
convert_tool="$(command -v convert-im6.q16 || command -v convert)"
mogrify_tool="$(command -v mogrify-im6.q16 || command -v mogrify)"
# Debian's own Python, where python3-pil is installed.
python=/usr/bin/python3

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target huesmith-headless huesmith-floor-copy huesmith-convert huesmith-convert-floor >/dev/null
cmake --build "$build" --target huesmith-headless-static huesmith-floor-copy-static >/dev/null 2>&1 || true
headless="$build/huesmith-headless"
headless_static="$build/bench/huesmith-headless-static"
floor="$build/bench/huesmith-floor-copy"
floor_static="$build/bench/huesmith-floor-copy-static"
converter="$build/huesmith-convert"
convert_floor="$build/bench/huesmith-convert-floor"

work="$(mktemp -d "${TMPDIR:-/tmp}/huesmith-compare-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# --- the pictures and the palette ------------------------------------------
mkdir batch
"$python" - "$pictures" batch <<'EOF'
# Pictures with a palette of their own: smooth colour ramps with some noise,
# like a texture, every one of the 256 colours used.
import random, sys
from PIL import Image
count, folder = int(sys.argv[1]), sys.argv[2]
for n in range(count):
    rnd = random.Random(n)
    palette = []
    base = [rnd.randrange(256) for _ in range(3)]
    step = [rnd.uniform(-1.5, 1.5) for _ in range(3)]
    for i in range(256):
        palette += [min(255, max(0, int(base[k] + step[k] * i + rnd.randrange(-12, 13)))) for k in range(3)]
    pixels = bytes((x * 3 + y * 5 + rnd.randrange(40)) % 256 for y in range(200) for x in range(320))
    picture = Image.frombytes("P", (320, 200), pixels)
    picture.putpalette(palette)
    picture.save(f"{folder}/P{n:03d}.BMP")
EOF

# The game palette, from a version huesmith wrote.
mkdir probe
cp batch/P000.BMP probe/
(cd probe && printf 'OUT\nS\n\n' | "$headless" >/dev/null)
"$python" - probe/OUT/P000_0.BMP <<'EOF'
# palette.png: one pixel of each allowed game colour (0 to 223), for
# ImageMagick's -remap; pillow-palette.png: the same colours as the palette of
# an indexed picture, filled up to 256 entries with copies of colour 0.
import sys
from PIL import Image
game = Image.open(sys.argv[1]).getpalette()[: 224 * 3]
strip = Image.new("RGB", (224, 1))
strip.putdata([tuple(game[3 * i : 3 * i + 3]) for i in range(224)])
strip.save("palette.png")
indexed = Image.new("P", (1, 1))
indexed.putpalette(game + game[:3] * 32)
indexed.save("pillow-palette.png")
EOF

# --- timing helpers --------------------------------------------------------
now() { echo "${EPOCHREALTIME/[.,]/}"; }  # microseconds, without starting a process
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Peak resident memory (KB) of one run of the command.
peak_kb() { /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || true; tail -n 1 "$work/peak"; }
# Milliseconds from microseconds, divided by a count.
ms() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.3f", t / 1000 / n }'; }
quotient() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# Runs "prepare; command" the given number of times, timing only the
# command; prints the median in microseconds.
time_rounds() {
  local count="$1" prepare="$2" command="$3" start
  for _ in $(seq "$count"); do
    eval "$prepare"
    start=$(now)
    eval "$command"
    echo $(($(now) - start))
  done | median
}

if [ "$eight_bit" = 1 ]; then
# --- the batch, tool by tool -------------------------------------------------
keys="$work/batch.keys"
{ printf 'OUT\n'; for _ in $(seq "$pictures"); do printf 'S\n'; done; } > "$keys"
cat > pillow.py <<'EOF'
# Pillow's conversion of the batch: quantize to the palette, no dithering.
import sys
from PIL import Image
palette = Image.open("pillow-palette.png")
palette.load()
for name in sys.argv[2:]:
    picture = Image.open(name).convert("RGB")
    picture.quantize(palette=palette, dither=Image.Dither.NONE).save(sys.argv[1] + name[name.rindex("/"):])
EOF

echo "Converting $pictures pictures with each tool ..." >&2
t_huesmith=$(time_rounds "$rounds" "rm -rf batch/OUT" "(cd batch && '$headless' < '$keys' >/dev/null)")
saved=$(find batch/OUT -name '*.BMP' | wc -l)
if [ "$saved" -ne "$pictures" ]; then
  echo "huesmith-headless saved $saved of $pictures pictures" >&2
  exit 1
fi
t_convert=$(time_rounds "$slow_rounds" "rm -rf im; mkdir im" \
  "for f in batch/*.BMP; do '$convert_tool' \"\$f\" +dither -remap palette.png \"im/\${f#batch/}\"; done")
t_mogrify=$(time_rounds "$slow_rounds" "rm -rf mog; mkdir mog" \
  "'$mogrify_tool' -path mog +dither -remap palette.png batch/*.BMP")
t_pillow=$(time_rounds "$rounds" "rm -rf pil; mkdir pil" "'$python' pillow.py pil batch/*.BMP")

m_huesmith=$(rm -rf batch/OUT && cd batch && peak_kb "$headless" < "$keys")
m_convert=$(peak_kb "$convert_tool" batch/P000.BMP +dither -remap palette.png im/P000.BMP)
m_mogrify=$(rm -rf mog && mkdir mog && peak_kb "$mogrify_tool" -path mog +dither -remap palette.png batch/*.BMP)
m_pillow=$(rm -rf pil && mkdir pil && peak_kb "$python" pillow.py pil batch/*.BMP)

# How close each result is to the exact nearest allowed colour, by the sum of
# the three differences (huesmith's measure) and by the squared distance (the
# measure the peers use): the share of pixels that got exactly that colour.
read -r e_huesmith_sum e_huesmith_square e_convert_sum e_convert_square \
        e_mogrify_sum e_mogrify_square e_pillow_sum e_pillow_square < <("$python" - <<'EOF'
import glob, os
from PIL import Image
allowed = Image.open("palette.png").convert("RGB").getdata()
def nearest(colour, distance):
    return min(allowed, key=lambda g: distance(colour, g))
by_sum = lambda c, g: sum(abs(a - b) for a, b in zip(c, g))
by_square = lambda c, g: sum((a - b) ** 2 for a, b in zip(c, g))
results = {"huesmith": "batch/OUT/{}_0.BMP", "convert": "im/{}.BMP", "mogrify": "mog/{}.BMP", "pillow": "pil/{}.BMP"}
hits = {(tool, m): 0 for tool in results for m in ("sum", "square")}
total = 0
for source in sorted(glob.glob("batch/*.BMP")):
    stem = os.path.basename(source)[:-4]
    colours = list(Image.open(source).convert("RGB").getdata())
    total += len(colours)
    exact = {}
    for c in set(colours):
        exact[c] = (nearest(c, by_sum), nearest(c, by_square))
    for tool, pattern in results.items():
        got = Image.open(pattern.format(stem)).convert("RGB").getdata()
        for c, g in zip(colours, got):
            hits[(tool, "sum")] += g == exact[c][0]
            hits[(tool, "square")] += g == exact[c][1]
print(" ".join(f"{100 * hits[(tool, m)] / total:.1f}" for tool in results for m in ("sum", "square")))
EOF
)

# --- one picture per process against the floor -------------------------------
# Each huesmith program is paired with the floor program linked alike. Each
# run writes into a new folder (huesmith) or a new file (the copy); the
# folder is emptied every 100 runs, outside the timed part. The programs take
# turns, 100 runs each, so that a change in the machine's load hits all alike.
echo "Running each one-picture process $single times ..." >&2
singles=("$headless")
declare -A floor_of=(["$headless"]="$floor")
if [ -x "$headless_static" ] && [ -x "$floor_static" ]; then
  singles+=("$headless_static")
  floor_of[$headless_static]="$floor_static"
fi
mkdir single single-keys
cp batch/P000.BMP single/PIC.BMP
for i in $(seq 100); do printf 'R%d\nS\n\n' "$i" > "single-keys/$i"; done
declare -A single_total
cd single
for _ in $(seq $(((single + 99) / 100))); do
  for program in "${singles[@]}"; do
    copier=${floor_of[$program]}
    start=$(now)
    for i in $(seq 100); do "$copier" PIC.BMP "C$i.BMP"; done
    single_total[$copier]=$((${single_total[$copier]:-0} + $(now) - start))
    rm -f C*.BMP
    start=$(now)
    for i in $(seq 100); do "$program" PIC.BMP < "../single-keys/$i" >/dev/null; done
    single_total[$program]=$((${single_total[$program]:-0} + $(now) - start))
    rm -rf R*
  done
done
runs=$((((single + 99) / 100) * 100))
declare -A single_peak
for program in "${singles[@]}"; do
  single_peak[$program]=$(peak_kb "$program" PIC.BMP < ../single-keys/1)
  rm -rf R*
  single_peak[${floor_of[$program]}]=$(peak_kb "${floor_of[$program]}" PIC.BMP C1.BMP)
  rm -f C1.BMP
done
cd ..

# --- the tables ----------------------------------------------------------------
echo
echo "Machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr)"
echo "Tools: huesmith built in $build; $("$convert_tool" -version | head -1 | cut -d' ' -f2-4);" \
     "Pillow $("$python" -c 'import PIL; print(PIL.__version__)')"
echo "$pictures pictures of 320x200, 8 bits, to game colours 0-223;" \
     "median of $rounds rounds ($slow_rounds for ImageMagick)"
echo
row() { printf '%-44s %11s %11s %11s %9s %9s\n' "$@"; }
row "tool" "ms/picture" "x huesmith" "peak MB" "exact L1" "exact L2"
row "huesmith-headless, one process" "$(ms "$t_huesmith" "$pictures")" "1.00" "$(mb "$m_huesmith")" \
    "$e_huesmith_sum%" "$e_huesmith_square%"
row "ImageMagick convert, one per picture" "$(ms "$t_convert" "$pictures")" "$(quotient "$t_convert" "$t_huesmith")" \
    "$(mb "$m_convert")" "$e_convert_sum%" "$e_convert_square%"
row "ImageMagick mogrify, one process" "$(ms "$t_mogrify" "$pictures")" "$(quotient "$t_mogrify" "$t_huesmith")" \
    "$(mb "$m_mogrify")" "$e_mogrify_sum%" "$e_mogrify_square%"
row "Pillow quantize, one process" "$(ms "$t_pillow" "$pictures")" "$(quotient "$t_pillow" "$t_huesmith")" \
    "$(mb "$m_pillow")" "$e_pillow_sum%" "$e_pillow_square%"
echo "(exact L1 / L2: pixels given the nearest allowed colour by the sum of the differences / the squared distance)"
echo
echo "One picture, one whole process, mean of $runs runs; each against the floor linked alike:"
row "program" "ms/run" "x floor" "peak MB" "" ""
for program in "${singles[@]}"; do
  copier=${floor_of[$program]}
  row "$(basename "$program") PIC.BMP" "$(ms "${single_total[$program]}" "$runs")" \
      "$(quotient "${single_total[$program]}" "${single_total[$copier]}")" "$(mb "${single_peak[$program]}")" "" ""
  row "$(basename "$copier") PIC.BMP COPY.BMP" "$(ms "${single_total[$copier]}" "$runs")" "1.00" \
      "$(mb "${single_peak[$copier]}")" "" ""
done
fi

# --- the truecolour batch ------------------------------------------------------
mkdir truecolour
"$python" - "$truecolour" truecolour <<'EOF'
# Photo-like pictures, the same on every run: a smooth field (a coarse grid of
# random colours scaled up bicubically), hard-edged shapes of their own colour,
# and grain of about 9 per cent, so that most pixels have a colour of their own.
import random, sys
from PIL import Image, ImageDraw
count, folder, size = int(sys.argv[1]), sys.argv[2], 256
for n in range(count):
    rnd = random.Random(n)
    picture = Image.frombytes("RGB", (5, 5), rnd.randbytes(75)).resize((size, size), Image.BICUBIC)
    draw = ImageDraw.Draw(picture)
    for _ in range(6):
        x = sorted(rnd.randrange(size) for _ in range(2))
        y = sorted(rnd.randrange(size) for _ in range(2))
        colour = tuple(rnd.randrange(256) for _ in range(3))
        (draw.ellipse if rnd.random() < 0.5 else draw.rectangle)([x[0], y[0], x[1] + 8, y[1] + 8], fill=colour)
    noise = Image.frombytes("RGB", (size, size), rnd.randbytes(size * size * 3))
    Image.blend(picture, noise, 0.09).save(f"{folder}/T{n:03d}.png")
EOF
distinct=$("$python" -c 'import sys; from PIL import Image; print(len(set(Image.open(sys.argv[1]).getdata())))' truecolour/T000.png)
cat > pillow-truecolour.py <<'EOF'
# Pillow's conversion of the truecolour batch: quantize to the palette, no dithering.
import sys
from PIL import Image
palette = Image.open("pillow-palette.png")
palette.load()
for name in sys.argv[2:]:
    picture = Image.open(name).convert("RGB")
    stem = name[name.rindex("/") + 1 : -4]
    picture.quantize(palette=palette, dither=Image.Dither.NONE).save(f"{sys.argv[1]}/{stem}.bmp")
EOF
processors=$(nproc)
echo "Converting $truecolour truecolour pictures with each tool ..." >&2
t_floor=$(time_rounds "$rounds" "rm -rf tc-floor; mkdir tc-floor" "'$convert_floor' tc-floor truecolour/*.png")
t_j1=$(time_rounds "$rounds" "rm -rf tc-j1" "'$converter' -q -j 1 -o tc-j1 truecolour")
t_j8=$(time_rounds "$rounds" "rm -rf tc-j8" "'$converter' -q -j 8 -o tc-j8 truecolour")
t_jall=$(time_rounds "$rounds" "rm -rf tc-jall" "'$converter' -q -j $processors -o tc-jall truecolour")
t_tc_pillow=$(time_rounds "$rounds" "rm -rf tc-pil; mkdir tc-pil" "'$python' pillow-truecolour.py tc-pil truecolour/*.png")
t_tc_convert=$(time_rounds "$slow_rounds" "rm -rf tc-im; mkdir tc-im" \
  "for f in truecolour/*.png; do '$convert_tool' \"\$f\" +dither -remap palette.png \"tc-im/\$(basename \"\${f%.png}\").bmp\"; done")
for out in tc-j8 tc-jall; do
  if ! diff -r tc-j1 "$out" >/dev/null; then echo "huesmith-convert wrote other files in $out than with -j 1" >&2; exit 1; fi
done
written=$(find tc-j1 -name '*.BMP' | wc -l)
[ "$written" -eq "$truecolour" ] || { echo "huesmith-convert wrote $written of $truecolour pictures" >&2; exit 1; }
m_floor=$(rm -rf tc-floor && mkdir tc-floor && peak_kb "$convert_floor" tc-floor truecolour/*.png)
m_j1=$(rm -rf tc-j1 && peak_kb "$converter" -q -j 1 -o tc-j1 truecolour)
m_j8=$(rm -rf tc-j8 && peak_kb "$converter" -q -j 8 -o tc-j8 truecolour)
m_jall=$(rm -rf tc-jall && peak_kb "$converter" -q -j "$processors" -o tc-jall truecolour)
m_tc_pillow=$(rm -rf tc-pil && mkdir tc-pil && peak_kb "$python" pillow-truecolour.py tc-pil truecolour/*.png)
m_tc_convert=$(peak_kb "$convert_tool" truecolour/T000.png +dither -remap palette.png tc-im/T000.bmp)

echo
echo "Machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr); $(date -u +%Y-%m-%d)"
echo "$truecolour truecolour PNG pictures of 256x256 ($distinct distinct colours in the first), to game colours 0-223;" \
     "one process per batch (ImageMagick: one per picture); median of $rounds rounds ($slow_rounds for ImageMagick)"
echo
trow() { printf '%-46s %11s %10s %9s\n' "$@"; }
trow "tool" "ms/picture" "x -j 1" "peak MB"
trow "huesmith-convert -j 1" "$(ms "$t_j1" "$truecolour")" "1.00" "$(mb "$m_j1")"
trow "huesmith-convert -j 8" "$(ms "$t_j8" "$truecolour")" "$(quotient "$t_j8" "$t_j1")" "$(mb "$m_j8")"
trow "huesmith-convert -j $processors (every processor)" "$(ms "$t_jall" "$truecolour")" "$(quotient "$t_jall" "$t_j1")" "$(mb "$m_jall")"
trow "floor: read, decode (libpng), write the BMP" "$(ms "$t_floor" "$truecolour")" "$(quotient "$t_floor" "$t_j1")" "$(mb "$m_floor")"
trow "Pillow quantize, no dithering" "$(ms "$t_tc_pillow" "$truecolour")" "$(quotient "$t_tc_pillow" "$t_j1")" "$(mb "$m_tc_pillow")"
trow "ImageMagick convert +dither -remap" "$(ms "$t_tc_convert" "$truecolour")" "$(quotient "$t_tc_convert" "$t_j1")" "$(mb "$m_tc_convert")"
echo
echo "Against the targets:"
echo "  Pillow / -j 1      $(quotient "$t_tc_pillow" "$t_j1")  (target at least 3)"
echo "  -j 1 / floor       $(quotient "$t_j1" "$t_floor")  (target at most 1.5)"
echo "  -j 1 / -j 8        $(quotient "$t_j1" "$t_j8")  (target at least 4)"

# --- the converter's options ---------------------------------------------------
[ "$options" = 1 ] || exit 0
# One glow mask for every picture: its left half may glow.
"$python" -c 'from PIL import Image, ImageDraw
mask = Image.new("RGB", (256, 256)); ImageDraw.Draw(mask).rectangle([0, 0, 127, 255], fill=(255, 255, 255)); mask.save("mask.png")'
option_words=(
  "--format wad -o tc-opt/textures.wad"
  "--format lmp -o tc-opt"
  "--transparent -o tc-opt"
  "--keep-exact -o tc-opt"
  "--metric rgb -o tc-opt"
  "--metric perceptual -o tc-opt"
  "--glow mask.png -o tc-opt"
  "--dither floyd-steinberg -o tc-opt"
  "--dither ordered -o tc-opt"
  "--auto-brightness -o tc-opt"
)
echo "Converting the truecolour pictures with each option ..." >&2
t_plain=$(time_rounds "$rounds" "rm -rf tc-opt" "'$converter' -q -j 1 -o tc-opt truecolour")
declare -A t_option
for words in "${option_words[@]}"; do
  option_rounds="$rounds"
  [ "$words" = "--auto-brightness -o tc-opt" ] && option_rounds="$slow_rounds"
  t_option[$words]=$(time_rounds "$option_rounds" "rm -rf tc-opt" "'$converter' -q -j 1 $words truecolour")
done
echo
echo "$truecolour truecolour PNG pictures of 256x256, to game colours 0-223, one thread (-j 1); median of $rounds rounds" \
     "($slow_rounds for --auto-brightness); target: at most 2 x plain, dithering and --auto-brightness excepted"
echo
orow() { printf '%-46s %11s %10s\n' "$@"; }
orow "huesmith-convert -q -j 1 ..." "ms/picture" "x plain"
orow "(plain) -o tc-opt" "$(ms "$t_plain" "$truecolour")" "1.00"
for words in "${option_words[@]}"; do
  orow "$words" "$(ms "${t_option[$words]}" "$truecolour")" "$(quotient "${t_option[$words]}" "$t_plain")"
done
