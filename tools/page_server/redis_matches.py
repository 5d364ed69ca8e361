# SPDX-License-Identifier: GPL-2.0-or-later
"""Matches being played, shared by several server processes through Redis:
a watcher on any process watches a match streamed to any other.

A match is three keys: its state (a hash: the horizon, whether it ended, how
many updates it had), its script so far (a string the host's process appends
to) and its watchers (a hash: each process's count, counted while that
process's own key says it is there). Each change is one Lua script, so that
it happens at once: an append adds the lines, sets the horizon and publishes
them on the match's channel with the update's number, the horizon, the
watchers in all and whether it ended. A process with watchers of a match
listens to its channel and keeps a copy of the script: the first watcher
there waits for the copy (listening first, then reading the script, then
dropping what the channel said that the script already had), the others get
it at once, and one message from Redis reaches every watcher of the process.
Updates the channel lost (Redis gone a moment) are read from Redis itself,
when the next one shows the gap or at the next sweep. A copy nobody watches
any more is let go at the next sweep. A match that ended is kept
KEPT_SECONDS by the processes' sweeps (by the wall clock, which the
processes share), and by Redis itself a minute longer; one whose host's
process went away without ending it expires KEPT_SECONDS after its last
append.
"""

import asyncio
import time
from typing import Any, Callable, Optional

from live_matches import (KEPT_SECONDS, MATCH_FULL, NO_MATCH, SCRIPT_LIMIT, TOO_LONG, WATCHERS_PER_MATCH,
                          Listener, LiveMatches, Refused, Update, new_watch_code)
from redis_link import FAILURES, PREFIX, Link

STATE, SCRIPT, WATCHERS, CHANNEL = PREFIX + "match:", PREFIX + "script:", PREFIX + "watchers:", PREFIX + "watch:"
ENDED = PREFIX + "ended"  # a sorted set: watch code -> when its match ended
ALIVE = PREFIX + "alive:"  # a process's name -> a key that lasts while the process is there
ALIVE_SECONDS = 30  # written again every sweep (5 s) and at a new watcher, at most every 10 s
UNREACHABLE = "the match server cannot reach its other processes right now: try again later"

# The watchers in all, from the counts of each process still there (a
# process that went away without a word leaves its count behind).
COUNT = """
local watchers = 0
local counts = redis.call('HGETALL', KEYS[3])
for i = 1, #counts, 2 do
  if redis.call('EXISTS', '""" + ALIVE + """' .. counts[i]) == 1 then watchers = watchers + tonumber(counts[i + 1]) end
end
"""
# KEYS: state, script. ARGV: from which byte of the script.
# {}: no such match; else {ended, horizon, updates so far, the script from there}.
READ = """
local ended = redis.call('HGET', KEYS[1], 'x')
if not ended then return {} end
return {ended, redis.call('HGET', KEYS[1], 'h'), redis.call('HGET', KEYS[1], 'n') or '0',
        redis.call('GETRANGE', KEYS[2], ARGV[1], -1)}
"""
# KEYS: state. ARGV: seconds kept.
OPEN = """
redis.call('HSET', KEYS[1], 'x', '0', 'h', '')
redis.call('EXPIRE', KEYS[1], ARGV[1])
"""
# KEYS: state, script, watchers. ARGV: text, horizon, limit, channel, seconds kept.
# -1: no such match being played; -2: too long; else the watchers.
APPEND = COUNT + """
if redis.call('HGET', KEYS[1], 'x') ~= '0' then return -1 end
local size = redis.call('STRLEN', KEYS[2])
if size + #ARGV[1] > tonumber(ARGV[3]) then return -2 end
if #ARGV[1] > 0 or redis.call('HGET', KEYS[1], 'h') ~= ARGV[2] then
  if #ARGV[1] > 0 then redis.call('APPEND', KEYS[2], ARGV[1]) end
  redis.call('HSET', KEYS[1], 'h', ARGV[2])
  local n = redis.call('HINCRBY', KEYS[1], 'n', 1)
  redis.call('PUBLISH', ARGV[4], n .. ' ' .. ARGV[2] .. ' ' .. watchers .. ' 0\\n' .. ARGV[1])
end
for i = 1, 3 do redis.call('EXPIRE', KEYS[i], ARGV[5]) end
return watchers
"""
# KEYS: state, script, watchers, ended. ARGV: text, channel, now, seconds kept, code.
END = COUNT + """
if redis.call('HGET', KEYS[1], 'x') ~= '0' then return 0 end
if #ARGV[1] > 0 then redis.call('APPEND', KEYS[2], ARGV[1]) end
redis.call('HSET', KEYS[1], 'x', '1')
local n = redis.call('HINCRBY', KEYS[1], 'n', 1)
redis.call('PUBLISH', ARGV[2], n .. ' ' .. redis.call('HGET', KEYS[1], 'h') .. ' ' .. watchers .. ' 1\\n' .. ARGV[1])
redis.call('ZADD', KEYS[4], ARGV[3], ARGV[5])
for i = 1, 3 do redis.call('EXPIRE', KEYS[i], ARGV[4]) end
return 1
"""
# KEYS: state, script, watchers. ARGV: this process, the cap, whether to read the script.
# {-1}: no such match; {-2}: full; else {watchers, ended, horizon, script or '', updates so far}.
WATCH = COUNT + """
local ended = redis.call('HGET', KEYS[1], 'x')
if not ended then return {-1} end
if ended == '0' then
  if watchers >= tonumber(ARGV[2]) then return {-2} end
  redis.call('HINCRBY', KEYS[3], ARGV[1], 1)
  watchers = watchers + 1
end
local script = ''
if ARGV[3] == '1' then script = redis.call('GET', KEYS[2]) or '' end
return {watchers, ended, redis.call('HGET', KEYS[1], 'h'), script, redis.call('HGET', KEYS[1], 'n') or '0'}
"""


