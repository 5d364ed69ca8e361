#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Watching a live match from standard input (--watch -) on a private virtual
# X display:
#   1. a match recorded in the window has horizon lines as it goes, and
#      replays as it was played, with its horizons and without them;
#   2. the recording fed through a pipe as it was played, with a pause the
#      test holds: the watch stands still short of how far the stream is
#      known and says the stream is late, plays on, ends by itself as the
#      match did, and its trace is the replay tool's of the script;
#   3. the same stream closed before its end: the watch holds where the
#      stream was known, says the stream ended, and ends with 7 when closed;
#      its frames are the match's up to there;
#   4. a window closed while the stream says nothing ends the watch at once;
#      a bad line of the stream is said in one line and ends it with 2.
# Usage: live_watch.sh GAME REPLAY_TOOL X11_PROBE
set -euo pipefail
game=$1
replay=$2
probe=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/window_session.sh"

said() { grep -qF -- "$1" "$work/game.err"; }
title_ends() { [[ $(xdotool getwindowname "$window" 2>/dev/null) == *"$1" ]]; }
# The game watching what `stream_feed.py SCRIPT PAUSE_MS $work ARGS...`
# writes into a pipe, traced into watch.jsonl.
start_live_watch() {
    rm -f "$work/paused" "$work/go" "$work/stream" "$work/watch.jsonl"
    mkfifo "$work/stream"
    python3 "$here/stream_feed.py" "$1" "$2" "$work" "${@:3}" >"$work/stream" &
    also_stop+=($!)
    "$game" --watch - --trace "$work/watch.jsonl" <"$work/stream" 2>"$work/game.err" &
    game_pid=$!
    wait_for 30 find_window || fail "no window appeared for the live watch"
}

# 1. A match recorded in the window.
start_game --record "$work/match.qvs" --trace "$work/window.jsonl"
wait_for 30 on_screen "$work/window.jsonl" title || fail "the title is not shown"
sleep 1
press space
wait_for 30 on_screen "$work/window.jsonl" play || fail "Space did not lead to the arena"
sleep 0.5
press Up 0.6
press h 0.6
sleep 1
press Escape
wait_for 30 on_screen "$work/window.jsonl" result || fail "Esc did not lead to the result screen"
sleep 1
end_from_result
expect_exit 0 "the recorded match"
horizons=$(grep -c ' horizon$' "$work/match.qvs" || true)
((horizons >= 20)) || fail "the recording has $horizons horizon lines"
"$replay" "$work/match.qvs" --trace "$work/replay.jsonl" || fail "the replay tool refused the recording"
cmp "$work/window.jsonl" "$work/replay.jsonl" || fail "the recording replays otherwise than it was played"
grep -v ' horizon$' "$work/match.qvs" >"$work/bare.qvs"
"$replay" "$work/bare.qvs" --trace "$work/bare.jsonl" || fail "the replay tool refused the bare recording"
cmp "$work/replay.jsonl" "$work/bare.jsonl" || fail "the recording replays otherwise without its horizons"
echo "ok: the recording has $horizons horizon lines and replays as played, with them and without"

# The pause falls in the middle of play, after the first drive key.
pause=$(awk '$2 == "down" && $3 == "up" { print $1 + 300; exit }' "$work/match.qvs")
[[ -n $pause ]] || fail "the recording has no drive key"

# 2. The recording as a live stream, paused in play.
start_live_watch "$work/match.qvs" "$pause"
wait_for 60 test -e "$work/paused" || fail "the stream did not reach its pause"
fed=$(cat "$work/paused")
wait_for 30 title_ends " - the stream is late" ||
    fail "the title does not say the stream is late: $(xdotool getwindowname "$window")"
held=$(last_frame "$work/watch.jsonl")
at=$(last_ms "$work/watch.jsonl")
awk -v t="$at" -v f="$fed" 'BEGIN { exit !(t != "" && t < f) }' || fail "the watch passed the stream: $at ms of $fed"
sleep 1
[[ $(last_frame "$work/watch.jsonl") == "$held" ]] || fail "the watch went on while the stream was late"
touch "$work/go"
wait_for 30 bash -c "! [[ \$(xdotool getwindowname $window 2>/dev/null) == *late ]]" ||
    fail "the title still says the stream is late"
expect_exit 0 "the live watch" 120
cmp "$work/watch.jsonl" "$work/replay.jsonl" ||
    fail "the live watch's trace differs from the replay's: $(diff "$work/watch.jsonl" "$work/replay.jsonl" | head -n 4)"
echo "ok: the live watch stood at $at ms while the stream, known to $fed ms, was late, and played the match as it was played"

# 3. The stream closed at the pause, without its end line.
start_live_watch "$work/match.qvs" "$pause" --cut
wait_for 60 said "the stream ended without its end line" || fail "the stream's end is not said"
fed=$(cat "$work/paused")
title_ends " - the stream ended" || fail "the title does not say the stream ended: $(xdotool getwindowname "$window")"
at=$(last_ms "$work/watch.jsonl")
awk -v t="$at" -v f="$fed" 'BEGIN { exit !(t != "" && t <= f) }' || fail "the watch passed the stream: $at ms of $fed"
frames=$(grep -c '^{"ms"' "$work/watch.jsonl")
cmp <(grep '^{"ms"' "$work/watch.jsonl") <(grep '^{"ms"' "$work/replay.jsonl" | head -n "$frames") ||
    fail "the cut stream's frames are not the match's"
running || fail "the held watch ended by itself"
xdotool key Escape
expect_exit 7 "the watch of a stream cut short"
echo "ok: a stream cut short is watched as far as it was known ($at ms of $fed), held, and ends with 7"

# 4. A stream that says nothing, and one with a mistake.
rm -f "$work/stream"
mkfifo "$work/stream"
sleep 60 >"$work/stream" &
also_stop+=($!)
"$game" --watch - <"$work/stream" 2>"$work/game.err" &
game_pid=$!
wait_for 30 find_window || fail "no window appeared for a silent stream"
wait_for 10 title_ends " - waiting for the stream" ||
    fail "the title does not say it waits: $(xdotool getwindowname "$window")"
"$probe" close "$window"
expect_closed 0 "the window closed while the stream says nothing" 10
echo "ok: a window waiting for a silent stream is closed at once"
status=0
printf 'start 07:00:00.00\n100 down space\n50 horizon\n' | "$game" --watch - >/dev/null 2>"$work/game.err" || status=$?
((status == 2)) || fail "a bad stream: exit code $status, expected 2"
[[ $(sed '/^-----/,/^-----/d; /^$/d' "$work/game.err") == \
    "quindravolex: standard input:3: time 50 is earlier than the event before it" ]] ||
    fail "a bad stream: $(cat "$work/game.err")"
echo "ok: a bad line of the stream is said in one line: $(cat "$work/game.err")"
