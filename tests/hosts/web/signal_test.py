#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The page server's match socket (/signal) against pages that play fair and
pages that do not: two pages meet and pass their offer, answer and candidates,
each with a TURN credential of its own once paired; a third joiner, an unknown
room, malformed, oversized and flooding messages (WebSocket pings too), a
thousand rooms from one address and a foreign Origin are each refused with
one sentence, while other rooms go on being served and the server's memory
stays bounded. Plain HTTP clients that never finish a request or never read
the reply, too many connections from one caller and a low descriptor limit
are met without holding the server. The rooms' clock (expiry, idle pages,
crowded addresses), the callers' counting (IPv6 /64, trusted proxies) and the
connection caps are checked on the parts themselves.
    signal_test.py
"""

import asyncio
import base64
import contextlib
import io
import hashlib
import hmac
import ipaddress
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.dont_write_bytecode = True  # the source tree stays clean
sys.path.insert(0, os.path.join(ROOT, "tools", "page_server"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import aiohttp  # noqa: E402

import callers  # noqa: E402
import connections  # noqa: E402
import match_rooms  # noqa: E402
import watchers  # noqa: E402
from server_probe import descriptors, free_port, rss_kib  # noqa: E402

SECRET = "not-a-real-secret-5f3a9c"
BIG = 1 << 20  # a file as large as the game's
OFFER = {"description": {"type": "offer", "sdp": "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n"}}
ANSWER = {"description": {"type": "answer", "sdp": "v=0\r\no=- 3 4 IN IP4 127.0.0.1\r\n"}}
CANDIDATE = {"candidate": {"candidate": "candidate:1 1 udp 2122260223 10.0.0.2 40000 typ host",
                           "sdpMid": "0", "sdpMLineIndex": 0, "usernameFragment": "abcd"}}


class Server:
    """tools/serve-page on a free port, with a STUN and a TURN server to hand out."""

    def __init__(self, *extra, verbose=True, limit=None):
        self.folder = tempfile.TemporaryDirectory()
        with open(os.path.join(self.folder.name, "index.html"), "w") as f:
            f.write("<!doctype html>\n")
        with open(os.path.join(self.folder.name, "big.wasm"), "wb") as f:
            f.write(os.urandom(BIG))
        self.port = free_port()
        self.log = tempfile.TemporaryFile()
        env = dict(os.environ, QV_TURN_SECRET=SECRET)
        prefix = ["prlimit", f"--nofile={limit}"] if limit else []
        self.process = subprocess.Popen(
            prefix + [os.path.join(ROOT, "tools", "serve-page"), self.folder.name, "--port", str(self.port),
                      *(["--verbose"] if verbose else []),
                      "--stun", "stun:192.0.2.10:3478", "--turn", "turn:192.0.2.10:3478?transport=udp",
                      "--turn-ttl", "600", *extra], stdout=self.log, stderr=subprocess.STDOUT, env=env)
        for _ in range(200):
            self.log.seek(0)
            if b"QUINDRAVOLEX is at" in self.log.read():
                break
            if self.process.poll() is not None:
                raise RuntimeError("the server did not start")
            time.sleep(0.05)
        self.url = f"http://127.0.0.1:{self.port}/"

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.folder.cleanup()


class Page:
    """One page's socket, from a loopback address of its own (the server counts per address)."""

    @classmethod
    async def open(cls, server, address="127.0.0.2", origin=None):
        page = cls()
        page.close_code = None
        page.session = aiohttp.ClientSession(connector=aiohttp.TCPConnector(local_addr=(address, 0)))
        origin = origin or f"http://127.0.0.1:{server.port}"
        page.ws = await page.session.ws_connect(f"ws://127.0.0.1:{server.port}/signal", headers={"Origin": origin})
        return page

    async def send(self, message):
        await self.ws.send_str(json.dumps(message))

    async def hear(self):
        frame = await asyncio.wait_for(self.ws.receive(), 20)
        if frame.type == aiohttp.WSMsgType.TEXT:
            return json.loads(frame.data)
        if frame.type == aiohttp.WSMsgType.CLOSE:
            # The code in the server's close frame, as a browser reports it:
            # the socket's own may say 1006 when the server drops the
            # connection before this page's close reply.
            self.close_code = frame.data
        return frame.type

    async def refusal(self):
        """The one refusal a page hears, then its socket's close code."""
        heard = await self.hear()
        closed = await self.hear()
        return heard, closed, self.close_code

    async def close(self):
        await self.ws.close()
        await self.session.close()


