#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Online matches over a real, faulty link (faulty_link.sh): by default 25 ms
# +- 5 ms each way (50 ms round trip, 10 ms of jitter) and 2 % of the UDP
# packets each side sends dropped. MATCHES matches of random
# play, SECONDS each, all at once on the wall clock as windows play them, on
# the rollback clock: no disagreement, both sides' traces equal and equal to
# the replay of the recording, the rollback clock putting guesses right, and
# the figures (shown_figures.py): the delay chosen, the delay from a press to
# its effect on screen, corrections, the jumps they make, stalls.
#
#   real_link.sh NETPLAY [MATCHES [SECONDS [DELAY_TICKS]]]
#
# DELAY_TICKS, if given, is the delay the hosts use instead of their choice.
# LINK_DELAY and LINK_LOSS choose another link (see faulty_link.sh), e.g.
#   LINK_DELAY=75+15 LINK_LOSS=5 real_link.sh NETPLAY 8 30
# LOCKSTEP=1 plays the matches in lockstep instead; OWN_DELAY=N delays each
# side's own keys N ticks on the rollback clock too; KEEP=FOLDER keeps each
# match's files there (a folder a match, as shown_figures.py reads them).
# The replay tool is the one built beside NETPLAY, or REPLAY.
set -euo pipefail
netplay=$1 matches=${2:-20} seconds=${3:-40} delay=${4:-}
link_delay=${LINK_DELAY:-25+5} link_loss=${LINK_LOSS:-2}
here=$(cd "$(dirname "$0")" && pwd)
replay=${REPLAY:-$(dirname "$netplay")/../replay/quindravolex-replay}
lockstep=${LOCKSTEP:+--lockstep}
own=(${OWN_DELAY:+--own-delay-ticks "$OWN_DELAY"})

. "$here/faulty_link.sh"

echo "== $matches matches of random play, $seconds s each, at once, $([ -n "$lockstep" ] && echo in lockstep || echo on the rollback clock)"
pids=()
for m in $(seq "$matches"); do
  port=$((31000 + m))
  mkdir "$work/m$m"
  "$here/random_play.sh" 1 "$m" "$seconds" >"$work/m$m/keys-1.qvs"
  "$here/random_play.sh" 2 "$((m + 1000))" "$seconds" >"$work/m$m/keys-2.qvs"
  ip netns exec "$a" "$netplay" "$work/m$m/keys-1.qvs" --paced --host "$port" --code abcd-2345 \
    ${delay:+--delay-ticks "$delay"} $lockstep "${own[@]}" --trace "$work/m$m/trace-1.jsonl" \
    --shown-trace "$work/m$m/shown-1.jsonl" --stats "$work/m$m/stats-1.json" --record "$work/m$m/recording.qvs" \
    >/dev/null 2>"$work/m$m/e1" &
  pids+=($!)
done
sleep 0.5
for m in $(seq "$matches"); do
  ip netns exec "$b" "$netplay" "$work/m$m/keys-2.qvs" --paced --join "198.18.0.1:$((31000 + m))" --code abcd-2345 "${own[@]}" \
    --trace "$work/m$m/trace-2.jsonl" --shown-trace "$work/m$m/shown-2.jsonl" --stats "$work/m$m/stats-2.json" \
    2>"$work/m$m/e2" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done

desyncs=0 unequal=0 unreplayed=0
for m in $(seq "$matches"); do
  grep -q "no longer play the same match" "$work/m$m/e1" "$work/m$m/e2" && desyncs=$((desyncs + 1))
  cmp -s "$work/m$m/trace-1.jsonl" "$work/m$m/trace-2.jsonl" || unequal=$((unequal + 1))
  if [ -x "$replay" ]; then
    "$replay" "$work/m$m/recording.qvs" --trace "$work/m$m/replayed.jsonl"
    cmp -s "$work/m$m/trace-1.jsonl" "$work/m$m/replayed.jsonl" || unreplayed=$((unreplayed + 1))
  fi
done
if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP" && cp -r "$work"/m* "$KEEP"/; fi
# Figures over both sides of every match (the round trips are the
# handshake's, measured by the game itself: this machine may have no ping).
cat "$work"/m*/stats-* | awk -F'[:,}]' '
  { for (i = 1; i < NF; i++) v[$i] = $(i + 1)
    delay[v["\"delay_ticks\""]]++; wall += v["\"wall_s\""]; stalls += v["\"stalls\""]; rtt += v["\"round_trip_ms\""]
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
python3 "$here/shown_figures.py" "$work"/m*/
corrections=$(cat "$work"/m*/stats-* | grep -o '"corrections":[0-9]*' | awk -F: '{ n += $2 } END { print n + 0 }')
echo "sides that failed: $failed, desyncs: $desyncs, matches whose traces differ: $unequal," \
  "whose replay differs: $unreplayed, corrections: $corrections"
if [ "$failed" != 0 ] || [ "$desyncs" != 0 ] || [ "$unequal" != 0 ] || [ "$unreplayed" != 0 ]; then
  for m in $(seq "$matches"); do cat "$work/m$m/e1" "$work/m$m/e2"; done | sort | uniq -c
  exit 1
fi
# Over a delayed link every key of the other side comes after its moment.
if [ -z "$lockstep" ] && [ "$corrections" = 0 ]; then
  echo "no correction in $matches matches: the rollback clock did not guess"
  exit 1
fi
echo "real link: all passed"
