#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Prints one line per figure from Google Benchmark JSON files: the measured
value and its floor (medians), and the ratio of the two taken repetition by
repetition, its minimum, median and maximum, against the goal. bench/run
runs a figure's repetitions interleaved with its floor's in one program, so
each pair of repetitions shares whatever else the machine was doing."""

import json
import sys

# name, benchmark, floor, unit, goal on the ratio (None: reported only).
# Ratios are value time over floor time: 1.0 means as fast as the floor.
FIGURES = [
    ("frame pass", "FramePass", "FramePassFloor", "pass", ("<=", 1.8)),
    ("replay", "Replay/real_time", "ReplayFloor/real_time", "frame", ("<=", 1.5)),
    ("DrawCar", "DrawCar/manual_time", "DrawCarFloor/manual_time", "pixel", None),
    ("DrawItem", "DrawItem/manual_time", "DrawItemFloor/manual_time", "pixel", None),
    ("DrawText", "DrawText", "DrawTextFloor", "glyph", None),
    ("CopyWords", "CopyWords", "CopyWordsFloor", "byte", ("<=", 1.2)),
    ("FillWords", "FillWords", "FillWordsFloor", "byte", ("<=", 1.2)),
]


def repetitions(paths):
    """Each benchmark's runs in repetition order, or its error."""
    runs = {}
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("error_occurred"):
                    runs[b["run_name"]] = b
                elif b.get("run_type") == "iteration":
                    runs.setdefault(b["run_name"], []).append(b)
    for name, reps in runs.items():
        if isinstance(reps, list):
            reps.sort(key=lambda b: b.get("repetition_index", 0))
    return runs


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def spread(values, fmt):
    """min / median / max of VALUES, each as FMT formats it."""
    return " / ".join(fmt.format(v) for v in (min(values), median(values), max(values)))


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale


def per_unit(reps, unit):
    """The median time per unit in a readable scale."""
    t = median(seconds(b) / b.get("units", 1) for b in reps)
    for name, scale in (("ns", 1e-9), ("us", 1e-6), ("ms", 1e-3)):
        if t < 1000 * scale:
            return f"{t / scale:.3g} {name}/{unit}"
    return f"{t:.3g} s/{unit}"


def ratios(values, floors):
    """Value over floor, repetition by repetition."""
    return [seconds(v) / seconds(f) for v, f in zip(values, floors)]


def verdict(ratio, goal):
    if goal is None:
        return "(no goal)"
    op, limit = goal
    met = ratio <= limit if op == "<=" else ratio >= limit
    return f"goal {op} {limit:g}: {'met' if met else 'MISSED'}"


def main():
    runs = repetitions(sys.argv[1:])
    missing = False

    def get(name):
        nonlocal missing
        reps = runs.get(name)
        if not isinstance(reps, list):
            missing = True
            print(f"{name}: {reps['error_message'] if reps else 'no result'}")
            return None
        return reps

    counts = {len(reps) for reps in runs.values() if isinstance(reps, list)}
    count = ", ".join(str(c) for c in sorted(counts)) or "?"
    print(f"{count} repetitions interleaved with the floor's, one core; ratio min / median / max")
    for label, value_name, floor_name, unit, goal in FIGURES:
        value, floor = get(value_name), get(floor_name)
        if value is None or floor is None:
            continue
        r = ratios(value, floor)
        print(f"{label:<12} {per_unit(value, unit):>16}   floor {per_unit(floor, unit):>16}"
              f"   ratio {spread(r, '{:.2f}x')}   {verdict(median(r), goal)}")

    decode, copy = get("DecodeSheet"), get("DecodeSheetFloor")
    if decode and copy:
        rate = median(b["units"] / seconds(b) for b in decode)
        floor_rate = median(b["units"] / seconds(b) for b in copy)
        print(f"{'DecodeSheet':<12} {rate / 1e6:>11.0f} MB/s   floor {floor_rate / 1e6:>11.0f} MB/s"
              f"   ratio {spread(ratios(decode, copy), '{:.2f}x')}   (no goal; "
              f"{decode[0]['units']:.0f} bytes of pixels)")

    replay = runs.get("Replay/real_time")
    if isinstance(replay, list):
        speeds = [b["virtual_seconds"] / seconds(b) for b in replay]
        print(f"{'':<12} the replay: {replay[0]['virtual_seconds']:.1f} virtual s in "
              f"{median(seconds(b) for b in replay) * 1e3:.1f} ms, {spread(speeds, '{:.0f}x')} real time")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
