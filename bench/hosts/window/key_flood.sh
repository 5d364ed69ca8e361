#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Floods the window game with key events under a private Xvfb display and
# measures what the flood costs: the game's resident memory before and after,
# the rate of key events the game took (counted in its recording of the
# match), and how long after the flood an Esc takes to end play (the result
# screen's frame in the game's trace).
#
# Usage: bench/hosts/window/key_flood.sh [BUILD_DIR] [FLOOD_SECONDS]
#   BUILD_DIR defaults to build (it needs the target quindravolex),
#   FLOOD_SECONDS to 600. X and C are pressed and released in turn as fast as
#   xdotool can (one key alone would come mostly as the X server's key repeat,
#   which the game ignores as a PC keyboard's owner would).
set -euo pipefail
build=${1:-build}
flood_seconds=${2:-600}
game=$build/src/quindravolex
[[ -x $game ]] || { echo "build quindravolex in $build first" >&2; exit 2; }
source "$(dirname "$0")/../../../tests/support/window_session.sh"
shown() { grep -q "\"screen\":\"$1\"" "$work/trace" 2>/dev/null; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$game_pid/status"; }

start_game --trace "$work/trace" --record "$work/match.qvs"
wait_for 10 shown title || fail "the title is not shown"
press space
wait_for 10 shown play || fail "play did not start"
sleep 1
before=$(rss_kb)

echo "flooding for $flood_seconds s"
end=$((SECONDS + flood_seconds))
while ((SECONDS < end)); do
    xdotool key --delay 0 --repeat 500 x c
done
after=$(rss_kb)
events=$(grep -cE ' (down|up) [xc]$' "$work/match.qvs")

sleep 2
# Esc is held until play has ended, or 10 s.
esc_at=$(date +%s%N)
xdotool keydown Escape
result_at=
for _ in $(seq 2000); do
    if shown result; then result_at=$(date +%s%N); break; fi
    sleep 0.005
done
xdotool keyup Escape
awk -v n="$events" -v s="$flood_seconds" 'BEGIN { printf "key events taken: %d (%.0f a second)\n", n, n / s }'
awk -v b="$before" -v a="$after" 'BEGIN { printf "resident memory: %.1f MB before the flood, %.1f MB after\n", b / 1024, a / 1024 }'
if [[ -n $result_at ]]; then
    awk -v d="$((result_at - esc_at))" 'BEGIN { printf "Esc pressed 2 s after the flood: the result screen %.0f ms later\n", d / 1e6 }'
else
    echo "Esc pressed 2 s after the flood: no result screen within 10 s"
    exit 1
fi
