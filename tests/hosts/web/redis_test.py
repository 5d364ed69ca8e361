#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The page server as several processes sharing rooms and live matches through
Redis (a redis-server of the test's own on 127.0.0.1): two pages meet and
pass their signalling with the same result whether their sockets reach one
process or two, and a third page on a third process hears the match is full;
leaving and refusals are heard across processes as within one; a page
joining a room whose process died hears the code is unknown; with Redis gone
pages still meet within a process, a join elsewhere is one clear refusal,
and rooms are shared again once Redis is back; a process stops whatever it
has on its way to Redis; --processes runs several processes on one port. The
store of live matches passes the in-memory store's checks with the host on
one process and the watchers on another, a watcher gets what the channel
lost from Redis itself, and a process that went away is no longer counted.
Skips (exit 77) without redis-server or python3-redis.
    redis_test.py
"""

import asyncio
import importlib.util
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

from live_matches_test import MS, StoreChecks  # noqa: E402
from signal_test import ANSWER, CANDIDATE, OFFER, Page, Server, refused  # noqa: E402

if shutil.which("redis-server") is None or importlib.util.find_spec("redis") is None:
    print("skipped: redis-server or python3-redis is not installed")
    sys.exit(77)

import aiohttp  # noqa: E402

import live_matches  # noqa: E402
import match_rooms  # noqa: E402
import redis_link  # noqa: E402
import redis_matches  # noqa: E402
import redis_rooms  # noqa: E402
from server_probe import free_port  # noqa: E402


class Redis:
    """A redis-server of the test's own on 127.0.0.1, nothing kept on disk."""

    def __init__(self, port=None):
        self.port = port or free_port()
        self.url = f"redis://127.0.0.1:{self.port}"
        self.process = subprocess.Popen(
            ["redis-server", "--port", str(self.port), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no"],
            stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        for _ in range(200):
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1) as sock:
                    sock.sendall(b"PING\r\n")
                    if sock.recv(16) == b"+PONG\r\n":
                        return
            except OSError:
                pass
            if self.process.poll() is not None:
                raise RuntimeError("redis-server did not start")
            time.sleep(0.05)
        raise RuntimeError("redis-server did not answer")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def anonymous(heard):
    """What a page heard, with the room's and the watch code and the TURN credentials (new each time) left out."""
    if isinstance(heard, dict):
        return {key: "…" if key in ("room", "watch", "username", "credential") else anonymous(value)
                for key, value in heard.items()}
    if isinstance(heard, list):
        return [anonymous(item) for item in heard]
    return heard


async def watched(server, code, early=None):
    """What a watcher of /watch/CODE on this server reads; with early, it is
    set once the watcher has the script so far, and the rest is read later."""
    async with aiohttp.ClientSession() as session:
        async with session.get(f"http://127.0.0.1:{server.port}/watch/{code}") as reply:
            text = (await reply.content.readline()).decode()
            if early is not None:
                early.set_result(None)
            return reply.status, text + (await reply.content.read()).decode()


async def match(creator_server, joiner_server, third_server):
    """Two pages' whole exchange, a third page's tries to join, and the host's
    stream read by a watcher from its start and one after its end (both on
    the third page's server); what each heard."""
    a = await Page.open(creator_server, "127.0.0.2")
    await a.send({"type": "create"})
    room = await a.hear()
    b = await Page.open(joiner_server, "127.0.0.3")
    await b.send({"type": "join", "room": room["room"]})
    heard = {"a": [room], "b": [await b.hear()], "c": []}
    heard["a"].append(await a.hear())
    c = await Page.open(third_server, "127.0.0.4")
    await c.send({"type": "join", "room": room["room"]})
    heard["c"] += await c.refusal()
    await c.close()
    for sender, receiver, data in ((a, b, OFFER), (b, a, ANSWER), (a, b, CANDIDATE), (b, a, CANDIDATE),
                                   (b, a, {"candidate": None})):
        await sender.send({"type": "signal", "data": data})
        heard["b" if receiver is b else "a"].append(await receiver.hear())
    await a.send({"type": "connected"})
    await b.send({"type": "connected"})
    paired = await a.hear()  # the host keeps its socket, to stream the match
    heard["a"].append(paired)
    heard["b"] += [await b.hear(), await b.hear(), b.close_code]
    await b.close()
    late = await Page.open(third_server, "127.0.0.5")
    await late.send({"type": "join", "room": room["room"]})
    heard["c"] += await late.refusal()
    await late.close()

    await a.send({"type": "stream", "script": "start 07:30:00.00\n"})
    attached = asyncio.get_running_loop().create_future()
    early = asyncio.ensure_future(watched(third_server, paired["watch"], attached))
    await attached
    await a.send({"type": "stream", "script": "0 down up\n5 horizon\n"})
    heard["a"].append(await a.hear())  # how many watch
    await a.send({"type": "stream", "script": "20 end\n"})
    heard["watchers"] = [await early, await watched(third_server, paired["watch"])]
    await a.close()
    return anonymous(heard)


async def meets(creator_server, joiner_server, creator="127.0.0.6", joiner="127.0.0.7"):
    """Whether two fresh pages on these servers meet and pass an offer."""
    a = await Page.open(creator_server, creator)
    await a.send({"type": "create"})
    room = await a.hear()
    if room["type"] != "room":
        await a.close()
        return False
    b = await Page.open(joiner_server, joiner)
    await b.send({"type": "join", "room": room["room"]})
    joined = await b.hear()
    if joined["type"] == "joined":
        await a.hear()
        await a.send({"type": "signal", "data": OFFER})
    met = joined["type"] == "joined" and await b.hear() == {"type": "signal", "data": OFFER}
    await a.close()
    await b.close()
    return met


def run(coroutine):
    return asyncio.run(asyncio.wait_for(coroutine, 120))


class SharedRooms(unittest.TestCase):
    maxDiff = None
    @classmethod
    def setUpClass(cls):
        cls.redis = Redis()
        cls.servers = [Server("--redis", cls.redis.url) for _ in range(3)]

    @classmethod
    def tearDownClass(cls):
        for server in cls.servers:
            output = server.output()
            server.stop()
            assert "Traceback" not in output, output[output.index("Traceback"):][:3000]
        cls.redis.stop()

    def test_a_match_and_its_watchers_across_processes_are_the_same_as_in_one(self):
        one, two, three = self.servers
        alone = run(match(one, one, one))
        self.assertEqual(alone["c"][0], refused(match_rooms.FULL))
        self.assertEqual(alone["b"][-1], 1000)
        self.assertEqual(alone["a"][-1], {"type": "watching", "count": 1})
        whole = "start 07:30:00.00\n0 down up\n20 end\n"
        self.assertEqual(alone["watchers"][1], (200, whole))
        status, early = alone["watchers"][0]
        self.assertEqual((status, "".join(line for line in early.splitlines(True)
                                          if "horizon" not in line and not line.startswith("#"))), (200, whole))
        for placement in ((one, two, three), (two, one, one), (one, one, three)):
            with self.subTest([self.servers.index(s) for s in placement]):
                self.assertEqual(run(match(*placement)), alone)

    def test_leaving_and_refusals_are_heard_across_processes(self):
        one, two, _ = self.servers

        async def paired():
            """A creator's page on the first process and its joiner on the second, paired."""
            a = await Page.open(one, "127.0.0.8")
            await a.send({"type": "create"})
            room = await a.hear()
            b = await Page.open(two, "127.0.0.9")
            await b.send({"type": "join", "room": room["room"]})
            await b.hear()
            await a.hear()
            return a, b

        async def play():
            # The joiner's page leaving, and the creator's.
            for leaver in ("joiner", "creator"):
                a, b = await paired()
                gone, stays = (b, a) if leaver == "joiner" else (a, b)
                await gone.close()
                self.assertEqual(await stays.hear(), {"type": "left"})
                self.assertEqual(await stays.hear(), aiohttp.WSMsgType.CLOSE)
                await stays.close()
            # A joiner's bad signal ends it there, and the creator hears it left.
            a, b = await paired()
            await b.send({"type": "signal", "data": {"description": {"type": "pranswer", "sdp": ""}}})
            self.assertEqual(await b.refusal(), (refused(match_rooms.MALFORMED), aiohttp.WSMsgType.CLOSE, 4000))
            self.assertEqual(await a.hear(), {"type": "left"})
            await a.close()
            await b.close()
            # A code nobody made.
            page = await Page.open(two, "127.0.0.9")
            await page.send({"type": "join", "room": "AAAAAAAAAAA"})
            self.assertEqual((await page.refusal())[0], refused(match_rooms.UNKNOWN))
            await page.close()
        run(play())

    def test_a_room_whose_process_died_is_unknown_elsewhere(self):
        doomed = Server("--redis", self.redis.url)
        try:
            async def play():
                a = await Page.open(doomed, "127.0.0.10")
                await a.send({"type": "create"})
                room = await a.hear()
                doomed.process.kill()  # no time to say anything: its rooms stay written down
                doomed.process.wait()
                b = await Page.open(self.servers[0], "127.0.0.11")
                await b.send({"type": "join", "room": room["room"]})
                self.assertEqual((await b.refusal())[0], refused(match_rooms.UNKNOWN))
                await b.close()
                await a.session.close()
            run(play())
        finally:
            doomed.stop()


class RedisGone(unittest.TestCase):
    def test_no_redis_at_the_start_is_one_line(self):
        port = free_port()
        folder = self.enterContext(tempfile.TemporaryDirectory())
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write("<!doctype html>\n")
        done = subprocess.run([os.path.join(HERE, "..", "..", "..", "tools", "serve-page"), folder,
                               "--port", str(free_port()), "--redis", f"redis://127.0.0.1:{port}"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, "")
        self.assertRegex(done.stderr, r"^\./web: cannot reach Redis \(--redis\): [^\n]+\n$")

    def test_while_redis_is_gone_rooms_meet_within_a_process_only(self):
        redis = Redis()
        servers = [Server("--redis", redis.url) for _ in range(2)]
        try:
            self.assertTrue(run(meets(*servers)))
            redis.stop()
            self.assertTrue(run(meets(servers[0], servers[0])))

            async def joined_elsewhere():
                a = await Page.open(servers[0], "127.0.0.12")
                await a.send({"type": "create"})
                room = await a.hear()
                b = await Page.open(servers[1], "127.0.0.13")
                await b.send({"type": "join", "room": room["room"]})
                heard = (await b.refusal())[0]
                await a.close()
                await b.close()
                return heard
            self.assertEqual(run(joined_elsewhere()), refused(redis_rooms.UNREACHABLE))
            redis = Redis(redis.port)
            for _ in range(40):  # the processes reconnect, and listen again, within a few seconds
                if run(meets(*servers)) and run(meets(servers[1], servers[0])):
                    break
                time.sleep(0.5)
            else:
                self.fail("the rooms were not shared again once Redis was back")
        finally:
            for server in servers:
                self.assertNotIn("Traceback", server.output())
                server.stop()
            redis.stop()


class LateAnswers(unittest.TestCase):
    def test_a_room_taken_after_its_joiner_gave_up_lets_its_stand_in_go(self):
        """A room's process that answers after the joiner's stopped waiting
        would keep a stand-in that never speaks: it is told to let it go."""
        class Posted:
            name = "here"

            def __init__(self):
                self.commands = []

            def post(self, *command):
                self.commands.append(command)

        link = Posted()
        rooms = redis_rooms.SharedRooms(link, match_rooms.IceServers([], [], None, 60))
        asyncio.run(rooms.hear(json.dumps({"k": "send", "from": "there", "page": "7",
                                           "message": {"type": "joined"}})))
        self.assertEqual([(c[0], c[1], json.loads(c[2])) for c in link.commands],
                         [("PUBLISH", "qv:process:there", {"k": "leave", "page": "7", "from": "here"})])


class Stopping(unittest.TestCase):
    def test_a_process_stops_while_commands_are_on_their_way(self):
        """Redis's library can lose a cancellation inside a command: stopping
        must not wait for one (it had, now and then, for ever)."""
        redis = Redis()

        async def hear(_):
            pass

        async def stop_while_busy():
            stopped = 0
            for _ in range(20):
                link = redis_link.Link(redis.url)
                await link.start(hear)

                async def busy():
                    while True:
                        for _ in range(50):
                            link.post("INCR", "qv:test:busy")
                        await link.call("PING")
                task = asyncio.ensure_future(busy())
                await asyncio.sleep(0.05)
                task.cancel()
                try:
                    await asyncio.wait_for(link.stop(), 30)
                    stopped += 1
                except asyncio.TimeoutError:
                    pass
            return stopped
        try:
            self.assertEqual(run(stop_while_busy()), 20)
        finally:
            redis.stop()


class ProcessesOnOnePort(unittest.TestCase):
    def test_several_processes_take_the_port_and_pages_meet_whichever_they_reach(self):
        redis = Redis()
        server = Server("--redis", redis.url, "--processes", "3")
        try:
            with open(f"/proc/{server.process.pid}/task/{server.process.pid}/children") as f:
                self.assertEqual(len(f.read().split()), 2)

            async def play():
                results = await asyncio.gather(*(meets(server, server, f"127.0.1.{n}", f"127.0.2.{n}")
                                                  for n in range(1, 31)))
                return results
            self.assertEqual(run(play()), [True] * 30)
        finally:
            server.stop()
            self.assertNotIn("Traceback", server.output())
            redis.stop()


class Across(live_matches.LiveMatches):
    """One store for the host, another (another process's) for the watchers,
    their links started at the first call."""

    def __init__(self, host, watching, links):
        self.host, self.watching, self.links = host, watching, links
        self.settled = None
        self.started = asyncio.ensure_future(asyncio.gather(*(link.start(self.hear) for link in links)))

    async def hear(self, _):
        self.settled.set_result(None)

    async def settle(self):
        """A message to the watchers' process after the updates: on their
        connection it comes after them, so they were all heard by then."""
        await self.started
        self.settled = asyncio.get_running_loop().create_future()
        self.links[-1].post("PUBLISH", self.links[-1].channel, "settled")
        await self.settled

    async def open(self):
        await self.started
        return await self.host.open()

    async def append(self, code, text, horizon):
        await self.started
        return await self.host.append(code, text, horizon)

    async def end(self, code, text=""):
        await self.started
        await self.host.end(code, text)

    async def watch(self, code, listener):
        await self.started
        return await self.watching.watch(code, listener)

    async def unwatch(self, code, listener):
        await self.watching.unwatch(code, listener)

    async def sweep(self):
        await self.started
        await self.host.sweep()
        await self.watching.sweep()


class RedisStore(StoreChecks, unittest.TestCase):
    """The store's checks with the host's process and the watchers' apart,
    and in one process."""

    apart = True

    @classmethod
    def setUpClass(cls):
        cls.redis = Redis()

    @classmethod
    def tearDownClass(cls):
        cls.redis.stop()

    def make_store(self, watchers_per_match):
        self.now = 1000.0
        links = [redis_link.Link(self.redis.url) for _ in range(2 if self.apart else 1)]
        stores = [redis_matches.RedisMatches(link, watchers_per_match, clock=lambda: self.now) for link in links]
        self.store = Across(stores[0], stores[-1], links)
        return self.store

    async def settle(self):
        await self.store.settle()

    def run_async(self, coroutine):
        async def run():
            try:
                return await asyncio.wait_for(coroutine, 30)
            finally:
                for link in self.store.links:
                    await link.stop()
        return asyncio.run(run())


    def test_what_the_channel_lost_is_read_from_redis(self):
        """Updates published while a process did not listen (Redis gone a
        moment): the next one shows the gap, a sweep finds a lost end."""
        async def play():
            store = self.make_store(10)
            code = await store.open()
            heard = await self.watcher(store, code)
            await store.append(code, "start 07:30:00.00\n", 0)
            unheard = ("EVAL", redis_matches.APPEND, 3, *redis_matches.keys(code))
            for line, horizon in (("250 down space\n", 300), ("", 400)):
                await store.host.link.call(*unheard, line, str(horizon * MS), live_matches.SCRIPT_LIMIT,
                                           "qv:test:nobody", 600)
            await store.append(code, "500 up space\n", 600 * MS)
            await self.settle()
            await asyncio.gather(*store.watching._catching)
            self.assertEqual(heard.script, "start 07:30:00.00\n250 down space\n500 up space\n")
            self.assertEqual(heard.last.horizon, 600 * MS)
            await store.host.link.call("EVAL", redis_matches.END, 4, *redis_matches.keys(code), redis_matches.ENDED,
                                       "900 end\n", "qv:test:nobody", "1000", 660, code)
            await store.watching.sweep()
            self.assertEqual(heard.script, "start 07:30:00.00\n250 down space\n500 up space\n900 end\n")
            self.assertTrue(heard.last.ended)
        self.run_async(play())


    def test_the_first_watcher_of_a_process_gets_each_piece_once(self):
        """What the channel says while the first watcher's script is read (a
        busy process hears it before the answer) comes after that script, once."""
        async def play():
            store = self.make_store(10)
            code = await store.open()
            await store.append(code, "start 07:30:00.00\n", 0)
            read = store.watching._run

            async def read_while_played(script, *arguments):
                answer = await read(script, *arguments)
                if script is redis_matches.WATCH:
                    await store.append(code, "250 down space\n", 300 * MS)
                    await self.settle()
                return answer
            store.watching._run = read_while_played
            heard = []
            first = await store.watch(code, heard.append)
            self.assertEqual(first.text + "".join(update.text for update in heard),
                             "start 07:30:00.00\n250 down space\n")
            self.assertEqual([first.horizon] + [update.horizon for update in heard], [0, 300 * MS])
        self.run_async(play())

    def test_a_process_gone_without_a_word_is_no_longer_counted(self):
        if not self.apart:
            self.skipTest("needs two processes")

        async def play():
            store = self.make_store(1)
            code = await store.open()
            await self.watcher(store, code)  # on the watchers' process
            with self.assertRaises(live_matches.Refused):
                await store.host.watch(code, lambda update: None)  # the match's one place is taken
            await store.host.link.call("DEL", redis_matches.ALIVE + store.watching.link.name)  # that process is gone
            self.assertEqual(await store.append(code, "start 07:30:00.00\n", 0), 0)
            await store.host.watch(code, lambda update: None)
        self.run_async(play())


class RedisStoreInOneProcess(RedisStore):
    apart = False


if __name__ == "__main__":
    unittest.main(verbosity=2)
