#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Matches in the window on a private virtual X display, on the paced clock,
# checked in machine time only, so that they hold however busy the machine:
#   1. a short seeded plan of both players' keys typed into a match recorded
#      with --record and traced: the recording holds the plan's key events
#      in order, and the replay tool's trace of it is the window's, byte
#      for byte;
#   2. --watch of that recording shows the same frames: its trace is the
#      match's again; the watch stopped (SIGSTOP) in still moments of the
#      title, play and result shows the replay tool's pictures of them; it
#      ends by itself with the match's code;
#   3. a game stopped for 3 s with a drive key held slips the stop: machine
#      time lags the wall by the stop at least, the car moves no further than
#      its ticks allow, and the recording still replays as it was played;
#   4. a recording that cannot be written, or a script to watch with a
#      mistake, is refused before a window opens.
# QV_KEY_PLAN_SEED=N types the plan of seed N again (a failure names its seed).
# Usage: paced_match.sh GAME REPLAY_TOOL
set -euo pipefail
game=$1
replay=$2
here=$(cd "$(dirname "$0")" && pwd)
checks=$here/trace_checks.py
seed=${QV_KEY_PLAN_SEED:-$((RANDOM * 32768 + RANDOM))}
source "$here/../../support/window_session.sh"
fail_note="key plan seed $seed: QV_KEY_PLAN_SEED=$seed types it again"

# 1. A match, recorded and traced, and its replay. Each still moment is a
# couple of seconds long, to be caught by part 2.
start_game --record "$work/match.qvs" --trace "$work/window.jsonl"
wait_for 30 on_screen "$work/window.jsonl" title || fail "the title is not shown"
sleep 2
press space
wait_for 30 on_screen "$work/window.jsonl" play || fail "Space did not lead to the arena"
python3 "$here/../../support/key_plan.py" "$seed" >"$work/plan"
python3 "$here/../../support/key_plan.py" "$seed" --xdotool | xdotool - || fail "xdotool did not type the plan"
sleep 2
# The plan may have run a car's energy out, and its next keys the result.
if running && on_screen "$work/window.jsonl" play; then
    press Escape
    wait_for 30 on_screen "$work/window.jsonl" result || fail "Esc did not lead to the result screen"
    sleep 2
fi
end_from_result
expect_exit 0 "the recorded match"
"$replay" "$work/match.qvs" --trace "$work/replay.jsonl" || fail "the replay tool refused the recording"
# The plan's keys, in order, are the recording's events of those keys.
keys=$(cut -d' ' -f3 "$work/plan" | sort -u | paste -sd'|')
cmp <(cut -d' ' -f2- "$work/plan") <(grep -E "^[0-9.]+ (down|up) ($keys)\$" "$work/match.qvs" | cut -d' ' -f2-) ||
    fail "the recording's key events are not the plan's: $(diff <(cut -d' ' -f2- "$work/plan") \
        <(grep -E "^[0-9.]+ (down|up) ($keys)\$" "$work/match.qvs" | cut -d' ' -f2-) | head -n 4)"
what=$(python3 "$checks" play "$work/window.jsonl") || fail "the match had no play: $what"
cmp "$work/window.jsonl" "$work/replay.jsonl" ||
    fail "the replay's trace differs from the window's: $(diff "$work/window.jsonl" "$work/replay.jsonl" | head -n 4)"
echo "ok: the recording holds the key plan of seed $seed and replays as the match was played ($what; $(grep -c . "$work/match.qvs") script lines)"