async def pair(server, creator="127.0.0.2", joiner="127.0.0.3"):
    """Two pages in one room; what the creator heard when it made the room and
    when the other came, and what the joiner heard."""
    a = await Page.open(server, creator)
    await a.send({"type": "create"})
    room = await a.hear()
    b = await Page.open(server, joiner)
    await b.send({"type": "join", "room": room["room"]})
    joined = await b.hear()
    peer = await a.hear()
    assert peer["type"] == "peer", peer
    return a, b, room, joined, peer


async def relays(server, creator, joiner):
    """Two fresh pages from these addresses still meet and pass an offer."""
    a, b, *_ = await pair(server, creator, joiner)
    await a.send({"type": "signal", "data": OFFER})
    heard = await b.hear()
    await a.close()
    await b.close()
    return heard == {"type": "signal", "data": OFFER}


def refused(reason):
    return {"type": "refused", "reason": reason}


class SignalSocket(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        output = cls.server.output()
        cls.server.stop()
        assert SECRET not in output, "the TURN secret was printed"
        assert "Traceback" not in output, output[output.index("Traceback"):][:3000]

    def run_async(self, coroutine):
        return asyncio.run(asyncio.wait_for(coroutine, 120))

    def test_two_pages_meet_and_pass_offer_answer_candidates(self):
        async def play():
            now = time.time()
            a, b, room, joined, peer = await pair(self.server)
            self.assertRegex(room["room"], r"^[A-Za-z0-9_-]{11}$")
            self.assertEqual(joined["room"], room["room"])
            # A room alone gets STUN only; each of the two pages its own TURN credential once paired.
            stun = {"urls": ["stun:192.0.2.10:3478"]}
            self.assertEqual(room["ice"], [stun])
            usernames = set()
            for ice in (joined["ice"], peer["ice"]):
                self.assertEqual(ice[0], stun)
                turn = ice[1]
                self.assertEqual(turn["urls"], ["turn:192.0.2.10:3478?transport=udp"])
                expiry = int(turn["username"].split(":")[0])
                self.assertTrue(now + 590 <= expiry <= time.time() + 610, turn["username"])
                password = base64.b64encode(hmac.new(SECRET.encode(), turn["username"].encode(),
                                                     hashlib.sha1).digest())
                self.assertEqual(turn["credential"], password.decode())
                usernames.add(turn["username"])
            self.assertEqual(len(usernames), 2, "the two pages share a TURN credential")

            for sender, receiver, data in ((a, b, OFFER), (b, a, ANSWER), (a, b, CANDIDATE),
                                           (b, a, {"candidate": None})):
                await sender.send({"type": "signal", "data": data})
                self.assertEqual(await receiver.hear(), {"type": "signal", "data": data})
            # A candidate without its optional fields reaches the other page with them empty.
            await a.send({"type": "signal", "data": {"candidate": {"candidate": "candidate:2 1 udp 1 x 1 typ host"}}})
            self.assertEqual((await b.hear())["data"]["candidate"]["sdpMid"], None)

            await a.send({"type": "connected"})
            await b.send({"type": "connected"})
            # Both get the match's watch code; the joiner's socket is done, the host's stays for its stream.
            heard = [await page.hear() for page in (a, b)]
            self.assertEqual(heard[0], heard[1])
            self.assertEqual(heard[0]["type"], "paired")
            self.assertRegex(heard[0]["watch"], r"^[A-Za-z0-9_-]{22}$")
            self.assertEqual(await b.hear(), aiohttp.WSMsgType.CLOSE)
            self.assertEqual(b.close_code, 1000)
            await a.send({"type": "stream", "script": "start 07:30:00.00\n0 horizon\n"})
            await a.close()
            await b.close()
            # The room is gone once both were connected; a late third page hears why.
            late = await Page.open(self.server, "127.0.0.4")
            await late.send({"type": "join", "room": room["room"]})
            self.assertEqual((await late.refusal())[0], refused(match_rooms.FULL))
            await late.close()
        self.run_async(play())

    def test_a_third_joiner_is_told_the_match_is_full(self):
        async def play():
            a, b, room, *_ = await pair(self.server)
            c = await Page.open(self.server, "127.0.0.4")
            await c.send({"type": "join", "room": room["room"]})
            self.assertEqual(await c.refusal(), (refused(match_rooms.FULL), aiohttp.WSMsgType.CLOSE, 4000))
            # The two players go on.
            await b.send({"type": "signal", "data": ANSWER})
            self.assertEqual(await a.hear(), {"type": "signal", "data": ANSWER})
            # One leaving ends the room and the other hears so.
            await b.close()
            self.assertEqual(await a.hear(), {"type": "left"})
            for page in (a, c):
                await page.close()
        self.run_async(play())

    def test_bad_messages_are_refused_in_one_sentence(self):
        cases = [
            ("not json", "{type: create}", match_rooms.MALFORMED),
            ("a list", "[1, 2]", match_rooms.MALFORMED),
            ("a type that is a list", '{"type": []}', match_rooms.MALFORMED),
            ("a type that is an object", '{"type": {"create": 1}}', match_rooms.MALFORMED),
            ("a type that is a number", '{"type": 1}', match_rooms.MALFORMED),
            ("no type", '{"room": "AAAAAAAAAAA"}', match_rooms.MALFORMED),
            ("a code that is a list", '{"type": "join", "room": []}', match_rooms.UNKNOWN),
            ("an unknown type", '{"type": "relay", "to": "everyone"}', match_rooms.MALFORMED),
            ("an extra key", '{"type": "create", "name": "x"}', match_rooms.MALFORMED),
            ("deep nesting", "[" * 3000 + "]" * 3000, match_rooms.MALFORMED),
            ("an unknown room", '{"type": "join", "room": "AAAAAAAAAAA"}', match_rooms.UNKNOWN),
            ("a code of the wrong form", '{"type": "join", "room": "../../etc"}', match_rooms.UNKNOWN),
            ("a code that is no string", '{"type": "join", "room": 12}', match_rooms.UNKNOWN),
            ("a signal before anyone joined", json.dumps({"type": "signal", "data": OFFER}), match_rooms.NO_PEER),
            ("connected alone", '{"type": "connected"}', match_rooms.NO_PEER),
            ("a message too large", json.dumps({"type": "signal", "data": {"x": "y" * 10000}}),
             match_rooms.TOO_LARGE),
        ]

        async def play():
            for name, text, reason in cases:
                with self.subTest(name):
                    page = await Page.open(self.server)
                    if reason == match_rooms.NO_PEER:
                        await page.send({"type": "create"})
                        await page.hear()
                    await page.ws.send_str(text)
                    self.assertEqual(await page.refusal(), (refused(reason), aiohttp.WSMsgType.CLOSE, 4000))
                    await page.close()
            # A binary frame, and a signal that is no offer, answer or candidate, in a room with a peer.
            for name, data in (("binary", None), ("a renegotiation", {"description": {"type": "pranswer", "sdp": ""}}),
                               ("a candidate with more", {"candidate": {"candidate": "c", "url": "x"}}),
                               ("an index out of range", {"candidate": {"candidate": "c", "sdpMLineIndex": 1e9}}),
                               ("two things at once", {**OFFER, **CANDIDATE}),
                               ("a description's type that is a list", {"description": {"type": [], "sdp": ""}}),
                               ("a candidate that is a list", {"candidate": []}),
                               ("a signal that is a list", [OFFER])):
                with self.subTest(name):
                    a, b, *_ = await pair(self.server)
                    if data is None:
                        await a.ws.send_bytes(b"\x00\x01")
                    else:
                        await a.send({"type": "signal", "data": data})
                    self.assertEqual(await a.refusal(), (refused(match_rooms.MALFORMED), aiohttp.WSMsgType.CLOSE, 4000))
                    self.assertEqual(await b.hear(), {"type": "left"})
                    await a.close()
                    await b.close()
            # A second match on one socket.
            page = await Page.open(self.server)
            await page.send({"type": "create"})
            await page.hear()
            await page.send({"type": "create"})
            self.assertEqual((await page.refusal())[0], refused(match_rooms.ONE_MATCH))
            await page.close()
            # A frame past what the socket reads at all: closed as too big.
            page = await Page.open(self.server)
            await page.ws.send_str("x" * 200_000)
            self.assertEqual(await page.hear(), aiohttp.WSMsgType.CLOSE)
            self.assertEqual(page.close_code, 1009)
            await page.close()
            self.assertTrue(await relays(self.server, "127.0.0.5", "127.0.0.6"))
        self.run_async(play())

    def test_a_foreign_origin_gets_no_socket(self):
        async def play():
            for origin in ("http://192.0.2.66", "null", "http://127.0.0.1:1"):
                with self.subTest(origin):
                    async with aiohttp.ClientSession() as session:
                        with self.assertRaises(aiohttp.WSServerHandshakeError) as caught:
                            await session.ws_connect(f"ws://127.0.0.1:{self.server.port}/signal",
                                                     headers={"Origin": origin})
                        self.assertEqual(caught.exception.status, 403)
                        async with session.get(f"http://127.0.0.1:{self.server.port}/signal",
                                               headers={"Origin": origin, "Connection": "Upgrade",
                                                        "Upgrade": "websocket", "Sec-WebSocket-Version": "13",
                                                        "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ=="}) as reply:
                            self.assertEqual(await reply.text(), "this page's address may not use the match server\n")
        self.run_async(play())

    def test_a_thousand_rooms_and_a_flood_from_one_address(self):
        async def play():
            pid = self.server.process.pid
            before = rss_kib(pid)
            held, outcomes = [], {}

            async def one():
                try:
                    page = await Page.open(self.server, "127.0.0.7")
                except aiohttp.WSServerHandshakeError:
                    outcomes["no socket"] = outcomes.get("no socket", 0) + 1
                    return
                await page.send({"type": "create"})
                heard = await page.hear()
                kind = heard["type"] if heard["type"] != "refused" else heard["reason"]
                outcomes[kind] = outcomes.get(kind, 0) + 1
                if heard["type"] == "room":
                    held.append(page)
                else:
                    await page.close()

            for _ in range(20):
                await asyncio.gather(*(one() for _ in range(50)))
            self.assertEqual(outcomes, {"room": match_rooms.ROOMS_PER_ADDRESS,
                                        match_rooms.ADDRESS_FULL: 1000 - match_rooms.ROOMS_PER_ADDRESS})
            # Other addresses are served meanwhile.
            self.assertTrue(await relays(self.server, "127.0.0.8", "127.0.0.9"))

            # A flood from a page in a room: cut off, its peer told, the rest served.
            a, b, *_ = await pair(self.server, "127.0.0.10", "127.0.0.11")
            # 2.5 times the burst allowed. On a busy machine the server may read
            # and cut the page off while it is still sending: it stops there.
            flood = 100
            for _ in range(flood):
                try:
                    await a.send({"type": "signal", "data": CANDIDATE})
                except ConnectionResetError:
                    break
            relayed = 0
            while (heard := await b.hear()) != {"type": "left"}:
                self.assertEqual(heard, {"type": "signal", "data": CANDIDATE})
                relayed += 1
            self.assertLess(relayed, flood)
            self.assertEqual(await a.hear(), refused(match_rooms.TOO_FAST))
            await a.close()
            await b.close()
            self.assertTrue(await relays(self.server, "127.0.0.12", "127.0.0.13"))

            for page in held:
                await page.close()
            # What a thousand refused rooms and a flood cost stays small.
            self.assertLess(rss_kib(pid) - before, 30 * 1024)
        self.run_async(play())

    def test_websocket_pings_count_in_the_rate(self):
        async def play():
            a, b, *_ = await pair(self.server, "127.0.0.14", "127.0.0.15")
            for _ in range(100):
                try:
                    await a.ws.ping()
                except ConnectionResetError:
                    break
            self.assertEqual(await a.refusal(), (refused(match_rooms.TOO_FAST), aiohttp.WSMsgType.CLOSE, 4000))
            self.assertEqual(await b.hear(), {"type": "left"})
            await a.close()
            await b.close()
            # A ping now and then is answered, and the page goes on.
            page = await Page.open(self.server, "127.0.0.16")
            await page.ws.ping(b"are you there")
            await page.send({"type": "create"})
            self.assertEqual((await page.hear())["type"], "room")
            await page.close()
            self.assertTrue(await relays(self.server, "127.0.0.17", "127.0.0.18"))
        self.run_async(play())


def raw_connection(server, address, request=b""):
    """A TCP connection from address that sends these bytes and no more."""
    sock = socket.create_connection(("127.0.0.1", server.port), source_address=(address, 0), timeout=30)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    if request:
        sock.sendall(request)
    return sock


def closed_by_server(sock, wait=30):
    """Whether the server closes this connection within wait seconds (reading what it sends)."""
    sock.settimeout(wait)
    try:
        while sock.recv(65536):
            pass
        return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


def answer(sock):
    """The first bytes the server answers, or b"" when it closes the connection."""
    sock.settimeout(10)
    try:
        return sock.recv(100)
    except ConnectionResetError:
        return b""


class SlowClients(unittest.TestCase):
    """Plain HTTP clients that never finish a request or never read the reply."""

    def setUp(self):
        self.server = None
        self.socks = []

    def tearDown(self):
        for sock in self.socks:
            sock.close()
        if self.server is not None:
            self.server.stop()

    def start(self, *extra, limit=None):
        self.server = Server(*extra, verbose=False, limit=limit)
        return self.server

    def test_unfinished_and_idle_connections_are_closed(self):
        server = self.start()
        cases = {
            "nothing sent": b"",
            "half a request's head": b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ",
            "a whole request, then idle": b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        }
        socks = {name: raw_connection(server, "127.0.0.20", request) for name, request in cases.items()}
        self.socks += socks.values()
        for name, sock in socks.items():
            with self.subTest(name):
                self.assertTrue(closed_by_server(sock), "the server held the connection")

    def test_connections_are_capped_per_caller(self):
        server = self.start()
        base = descriptors(server.process.pid)
        self.socks += [raw_connection(server, "127.0.0.21") for _ in range(300)]
        # Let the server take them all, and close the ones it turned away once they had its answer.
        time.sleep(0.5 + connections.TURNED_AWAY_SECONDS)
        held = descriptors(server.process.pid) - base
        self.assertLessEqual(held, match_rooms.Rooms(None).pages_per_address + watchers.WATCHERS_PER_ADDRESS + 20)
        # That caller's next request hears why it gets no page; another caller's gets it.
        late = raw_connection(server, "127.0.0.21", b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        self.socks.append(late)
        self.assertEqual(answer(late), connections.TOO_MANY[:100])
        other = raw_connection(server, "127.0.0.22", b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        self.socks.append(other)
        self.assertTrue(answer(other).startswith(b"HTTP/1.1 200"))

    def test_clients_that_never_read_a_large_file_hold_little_memory(self):
        server = self.start()
        clients = 150
        before = rss_kib(server.process.pid)
        request = b"GET /big.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        self.socks += [raw_connection(server, f"127.0.1.{n + 1}", request) for n in range(clients)]
        time.sleep(2)  # each reply goes as far as the client's window lets it
        grown = rss_kib(server.process.pid) - before
        self.assertLess(grown * 1024, clients * BIG // 4, f"{grown} KiB for {clients} clients")
        # And the server still serves everyone else.
        self.assertTrue(asyncio.run(relays(server, "127.0.0.23", "127.0.0.24")))

    def test_the_descriptor_limit_is_one_line_not_a_flood(self):
        server = self.start(limit=200)
        self.socks += [raw_connection(server, f"127.0.2.{n + 1}") for n in range(250)]
        time.sleep(1)
        for sock in self.socks:
            sock.close()
        self.socks = []
        self.assertTrue(asyncio.run(relays(server, "127.0.0.25", "127.0.0.26")))
        lines = [line for line in server.output().splitlines() if not line.startswith("QUINDRAVOLEX is at")]
        self.assertNotIn("Traceback", server.output())
        # The limit said at the start; at most a line each when it is met.
        self.assertLessEqual(len(lines), 3, lines)
        self.assertTrue(all(line.startswith("./web: ") for line in lines), lines)
        self.assertRegex(lines[0], r"^\./web: the descriptor limit \(200\) allows 136 connections at once")

    def test_the_descriptor_limit_is_raised_where_allowed(self):
        server = self.start(limit="256:16384")
        with open(f"/proc/{server.process.pid}/limits") as f:
            soft = next(line for line in f if line.startswith("Max open files")).split()[3]
        self.assertEqual(soft, str(min(16384, match_rooms.MAX_PAGES + watchers.MAX_WATCHERS +
                                       connections.PLAIN_CONNECTIONS + 64)))
        self.assertEqual(server.output().splitlines()[1:], [])


class ConnectionCounts(unittest.TestCase):
    def test_callers_and_everyone_are_capped_and_a_proxy_only_in_all(self):
        guard = connections.Connections(per_caller=2, total=6, exempt=[ipaddress.ip_network("10.0.0.1/32")],
                                        clock=lambda: 0.0)
        said = io.StringIO()
        with contextlib.redirect_stderr(said):
            admitted = [guard.admit((address, 1000)) is not None for address in
                        ("192.0.2.1", "192.0.2.1", "192.0.2.1",  # the third is one too many
                         "2001:db8::1", "2001:db8::2", "2001:db8::3",  # one /64, one caller
                         "10.0.0.1", "10.0.0.1", "10.0.0.1")]  # the proxy: in all only
        self.assertEqual(admitted, [True, True, False, True, True, False, True, True, False])
        self.assertEqual(said.getvalue().count("\n"), 1, "more than one line a minute")
        guard.release("192.0.2.1")
        self.assertIsNotNone(guard.admit(("192.0.2.1", 1000)))


class ForwardedFor(unittest.TestCase):
    def test_the_header_is_believed_from_the_listed_proxies_only(self):
        proxies = [ipaddress.ip_network("10.1.0.5/32"), ipaddress.ip_network("fd00::/64")]
        cases = [
            ("no proxy, a header", "198.51.100.9", ["192.0.2.1"], [], "198.51.100.9"),
            ("a caller that is no proxy", "198.51.100.9", ["192.0.2.1"], proxies, "198.51.100.9"),
            ("the proxy", "10.1.0.5", ["192.0.2.1"], proxies, "192.0.2.1"),
            ("the last hop counts, not what the caller wrote", "10.1.0.5", ["6.6.6.6, 192.0.2.1"], proxies,
             "192.0.2.1"),
            ("through two proxies", "fd00::2", ["192.0.2.1, 10.1.0.5"], proxies, "192.0.2.1"),
            ("two headers", "10.1.0.5", ["6.6.6.6", "192.0.2.1"], proxies, "192.0.2.1"),
            ("no header from the proxy", "10.1.0.5", [], proxies, "10.1.0.5"),
            ("a hop that is no address", "10.1.0.5", ["6.6.6.6, unknown"], proxies, "10.1.0.5"),
            ("an IPv6 client", "10.1.0.5", ["2001:db8::7"], proxies, "2001:db8::7"),
        ]
        for name, remote, headers, trusted, expected in cases:
            with self.subTest(name):
                self.assertEqual(callers.client_address(remote, headers, trusted), expected)


class RoomsClock(unittest.TestCase):
    """Expiry and caps on the rooms themselves, with a clock the test turns."""

    def setUp(self):
        self.now = 1000.0
        self.rooms = match_rooms.Rooms(match_rooms.IceServers([], [], None, 60), rooms_per_address=2, max_pages=6,
                                       clock=lambda: self.now)
        self.heard = {}

    def page(self, address):
        log = []

        async def send(message):
            log.append(message)

        async def end(reason):
            log.append(("end", reason))
        page = self.rooms.arrive(address, send, end)
        self.heard[page] = log
        return page

    def test_rooms_and_pages_end_on_time(self):
        async def play():
            lonely, host, guest, idle = (self.page(a) for a in ("a", "b", "c", "d"))
            await self.rooms.create(lonely)
            await self.rooms.create(host)
            await self.rooms.join(guest, self.heard[host][0]["room"])
            self.now += match_rooms.IDLE_SECONDS
            await self.rooms.sweep()
            self.assertEqual(self.heard[idle], [("end", match_rooms.IDLE)])
            self.assertEqual(len(self.rooms.rooms), 2)
            self.now += match_rooms.PAIRING_SECONDS
            await self.rooms.sweep()
            self.assertEqual(self.heard[guest][-1], ("end", match_rooms.PAIRING_TIMEOUT))
            self.assertEqual(len(self.rooms.rooms), 1)
            self.now = 1000.0 + match_rooms.UNJOINED_SECONDS - 1
            await self.rooms.sweep()
            self.assertEqual(len(self.rooms.rooms), 1)
            self.now += 1
            await self.rooms.sweep()
            self.assertEqual(self.heard[lonely][-1], ("end", match_rooms.EXPIRED))
            self.assertEqual(self.rooms.rooms, {})
            for page in (lonely, host, guest, idle):
                await self.rooms.leave(page)
            self.assertEqual((self.rooms.pages, self.rooms._pages_of, self.rooms._rooms_of), (set(), {}, {}))
        asyncio.run(play())

    def test_a_paired_rooms_code_is_remembered_a_while(self):
        async def play():
            host, guest, late = (self.page(a) for a in "abc")
            await self.rooms.create(host)
            code = self.heard[host][-1]["room"]
            await self.rooms.join(guest, code)
            await self.rooms.connected(host)
            await self.rooms.connected(guest)
            self.assertEqual(self.rooms.rooms, {})
            with self.assertRaisesRegex(match_rooms.Refused, match_rooms.FULL):
                await self.rooms.join(late, code)
            self.now += match_rooms.UNJOINED_SECONDS
            await self.rooms.sweep()
            with self.assertRaisesRegex(match_rooms.Refused, match_rooms.UNKNOWN):
                await self.rooms.join(late, code)
        asyncio.run(play())

    def test_caps_per_address_and_overall(self):
        async def play():
            first, second, third = (self.page("a") for _ in range(3))
            await self.rooms.create(first)
            await self.rooms.create(second)
            with self.assertRaisesRegex(match_rooms.Refused, match_rooms.ADDRESS_FULL):
                await self.rooms.create(third)
            await self.rooms.leave(first)
            await self.rooms.create(third)  # a room ended frees its place
            for address in "bcde":
                self.page(address)
            with self.assertRaisesRegex(match_rooms.Refused, match_rooms.SERVER_FULL):
                self.page("f")
        asyncio.run(play())

    def test_each_page_gets_its_own_turn_credential_when_paired(self):
        async def play():
            self.rooms.ice = match_rooms.IceServers(["stun:192.0.2.1"], ["turn:192.0.2.1"], SECRET.encode(), 60)
            self.rooms.wall_clock = lambda: self.now
            host, guest = self.page("a"), self.page("b")
            await self.rooms.create(host)
            made = self.heard[host][-1]
            self.assertEqual(made["ice"], [{"urls": ["stun:192.0.2.1"]}])  # no TURN for a room alone
            self.now += 70  # the friend comes after the time-to-live
            await self.rooms.join(guest, made["room"])
            credentials = [self.heard[guest][-1]["ice"][1], self.heard[host][-1]["ice"][1]]
            self.assertEqual(self.heard[host][-1]["type"], "peer")
            for turn in credentials:
                self.assertEqual(int(turn["username"].split(":")[0]), int(self.now) + 60)
            self.assertNotEqual(credentials[0]["username"], credentials[1]["username"])
        asyncio.run(play())

    def test_callers_are_counted_by_address_and_ipv6_by_64(self):
        cases = [
            ("198.51.100.7", "198.51.100.7"),
            ("::ffff:198.51.100.7", "198.51.100.7"),
            ("2001:db8:1:2::1", "2001:db8:1:2::/64"),
            ("2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"),
            ("2001:db8:1:3::1", "2001:db8:1:3::/64"),
            ("?", "?"),
        ]
        for address, counted in cases:
            with self.subTest(address):
                self.assertEqual(callers.caller(address), counted)

        async def play():
            first, second = self.page("2001:db8::1"), self.page("2001:db8::ffff:2")
            await self.rooms.create(first)
            await self.rooms.create(second)
            with self.assertRaisesRegex(match_rooms.Refused, match_rooms.ADDRESS_FULL):
                await self.rooms.create(self.page("2001:db8::3:4"))
            await self.rooms.create(self.page("2001:db8:0:1::1"))  # the next /64 is someone else
        asyncio.run(play())

    def test_a_crowded_address_waits_less_and_makes_room(self):
        async def play():
            self.rooms = match_rooms.Rooms(match_rooms.IceServers([], [], None, 60), rooms_per_address=20,
                                           max_pages=match_rooms.CROWDED_ROOMS + 3, clock=lambda: self.now)
            crowd = [self.page("a") for _ in range(match_rooms.CROWDED_ROOMS + 1)]
            for page in crowd:
                await self.rooms.create(page)
            honest = self.page("b")
            await self.rooms.create(honest)
            # The crowd's rooms beyond the first few end sooner.
            self.now += match_rooms.CROWDED_SECONDS
            await self.rooms.sweep()
            self.assertEqual([self.heard[p][-1] for p in crowd[match_rooms.CROWDED_ROOMS:]],
                             [("end", match_rooms.EXPIRED)])
            await self.rooms.leave(crowd[-1])
            self.assertEqual(len(self.rooms.rooms), match_rooms.CROWDED_ROOMS + 1)
            # A full server ends the crowd's oldest waiting room for a newcomer, never the others'.
            await self.rooms.create(self.page("a"))
            self.page("c")
            self.assertEqual(len(self.rooms.pages), self.rooms.max_pages)
            newcomer = self.page("d")
            await asyncio.sleep(0)
            self.assertEqual(self.heard[crowd[0]][-1], ("end", match_rooms.CROWDED_OUT))
            self.assertIn(newcomer, self.rooms.pages)
            self.assertNotIn(crowd[0], self.rooms.pages)
            await self.rooms.leave(crowd[0])  # its socket closing later changes nothing more
            self.assertEqual(len(self.rooms.pages), self.rooms.max_pages)
            with self.assertRaisesRegex(match_rooms.Refused, match_rooms.SERVER_FULL):
                self.page("e")  # the crowd is down to a few rooms: nothing more to end
            self.assertEqual(self.heard[honest][-1]["type"], "room")
        asyncio.run(play())

    def test_the_secret_stays_out_of_what_is_printed(self):
        ice = match_rooms.IceServers([], ["turn:192.0.2.1"], SECRET.encode(), 60)
        self.assertNotIn(SECRET, repr(ice) + str(vars(self.rooms)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
