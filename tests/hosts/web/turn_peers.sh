#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# coturn set up as the README says relays to a public peer and refuses the
# private and loopback ones: the README's own turnserver.conf lines, on an
# address of a network namespace made here, with an echoing peer on each kind
# of address behind it.
#   turn_peers.sh
# Needs root and coturn (turnserver, turnutils_peer, turnutils_uclient).
set -uo pipefail
cd "$(dirname "$0")/../../.."
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to make a network namespace"
for tool in ip turnserver turnutils_peer turnutils_uclient; do
  command -v "$tool" >/dev/null || skip "needs $tool"
done
ns=qvturn$$
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-turn-peers.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  ip netns del "$ns" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$ns" 2>/dev/null || skip "cannot make network namespaces here"
inns() { ip netns exec "$ns" "$@"; }
server=198.51.100.1
allowed=(203.0.113.5)
denied=(10.99.0.5 172.16.0.5 192.168.7.5 100.64.0.5 169.254.0.5 127.0.0.1)
inns ip link set lo up
inns ip link add server type veth peer name peers
inns ip link set server up
inns ip link set peers up
inns ip addr add "$server/24" dev server
for address in "${allowed[@]}" "${denied[@]}"; do
  [ "$address" = 127.0.0.1 ] || inns ip addr add "$address/24" dev peers
done

# The README's lines, as they stand, with this test's address, secret and name.
secret=$(head -c 24 /dev/urandom | base64)
awk '/^```$/ { inside = !inside; if (!inside && found) exit; next }
     inside && /^use-auth-secret$/ { found = 1 }
     inside && found' README.md |
  sed -e "s/ADDRESS/$server/" -e "s|SECRET|$secret|" -e "s/SITE/quindravolex.test/" >"$work/turnserver.conf"
grep -q '^denied-peer-ip=' "$work/turnserver.conf" || { echo "FAIL: no turnserver.conf lines found in README.md"; exit 1; }
printf 'simple-log\nlog-file=stdout\npidfile=%s/turnserver.pid\n' "$work" >>"$work/turnserver.conf"
# Started without the shell function, so that the id kept is the server's
# own (ip execs it), not that of a subshell the cleanup would stop alone.
ip netns exec "$ns" turnserver -c "$work/turnserver.conf" >"$work/turnserver.log" 2>&1 &
pids+=($!)
listen=()
for address in "${allowed[@]}" "${denied[@]}"; do listen+=(-L "$address"); done
ip netns exec "$ns" turnutils_peer "${listen[@]}" >"$work/peer.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  inns ss -Hlun "sport = :3478" | grep -q . && inns ss -Hlun "sport = :3480" | grep -q . && break
  sleep 0.1
done

failures=0
relay() { # PEER: what the TURN client reports after five messages to it through the relay
  inns timeout 20 turnutils_uclient -c -n 5 -W "$secret" -u qv -e "$1" "$server" 2>&1
}
for peer in "${allowed[@]}"; do
  out=$(relay "$peer")
  grep -q 'Total lost packets 0 ' <<<"$out" ||
    { echo "FAIL: nothing relayed to $peer: $(tail -n 3 <<<"$out")"; failures=$((failures + 1)); }
done
for peer in "${denied[@]}"; do
  out=$(relay "$peer")
  if ! grep -q 'error 403' <<<"$out" || grep -q 'Total lost packets 0 ' <<<"$out"; then
    echo "FAIL: the relay reached $peer: $(tail -n 3 <<<"$out")"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -ne 0 ]; then
  tail -n 20 "$work/turnserver.log"
  exit 1
fi
echo "ok: the README's coturn relays to ${allowed[*]} and refuses ${denied[*]}"
