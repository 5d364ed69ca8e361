# SPDX-License-Identifier: GPL-2.0-or-later
"""Matches being played, kept for the people who watch them.

A match's host page streams the match's key script as it is confirmed: whole
lines, and a horizon (the machine time, in nanoseconds, before which every
event is in the script). Watchers come by a watch code of their own, which
is unrelated to the room's code: it lets its holder read the script and
nothing else. A watcher gets the script so far at once, then every piece as
it comes, with the horizon and how many watch. A match that ended stays
readable for KEPT_SECONDS, then is forgotten.

LiveMatches is the interface the server's sockets use; MemoryMatches keeps
everything in this process. Every call is a coroutine, so that a store shared
by several processes can stand behind the same calls. A listener is called
for each update of its match and must not wait: it queues what it got, or
lets its watcher go.
"""

import secrets
import time
from typing import Callable, NamedTuple, Optional

KEPT_SECONDS = 600.0  # a match that ended stays watchable this long
SCRIPT_LIMIT = 2 * 1024 * 1024  # a script's characters: hours of play at a few hundred a second
WATCHERS_PER_MATCH = 5000

NO_MATCH = "no match is being played with this watch code: it may have ended more than 10 minutes ago"
MATCH_FULL = "this match has as many watchers as the server takes"
TOO_LONG = "this match's stream is longer than the server keeps"


class Update(NamedTuple):
    text: str  # the script's lines since the last update, horizon lines left out
    horizon: Optional[int]  # nanoseconds; none before the host sent one
    watchers: int
    ended: bool


Listener = Callable[[Update], None]


class Refused(Exception):
    def __init__(self, reason: str):
        super().__init__(reason)
        self.reason = reason


def new_watch_code() -> str:
    """128 random bits, in 22 URL-safe characters: never guessed, and nothing
    to do with the room's code."""
    return secrets.token_urlsafe(16)


class LiveMatches:
    """The store behind the sockets. Raises Refused with a sentence a watcher
    or a host is shown."""

    async def open(self) -> str:
        """A new match, nothing streamed yet; its watch code."""
        raise NotImplementedError

    async def append(self, code: str, text: str, horizon: int) -> int:
        """More of the match's script (whole lines, maybe none) and its new
        horizon, to every watcher; how many watch now."""
        raise NotImplementedError

    async def end(self, code: str, text: str = "") -> None:
        """The match is over: its last lines (an end line, or nothing when it
        was cut short) go out, and it is kept a while for late watchers."""
        raise NotImplementedError

    async def watch(self, code: str, listener: Listener) -> Update:
        """A new watcher: the whole script so far; the listener then hears
        every update until the match ends or it is let go."""
        raise NotImplementedError

    async def unwatch(self, code: str, listener: Listener) -> None:
        """The watcher left (also after the match ended, or was forgotten)."""
        raise NotImplementedError

    async def sweep(self) -> None:
        """Forgets the matches that ended more than KEPT_SECONDS ago."""
        raise NotImplementedError


class Match:
    def __init__(self) -> None:
        self.pieces: list[str] = []
        self.size = 0
        self.horizon: Optional[int] = None
        self.listeners: dict[Listener, None] = {}  # in the order they came
        self.ended_at: Optional[float] = None

    def script(self) -> str:
        if len(self.pieces) > 1:
            self.pieces = ["".join(self.pieces)]
        return self.pieces[0] if self.pieces else ""

    def tell(self, text: str) -> None:
        update = Update(text, self.horizon, len(self.listeners), self.ended_at is not None)
        for listener in list(self.listeners):
            listener(update)


class MemoryMatches(LiveMatches):
    def __init__(self, watchers_per_match: int = WATCHERS_PER_MATCH,
                 clock: Callable[[], float] = time.monotonic):
        self.watchers_per_match = watchers_per_match
        self.clock = clock
        self.matches: dict[str, Match] = {}

    def _live(self, code: str) -> Match:
        match = self.matches.get(code)
        if match is None or match.ended_at is not None:
            raise Refused(NO_MATCH)
        return match

    async def open(self) -> str:
        code = new_watch_code()
        while code in self.matches:
            code = new_watch_code()
        self.matches[code] = Match()
        return code

    async def append(self, code: str, text: str, horizon: int) -> int:
        match = self._live(code)
        if match.size + len(text) > SCRIPT_LIMIT:
            raise Refused(TOO_LONG)
        if text:
            match.pieces.append(text)
            match.size += len(text)
        if text or horizon != match.horizon:
            match.horizon = horizon
            match.tell(text)
        return len(match.listeners)

    async def end(self, code: str, text: str = "") -> None:
        match = self.matches.get(code)
        if match is None or match.ended_at is not None:
            return
        if text:
            match.pieces.append(text)
            match.size += len(text)
        match.ended_at = self.clock()
        match.tell(text)
        match.listeners.clear()

    async def watch(self, code: str, listener: Listener) -> Update:
        match = self.matches.get(code)
        if match is None:
            raise Refused(NO_MATCH)
        ended = match.ended_at is not None
        if not ended:
            if len(match.listeners) >= self.watchers_per_match:
                raise Refused(MATCH_FULL)
            match.listeners[listener] = None
        return Update(match.script(), match.horizon, len(match.listeners), ended)

    async def unwatch(self, code: str, listener: Listener) -> None:
        match = self.matches.get(code)
        if match is not None:
            match.listeners.pop(listener, None)

    async def sweep(self) -> None:
        now = self.clock()
        for code in [c for c, m in self.matches.items() if m.ended_at is not None and m.ended_at + KEPT_SECONDS <= now]:
            del self.matches[code]
