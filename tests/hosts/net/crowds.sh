#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Crowds at the door of a hosted match, on 127.0.0.1 (qv_net_rogue):
#  - a flood of connects from one address, 100 a second, none completed:
#    it holds no slot, and three joiners in a row play their matches;
#  - 40 callers from 127.0.0.2 that complete their connections and never
#    greet: they hold at most four slots at once, the rest are told "busy",
#    the host says so (at most a line a second), and the joiner plays;
#  - a second joiner while a match is on: told the host is busy (exit 3),
#    and the match goes on as ever.
#
#   crowds.sh NETPLAY ROGUE
set -euo pipefail
netplay=$1 rogue=$2
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
rogue_pid= host_pid=
trap 'kill $rogue_pid $host_pid 2>/dev/null || true; rm -rf "$out"' EXIT
port=$((30000 + $$ % 9000))
code=abcd-2345
fail() { echo "FAIL: $*"; exit 1; }

host() {
  rm -f "$out/t1" "$out/t2"
  "$netplay" "$here/player1.qvs" --host "127.0.0.1:$port" --code "$code" --trace "$out/t1" "$@" >/dev/null 2>"$out/host.err" &
  host_pid=$!
}
join() { "$netplay" "$here/player2.qvs" --join "127.0.0.1:$port" --code "$code" --trace "$out/t2" "$@" 2>"$out/join.err"; }
# The host's end, within 20 s, and both sides' traces equal.
played() {
  for _ in $(seq 200); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
  local ended=0
  wait "$host_pid" || ended=$?
  host_pid=
  [ "$ended" = 0 ] || fail "$1: the host ended with $ended: $(cat "$out/host.err")"
  cmp -s "$out/t1" "$out/t2" || fail "$1: the two sides' traces differ"
}

echo "== A flood of connects from one address"
for round in 1 2 3; do
  port=$((port + 1))
  host
  "$rogue" "$port" connect-flood 100 30 & rogue_pid=$!
  sleep 1
  join || fail "flood, joiner $round ended with $?: $(cat "$out/join.err")"
  played "flood, joiner $round"
  kill "$rogue_pid"; wait "$rogue_pid" 2>/dev/null || true; rogue_pid=
done
echo "three joiners in a row played their matches through 100 connects a second"

echo "== Callers that pass the door and never greet"
port=$((port + 1))
host
"$rogue" "$port" crowd 8 >"$out/crowd.out" & rogue_pid=$!
sleep 2
join || fail "crowd: the joiner ended with $?: $(cat "$out/join.err")"
played crowd
wait "$rogue_pid" || fail "crowd: the callers were never told busy: $(cat "$out/crowd.out")"
rogue_pid=
most=$(sed -n 's/.*at most \([0-9]*\) at once.*/\1/p' "$out/crowd.out")
[ -n "$most" ] && [ "$most" -le 4 ] || fail "crowd: one address held more than four slots: $(cat "$out/crowd.out")"
grep -Eq '^quindravolex: turned away ([0-9]+ calls, the latest|a call) from 127\.0\.0\.2: the host is busy$' \
  "$out/host.err" || fail "crowd: the host said nothing of them: $(cat "$out/host.err")"
lines=$(grep -c 'turned away' "$out/host.err")
echo "crowd: $(cat "$out/crowd.out"); the host said so in $lines lines; then the match as ever"

echo "== A second joiner while a match is on"
port=$((port + 1))
host --paced
"$netplay" "$here/player2.qvs" --paced --join "127.0.0.1:$port" --code "$code" --trace "$out/t2" \
  2>"$out/first.err" & first_pid=$!
# The host writes its trace once the match is agreed on.
for _ in $(seq 100); do [ -s "$out/t1" ] && break; sleep 0.1; done
[ -s "$out/t1" ] || fail "the first joiner's match did not start within 10 s: $(cat "$out/first.err")"
ended=0
"$netplay" "$here/player2.qvs" --join "127.0.0.1:$port" --code "$code" 2>"$out/join.err" || ended=$?
[ "$ended" = 3 ] || fail "the second joiner ended with $ended, not 3: $(cat "$out/join.err")"
grep -qx "quindravolex: the host 127.0.0.1 is busy (a match is on, or too many callers): try again later" \
  "$out/join.err" || fail "the second joiner: $(cat "$out/join.err")"
wait "$first_pid" || fail "the first joiner ended with $?: $(cat "$out/first.err")"
played "second joiner"
echo "the second joiner: $(cat "$out/join.err"); the match went on"
echo "crowds: all passed"
