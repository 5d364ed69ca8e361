#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Watching a match from its watch code (GET /watch/CODE) against hosts and
watchers that play fair and ones that do not: watchers from the start, the
middle and after the end get the same script the host streamed, with its
horizons and how many watch, and the host hears the count; a forged or bad
stream, a wrong code, too many watchers from one address and ten thousand
watch connections from one address are each refused or ended in one clear
sentence while the match goes on being served; a watcher that never reads
is let go as soon as it falls behind. A match played elsewhere and
streamed with PUT /stream is watched from the link its reply gives; a bad
one is refused in one line, and the rest of it dropped. A host that falls silent, and one that streams no match,
are timed on the rooms themselves.
    watch_test.py
"""

import asyncio
import os
import re
import socket
import sys
import time
import unittest

sys.dont_write_bytecode = True  # the source tree stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import aiohttp  # noqa: E402
from aiohttp import web  # noqa: E402

from signal_test import Page, Server, pair, refused  # noqa: E402
import connections  # noqa: E402
import hosted_streams  # noqa: E402
import live_matches  # noqa: E402
import match_rooms  # noqa: E402
import match_stream  # noqa: E402
import watchers  # noqa: E402
from server_probe import free_port  # noqa: E402

START = "start 07:30:00.00\n"
WATCH_CODE = r"^[A-Za-z0-9_-]{22}$"


async def paired_host(server, creator="127.0.0.2", joiner="127.0.0.3"):
    """A room's creator once both pages are connected, and the watch code both heard."""
    a, b, *_ = await pair(server, creator, joiner)
    await a.send({"type": "connected"})
    await b.send({"type": "connected"})
    heard = await a.hear()
    assert (await b.hear()) == heard and heard["type"] == "paired", heard
    await b.close()
    return a, heard["watch"]


class Watcher:
    """One GET /watch/CODE, read as it comes."""

    @classmethod
    async def open(cls, server, code, address="127.0.0.5"):
        watcher = cls()
        watcher.session = aiohttp.ClientSession(connector=aiohttp.TCPConnector(local_addr=(address, 0)))
        watcher.response = await watcher.session.get(f"http://127.0.0.1:{server.port}/watch/{code}")
        watcher.text = ""
        return watcher

    async def until(self, wanted):
        """Reads until the reply holds `wanted`."""
        while wanted not in self.text:
            chunk = await asyncio.wait_for(self.response.content.readany(), 20)
            if not chunk:
                raise AssertionError(f"the reply ended before {wanted!r}: {self.text!r}")
            self.text += chunk.decode()

    async def to_end(self):
        self.text += (await asyncio.wait_for(self.response.content.read(), 20)).decode()
        return self.text

    async def close(self):
        self.response.close()
        await self.session.close()


def script_of(reply):
    """A reply's key script without its horizon and comment lines."""
    return "".join(line + "\n" for line in reply.splitlines() if not line.startswith("#") and "horizon" not in line)


