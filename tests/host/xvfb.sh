# Sourced by the window test and the window measurements.
#
# start_virtual_x FOLDER [XVFB-OPTIONS...]
# Starts a virtual X server of its own on a display number it picks itself
# (so runs side by side never meet), logs into FOLDER, and waits until the
# server answers. Sets xvfb_pid and exports DISPLAY; returns 1 if no server
# came up within about ten seconds. The caller stops it by xvfb_pid.
start_virtual_x() {
  local folder=$1 tries
  shift
  : >"$folder/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" \
    3>"$folder/xvfb.display" >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for tries in $(seq 100); do
    [ -s "$folder/xvfb.display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -s "$folder/xvfb.display" ] || return 1
  export DISPLAY=":$(head -n 1 "$folder/xvfb.display")"
  for tries in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
