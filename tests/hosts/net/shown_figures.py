#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The figures of online matches, from what each side pressed and showed.

  shown_figures.py [--json] MATCH_FOLDER...

Each MATCH_FOLDER holds, for each side N (1 for player 1, 2 for player 2):
  keys-N.qvs      the keys that side's player pressed, at the machine times
                  they were pressed (a key script: "T down KEY", "T up KEY")
  shown-N.jsonl   the trace of the frames that side showed (--shown-trace,
                  or the page's shown trace): after a correction the frame the
                  replay drew comes again with its number
and, where there are:
  trace-N.jsonl   its trace of the confirmed frames (--trace)
  stats-N.json    one JSON object: wall_s, stalls, longest_stall_ms,
                  corrections, played_again (how many corrections played 0,
                  1, 2... ticks again), exit
  recording.qvs   the match's recording, both players' keys as the match
                  applied them
  replayed.jsonl  the replay tool's trace of the recording

Figures, over every side of every match:
- disagreements (a side that ended with 5), matches whose confirmed traces
  differ between the sides or from the replay;
- the delay from a key's press to its first effect in the frames shown, in
  ticks of the game: for every press of a driving key of the side's own car
  while none of its other driving keys is held and the car stood still, the
  first frame shown from the press on in which the car stands elsewhere or
  turned; beside it the same at one keyboard, the recording's keys in the
  replay's frames;
- corrections a minute (stats, else the frames shown again), the ticks played
  again per correction (stats), the largest jump of a car on screen at a
  correction (the distance in pixels between where a frame showed a car and
  where the same frame played again shows it), the own car's apart;
- stalls a minute and the longest (stats).
"""

from __future__ import annotations

import argparse
import json
import math
import statistics
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any

TICK_MS = 34090 * 1000 / 1193180
DRIVING_KEYS = {1: ("up", "down", "left", "right"), 2: ("h", "j", "a", "s")}
# A press whose effect is not seen within this long (a car pressed against
# the arena's edge) counts for nothing.
EFFECT_LIMIT_MS = 1000.0


@dataclass
class Frame:
    ms: float
    number: int
    screen: str
    cars: list[tuple[int, int, int]]  # x, y, heading


@dataclass
class Press:
    ms: float
    down: bool
    key: str


@dataclass
class Figures:
    sides: int = 0
    matches: int = 0
    disagreements: int = 0
    unequal_traces: int = 0
    minutes: float = 0.0
    delays: list[float] = field(default_factory=list)  # ticks
    one_keyboard: list[float] = field(default_factory=list)
    corrections: int = 0
    played_again: list[int] = field(default_factory=list)  # ticks, a correction each
    other_jumps: list[float] = field(default_factory=list)  # pixels
    own_jumps: list[float] = field(default_factory=list)
    stalls: int = 0
    longest_stall_ms: float = 0.0
    stats_sides: int = 0


def read_frames(path: Path) -> list[Frame]:
    frames: list[Frame] = []
    for line in path.read_text().splitlines():
        item: dict[str, Any] = json.loads(line)
        if "frame" not in item:
            continue  # the end line
        cars = [(int(c["x"]), int(c["y"]), int(c["heading"])) for c in item["cars"]]
        frames.append(Frame(float(item["ms"]), int(item["frame"]), str(item["screen"]), cars))
    return frames


def read_presses(path: Path) -> list[Press]:
    presses: list[Press] = []
    for line in path.read_text().splitlines():
        words = line.split()
        if len(words) == 3 and words[1] in ("down", "up"):
            presses.append(Press(float(words[0]), words[1] == "down", words[2]))
    return presses


def read_stats(path: Path) -> dict[str, Any] | None:
    if not path.exists():
        return None
    stats: dict[str, Any] = json.loads(path.read_text())
    return stats


def distance(a: tuple[int, int, int], b: tuple[int, int, int]) -> float:
    return math.hypot(a[0] - b[0], a[1] - b[1])


def press_delays(player: int, presses: list[Press], shown: list[Frame]) -> list[float]:
    """Ticks from each clean press of the own car's driving keys to its first effect shown."""
    car = player - 1
    own = DRIVING_KEYS[player]
    held: set[str] = set()
    delays: list[float] = []
    at = 0  # the first frame shown at or after the press
    for press in presses:
        if press.key not in own:
            continue
        if not press.down:
            held.discard(press.key)
            continue
        clean = not held
        held.add(press.key)
        if not clean:
            continue
        while at < len(shown) and shown[at].ms < press.ms:
            at += 1
        if at < 2 or at >= len(shown):
            continue
        before, earlier = shown[at - 1], shown[at - 2]
        if before.screen != "play" or earlier.screen != "play" or before.cars[car] != earlier.cars[car]:
            continue  # not in play, or the car was moving already
        for frame in shown[at:]:
            if frame.ms - press.ms > EFFECT_LIMIT_MS or frame.screen != "play":
                break
            if frame.cars[car] != before.cars[car]:
                delays.append((frame.ms - press.ms) / TICK_MS)
                break
    return delays


def jumps(player: int, shown: list[Frame]) -> tuple[list[float], list[float], int]:
    """The other car's and the own car's jumps at every frame shown again, and how many there were."""
    last_of: dict[int, Frame] = {}
    other: list[float] = []
    own: list[float] = []
    again = 0
    previous = -1
    for frame in shown:
        if frame.number <= previous and frame.number in last_of:
            again += 1
            before = last_of[frame.number]
            for car in range(len(frame.cars)):
                moved = distance(before.cars[car], frame.cars[car])
                (own if car == player - 1 else other).append(moved)
        last_of[frame.number] = frame
        previous = frame.number
    return other, own, again


def add_match(folder: Path, figures: Figures) -> None:
    figures.matches += 1
    traces: list[str] = []
    for player in (1, 2):
        trace = folder / f"trace-{player}.jsonl"
        if trace.exists():
            traces.append(trace.read_text())
        shown_path = folder / f"shown-{player}.jsonl"
        keys_path = folder / f"keys-{player}.qvs"
        if not shown_path.exists() or not keys_path.exists():
            continue
        figures.sides += 1
        shown = read_frames(shown_path)
        figures.delays += press_delays(player, read_presses(keys_path), shown)
        other, own, again = jumps(player, shown)
        figures.other_jumps += other
        figures.own_jumps += own
        stats = read_stats(folder / f"stats-{player}.json")
        play = [f.ms for f in shown if f.screen == "play"]
        if stats is None:
            figures.corrections += again
            figures.minutes += (max(play) - min(play)) / 60000 if play else 0.0
            continue
        figures.stats_sides += 1
        figures.minutes += float(stats.get("wall_s", 0.0)) / 60
        figures.corrections += int(stats.get("corrections", again))
        for ticks, count in enumerate(stats.get("played_again", [])):
            figures.played_again += [ticks] * int(count)
        figures.stalls += int(stats.get("stalls", 0))
        figures.longest_stall_ms = max(figures.longest_stall_ms, float(stats.get("longest_stall_ms", 0.0)))
        if int(stats.get("exit", 0)) == 5:
            figures.disagreements += 1
    replayed = folder / "replayed.jsonl"
    if replayed.exists():
        traces.append(replayed.read_text())
        recording = folder / "recording.qvs"
        if recording.exists():
            frames = read_frames(replayed)
            for player in (1, 2):
                figures.one_keyboard += press_delays(player, read_presses(recording), frames)
    if len(set(traces)) > 1:
        figures.unequal_traces += 1


def spread(values: list[float] | list[int], digits: int = 1) -> str:
    if not values:
        return "none"
    return f"median {statistics.median(values):.{digits}f}, max {max(values):.{digits}f} ({len(values)})"


def moved(values: list[float]) -> str:
    """The largest of the jumps, and how many of the frames shown again moved the car at all."""
    if not values:
        return "none"
    nonzero = [v for v in values if v > 0]
    typical = f", median of those {statistics.median(nonzero):.1f}" if nonzero else ""
    return f"max {max(values):.1f}; moved in {len(nonzero)} of {len(values)} frames shown again{typical}"


def summary(figures: Figures) -> dict[str, str]:
    def per_minute(count: int) -> str:
        return f"{count / figures.minutes:.1f}" if figures.minutes > 0 else "n/a"

    return {
        "matches, sides": f"{figures.matches}, {figures.sides}",
        "minutes played (all sides)": f"{figures.minutes:.1f}",
        "disagreements": str(figures.disagreements),
        "matches whose confirmed traces differ": str(figures.unequal_traces),
        "press to first effect shown, ticks": spread(figures.delays, 2),
        "the same at one keyboard (the recording replayed), ticks": spread(figures.one_keyboard, 2),
        "corrections a minute": per_minute(figures.corrections),
        "ticks played again per correction": spread(figures.played_again, 0),
        "jump of the other car at a correction, px": moved(figures.other_jumps),
        "jump of the own car at a correction, px": moved(figures.own_jumps),
        "stalls a minute": per_minute(figures.stalls) if figures.stats_sides else "n/a",
        "longest stall, ms": f"{figures.longest_stall_ms:.1f}" if figures.stats_sides else "n/a",
    }


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description="The figures of online matches from their shown traces.")
    parser.add_argument("--json", action="store_true", help="print the figures as one JSON object")
    parser.add_argument("folders", nargs="+", type=Path, metavar="MATCH_FOLDER")
    args = parser.parse_args(argv)
    figures = Figures()
    for folder in args.folders:
        add_match(folder, figures)
    table = summary(figures)
    if args.json:
        print(json.dumps(table))
    else:
        width = max(len(name) for name in table)
        for name, value in table.items():
            print(f"{name:<{width}}  {value}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
