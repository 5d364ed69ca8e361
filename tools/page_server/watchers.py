# SPDX-License-Identifier: GPL-2.0-or-later
"""GET /watch/CODE: a match being played, as the key script it is, for as
long as it is played.

The reply is text, a key script a window watches from standard input
(curl -sN URL | quindravolex --watch -) and a page reads as it comes: the
script so far at once, then every piece the host streams, each followed by
its horizon line, and a comment "# N watching" whenever that count changed.
It ends after the match's end line, or where the match was cut short. A
watcher sends nothing: the match never hears of it.

Watchers are counted per caller and in all, and per match by the store;
one too many hears why in one sentence. What a watcher has not read yet is
bounded, in the kernel too: one that falls QUEUE_LIMIT characters behind is
let go at once, what it had still to get with it; one that reads nothing of
a piece for WRITE_SECONDS, too.
"""

import asyncio
import re
import socket
from typing import Callable, Optional, Sequence

from aiohttp import web

from callers import Network, caller, client_address, tally
from live_matches import NO_MATCH, LiveMatches, Refused, Update
from match_stream import horizon_line

WATCHERS_PER_ADDRESS = 20
MAX_WATCHERS = 10000
QUEUE_LIMIT = 64 * 1024  # characters a watcher may fall behind
SEND_BUFFER = 64 * 1024  # what the kernel may hold of a reply for a watcher that reads slowly
SLICE = 16 * 1024  # the script so far goes out in slices of this many characters
WRITE_SECONDS = 30.0

WATCH_CODE = re.compile(r"[A-Za-z0-9_-]{22}")
ADDRESS_FULL = "too many watchers from your address"
SERVER_FULL = "the server has too many watchers right now: try again later"


class Outbox:
    """What a watcher has still to get; too much of it lets the watcher go."""

    def __init__(self, let_go: Callable[[], None]):
        self.let_go = let_go  # closes the watcher's connection at once
        self.pieces: list[str] = []
        self.size = 0
        self.ended = False
        self.overflowed = False
        self.told: Optional[int] = None  # the count of watchers given last
        self.ready = asyncio.Event()

    def put(self, text: str) -> None:
        if self.overflowed:
            return
        self.size += len(text)
        if self.size > QUEUE_LIMIT:
            self.overflowed = True
            self.pieces = []
            self.let_go()
        else:
            self.pieces.append(text)
        self.ready.set()

    def take(self) -> str:
        text = "".join(self.pieces)
        self.pieces = []
        self.size = 0
        self.ready.clear()
        return text


def update_text(update: Update, watchers: Optional[int]) -> str:
    """The lines an update adds to the reply: its script, its horizon, and
    the count of watchers when it is not `watchers`, the last one given."""
    text = update.text
    if update.horizon is not None and not update.ended:
        text += horizon_line(update.horizon)
    if update.watchers != watchers and not update.ended:
        text += f"# {update.watchers} watching\n"
    return text


async def write(request: web.Request, response: web.StreamResponse, data: bytes) -> None:
    """A piece for a watcher, waiting at most WRITE_SECONDS for it to read.
    Where the kernel took all that was written before, a piece this small is
    taken at once: the timed wait, a task and a timer each time (most of
    what a watcher costs the server), is left out."""
    transport = request.transport
    if transport is not None and transport.get_write_buffer_size() == 0 and len(data) <= SLICE:
        await response.write(data)
    else:
        await asyncio.wait_for(response.write(data), WRITE_SECONDS)


def refusal(status: int, reason: str) -> web.Response:
    return web.Response(status=status, text=reason + "\n", headers={"Cache-Control": "no-store"})


class Watchers:
    def __init__(self, live: LiveMatches, per_address: int = WATCHERS_PER_ADDRESS, total: int = MAX_WATCHERS,
                 proxies: Sequence[Network] = ()):
        self.live = live
        self.per_address = per_address
        self.total = total
        self.proxies = list(proxies)
        self.count = 0
        self._of: dict[str, int] = {}
        self._outboxes: set[Outbox] = set()

    def end_all(self) -> None:
        """The server stops: every reply ends where it is."""
        for outbox in self._outboxes:
            outbox.ended = True
            outbox.ready.set()

    async def serve(self, request: web.Request) -> web.StreamResponse:
        code = request.match_info.get("code", "")
        if WATCH_CODE.fullmatch(code) is None:
            return refusal(404, NO_MATCH)
        address = caller(client_address(request.remote, request.headers.getall("X-Forwarded-For", []),
                                        self.proxies))
        if self._of.get(address, 0) >= self.per_address:
            return refusal(429, ADDRESS_FULL)
        if self.count >= self.total:
            return refusal(503, SERVER_FULL)
        self.count += 1
        tally(self._of, address, +1)
        try:
            return await self._watch(request, code)
        finally:
            self.count -= 1
            tally(self._of, address, -1)

    async def _watch(self, request: web.Request, code: str) -> web.StreamResponse:
        def let_go() -> None:
            if request.transport is not None:
                request.transport.abort()  # what it holds unsent goes too
        outbox = Outbox(let_go)
        self._outboxes.add(outbox)

        def listener(update: Update) -> None:
            outbox.ended = outbox.ended or update.ended
            outbox.put(update_text(update, outbox.told))
            outbox.told = update.watchers

        try:
            first = await self.live.watch(code, listener)
        except Refused as refused:
            self._outboxes.discard(outbox)
            return refusal(404 if refused.reason == NO_MATCH else 503, refused.reason)
        response = web.StreamResponse(headers={"Content-Type": "text/plain; charset=utf-8",
                                               "Cache-Control": "no-store", "X-Content-Type-Options": "nosniff"})
        sock = request.transport.get_extra_info("socket") if request.transport is not None else None
        if sock is not None:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, SEND_BUFFER)
        try:
            await response.prepare(request)
            for at in range(0, len(first.text), SLICE):
                await write(request, response, first.text[at:at + SLICE].encode())
            text = update_text(first._replace(text=""), None)
            if outbox.told is None:
                outbox.told = first.watchers
            ended = first.ended
            while not outbox.overflowed:
                if text:
                    await write(request, response, text.encode())
                if ended:
                    await response.write_eof()
                    return response
                await outbox.ready.wait()
                ended = outbox.ended
                text = outbox.take()
        except (asyncio.TimeoutError, ConnectionError):
            pass
        finally:
            self._outboxes.discard(outbox)
            await self.live.unwatch(code, listener)
        return self._drop(request, response)

    @staticmethod
    def _drop(request: web.Request, response: web.StreamResponse) -> web.StreamResponse:
        """A watcher too slow to keep up: its connection closes, and whatever
        it had still to read goes with it."""
        if request.transport is not None:
            request.transport.close()
        return response
