#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""shown_figures.py on a small match written here: a press and its effect,
a correction that moves the other car, the stats, traces that differ."""

from __future__ import annotations

import json
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import shown_figures  # noqa: E402


def frame(ms: float, number: int, car1: tuple[int, int, int], car2: tuple[int, int, int]) -> str:
    cars = [{"x": x, "y": y, "heading": h, "forward": 0, "energy": 128, "score": 0} for x, y, h in (car1, car2)]
    return json.dumps({"ms": ms, "frame": number, "screen": "play", "cars": cars, "ticks": 0})


class ShownFigures(unittest.TestCase):
    def match(self, folder: Path, trace2: str) -> shown_figures.Figures:
        still, other = (50, 150, 0), (260, 10, 10)
        (folder / "keys-1.qvs").write_text("start 12:00:00.00\n1000 down left\n1100 down up\n1200 up left\n")
        shown = [
            frame(900, 10, still, other),
            frame(950, 11, still, other),
            frame(1010, 12, still, other),
            frame(1040, 13, (50, 150, 23), other),  # Left acts here
            frame(1040, 13, (50, 150, 23), (263, 14, 10)),  # played again: car 2 was 5 px elsewhere
            frame(1070, 14, (50, 150, 22), (263, 14, 10)),
        ]
        (folder / "shown-1.jsonl").write_text("\n".join(shown) + '\n{"end":{"ms":1100}}\n')
        (folder / "stats-1.json").write_text(
            json.dumps({"wall_s": 30, "stalls": 3, "longest_stall_ms": 12.5, "corrections": 3,
                        "played_again": [0, 2, 1], "exit": 0}))
        (folder / "trace-1.jsonl").write_text(shown[0] + "\n")
        (folder / "trace-2.jsonl").write_text(trace2)
        figures = shown_figures.Figures()
        shown_figures.add_match(folder, figures)
        return figures

    def test_figures_of_one_side(self) -> None:
        with tempfile.TemporaryDirectory() as work:
            figures = self.match(Path(work), frame(900, 10, (50, 150, 0), (260, 10, 10)) + "\n")
        self.assertEqual(figures.sides, 1)
        # Only the first press counts: Up came while Left was held.
        self.assertEqual(len(figures.delays), 1)
        self.assertAlmostEqual(figures.delays[0], 40 / shown_figures.TICK_MS)
        self.assertEqual(figures.other_jumps, [5.0])
        self.assertEqual(figures.own_jumps, [0.0])
        self.assertEqual(figures.corrections, 3)
        self.assertEqual(figures.played_again, [1, 1, 2])
        self.assertAlmostEqual(figures.minutes, 0.5)
        self.assertEqual((figures.stalls, figures.longest_stall_ms), (3, 12.5))
        self.assertEqual((figures.disagreements, figures.unequal_traces), (0, 0))
        table = shown_figures.summary(figures)
        self.assertEqual(table["corrections a minute"], "6.0")
        self.assertEqual(table["jump of the other car at a correction, px"],
                         "max 5.0; moved in 1 of 1 frames shown again, median of those 5.0")

    def test_traces_that_differ_are_counted(self) -> None:
        with tempfile.TemporaryDirectory() as work:
            figures = self.match(Path(work), frame(900, 10, (51, 150, 0), (260, 10, 10)) + "\n")
        self.assertEqual(figures.unequal_traces, 1)


if __name__ == "__main__":
    unittest.main()