def keys(code: str) -> tuple[str, str, str]:
    return STATE + code, SCRIPT + code, WATCHERS + code


def horizon_of(text: Optional[str]) -> Optional[int]:
    return int(text) if text else None


class Copy:
    """A process's copy of a match it has watchers of."""

    def __init__(self) -> None:
        self.pieces: list[str] = []
        self.updates = 0  # the match's updates in the copy, as Redis numbers them
        self.size = 0  # the script's bytes, as Redis counts them
        self.watchers = 0
        self.catching_up = False  # reading what the channel lost
        self.horizon: Optional[int] = None
        self.listeners: dict[Listener, None] = {}
        self.joining = 0  # watchers on their way in
        self.ended = False
        self.ready: asyncio.Future[None] = asyncio.get_running_loop().create_future()
        self.early: list[str] = []  # what the channel said before the script was read, or while catching up

    def script(self) -> str:
        if len(self.pieces) > 1:
            self.pieces = ["".join(self.pieces)]
        return self.pieces[0] if self.pieces else ""


class RedisMatches(LiveMatches):
    def __init__(self, link: Link, watchers_per_match: int = WATCHERS_PER_MATCH,
                 clock: Callable[[], float] = time.time):
        self.link = link
        self.watchers_per_match = watchers_per_match
        self.clock = clock
        self.copies: dict[str, Copy] = {}
        self._catching: set[asyncio.Task[None]] = set()
        self._alive_until = 0.0  # by the monotonic clock: when this process's key is next to be written

    def _keep_alive(self) -> None:
        now = time.monotonic()
        if now >= self._alive_until:
            self._alive_until = now + ALIVE_SECONDS / 3
            self.link.post("SET", ALIVE + self.link.name, "1", "EX", ALIVE_SECONDS)

    async def _run(self, script: str, code: str, *arguments: Any) -> Any:
        try:
            return await self.link.call("EVAL", script, 3, *keys(code), *arguments)
        except FAILURES as error:
            self.link.went_wrong(error)
            raise Refused(UNREACHABLE) from None

    async def open(self) -> str:
        code = new_watch_code()
        try:
            await self.link.call("EVAL", OPEN, 1, STATE + code, int(KEPT_SECONDS))
        except FAILURES as error:
            self.link.went_wrong(error)
            raise Refused(UNREACHABLE) from None
        return code

    async def append(self, code: str, text: str, horizon: int) -> int:
        watchers = await self._run(APPEND, code, text, str(horizon), SCRIPT_LIMIT, CHANNEL + code, int(KEPT_SECONDS))
        if watchers == -1:
            raise Refused(NO_MATCH)
        if watchers == -2:
            raise Refused(TOO_LONG)
        return int(watchers)

    async def end(self, code: str, text: str = "") -> None:
        try:
            await self.link.call("EVAL", END, 4, *keys(code), ENDED, text, CHANNEL + code, repr(self.clock()),
                                 int(KEPT_SECONDS) + 60, code)
        except FAILURES as error:
            self.link.went_wrong(error)

    async def watch(self, code: str, listener: Listener) -> Update:
        self._keep_alive()
        while True:
            copy = self.copies.get(code)
            first = copy is None
            if copy is None:
                copy = self.copies[code] = Copy()
            copy.joining += 1
            try:
                if first:
                    return await self._first_watcher(code, copy, listener)
                await copy.ready
                if self.copies.get(code) is not copy:  # the first watcher was refused: start again
                    continue
                watchers, ended = self._admitted(await self._run(WATCH, code, self.link.name,
                                                                 self.watchers_per_match, "0"))
            finally:
                copy.joining -= 1
            if ended or copy.ended:  # the whole script, from Redis
                answer = await self._run(WATCH, code, self.link.name, self.watchers_per_match, "1")
                watchers, ended = self._admitted(answer)
                return Update(answer[3], horizon_of(answer[2]), watchers, ended)
            copy.listeners[listener] = None
            return Update(copy.script(), copy.horizon, watchers, False)

    async def _first_watcher(self, code: str, copy: Copy, listener: Listener) -> Update:
        """Listens to the match's channel, then reads the script: what the
        channel said meanwhile is kept until it is known which the script has."""
        try:
            try:
                await self.link.listen(CHANNEL + code, lambda text: self._hear(code, copy, text))
            except (*FAILURES, asyncio.TimeoutError) as error:
                self.link.went_wrong(error)
                raise Refused(UNREACHABLE) from None
            answer = await self._run(WATCH, code, self.link.name, self.watchers_per_match, "1")
            watchers, ended = self._admitted(answer)
        except Refused:
            await self._let_go(code, copy)
            raise
        script = answer[3]
        copy.pieces, copy.updates, copy.horizon = [script], int(answer[4]), horizon_of(answer[2])
        copy.size, copy.watchers = len(script.encode()), watchers
        if ended:
            await self._let_go(code, copy)
            return Update(script, copy.horizon, watchers, True)
        # The script as read is this watcher's first update; what the channel
        # said since comes after it, as to every watcher of the copy.
        first = Update(copy.script(), copy.horizon, watchers, False)
        copy.listeners[listener] = None
        copy.ready.set_result(None)
        self._update_early(code, copy)
        return first

    def _admitted(self, answer: list[Any]) -> tuple[int, bool]:
        if answer[0] == -1:
            raise Refused(NO_MATCH)
        if answer[0] == -2:
            raise Refused(MATCH_FULL)
        return int(answer[0]), answer[1] == "1"

    async def _hear(self, code: str, copy: Copy, text: str) -> None:
        if copy.ready.done() and not copy.catching_up:
            self._update(code, copy, text)
        else:
            copy.early.append(text)

    def _update(self, code: str, copy: Copy, message: str) -> None:
        head, _, text = message.partition("\n")
        number, horizon, watchers, ended = head.split(" ")
        if copy.ended or int(number) <= copy.updates:  # in the script already read
            return
        if int(number) > copy.updates + 1:  # the channel lost some (Redis went away a moment)
            copy.early.append(message)
            task = asyncio.ensure_future(self._catch_up(code, copy))
            self._catching.add(task)
            task.add_done_callback(self._catching.discard)
            return
        copy.updates = int(number)
        copy.watchers = int(watchers)
        self._tell(copy, Update(text, horizon_of(horizon), copy.watchers, ended == "1"))

    def _update_early(self, code: str, copy: Copy) -> None:
        early, copy.early = copy.early, []
        for message in early:
            if copy.catching_up:
                copy.early.append(message)
            else:
                self._update(code, copy, message)

    def _tell(self, copy: Copy, update: Update) -> None:
        if update.text:
            copy.pieces.append(update.text)
            copy.size += len(update.text.encode())
        copy.horizon, copy.ended = update.horizon, update.ended
        for listener in list(copy.listeners):
            listener(update)
        if copy.ended:  # kept until the next sweep, for what is on its way in
            copy.listeners.clear()

    async def _catch_up(self, code: str, copy: Copy) -> None:
        """Reads what the copy lacks from Redis itself: updates the channel
        lost, or a match that ended or was forgotten unheard."""
        if copy.catching_up or copy.ended:
            return
        copy.catching_up = True
        try:
            answer = await self.link.call("EVAL", READ, 2, STATE + code, SCRIPT + code, copy.size)
        except FAILURES as error:
            self.link.went_wrong(error)
            answer = None
        copy.catching_up = False
        if answer == []:
            self._tell(copy, Update("", copy.horizon, copy.watchers, True))
        elif answer is not None and int(answer[2]) > copy.updates:
            copy.updates = int(answer[2])
            self._tell(copy, Update(answer[3], horizon_of(answer[1]), copy.watchers, answer[0] == "1"))
        self._update_early(code, copy)

    async def _let_go(self, code: str, copy: Copy) -> None:
        if self.copies.get(code) is copy:
            del self.copies[code]
            await self.link.unlisten(CHANNEL + code)
        if not copy.ready.done():
            copy.ready.set_result(None)

    async def unwatch(self, code: str, listener: Listener) -> None:
        copy = self.copies.get(code)
        if copy is not None and listener in copy.listeners:
            del copy.listeners[listener]
            self.link.post("HINCRBY", WATCHERS + code, self.link.name, -1)

    async def sweep(self) -> None:
        self._keep_alive()
        behind = []
        for code, copy in list(self.copies.items()):
            if not copy.listeners and not copy.joining:
                await self._let_go(code, copy)
            elif copy.ready.done():  # what the channel may have lost with nothing after it
                behind.append(self._catch_up(code, copy))
        await asyncio.gather(*behind)  # asked all at once, in one round trip
        try:
            ended = await self.link.call("ZRANGEBYSCORE", ENDED, "-inf", repr(self.clock() - KEPT_SECONDS))
        except FAILURES as error:
            self.link.went_wrong(error)
            return
        for code in ended:
            self.link.post("DEL", *keys(code))
            self.link.post("ZREM", ENDED, code)
