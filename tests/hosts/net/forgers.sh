#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Forgers of datagrams, on 127.0.0.1 through raw sockets (qv_net_rogue):
#  - connects from forged sources all over 127.0.0.0/16 (outside 127.0.0.0/24),
#    1000 a second: none holds a slot (none hears the door's cookie), and the
#    joiner plays its match;
#  - forged disconnects and messages no game sends, from the joiner's port
#    to the host and back, for every peer and session a host of few callers
#    gives, in ENet's layouts with and without the checksum, ten rounds into
#    a running match: dropped unread, and the match plays on to its end,
#    both sides' traces equal.
# Needs root for the raw sockets; without it says so and exits 77, which
# CTest counts as skipped.
#
#   forgers.sh NETPLAY ROGUE
set -euo pipefail
netplay=$1 rogue=$2
[ "$(id -u)" = 0 ] || { echo "SKIPPED: needs root to forge datagrams through raw sockets"; exit 77; }
command -v ss >/dev/null || { echo "SKIPPED: needs ss to find the joiner's port"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
rogue_pid= host_pid= join_pid=
trap 'kill $rogue_pid $host_pid $join_pid 2>/dev/null || true; rm -rf "$out"' EXIT
port=$((21000 + $$ % 9000))
code=abcd-2345
fail() { echo "FAIL: $*"; exit 1; }
"$here/random_play.sh" 1 11 8 >"$out/p1.qvs"
"$here/random_play.sh" 2 1011 8 >"$out/p2.qvs"

match() {
  "$netplay" "$out/p1.qvs" --paced --host "127.0.0.1:$port" --code "$code" --trace "$out/t1" >/dev/null 2>"$out/host.err" &
  host_pid=$!
  sleep 0.3
  "$netplay" "$out/p2.qvs" --paced --join "127.0.0.1:$port" --code "$code" --trace "$out/t2" 2>"$out/join.err" &
  join_pid=$!
}
# Both sides' ends (the host's within 20 s of the joiner's), and their
# traces equal.
played() {
  local ended=0
  wait "$join_pid" || ended=$?
  join_pid=
  [ "$ended" = 0 ] || fail "$1: the joiner ended with $ended: $(cat "$out/join.err")"
  for _ in $(seq 200); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$host_pid" || ended=$?
  host_pid=
  [ "$ended" = 0 ] || fail "$1: the host ended with $ended: $(cat "$out/host.err")"
  cmp -s "$out/t1" "$out/t2" || fail "$1: the two sides' traces differ"
}

echo "== Connects from forged sources"
"$rogue" "$port" forged-connects 1000 20 & rogue_pid=$!
sleep 1
match
played "forged connects"
kill "$rogue_pid"; wait "$rogue_pid" 2>/dev/null || true; rogue_pid=
echo "the joiner played its match through 1000 forged connects a second"

echo "== Forged disconnects and messages in a running match"
port=$((port + 1))
match
sleep 2.5
joiner_port=
for _ in $(seq 50); do
  joiner_port=$(ss -uanpH | grep "pid=$join_pid," | awk '{ sub(/.*:/, "", $4); print $4 }' | head -1)
  [ -n "$joiner_port" ] && break
  sleep 0.1
done
[ -n "$joiner_port" ] || fail "cannot find the joiner's port"
"$rogue" "$port" forged-ends "$joiner_port" 10 || fail "the forger could not send"
kill -0 "$host_pid" 2>/dev/null || fail "the forgeries ended the match: $(cat "$out/host.err")"
played "forged ends"
echo "1280 forgeries a side to ports $port and $joiner_port: the match played on to its end"
echo "forgers: all passed"
