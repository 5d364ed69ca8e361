#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window hosting online matches against quindravolex-netplay as player
# 2 on 127.0.0.1:
#  - a whole match on the rollback clock, Space typed in the window, the rest
#    from player 2's script: the window's trace and the other machine's
#    byte-identical, the two recordings of the match's keys the same, and
#    their replay the very same trace; the window's trace of the frames it
#    showed reaching play and ending as the match did;
#  - the title naming the peer and the round trip; the other machine killed
#    in the middle of play: the window ends once it has heard nothing for
#    the silence limit, saying "connection lost", with exit code 4 and the
#    timer put back (its tick log's last divisor is 0).
# Every wait is for what the programs show, never for a time; the waits'
# bounds only keep a broken run from hanging.
#
#   online.sh GAME NETPLAY REPLAY PLAYER2_SCRIPT PLAYER2_ENDING_SCRIPT
set -euo pipefail
game=$1 netplay=$2 replay=$3 script=$4 ending=$5
work=$(mktemp -d)
xvfb_pid= game_pid= peer_pid=
cleanup() {
  for pid in $peer_pid $game_pid $xvfb_pid; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/game.err" ] && cat "$work/game.err"; exit 1; }
source "$(dirname "$0")/../../support/private_display.sh"
source "$(dirname "$0")/../../support/wait_for.sh"
source "$(dirname "$0")/../../support/free_udp_port.sh"
start_private_display "$work" 1280x1024 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export SDL_VIDEODRIVER=x11
port=$(free_udp_port)

title() { xdotool search --name '^QUINDRAVOLEX' getwindowname 2>/dev/null | head -n1; }
titled() { [[ $(title) == *"$1"* ]]; }
in_play() { grep -q '"screen":"play"' "$1" 2>/dev/null; }
# Space in the window until TRACE shows play: a Space typed before the
# window had the focus is lost, however long it waited for it.
start_play() {
  local tries
  for tries in 1 2 3; do
    type_space
    wait_for 20 in_play "$1" && return 0
  done
  return 1
}
type_space() {
  local window
  window=$(xdotool search --name '^QUINDRAVOLEX' | head -n1)
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 0.3
  xdotool key --window "$window" space
}

"$game" --host "$port" --trace "$work/window.trace" --shown-trace "$work/window.shown" --record "$work/window.qvs" \
  2>"$work/game.err" &
game_pid=$!
wait_for 60 titled "waiting for player 2" || fail "no waiting window: '$(title)'"
"$netplay" "$ending" --paced --join "127.0.0.1:$port" --code "$(title | sed -n 's/.* - code //p')" --trace "$work/peer.trace" --record "$work/peer.qvs" \
  --stats "$work/peer.stats" 2>"$work/peer.err" &
peer_pid=$!
wait_for 60 titled "with 127.0.0.1" || fail "the window did not meet the other machine: '$(title)'"
start_play "$work/window.trace" || fail "Space in the window did not start the match"
code=0; wait "$game_pid" || code=$?
game_pid=
[ "$code" = 0 ] || fail "the window's match ended with $code"
wait "$peer_pid" || fail "the other machine's match ended with $?: $(cat "$work/peer.err")"
peer_pid=
grep -q '"screen":"play"' "$work/window.trace" || fail "the match never reached play"
cmp "$work/window.trace" "$work/peer.trace" || fail "the window's trace and the other machine's differ"
# The window's recording also says how far it is known as it goes.
grep -q ' horizon$' "$work/window.qvs" || fail "the window's recording has no horizon lines"
cmp <(grep -v ' horizon$' "$work/window.qvs") "$work/peer.qvs" || fail "the two recordings of the match differ"
"$replay" "$work/window.qvs" --trace "$work/replayed"
cmp "$work/window.trace" "$work/replayed" || fail "the replay of the recording differs from the match"
grep -q '"clock":"rollback"' "$work/peer.stats" || fail "the match was not on the rollback clock: $(cat "$work/peer.stats")"
grep -q '"screen":"play"' "$work/window.shown" || fail "the window's shown frames never reached play"
[ "$(tail -1 "$work/window.shown")" = "$(tail -1 "$work/window.trace")" ] || fail "the shown trace ends otherwise"
echo "ok: a whole match, both traces and the replay identical ($(wc -l <"$work/window.trace") frames)"

port=$(free_udp_port)
"$game" --host "$port" --tick-log "$work/ticks" 2>"$work/game.err" &
game_pid=$!
wait_for 60 titled "waiting for player 2 on UDP port $port - code " || fail "no waiting window: '$(title)'"

"$netplay" "$script" --paced --join "127.0.0.1:$port" --code "$(title | sed -n 's/.* - code //p')" --trace "$work/peer.trace" 2>"$work/peer.err" &
peer_pid=$!
wait_for 60 titled "with 127.0.0.1 - round trip" || true
[[ $(title) == *"player 1 (red) with 127.0.0.1 - round trip "*" ms" ]] || fail "title: '$(title)'"
echo "ok: title '$(title)'"

start_play "$work/peer.trace" || fail "Space in the window did not start the match on the other machine"
echo "ok: the window's Space started the match on both machines"

kill -KILL "$peer_pid"
killed=$(date +%s%N)
code=0; wait "$game_pid" || code=$?
game_pid=
took=$(( ($(date +%s%N) - killed) / 1000000 ))
[ "$code" = 4 ] || fail "the window ended with $code, not 4"
grep -qx "quindravolex: connection lost" "$work/game.err" || fail "the window said '$(cat "$work/game.err")'"
[ "$(grep '^divisor' "$work/ticks" | tail -1 | cut -d' ' -f3)" = 0 ] || fail "the timer was not put back"
echo "ok: the other machine killed, the window ended $took ms later: connection lost, exit 4, timer restored"
