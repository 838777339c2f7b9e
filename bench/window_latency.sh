#!/usr/bin/env bash
# Measures how fast the window program answers a brightness key, under a
# virtual X server, on a 320x200 picture:
#  - key to frame as the user sees it: from the key press sent to the X server
#    until the changed brightness field is in the X server's frame buffer;
#  - key to frame inside the program, when huesmith was built with
#    -DHUESMITH_TRACE_LATENCY=ON (its "key-to-frame" lines on standard error);
#  - the program's memory: resident in the editor, its peak (VmHWM) just
#    before it ends, and the maximum resident size once it has ended;
#  - the same brightness presses run by huesmith-headless (from the same build
#    folder), per press and peak memory, for comparison.
#
#   bench/window_latency.sh HUESMITH [PRESSES] [PAUSE-MS] [PICTURE]
#
# PRESSES alternate UpArrow and DownArrow (default 200). Each press waits for
# the frame of the one before, then PAUSE-MS more (default 20), because the
# editor drops keys typed while a command runs. PICTURE defaults to the
# sample BRICKS.BMP of the build folder.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 HUESMITH [PRESSES] [PAUSE-MS] [PICTURE]" >&2
  exit 2
fi
huesmith=$(realpath "$1")
build=$(dirname "$huesmith")
presses=${2:-200}
pause=${3:-20}
picture=$(realpath "${4:-$build/samples/BRICKS.BMP}")
name=$(basename "$picture")
work=$(mktemp -d "${TMPDIR:-/tmp}/huesmith-latency.XXXXXX")
xvfb_pid=
time_pid=

