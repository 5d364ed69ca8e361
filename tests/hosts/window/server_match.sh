#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Two windows meet through the page's server on 127.0.0.1 and play over
# WebRTC, as two pages would:
#  - the first makes the match (--online) and prints the link, the second
#    joins by it (--join-link); each window's title names the other
#    player; a whole match, keys typed in both windows: both traces
#    byte-identical, the two recordings the same, and their replay the very
#    same trace; the first window, the host, streams the match to the server
#    and prints its watch link, a watcher on it (curl SERVER/watch/CODE) is
#    counted in the host's title, and what it got replays to that trace too;
#  - the joining window killed in the middle of a match: the other ends once
#    it has heard nothing for the silence limit, "connection lost", exit 4;
#  - no match: a window that takes the TURN relay only from a server that
#    offers none, whose friend is there: no path (and the friend hears that
#    it left); a link whose code the server does not know; a server that
#    cannot be reached: each said in one line with exit 3.
# The server serves a folder with a stand-in for the page's module, whose
# digest both windows take as the page's build. Every wait is for what the
# programs show; the waits' bounds only keep a broken run from hanging.
#
#   server_match.sh GAME REPLAY SERVE_PAGE
set -euo pipefail
game=$1 replay=$2 serve=$3
work=$(mktemp -d)
xvfb_pid= server_pid= watcher_pid= pids=()
cleanup() {
  for pid in "${pids[@]}" $watcher_pid $server_pid $xvfb_pid; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.err; do [ -s "$f" ] && echo "$(basename "$f"): $(head -c 2000 "$f")"; done
  exit 1
}
source "$(dirname "$0")/../../support/private_display.sh"
source "$(dirname "$0")/../../support/wait_for.sh"
start_private_display "$work" 1280x1024 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export SDL_VIDEODRIVER=x11

mkdir "$work/site"
echo '<!doctype html><title>QUINDRAVOLEX</title>' >"$work/site/index.html"
head -c 4096 /dev/urandom >"$work/site/quindravolex.wasm"
"$serve" "$work/site" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
served() { grep -q 'is at http://127.0.0.1:' "$work/server.out"; }
wait_for 30 served || fail "the page's server did not start"
url=$(sed -n 's/.* is at \(http:[^ ]*\) .*/\1/p' "$work/server.out")

window_of() { xdotool search --all --pid "$1" --name '^QUINDRAVOLEX' 2>/dev/null | head -n1; }
title_of() { local w; w=$(window_of "$1") && [ -n "$w" ] && xdotool getwindowname "$w"; }
titled() { [[ $(title_of "$1") == *"$2"* ]]; }
linked() { grep -q '#join=' "$1"; }
in_play() { grep -q '"screen":"play"' "$1" 2>/dev/null; }
# Keys go to the focused window.
press_in() {
  local pid=$1 key=$2 hold=${3:-0.1} window
  window=$(window_of "$pid")
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 0.3
  xdotool keydown "$key"
  sleep "$hold"
  xdotool keyup "$key"
}
running() { kill -0 "$1" 2>/dev/null; }
exited() { ! running "$1"; }

# Two windows met: the maker's pid and the joiner's, in $maker and $joiner.
meet() {
  local name=$1
  shift
  "$game" --online "$url" "$@" --trace "$work/$name-1.trace" --record "$work/$name-1.qvs" \
    >"$work/$name-1.out" 2>"$work/$name-1.err" &
  maker=$!
  pids+=("$maker")
  wait_for 60 linked "$work/$name-1.out" || fail "$name: the first window printed no link"
  local link
  link=$(grep -o 'http://[^ ]*#join=[A-Za-z0-9_-]*' "$work/$name-1.out")
  "$game" --join-link "$link" --trace "$work/$name-2.trace" --record "$work/$name-2.qvs" \
    >"$work/$name-2.out" 2>"$work/$name-2.err" &
  joiner=$!
  pids+=("$joiner")
  wait_for 60 titled "$maker" "player 1 (red) with the other player" ||
    fail "$name: the first window did not meet the second: '$(title_of "$maker")'"
  wait_for 60 titled "$joiner" "player 2 (green) with the other player" ||
    fail "$name: the second window did not meet the first: '$(title_of "$joiner")'"
}

meet match
watch_linked() { grep -q '#watch-live=' "$work/match-1.out"; }
wait_for 60 watch_linked || fail "the hosting window printed no watch link: $(cat "$work/match-1.out")"
watch_link=$(grep -o 'http://[^ ]*#watch-live=[A-Za-z0-9_-]*' "$work/match-1.out")
[[ $watch_link == "$url#watch-live="* ]] || fail "the watch link is $watch_link"
curl -sN "${url}watch/${watch_link##*=}" >"$work/watched.qvs" 2>"$work/watcher.err" &
watcher_pid=$!
wait_for 60 titled "$maker" " - 1 watching" || fail "the host's title counts no watcher: '$(title_of "$maker")'"
for tries in 1 2 3; do
  press_in "$maker" space
  wait_for 20 in_play "$work/match-1.trace" && break
