#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes a key script to standard output as a live match streams it: each
line once the wall clock reaches its time (from the first line on), flushed
at once. Before the first line timed after PAUSE_MS it writes the last time
it gave to DIR/paused, then waits for DIR/go (30 s at most; the wait is not
counted) or, with --cut, stops there, the stream closed without its end.

Usage: stream_feed.py SCRIPT PAUSE_MS DIR [--cut]"""

import os
import sys
import time


def line_time(line):
    try:
        return float(line.split()[0])
    except (IndexError, ValueError):
        return None


def main():
    script, pause_ms, folder = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    cut = "--cut" in sys.argv[4:]
    with open(script, encoding="utf-8") as f:
        lines = f.readlines()
    begun = time.monotonic()
    fed = 0.0
    paused = False
    out = sys.stdout
    try:
        for line in lines:
            when = line_time(line)
            if when is not None and when > pause_ms and not paused:
                paused = True
                with open(os.path.join(folder, "paused.tmp"), "w", encoding="utf-8") as flag:
                    flag.write(f"{fed}\n")
                os.rename(os.path.join(folder, "paused.tmp"), os.path.join(folder, "paused"))
                if cut:
                    return
                stopped = time.monotonic()
                while not os.path.exists(os.path.join(folder, "go")) and time.monotonic() - stopped < 30:
                    time.sleep(0.02)
                begun += time.monotonic() - stopped
            if when is not None:
                delay = begun + when / 1000 - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                fed = max(fed, when)
            out.write(line)
            out.flush()
    except BrokenPipeError:
        pass


if __name__ == "__main__":
    main()
