# SPDX-License-Identifier: GPL-2.0-or-later
"""Rooms shared by several server processes through Redis.

Each process keeps the rooms its own pages create in memory, as
match_rooms.Rooms does, and writes nothing of them anywhere: two pages
that reach the process holding their room meet there exactly as in one
process. A page that joins with a code its process does not hold is
relayed: its process (the joiner's) asks every process on their common
channel, and the one holding the room (or remembering it was paired)
takes the join as if from one of its own pages, through a stand-in
whose messages go out on the joiner's process's channel; every other
process says it has no such room, and once all have, the page hears the
code is unknown. From then on the joiner's process passes what the page
says to the room's process and what the room says back. Every rule of
the rooms (caps, times, who may say what) is the room process's own; the
caps hold per process.

Messages between processes are JSON objects with "k" (what), "from" (the
sender's name) and "page" (the joiner's number on its process): on the
common channel "ask" (with "code" and "address"); on a process's own
channel, from the joiner's process "signal" (with "data"), "connected",
"leave"; from the others "none" (no such room here) and, from the room's,
"send" (with "message") and "end" (with "reason").
"""

import asyncio
import json
from typing import Any, Optional

from live_matches import Refused
from match_rooms import CODE, MALFORMED, NO_PEER, PAIRING_SECONDS, UNKNOWN, Page, Room, Rooms, clean_signal
from redis_link import FAILURES, PREFIX, PROCESS_CHANNEL, Link

ROOMS_CHANNEL = PREFIX + "rooms"  # every process listens: where a joiner's process asks for a room
ASK_SECONDS = 5.0  # a process that has not answered by then has no such room
AWAY_SLACK = 30  # a joiner relayed elsewhere is let go this long after its room would have been
UNREACHABLE = "the match server cannot reach its other processes right now: try again later"


class Away(Room):
    """The room of a page whose room another process holds (once it said so)."""

    def __init__(self, code: str, page: Page, deadline: float, number: str):
        super().__init__(code, page, deadline)
        self.number = number
        self.process: Optional[str] = None
        self.unanswered = 0  # processes asked that have not said they have no such room
        self.counted = False  # whether the processes asked are in unanswered yet
        self.found: asyncio.Future[bool] = asyncio.get_running_loop().create_future()

    def asked(self, processes: int) -> None:
        self.unanswered += processes
        self.counted = True
        self._settle()

    def no_room(self) -> None:
        self.unanswered -= 1
        self._settle()

    def taken(self, process: str) -> None:
        self.process = process
        if not self.found.done():
            self.found.set_result(True)

    def _settle(self) -> None:
        if self.counted and self.unanswered <= 0 and not self.found.done():
            self.found.set_result(False)


