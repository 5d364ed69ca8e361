#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Pages online through home routers, in network namespaces made here:
#
#   c1 (10.1.0.2) -- r1 [NAT] --~-- pub: bridge 198.51.100.1 --~-- [NAT] r2 -- c2 (10.2.0.2)
#                                     coturn, the page's server
#
# Each router masquerades its home behind its public address and drops what
# comes in unasked; each router's public leg (--~--) goes through a VDE hub
# and wirefilter that delay every packet 25 ms +- 5 ms each way, and the
# router drops 2 % of the UDP packets its home sends out (QV_DELAY, as
# MS+JITTER, and QV_LOSS, in per cent, set others). Each home runs one
# headless Chromium. PAIRS pairs of pages connect and play a match of
# SECONDS of play over the direct path STUN finds, then PAIRS pairs through
# the TURN relay only, then PAIRS direct pairs while the first home's uplink
# is cut for one second in the middle of play (home_routers.cjs).
#
#   [QV_DELAY=75+15] [QV_LOSS=5] [QV_RUNS="direct relay"] [QV_CLOCK=lockstep] [QV_FIGURES=DIR] \
#     home_routers.sh SITE_DIR PLAYWRIGHT_MODULES [PAIRS [SECONDS]]
# QV_RUNS picks some of the runs: direct, relay, outage. The pages play on
# the rollback clock; QV_CLOCK=lockstep has them ask for lockstep, for the
# figures before it, and QV_CLOCK=both every second pair. QV_FIGURES=DIR keeps every match's traces, shown traces
# and recordings there (home_routers.cjs).
#
# Needs root, coturn's turnserver, vde_switch, wirefilter and nft; without
# them it says why and exits 77. Nothing leaves the namespaces, no name is
# looked up, and everything started is stopped at the end.
set -euo pipefail
site=$(cd "$1" && pwd) modules=$(cd "$2" && pwd) pairs=${3:-10} seconds=${4:-20}
root=$(cd "$(dirname "$0")/../../.." && pwd)
delay=${QV_DELAY:-25+5} loss=${QV_LOSS:-2} runs=${QV_RUNS:-direct relay outage}
[[ $delay =~ ^[0-9]+(\+[0-9]+)?$ ]] || { echo "QV_DELAY wants MS or MS+JITTER, not '$delay'"; exit 2; }
[[ $loss =~ ^[0-9]+$ ]] && [ "$loss" -le 100 ] || { echo "QV_LOSS wants a per cent from 0 to 100, not '$loss'"; exit 2; }

source "$root/tests/hosts/web/home_network.sh"

failed=0
run() { # MODE [OUTAGE_AT]
  echo "== $pairs pairs, $1${2:+, home 1 cut off for 1 s at ${2} s}"
  NODE_PATH="$modules" QV_OUTAGE="$work/outage" \
    timeout 400 node "$root/tests/hosts/web/home_routers.cjs" "$url" "$work/chromium1" "$work/chromium2" \
    "$1" "$pairs" "$seconds" ${2:+"$2"} || failed=$((failed + 1))
}
echo "== links: $delay ms each way, $loss % of the UDP packets out of each home dropped"
for what in $runs; do
  case $what in
    direct | relay) run "$what" ;;
    outage) run direct $((seconds / 2)) ;;
    *) echo "QV_RUNS: no run called '$what'"; failed=$((failed + 1)) ;;
  esac
done
say_dropped
if [ "$failed" != 0 ]; then
  tail -n 20 "$work/turnserver.log" "$work/server.log"
  echo "home routers: $failed run(s) failed"
  exit 1
fi
echo "home routers: all passed"
