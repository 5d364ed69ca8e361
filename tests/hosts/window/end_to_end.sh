#!/usr/bin/env bash
# The game in its window, end to end, on a private virtual X display: the
# title, the arena, driving, the result screen and the normal end; closing
# the window and the stop signals; and a run with no display at all.
# Usage: end_to_end.sh GAME X11_PROBE
set -euo pipefail
game=$1
probe=$2
source "$(dirname "$0")/window_session.sh"

# 1. Title, arena, driving, result screen, normal end.
start_game
wait_for 10 title_shown || fail "the title is not on screen"
press space
wait_for 10 arena_shown || fail "Space did not lead to the arena"
car_before=$(fingerprint 20 100 80 76)
press Up 0.6
car_moved() { [[ $(fingerprint 20 100 80 76) != "$car_before" ]]; }
wait_for 5 car_moved || fail "car 1 did not move on the Up key"
press Escape
wait_for 10 result_shown || fail "Esc did not lead to the result screen"
# Esc's own keystroke may still be waiting for the first of the two key reads.
press x
if ! wait_for 2 bash -c "! kill -0 $game_pid 2>/dev/null"; then press x; fi
expect_exit 0 "two keys on the result screen"
echo "ok: title, arena, driving, result screen, normal end"

# 2. The window closed on the title screen.
start_game
wait_for 10 title_shown || fail "the title is not on screen"
"$probe" close "$window"
expect_exit 0 "window closed on the title screen"
echo "ok: window closed on the title screen"

# 3. SIGTERM during play.
start_game
wait_for 10 title_shown || fail "the title is not on screen"
press space
wait_for 10 arena_shown || fail "Space did not lead to the arena"
kill -TERM "$game_pid"
expect_exit 143 "SIGTERM during play"
echo "ok: SIGTERM during play"

# 4. SIGINT while the result screen waits for a key.
start_game
wait_for 10 title_shown || fail "the title is not on screen"
press space
wait_for 10 arena_shown || fail "Space did not lead to the arena"
press Escape
wait_for 10 result_shown || fail "Esc did not lead to the result screen"
kill -INT "$game_pid"
expect_exit 130 "SIGINT on the result screen"
echo "ok: SIGINT on the result screen"

# 5. No display: one line naming the cause, exit code 1.
status=0
timeout -s KILL 10 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" >"$work/out" 2>"$work/err" || status=$?
((status == 1)) || fail "without a display: exit code $status, expected 1"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "without a display: stderr is not one line: $(cat "$work/err")"
grep -q "cannot open a window: ." "$work/err" || fail "without a display: $(cat "$work/err")"
echo "ok: without a display: $(cat "$work/err")"
