#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Online matches between two quindravolex-netplay sides on 127.0.0.1:
#  - a scripted match on the rollback clock: both sides' traces
#    byte-identical, each side's record of the match's keys the same, and the
#    replay of that record giving the very same trace, though the sides
#    guessed each other's keys and put the guesses right (running unpaced,
#    each as far past the other's horizon as it may);
#  - a joiner of another build: refused with one clear line, and the host
#    waits on for the right one;
#  - a peer sending what no game sends: the connection ends, in one line; a
#    caller that never greets: let go, the host waits on for a real one;
#  - the two machines disagreeing: both stop and keep the match's keys;
#  - one side closing its window, one side stopped by SIGTERM, one side
#    killed: the other ends (the last once it has heard nothing for the
#    silence limit, however long that takes on a busy machine), in text mode
#    with the timer and vectors restored.
set -euo pipefail
netplay=$1 replay=$2 rogue=$3
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# A free port for each match, so parallel runs do not meet.
source "$here/../../support/free_udp_port.sh"
source "$here/../../support/wait_for.sh"
port=$(free_udp_port)
fail() { echo "FAIL: $*"; exit 1; }

# Runs the host side in the background; its pid is in $host_pid.
match_code=abcd-2345
host() { "$netplay" "$@" --host "$port" --code "$match_code" >/dev/null 2>"$out/host.err" & host_pid=$!; }
join() { "$netplay" "$@" --join "127.0.0.1:$port" --code "$match_code" 2>"$out/join.err"; }
restored='"video_mode":3,"timer_divisor":0,"vectors_restored":true'

echo "== A scripted match"
host "$here/player1.qvs" --trace "$out/t1" --record "$out/r1" --stats "$out/s1"
join "$here/player2.qvs" --trace "$out/t2" --record "$out/r2" --stats "$out/s2" || fail "the joining side ended with $?"
wait "$host_pid" || fail "the hosting side ended with $?"
cmp "$out/t1" "$out/t2" || fail "the two sides' traces differ"
cmp "$out/r1" "$out/r2" || fail "the two sides recorded different keys"
"$replay" "$out/r1" --trace "$out/replayed"
cmp "$out/t1" "$out/replayed" || fail "the replay of the match's keys differs from the match"
grep -q '"screen":"play"' "$out/t1" || fail "the match never reached play"
grep -q ' down h$' "$out/r1" || fail "player 2's keys are missing from the match"
corrections=$(cat "$out/s1" "$out/s2" | grep -o '"corrections":[0-9]*' | awk -F: '{ n += $2 } END { print n + 0 }')
[ "$corrections" -gt 0 ] || fail "neither side put a guess right: the match was not played on the rollback clock"
echo "traces identical on both sides and in the replay ($(wc -l <"$out/t1") frames, $corrections corrections)"

echo "== A joiner of another build"
port=$(free_udp_port)
host "$here/player1.qvs" --build-tag one
code=0; join "$here/player2.qvs" --build-tag two || code=$?
[ "$code" = 3 ] || fail "the joining side ended with $code, not 3"
[ "$(wc -l <"$out/join.err")" = 1 ] || fail "the joiner said more than one line"
grep -q "runs another version of the game" "$out/join.err" || fail "join: $(cat "$out/join.err")"
cat "$out/join.err"
join "$here/player2.qvs" --build-tag one 2>/dev/null || fail "the joiner of the same build ended with $?"
wait "$host_pid" || fail "the hosting side ended with $?"
grep -qx "quindravolex: turned away a caller from 127.0.0.1: another version of the game" "$out/host.err" ||
  fail "host: $(cat "$out/host.err")"

echo "== A peer sending what no game sends"
for kind in foreign-key:"it pressed a key that is not its player's (scan code 72)" \
            bad-times:"key events from after their horizon"; do
  port=$(free_udp_port)
  host "$here/player1.qvs" --trace "$out/t1"
  "$rogue" "$port" "${kind%%:*}" "$match_code" || fail "the rogue peer did not get its message through"
  code=0; wait "$host_pid" || code=$?
  [ "$code" = 4 ] || fail "the side that got ${kind%%:*} ended with $code, not 4"
  expected="quindravolex: connection ended: the other machine sent a bad message (${kind#*:})"
  [ "$(cat "$out/host.err")" = "$expected" ] || fail "it said '$(cat "$out/host.err")'"
  tail -1 "$out/t1" | grep -q "$restored" || fail "it did not end restored"
  cat "$out/host.err"
