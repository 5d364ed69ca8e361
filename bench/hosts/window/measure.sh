#!/usr/bin/env bash
# Measures the window host under a private Xvfb display at the default window
# size (Mesa's software renderer draws): the time from process start to the
# title being visible, CPU seconds per wall second on the title screen and
# while playing, and over a minute of play the mean tick rate and the tick
# lateness against the paced due time (from the game's --tick-log).
#
# Usage: bench/hosts/window/measure.sh [BUILD_DIR] [PLAY_SECONDS]
#   BUILD_DIR defaults to build; it needs the targets quindravolex and
#   qv_x11_probe. Extra SDL settings pass through the environment, e.g.
#   SDL_RENDER_DRIVER=software.
set -euo pipefail
build=${1:-build}
play_seconds=${2:-65}
game=$build/src/quindravolex
probe=$build/tests/hosts/window/qv_x11_probe
[[ -x $game && -x $probe ]] || { echo "build quindravolex and qv_x11_probe in $build first" >&2; exit 2; }
work=$(mktemp -d)
game_pid=
xvfb_pid=
cleanup() {
    [[ -n $game_pid ]] && kill -KILL "$game_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../../../tests/support/private_display.sh"
start_private_display "$work" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export SDL_VIDEODRIVER=x11
hz=$(getconf CLK_TCK)

# CPU seconds (all threads) of the game so far.
cpu_seconds() {
    awk -v hz="$hz" '{ sub(/.*\) /, ""); print ($12 + $13) / hz }' "/proc/$game_pid/stat"
}
# CPU seconds per wall second over the next `seconds`.
cpu_share() {
    local seconds=$1 c0 c1 t0 t1
    c0=$(cpu_seconds); t0=$(date +%s.%N)
    sleep "$seconds"
    c1=$(cpu_seconds); t1=$(date +%s.%N)
    awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.4f", (c1 - c0) / (t1 - t0) }'
}

echo "Time from process start to the title on screen (ms), 7 runs:"
times=()
for _ in $(seq 7); do times+=("$("$probe" first-light 109 10 109 9 -- "$game")"); done
printf '  %s\n' "${times[*]}"
printf '  median %s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p)"

"$game" --tick-log "$work/ticks" &
game_pid=$!
for _ in $(seq 200); do window=$(xdotool search --name '^QUINDRAVOLEX$' 2>/dev/null | head -n1) && [[ -n $window ]] && break; sleep 0.05; done
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "Window: ${WIDTH}x${HEIGHT}"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool windowfocus "$window"
sleep 2
echo "CPU per wall second, title screen (20 s): $(cpu_share 20)"

xdotool keydown space; sleep 0.1; xdotool keyup space
sleep 1
# Car 1 turns on the spot for the rest of the run, so every other frame changes.
xdotool keydown Left
sleep 2
echo "CPU per wall second, playing (20 s): $(cpu_share 20)"
if (( play_seconds > 22 )); then sleep $((play_seconds - 22)); fi
xdotool keyup Left
kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=

# Machine time is paced, so each tick's machine time is its due time; the log
# gives the wall time it was served at and how late that was against the
# wall moment it was due at. The rate is taken on the wall clock, over the
# ticks of the divisor the game plays at.
awk -v window_s=60 -v lateness="$work/lateness" '
    $1 == "divisor" { playing = ($3 == 34090); next }
    $1 == "tick" && playing { n++; when[n] = $3; late[n] = $4 / 1e6 }
    END {
        if (n < 2) { print "no ticks logged"; exit 1 }
        first = n
        while (first > 1 && when[n] - when[first - 1] <= window_s * 1e9) first--
        span = (when[n] - when[first]) / 1e9
        printf "Ticks over the last %.1f s of play: %d, mean rate %.5f Hz (goal 35.000880, off by %+.5f %%)\n",
               span, n - first, (n - first) / span, ((n - first) / span / 35.000880 - 1) * 100
        for (i = first; i <= n; i++) print late[i] > lateness
    }' "$work/ticks"
sort -g "$work/lateness" | awk '{ v[NR] = $1 } END {
    printf "Tick lateness (ms) over %d ticks: median %.3f, p99 %.3f, max %.3f\n", NR, v[int(NR * 0.5)], v[int(NR * 0.99)], v[NR] }'
