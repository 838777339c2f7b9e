#!/usr/bin/env bash
# Measures the window program under a virtual X server:
#  - the time from starting huesmith to its first screen in the window (the
#    red title line appearing in the X server's frame buffer), over several runs;
#  - the processor time huesmith uses while it sits idle in each kind of key
#    wait: the folder dialog's line input (text screen, blinking cursor), the
#    editor's key loop (graphics screen, polling), the help screen and the
#    untouched view (a wait for any key, text and graphics), and the closing
#    screen; and what the X server spends meanwhile;
#  - its threads and its peak memory.
#
#   bench/window_measure.sh HUESMITH [SECONDS-PER-IDLE-MEASUREMENT] [RUNS]
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 HUESMITH [SECONDS] [RUNS]" >&2
  exit 2
fi
huesmith=$(realpath "$1")
seconds=${2:-10}
runs=${3:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/huesmith-measure.XXXXXX")
xvfb_pid=
app_pid=

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The X server keeps its screen in a memory-mapped file here, so the first
# frame can be seen the moment it is drawn, without taking screenshots.
mkdir "$work/fb"
source "$(dirname "$0")/../tests/host/xvfb.sh"
start_virtual_x "$work" -fbdir "$work/fb" || { echo "no virtual X server" >&2; exit 1; }

# One picture, so that the program stops in the folder dialog.
mkdir "$work/pics"
python3 - "$work/pics/SAMPLE.BMP" <<'EOF'
import struct, sys
width, height = 64, 48
size = width * height
palette = b''.join(bytes(((i * 7) % 256, (i * 3) % 256, 255 - i, 0)) for i in range(256))
pixels = bytes((x * 3 + y * 5) % 256 for y in range(height) for x in range(width))
header = b'BM' + struct.pack('<IIIIiiHHIIiiII', 1078 + size, 0, 1078, 40, width, height, 1, 8, 0,
                             size, 0, 0, 0, 0)
open(sys.argv[1], 'wb').write(header + palette + pixels)
EOF

echo "time from start to the first screen (title line drawn), $runs runs:"
python3 - "$huesmith" "$work/pics" "$work/fb/Xvfb_screen0" "$runs" <<'EOF'
import mmap, os, statistics, subprocess, sys, time
huesmith, folder, framebuffer, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
red = bytes((0x00, 0x00, 0xAA))  # 0xAA0000 as the frame buffer stores it (blue, green, red)
with open(framebuffer, 'rb') as f:
    screen = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
header = int.from_bytes(screen[0:4], 'big')
colours = int.from_bytes(screen[76:80], 'big')
pixels = header + 12 * colours
times = []
for _ in range(runs):
    start = time.monotonic()
    program = subprocess.Popen([huesmith], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = None
    while time.monotonic() - start < 20:
        at = screen.find(red, pixels)
        while at >= 0 and (at - pixels) % 4 != 0:
            at = screen.find(red, at + 1)
        if at >= 0:
            seen = time.monotonic() - start
            break
        time.sleep(0.0005)
    program.kill()
    program.wait()
    if seen is None:
        sys.exit('no first screen within 20 s')
    times.append(seen * 1000)
    time.sleep(0.3)  # the X server clears the closed window's area
print('  median %.0f ms, min %.0f ms, max %.0f ms' % (statistics.median(times), min(times), max(times)))
EOF

# Processor time of a process over the measuring interval, in % of one core:
# the scheduler's own count of the nanoseconds it ran (/proc/PID/schedstat),
# which is exact; the user and system ticks of /proc/PID/stat are samples
# taken 100 to 250 times a second, too coarse for a process that wakes a
# hundred times a second for a few microseconds (one run read 1.3 %, the
# next 0.3 %). The ticks stand in where the kernel keeps no schedstat.
run_nanoseconds() {  # pid
  if [ -r "/proc/$1/schedstat" ]; then
    awk '{print $1}' "/proc/$1/schedstat"
  else
    awk -v hz="$(getconf CLK_TCK)" '{printf "%.0f\n", ($14 + $15) * 1e9 / hz}' "/proc/$1/stat"
  fi
}
cpu_share() {  # pid...
  local pid before=() after=() i
  for pid in "$@"; do before+=("$(run_nanoseconds "$pid")"); done
  sleep "$seconds"
  for pid in "$@"; do after+=("$(run_nanoseconds "$pid")"); done
  for i in "${!before[@]}"; do
    awk -v t=$((after[i] - before[i])) -v s="$seconds" 'BEGIN {printf "%.2f%% ", 100 * t / 1e9 / s}'
  done
  echo
}

# Prints the share of huesmith and of the X server while the program waits, a second after getting there.
idle() {  # where
  sleep 1
  echo "idle $1 for $seconds s (huesmith, Xvfb):"
  echo "  $(cpu_share "$app_pid" "$xvfb_pid")"
}

(cd "$work/pics" && exec "$huesmith") >/dev/null 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^HUESMITH' | head -n 1)
timeout 10 xdotool windowfocus --sync "$window"
idle "in the folder dialog's line input"
xdotool type out
xdotool key Return
timeout 20 xdotool search --sync --name 'SAMPLE.BMP' >/dev/null
idle "in the editor's key loop"
# The waits for any key: the help screen (text, blinking cursor) and the
# untouched view (graphics), each left with a key; then the closing screen.
xdotool key F1
idle "on the help screen"
xdotool key space
sleep 1
xdotool key o
timeout 20 xdotool search --sync --name 'untouched' >/dev/null
idle "in the untouched view"
xdotool key space
sleep 1
threads=$(awk '/^Threads/ {print $2}' "/proc/$app_pid/status")
xdotool key Escape
timeout 20 xdotool search --sync --name 'press any key to close' >/dev/null
idle "on the closing screen"
echo "threads of huesmith in the editor: $threads," \
  "peak memory: $(awk '/^VmHWM/ {print $2, $3}' "/proc/$app_pid/status")"
