#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Load figures for the page server's match socket (/signal), on this machine.

- Rooms paired a second: client processes each run pairs of pages in a loop:
  create, join, an offer of a usual size, an answer, two candidates each way,
  both connected. The server is one process pinned to one core; the clients
  run on other cores so that they are not what is measured.
- Connected pages held: pages in rooms that wait for their friend, up to
  PAGES, with the server's memory per page, and the pairing rate while they
  are held.
With --redis the server shares its rooms through a redis-server of the
bench's own on 127.0.0.1 (its CPU given too), and with --processes N runs
as N processes on the one port, pinned to N cores: a pair's two pages then
reach different processes N-1 times in N. --server runs another
tools/serve-page (an older checkout's, to compare).
A measurement, not a test.
    bench/hosts/web/signal_load.py [SECONDS] [PAGES] [CLIENT_PROCESSES] [--redis] [--processes N] [--server PATH]
"""

import argparse
import asyncio
import json
import multiprocessing
import os
import resource
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import aiohttp  # noqa: E402

from server_probe import free_port, rss_kib  # noqa: E402

SDP = "v=0\r\n" + "a=candidate-free line of a usual offer\r\n" * 30  # about 1.2 KB, as Chromium's
CANDIDATE = {"candidate": {"candidate": "candidate:842163049 1 udp 1677729535 192.0.2.7 50123 typ srflx "
                           "raddr 10.0.0.2 rport 50123 generation 0", "sdpMid": "0", "sdpMLineIndex": 0,
                           "usernameFragment": "Xy1z"}}


def redis_server():
    """A redis-server of the bench's own on a free port of 127.0.0.1, nothing
    kept on disk; the process and its URL, once it answers."""
    port = free_port()
    process = subprocess.Popen(["redis-server", "--port", str(port), "--bind", "127.0.0.1", "--save", "",
                                "--appendonly", "no"], stdout=subprocess.DEVNULL)
    for _ in range(200):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as sock:
                sock.sendall(b"PING\r\n")
                if sock.recv(16) == b"+PONG\r\n":
                    return process, f"redis://127.0.0.1:{port}"
        except OSError:
            time.sleep(0.05)
    process.kill()
    raise RuntimeError("redis-server did not start")


def server_processes(pid):
    """The server's process and the ones it started (--processes)."""
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [pid] + [int(p) for p in f.read().split()]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


async def page(session, url, origin):
    return await session.ws_connect(url, headers={"Origin": origin}, autoping=True)


async def hear(ws):
    frame = await ws.receive()
    if frame.type != aiohttp.WSMsgType.TEXT:
        raise RuntimeError(f"the server closed a page: {frame.type}")
    return json.loads(frame.data)


async def one_pair(session, url, origin):
    a = await page(session, url, origin)
    b = await page(session, url, origin)
    await a.send_str('{"type":"create"}')
    room = (await hear(a))["room"]
    await b.send_str(json.dumps({"type": "join", "room": room}))
    await hear(b)
    await hear(a)
    await a.send_str(json.dumps({"type": "signal", "data": {"description": {"type": "offer", "sdp": SDP}}}))
    await hear(b)
    await b.send_str(json.dumps({"type": "signal", "data": {"description": {"type": "answer", "sdp": SDP}}}))
    await hear(a)
    for sender, receiver in ((a, b), (b, a), (a, b), (b, a)):
        await sender.send_str(json.dumps({"type": "signal", "data": CANDIDATE}))
        await hear(receiver)
    await a.send_str('{"type":"connected"}')
    await b.send_str('{"type":"connected"}')
    for ws in (a, b):
        assert (await hear(ws))["type"] == "paired"
        await ws.close()


async def pair_loop(url, origin, seconds, concurrency):
    done = 0
    deadline = time.monotonic() + seconds
    async with aiohttp.ClientSession(connector=aiohttp.TCPConnector(limit=0)) as session:
        async def worker():
            nonlocal done
            while time.monotonic() < deadline:
                await one_pair(session, url, origin)
                done += 1
        await asyncio.gather(*(worker() for _ in range(concurrency)))
    return done


def pair_process(url, origin, seconds, concurrency, results):
    results.put(asyncio.run(pair_loop(url, origin, seconds, concurrency)))


def pairing_rate(url, origin, seconds, processes, concurrency=16):
    results = multiprocessing.Queue()
    workers = [multiprocessing.Process(target=pair_process, args=(url, origin, seconds, concurrency, results))
               for _ in range(processes)]
    start = time.monotonic()
    for w in workers:
        w.start()
    total = sum(results.get() for _ in workers)
    for w in workers:
        w.join()
    return total / (time.monotonic() - start)


async def hold(url, origin, pages, ready, stop):
    """Pages in rooms of their own, waiting for a friend, until stop is set."""
    async with aiohttp.ClientSession(connector=aiohttp.TCPConnector(limit=0)) as session:
        held = []
        for start in range(0, pages, 200):
            batch = await asyncio.gather(*(page(session, url, origin) for _ in range(min(200, pages - start))))
            for ws in batch:
                await ws.send_str('{"type":"create"}')
            for ws in batch:
                assert (await hear(ws))["type"] == "room"
            held += batch
        ready.set()
        while not stop.is_set():
            await asyncio.sleep(0.2)
        for ws in held:
            await ws.close()


def hold_process(url, origin, pages, ready, stop):
    asyncio.run(hold(url, origin, pages, ready, stop))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("seconds", nargs="?", type=float, default=10.0)
    parser.add_argument("pages", nargs="?", type=int, default=5000)
    parser.add_argument("clients", nargs="?", type=int, default=max(1, min(4, (os.cpu_count() or 1) - 2)))
    parser.add_argument("--redis", action="store_true")
    parser.add_argument("--processes", type=int, default=1)
    parser.add_argument("--server", default=os.path.join(ROOT, "tools", "serve-page"))
    args = parser.parse_args()
    seconds, pages, processes = args.seconds, args.pages, args.clients
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))  # the clients' sockets
    folder = tempfile.mkdtemp()
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write("<!doctype html>\n")
    port = free_port()
    url, origin = f"ws://127.0.0.1:{port}/signal", f"http://127.0.0.1:{port}"
    cores = os.cpu_count() or 1
    pin = ["taskset", "-c", ",".join(str(cores - 1 - n) for n in range(args.processes))] if cores > 1 else []
    redis = redis_server() if args.redis else None
    sharing = ["--redis", redis[1], "--processes", str(args.processes)] if redis else []
    server = subprocess.Popen(pin + [args.server, folder, "--port", str(port),
                                     "--rooms-per-address", "1000000", "--max-pages", str(pages + 1000)] + sharing,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    server.stdout.readline()
    serving = server_processes(server.pid)
    where = ((f"{args.processes} server processes on {args.processes} cores" if args.processes > 1
              else "the server on one core") + (" through Redis" if redis else ""))
    try:
        cpu0 = sum(cpu_seconds(p) for p in serving)
        redis0 = cpu_seconds(redis[0].pid) if redis else 0.0
        rate = pairing_rate(url, origin, seconds, processes)
        busy = sum(cpu_seconds(p) for p in serving) - cpu0
        redis_busy = cpu_seconds(redis[0].pid) - redis0 if redis else 0.0
        print(f"Rooms paired a second ({where}, {processes} client processes, {seconds:g} s): "
              f"{rate:.0f}; the server's cores {100 * busy / seconds / args.processes:.0f} % busy"
              + (f", redis-server's {100 * redis_busy / seconds:.0f} %" if redis else ""))

        base = sum(rss_kib(p) for p in serving)
        ready, stop = multiprocessing.Event(), multiprocessing.Event()
        holder = multiprocessing.Process(target=hold_process, args=(url, origin, pages, ready, stop))
        holder.start()
        if not ready.wait(300):
            raise RuntimeError("the pages were not all held")
        held_rss = sum(rss_kib(p) for p in serving)
        rate_held = pairing_rate(url, origin, seconds, processes)
        stop.set()
        holder.join()
        print(f"Connected pages held: {pages} in rooms of their own; the server's memory "
              f"{base / 1024:.0f} MiB before, {held_rss / 1024:.0f} MiB holding them "
              f"({(held_rss - base) / pages:.1f} KiB a page); rooms paired a second meanwhile: {rate_held:.0f}")
    finally:
        server.terminate()
        server.wait()
        if redis:
            redis[0].terminate()
            redis[0].wait()


if __name__ == "__main__":
    main()
