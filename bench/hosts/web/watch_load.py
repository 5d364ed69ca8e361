#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Load figures for watching live matches on the page server, on this machine.

MATCHES host pages, each paired with a joiner through /signal as a page
is, stream their match as a page does: a start line, then about 12 key
events a second, sent with a horizon line every 200 ms. WATCHERS watchers
of each match read /watch/CODE as a window's `curl -sN` does, each from a
loopback address of its own. The server is one process pinned to one core
(or PROCESSES processes, sharing through Redis, with --redis); the hosts
and the watchers run in client processes on other cores. Measured while
all watch, for SECONDS: the server's CPU, its memory per watcher (its
resident memory with the hosts alone, then with every watcher), the delay
from a host's message to its watchers' reading it, and how far behind the
players a watcher reads an event (that delay and the host's batching), at
the 50th and 99th percentile over every line read; and watchers the server
let go, which must be none. With --redis a redis-server of the bench's own
runs on 127.0.0.1 (its CPU given too). The bench raises its own
descriptor limit to the hard limit (the server raises its own as far as
its caps need). --server runs another tools/serve-page (an older
checkout's, to compare).
A measurement, not a test.
    bench/hosts/web/watch_load.py [--matches M] [--watchers W] [--seconds S]
                                  [--clients N] [--redis] [--processes P] [--server PATH]
"""

import argparse
import asyncio
import json
import multiprocessing
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import aiohttp  # noqa: E402

from server_probe import free_port, rss_kib  # noqa: E402
from signal_load import cpu_seconds, hear, redis_server  # noqa: E402

BATCH_SECONDS = 0.2
EVENTS_A_SECOND = 12
KEYS = ("up", "down", "left", "right", "a", "s", "h", "j")


def all_descriptors():
    """This process's descriptor limit raised to the hard limit."""
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def percentile(values, share):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(share * len(values)))]


# --- The hosts ----------------------------------------------------------------

async def paired_host(session, url, origin):
    """A host page paired with a joiner; its socket and the match's watch code."""
    host = await session.ws_connect(url, headers={"Origin": origin})
    joiner = await session.ws_connect(url, headers={"Origin": origin})
    await host.send_str('{"type":"create"}')
    room = (await hear(host))["room"]
    await joiner.send_str(json.dumps({"type": "join", "room": room}))
    await hear(joiner)
    await hear(host)
    await host.send_str('{"type":"connected"}')
    await joiner.send_str('{"type":"connected"}')
    code = (await hear(host))["watch"]
    await joiner.close()
    return host, code


async def stream(host, started, stop):
    """A match's key script as a host page sends it, until stop; times are
    the match's own, from started (this machine's monotonic clock)."""
    await host.send_str(json.dumps({"type": "stream", "script": "start 07:30:00.00\n"}))
    reader = asyncio.ensure_future(host.receive())  # what the server tells a host ("watching") is let be
    next_event, held, pressed = 0.0, set(), 0
    while not stop.is_set():
        await asyncio.sleep(BATCH_SECONDS)
        now = time.monotonic() - started
        lines = []
        while next_event < now:
            key = KEYS[pressed % len(KEYS)]
            lines.append(f"{next_event * 1000:.3f} {'up' if key in held else 'down'} {key}\n")
            held ^= {key}
            pressed += 1
            next_event += 1 / EVENTS_A_SECOND
        lines.append(f"{now * 1000:.3f} horizon\n")
        await host.send_str(json.dumps({"type": "stream", "script": "".join(lines)}))
        if reader.done():
            if reader.result().type != aiohttp.WSMsgType.TEXT:
                raise RuntimeError(f"the server closed a host: {reader.result()}")
            reader = asyncio.ensure_future(host.receive())
    reader.cancel()