# 2. Watching the recording.
mapfile -t moments < <(python3 "$checks" still "$work/window.jsonl")
((${#moments[@]} == 3)) || fail "the match has no still title, play and result moments: ${moments[*]}"
pngs=()
for moment in "${moments[@]}"; do
    read -r screen from to <<<"$moment"
    pngs+=(--png "$(awk -v a="$from" -v b="$to" 'BEGIN { printf "%.3f", (a + b) / 2 }'):$work/$screen.png")
done
"$replay" "$work/match.qvs" "${pngs[@]}" || fail "the replay tool drew no pictures"

# Whether the watch's last frame lies between FROM_MS and TO_MS, and the one
# after it too.
shown_between() {
    awk -v t="$(last_ms "$work/watch.jsonl")" -v a="$1" -v b="$2" 'BEGIN { exit !(t != "" && t >= a && t + 30 < b) }'
}
# Whether the watch's last frame is TO_MS or later.
passed() {
    awk -v t="$(last_ms "$work/watch.jsonl")" -v b="$1" 'BEGIN { exit !(t != "" && t + 30 >= b) }'
}
shown_or_passed() { shown_between "$1" "$2" || passed "$2"; }

# The watch stopped in each moment, the screenshot taken while it stands.
# A frame is traced as it is taken and shown in the idle time after, so a
# screenshot that does not show it yet is taken again after a moment; a
# watch that passed the moment before it stood is watched again for the
# moments left.
left=("${moments[@]}")
for attempt in 1 2 3; do
    ((${#left[@]})) || break
    start_game --watch "$work/match.qvs" --trace "$work/watch.jsonl"
    # The watcher's keys are ignored: these must leave no trace.
    press space 0.05
    press Up 0.3
    missed=()
    for moment in "${left[@]}"; do
        read -r screen from to <<<"$moment"
        wait_for 120 shown_or_passed "$from" "$to" ||
            fail "the watch did not reach the still $screen moment"
        differ=
        for look in $(seq 40); do
            kill -STOP "$game_pid"
            if ! shown_between "$from" "$to"; then
                kill -CONT "$game_pid"
                break
            fi
            screenshot "$work/watched-$screen.png"
            kill -CONT "$game_pid"
            differ=$(compare -metric AE -fuzz 10% "$work/watched-$screen.png" "$work/$screen.png" null: 2>&1 || true)
            ((${differ%%.*} > 320)) || break
            sleep 0.1
        done
        if [[ -z $differ ]] || { ((${differ%%.*} > 320)) && passed "$to"; }; then
            missed+=("$moment")
            echo "note: the watch passed the still $screen moment before it stood; watched again"
            continue
        fi
        ((${differ%%.*} <= 320)) || fail "the watched $screen screen differs from the replay's in $differ pixels"
        echo "ok: the watched $screen screen is the replay's picture ($differ of 64000 pixels differ)"
    done
    expect_exit 0 "the watch" 120
    cmp "$work/window.jsonl" "$work/watch.jsonl" ||
        fail "the watch's trace differs from the match's: $(diff "$work/window.jsonl" "$work/watch.jsonl" | head -n 4)"
    left=("${missed[@]}")
done
((${#left[@]} == 0)) || fail "three watches passed the still moments before they stood: ${left[*]}"
echo "ok: the watch showed the match's frames, stood still when stopped and ended by itself with its exit code"

# 3. Stopped for 3 s with a drive key held. Machine time lags the wall by
# every slip: from the game's start to its end, machine time is shorter
# than the wall by the stop at least (a busy machine only slips more).
started=$(date +%s%N)
start_game --record "$work/slip.qvs" --trace "$work/slip.jsonl"
wait_for 30 on_screen "$work/slip.jsonl" title || fail "the title is not shown"
press space
wait_for 30 on_screen "$work/slip.jsonl" play || fail "Space did not lead to the arena"
sleep 0.5
# Forward and turning, briefly enough that the car meets no barrier.
xdotool keydown Up Left
sleep 0.15
kill -STOP "$game_pid"
before=$(last_frame "$work/slip.jsonl" | sed 's/.*"frame":\([0-9]*\),.*/\1/')
sleep 3
kill -CONT "$game_pid"
sleep 0.15
xdotool keyup Up Left
sleep 0.3
kill -TERM "$game_pid"
expect_exit 143 "SIGTERM after the stop"
wall=$((($(date +%s%N) - started) / 1000000))
machine=$(last_ms "$work/slip.jsonl")
machine=${machine%.*}
[[ -n $machine ]] || fail "the stopped match's trace has no frames"
((machine + 3000 <= wall)) || fail "the stop was not slipped: $machine ms of machine time in $wall ms"
what=$(python3 "$checks" slip "$work/slip.jsonl" "$before") || fail "the car moved further than its ticks: $what"
echo "ok: a 3 s stop is slipped, not served in a burst ($machine ms of machine time in $wall ms; $what)"
"$replay" "$work/slip.qvs" --until "$(awk -v t="$(last_ms "$work/slip.jsonl")" 'BEGIN { print t + 100 }')" --trace "$work/slip-replay.jsonl" || true
frames=$(grep -c '^{"ms"' "$work/slip.jsonl")
cmp <(grep '^{"ms"' "$work/slip.jsonl") <(grep '^{"ms"' "$work/slip-replay.jsonl" | head -n "$frames") ||
    fail "the stopped match's recording replays otherwise"
echo "ok: the stopped match's recording replays as it was played"

# 4. A recording that cannot be written, a script with a mistake.
status=0
"$game" --record "$work/no/such/dir/match.qvs" >"$work/out" 2>"$work/err" || status=$?
((status == 2)) || fail "an unwritable recording: exit code $status, expected 2"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "an unwritable recording: not one line: $(cat "$work/err")"
! find_window || fail "an unwritable recording opened a window"
echo "ok: an unwritable recording is refused: $(cat "$work/err")"
printf '100 down space\n50 up space\n' >"$work/bad.qvs"
status=0
"$game" --watch "$work/bad.qvs" >"$work/out" 2>"$work/err" || status=$?
((status == 2)) || fail "a script with a mistake: exit code $status, expected 2"
grep -q "bad.qvs:2: " "$work/err" && [[ $(wc -l <"$work/err") -eq 1 ]] ||
    fail "a script with a mistake: $(cat "$work/err")"
! find_window || fail "a script with a mistake opened a window"
echo "ok: a script with a mistake is refused: $(cat "$work/err")"
