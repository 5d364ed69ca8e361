# SPDX-License-Identifier: GPL-2.0-or-later
"""One server process's connection to Redis, shared by its rooms
(redis_rooms.py) and its live matches (redis_matches.py).

Every command and message of a process goes out on one connection, in the
order it was made, many at a time (a pipeline): what one page hears keeps
its order across processes, and a busy process pays one round trip for
many pages. Messages come in on a second connection, subscribed to the
process's own channel and to the channels its parts listen to; each is
handed to its channel's listener, one after another, in the order Redis
sent them. When Redis goes away, what is asked meanwhile fails (said on
stderr at most once a minute) and both connections come back with it.
"""

import asyncio
import secrets
import time
from typing import Any, Awaitable, Callable, Optional

import redis.asyncio
import redis.exceptions

from connections import Notice

PREFIX = "qv:"
PROCESS_CHANNEL = PREFIX + "process:"  # a process's name -> its own channel
FAILURES = (redis.exceptions.RedisError, OSError)
STOP_SECONDS = 2.0

Command = tuple[Any, ...]
Hear = Callable[[str], Awaitable[None]]


class Link:
    def __init__(self, url: str, name: Optional[str] = None):
        self.name = name or secrets.token_hex(6)
        self.channel = PROCESS_CHANNEL + self.name
        self.client = redis.asyncio.from_url(url, decode_responses=True)
        self._pubsub = self.client.pubsub()
        self._queue: list[tuple[Command, Optional[asyncio.Future[Any]]]] = []
        self._waiting = asyncio.Event()
        self._down = Notice(time.monotonic)
        self._listeners: dict[str, Hear] = {}
        self._subscribed: dict[str, asyncio.Future[None]] = {}
        self._tasks: list[asyncio.Task[None]] = []  # the writer, then the reader
        self._stopping = False

    async def start(self, hear: Hear) -> None:
        """Connects, then hears every message on this process's channel;
        ConnectionError when Redis cannot be reached."""
        try:
            await self.client.ping()
            self._tasks = [asyncio.create_task(self._write_forever())]
            await self.listen(self.channel, hear)
        except FAILURES as error:
            await self.stop()
            raise ConnectionError(str(error)) from None

    async def stop(self) -> None:
        """What was asked goes out first, then both connections close. A
        cancelled command can be lost inside Redis's library without the
        cancellation: no wait here is unbounded."""
        self._stopping = True
        self._waiting.set()
        if self._tasks:
            await asyncio.wait(self._tasks[:1], timeout=STOP_SECONDS)
            for task in self._tasks:
                task.cancel()
            await asyncio.wait(self._tasks, timeout=STOP_SECONDS)
        self._tasks = []
        for closing in (self._pubsub.reset(), self.client.close(close_connection_pool=True)):
            try:
                await asyncio.wait_for(closing, STOP_SECONDS)
            except (*FAILURES, asyncio.TimeoutError):
                pass

    async def listen(self, channel: str, hear: Hear) -> None:
        """Hears the messages on a channel from the moment this returns."""
        self._listeners[channel] = hear
        subscribed = self._subscribed[channel] = asyncio.get_running_loop().create_future()
        try:
            await self._pubsub.subscribe(channel)
            if len(self._tasks) < 2:
                self._tasks.append(asyncio.create_task(self._read_forever()))
            await asyncio.wait_for(subscribed, 10)
        except (*FAILURES, asyncio.TimeoutError):
            self._listeners.pop(channel, None)
            raise
        finally:
            if self._subscribed.get(channel) is subscribed:
                del self._subscribed[channel]

    async def unlisten(self, channel: str) -> None:
        if self._listeners.pop(channel, None) is not None:
            try:
                await self._pubsub.unsubscribe(channel)
            except FAILURES as error:
                self.went_wrong(error)

    def post(self, *command: Any) -> None:
        """A command whose answer nobody waits for."""
        self._queue.append((command, None))
        self._waiting.set()

    def call(self, *command: Any) -> "asyncio.Future[Any]":
        """A command and its answer (raises what went wrong)."""
        answer = asyncio.get_running_loop().create_future()
        self._queue.append((command, answer))
        self._waiting.set()
        return answer

    def went_wrong(self, error: BaseException) -> None:
        self._down.happened(lambda count: f"./web: Redis: {type(error).__name__}: {error} ({count} time(s))")

    async def _write_forever(self) -> None:
        while not (self._stopping and not self._queue):
            await self._waiting.wait()
            self._waiting.clear()
            batch, self._queue = self._queue, []
            pipe = self.client.pipeline(transaction=False)
            for command, _ in batch:
                pipe.execute_command(*command)
            try:
                answers = await pipe.execute(raise_on_error=False)
            except FAILURES as error:
                self.went_wrong(error)
                answers = [error] * len(batch)
            for (_, answer), result in zip(batch, answers):
                if answer is None or answer.done():
                    continue
                if isinstance(result, Exception):
                    answer.set_exception(result)
                else:
                    answer.set_result(result)

    async def _read_forever(self) -> None:
        while True:
            try:
                async for message in self._pubsub.listen():
                    kind, channel = message.get("type"), message.get("channel")
                    if kind == "subscribe":
                        subscribed = self._subscribed.get(channel)
                        if subscribed is not None and not subscribed.done():
                            subscribed.set_result(None)
                        continue
                    hear = self._listeners.get(channel) if kind == "message" else None
                    if hear is None:
                        continue
                    try:
                        await hear(message["data"])
                    except (ValueError, KeyError, TypeError, IndexError) as error:  # not what a process sends
                        self.went_wrong(error)
            except FAILURES as error:
                self.went_wrong(error)
                await asyncio.sleep(1.0)
                try:  # the connection comes back subscribed to every channel listened to
                    await self._pubsub.ping()
                except FAILURES:
                    pass