done

echo "== A caller that never greets is let go, and the host waits on"
port=$(free_udp_port)
host "$here/player1.qvs" --trace "$out/t1"
"$rogue" "$port" silent
join "$here/player2.qvs" --trace "$out/t2" || fail "the joining side ended with $?"
wait "$host_pid" || fail "the hosting side ended with $?: $(cat "$out/host.err")"
cmp "$out/t1" "$out/t2" || fail "the two sides' traces differ"
echo "the match after the silent caller played as ever"

echo "== The two machines disagree"
port=$(free_udp_port)
host "$here/player1.qvs" --spoil-digest 40 --record "$out/r1"
code=0; join "$here/player2.qvs" --record "$out/r2" || code=$?
[ "$code" = 5 ] || fail "the joining side ended with $code, not 5"
code=0; wait "$host_pid" || code=$?
[ "$code" = 5 ] || fail "the hosting side ended with $code, not 5"
for side in host join; do
  grep -qx "quindravolex: the two machines no longer play the same match" "$out/$side.err" ||
    fail "$side: $(cat "$out/$side.err")"
done
grep -q "down space" "$out/r1" || fail "the match's keys were not kept"
"$replay" "$out/r1" --trace "$out/replayed" --until 3000 || [ $? = 124 ] || fail "the kept keys do not replay"
echo "both stopped with exit code 5 and kept the match's keys"

echo "== One side closes its window"
port=$(free_udp_port)
printf '500 down space\n600 up space\n2000 close\n' >"$out/closes.qvs"
host "$out/closes.qvs" --trace "$out/t1"
join "$here/player2.qvs" --trace "$out/t2" || fail "the joining side ended with $?"
wait "$host_pid" || fail "the closing side ended with $?"
grep -qx "quindravolex: the other player left the match" "$out/join.err" || fail "join: $(cat "$out/join.err")"
for t in t1 t2; do tail -1 "$out/$t" | grep -q "$restored" || fail "$t did not end restored"; done
echo "both ended, restored"

# The rest on the wall clock, as a window plays: each waits for play to be
# under way on the side it stops, however long a busy machine takes.
in_play() { grep -q '"screen":"play"' "$1" 2>/dev/null; }
echo "== One side stopped by SIGTERM"
port=$(free_udp_port)
rm -f "$out/t1" "$out/t2"
host "$here/player1.qvs" --paced --trace "$out/t1"
join_pid=; "$netplay" "$here/player2.qvs" --paced --trace "$out/t2" --join "127.0.0.1:$port" --code "$match_code" 2>"$out/join.err" &
join_pid=$!
wait_for 60 in_play "$out/t2" || fail "the match did not start"
kill -TERM "$join_pid"
code=0; wait "$join_pid" || code=$?
[ "$code" = 143 ] || fail "the stopped side ended with $code, not 143"
wait "$host_pid" || fail "the other side ended with $?"
grep -qx "quindravolex: the other player left the match" "$out/host.err" || fail "host: $(cat "$out/host.err")"
for t in t1 t2; do tail -1 "$out/$t" | grep -q "$restored" || fail "$t did not end restored"; done
echo "both ended, restored"

echo "== One side killed in the middle of play"
port=$(free_udp_port)
rm -f "$out/t1" "$out/t2"
host "$here/player1.qvs" --paced --trace "$out/t1"
"$netplay" "$here/player2.qvs" --paced --trace "$out/t2" --join "127.0.0.1:$port" --code "$match_code" 2>/dev/null & join_pid=$!
wait_for 60 in_play "$out/t2" || fail "the match did not start"
kill -KILL "$join_pid"
killed=$(date +%s%N)
code=0; wait "$host_pid" || code=$?
took=$(( ($(date +%s%N) - killed) / 1000000 ))
wait "$join_pid" 2>/dev/null || true
[ "$code" = 4 ] || fail "the other side ended with $code, not 4"
grep -qx "quindravolex: connection lost" "$out/host.err" || fail "host: $(cat "$out/host.err")"
tail -1 "$out/t1" | grep -q "$restored" || fail "the other side did not end restored"
echo "the other side ended $took ms after the kill: connection lost, exit 4, restored"
echo "loopback: all passed"
