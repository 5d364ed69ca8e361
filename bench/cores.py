#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Cores for bench/run, from the kernel's per-core counters (/proc/stat).

  cores.py idle                  prints the core this process may use that was
                                 the least busy over one second
  cores.py run CORE NOTE -- CMD  runs CMD pinned to CORE and appends to the file
                                 NOTE how much of that core other work took
                                 meanwhile (its busy time less CMD's own, and
                                 the time the hypervisor took from it)

A figure is not to be trusted when other work took more than TOO_BUSY of the
core while it was measured: bench/run says so beside the figures."""

import os
import subprocess
import sys
import time

TOO_BUSY = 0.05


def core_times():
    """Per core: (busy, steal) in clock ticks since boot."""
    times = {}
    with open("/proc/stat") as f:
        for line in f:
            name, *fields = line.split()
            if name.startswith("cpu") and name[3:].isdigit():
                v = [int(x) for x in fields]
                idle = v[3] + v[4]  # idle and waiting for I/O
                steal = v[7] if len(v) > 7 else 0
                times[int(name[3:])] = (sum(v[:8]) - idle - steal, steal)
    return times


def idle_core():
    allowed = sorted(os.sched_getaffinity(0))
    before = core_times()
    time.sleep(1)
    after = core_times()
    return min(allowed, key=lambda c: (after[c][0] - before[c][0] + after[c][1] - before[c][1], -c))


def run(core, note, command):
    tick = os.sysconf("SC_CLK_TCK")
    before, start = core_times(), time.monotonic()
    child = subprocess.Popen(command, preexec_fn=lambda: os.sched_setaffinity(0, {core}))
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    after = core_times()
    busy = (after[core][0] - before[core][0]) / tick - (usage.ru_utime + usage.ru_stime)
    steal = (after[core][1] - before[core][1]) / tick
    others = max(0.0, busy + steal) / wall if wall > 0 else 0.0
    name = os.path.basename(command[1] if "python" in command[0] and len(command) > 1 else command[0])
    # The counters move in clock ticks: a short run is not called busy on a
    # tick or two of its own that the kernel happened to count elsewhere.
    busy_enough = max(0.0, busy + steal) > 2 / tick
    verdict = "TOO BUSY TO TRUST" if others > TOO_BUSY and busy_enough else "quiet enough"
    with open(note, "a") as f:
        f.write(f"{name}: other work took {others:.1%} of core {core} over {wall:.1f} s"
                f" ({steal / wall if wall > 0 else 0:.1%} taken by the hypervisor): {verdict}\n")
    return os.waitstatus_to_exitcode(status)


def main(argv):
    if argv[1:] == ["idle"]:
        print(idle_core())
        return 0
    if len(argv) > 5 and argv[1] == "run" and argv[4] == "--":
        return run(int(argv[2]), argv[3], argv[5:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