def host_process(port, matches, codes, stop):
    all_descriptors()

    async def run():
        url, origin = f"ws://127.0.0.1:{port}/signal", f"http://127.0.0.1:{port}"
        async with aiohttp.ClientSession(connector=aiohttp.TCPConnector(limit=0)) as session:
            hosts = []
            for at in range(0, matches, 100):
                hosts += await asyncio.gather(*(paired_host(session, url, origin)
                                                for _ in range(min(100, matches - at))))
            started = time.monotonic()
            codes.put([(code, started) for _, code in hosts])
            ending = asyncio.Event()
            waiting = asyncio.ensure_future(asyncio.to_thread(stop.wait))
            waiting.add_done_callback(lambda _: ending.set())
            await asyncio.gather(*(stream(host, started, ending) for host, _ in hosts))
    asyncio.run(run())


# --- The watchers -------------------------------------------------------------

class Watcher:
    """One /watch/CODE read as it comes; the delays of what it read while measuring."""

    def __init__(self, code, started):
        self.code = code
        self.started = started
        self.rest = b""
        self.sent_delays = []
        self.behind = []
        self.attached = False
        self.ended = False

    def read(self, data, now, measuring):
        lines = (self.rest + data).split(b"\n")
        self.rest = lines.pop()
        if not measuring:
            return
        for line in lines:
            when, _, action = line.partition(b" ")
            if not when[:1].isdigit():
                continue
            at = self.started + float(when) / 1000
            if action == b"horizon":
                self.sent_delays.append(now - at)
            else:
                self.behind.append(now - at)


async def watch(port, address, watcher, measuring, stop):
    reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0))
    writer.write(f"GET /watch/{watcher.code} HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n".encode())
    head = await reader.readuntil(b"\r\n\r\n")
    if head.split(b" ", 2)[1:2] != [b"200"]:
        raise RuntimeError(f"a watcher was refused: {head[:200]!r}")
    watcher.attached = True
    try:
        while not stop.is_set():
            data = await reader.read(65536)
            if not data:
                watcher.ended = True
                return
            watcher.read(data, time.monotonic(), measuring.is_set())
    finally:
        writer.close()


