# A private X server for a test or a measurement, sourced by their scripts.
#
# start_private_display WORKDIR starts Xvfb on a display number the server
# picks itself, exports DISPLAY, and sets xvfb_pid for the caller's clean-up.
# It returns 1 when the server did not start; its log is WORKDIR/xvfb.log.
start_private_display() {
  local work=$1 fd number=
  # The server writes its number to the descriptor: a pipe opened both ways,
  # so that neither end waits for the other.
  mkfifo "$work/display"
  exec {fd}<>"$work/display"
  Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  read -r -t 20 number <&"$fd" || true
  exec {fd}<&-
  [ -n "$number" ] || return 1
  export DISPLAY=:$number
  unset WAYLAND_DISPLAY
}
