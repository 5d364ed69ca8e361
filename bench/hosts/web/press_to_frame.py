#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""How long each own key takes to reach the screen, in online matches.

  press_to_frame.py MATCH_FOLDER...

The folders are those tests/hosts/net/shown_figures.py reads (keys-N.qvs,
shown-N.jsonl, recording.qvs). For every key a side's player pressed during
play, its stamp is the recording's first event of that key and way at or
after the press, not taken by an earlier press: the machine time it acts at
on both sides. Two figures, in ticks of the game's timer:
- acts after: from the press to its stamp (the input delay the key had);
- first frame: from the press to the first frame shown from the stamp on,
  the first frame the side computed with the key (whether the car's place
  or heading shows it yet is the game's own answer, the same at one
  keyboard).
At one keyboard both are the key's own frame: a key acts at once, and the
next frame shows it.
"""

from __future__ import annotations

import json
import statistics
import sys
from pathlib import Path

TICK_MS = 34090 * 1000 / 1193180


def key_lines(path: Path) -> list[tuple[float, str, str]]:
    lines: list[tuple[float, str, str]] = []
    for line in path.read_text().splitlines():
        words = line.split()
        if len(words) == 3 and words[1] in ("down", "up"):
            lines.append((float(words[0]), words[1], words[2]))
    return lines


def play_frames(path: Path) -> list[float]:
    times: list[float] = []
    for line in path.read_text().splitlines():
        item = json.loads(line)
        if "frame" in item and item["screen"] == "play":
            times.append(float(item["ms"]))
    return times


def side(folder: Path, player: int) -> tuple[list[float], list[float]]:
    presses = key_lines(folder / f"keys-{player}.qvs")
    recorded = key_lines(folder / "recording.qvs")
    shown = play_frames(folder / f"shown-{player}.jsonl")
    acts: list[float] = []
    first: list[float] = []
    if not shown:
        return acts, first
    taken: set[int] = set()
    for at, way, key in presses:
        match = next((i for i, (when, w, k) in enumerate(recorded)
                      if i not in taken and k == key and w == way and when >= at - 1e-3), None)
        if match is None:
            continue
        taken.add(match)
        stamp = recorded[match][0]
        if not shown[0] <= stamp <= shown[-1]:
            continue  # not in play
        acts.append((stamp - at) / TICK_MS)
        first.append((next(t for t in shown if t >= stamp) - at) / TICK_MS)
    return acts, first


def spread(values: list[float]) -> str:
    if not values:
        return "none"
    ordered = sorted(values)
    p90 = ordered[min(len(ordered) - 1, len(ordered) * 9 // 10)]
    return f"median {statistics.median(values):.2f}, p90 {p90:.2f}, max {max(values):.2f} ({len(values)})"


def main(folders: list[str]) -> int:
    if not folders:
        print("usage: press_to_frame.py MATCH_FOLDER...", file=sys.stderr)
        return 2
    acts: list[float] = []
    first: list[float] = []
    for folder in folders:
        for player in (1, 2):
            a, f = side(Path(folder), player)
            acts += a
            first += f
    print(f"{'own key acts after its press, ticks':<58}  {spread(acts)}")
    print(f"{'press to the first frame shown with it, ticks':<58}  {spread(first)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
