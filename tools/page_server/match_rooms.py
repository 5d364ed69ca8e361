# SPDX-License-Identifier: GPL-2.0-or-later
"""Rooms where two pages meet for a match, held in memory.

A page creates a room and gets its code; the friend's page joins with that
code; from then on each one's offer, answer and ICE candidates go to the
other, and nothing else does. A room ends when both pages say their own
connection is up, when either page leaves, or when nobody joined within
ten minutes. Then the room's creator, the match's host, keeps its socket
and streams the match's key script there for watchers (live_matches.py),
checked as strictly (match_stream.py); both pages get the match's watch
code, and the host hears how many watch. The code of a paired room is kept a while (only the code), so
that a third page with the link hears that the match has two players. Every
cap below keeps the memory one address, or everyone together, can take
bounded; each refusal is one sentence a page shows. Addresses are counted
by caller (callers.py): an IPv4 address, or an IPv6 /64.
"""

import asyncio
import base64
import collections
import hashlib
import hmac
import re
import secrets
import time
from typing import Any, Awaitable, Callable, Optional

from callers import caller, tally
from live_matches import LiveMatches, MemoryMatches, Refused
from match_stream import StreamCheck

Message = dict[str, Any]
Send = Callable[[Message], Awaitable[None]]
End = Callable[[Optional[str]], Awaitable[None]]

ROOMS_PER_ADDRESS = 20  # rooms open at once from one client address
MAX_PAGES = 5000  # connected pages at once, from everyone
UNJOINED_SECONDS = 600  # a room nobody joined ends after this
CROWDED_ROOMS = 3  # an address's rooms beyond this many wait only CROWDED_SECONDS
CROWDED_SECONDS = 60
PAIRING_SECONDS = 300  # two pages that never get connected give up after this
IDLE_SECONDS = 30  # a page that neither creates nor joins is let go after this
PAIRED_KEPT = 20000  # codes of paired rooms remembered, so a late third page hears why
STREAM_SILENT_SECONDS = 15  # a match whose host streams nothing this long has ended for its watchers
HOST_IDLE_SECONDS = 600  # a host's socket with no match to stream is let go after this

FULL = "this match already has two players"
UNKNOWN = "no match has this code: it may have ended or expired"
MALFORMED = "that is not a message this server understands"
TOO_LARGE = "that message is too large"
TOO_FAST = "too many messages: this page sent faster than a match needs"
ONE_MATCH = "this page is already in a match"
NO_PEER = "the other player has not joined yet"
ADDRESS_FULL = "too many matches are open from your address"
SERVER_FULL = "the server has too many players right now: try again later"
CROWDED_OUT = "the server is full and your address holds many waiting matches: this one was ended"
EXPIRED = "nobody joined within 10 minutes"
PAIRING_TIMEOUT = "the two pages did not get connected within 5 minutes"
IDLE = "this page asked for no match"
NOT_HOST = "this page hosts no match to stream"
HOST_IDLE = "this page streamed no match for 10 minutes"

CODE = re.compile(r"[A-Za-z0-9_-]{11}")
HOST = r"(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+)(:[0-9]{1,5})?"
ICE_URLS = {
    "stun": re.compile(r"stuns?:" + HOST),
    "turn": re.compile(r"turns?:" + HOST + r"(\?transport=(udp|tcp))?"),
}
ORIGIN = re.compile(r"https?://" + HOST)
TEXT_LIMIT = 6000  # a session description of two data channels is well below


def valid_ice_url(text: str, kind: str) -> bool:
    return ICE_URLS[kind].fullmatch(text) is not None


def valid_origin(text: str) -> bool:
    return ORIGIN.fullmatch(text) is not None


def new_code() -> str:
    """64 random bits, written in 11 URL-safe characters."""
    return secrets.token_urlsafe(8)


def turn_credential(secret: bytes, ttl: int, name: str, now: float) -> tuple[str, str]:
    """coturn's use-auth-secret credential: valid until now + ttl."""
    username = f"{int(now) + ttl}:{name}"
    password = base64.b64encode(hmac.new(secret, username.encode(), hashlib.sha1).digest()).decode()
    return username, password


