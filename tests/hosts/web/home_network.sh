# SPDX-License-Identifier: GPL-2.0-or-later
# Two homes behind routers, in network namespaces made here, for the tests
# that play online across them (home_routers.sh, window_routers.sh):
#
#   c1 (10.1.0.2) -- r1 [NAT] --~-- pub: bridge 198.51.100.1 --~-- [NAT] r2 -- c2 (10.2.0.2)
#                                     coturn, the page's server
#
# Each router masquerades its home behind its public address and drops what
# comes in unasked; each router's public leg (--~--) goes through a VDE hub
# and wirefilter that delay every packet by $delay ms (MS or MS+JITTER) each
# way, and the router drops $loss % of the UDP packets its home sends out.
# Sourced with `root` (the source tree), `site` (the page's folder), `delay`
# and `loss` set, and `needs` naming any tools the test wants besides these.
# It skips (exit 77) saying why without root, a tool or namespaces, and
# leaves: `url`, the page's server; `work`, a folder removed at the end;
# $work/home1 and $work/home2, which run a command in that home;
# $work/chromium1 and $work/chromium2, Chromium there; $work/outage, which
# cuts the first home's uplink, both ways, for a second; `spawn NS LOG
# COMMAND...`, which starts a command stopped at the end; and
# `say_dropped`, which says how many packets each router dropped. Nothing
# leaves the namespaces, no name is looked up, and everything started is
# stopped at the end.
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to make network namespaces"
for tool in ip vde_switch wirefilter nft turnserver /usr/bin/chromium ${needs:-}; do
  command -v "$tool" >/dev/null || skip "needs $tool"
done

tag=qv$$
pub=$tag-pub
work=$(mktemp -d)
groups=()
cleanup() {
  for g in "${groups[@]}"; do kill -- "-$g" 2>/dev/null || true; done
  for pidfile in "$work"/*.pid; do [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true; done
  for ns in "$pub" "$tag-r1" "$tag-r2" "$tag-c1" "$tag-c2"; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$pub" 2>/dev/null || skip "cannot make network namespaces here"
inns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }
# Starts a command in namespace $1 in a process group of its own, stopped at the end.
spawn() {
  local ns=$1 log=$2
  shift 2
  ip netns exec "$ns" setsid "$@" </dev/null >"$log" 2>&1 &
  groups+=($!)
}

inns "$pub" ip link set lo up
inns "$pub" ip link add name pub0 type bridge
inns "$pub" ip addr add 198.51.100.1/24 dev pub0
inns "$pub" ip link set pub0 up

for n in 1 2; do
  r=$tag-r$n c=$tag-c$n
  ip netns add "$r"
  ip netns add "$c"
  inns "$r" ip link set lo up
  inns "$c" ip link set lo up
  # The home: c's eth0 -- r's lan.
  ip link add name eth0 netns "$c" type veth peer name lan netns "$r"
  inns "$c" ip addr add "10.$n.0.2/24" dev eth0
  inns "$c" ip link set eth0 up
  inns "$c" ip route add default via "10.$n.0.1"
  inns "$r" ip addr add "10.$n.0.1/24" dev lan
  inns "$r" ip link set lan up
  # The uplink: r's wan -- pub's up$n on br-$n with tap a$n == hub, wirefilter == tap b$n on pub0.
  ip link add name wan netns "$r" type veth peer name "up$n" netns "$pub"
  inns "$r" ip addr add "198.51.100.1$n/24" dev wan
  inns "$r" ip link set wan up
  inns "$r" ip route add default via 198.51.100.1
  inns "$pub" ip tuntap add "a$n" mode tap
  inns "$pub" ip tuntap add "b$n" mode tap
  inns "$pub" ip link add name "br-$n" type bridge
  inns "$pub" ip link set "up$n" master "br-$n"
  inns "$pub" ip link set "a$n" master "br-$n"
  inns "$pub" ip link set "b$n" master pub0
  for dev in "up$n" "a$n" "b$n" "br-$n"; do inns "$pub" ip link set "$dev" up; done
  inns "$pub" vde_switch --daemon --hub --tap "a$n" --sock "$work/switch$n" --pidfile "$work/switch$n.pid" \
    </dev/null >"$work/switch$n.log" 2>&1
  spawn "$pub" "$work/wirefilter$n.log" sh -c "sleep infinity | wirefilter -v $work/switch$n:tap://b$n -d $delay"
  inns "$r" sysctl -qw net.ipv4.ip_forward=1
  inns "$r" nft -f - <<NFT
table ip home {
  # Nothing unasked from outside, for the router itself either: an early check
  # from the other home would otherwise leave a connection-tracking entry that
  # takes the port the home's own mapping needs.
  chain input {
    type filter hook input priority 0; policy accept;
    iifname "wan" ct state established,related accept
    iifname "wan" drop
  }
  chain forward {
    type filter hook forward priority 0; policy accept;
    iifname "wan" ct state established,related accept
    iifname "wan" drop
    oifname "wan" meta l4proto udp numgen random mod 100 < $loss counter drop
  }
  chain postrouting {
    type nat hook postrouting priority 100;
    oifname "wan" masquerade
  }
}
NFT
  # A command in this home, and Chromium there for playwright to drive over its pipe.
  printf '#!/bin/sh\nexec ip netns exec %s "$@"\n' "$c" >"$work/home$n"
  printf '#!/bin/sh\nexec ip netns exec %s /usr/bin/chromium "$@"\n' "$c" >"$work/chromium$n"
  chmod +x "$work/home$n" "$work/chromium$n"
done

# coturn and the page's server on the public side. The secret is made here.
head -c 24 /dev/urandom | base64 >"$work/turn-secret"
cat >"$work/turnserver.conf" <<CONF
listening-ip=198.51.100.1
relay-ip=198.51.100.1
listening-port=3478
min-port=49152
max-port=49999
use-auth-secret
static-auth-secret=$(cat "$work/turn-secret")
realm=quindravolex.test
no-tls
no-dtls
no-cli
no-multicast-peers
simple-log
log-file=stdout
pidfile=$work/turnserver.pid
CONF
spawn "$pub" "$work/turnserver.log" turnserver -c "$work/turnserver.conf"
spawn "$pub" "$work/server.log" "$root/tools/serve-page" "$site" --listen 198.51.100.1 --port 8320 \
  --stun stun:198.51.100.1:3478 --turn "turn:198.51.100.1:3478?transport=udp" --turn-secret-file "$work/turn-secret"
for _ in $(seq 100); do
  grep -q "QUINDRAVOLEX is at" "$work/server.log" && break
  sleep 0.1
done
grep -q "QUINDRAVOLEX is at" "$work/server.log" || { cat "$work/server.log"; echo "FAIL the page's server did not start"; exit 1; }
url=http://198.51.100.1:8320/

# The outage: the first router forwards nothing, either way, for a second.
cat >"$work/outage" <<OUTAGE
#!/bin/sh
set -e
ip netns exec $tag-r1 nft -f - <<'NFT'
table ip cut {
  chain cutoff {
    type filter hook forward priority -10; policy accept;
    counter drop
  }
}
NFT
sleep 1
# It cut something off, or the test proves nothing.
ip netns exec $tag-r1 nft list table ip cut | grep -q 'packets [1-9]'
ip netns exec $tag-r1 nft delete table ip cut
OUTAGE
chmod +x "$work/outage"

say_dropped() {
  local n dropped
  for n in 1 2; do
    dropped=$(inns "$tag-r$n" nft list table ip home | grep -o 'packets [0-9]*' | cut -d' ' -f2)
    echo "UDP packets dropped on the way out of home $n: $dropped"
  done
}