cleanup() {
  [ -n "$time_pid" ] && kill "$time_pid" 2>/dev/null && wait "$time_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The X server picks a free display itself and names it on file descriptor 3;
# it keeps its screen in a memory-mapped file, so a frame can be seen the
# moment it is drawn.
mkdir "$work/fb" "$work/pics"
cp "$picture" "$work/pics/"
source "$(dirname "$0")/../tests/host/xvfb.sh"
start_virtual_x "$work" -fbdir "$work/fb" || { echo "no virtual X server" >&2; exit 1; }

(cd "$work/pics" && exec /usr/bin/time -f '%M' -o "$work/maxrss" "$huesmith" "$name") >/dev/null 2>"$work/stderr" &
time_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^HUESMITH' | head -n 1)
app_pid=$(pgrep -P "$time_pid" | head -n 1)
timeout 10 xdotool windowfocus --sync "$window"
sleep 0.5
xdotool type OUT
xdotool key Return
timeout 20 xdotool search --sync --name "$name" >/dev/null
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"

echo "huesmith, $name, $presses presses UpArrow/DownArrow, $pause ms after each frame:"
python3 - "$work/fb/Xvfb_screen0" "$work/stderr" "$X" "$Y" "$WIDTH" "$HEIGHT" "$presses" "$pause" <<'END'
import ctypes, mmap, os, statistics, sys, time
framebuffer, trace = sys.argv[1:3]
x, y, width, height, presses, pause = map(int, sys.argv[3:])

def summary(values):
    return statistics.median(values), statistics.quantiles(values, n=10, method='inclusive')[8]

# Key presses go to the X server through its test extension from this process,
# so the moment each one is sent is known exactly.
x11 = ctypes.CDLL('libX11.so.6')
xtest = ctypes.CDLL('libXtst.so.6')
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XFlush.argtypes = [ctypes.c_void_p]
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit('cannot open the X display')
up, down = (x11.XKeysymToKeycode(display, sym) for sym in (0xFF52, 0xFF54))

def press(keycode):
    xtest.XTestFakeKeyEvent(display, keycode, 1, 0)
    x11.XFlush(display)
    xtest.XTestFakeKeyEvent(display, keycode, 0, 0)
    x11.XFlush(display)

with open(framebuffer, 'rb') as f:
    screen = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
word = lambda at: int.from_bytes(screen[at:at + 4], 'big')
pixels = word(0) + 12 * word(76)
line = word(48)
# The brightness field (rows 5 to 12 of the 320x200 screen) inside the
# window's 4:3 area; every press changes its digits.
area_h = height if width * 3 > height * 4 else width * 3 // 4
area_y = y + (height - area_h) // 2
first = pixels + (area_y + 5 * area_h // 200) * line
last = pixels + (area_y + (13 * area_h + 199) // 200) * line

# Only the trace lines of these presses count, not those of the folder dialog.
trace_start = os.path.getsize(trace)
times = []
sent_at = []  # microseconds on the monotonic clock, for the frames seen
missed = 0
for n in range(presses):
    before = screen[first:last]
    start = time.monotonic_ns()
    press(up if n % 2 == 0 else down)
    while screen[first:last] == before:
        # A short sleep between looks: looking without pause takes a core and
        # memory bandwidth from the X server and the program, and the tail of
        # the figures grows several-fold. The price is about 0.1 ms of resolution.
        time.sleep(0.0001)
        if time.monotonic_ns() - start > 2e9:
            missed += 1
            break
    else:
        times.append((time.monotonic_ns() - start) / 1000)
        sent_at.append(start / 1000)
    time.sleep(pause / 1000)

if len(times) < 2:
    sys.exit('fewer than two frames seen')
print('  key press to frame in the X server: %d frames seen, %d presses without a frame within 2 s' %
      (len(times), missed))
print('    median %.0f us, 90th percentile %.0f us, min %.0f us, max %.0f us' %
      (*summary(times), min(times), max(times)))

renderer = None
fields = {}
with open(trace) as f:
    for text in f:
        if text.startswith('renderer '):
            renderer = text.split(None, 1)[1].strip()
    f.seek(trace_start)
    for text in f:
        words = text.split()
        if words[:1] == ['key-to-frame']:
            for key, value in zip(words[0::2], words[1::2]):
                fields.setdefault(key, []).append(int(value))
if renderer:
    print('  renderer: %s' % renderer)
inside = fields.get('key-to-frame', [])
if len(inside) < 2:
    print('  (no key-to-frame lines: build with -DHUESMITH_TRACE_LATENCY=ON for the times inside the program)')
    sys.exit()
print('  inside the program, %d frames (us, median / 90th percentile):' % len(inside))
for key, what in (('key-to-frame', 'key fetched to frame presented'), ('command', 'the command'),
                  ('upload', 'screen to pixels'), ('draw', 'drawing the window\'s pixels'),
                  ('present', 'presenting them to the X server')):
    if len(fields.get(key, [])) == len(inside):
        print('    %-34s %6.0f / %6.0f' % (what, *summary(fields[key])))
# The program and this script read the same monotonic clock, so the time
# before the program has the key is measured, not taken as a difference.
# (A difference of the two totals can come out below zero: the X server
# shows a frame before the program's present has returned from its round trip.)
fetched = fields.get('fetched-at', [])
if len(fetched) == len(sent_at):
    print('  outside the program (us, median / 90th percentile):')
    print('    %-34s %6.0f / %6.0f' % ('key sent to key fetched',
                                      *summary([got - sent for got, sent in zip(fetched, sent_at)])))
    print('    %-34s %6.0f / %6.0f' % ('key fetched to frame seen',
                                      *summary([sent + seen - got for got, sent, seen in zip(fetched, sent_at, times)])))
else:
    print('  (%d trace lines for %d frames seen: no split of the time outside the program)' % (len(fetched), len(sent_at)))
END

rss=$(awk '/^VmRSS/ {print $2, $3}' "/proc/$app_pid/status")
hwm=$(awk '/^VmHWM/ {print $2, $3}' "/proc/$app_pid/status")
xdotool key Escape
timeout 20 xdotool search --sync --name 'press any key to close' >/dev/null
xdotool key space
wait "$time_pid" || true
time_pid=
echo "  memory: VmRSS $rss in the editor, VmHWM $hwm before the end," \
  "maximum resident size $(cat "$work/maxrss") kB at the end"

headless="$build/huesmith-headless"
[ -x "$headless" ] || exit 0
echo "huesmith-headless, the same presses:"
python3 - "$headless" "$work/pics" "$name" "$presses" <<'END'
import os, shutil, statistics, subprocess, sys, time
headless, folder, name, presses = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def run(count):
    # A fresh output folder each run; the session ends with ESC and the goodbye line.
    shutil.rmtree(os.path.join(folder, 'OUT'), ignore_errors=True)
    keys = 'OUT\n' + ''.join('{UP}' if n % 2 == 0 else '{DOWN}' for n in range(count)) + '{ESC}'
    start = time.monotonic()
    result = subprocess.run(['/usr/bin/time', '-f', '%M', headless, name], cwd=folder, input=keys.encode(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.monotonic() - start
    if result.returncode != 0:
        sys.exit('huesmith-headless ended with status %d' % result.returncode)
    return seconds, int(result.stderr.split()[-1])

bare = [run(0) for _ in range(5)]
full = [run(presses) for _ in range(5)]
per_press = (statistics.median(s for s, _ in full) - statistics.median(s for s, _ in bare)) / presses
print('  per press (command and redraw, no window): %.0f us' % (per_press * 1e6))
print('  peak memory: maximum resident size %d kB with %d presses, %d kB with none' %
      (max(m for _, m in full), presses, max(m for _, m in bare)))
END
