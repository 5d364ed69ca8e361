#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What attacks on a hosted match cost it, on 127.0.0.1 (the attacker is
# tests/hosts/net's qv_net_rogue):
#  - honest joiners getting in of TRIALS, each to a fresh host that an attack
#    has hit for 4 s already (longer than ENet held a slot for a connect
#    never completed): none; ENet connects from one address at 5,
#    10 and 100 a second, never completed; and, as root (raw sockets), the
#    same from forged sources all over the host's /16 (outside its /24) at
#    100 and 1000 a second;
#  - as root, forged disconnects and junk (peers 0-7 x sessions 0-3, in the
#    layouts with and without ENet's checksum, 256 datagrams to each side)
#    sent once into TRIALS running matches: how many matches they ended, and
#    how long after them.
# The rogue's datagrams take both layouts, so builds without the checksum and
# the door meet the very same attack: give NETPLAY of an older build to
# measure it.
#
# With LINK_DELAY (and LINK_LOSS) set, the joiners and the attacker are on
# the other side of tests/hosts/net/faulty_link.sh's link (as root), e.g.
# LINK_DELAY=25+5 LINK_LOSS=2, the far side the host's gateway (so the host
# answers forged sources through it, as on the internet); the forged
# disconnects are then left out.
#
#   bench/hosts/net/door_attacks.sh NETPLAY ROGUE [TRIALS]
set -euo pipefail
netplay=$1 rogue=$2 trials=${3:-10}
tests=$(cd "$(dirname "$0")/../../../tests/hosts/net" && pwd)
pids=()
port=$((22000 + $$ % 9000))
code=abcd-2345
root=false
[ "$(id -u)" = 0 ] && root=true
if [ -n "${LINK_DELAY:-}" ]; then
  link_delay=$LINK_DELAY link_loss=${LINK_LOSS:-0}
  . "$tests/faulty_link.sh"
  trap 'kill "${pids[@]}" 2>/dev/null || true; cleanup' EXIT
  inside a ip route add default via 198.18.0.2
  at=198.18.0.1
  host_side() { exec ip netns exec "$a" "$@"; }
  far_side() { exec ip netns exec "$b" "$@"; }
  echo "(over a link of $link_delay ms each way, $link_loss % loss)"
else
  work=$(mktemp -d)
  trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
  at=127.0.0.1
  host_side() { exec "$@"; }
  far_side() { exec "$@"; }
fi
# Each side runs in a subshell of its own that becomes the program, so that
# its process id is the program's.

# One joiner's try at a fresh host under `attack`: 0 when it played.
try_join() {
  port=$((port + 1))
  host_side "$netplay" "$tests/player1.qvs" --host "$at:$port" --code "$code" >/dev/null 2>&1 &
  local host=$!
  pids=("$host")
  if [ -n "$*" ]; then far_side "$rogue" "$at:$port" "$@" >/dev/null 2>&1 & pids+=($!); sleep 4; fi
  local ended=0
  (far_side "$netplay" "$tests/player2.qvs" --join "$at:$port" --code "$code" >/dev/null 2>&1) || ended=$?
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
  pids=()
  return "$ended"
}

attacks=("" "connect-flood 5 30" "connect-flood 10 30" "connect-flood 100 30")
names=("no attack" "connects from one address, 5 a second" "connects from one address, 10 a second"
  "connects from one address, 100 a second")
if $root; then
  attacks+=("forged-connects 100 30" "forged-connects 1000 30")
  names+=("connects from forged sources, 100 a second" "connects from forged sources, 1000 a second")
fi
echo "== Honest joiners getting in, of $trials"
for i in "${!attacks[@]}"; do
  in=0
  for _ in $(seq "$trials"); do
    # shellcheck disable=SC2086
    if try_join ${attacks[$i]}; then in=$((in + 1)); fi
  done
  echo "${names[$i]}: $in of $trials"
done

$root || { echo "(forged sources and forged disconnects need root: not measured)"; exit 0; }
[ "$at" = 127.0.0.1 ] || exit 0
echo "== Forged disconnects and junk, once into a running match, $trials matches"
"$tests/random_play.sh" 1 21 6 >"$work/p1.qvs"
"$tests/random_play.sh" 2 1021 6 >"$work/p2.qvs"
ended=0 took=()
for _ in $(seq "$trials"); do
  port=$((port + 1))
  "$netplay" "$work/p1.qvs" --paced --host "127.0.0.1:$port" --code "$code" >/dev/null 2>&1 &
  host=$!
  sleep 0.3
  "$netplay" "$work/p2.qvs" --paced --join "127.0.0.1:$port" --code "$code" >/dev/null 2>&1 &
  joiner=$!
  pids=("$host" "$joiner")
  sleep 2.5
  joiner_port=$(ss -uanpH | grep "pid=$joiner," | awk '{ sub(/.*:/, "", $4); print $4 }' | head -1)
  start=$(date +%s%N)
  "$rogue" "$port" forged-ends "$joiner_port" 1
  # The match has about 3.5 s of play left: ended before that, the
  # forgeries ended it.
  for _ in $(seq 300); do kill -0 "$host" 2>/dev/null || break; sleep 0.01; done
  if kill -0 "$host" 2>/dev/null; then
    wait "$host" "$joiner" || true
  else
    code_host=0
    wait "$host" || code_host=$?
    if [ "$code_host" != 0 ]; then
      ended=$((ended + 1))
      took+=($((($(date +%s%N) - start) / 1000000)))
    fi
    wait "$joiner" || true
  fi
  pids=()
done
echo "matches ended by the forgeries: $ended of $trials"
if [ "$ended" -gt 0 ]; then
  printf '%s\n' "${took[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "ended %d-%d ms after them (median %d ms)\n", a[1], a[NR], a[int((NR + 1) / 2)] }'
fi