class IceServers:
    """The STUN and TURN servers handed to a page."""

    def __init__(self, stun: list[str], turn: list[str], secret: Optional[bytes], ttl: int):
        self.stun = list(stun)
        self.turn = list(turn)
        self._secret = secret
        self.ttl = ttl

    def __repr__(self) -> str:  # the secret stays out of any log or traceback
        return f"IceServers(stun={self.stun}, turn={self.turn})"

    def public(self) -> list[Message]:
        """What a page may have before it has a partner: STUN only."""
        return [{"urls": self.stun}] if self.stun else []

    def for_page(self, now: float) -> list[Message]:
        """STUN, and TURN with a credential of this page's own, valid from now."""
        servers = self.public()
        if self.turn and self._secret is not None:
            username, password = turn_credential(self._secret, self.ttl, secrets.token_hex(4), now)
            servers.append({"urls": self.turn, "username": username, "credential": password})
        return servers


def clean_signal(data: Any) -> Optional[Message]:
    """An offer, an answer or an ICE candidate, with only its own fields; None
    for anything else."""
    if not isinstance(data, dict) or len(data) != 1:
        return None
    if "description" in data:
        d = data["description"]
        if (isinstance(d, dict) and set(d) == {"type", "sdp"} and d["type"] in ("offer", "answer")
                and isinstance(d["sdp"], str) and len(d["sdp"]) <= TEXT_LIMIT):
            return {"description": {"type": d["type"], "sdp": d["sdp"]}}
        return None
    if "candidate" in data:
        c = data["candidate"]
        if c is None:  # the end of the candidates
            return {"candidate": None}
        if not isinstance(c, dict) or not set(c) <= {"candidate", "sdpMid", "sdpMLineIndex", "usernameFragment"}:
            return None
        text, mid = c.get("candidate"), c.get("sdpMid")
        index, fragment = c.get("sdpMLineIndex"), c.get("usernameFragment")
        if not isinstance(text, str) or len(text) > 1000:
            return None
        if mid is not None and not (isinstance(mid, str) and len(mid) <= 32):
            return None
        if index is not None and not (type(index) is int and 0 <= index < 64):
            return None
        if fragment is not None and not (isinstance(fragment, str) and len(fragment) <= 256):
            return None
        return {"candidate": {"candidate": text, "sdpMid": mid, "sdpMLineIndex": index,
                              "usernameFragment": fragment}}
    return None


class Page:
    """One page's socket as the rooms see it: send() delivers a message,
    end() closes it with a reason. The socket's own code provides both."""

    def __init__(self, address: str, send: Send, end: End, now: float):
        self.address = address
        self.send = send
        self.end = end
        self.room: Optional[Room] = None
        self.connected = False
        self.since = now
        self.hosting: Optional[Hosting] = None


class Hosting:
    """The stream of the match a host page plays: its watch code while a
    match is streamed, when it was last heard, how many watch."""

    def __init__(self, code: str, now: float, clock: Callable[[], float]):
        self.code: Optional[str] = code
        self.check = StreamCheck(clock)
        self.heard = now
        self.watchers = 0
        self.begun = False  # the match of `code` had its start line


class Room:
    def __init__(self, code: str, creator: Page, deadline: float):
        self.code = code
        self.pages = [creator]
        self.deadline = deadline

    def other(self, page: Page) -> Optional[Page]:
        return next((p for p in self.pages if p is not page), None)


