#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A host waiting for the other player, told to stop (SIGTERM) as its X server
# goes away, as when a desktop session logs out: it ends with the code of
# the stop, 143, rather than waiting for ever on the dead connection while
# it closes its window. A few rounds, since the server has to go while the
# window closes; each says how long the end took.
# Usage: stop_as_display_ends.sh GAME
set -euo pipefail
game=$1
work=$(mktemp -d)
xvfb_pid= game_pid=
cleanup() {
  for pid in $game_pid $xvfb_pid; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/game.err" ] && cat "$work/game.err"; exit 1; }
source "$(dirname "$0")/../../support/private_display.sh"
source "$(dirname "$0")/../../support/wait_for.sh"
source "$(dirname "$0")/../../support/free_udp_port.sh"
export SDL_VIDEODRIVER=x11

waiting() { xdotool search --name 'waiting for player 2' >/dev/null 2>&1; }
ended() { ! kill -0 "$game_pid" 2>/dev/null; }
for round in 1 2 3; do
  mkdir "$work/$round"
  start_private_display "$work/$round" || fail "Xvfb did not start: $(cat "$work/$round/xvfb.log")"
  "$game" --host "$(free_udp_port)" >/dev/null 2>"$work/game.err" &
  game_pid=$!
  wait_for 60 waiting || fail "round $round: no waiting window"
  kill -TERM "$game_pid"
  kill -KILL "$xvfb_pid"
  stopped=$(date +%s%N)
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  # The bound only keeps a broken run from hanging.
  wait_for 20 ended || fail "round $round: still running 20 s after the stop and the X server's end"
  code=0; wait "$game_pid" || code=$?
  game_pid=
  [ "$code" = 143 ] || fail "round $round: exit code $code, not 143"
  echo "ok: round $round: ended with 143, $(( ($(date +%s%N) - stopped) / 1000000 )) ms after the stop"
done
