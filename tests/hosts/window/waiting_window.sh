#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The host's window while it waits for the other player, on a private
# virtual X display without a window manager: it shows its lines of text
# (the terminal gives the command with the address the host takes callers
# on, or with this machine's for 0.0.0.0), draws them again when Alt+Enter
# makes it cover the display, and Esc or closing the window gives up, with
# exit code 0.
# Usage: waiting_window.sh GAME X11_PROBE
set -euo pipefail
game=$1
probe=$2
source "$(dirname "$0")/../../support/window_session.sh"
source "$(dirname "$0")/../../support/free_udp_port.sh"

find_window() {
    window=$(xdotool search --name '^QUINDRAVOLEX - waiting for player 2' 2>/dev/null | head -n1)
    [[ -n $window ]]
}
size() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "${WIDTH}x$HEIGHT"
}
# The runs of rows with a lit pixel in the window: one for each line of text.
lines_shown() {
    local w h
    IFS=x read -r w h <<<"$(size)"
    xwd -id "$window" -silent 2>/dev/null | convert xwd:- -colorspace gray -depth 8 gray:- |
        python3 -c '
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
data = sys.stdin.buffer.read()
runs, before = 0, False
for y in range(h):
    lit = any(data[y * w:(y + 1) * w])
    runs += lit and not before
    before = lit
print(runs)' "$w" "$h"
}
shows_lines() { [[ $(lines_shown) == "$1" ]]; }

# Taking callers on one address: the command names it.
port=$(free_udp_port)
"$game" --host "127.0.0.1:$port" >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
wait_for 30 find_window || fail "no waiting window"
code=$(xdotool getwindowname "$window" | sed -n 's/.* - code //p')
wait_for 10 grep -qxF "  quindravolex --join 127.0.0.1:$port --code $code" "$work/game.out" ||
    fail "the terminal does not give the command: $(cat "$work/game.out")"
# The heading, the code, what to send, the command, how to give up.
wait_for 30 shows_lines 5 || fail "the window shows $(lines_shown) lines, not 5"
echo "ok: $(size): 5 lines, and the command on the terminal"
xdotool windowfocus "$window"
xdotool key alt+Return
wait_for 30 eval '[[ $(size) == 1280x1024 ]]' || fail "Alt+Enter: the window is $(size)"
wait_for 30 shows_lines 5 || fail "full screen: the window shows $(lines_shown) lines, not 5"
echo "ok: full screen, $(size): 5 lines"
xdotool key Escape
expect_closed 0 "Esc while waiting" 30
! grep -q '^quindravolex:' "$work/game.err" || fail "Esc was taken for a failure"
echo "ok: Esc gave up"

# Every address of this machine, as 0.0.0.0 asks, none of them 0.0.0.0 in
# the command; closing the window gives up as well.
"$game" --host "0.0.0.0:$(free_udp_port)" >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
wait_for 30 find_window || fail "no waiting window"
wait_for 10 grep -q -- '--join ' "$work/game.out" || fail "the terminal gives no command"
! grep -q -- '--join 0\.0\.0\.0:' "$work/game.out" || fail "the command joins 0.0.0.0: $(cat "$work/game.out")"
wait_for 30 eval '(( $(lines_shown) >= 5 ))' || fail "the window shows $(lines_shown) lines"
"$probe" close "$window"
expect_closed 0 "closing the window while waiting" 30
echo "ok: closing the window gave up"