def watcher_process(port, first, assigned, attached, measuring, stop, results):
    all_descriptors()

    async def run():
        watchers = [Watcher(code, started) for code, started in assigned]
        local_measuring, local_stop = asyncio.Event(), asyncio.Event()
        tasks = []
        for n, watcher in enumerate(watchers):
            at = first + n
            address = f"127.{10 + at // 62500}.{at // 250 % 250}.{at % 250 + 1}"
            tasks.append(asyncio.ensure_future(watch(port, address, watcher, local_measuring, local_stop)))
            if n % 200 == 199:
                await asyncio.sleep(0.05)  # the listening socket's backlog
        while not all(w.attached or t.done() for w, t in zip(watchers, tasks)):
            await asyncio.sleep(0.1)
        attached.release()
        await asyncio.to_thread(measuring.wait)
        local_measuring.set()
        await asyncio.to_thread(stop.wait)
        local_measuring.clear()
        local_stop.set()
        for task in tasks:
            task.cancel()
        failures = [t for t in tasks if t.done() and not t.cancelled() and t.exception() is not None]
        results.put(([d for w in watchers for d in w.sent_delays], [d for w in watchers for d in w.behind],
                     sum(w.ended for w in watchers), len(failures)))
    asyncio.run(run())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--matches", type=int, default=1)
    parser.add_argument("--watchers", type=int, default=5000, help="watchers of each match")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--clients", type=int, default=max(1, min(6, (os.cpu_count() or 2) - 3)))
    parser.add_argument("--redis", action="store_true")
    parser.add_argument("--processes", type=int, default=1)
    parser.add_argument("--server", default=os.path.join(ROOT, "tools", "serve-page"))
    args = parser.parse_args()
    all_descriptors()
    total = args.matches * args.watchers
    folder = tempfile.mkdtemp()
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write("<!doctype html>\n")
    port = free_port()
    redis = redis_server() if args.redis else None
    cores = os.cpu_count() or 1
    pin = ["taskset", "-c", ",".join(str(cores - 1 - n) for n in range(args.processes))] if cores > 1 else []
    sharing = ["--redis", redis[1], "--processes", str(args.processes)] if redis else []
    server = subprocess.Popen(pin + [args.server, folder, "--port", str(port), "--rooms-per-address", "1000000",
                                     "--max-pages", str(2 * args.matches + 1000), "--max-watchers", str(total + 10)]
                              + sharing, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    server.stdout.readline()
    processes = [server.pid] + [int(p) for p in open(f"/proc/{server.pid}/task/{server.pid}/children").read().split()]
    codes, stop = multiprocessing.Queue(), multiprocessing.Event()
    measuring, attached, results = multiprocessing.Event(), multiprocessing.Semaphore(0), multiprocessing.Queue()
    clients = []
    try:
        host = multiprocessing.Process(target=host_process, args=(port, args.matches, codes, stop))
        host.start()
        clients.append(host)
        matches = codes.get(timeout=300)
        time.sleep(2.0)
        alone = sum(rss_kib(p) for p in processes)
        assignments = [m for m in matches for _ in range(args.watchers)]
        share = -(-len(assignments) // args.clients)
        watchers = []
        for n in range(args.clients):
            part = assignments[n * share:(n + 1) * share]
            w = multiprocessing.Process(target=watcher_process,
                                        args=(port, n * share, part, attached, measuring, stop, results))
            w.start()
            watchers.append(w)
            clients.append(w)
        for _ in watchers:
            if not attached.acquire(timeout=600):
                raise RuntimeError("the watchers did not all attach")
        time.sleep(2.0)
        cpu0 = sum(cpu_seconds(p) for p in processes)
        redis_cpu0 = cpu_seconds(redis[0].pid) if redis else 0.0
        measuring.set()
        time.sleep(args.seconds)
        busy = sum(cpu_seconds(p) for p in processes) - cpu0
        redis_busy = (cpu_seconds(redis[0].pid) - redis_cpu0) if redis else 0.0
        held = sum(rss_kib(p) for p in processes)
        stop.set()
        sent, behind, ended, failed = [], [], 0, 0
        for _ in watchers:
            s, b, e, f = results.get(timeout=120)
            sent += s
            behind += b
            ended += e
            failed += f
        where = ((f"{args.processes} processes" if args.processes > 1 else "one process") + " through Redis"
                 if redis else "one process")
        print(f"{args.matches} match(es) x {args.watchers} watcher(s) = {total} watchers, the server {where} "
              f"on {args.processes} core(s), {args.clients} client processes, {args.seconds:g} s:")
        print(f"  the server's CPU {100 * busy / args.seconds:.0f} % of a core"
              + (f"; redis-server's {100 * redis_busy / args.seconds:.0f} %" if redis else ""))
        print(f"  its memory {alone / 1024:.0f} MiB with the hosts alone, {held / 1024:.0f} MiB with every watcher "
              f"({(held - alone) / total:.1f} KiB a watcher)")
        print(f"  from a host's message to its watchers: p50 {1000 * percentile(sent, 0.5):.1f} ms, "
              f"p99 {1000 * percentile(sent, 0.99):.1f} ms ({len(sent)} horizon lines read)")
        print(f"  behind the players (an event to its watchers): p50 {1000 * percentile(behind, 0.5):.0f} ms, "
              f"p99 {1000 * percentile(behind, 0.99):.0f} ms ({len(behind)} events read)")
        print(f"  watchers let go by the server: {ended}; failed: {failed}")
    finally:
        stop.set()
        for client in clients:
            client.join(timeout=30)
            if client.is_alive():
                client.kill()
        server.send_signal(signal.SIGTERM)
        server.wait()
        if redis:
            redis[0].terminate()
            redis[0].wait()


if __name__ == "__main__":
    main()
