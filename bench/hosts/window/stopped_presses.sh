#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Measures what a stop of the game (SIGSTOP) does to the presses it overlaps:
# Left is held 100 to 300 ms by XTest, PRESSES times in a row, each press
# overlapped somewhere by a 200 ms stop of the game, the game on one core.
# The game's recording says how long the machine saw each press held:
# lost (0 ms), shorter than a frame (1/70 s), kept less than half of its
# hold, kept whole (to the display's millisecond stamps), against the hold
# the press was given.
#
# Usage: bench/hosts/window/stopped_presses.sh [GAME] [PRESSES]
#   GAME defaults to build/src/quindravolex, PRESSES to 100.
set -euo pipefail
game=${1:-build/src/quindravolex}
presses=${2:-100}
[[ -x $game ]] || { echo "build quindravolex first (no $game)" >&2; exit 2; }
source "$(dirname "$0")/../../../tests/support/window_session.sh"
shown() { grep -q "\"screen\":\"$1\"" "$work/trace" 2>/dev/null; }

launch=(taskset -c "$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')")
start_game --trace "$work/trace" --record "$work/match.qvs"
wait_for 10 shown title || fail "the title is not shown"
press space
wait_for 10 shown play || fail "play did not start"
sleep 0.5

# Each press: its hold, and where the stop begins against the keydown
# (from 190 ms before it to 10 ms before the keyup), run on their moments.
python3 - "$game_pid" "$presses" "$work/holds" <<'PLAY'
import os, random, signal, subprocess, sys, time
pid, presses, holds = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
random.seed(presses)
with open(holds, "w") as out:
    for _ in range(presses):
        hold = random.uniform(0.1, 0.3)
        stop = random.uniform(-0.19, hold - 0.01)
        steps = sorted([(0, "down"), (hold, "up"), (stop, "stop"), (stop + 0.2, "go")])
        begin = time.monotonic() - steps[0][0]
        for at, what in steps:
            time.sleep(max(0.0, begin + at - time.monotonic()))
            if what in ("down", "up"):
                subprocess.run(["xdotool", "key" + what, "Left"], check=True)
            else:
                os.kill(pid, signal.SIGSTOP if what == "stop" else signal.SIGCONT)
        out.write(f"{hold * 1000:.3f}\n")
        time.sleep(0.4)
PLAY
sleep 0.5
kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=

awk '$2 == "down" && $3 == "left" { d = $1 } $2 == "up" && $3 == "left" { printf "%.3f\n", $1 - d }' \
    "$work/match.qvs" >"$work/kept"
paste "$work/holds" "$work/kept" | awk -v n="$presses" '
    { ++pairs; if ($2 == 0) ++lost; if ($2 < 1000 / 70) ++short; if ($2 < $1 / 2) ++half; if ($2 >= $1 - 2) ++whole }
    END {
        printf "%d presses overlapped by a 200 ms stop, %d recorded\n", n, pairs
        printf "lost (0 ms): %d; shorter than a frame: %d; kept less than half: %d; kept whole: %d\n",
            lost, short, half, whole
    }'