class OnOneServer(unittest.TestCase):
    """Tests sharing one server, which must end without a traceback."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        output = cls.server.output()
        cls.server.stop()
        assert "Traceback" not in output, output[output.index("Traceback"):][:3000]


class WatchStream(OnOneServer):

    def run_async(self, coroutine):
        return asyncio.run(asyncio.wait_for(coroutine, 120))

    def test_watchers_at_the_start_in_the_middle_and_after_the_end_see_one_script(self):
        async def play():
            host, code = await paired_host(self.server)
            self.assertRegex(code, WATCH_CODE)
            early = await Watcher.open(self.server, code)
            self.assertEqual(early.response.status, 200)
            self.assertEqual(early.response.headers["Content-Type"], "text/plain; charset=utf-8")
            await early.until("# 1 watching\n")
            pieces = [START + "0 horizon\n", "250 down up\n250.5 down h\n300 horizon\n", "400.25 horizon\n",
                      "420 up up\n480 up h\n500 horizon\n"]
            await host.send({"type": "stream", "script": pieces[0]})
            self.assertEqual(await host.hear(), {"type": "watching", "count": 1})
            await host.send({"type": "stream", "script": pieces[1]})
            await host.send({"type": "stream", "script": pieces[2]})
            await early.until("400.25 horizon\n")
            middle = await Watcher.open(self.server, code, "127.0.0.6")
            await middle.until("400.25 horizon\n# 2 watching\n")
            self.assertEqual(middle.text, START + "250 down up\n250.5 down h\n400.25 horizon\n# 2 watching\n")
            await host.send({"type": "stream", "script": pieces[3]})
            self.assertEqual(await host.hear(), {"type": "watching", "count": 2})
            await host.send({"type": "stream", "script": "510 end\n"})
            late = await Watcher.open(self.server, code, "127.0.0.7")
            whole = START + "250 down up\n250.5 down h\n420 up up\n480 up h\n510 end\n"
            for watcher in (early, middle, late):
                self.assertEqual(script_of(await watcher.to_end()), whole)
                await watcher.close()
            self.assertEqual(late.text, whole)
            self.assertIn("500 horizon\n# 2 watching\n510 end\n", early.text)
            # The two play again: the next match has a watch code of its own, the last stays watchable.
            await host.send({"type": "stream", "script": START})
            again = await host.hear()
            self.assertEqual(again["type"], "watch")
            self.assertRegex(again["watch"], WATCH_CODE)
            self.assertNotEqual(again["watch"], code)
            await host.send({"type": "stream", "script": "100 down space\n200 horizon\n"})
            fresh = await Watcher.open(self.server, again["watch"])
            await fresh.until("200 horizon\n")
            self.assertEqual(fresh.text, START + "100 down space\n200 horizon\n# 1 watching\n")
            # A piece of events alone: the horizon after it is its last event's, never one behind it.
            await host.send({"type": "stream", "script": "300 down h\n"})
            await fresh.until("300 down h\n300 horizon\n")
            # The host leaving cuts the match short: the reply ends where it was known.
            await host.close()
            self.assertEqual(await fresh.to_end(),
                             START + "100 down space\n200 horizon\n# 1 watching\n300 down h\n300 horizon\n")
            again_late = await Watcher.open(self.server, code)
            self.assertEqual(await again_late.to_end(), whole)
            for watcher in (fresh, again_late):
                await watcher.close()
        self.run_async(play())

    def test_a_forged_or_bad_stream_is_refused_in_one_sentence(self):
        cases = [
            ("no start line", "250 down up\n", match_stream.NOT_STARTED),
            ("a line cut short", START + "250 down u", match_stream.MALFORMED),
            ("an unknown key", START + "250 down q\n", match_stream.MALFORMED),
            ("a byte", START + "250 byte 0x1c\n", match_stream.MALFORMED),
            ("a key on an end line", START + "250 end up\n", match_stream.MALFORMED),
            ("a second start", START + START, match_stream.MALFORMED),
            ("times going back", START + "250 down up\n249 up up\n", match_stream.BACKWARD),
            ("an event before the horizon", START + "300 horizon\n250 down up\n", match_stream.BACKWARD),
            ("a horizon far ahead", START + "3600000 horizon\n", match_stream.AHEAD),
            ("lines after the end", START + "300 end\n310 down up\n", match_stream.OVER),
            ("no text", ["not", "text"], match_rooms.MALFORMED),
        ]

        async def play():
            for n, (name, script, reason) in enumerate(cases):
                with self.subTest(name):
                    host, code = await paired_host(self.server, f"127.0.3.{n + 1}", f"127.0.4.{n + 1}")
                    watcher = await Watcher.open(self.server, code, f"127.0.5.{n + 1}")
                    await watcher.until("watching\n")
                    await host.send({"type": "stream", "script": script})
                    # Only the stream stops: words that do not end the match the two pages play.
                    self.assertEqual(await host.refusal(),
                                     ({"type": "unwatched", "reason": reason}, aiohttp.WSMsgType.CLOSE, 1000))
                    await host.close()
                    # Its watchers hear the stream end; nothing of the refused piece reaches them.
                    self.assertNotIn(" up", await watcher.to_end())
                    await watcher.close()
            # A page that hosts no match (it only joined, or is not in a room) may not stream.
            a, b, *_ = await pair(self.server, "127.0.6.1", "127.0.6.2")
            for page in (b, await Page.open(self.server, "127.0.6.3")):
                await page.send({"type": "stream", "script": START})
                self.assertEqual(await page.refusal(), (refused(match_rooms.NOT_HOST), aiohttp.WSMsgType.CLOSE, 4000))
                await page.close()
            await a.close()
        self.run_async(play())

    def test_wrong_codes_and_too_many_watchers_hear_one_sentence(self):
        async def play():
            host, code = await paired_host(self.server, "127.0.7.1", "127.0.7.2")
            await host.send({"type": "stream", "script": START + "0 horizon\n"})
            wrong = {"unknown": "A" * 22, "the room's code's length": code[:11], "bad characters": code[:21] + ".",
                     "longer": code + "A"}
            for name, guess in wrong.items():
                with self.subTest(name):
                    watcher = await Watcher.open(self.server, guess)
                    self.assertEqual((watcher.response.status, await watcher.to_end()),
                                     (404, live_matches.NO_MATCH + "\n"))
                    await watcher.close()
            held = [await Watcher.open(self.server, code, "127.0.7.3") for _ in range(watchers.WATCHERS_PER_ADDRESS)]
            for watcher in held:
                await watcher.until(START)
            extra = await Watcher.open(self.server, code, "127.0.7.3")
            self.assertEqual((extra.response.status, await extra.to_end()), (429, watchers.ADDRESS_FULL + "\n"))
            await extra.close()
            # Another address still watches, and the match goes on for everyone.
            other = await Watcher.open(self.server, code, "127.0.7.4")
            await host.send({"type": "stream", "script": "100 down space\n150 horizon\n"})
            for watcher in held + [other]:
                await watcher.until("100 down space\n150 horizon\n")
                await watcher.close()
            await host.close()
        self.run_async(play())

    def test_ten_thousand_watch_connections_from_one_address(self):
        async def play():
            host, code = await paired_host(self.server, "127.0.9.1", "127.0.9.2")
            await host.send({"type": "stream", "script": START + "0 horizon\n"})
            request = f"GET /watch/{code} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode()
            heard = {}
            watching = []

            async def one():
                reader, writer = await asyncio.open_connection("127.0.0.1", self.server.port,
                                                               local_addr=("127.0.9.3", 0))
                writer.write(request)
                head = (await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 30)).decode()
                status = head.split(" ", 2)[1]
                length = re.search(r"(?i)\r\ncontent-length: *([0-9]+)\r\n", head)
                if length is None:  # a watcher's reply, as long as the match
                    watching.append(writer)
                    body = await asyncio.wait_for(reader.readuntil(b"watching\n"), 30)
                else:
                    body = await asyncio.wait_for(reader.readexactly(int(length.group(1))), 30)
                    writer.close()
                heard.setdefault(status, set()).add(body.decode() if status != "200" else START in body.decode())
            for _ in range(40):  # 250 at once, as fast as the server answers
                await asyncio.gather(*(one() for _ in range(250)))
            self.assertEqual(len(watching), watchers.WATCHERS_PER_ADDRESS)
            self.assertEqual(heard.pop("200"), {True})
            self.assertEqual(heard.pop("429"), {watchers.ADDRESS_FULL + "\n"})
            self.assertEqual(heard, {"503": {connections.TOO_MANY_WORDS.decode()}})
            # The match went on: another address watches it to the end.
            other = await Watcher.open(self.server, code, "127.0.9.4")
            await host.send({"type": "stream", "script": "100 down space\n120 end\n"})
            self.assertEqual(script_of(await other.to_end()), START + "100 down space\n120 end\n")
            await other.close()
            for writer in watching:
                writer.close()
            await host.close()
        self.run_async(play())


class Upload:
    """PUT /stream by hand, chunk by chunk, as curl -T - sends a pipe, with its reply read as it comes."""

    @classmethod
    async def open(cls, port, address="127.0.0.40"):
        upload = cls()
        upload.reader, upload.writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0))
        upload.writer.write(b"PUT /stream HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nTransfer-Encoding: chunked\r\n\r\n"
                            % port)
        upload.heard = b""
        return upload

    def send(self, text):
        data = text.encode()
        self.writer.write(b"%x\r\n%s\r\n" % (len(data), data))

    def finish(self):
        self.writer.write(b"0\r\n\r\n")

    async def until(self, wanted):
        """Reads the reply until it holds `wanted` (chunk sizes and all); the text from there on."""
        while wanted.encode() not in self.heard:
            await self.more()
        return self.heard[self.heard.index(wanted.encode()):].decode(errors="replace")

    async def line(self, start):
        """Reads the reply until a whole line beginning with `start` came (the
        headers may come in a read of their own); that line."""
        await self.until(start)
        while b"\n" not in self.heard[self.heard.index(start.encode()):]:
            await self.more()
        rest = self.heard[self.heard.index(start.encode()):].decode(errors="replace")
        return rest[:rest.index("\n") + 1]

    async def more(self):
        chunk = await asyncio.wait_for(self.reader.read(65536), 20)
        if not chunk:
            raise AssertionError(f"the reply ended early: {self.heard!r}")
        self.heard += chunk

    def close(self):
        self.writer.close()


class HostedStream(OnOneServer):
    """A match played elsewhere, streamed with PUT /stream and watched from its link."""

    def test_a_match_streamed_by_its_host_is_watched_from_its_link(self):
        async def play():
            upload = await Upload.open(self.server.port)
            upload.send(START)
            said = await upload.line("watch this match: ")
            link = re.search(r"watch this match: (http://\S+)/#watch-live=([A-Za-z0-9_-]{22})\n", said)
            self.assertIsNotNone(link, said)
            self.assertEqual(link.group(1), f"http://127.0.0.1:{self.server.port}")
            upload.send("100 down up\n100.5 horizon\n")
            watcher = await Watcher.open(self.server, link.group(2))
            await watcher.until("100.5 horizon\n")
            upload.send("200 up up\n300 horizon\n")  # a piece cut anywhere is read by its lines
            upload.send("400 ")
            upload.send("down h\n500 horizon\n")
            self.assertIn("1 watching\n", await upload.until("1 watching\n"))
            upload.send("600 end\n")
            self.assertIn("the match ended: it stays watchable for 10 minutes\n",
                          await upload.until("the match ended"))
            upload.finish()
            self.assertEqual(script_of(await watcher.to_end()),
                             START + "100 down up\n200 up up\n400 down h\n600 end\n")
            await watcher.close()
            upload.close()
        asyncio.run(asyncio.wait_for(play(), 60))

    def test_a_bad_stream_is_refused_its_rest_dropped_and_a_caller_streams_three(self):
        async def play():
            cases = [("an unknown key", START + "100 down q\n", match_stream.MALFORMED),
                     ("times going back", START + "100 down up\n50 up up\n", match_stream.BACKWARD),
                     ("no start line", "100 down up\n", match_stream.NOT_STARTED),
                     ("more keys than a match has", START + "0 down up\n0 up up\n" * 1100, match_stream.TOO_BUSY)]
            for name, script, reason in cases:
                with self.subTest(name):
                    upload = await Upload.open(self.server.port, "127.0.0.41")
                    upload.send(script)
                    said = await upload.line("refused")
                    self.assertTrue(said.startswith(f"refused: {reason}; the match has ended for its watchers\n"),
                                    said)
                    # The host's recording goes on being taken, and dropped, to its end.
                    upload.send("200 down up\n" * 100)
                    upload.finish()
                    self.assertTrue((await upload.until("\r\n0\r\n\r\n")).endswith("\r\n0\r\n\r\n"))
                    upload.close()
            held = [await Upload.open(self.server.port, "127.0.0.42") for _ in range(hosted_streams.STREAMS_PER_ADDRESS)]
            for upload in held:
                upload.send(START)
                await upload.until("watch this match")
            extra = await Upload.open(self.server.port, "127.0.0.42")
            extra.send(START)
            self.assertIn(hosted_streams.ADDRESS_FULL, await extra.until(hosted_streams.ADDRESS_FULL))
            for upload in held + [extra]:
                upload.close()
        asyncio.run(asyncio.wait_for(play(), 60))

    def test_a_silent_stream_ends_for_its_watchers(self):
        async def play():
            store = live_matches.MemoryMatches()
            app = web.Application()
            app.router.add_put("/stream", hosted_streams.HostedStreams(store).serve)
            runner = web.AppRunner(app)
            await runner.setup()
            port = free_port()
            await web.TCPSite(runner, "127.0.0.1", port).start()
            upload = await Upload.open(port)
            upload.send(START + "100 down up\n200 horizon\n")
            code = re.search(r"#watch-live=([A-Za-z0-9_-]{22})", await upload.line("watch this match: ")).group(1)
            for _ in range(200):  # until the server has read the lines sent
                if store.matches[code].size:
                    break
                await asyncio.sleep(0.01)
            seen = []
            first = await store.watch(code, seen.append)
            self.assertEqual((first.text, first.ended), (START + "100 down up\n", False))
            said = await upload.until("the stream said nothing")
            self.assertTrue(said.startswith("the stream said nothing for 0 seconds: it has ended for its watchers\n"),
                            said)
            self.assertTrue(seen[-1].ended)
            upload.close()
            await runner.cleanup()
        silent = hosted_streams.SILENT_SECONDS
        hosted_streams.SILENT_SECONDS = 0.3
        try:
            asyncio.run(asyncio.wait_for(play(), 60))
        finally:
            hosted_streams.SILENT_SECONDS = silent


class SlowWatcher(unittest.TestCase):
    """A watcher that never reads, on the watchers' own server in this process,
    fed faster than a host's stream may be so that it falls behind at once."""

    def test_a_watcher_that_never_reads_is_let_go_holding_little(self):
        async def play():
            store = live_matches.MemoryMatches()
            code = await store.open()
            await store.append(code, START, 0)
            app = web.Application()
            app.router.add_get("/watch/{code}", watchers.Watchers(store).serve)
            runner = web.AppRunner(app)
            await runner.setup()
            port = free_port()
            await web.TCPSite(runner, "127.0.0.1", port).start()
            stuck = socket.create_connection(("127.0.0.1", port), source_address=("127.0.8.3", 0))
            stuck.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            stuck.sendall(f"GET /watch/{code} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
            reader = Watcher()
            reader.session = aiohttp.ClientSession()
            reader.response = await reader.session.get(f"http://127.0.0.1:{port}/watch/{code}")
            reader.text = ""
            reading = asyncio.ensure_future(reader.to_end())  # reads as it comes
            for _ in range(200):  # until the stuck watcher is counted
                if len(store.matches[code].listeners) == 2:
                    break
                await asyncio.sleep(0.01)
            # Far more script than a watcher may fall behind, with what the kernel holds of its reply.
            streamed = 0
            for at in range(1, 200):
                piece = "".join(f"{at}.{t:03d}5 down space\n{at}.{t:03d}6 up space\n" for t in range(0, 1000, 5))
                streamed += len(piece)
                await store.append(code, piece, at * 1_000_000)
                await asyncio.sleep(0.002)
                if streamed > 8 * watchers.QUEUE_LIMIT + 4 * watchers.SEND_BUFFER:
                    break
            self.assertEqual(len(store.matches[code].listeners), 1, "the stuck watcher is still held")
            await store.end(code, f"{at} end\n")
            self.assertTrue((await reading).endswith(piece + f"{at} horizon\n{at} end\n"))
            await reader.close()
            # Let go: what it has not read is dropped with its connection, which the server closed.
            stuck.settimeout(20)
            received = 0
            while True:
                chunk = await asyncio.get_running_loop().run_in_executor(None, stuck.recv, 65536)
                if not chunk:
                    break
                received += len(chunk)
            stuck.close()
            self.assertLess(received, streamed // 2, "the stuck watcher got the script")
            await runner.cleanup()
        asyncio.run(asyncio.wait_for(play(), 60))


class HostsClock(unittest.TestCase):
    """A host that falls silent, or streams no match, on the rooms themselves."""

    def setUp(self):
        self.now = 1000.0
        self.rooms = match_rooms.Rooms(match_rooms.IceServers([], [], None, 60), clock=lambda: self.now)

    def page(self, address, log):
        async def send(message):
            log.append(message)

        async def end(reason):
            log.append(("end", reason))
        return self.rooms.arrive(address, send, end)

    def test_a_silent_host_ends_its_match_and_an_idle_host_is_let_go(self):
        async def play():
            heard, guest_heard, seen = [], [], []
            host, guest = self.page("a", heard), self.page("b", guest_heard)
            await self.rooms.create(host)
            await self.rooms.join(guest, heard[0]["room"])
            await self.rooms.connected(host)
            await self.rooms.connected(guest)
            code = heard[-1]["watch"]
            await self.rooms.stream(host, START + "0 horizon\n")
            first = await self.rooms.live.watch(code, seen.append)
            self.assertFalse(first.ended)
            self.now += 1
            await self.rooms.stream(host, "100 down space\n900 horizon\n")
            self.now += match_rooms.STREAM_SILENT_SECONDS - 1
            await self.rooms.sweep()
            self.assertFalse(seen[-1].ended, "a host quiet for less than its time")
            self.now += 1
            await self.rooms.sweep()
            self.assertTrue(seen[-1].ended)
            self.assertEqual((await self.rooms.live.watch(code, seen.append)).text, START + "100 down space\n")
            # The socket stays for the next match a while, then is let go.
            self.now += match_rooms.HOST_IDLE_SECONDS - match_rooms.STREAM_SILENT_SECONDS - 1
            await self.rooms.sweep()
            self.assertNotIn(("end", None), heard)
            self.now += match_rooms.STREAM_SILENT_SECONDS + 1
            await self.rooms.sweep()
            self.assertEqual(heard[-2:], [{"type": "unwatched", "reason": match_rooms.HOST_IDLE}, ("end", None)])
            self.now += live_matches.KEPT_SECONDS
            await self.rooms.sweep()
            with self.assertRaises(live_matches.Refused):
                await self.rooms.live.watch(code, seen.append)
        asyncio.run(play())


if __name__ == "__main__":
    unittest.main()
