# SPDX-License-Identifier: GPL-2.0-or-later
"""The key script a host page streams of its match, checked line by line.

A stream is whole lines of the match's key script as the game records an
online match: its start line, then the keys the two players may press going
down and up, horizon lines ("every event before this time is given") and at
last the end line. Times are milliseconds written as the game writes them
and never go back; an event is never before the horizon already given; the
stream is never known further ahead than the time it has been played, and a
few seconds more, nor has more lines than LINES_PER_SECOND over that time. A start line begins the next match (the two players
played again), ending the one before if its end line never came. Anything else is refused in one
sentence, and the stream stops there.
"""

import re
import time
from typing import Callable, NamedTuple, Optional

from live_matches import Refused

KEYS = {"esc", "space", "enter", "up", "down", "left", "right", "h", "j", "a", "s"}
START = re.compile(r"start ([01]?[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\.[0-9]{2}")
EVENT = re.compile(r"([0-9]{1,10})(?:\.([0-9]{1,6}))? (down|up|horizon|end)(?: ([a-z]+))?")
LATEST = 1_000_000_000 * 1_000_000  # nanoseconds: the latest time a key script may name
AHEAD_SECONDS = 10.0  # how far a stream may be known past the time it has been played
LINES_PER_SECOND = 200  # a match's keys and horizons come a few dozen a second

MALFORMED = "that is not the key script of a match"
BACKWARD = "the stream's times went back"
AHEAD = "the stream ran ahead of the time its match has been played"
TOO_BUSY = "the stream has more lines than a match is played with"
NOT_STARTED = "the stream has no start line"
OVER = "the stream goes on after its end line"


class Piece(NamedTuple):
    begins: bool  # a start line opens a new match
    text: str  # the start, event and end lines, horizon lines left out
    horizon: Optional[int]  # the latest horizon, in nanoseconds
    ended: bool


def nanoseconds(whole: str, fraction: Optional[str]) -> int:
    return int(whole) * 1_000_000 + int((fraction or "").ljust(6, "0"))


def horizon_line(when: int) -> str:
    """A horizon line as the game writes times: milliseconds, then as many
    decimals as it takes."""
    whole, fraction = divmod(when, 1_000_000)
    return f"{whole}.{fraction:06d}".rstrip("0").rstrip(".") + " horizon\n"


class StreamCheck:
    """One host's stream, read piece by piece."""

    def __init__(self, clock: Callable[[], float] = time.monotonic):
        self.clock = clock
        self.begun_at: Optional[float] = None  # when the current match's start line came
        self.ended = True  # no match streamed yet
        self.last = 0  # the latest event's time, or the horizon
        self.horizon: Optional[int] = None
        self.lines = 0  # of the current match

    def read(self, text: str) -> Piece:
        if text and not text.endswith("\n"):
            raise Refused(MALFORMED)
        kept: list[str] = []
        begins = ends = False
        for line in text.split("\n")[:-1]:
            if START.fullmatch(line):
                # A match's start line comes first in its message.
                if kept:
                    raise Refused(MALFORMED)
                begins, self.ended, self.last, self.horizon, self.lines = True, False, 0, None, 0
                self.begun_at = self.clock()
                kept.append(line + "\n")
                continue
            event = EVENT.fullmatch(line)
            if event is None:
                raise Refused(MALFORMED)
            if self.ended:
                raise Refused(NOT_STARTED if self.begun_at is None else OVER)
            whole, fraction, action, key = event.groups()
            when = nanoseconds(whole, fraction)
            if (key is None) != (action in ("horizon", "end")) or (key is not None and key not in KEYS):
                raise Refused(MALFORMED)
            if when > LATEST:
                raise Refused(MALFORMED)
            if when < self.last:
                raise Refused(BACKWARD)
            assert self.begun_at is not None
            played = self.clock() - self.begun_at + AHEAD_SECONDS
            if when > played * 1e9:
                raise Refused(AHEAD)
            self.lines += 1
            if self.lines > played * LINES_PER_SECOND:
                raise Refused(TOO_BUSY)
            self.last = when
            if action == "horizon":
                self.horizon = when
                continue
            kept.append(line + "\n")
            # Times never go back, so no event comes before this one: the
            # horizon written after the piece is never behind its last event.
            self.horizon = when
            if action == "end":
                self.ended = ends = True
        return Piece(begins, "".join(kept), self.horizon, ends)
