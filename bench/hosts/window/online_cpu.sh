#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Measures two windows playing online, over ENet and over WebRTC through the
# page's server, on one private X display, in a network namespace of their
# own (one address, 10.9.0.1, and nothing beyond it): the time from the
# joining window's start to its match being set up (its title naming the
# other side), and each window's CPU seconds per wall second in play while
# the host's car turns on the spot, so that every tick changes the picture,
# in all and on its main thread (the game's own work; the other threads are
# its libraries', GStreamer's pipeline for WebRTC).
# RUNS runs of each (3 unless told), the figures of each run and their
# medians; WebRTC only with a game built with it.
#
# Usage: bench/hosts/window/online_cpu.sh [BUILD_DIR [SITE_DIR [SECONDS [RUNS]]]]
#   BUILD_DIR (build) holds the game; SITE_DIR (build-web/www), the page's
#   build of the same sources, for the page's server to serve; SECONDS (20)
#   how long each run is measured in play. Needs root for the namespace.
set -euo pipefail
build=${1:-build} site=${2:-build-web/www} seconds=${3:-20} runs=${4:-3}
root=$(cd "$(dirname "$0")/../../.." && pwd)
game=$(realpath "$build/src/quindravolex")
[[ -x $game ]] || { echo "build quindravolex in $build first" >&2; exit 2; }
[[ $seconds =~ ^[0-9]+$ && $runs =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS and RUNS are whole numbers" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "needs root to make a network namespace" >&2; exit 2; }
webrtc=1
ldd "$game" | grep -q libgstwebrtc || webrtc=0

ns=qvcpu$$
work=$(mktemp -d)
pids=()
xvfb_pid=
cleanup() {
    ((${#pids[@]} == 0)) || { kill -KILL "${pids[@]}"; wait "${pids[@]}"; } 2>/dev/null || true
    [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$ns"
ip -n "$ns" link set lo up
# An address other than loopback's, which ICE leaves out: one end of a veth pair.
ip -n "$ns" link add v0 type veth peer name v1
ip -n "$ns" addr add 10.9.0.1/24 dev v0
ip -n "$ns" link set v0 up
ip -n "$ns" link set v1 up

source "$root/tests/support/private_display.sh"
source "$root/tests/support/wait_for.sh"
source "$(dirname "$0")/cpu_share.sh"
start_private_display "$work" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export SDL_VIDEODRIVER=x11

# Starts the game in the namespace; its pid in `started`.
start() { # NAME ARG...
    local name=$1
    shift
    ip netns exec "$ns" "$game" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    started=$!
    pids+=("$started")
}
title_of() { # PID
    local window
    window=$(xdotool search --pid "$1" 2>/dev/null | head -n1) && [[ -n $window ]] && xdotool getwindowname "$window"
}
titled() { [[ $(title_of "$1") == *"$2"* ]]; }
focus_key() { # PID XDOTOOL-ARGS...
    local window
    window=$(xdotool search --pid "$1" | head -n1)
    shift
    xdotool windowfocus --sync "$window"
    xdotool "$@"
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One match: the host started with HOST_ARGS, the joiner with the
# `joiner_args` JOIN_FN makes of the host's output. Prints the joiner's
# time to its match set up (ms), then CPU seconds per wall second: the host
# in all and its main thread, the joiner in all and its main thread.
measure() { # JOIN_FN HOST_ARG...
    local join_fn=$1 host joiner t0 set_up before after c0 c1 side
    shift
    start host "$@" --trace "$work/host.trace"
    host=$started
    "$join_fn" || { echo "the host did not offer a match: $(cat "$work/host.out" "$work/host.err")" >&2; return 1; }
    t0=$(now_ms)
    start joiner "${joiner_args[@]}"
    joiner=$started
    wait_for 60 titled "$joiner" " with " || { echo "no match: $(cat "$work/joiner.err" "$work/host.err")" >&2; return 1; }
    set_up=$(($(now_ms) - t0))
    wait_for 30 titled "$host" " with " || { echo "the host did not meet the joiner" >&2; return 1; }
    for _ in 1 2 3; do
        focus_key "$host" key space
        wait_for 10 grep -q '"screen":"play"' "$work/host.trace" && break
    done
    grep -q '"screen":"play"' "$work/host.trace" || { echo "play did not start" >&2; return 1; }
    focus_key "$host" keydown Left
    sleep 2
    # Each process in all, and its main thread (the game's; the others are
    # its libraries').
    side() { for pid in "$host" "$joiner"; do echo "$(cpu_seconds "$pid") $(cpu_seconds "$pid/task/$pid")"; done; }
    before=$(side | tr '\n' ' '); c0=$(date +%s.%N)
    sleep "$seconds"
    after=$(side | tr '\n' ' '); c1=$(date +%s.%N)
    awk -v s="$set_up" -v b="$before" -v a="$after" -v c0="$c0" -v c1="$c1" 'BEGIN {
        split(b, x); split(a, y); printf "%d", s
        for (i = 1; i <= 4; i++) printf " %.4f", (y[i] - x[i]) / (c1 - c0)
        printf "\n" }'
    xdotool keyup Left
    kill -TERM "$host" "$joiner" 2>/dev/null || true
    wait "$host" "$joiner" 2>/dev/null || true
}

enet_join() {
    local code
    wait_for 30 titled "$host" " - code " || return 1
    code=$(title_of "$host" | sed -n 's/.* - code //p')
    joiner_args=(--join 10.9.0.1:28620 --code "$code")
}
webrtc_join() {
    wait_for 60 grep -qo 'http://[^ ]*#join=[A-Za-z0-9_-]*' "$work/host.out" "$work/host.err" || return 1
    joiner_args=(--join-link "$(grep -ho 'http://[^ ]*#join=[A-Za-z0-9_-]*' "$work/host.out" "$work/host.err" | head -n1)")
}

# The runs, and the median of each column.
report() { # WHAT FILE
    echo "$1, $runs runs: the joiner's set up (ms); CPU seconds a wall second, host (its main thread), joiner (its main thread):"
    sed 's/^/  /' "$2"
    local column medians=()
    for column in 1 2 3 4 5; do
        medians+=("$(cut -d' ' -f"$column" "$2" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')")
    done
    echo "  median ${medians[0]} ms; host ${medians[1]} (${medians[2]}), joiner ${medians[3]} (${medians[4]})"
}

for _ in $(seq "$runs"); do measure enet_join --host 10.9.0.1:28620 >>"$work/enet"; done
report "ENet" "$work/enet"
if ((webrtc)); then
    ip netns exec "$ns" "$root/tools/serve-page" "$site" --listen 10.9.0.1 --port 8320 >"$work/server.log" 2>&1 &
    pids+=($!)
    wait_for 10 grep -q "QUINDRAVOLEX is at" "$work/server.log" || { cat "$work/server.log"; exit 1; }
    for _ in $(seq "$runs"); do measure webrtc_join --online http://10.9.0.1:8320/ >>"$work/webrtc"; done
    report "WebRTC through the page's server" "$work/webrtc"
else
    echo "WebRTC: $game is built without it"
fi
