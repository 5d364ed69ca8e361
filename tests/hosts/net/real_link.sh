#!/usr/bin/env bash
# Online matches over a real, faulty link: two network namespaces joined
# through a third, where a VDE hub and wirefilter delay every packet by
# 25 ms +- 5 ms each way (50 ms round trip, 10 ms of jitter) and nftables
# drops 2 % of the UDP packets each side sends. MATCHES matches of random
# play, SECONDS each, all at once on the wall clock as windows play them:
# no disagreement, both sides' traces equal, and the figures: the delay
# chosen, stalls per minute, the longest stall.
#
#   real_link.sh NETPLAY [MATCHES [SECONDS [DELAY_TICKS]]]
#
# DELAY_TICKS, if given, is the delay the hosts use instead of their choice.
#
# Needs root (namespaces), vde_switch, wirefilter and nft; without them it
# says why and exits 77, which CTest counts as skipped. Only the namespaces'
# own addresses are used, and everything it starts is stopped at its end.
set -euo pipefail
netplay=$1 matches=${2:-20} seconds=${3:-40} delay=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to make network namespaces"
for tool in ip vde_switch wirefilter nft; do
  command -v "$tool" >/dev/null || skip "needs $tool"
done

tag=qv$$
a=$tag-a b=$tag-b l=$tag-l
work=$(mktemp -d)
wirefilter_pid=
cleanup() {
  [ -n "$wirefilter_pid" ] && kill -- "-$wirefilter_pid" 2>/dev/null || true
  [ -f "$work/switch.pid" ] && kill "$(cat "$work/switch.pid")" 2>/dev/null || true
  for ns in "$a" "$b" "$l"; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$a" 2>/dev/null || skip "cannot make network namespaces here"
ip netns add "$b"
ip netns add "$l"
inl() { ip netns exec "$l" "$@"; }

# a0 (198.18.0.1, a benchmarking address) -- a1 br-a ta == hub, wirefilter == tb br-b b1 -- b0 (198.18.0.2)
ip link add a0 netns "$a" type veth peer name a1 netns "$l"
ip link add b0 netns "$b" type veth peer name b1 netns "$l"
inl ip tuntap add ta mode tap
inl ip tuntap add tb mode tap
for side in a b; do
  inl ip link add "br-$side" type bridge
  inl ip link set "${side}1" master "br-$side"
  inl ip link set "t$side" master "br-$side"
  for dev in "${side}1" "t$side" "br-$side"; do inl ip link set "$dev" up; done
done
ip netns exec "$a" ip addr add 198.18.0.1/24 dev a0
ip netns exec "$b" ip addr add 198.18.0.2/24 dev b0
for ns in "$a" "$b"; do
  ip netns exec "$ns" ip link set lo up
  ip netns exec "$ns" ip link set "$([ "$ns" = "$a" ] && echo a0 || echo b0)" up
done
# Static neighbours: no ARP across the faulty link.
mac_a=$(ip netns exec "$a" cat /sys/class/net/a0/address)
mac_b=$(ip netns exec "$b" cat /sys/class/net/b0/address)
ip netns exec "$a" ip neigh replace 198.18.0.2 lladdr "$mac_b" dev a0 nud permanent
ip netns exec "$b" ip neigh replace 198.18.0.1 lladdr "$mac_a" dev b0 nud permanent

inl vde_switch --daemon --hub --tap ta --sock "$work/switch" --pidfile "$work/switch.pid" \
  </dev/null >"$work/switch.log" 2>&1
# Its own session and process group, so that the end stops both processes.
ip netns exec "$l" setsid sh -c "sleep infinity | wirefilter -v $work/switch:tap://tb -d 25+5" \
  </dev/null >"$work/wirefilter.log" 2>&1 &
wirefilter_pid=$!
for ns in "$a" "$b"; do
  ip netns exec "$ns" nft -f - <<'NFT'
table inet qvloss {
  chain out {
    type filter hook output priority 0;
    meta l4proto udp numgen random mod 100 < 2 counter drop
  }
}
NFT
done

echo "== $matches matches of random play, $seconds s each, at once"
pids=()
for m in $(seq "$matches"); do
  port=$((31000 + m))
  "$here/random_play.sh" 1 "$m" "$seconds" >"$work/p1-$m.qvs"
  "$here/random_play.sh" 2 "$((m + 1000))" "$seconds" >"$work/p2-$m.qvs"
  ip netns exec "$a" "$netplay" "$work/p1-$m.qvs" --paced --host "$port" ${delay:+--delay-ticks "$delay"} \
    --trace "$work/t1-$m" --stats "$work/s1-$m" --record "$work/r1-$m" 2>"$work/e1-$m" &
  pids+=($!)
done
sleep 0.5
for m in $(seq "$matches"); do
  ip netns exec "$b" "$netplay" "$work/p2-$m.qvs" --paced --join "198.18.0.1:$((31000 + m))" \
    --trace "$work/t2-$m" --stats "$work/s2-$m" 2>"$work/e2-$m" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done

desyncs=0 unequal=0
for m in $(seq "$matches"); do
  grep -q "no longer play the same match" "$work/e1-$m" "$work/e2-$m" && desyncs=$((desyncs + 1))
  cmp -s "$work/t1-$m" "$work/t2-$m" || unequal=$((unequal + 1))
done
# Figures over both sides of every match (the round trips are the
# handshake's, measured by the game itself: this machine may have no ping).
cat "$work"/s[12]-* | awk -F'[:,}]' '
  { for (i = 1; i < NF; i++) v[$i] = $(i + 1)
    delay[v["{\"delay_ticks\""]]++; wall += v["\"wall_s\""]; stalls += v["\"stalls\""]; rtt += v["\"round_trip_ms\""]
    if (v["\"longest_stall_ms\""] > longest) longest = v["\"longest_stall_ms\""]
    stalled += v["\"stalled_ms\""] }
  END {
    printf "round trip at the handshake: %.1f ms on average\n", rtt / NR
    for (d in delay) printf "input delay chosen: %d ticks (%.1f ms) in %d of the sides\n", d, d * 28.5708, delay[d]
    printf "played: %.1f minutes on each side of the %d matches\n", wall / 60 / 2, NR / 2
    printf "stalls: %d, %.2f per minute of play; longest %.1f ms; %.1f ms in all\n", stalls, stalls / (wall / 60), longest, stalled
  }'
for ns in "$a" "$b"; do
  dropped=$(ip netns exec "$ns" nft list table inet qvloss | grep -o 'packets [0-9]*' | cut -d' ' -f2)
  echo "UDP packets dropped on the way out of ${ns##*-}: $dropped"
done
echo "sides that failed: $failed, desyncs: $desyncs, matches whose traces differ: $unequal"
if [ "$failed" != 0 ] || [ "$desyncs" != 0 ] || [ "$unequal" != 0 ]; then
  for m in $(seq "$matches"); do cat "$work/e1-$m" "$work/e2-$m"; done | sort | uniq -c
  exit 1
fi
echo "real link: all passed"