class SharedRooms(Rooms):
    """Rooms of this process, and the way to those of the others."""

    def __init__(self, link: Link, *args: Any, **options: Any):
        super().__init__(*args, **options)
        self.link = link
        self._numbered = 0
        self._away: dict[str, Page] = {}  # this process's joiners relayed elsewhere, by number
        self._stand_ins: dict[tuple[str, str], Page] = {}  # (process, number) -> the joiner here

    async def start(self) -> None:
        await self.link.start(self.hear)
        try:
            await self.link.listen(ROOMS_CHANNEL, self.hear)
        except (*FAILURES, asyncio.TimeoutError) as error:
            await self.link.stop()
            raise ConnectionError(str(error)) from None

    async def stop(self) -> None:
        await self.link.stop()

    # --- What a page asks, when its room is elsewhere ----------------------------

    async def join(self, page: Page, code: Any) -> None:
        if (page.room is not None or not isinstance(code, str) or CODE.fullmatch(code) is None
                or code in self.rooms or code in self.paired):
            await super().join(page, code)
            return
        self._numbered += 1
        number = str(self._numbered)
        away = Away(code, page, self.clock() + PAIRING_SECONDS + AWAY_SLACK, number)
        page.room = away
        self._away[number] = page  # before asking: the answers may come before the count of those asked
        try:
            asked = await self.link.call("PUBLISH", ROOMS_CHANNEL, self._said(
                {"k": "ask", "page": number, "code": code, "address": page.address}))
            away.asked(asked - 1)  # less this process
            found = await asyncio.wait_for(away.found, ASK_SECONDS)
        except FAILURES as error:
            self.link.went_wrong(error)
            self._away.pop(number, None)
            page.room = None
            raise Refused(UNREACHABLE) from None
        except asyncio.TimeoutError:
            found = False
        if not found:
            self._away.pop(number, None)
            page.room = None
            raise Refused(UNKNOWN)

    async def relay(self, page: Page, data: Any) -> None:
        room = page.room
        if not isinstance(room, Away):
            await super().relay(page, data)
            return
        cleaned = clean_signal(data)
        if cleaned is None:
            raise Refused(MALFORMED)
        if room.process is None:
            raise Refused(NO_PEER)
        self._tell(room.process, {"k": "signal", "page": room.number, "data": cleaned})

    async def connected(self, page: Page) -> None:
        room = page.room
        if not isinstance(room, Away):
            await super().connected(page)
        elif room.process is None:
            raise Refused(NO_PEER)
        else:
            self._tell(room.process, {"k": "connected", "page": room.number})

    async def leave(self, page: Page) -> None:
        room = page.room
        if isinstance(room, Away) and self._away.pop(room.number, None) is page and room.process is not None:
            self._tell(room.process, {"k": "leave", "page": room.number})
        await super().leave(page)

    async def sweep(self) -> None:
        await super().sweep()
        now = self.clock()
        for page in [p for p in self._away.values() if p.room is not None and p.room.deadline <= now]:
            await page.end(UNREACHABLE)

    def _said(self, message: dict[str, Any]) -> str:
        return json.dumps({**message, "from": self.link.name}, separators=(",", ":"))

    def _tell(self, process: str, message: dict[str, Any]) -> None:
        self.link.post("PUBLISH", PROCESS_CHANNEL + process, self._said(message))

    # --- What other processes say ------------------------------------------------

    async def hear(self, text: str) -> None:
        message = json.loads(text)
        kind, process, number = message["k"], message["from"], message["page"]
        if kind == "ask":
            if process != self.link.name:
                await self._asked(process, number, message["code"], message["address"])
        elif kind in ("none", "send", "end"):
            await self._answered(kind, process, number, message)
        else:
            await self._from_joiner(kind, process, number, message)

    async def _asked(self, process: str, number: str, code: str, address: str) -> None:
        """A page on another process joins with this code: the room's process
        takes it through a stand-in; the others say they have no such room."""
        if code not in self.rooms and code not in self.paired:
            self._tell(process, {"k": "none", "page": number})
            return

        async def send(message: dict[str, Any]) -> None:
            self._tell(process, {"k": "send", "page": number, "message": message})

        async def end(reason: Optional[str]) -> None:
            if self._stand_ins.pop((process, number), None) is not None:
                self._tell(process, {"k": "end", "page": number, "reason": reason})
                await self.leave(stand_in)

        try:
            stand_in = self.arrive(address, send, end)
        except Refused as refusal:
            self._tell(process, {"k": "end", "page": number, "reason": refusal.reason})
            return
        self._stand_ins[(process, number)] = stand_in
        try:
            await super().join(stand_in, code)
        except Refused as refusal:
            await end(refusal.reason)

    async def _answered(self, kind: str, process: str, number: str, message: dict[str, Any]) -> None:
        page = self._away.get(number)
        room = page.room if page is not None else None
        if page is None or not isinstance(room, Away):
            if kind == "send":  # taken after this page gave up asking, or left: its stand-in goes
                self._tell(process, {"k": "leave", "page": number})
            return
        if kind == "none":
            room.no_room()
            return
        if room.process is None:  # the room's process took the join
            room.taken(process)
        if kind == "send":
            await page.send(message["message"])
        else:
            del self._away[number]
            await page.end(message["reason"])

    async def _from_joiner(self, kind: str, process: str, number: str, message: dict[str, Any]) -> None:
        stand_in = self._stand_ins.get((process, number))
        if stand_in is None:  # ended here already
            return
        if kind == "leave":
            del self._stand_ins[(process, number)]
            await self.leave(stand_in)
            return
        try:
            if kind == "signal":
                await self.relay(stand_in, message["data"])
            elif kind == "connected":
                await self.connected(stand_in)
        except Refused as refusal:
            await stand_in.end(refusal.reason)
