#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Measures the window host under a private Xvfb display at the default window
# size, or full screen: the time from process start to the title being
# visible, CPU seconds per wall second on the title screen and while both cars
# turn, and over the play the mean tick rate and the tick lateness against
# the paced due time (from the game's --tick-log).
#
# Usage: bench/hosts/window/measure.sh [BUILD_DIR] [SECONDS] [OPTION]...
#   SECONDS (65 unless told, 6 at least) is how long the game is measured
#   for once its window is up: a third on the title screen, the rest in play
#   (the first 3 s of it to settle); the tick figures cover all of it.
#   BUILD_DIR defaults to build; it needs the targets quindravolex and
#   qv_x11_probe. Options:
#     --screen WxH    the virtual screen's size (1280x1024)
#     --full-screen   Alt+Enter before measuring, so the game fills the screen
#                     (under openbox: full screen is the window manager's to give)
#     --busy N        N busy loops run beside the game all along, to load the machine
#     --online        the window hosts an online match on the rollback clock
#                     against BUILD_DIR's quindravolex-netplay as player 2,
#                     who drives at random from the start of play; the title
#                     third is the online title screen
#     --lockstep      with --online: the match in lockstep instead
#     --netns A:B     with --online: the window runs in network namespace A,
#                     player 2 in B, calling 198.18.0.1 (what
#                     bench/hosts/window/online_link.sh makes, over a faulty link)
#   Extra SDL settings pass through the environment.
set -euo pipefail
build=${1:-build}
seconds=${2:-65}
[[ $seconds =~ ^[0-9]+$ ]] && ((seconds >= 6)) || { echo "SECONDS must be a whole number, 6 or more" >&2; exit 2; }
title_seconds=$((seconds / 3))
turn_seconds=$((seconds - title_seconds - 3))
shift $(($# < 2 ? $# : 2))
screen=1280x1024
full_screen=0
busy=0
online=0
lockstep=
netns=
while (($#)); do
    case $1 in
        --screen) screen=$2; shift 2 ;;
        --full-screen) full_screen=1; shift ;;
        --busy) busy=$2; shift 2 ;;
        --online) online=1; shift ;;
        --lockstep) lockstep=--lockstep; shift ;;
        --netns) netns=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
game=$build/src/quindravolex
probe=$build/tests/hosts/window/qv_x11_probe
netplay=$build/tools/netplay/quindravolex-netplay
[[ -x $game && -x $probe ]] || { echo "build quindravolex and qv_x11_probe in $build first" >&2; exit 2; }
((online == 0)) || [[ -x $netplay ]] || { echo "build quindravolex-netplay in $build first" >&2; exit 2; }
work=$(mktemp -d)
game_pid=
peer_pid=
xvfb_pid=
wm_pid=
busy_pids=()
cleanup() {
    [[ -n $game_pid ]] && kill -KILL "$game_pid" 2>/dev/null
    [[ -n $peer_pid ]] && kill -KILL "$peer_pid" 2>/dev/null
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../../../tests/support/private_display.sh"
start_private_display "$work" "$screen" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export SDL_VIDEODRIVER=x11
source "$(dirname "$0")/cpu_share.sh"
for _ in $(seq "$busy"); do
    bash -c 'while :; do :; done' &
    busy_pids+=($!)
done
((busy == 0)) || echo "Beside $busy busy loops"

if ((online == 0)); then
    echo "Time from process start to the title on screen (ms), 7 runs:"
    times=()
    for _ in $(seq 7); do times+=("$("$probe" first-light 109 10 109 9 -- "$game")"); done
    printf '  %s\n' "${times[*]}"
    printf '  median %s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p)"
fi

if ((full_screen)); then
    start_window_manager "$work" || { echo "openbox did not start: $(cat "$work/openbox.log")" >&2; exit 1; }
fi
if ((online)); then
    # Player 2 drives at random from a second into play, as long as the
    # measurement lasts.
    source "$(dirname "$0")/../../../tests/support/free_udp_port.sh"
    in_a=() in_b=() address=127.0.0.1 port=$(free_udp_port)
    if [[ -n $netns ]]; then in_a=(ip netns exec "${netns%%:*}") in_b=(ip netns exec "${netns##*:}") address=198.18.0.1; fi
    "$(dirname "$0")/../../../tests/hosts/net/random_play.sh" 2 7 "$((turn_seconds + 5))" |
        awk -v after=$(((title_seconds + 1) * 1000)) '{ $1 += after; print }' >"$work/player2.qvs"
    "${in_a[@]}" "$game" --host "$port" $lockstep --tick-log "$work/ticks" 2>"$work/game.err" &
    game_pid=$!
    for _ in $(seq 400); do
        title=$(xdotool search --name '^QUINDRAVOLEX - waiting' getwindowname 2>/dev/null | head -n1) && [[ -n $title ]] && break
        sleep 0.05
    done
    "${in_b[@]}" "$netplay" "$work/player2.qvs" --paced --join "$address:$port" --code "${title##* - code }" \
        --stats "$work/peer.stats" 2>"$work/peer.err" &
    peer_pid=$!
else
    "$game" --tick-log "$work/ticks" &
    game_pid=$!
fi
# Online, the window is named for the match once it has begun.
named='^QUINDRAVOLEX$'
((online == 0)) || named='^QUINDRAVOLEX - player 1'
for _ in $(seq 400); do window=$(xdotool search --onlyvisible --name "$named" 2>/dev/null | head -n1) && [[ -n $window ]] && break; sleep 0.05; done
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool windowfocus "$window"
if ((full_screen)); then
    xdotool key alt+Return
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
fi
echo "Window: ${WIDTH}x${HEIGHT}"
echo "CPU per wall second, title screen ($title_seconds s): $(cpu_share "$game_pid" "$title_seconds")"

xdotool keydown space; sleep 0.1; xdotool keyup space
sleep 1
# Both cars turn on the spot for the rest of the run, so every tick changes the picture.
xdotool keydown Left keydown a
sleep 2
echo "CPU per wall second, both cars turning ($turn_seconds s): $(cpu_share "$game_pid" "$turn_seconds")"
xdotool keyup Left keyup a
kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=
if ((online)); then
    wait "$peer_pid" || true
    peer_pid=
    echo "Player 2's side: $(cat "$work/peer.stats" 2>/dev/null || cat "$work/peer.err")"
fi

# Machine time is paced, so each tick's machine time is its due time; the log
# gives the wall time it was served at and how late that was against the
# wall moment it was due at. The rate is taken on the wall clock, over all
# the ticks of the divisor the game plays at.
awk -v lateness="$work/lateness" '
    $1 == "divisor" { playing = ($3 == 34090); next }
    $1 == "tick" && playing { n++; when[n] = $3; late[n] = $4 / 1e6 }
    END {
        if (n < 2) { print "no ticks logged"; exit 1 }
        first = 1
        span = (when[n] - when[first]) / 1e9
        printf "Ticks over %.1f s at the playing divisor (title and play): %d, mean rate %.5f Hz (goal 35.000880, off by %+.5f %%)\n",
               span, n - first, (n - first) / span, ((n - first) / span / 35.000880 - 1) * 100
        for (i = first; i <= n; i++) print late[i] > lateness
    }' "$work/ticks"
sort -g "$work/lateness" | awk '{ v[NR] = $1 } END {
    printf "Tick lateness (ms) over %d ticks: median %.3f, p99 %.3f, max %.3f\n", NR, v[int(NR * 0.5)], v[int(NR * 0.99)], v[NR] }'
