#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A press of Left that the game is stopped in the middle of (SIGSTOP) reaches
# the machine as long as it was held: let go after the stop or during it,
# pressed during the stop, or a tap made and ended wholly within it, which
# is kept for a tick at least so the game sees it once. The recording is the
# machine's keys: each press in it lasts at least as long as the test held
# the key between its keydown and keyup, and the tap a tick.
# Usage: stopped_press.sh GAME
set -euo pipefail
game=$1
source "$(dirname "$0")/../../support/window_session.sh"

record=$work/match.qvs
trace=$work/window.jsonl
on_screen() { grep '^{"ms"' "$trace" 2>/dev/null | tail -n 1 | grep -q "\"screen\":\"$1\""; }
pause() { sleep "$(awk -v ms="$1" 'BEGIN { print ms / 1000 }')"; }

start_game --record "$record" --trace "$trace"
wait_for 30 on_screen title || fail "the title is not shown"
press space
wait_for 30 on_screen play || fail "Space did not lead to the arena"
sleep 0.3

# Each case: its name, the shortest hold the recording may show (ms), and
# the steps, in milliseconds: down, up, stop, go, or a pause.
cases=(
    "held across the stop|400|down 100 stop 200 go 100 up"
    "let go during the stop|200|down 100 stop 100 up 100 go"
    "pressed during the stop|150|stop 50 down 100 go 50 up"
    "a tap within the stop|28.5|stop 50 down 20 up 200 go"
)
for c in "${cases[@]}"; do
    IFS='|' read -r _ _ steps <<<"$c"
    for step in $steps; do
        case $step in
            down) xdotool keydown Left ;;
            up) xdotool keyup Left ;;
            stop) kill -STOP "$game_pid" ;;
            go) kill -CONT "$game_pid" ;;
            *) pause "$step" ;;
        esac
    done
    sleep 0.5
done
press Escape
wait_for 30 on_screen result || fail "Esc did not lead to the result screen"
xdotool key --delay 0 Return
xdotool key --delay 0 Return
expect_closed 0 "the taps of Return on the result screen"

# The presses of Left in the recording, in order: how long each lasted (ms).
holds=($(awk '$2 == "down" && $3 == "left" { d = $1 } $2 == "up" && $3 == "left" { printf "%.3f\n", $1 - d }' "$record"))
((${#holds[@]} == ${#cases[@]})) || fail "the recording has ${#holds[@]} presses of Left, not ${#cases[@]}: $(grep left "$record" | tr '\n' ' ')"
for i in "${!cases[@]}"; do
    IFS='|' read -r name shortest _ <<<"${cases[$i]}"
    awk -v h="${holds[$i]}" -v s="$shortest" 'BEGIN { exit !(h >= s) }' ||
        fail "$name: the machine saw Left held ${holds[$i]} ms, less than the $shortest ms it was held"
    echo "ok: $name: held ${holds[$i]} ms (at least $shortest)"
done