done
in_play "$work/match-2.trace" || fail "Space in the first window did not start play in both"
press_in "$maker" Up 1.0
press_in "$joiner" h 1.0
press_in "$joiner" s 0.5
press_in "$maker" Escape
for tries in 1 2 3; do
  press_in "$joiner" h
  wait_for 10 exited "$maker" && wait_for 10 exited "$joiner" && break
done
for pid in "$maker" "$joiner"; do
  running "$pid" && fail "a window is still running: $(tail -n 1 "$work/match-1.trace" | head -c 120)"
  code=0
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "a window's match ended with $code"
done
cmp "$work/match-1.trace" "$work/match-2.trace" || fail "the two windows' traces differ"
cmp <(grep -v ' horizon$' "$work/match-1.qvs") <(grep -v ' horizon$' "$work/match-2.qvs") ||
  fail "the two recordings of the match differ"
"$replay" "$work/match-1.qvs" --trace "$work/replayed"
cmp "$work/match-1.trace" "$work/replayed" || fail "the replay of the recording differs from the match"
echo "ok: two windows through the page's server, a whole match, both traces and the replay identical" \
  "($(wc -l <"$work/match-1.trace") frames)"
wait_for 30 exited "$watcher_pid" || fail "the watcher's stream did not end with the match"
wait "$watcher_pid" || fail "the watcher's stream ended with $?"
watcher_pid=
grep -q ' end$' "$work/watched.qvs" || fail "the watcher's stream has no end line: $(tail -n 2 "$work/watched.qvs")"
"$replay" "$work/watched.qvs" --trace "$work/watched.trace" || fail "the replay tool refused the watched stream"
cmp "$work/match-1.trace" "$work/watched.trace" ||
  fail "the watched match replays otherwise: $(diff "$work/match-1.trace" "$work/watched.trace" | head -n 4)"
echo "ok: the host's match watched from $watch_link replays to its trace"

meet silence
press_in "$maker" space
wait_for 20 in_play "$work/silence-2.trace" || fail "the second match did not start"
kill -KILL "$joiner"
wait "$joiner" 2>/dev/null || true
code=0
wait_for 30 exited "$maker" || fail "the first window did not end after the second was killed"
wait "$maker" || code=$?
[ "$code" = 4 ] || fail "the first window ended with $code, not 4"
grep -qx "quindravolex: connection lost" "$work/silence-1.err" || fail "the window said '$(cat "$work/silence-1.err")'"
echo "ok: the joining window killed: the other said the connection is lost, exit 4"

# No match: each end said in one line, exit 3, the window closed.
no_match() {
  local what=$1 line=$2 code=0
  shift 2
  "$game" "$@" >"$work/none.out" 2>"$work/none.err" &
  local pid=$!
  pids+=("$pid")
  wait_for 30 exited "$pid" || fail "$what: the window did not end"
  wait "$pid" || code=$?
  [ "$code" = 3 ] || fail "$what: exit $code, not 3"
  # One line, beginning so (the system's own words may follow).
  [ "$(wc -l <"$work/none.err")" = 1 ] && [[ $(cat "$work/none.err") == "$line"* ]] ||
    fail "$what: the window said '$(cat "$work/none.err")'"
  echo "ok: $what: '$(cat "$work/none.err")', exit 3"
}
"$game" --online "${url}?relay" >"$work/relay.out" 2>"$work/relay.err" &
maker=$!
pids+=("$maker")
wait_for 60 linked "$work/relay.out" || fail "relay only: the first window printed no link"
no_match "relay only, and no relay: its friend" "quindravolex: the other player left before the match began" \
  --join-link "$(grep -o 'http://[^ ]*#join=[A-Za-z0-9_-]*' "$work/relay.out")"
code=0
wait_for 30 exited "$maker" || fail "relay only: the first window did not end"
wait "$maker" || code=$?
[ "$code" = 3 ] && [ "$(cat "$work/relay.err")" = \
  "quindravolex: no path found to the other player; this server offers no TURN relay" ] ||
  fail "relay only: exit $code, '$(cat "$work/relay.err")'"
echo "ok: relay only, and no relay: '$(cat "$work/relay.err")', exit 3"
no_match "a link the server does not know" \
  "quindravolex: the match server refused: no match has this code: it may have ended or expired" \
  --join-link "${url}#join=AAAAAAAAAAA"
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
no_match "no server" "quindravolex: cannot reach the match server at '${url%/}': " \
  --online "$url"
server_pid=
