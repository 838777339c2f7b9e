#!/usr/bin/env bash
# The real window under a virtual X server: a user's sessions typed with
# xdotool, checked by exit status, saved files and screenshots of the window.
#
#   window_test.sh HUESMITH HUESMITH-HEADLESS
#
# Session 1: in an empty folder the window shows the title line and carries
# its icon, and ends on a key with status 2; resized to a wide shape it
# letterboxes the 4:3 screen.
# Session 2: a picture is converted and saved; the file is the one the
# headless program saves for the same keys, and the editor shows the palette bar.
# Session 3: closing the window in the folder dialog ends at once with status 0.
# Session 4: the window's own scaling shows, pixel for pixel, what SDL's
# software renderer shows at the same odd window size.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 HUESMITH HUESMITH-HEADLESS" >&2
  exit 2
fi
huesmith=$(realpath "$1")
headless=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/huesmith-window.XXXXXX")
xvfb_pid=
app_pid=

cleanup() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "window test: $*" >&2
  for log in "$work"/*.err; do
    [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

for tool in Xvfb xdotool xprop import python3; do
  command -v "$tool" >/dev/null || fail "$tool is needed (Debian packages xvfb, xdotool, x11-utils, imagemagick, python3)"
done

# --- The virtual X server -------------------------------------------------

source "$(dirname "$0")/xvfb.sh"

start_xvfb() {
  start_virtual_x "$work" || fail "no virtual X server could be started ($(tail -n 3 "$work/xvfb.log" 2>/dev/null))"
}

# --- Looking at the window --------------------------------------------------

# Reads a PPM screenshot of the window, finds the largest centred 4:3 area
# (where the program shows its screen) and checks what a user would see.
cat >"$work/look.py" <<'EOF'
import hashlib
import sys

def read_ppm(path):
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b'P6' and fields[3] == b'255', 'not an 8-bit PPM'
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + 3 * width * height]

def area(width, height):
    if width * 3 > height * 4:
        w, h = height * 4 // 3, height
    else:
        w, h = width, width * 3 // 4
    return (width - w) // 2, (height - h) // 2, w, h

def pixel(shot, x, y):
    width, _, rgb = shot
    i = 3 * (y * width + x)
    return rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]

def row(shot, y, x0, x1):
    return [pixel(shot, x, y) for x in range(x0, x1)]

def bars_black(shot):
    width, height, _ = shot
    ax, ay, aw, ah = area(width, height)
    outside = [pixel(shot, x, y) for y in range(0, height, 7) for x in range(0, width, 7)
               if not (ax <= x < ax + aw and ay <= y < ay + ah)]
    return all(p == 0 for p in outside)

def check_title(shot):
    # Row 1 of the 25 text rows: the title line, yellow letters on red.
    width, height, _ = shot
    ax, ay, aw, ah = area(width, height)
    band = [p for y in range(ay + 1, ay + ah * 16 // 400 - 1)
            for p in row(shot, y, ax + 1, ax + aw - 1)]
    red = band.count(0xAA0000)
    yellow = band.count(0xFFFF55)
    # Row 2 stays empty: black.
    below = row(shot, ay + ah * 24 // 400, ax, ax + aw)
    problems = []
    if red < len(band) // 2:
        problems.append('row 1 is not mostly red (%d of %d)' % (red, len(band)))
    if yellow == 0:
        problems.append('row 1 has no yellow letters')
    if any(p != 0 for p in below):
        problems.append('row 2 is not black')
    if not bars_black(shot):
        problems.append('the letterbox bars are not black')
    return problems

def check_bar(shot):
    # Screen rows 196 to 199 of 200 hold the palette bar: all 256 game colours.
    width, height, _ = shot
    ax, ay, aw, ah = area(width, height)
    line = row(shot, ay + ah * 1975 // 2000, ax, ax + aw)
    colours = len(set(line))
    return [] if colours >= 128 else ['the palette bar shows only %d colours' % colours]

try:
    shot = read_ppm(sys.argv[2])
except (OSError, ValueError, AssertionError, IndexError) as error:
    print('unreadable screenshot: %s' % error)
    sys.exit(1)
if sys.argv[1] == 'digest':
    print(hashlib.sha1(shot[2]).hexdigest())
    sys.exit(0)
problems = {'title': check_title, 'bar': check_bar}[sys.argv[1]](shot)
if problems:
    print('; '.join(problems))
    sys.exit(1)
EOF

look() { python3 "$work/look.py" "$@"; }

# Takes a screenshot of the window into $work/$1.ppm.
shot() { timeout 10 import -window "$window" -depth 8 "ppm:$work/$1.ppm" 2>>"$work/import.err"; }

still_running() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"; }

# Takes screenshots until one passes the check (bounded); the window may still be drawing.
await_look() {  # check name
  local deadline=$((SECONDS + 20)) verdict=
  while [ $SECONDS -lt $deadline ]; do
    still_running
    if shot "$2" && verdict=$(look "$1" "$work/$2.ppm"); then return 0; fi
  done
  fail "screenshot $2: ${verdict:-no screenshot}"
}

window_state() { echo "$(xdotool getwindowname "$window" 2>/dev/null) $(shot state && look digest "$work/state.ppm")"; }

# Presses keys and waits until the window shows their effect: a new frame or a new title.
press_and_await() {  # keys...
  local before deadline=$((SECONDS + 20))
  before=$(window_state)
  xdotool key "$@"
  while [ $SECONDS -lt $deadline ]; do
    still_running
    [ "$(window_state)" != "$before" ] && return 0
  done
  fail "no change in the window after the keys $*"
}

# --- The program ------------------------------------------------------------

start_program() {  # folder [VARIABLE=VALUE...]
  local folder=$1
  shift
  (cd "$folder" && exec env "$@" "$huesmith") >"$work/program.out" 2>"$work/program.err" &
  app_pid=$!
  # Only this run's window: a window of the session before may outlive its
  # program for a moment, until the X server has seen it go.
  window=$(timeout 20 xdotool search --sync --onlyvisible --all --pid "$app_pid" --name '^HUESMITH' | head -n 1)
  [ -n "$window" ] || fail "no window appeared"
  timeout 10 xdotool windowfocus --sync "$window" || fail "the window could not take the focus"
}

await_title() {  # pattern
  timeout 20 xdotool search --sync --all --pid "$app_pid" --name "$1" >/dev/null || fail "the title never became '$1'"
}

# Waits (bounded) for the program to end and checks its exit status.
expect_exit() {  # status
  local deadline=$((SECONDS + 20)) status
  while kill -0 "$app_pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the program did not end"
    sleep 0.05
  done
  wait "$app_pid"
  status=$?
  app_pid=
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}

# A small 8-bit BMP with a colourful palette; its width needs row padding.
make_picture() {  # path
  python3 - "$1" <<'EOF'
import struct
import sys
width, height = 37, 23
pad = (4 - width % 4) % 4
size = (width + pad) * height
palette = b''.join(bytes(((i * 7) % 256, (i * 3 + 40) % 256, (255 - i), 0)) for i in range(256))
rows = b''
for y in reversed(range(height)):
    rows += bytes((x * 5 + y * 11) % 256 for x in range(width)) + bytes(pad)
header = b'BM' + struct.pack('<IIIIiiHHIIiiII', 1078 + size, 0, 1078, 40, width, height, 1, 8, 0,
                             size, 0, 0, 0, 0)
open(sys.argv[1], 'wb').write(header + palette + rows)
EOF
}

start_xvfb

# --- Session 1: nothing to do ------------------------------------------------
mkdir "$work/empty"
start_program "$work/empty"
await_title 'press any key to close'
await_look title start
# The window carries its icon: the game palette as 16x16 swatches of 3x3
# pixels with a transparent gap, colour 0 (black) at the top left.
icon=$(xprop -id "$window" 32c _NET_WM_ICON 2>/dev/null | head -c 200)
[[ $icon == "_NET_WM_ICON(CARDINAL) = 64, 64, 4278190080, 4278190080, 4278190080, 0, "* ]] ||
  fail "the window has not its icon: ${icon:0:120}"
# A wide window keeps the screen 4:3, centred between black bars.
timeout 10 xdotool windowsize --sync "$window" 1000 500 || fail "the window could not be resized"
await_look title wide
xdotool key space
expect_exit 2
[ -z "$(ls -A "$work/empty")" ] || fail "the program wrote into the empty folder"

# --- Session 2: convert and save one picture -----------------------------------
for side in window headless; do
  mkdir "$work/$side"
  make_picture "$work/$side/SAMPLE.BMP"
done
(cd "$work/headless" && printf 'winout\n{F6}{DOWN}{DOWN}S\n' | "$headless" >"$work/headless.out" 2>"$work/headless.err")
status=$?
[ "$status" -eq 0 ] || fail "huesmith-headless ended with status $status"
[ -f "$work/headless/WINOUT/SAMPLE_0.BMP" ] || fail "huesmith-headless saved no SAMPLE_0.BMP"

start_program "$work/window"
# The folder dialog reads a whole line, so the name may be typed in one go.
xdotool type winout
xdotool key Return
await_look bar editor
# Alt+Enter toggles full screen and is not passed on: were it an Enter, the
# editor would end here. (Without a window manager the X window itself keeps its size.)
xdotool key alt+Return alt+Return
# Each editor command is awaited: keys typed while a command runs are discarded.
press_and_await F6
press_and_await Down
# The keypad with Num Lock off is the cursor block.
press_and_await KP_Down
press_and_await s
[ -f "$work/window/WINOUT/SAMPLE_0.BMP" ] || fail "the window saved no SAMPLE_0.BMP"
xdotool key Return
await_title 'press any key to close'
xdotool key space
expect_exit 0
cmp "$work/window/WINOUT/SAMPLE_0.BMP" "$work/headless/WINOUT/SAMPLE_0.BMP" ||
  fail "the window and the headless program saved different files"
[ "$(ls "$work/window/WINOUT")" = "SAMPLE_0.BMP" ] || fail "unexpected files saved: $(ls "$work/window/WINOUT")"

# --- Session 3: the close button ------------------------------------------------
mkdir "$work/closing"
make_picture "$work/closing/SAMPLE.BMP"
start_program "$work/closing"
xdotool type winout
xdotool key Return
await_look bar closing-editor
press_and_await F6
python3 - "$window" <<'CLOSE' || fail "the close request could not be sent"
# Asks the window to close, as a window manager's close button does.
import ctypes, ctypes.util, sys
x11 = ctypes.CDLL(ctypes.util.find_library('X11') or 'libX11.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [('client', ClientMessage), ('pad', ctypes.c_long * 24)]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit('no X display')
event = Event()
event.client.type = 33  # ClientMessage
event.client.window = int(sys.argv[1])
event.client.message_type = x11.XInternAtom(display, b'WM_PROTOCOLS', 0)
event.client.format = 32
event.client.data[0] = x11.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
if not x11.XSendEvent(display, event.client.window, 0, 0, ctypes.byref(event)):
    sys.exit('the close request could not be sent')
x11.XFlush(display)
x11.XCloseDisplay(display)
CLOSE
# The program ends at once, without the closing key, and has saved nothing.
expect_exit 0
[ -d "$work/closing/WINOUT" ] || fail "the folder dialog did not create WINOUT"
[ -z "$(ls -A "$work/closing/WINOUT")" ] || fail "closing the window saved files"

# --- Session 4: our scaling against SDL's ---------------------------------------
# The same editor screen in a 777x555 window (neither scale a whole number),
# drawn by the program's own scaling and, by the user's choice of renderer,
# by SDL's software renderer.
for drawer in own sdl; do
  mkdir "$work/$drawer"
  make_picture "$work/$drawer/SAMPLE.BMP"
  if [ "$drawer" = own ]; then
    start_program "$work/$drawer"
  else
    start_program "$work/$drawer" SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
  fi
  xdotool type winout
  xdotool key Return
  await_look bar "$drawer-editor"
  timeout 10 xdotool windowsize --sync "$window" 777 555 || fail "the window could not be resized"
  # The screenshot counts once two in a row agree: the window has been drawn at its new size.
  digest= previous= deadline=$((SECONDS + 20))
  while [ $SECONDS -lt $deadline ]; do
    still_running
    sleep 0.3
    if shot "$drawer" && look bar "$work/$drawer.ppm" >/dev/null; then
      digest=$(look digest "$work/$drawer.ppm")
      [ "$digest" = "$previous" ] && break
      previous=$digest
    fi
  done
  [ -n "$digest" ] && [ "$digest" = "$previous" ] || fail "no steady screenshot of the $drawer drawing at 777x555"
  eval "digest_$drawer=$digest"
  xdotool key Escape
  await_title 'press any key to close'
  xdotool key space
  expect_exit 0
done
[ "$digest_own" = "$digest_sdl" ] || fail "the window's own scaling differs from SDL's at 777x555"

echo "window test: all sessions passed"
