# SPDX-License-Identifier: GPL-2.0-or-later
"""The server's TCP connections, counted and timed.

Every connection is counted by its caller (an IPv4 address, an IPv6 /64)
and in all; one past either cap hears so in one plain reply and is closed (at once
when many are), and the server says so
on stderr at most once a minute. A connection must send the head of a
request within REQUEST_SECONDS of being opened or of its last reply, so
unfinished requests and idle keep-alive connections do not hold
descriptors. A reverse proxy's own address (--trust-forwarded-for) is
counted in all only.
"""

import asyncio
import errno
import sys
import time
from typing import Any, Awaitable, Callable, Optional, Sequence

from aiohttp import web

from callers import Network, caller, tally, trusted

PLAIN_CONNECTIONS = 1000  # connections for files, beyond the pages' sockets, in all
PLAIN_PER_CALLER = 20  # and from one caller (a browser opens about six)
REQUEST_SECONDS = 10.0
NOTICE_SECONDS = 60.0
OUT_OF_DESCRIPTORS = (errno.EMFILE, errno.ENFILE)
TURNED_AWAY_SECONDS = 1.0
TURNED_AWAY_AT_ONCE = 1000
TOO_MANY_WORDS = b"too many connections from your address, or to this server: try again later\n"
TOO_MANY = (b"HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
            b"Connection: close\r\nContent-Length: %d\r\n\r\n%s" % (len(TOO_MANY_WORDS), TOO_MANY_WORDS))

Handler = Callable[[web.Request], Awaitable[web.StreamResponse]]


class Notice:
    """Counts what happens and says so on stderr at most once a minute."""

    def __init__(self, clock: Callable[[], float]):
        self.clock = clock
        self.count = 0
        self.said = -NOTICE_SECONDS

    def happened(self, saying: Callable[[int], str]) -> None:
        """One more; `saying` makes the line from how many since the last."""
        self.count += 1
        now = self.clock()
        if now - self.said >= NOTICE_SECONDS:
            self.said = now
            print(saying(self.count), file=sys.stderr, flush=True)
            self.count = 0


class Connections:
    def __init__(self, per_caller: int, total: int, exempt: Sequence[Network] = (),
                 clock: Callable[[], float] = time.monotonic):
        self.per_caller = per_caller
        self.total = total
        self.exempt = list(exempt)
        self.open = 0
        self.turning_away = 0  # refused connections the answer is still going out on
        self._of: dict[str, int] = {}
        self._by_protocol: dict[object, "Guarded"] = {}
        self._refused = Notice(clock)
        self._descriptors_out = Notice(clock)

    def wrap(self, factory: Callable[[], asyncio.Protocol]) -> Callable[[], asyncio.Protocol]:
        return lambda: Guarded(self, factory())

    def admit(self, peer: Any) -> Optional[str]:
        """The caller a new connection counts for, or None when it is one too many."""
        address = peer[0] if isinstance(peer, tuple) and peer else "?"
        key = caller(address)
        held = self._of.get(key, 0)
        if self.open >= self.total or (held >= self.per_caller and not trusted(address, self.exempt)):
            self._refused.happened(lambda count: f"./web: {count} connection(s) refused: {self.open} open "
                                   f"(at most {self.total} in all, {self.per_caller} from one caller)")
            return None
        self.open += 1
        tally(self._of, key, +1)
        return key

    def release(self, key: str) -> None:
        self.open -= 1
        tally(self._of, key, -1)

    @web.middleware
    async def middleware(self, request: web.Request, handler: Handler) -> web.StreamResponse:
        """A request under way keeps its connection: the clock starts again at its reply."""
        connection = self._by_protocol.get(request.protocol)
        if connection is not None:
            connection.begin()
        try:
            return await handler(request)
        finally:
            if connection is not None:
                connection.finish()

    def loop_exception(self, loop: asyncio.AbstractEventLoop, context: dict[str, Any]) -> None:
        """Running out of descriptors is one line a minute, not a traceback per connection."""
        error = context.get("exception")
        if isinstance(error, OSError) and error.errno in OUT_OF_DESCRIPTORS:
            self._descriptors_out.happened(lambda count: f"./web: out of file descriptors ({count} time(s)); "
                                           f"{self.open} connections open: raise the limit (ulimit -n)")
            return
        loop.default_exception_handler(context)