class Rooms:
    def __init__(self, ice: IceServers, rooms_per_address: int = ROOMS_PER_ADDRESS, max_pages: int = MAX_PAGES,
                 clock: Callable[[], float] = time.monotonic, wall_clock: Callable[[], float] = time.time,
                 live: Optional[LiveMatches] = None):
        self.ice = ice
        self.live = live if live is not None else MemoryMatches(clock=clock)
        self.rooms_per_address = rooms_per_address
        self.pages_per_address = 2 * rooms_per_address + 10
        self.max_pages = max_pages
        self.clock = clock
        self.wall_clock = wall_clock
        self.rooms: dict[str, Room] = {}
        self.paired: collections.OrderedDict[str, float] = collections.OrderedDict()  # code -> when forgotten
        self.pages: set[Page] = set()
        self._pages_of: dict[str, int] = {}
        self._rooms_of: dict[str, int] = {}
        # Each address's rooms that nobody joined yet, oldest first.
        self._unjoined: dict[str, collections.OrderedDict[str, Room]] = {}
        self._ending: set[asyncio.Task[None]] = set()

    async def start(self) -> None:
        """Ready for pages. Shared rooms (redis_rooms.py) connect first and
        raise ConnectionError when they cannot; rooms in memory need nothing."""

    async def stop(self) -> None:
        """After the last page."""

    # --- Pages coming and going -------------------------------------------------

    def arrive(self, address: str, send: Send, end: End) -> Page:
        """A new page's socket, or Refused when its address or the server is full.
        A full server makes room by ending the oldest waiting room of the
        address that holds the most, if that one holds many."""
        address = caller(address)
        if self._pages_of.get(address, 0) >= self.pages_per_address:
            raise Refused(ADDRESS_FULL)
        if len(self.pages) >= self.max_pages and not self._crowd_out():
            raise Refused(SERVER_FULL)
        page = Page(address, send, end, self.clock())
        self.pages.add(page)
        tally(self._pages_of, address, +1)
        return page

    async def leave(self, page: Page) -> None:
        """The page's socket closed: its room ends, and the other page hears
        so; the match it hosted ends for its watchers."""
        if page.hosting is not None and page.hosting.code is not None:
            await self.live.end(page.hosting.code)
            page.hosting.code = None
        other = self._forget(page)
        if other is not None:
            await other.send({"type": "left"})
            await other.end(None)

    # --- What a page asks -------------------------------------------------------

    async def create(self, page: Page) -> None:
        if page.room is not None:
            raise Refused(ONE_MATCH)
        held = self._rooms_of.get(page.address, 0)
        if held >= self.rooms_per_address:
            raise Refused(ADDRESS_FULL)
        code = new_code()
        while code in self.rooms:
            code = new_code()
        wait = UNJOINED_SECONDS if held < CROWDED_ROOMS else CROWDED_SECONDS
        room = Room(code, page, self.clock() + wait)
        self.rooms[code] = room
        self._unjoined.setdefault(page.address, collections.OrderedDict())[code] = room
        tally(self._rooms_of, page.address, +1)
        page.room = room
        await page.send({"type": "room", "room": code, "ice": self.ice.public()})

    async def join(self, page: Page, code: Any) -> None:
        if page.room is not None:
            raise Refused(ONE_MATCH)
        if not isinstance(code, str) or CODE.fullmatch(code) is None:
            raise Refused(UNKNOWN)
        room = self.rooms.get(code)
        if room is None:
            raise Refused(FULL if code in self.paired else UNKNOWN)
        if len(room.pages) == 2:
            raise Refused(FULL)
        self._joined(room)
        room.pages.append(page)
        room.deadline = self.clock() + PAIRING_SECONDS
        page.room = room
        # Each of the two gets a TURN credential of its own, valid from now.
        now = self.wall_clock()
        await page.send({"type": "joined", "room": code, "ice": self.ice.for_page(now)})
        await room.pages[0].send({"type": "peer", "ice": self.ice.for_page(now)})

    async def relay(self, page: Page, data: Any) -> None:
        cleaned = clean_signal(data)
        if cleaned is None:
            raise Refused(MALFORMED)
        other = page.room.other(page) if page.room is not None else None
        if other is None:
            raise Refused(NO_PEER)
        await other.send({"type": "signal", "data": cleaned})

    async def connected(self, page: Page) -> None:
        """This page's peer connection is up; once both are, the room is done."""
        room = page.room
        if room is None or room.other(page) is None:
            raise Refused(NO_PEER)
        page.connected = True
        if all(p.connected for p in room.pages):
            self._drop(room)
            self.paired[room.code] = self.clock() + UNJOINED_SECONDS
            if len(self.paired) > PAIRED_KEPT:
                self.paired.popitem(last=False)
            host, joiner = room.pages
            now = self.clock()
            host.hosting = Hosting(await self.live.open(), now, self.clock)
            for p in room.pages:
                await p.send({"type": "paired", "watch": host.hosting.code})
            await joiner.end(None)

    async def unwatch(self, page: Page, reason: str) -> None:
        """A host's socket ends for a fault or for idling: its match goes on
        between the two pages, only the stream stops, and the page hears so
        in words that do not end the match."""
        await page.send({"type": "unwatched", "reason": reason})
        await page.end(None)

    async def stream(self, page: Page, text: Any) -> None:
        """More of the hosted match's script; a start line after an end opens
        the next match, with a watch code of its own."""
        hosting = page.hosting
        if hosting is None:
            raise Refused(NOT_HOST)
        if not isinstance(text, str):
            raise Refused(MALFORMED)
        try:
            piece = hosting.check.read(text)
        except Refused:
            if hosting.code is not None:
                await self.live.end(hosting.code)
                hosting.code = None
            raise
        hosting.heard = self.clock()
        if piece.begins:
            if hosting.code is not None and hosting.begun:  # the match before was cut short
                await self.live.end(hosting.code)
                hosting.code = None
            if hosting.code is None:
                hosting.code = await self.live.open()
                await page.send({"type": "watch", "watch": hosting.code})
            hosting.begun = True
        if hosting.code is None:  # a match cut short for its watchers: nothing until the next
            return
        if piece.ended:
            await self.live.end(hosting.code, piece.text)
            hosting.code = None
            hosting.begun = False
            return
        watchers = await self.live.append(hosting.code, piece.text, piece.horizon or 0)
        if watchers != hosting.watchers:
            hosting.watchers = watchers
            await page.send({"type": "watching", "count": watchers})

    # --- Time -------------------------------------------------------------------

    async def sweep(self) -> None:
        """Ends the rooms past their time and the pages that asked for nothing."""
        now = self.clock()
        for room in [r for r in self.rooms.values() if r.deadline <= now]:
            self._drop(room)
            reason = EXPIRED if len(room.pages) == 1 else PAIRING_TIMEOUT
            for p in room.pages:
                await p.end(reason)
        while self.paired and next(iter(self.paired.values())) <= now:
            self.paired.popitem(last=False)
        for page in [p for p in self.pages if p.room is None and p.since + IDLE_SECONDS <= now]:
            await page.end(IDLE)
        for page in [p for p in self.pages if p.hosting is not None]:
            hosting = page.hosting
            assert hosting is not None
            if hosting.code is not None and hosting.heard + STREAM_SILENT_SECONDS <= now:
                await self.live.end(hosting.code)
                hosting.code = None
            elif hosting.code is None and hosting.heard + HOST_IDLE_SECONDS <= now:
                await self.unwatch(page, HOST_IDLE)
        await self.live.sweep()

    async def end_all(self) -> None:
        """The server stops: every page's socket closes."""
        for page in list(self.pages):
            await page.end(None)

    async def sweep_forever(self, every: float = 5.0) -> None:
        while True:
            await asyncio.sleep(every)
            await self.sweep()

    # --- Bookkeeping ------------------------------------------------------------

    def _crowd_out(self) -> bool:
        """Ends the oldest waiting room of the address holding the most
        waiting rooms, if it holds more than CROWDED_ROOMS; says whether."""
        if not self._unjoined:
            return False
        address, waiting = max(self._unjoined.items(), key=lambda item: len(item[1]))
        if len(waiting) <= CROWDED_ROOMS:
            return False
        page = next(iter(waiting.values())).pages[0]
        self._forget(page)
        task = asyncio.ensure_future(page.end(CROWDED_OUT))
        self._ending.add(task)
        task.add_done_callback(self._ending.discard)
        return True

    def _forget(self, page: Page) -> Optional[Page]:
        """Takes the page and its room out of every count; the other page of
        its room, if there was one, is returned to be told."""
        if page not in self.pages:
            return None
        self.pages.discard(page)
        tally(self._pages_of, page.address, -1)
        room = page.room
        if room is None or self.rooms.get(room.code) is not room:
            return None
        self._drop(room)
        return room.other(page)

    def _joined(self, room: Room) -> None:
        address = room.pages[0].address
        waiting = self._unjoined.get(address)
        if waiting is not None:
            waiting.pop(room.code, None)
            if not waiting:
                del self._unjoined[address]

    def _drop(self, room: Room) -> None:
        del self.rooms[room.code]
        self._joined(room)
        tally(self._rooms_of, room.pages[0].address, -1)
