#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window and a page online through home routers, in the network
# namespaces of home_network.sh (25 ms +- 5 ms each way on each router's
# public leg, 2 % of the UDP packets out of each home dropped; QV_DELAY and
# QV_LOSS set others): the window game in the first home, on a private X
# display, and a headless Chromium in the second. MATCHES matches of SECONDS
# of play over the direct path STUN finds, then MATCHES through the TURN
# relay only, then one direct match while the first home's uplink is cut
# for one second in the middle of play (window_routers.cjs): the window and
# the page take turns at making the match, and every match must end the
# same in the window, on the page and in the replay of the window's
# recording.
#
#   [QV_DELAY=75+15] [QV_LOSS=5] [QV_RUNS="direct relay"] \
#     window_routers.sh SITE_DIR PLAYWRIGHT_MODULES GAME REPLAY_TOOL [MATCHES [SECONDS]]
# QV_RUNS picks some of the runs: direct, relay, outage.
#
# Needs root, coturn's turnserver, vde_switch, wirefilter, nft, Xvfb and
# xdotool, and a GAME built with WebRTC; without them it says why and exits
# 77. Nothing leaves the namespaces, no name is looked up, and everything
# started is stopped at the end.
set -euo pipefail
site=$(cd "$1" && pwd) modules=$(cd "$2" && pwd) game=$(realpath "$3") replay=$(realpath "$4")
matches=${5:-5} seconds=${6:-20}
root=$(cd "$(dirname "$0")/../../.." && pwd)
delay=${QV_DELAY:-25+5} loss=${QV_LOSS:-2} runs=${QV_RUNS:-direct relay outage}
[[ $delay =~ ^[0-9]+(\+[0-9]+)?$ ]] || { echo "QV_DELAY wants MS or MS+JITTER, not '$delay'"; exit 2; }
[[ $loss =~ ^[0-9]+$ ]] && [ "$loss" -le 100 ] || { echo "QV_LOSS wants a per cent from 0 to 100, not '$loss'"; exit 2; }
# A build without WebRTC does not link GStreamer's.
ldd "$game" | grep -q 'libgstwebrtc' || { echo "SKIPPED: $game is built without WebRTC"; exit 77; }

needs="Xvfb xdotool"
source "$root/tests/hosts/web/home_network.sh"

# The window's display, outside the homes: the game reaches it through its
# socket's file.
source "$root/tests/support/private_display.sh"
start_private_display "$work" || { echo "FAIL Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
echo "$xvfb_pid" >"$work/xvfb.pid"
printf '#!/bin/sh\nexec %s env DISPLAY=%s SDL_VIDEODRIVER=x11 %s "$@"\n' "$work/home1" "$DISPLAY" "$game" >"$work/window1"
chmod +x "$work/window1"

failed=0
run() { # MODE MATCHES [OUTAGE_AT]
  echo "== $2 matches, $1${3:+, home 1 cut off for 1 s at ${3} s}"
  NODE_PATH="$modules" QV_OUTAGE="$work/outage" \
    timeout $((120 + $2 * (seconds + 90))) node "$root/tests/hosts/web/window_routers.cjs" "$url" "$work/window1" \
    "$work/chromium2" "$replay" "$1" "$2" "$seconds" "$work/out" ${3:+"$3"} || failed=$((failed + 1))
}
echo "== links: $delay ms each way, $loss % of the UDP packets out of each home dropped"
for what in $runs; do
  case $what in
    direct | relay) run "$what" "$matches" ;;
    outage) run direct 1 $((seconds / 2)) ;;
    *) echo "QV_RUNS: no run called '$what'"; failed=$((failed + 1)) ;;
  esac
done
say_dropped
if [ "$failed" != 0 ]; then
  tail -n 20 "$work/turnserver.log" "$work/server.log"
  echo "window and page through home routers: $failed run(s) failed"
  exit 1
fi
echo "window and page through home routers: all passed"
