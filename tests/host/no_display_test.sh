#!/usr/bin/env bash
# The window program where it cannot show a window: with no display it ends
# at once with status 1 and one line on standard error, never on an invisible
# driver; a driver the user names in SDL_VIDEODRIVER is used; --help,
# -h and --version answer without any display.
#
#   no_display_test.sh HUESMITH VERSION
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 HUESMITH VERSION" >&2
  exit 2
fi
huesmith=$(realpath "$1")
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/huesmith-nodisplay.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "no-display test: $*" >&2
  exit 1
}
cd "$work" || exit 1

# run NAME ENV-ARGUMENTS... -- WORDS...: runs the program without a display
# (or with the given environment), keeps status, output, errors and milliseconds.
run() {
  local name=$1 start end
  shift
  local environment=()
  while [ "$1" != "--" ]; do
    environment+=("$1")
    shift
  done
  shift
  start=$(date +%s%N)
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${environment[@]}" timeout 10 "$huesmith" "$@" \
    >"$name.out" 2>"$name.err" </dev/null
  status=$?
  end=$(date +%s%N)
  milliseconds=$(((end - start) / 1000000))
}

lines_of() { wc -l <"$1"; }

# No display at all.
run none --
[ "$status" -eq 1 ] || fail "status $status without a display (want 1)"
[ "$milliseconds" -lt 1000 ] || fail "took $milliseconds ms without a display"
[ ! -s none.out ] || fail "wrote to standard output: $(cat none.out)"
[ "$(lines_of none.err)" -eq 1 ] || fail "standard error is not one line: $(cat none.err)"
[ "$(cat none.err)" = "huesmith: no display for the window: DISPLAY and WAYLAND_DISPLAY are not set" ] ||
  fail "standard error: $(cat none.err)"
alone_milliseconds=$milliseconds

# A display that nobody serves.
number=900
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
run unserved DISPLAY=":$number" --
[ "$status" -eq 1 ] || fail "status $status with DISPLAY=:$number (want 1)"
[ "$milliseconds" -lt 1000 ] || fail "took $milliseconds ms with DISPLAY=:$number"
[ "$(cat unserved.err)" = "huesmith: no display for the window: no display answers at DISPLAY=:$number" ] ||
  fail "standard error: $(cat unserved.err)"

# The user's own choice of an invisible driver is honoured: the program runs
# (and, having nothing to do, waits for the key that closes its last screen).
start=$(date +%s%N)
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen timeout 2 "$huesmith" >chosen.out 2>chosen.err </dev/null
status=$?
[ "$status" -eq 124 ] || fail "with SDL_VIDEODRIVER=offscreen it ended with status $status: $(cat chosen.err)"

# The host's options need no display.
run help -- --help
[ "$status" -eq 0 ] || fail "--help ended with status $status: $(cat help.err)"
[ "$(head -n 1 help.out)" = "Usage: huesmith [-crazy] [PICTURE.BMP ...]" ] || fail "--help printed: $(cat help.out)"
[ ! -s help.err ] || fail "--help wrote to standard error: $(cat help.err)"
run short -- PICTURE.BMP -h
[ "$status" -eq 0 ] && cmp -s help.out short.out || fail "-h after a name does not print the summary"
run version -- -crazy --version
[ "$status" -eq 0 ] || fail "--version ended with status $status: $(cat version.err)"
[ "$(head -n 1 version.out)" = "huesmith $version" ] || fail "--version printed: $(cat version.out)"
[ -z "$(ls -A | grep -v -e '\.out$' -e '\.err$')" ] || fail "the program wrote into its folder"
echo "no-display test: status 1 and one line in $alone_milliseconds ms; the options answer without a display"
