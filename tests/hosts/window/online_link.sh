#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window hosting a match on the rollback clock over a faulty link
# (tests/hosts/net/faulty_link.sh: 75 ms +- 15 ms each way, 2 % of the UDP
# packets dropped) against quindravolex-netplay as player 2, who starts play,
# drives at random and ends it: every key of player 2 comes after its moment,
# so the window guesses, puts its guesses right unseen and shows the frame
# played again (its shown trace has frames shown twice), while its trace of
# confirmed frames is byte-identical to the other machine's and to the replay
# of its recording. As root; skipped (and says why) otherwise.
#
#   online_link.sh GAME NETPLAY REPLAY
set -euo pipefail
game=$1 netplay=$2 replay=$3
link_delay=75+15 link_loss=2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../net/faulty_link.sh"
xvfb_pid= game_pid= peer_pid=
stop_all() {
  for pid in $peer_pid $game_pid $xvfb_pid; do kill -KILL "$pid" 2>/dev/null || true; done
  cleanup
}
trap stop_all EXIT
fail() { echo "FAIL: $*"; cat "$work/game.err" "$work/peer.err" 2>/dev/null; exit 1; }
source "$here/../../support/private_display.sh"
source "$here/../../support/wait_for.sh"
start_private_display "$work" 1280x1024 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export SDL_VIDEODRIVER=x11

# Player 2 starts play with Space, drives for 12 s and ends play with Esc,
# then the result screen with Enter.
{
  printf '300 down space\n400 up space\n'
  "$here/../net/random_play.sh" 2 4242 12
  printf '13000 down esc\n13100 up esc\n14000 down enter\n14050 up enter\n'
} | sort -n -s -k1,1 >"$work/player2.qvs"

title() { xdotool search --name '^QUINDRAVOLEX' getwindowname 2>/dev/null | head -n1; }
titled() { [[ $(title) == *"$1"* ]]; }
ip netns exec "$a" "$game" --host 31999 --trace "$work/window.trace" --shown-trace "$work/window.shown" \
  --record "$work/window.qvs" 2>"$work/game.err" &
game_pid=$!
wait_for 60 titled "waiting for player 2" || fail "no waiting window: '$(title)'"
ip netns exec "$b" "$netplay" "$work/player2.qvs" --paced --join 198.18.0.1:31999 \
  --code "$(title | sed -n 's/.* - code //p')" --trace "$work/peer.trace" 2>"$work/peer.err" &
peer_pid=$!
code=0; wait "$game_pid" || code=$?
game_pid=
[ "$code" = 0 ] || fail "the window's match ended with $code"
wait "$peer_pid" || fail "the other machine's match ended with $?"
peer_pid=

grep -q '"screen":"result"' "$work/window.trace" || fail "the match never reached the result screen"
cmp "$work/window.trace" "$work/peer.trace" || fail "the window's trace and the other machine's differ"
"$replay" "$work/window.qvs" --trace "$work/replayed"
cmp "$work/window.trace" "$work/replayed" || fail "the replay of the recording differs from the match"
# A frame shown again has a number no greater than the one before it.
again=$(grep -o '"frame":[0-9]*' "$work/window.shown" | cut -d: -f2 | awk 'NR > 1 && $1 <= last { n++ } { last = $1 } END { print n + 0 }')
[ "$again" -gt 0 ] || fail "the window showed no frame played again: it never put a guess right"
[ "$(tail -1 "$work/window.shown")" = "$(tail -1 "$work/window.trace")" ] || fail "the shown trace ends otherwise"
echo "ok: over a 75 ms link the window showed $again frames played again; its trace, the other machine's and the replay identical ($(wc -l <"$work/window.trace") frames)"
