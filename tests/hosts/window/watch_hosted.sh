#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A window's match over ENet watched from a link through the page's server:
# the window hosts quindravolex-netplay as player 2 on 127.0.0.1 and streams
# its recording to the server as it plays (--record >(curl -sN -T -
# SERVER/stream)); the server's reply gives the watch link at once, and
# a watcher opened from it (curl -sN SERVER/watch/CODE) gets the match as it
# is played, which replays to the window's own trace. The match itself goes
# between the two machines only.
#
#   watch_hosted.sh GAME NETPLAY REPLAY PLAYER2_ENDING_SCRIPT
set -euo pipefail
game=$1 netplay=$2 replay=$3 ending=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid= server_pid= game_pid= peer_pid= watcher_pid=
cleanup() {
  for pid in $watcher_pid $peer_pid $game_pid $server_pid $xvfb_pid; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in game.err reply server.log; do [ -f "$work/$log" ] && { echo "--- $log"; cat "$work/$log"; }; done
  exit 1
}
source "$here/../../support/private_display.sh"
source "$here/../../support/wait_for.sh"
source "$here/../../support/free_udp_port.sh"
start_private_display "$work" 1280x1024 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export SDL_VIDEODRIVER=x11

mkdir "$work/site"
echo '<!doctype html>' >"$work/site/index.html"
"$here/../../../tools/serve-page" "$work/site" >"$work/server.log" 2>&1 &
server_pid=$!
served() { grep -q 'QUINDRAVOLEX is at' "$work/server.log"; }
wait_for 30 served || fail "the page's server did not start"
server=$(sed -n 's|^QUINDRAVOLEX is at \(http://[^/]*\)/ .*|\1|p' "$work/server.log")

title() { xdotool search --name '^QUINDRAVOLEX' getwindowname 2>/dev/null | head -n1; }
titled() { [[ $(title) == *"$1"* ]]; }
in_play() { grep -q '"screen":"play"' "$1" 2>/dev/null; }
start_play() {
  local tries window
  for tries in 1 2 3; do
    window=$(xdotool search --name '^QUINDRAVOLEX' | head -n1)
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 0.3
    xdotool key --window "$window" space
    wait_for 20 in_play "$1" && return 0
  done
  return 1
}

port=$(free_udp_port)
# As the README says: the recording goes to curl, the window's own words to
# the terminal.
bash -c 'exec "$1" --host "$2" --trace "$3" --record >(exec curl -sN -T - "$5/stream" >"$6") 2>"$4" >"$4.out"' \
  host "$game" "$port" "$work/window.trace" "$work/game.err" "$server" "$work/reply" &
game_pid=$!
wait_for 60 titled "waiting for player 2" || fail "no waiting window: '$(title)'"
"$netplay" "$ending" --paced --join "127.0.0.1:$port" --code "$(title | sed -n 's/.* - code //p')" \
  --trace "$work/peer.trace" 2>"$work/peer.err" &
peer_pid=$!
wait_for 60 titled "with 127.0.0.1" || fail "the window did not meet the other machine: '$(title)'"
# The recording, and so the stream, begins with the match.
linked() { grep -q '^watch this match: ' "$work/reply" 2>/dev/null; }
wait_for 60 linked || fail "the server gave no watch link"
link=$(sed -n 's/^watch this match: //p' "$work/reply")
[[ $link == "$server/#watch-live="* ]] || fail "the watch link is $link"
code=${link##*=}
curl -sN "$server/watch/$code" >"$work/watched.qvs" &
watcher_pid=$!
start_play "$work/window.trace" || fail "Space in the window did not start the match"
wait "$game_pid" || fail "the window's match, or its stream, ended with $?"
game_pid=
wait "$peer_pid" || fail "the other machine's match ended with $?: $(cat "$work/peer.err")"
peer_pid=
wait "$watcher_pid" || fail "the watcher's stream ended with $?"
watcher_pid=
ended() { grep -q '^the match ended' "$work/reply"; }
wait_for 30 ended || fail "the reply does not say the match ended: $(cat "$work/reply")"
cmp "$work/window.trace" "$work/peer.trace" || fail "the window's trace and the other machine's differ"
grep -q '^1 watching$' "$work/reply" || fail "the reply never said one watches: $(cat "$work/reply")"
[ "$(tail -n 1 "$work/reply")" = "the match ended: it stays watchable for 10 minutes" ] ||
  fail "the reply ends otherwise: $(tail -n 1 "$work/reply")"
grep -q ' end$' "$work/watched.qvs" || fail "the watcher's stream has no end line"
"$replay" "$work/watched.qvs" --trace "$work/watched.trace" || fail "the replay tool refused the watched stream"
cmp "$work/window.trace" "$work/watched.trace" ||
  fail "the watched match replays otherwise: $(diff "$work/window.trace" "$work/watched.trace" | head -n 4)"
echo "ok: the window's match, streamed to $server and watched from $link, replays to the window's trace" \
  "($(wc -l <"$work/window.trace") frames)"
