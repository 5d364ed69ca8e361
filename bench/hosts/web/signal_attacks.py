#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The page server under attack, on this machine: honest rooms paired a
second while one attack runs, and what the server holds meanwhile.

The server runs as shipped (default caps), pinned to one core, with the
usual descriptor limits of a desktop session (soft 1024, the hard limit
as it is). Honest pairs come from addresses of their own (127.0.3.x),
each pair's pages through the whole exchange of signal_load.py, a pair
counted only when both pages heard "paired" within 5 s. The attacks, from
other loopback addresses, restart whatever the server closes:
- pings: 50 sockets sending WebSocket pings as fast as they can;
- slow-headers: 1,100 connections from 11 addresses sending half a
  request's head, a byte every 5 s;
- slow-readers: 1,000 clients (one address each) asking for a 1 MiB file
  and reading nothing;
- crowd: 250 addresses holding 20 waiting rooms each.
Printed: pairs a second before and under the attack, the server's memory
and open descriptors under it, and the last lines it printed.
A measurement, not a test.
    bench/hosts/web/signal_attacks.py ATTACK [SECONDS] [--server PATH]
(--server: another tools/serve-page, e.g. an older checkout's, to compare.)
"""

import argparse
import asyncio
import multiprocessing
import os
import resource
import socket
import subprocess
import sys
import tempfile
import time
from typing import Any

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import aiohttp  # noqa: E402

from server_probe import descriptors, free_port, rss_kib  # noqa: E402
from signal_load import one_pair  # noqa: E402

HONEST_WORKERS = 32
BIG = 1 << 20


async def honest(port: int, seconds: float) -> tuple[int, int]:
    """Pairs completed and attempts failed in seconds, from HONEST_WORKERS addresses."""
    url, origin = f"ws://127.0.0.1:{port}/signal", f"http://127.0.0.1:{port}"
    done = failed = 0
    deadline = time.monotonic() + seconds

    async def worker(n: int) -> None:
        nonlocal done, failed
        connector = aiohttp.TCPConnector(limit=0, local_addr=(f"127.0.3.{n + 1}", 0))
        async with aiohttp.ClientSession(connector=connector) as session:
            while time.monotonic() < deadline:
                try:
                    await asyncio.wait_for(one_pair(session, url, origin), 5)
                    done += 1
                except Exception:
                    failed += 1
                    await asyncio.sleep(0.1)
    await asyncio.gather(*(worker(n) for n in range(HONEST_WORKERS)))
    return done, failed


async def ping_flood(port: int) -> None:
    url, origin = f"ws://127.0.0.1:{port}/signal", f"http://127.0.0.1:{port}"
    connector = aiohttp.TCPConnector(limit=0, local_addr=("127.0.4.1", 0))
    async with aiohttp.ClientSession(connector=connector) as session:
        async def one() -> None:
            while True:
                try:
                    ws = await session.ws_connect(url, headers={"Origin": origin})
                    while not ws.closed:
                        await ws.ping()
                except Exception:
                    await asyncio.sleep(0.05)
        await asyncio.gather(*(one() for _ in range(50)))


async def raw_hold(port: int, address: str, request: bytes, drip: bool) -> None:
    """One connection that sends request and reads nothing, reopened when closed: with
    drip, a byte more every 5 s; without, opened anew every 35 s (a reader that never
    reads cannot see the server close)."""
    while True:
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0))
            writer.get_extra_info("socket").setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            writer.write(request)
            for _ in range(7):
                await asyncio.sleep(5)
                if drip:
                    if reader.at_eof():
                        break
                    writer.write(b"x")
                    await writer.drain()
            writer.close()
        except Exception:
            await asyncio.sleep(0.5)


async def slow_headers(port: int) -> None:
    request = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "
    await asyncio.gather(*(raw_hold(port, f"127.0.5.{n // 100 + 1}", request, True) for n in range(1100)))


async def slow_readers(port: int) -> None:
    request = b"GET /big.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
    await asyncio.gather(*(raw_hold(port, f"127.1.{n // 250}.{n % 250 + 1}", request, False) for n in range(1000)))


async def crowd(port: int) -> None:
    url, origin = f"ws://127.0.0.1:{port}/signal", f"http://127.0.0.1:{port}"

    async def address(n: int) -> None:
        connector = aiohttp.TCPConnector(limit=0, local_addr=(f"127.2.{n // 250}.{n % 250 + 1}", 0))
        async with aiohttp.ClientSession(connector=connector) as session:
            async def room() -> None:
                while True:
                    try:
                        ws = await session.ws_connect(url, headers={"Origin": origin})
                        await ws.send_str('{"type":"create"}')
                        async for _ in ws:
                            pass
                    except Exception:
                        pass
                    await asyncio.sleep(0.2)
            await asyncio.gather(*(room() for _ in range(20)))
    await asyncio.gather(*(address(n) for n in range(250)))


ATTACKS: dict[str, Any] = {"pings": ping_flood, "slow-headers": slow_headers, "slow-readers": slow_readers,
                           "crowd": crowd}


def attack_process(name: str, port: int) -> None:
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    asyncio.run(ATTACKS[name](port))


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("attack", choices=sorted(ATTACKS))
    parser.add_argument("seconds", nargs="?", type=float, default=10.0)
    parser.add_argument("--server", default=os.path.join(ROOT, "tools", "serve-page"))
    args = parser.parse_args()
    folder = tempfile.mkdtemp()
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write("<!doctype html>\n")
    with open(os.path.join(folder, "big.wasm"), "wb") as f:
        f.write(os.urandom(BIG))
    port = free_port()
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    limit = ["prlimit", f"--nofile=1024:{hard if hard != resource.RLIM_INFINITY else 'unlimited'}"]
    pin = ["taskset", "-c", str(os.cpu_count() - 1)] if (os.cpu_count() or 1) > 1 else []
    log = tempfile.TemporaryFile()
    server = subprocess.Popen(limit + pin + [args.server, folder, "--port", str(port)], stdout=log,
                              stderr=subprocess.STDOUT)
    time.sleep(1.0)
    try:
        before, _ = asyncio.run(honest(port, args.seconds))
        base_rss, base_fds = rss_kib(server.pid), descriptors(server.pid)
        attacker = multiprocessing.Process(target=attack_process, args=(args.attack, port))
        attacker.start()
        time.sleep(15)  # the attack takes hold (and meets the server's first timeouts)
        during, failed = asyncio.run(honest(port, args.seconds))
        rss, fds = rss_kib(server.pid), descriptors(server.pid)
        attacker.kill()
        attacker.join()
        print(f"{args.attack} ({args.server}): honest rooms paired a second {before / args.seconds:.0f} before, "
              f"{during / args.seconds:.1f} under the attack ({failed} attempts failed); the server's memory "
              f"{base_rss / 1024:.0f} MiB before, {rss / 1024:.0f} MiB under it; open descriptors {base_fds} "
              f"before, {fds} under it")
    finally:
        server.terminate()
        server.wait()
        log.seek(0)
        lines = log.read().decode(errors="replace").splitlines()
        print(f"  the server printed {len(lines)} lines ({sum('Traceback' in line for line in lines)} tracebacks)"
              + "".join(f"\n  | {line[:160]}" for line in lines[-3:]))


if __name__ == "__main__":
    main()
