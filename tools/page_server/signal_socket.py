# SPDX-License-Identifier: GPL-2.0-or-later
"""One page's WebSocket on /signal: checks where it comes from, reads its
messages within a size and a rate, and hands them to the rooms.

A page sends JSON objects: {"type": "create"}, {"type": "join", "room": CODE},
{"type": "signal", "data": OFFER_ANSWER_OR_CANDIDATE}, {"type": "connected"},
and, once paired, the host (the room's creator) {"type": "stream", "script":
LINES} a few times a second. It hears {"type": "room" | "joined", "room",
"ice"}, {"type": "peer", "ice"}, {"type": "signal", "data"}, {"type": "left"},
{"type": "paired", "watch": WATCH_CODE}, the host also {"type": "watch",
"watch"} (the next match's code) and {"type": "watching", "count"}, and,
before its socket is closed for a fault, {"type": "refused", "reason":
SENTENCE}; a host's, whose match goes on page to page whatever its socket
does, {"type": "unwatched", "reason": SENTENCE} instead.
A "room" carries only the STUN servers; "joined" and "peer" carry each page's
own TURN credential. Every frame counts in the rate, WebSocket pings too (the
server answers them itself, and sends its own every 30 seconds).
"""

import asyncio
import json
import time
import urllib.parse
from typing import Callable, Optional, Sequence

from aiohttp import web, WSMsgType

from callers import Network, client_address
from live_matches import Refused
from match_rooms import MALFORMED, TOO_FAST, TOO_LARGE, Message, Rooms

MESSAGE_LIMIT = 8 * 1024  # larger than any offer, answer or candidate
FRAME_LIMIT = 64 * 1024  # beyond this the socket library itself closes (1009)
RATE = 10.0  # messages a second, on average
BURST = 40  # messages at once: a page's candidates come in a burst
SEND_SECONDS = 5.0  # a page that reads nothing for this long is let go
FORBIDDEN_ORIGIN = "this page's address may not use the match server"
EXPECTED = {
    "create": {"type"},
    "join": {"type", "room"},
    "signal": {"type", "data"},
    "connected": {"type"},
    "stream": {"type", "script"},
}


class Bucket:
    """A token bucket: RATE messages a second, BURST at once."""

    def __init__(self, clock: Callable[[], float] = time.monotonic):
        self.clock = clock
        self.tokens = float(BURST)
        self.at = clock()

    def take(self) -> bool:
        now = self.clock()
        self.tokens = min(float(BURST), self.tokens + (now - self.at) * RATE)
        self.at = now
        if self.tokens < 1.0:
            return False
        self.tokens -= 1.0
        return True


def same_origin(request: web.Request, origins: Sequence[str]) -> bool:
    """The page comes from this server's own address, or from one allowed."""
    origin = request.headers.get("Origin")
    if origin is None:
        return False
    if origin in origins:
        return True
    parts = urllib.parse.urlsplit(origin)
    return parts.scheme in ("http", "https") and parts.netloc.lower() == request.host.lower()


def parse(text: str) -> Message:
    """A page's message as a dict with a known type and only its own keys."""
    if len(text) > MESSAGE_LIMIT:
        raise Refused(TOO_LARGE)
    try:
        message = json.loads(text)
    except (ValueError, RecursionError):
        raise Refused(MALFORMED) from None
    if not isinstance(message, dict) or not isinstance(message.get("type"), str):
        raise Refused(MALFORMED)
    if EXPECTED.get(message["type"]) != set(message):
        raise Refused(MALFORMED)
    return message


async def serve(request: web.Request, rooms: Rooms, origins: Sequence[str],
                proxies: Sequence[Network] = ()) -> web.StreamResponse:
    if not same_origin(request, origins):
        return web.Response(status=403, text=FORBIDDEN_ORIGIN + "\n")
    ws = web.WebSocketResponse(max_msg_size=FRAME_LIMIT, heartbeat=30, autoping=False)
    await ws.prepare(request)

    async def send(message: Message) -> None:
        if ws.closed:
            return
        try:
            await asyncio.wait_for(ws.send_str(json.dumps(message, separators=(",", ":"))), SEND_SECONDS)
        except (ConnectionError, asyncio.TimeoutError, RuntimeError):
            await ws.close()

    close_code, close_message = 1000, b""

    async def end(reason: Optional[str]) -> None:
        nonlocal close_code, close_message
        if reason is not None:
            await send({"type": "refused", "reason": reason})
            close_code, close_message = 4000, reason.encode()
        await ws.close(code=close_code, message=close_message)

    try:
        page = rooms.arrive(client_address(request.remote, request.headers.getall("X-Forwarded-For", []), proxies),
                            send, end)
    except Refused as refusal:
        await end(refusal.reason)
        return ws
    bucket = Bucket()
    try:
        async for frame in ws:
            try:
                if not bucket.take():
                    raise Refused(TOO_FAST)
                if frame.type == WSMsgType.PING:
                    await ws.pong(frame.data)
                    continue
                if frame.type == WSMsgType.PONG:  # the answer to the server's own heartbeat
                    continue
                if frame.type != WSMsgType.TEXT:
                    raise Refused(MALFORMED)
                message = parse(frame.data)
                kind = message["type"]
                if kind == "create":
                    await rooms.create(page)
                elif kind == "join":
                    await rooms.join(page, message["room"])
                elif kind == "signal":
                    await rooms.relay(page, message["data"])
                elif kind == "stream":
                    await rooms.stream(page, message["script"])
                else:
                    await rooms.connected(page)
            except Refused as refusal:
                if page.hosting is not None:
                    await rooms.unwatch(page, refusal.reason)
                else:
                    await end(refusal.reason)
                break
    finally:
        await rooms.leave(page)
    # Ended from elsewhere (the other page, the rooms' clock, another process),
    # the reading above stops first: the close frame goes here, with its code,
    # before the web server's own would say 1000.
    await ws.close(code=close_code, message=close_message)
    return ws