class Guarded(asyncio.Protocol):
    """One connection: counted, timed, and otherwise the web server's own."""

    def __init__(self, guard: Connections, inner: asyncio.Protocol):
        self.guard = guard
        self.inner = inner
        self.key: Optional[str] = None
        self.transport: Optional[asyncio.BaseTransport] = None
        self.busy = 0
        self.timer: Optional[asyncio.TimerHandle] = None
        self.turning_away = False

    def connection_made(self, transport: asyncio.BaseTransport) -> None:
        self.key = self.guard.admit(transport.get_extra_info("peername"))
        if self.key is None:
            self._turn_away(transport)
            return
        self.transport = transport
        self.guard._by_protocol[self.inner] = self
        self.inner.connection_made(transport)
        self._arm()

    def _turn_away(self, transport: asyncio.BaseTransport) -> None:
        """One plain answer, whatever is asked; the connection is closed once
        the client has had it, or TURNED_AWAY_SECONDS later. Closed with what
        the client sent still unread, the answer would be lost to a reset.
        Past TURNED_AWAY_AT_ONCE such connections, closed at once."""
        if self.guard.turning_away >= TURNED_AWAY_AT_ONCE or not isinstance(transport, asyncio.WriteTransport):
            transport.close()
            return
        self.guard.turning_away += 1
        self.turning_away = True
        transport.write(TOO_MANY)
        if transport.can_write_eof():
            transport.write_eof()
        self.timer = asyncio.get_running_loop().call_later(TURNED_AWAY_SECONDS, transport.close)

    def connection_lost(self, exc: Optional[Exception]) -> None:
        if self.turning_away:
            self.turning_away = False
            self.guard.turning_away -= 1
            if self.timer is not None:
                self.timer.cancel()
        if self.key is None:
            return
        self.guard.release(self.key)
        self.key = None
        self.guard._by_protocol.pop(self.inner, None)
        if self.timer is not None:
            self.timer.cancel()
        self.inner.connection_lost(exc)

    def data_received(self, data: bytes) -> None:
        if self.key is not None:
            self.inner.data_received(data)

    def eof_received(self) -> Optional[bool]:
        if self.key is None:
            return False  # turned away: the client has read the answer and closed
        return self.inner.eof_received()

    def pause_writing(self) -> None:
        if self.key is not None:
            self.inner.pause_writing()

    def resume_writing(self) -> None:
        if self.key is not None:
            self.inner.resume_writing()

    def begin(self) -> None:
        self.busy += 1
        if self.timer is not None:
            self.timer.cancel()
            self.timer = None

    def finish(self) -> None:
        self.busy -= 1
        if self.busy == 0 and self.key is not None:
            self._arm()

    def _arm(self) -> None:
        if self.timer is not None:
            self.timer.cancel()
        self.timer = asyncio.get_running_loop().call_later(REQUEST_SECONDS, self._expire)

    def _expire(self) -> None:
        self.timer = None
        if self.busy == 0 and self.transport is not None:
            self.transport.close()


class GuardedSite(web.SockSite):
    """aiohttp's site on a socket of ours, its connections through the guard."""

    def __init__(self, runner: web.AppRunner, sock: Any, guard: Connections, **options: Any):
        super().__init__(runner, sock, **options)
        self._guard = guard

    async def start(self) -> None:
        await web.BaseSite.start(self)
        server = self._runner.server
        assert server is not None
        self._server = await asyncio.get_running_loop().create_server(
            self._guard.wrap(server), sock=self._sock, backlog=self._backlog)
