#!/usr/bin/env python3
"""Prints one line per figure from Google Benchmark JSON files: the median of
the measured value, the median of its floor, their ratio and the goal."""

import json
import sys

# name, benchmark, floor, unit, goal on the ratio (None: reported only).
# Ratios are value time over floor time: 1.0 means as fast as the floor.
FIGURES = [
    ("frame pass", "FramePass", "FramePassFloor", "pass", ("<=", 1.8)),
    ("DrawCar", "DrawCar/manual_time", "DrawCarFloor/manual_time", "pixel", None),
    ("DrawItem", "DrawItem/manual_time", "DrawItemFloor/manual_time", "pixel", None),
    ("DrawText", "DrawText", "DrawTextFloor", "glyph", None),
    ("CopyWords", "CopyWords", "CopyWordsFloor", "byte", ("<=", 1.2)),
    ("FillWords", "FillWords", "FillWordsFloor", "byte", ("<=", 1.2)),
]
REPLAY_GOAL = 3000.0


def medians(paths):
    runs = {}
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("aggregate_name") == "median":
                    runs[b["run_name"]] = b
                elif b.get("error_occurred"):
                    runs[b["run_name"]] = b
    return runs


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale


def per_unit(b, unit):
    """Time per unit in a readable scale."""
    t = seconds(b) / b.get("units", 1)
    for name, scale in (("ns", 1e-9), ("us", 1e-6), ("ms", 1e-3)):
        if t < 1000 * scale:
            return f"{t / scale:.3g} {name}/{unit}"
    return f"{t:.3g} s/{unit}"


def verdict(ratio, goal):
    if goal is None:
        return "(no goal)"
    op, limit = goal
    met = ratio <= limit if op == "<=" else ratio >= limit
    return f"goal {op} {limit:g}: {'met' if met else 'MISSED'}"


def main():
    runs = medians(sys.argv[1:])
    missing = False

    def get(name):
        nonlocal missing
        b = runs.get(name)
        if b is None or b.get("error_occurred"):
            missing = True
            print(f"{name}: {b['error_message'] if b else 'no result'}")
            return None
        return b

    repetitions = {b.get("repetitions") for b in runs.values()} - {None}
    count = ", ".join(str(r) for r in sorted(repetitions)) or "?"
    print(f"median of {count} repetitions, one core")
    for label, value_name, floor_name, unit, goal in FIGURES:
        value, floor = get(value_name), get(floor_name)
        if value is None or floor is None:
            continue
        ratio = seconds(value) / seconds(floor)
        print(f"{label:<12} {per_unit(value, unit):>16}   floor {per_unit(floor, unit):>16}"
              f"   ratio {ratio:6.2f}x   {verdict(ratio, goal)}")

    decode, copy = get("DecodeSheet"), get("DecodeSheetFloor")
    if decode and copy:
        rate = decode["units"] / seconds(decode)
        floor_rate = copy["units"] / seconds(copy)
        print(f"{'DecodeSheet':<12} {rate / 1e6:>11.0f} MB/s   floor {floor_rate / 1e6:>11.0f} MB/s"
              f"   ratio {seconds(decode) / seconds(copy):6.2f}x   (no goal; "
              f"{decode['units']:.0f} bytes of pixels)")

    replay = get("Replay/real_time")
    if replay:
        speed = replay["virtual_seconds"] / seconds(replay)
        print(f"{'replay':<12} {replay['virtual_seconds']:.1f} virtual s in {seconds(replay) * 1e3:.1f} ms"
              f"   floor real time (1x)   {speed:6.0f}x real time   "
              f"{verdict(speed, ('>=', REPLAY_GOAL))}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
