#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""A/B of two replay tools on one key script, on the core this process runs
on (bench/run pins it): ROUNDS rounds, each running both once, the order
turned every round, so that both meet the same machine. Prints each tool's
virtual seconds per wall second (the script's last event taken as the end of
the run) and the ratio of the two, round by round, min / median / max.

  ab_replay.py BEFORE AFTER SCRIPT ROUNDS"""

import subprocess
import sys
import time

from report import spread


def last_event_seconds(script):
    last = 0.0
    with open(script) as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words and words[0][0].isdigit():
                last = float(words[0]) / 1000
    return last


def timed(tool, script):
    start = time.perf_counter()
    subprocess.run([tool, script], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    before, after, script, rounds = argv[1], argv[2], argv[3], int(argv[4])
    virtual = last_event_seconds(script)
    timed(before, script)  # both once, unmeasured, so files and caches are warm
    timed(after, script)
    times = {before: [], after: []}
    for r in range(rounds):
        for tool in (before, after) if r % 2 == 0 else (after, before):
            times[tool].append(timed(tool, script))
    speed = {tool: [virtual / t for t in ts] for tool, ts in times.items()}
    ratios = [b / a for a, b in zip(times[after], times[before])]
    print(f"replay tool, {virtual:.0f} virtual s, {rounds} rounds A/B; before {before}")
    print(f"  before {spread(speed[before], '{:.0f}x')} real time, after {spread(speed[after], '{:.0f}x')};"
          f" after is {spread(ratios, '{:.2f}x')} as fast")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
