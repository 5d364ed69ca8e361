#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""How soon a watcher who opens a 10-minute match late sees the present.

The page's server runs in this process (the page's files, /watch/CODE) with
one live match already 10 minutes long in its store: play begun, then a
turning key going down or up every 40 to 130 ms (about 12 events a second,
as a match has; turning keeps both cars' energy, so play lasts), and a
horizon at 600 s. Then, each RUNS times:
- the window: `curl -sN URL | quindravolex --watch - --trace FILE` (SDL's
  dummy video driver); the time from its start until its trace reaches the
  present (599.4 s of machine time: half a second behind the horizon, less
  a frame);
- the page: headless Chromium opens index.html#watch-live=CODE; the time
  from the navigation until the watch is live, and the module's catching up
  alone (from its first event to live).
A measurement, not a test.
    bench/hosts/web/watch_catch_up.py GAME SITE_DIR NODE_MODULES [RUNS]
    (GAME build/src/quindravolex, SITE_DIR build-web/www, NODE_MODULES
    as tests/hosts/web/setup prints it)
"""

import asyncio
import json
import os
import random
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools", "page_server"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from aiohttp import web  # noqa: E402

import live_matches  # noqa: E402
import page_files  # noqa: E402
import watchers  # noqa: E402
from server_probe import free_port  # noqa: E402

MINUTES = 10
PRESENT_MS = MINUTES * 60000 - 600  # half a second behind the horizon, and a frame


def ten_minutes():
    rng = random.Random(7)
    lines = ["start 07:30:00.00\n", "1000 down space\n", "1080 up space\n"]
    held = set()
    t = 2000.0
    while t < MINUTES * 60000:
        key = rng.choice(["left", "right", "a", "s"])
        lines.append(f"{t:.0f} {'up' if key in held else 'down'} {key}\n")
        held ^= {key}
        t += rng.uniform(40, 130)
    return "".join(lines)


# The page, opened at a watch link: when the navigation began, and the
# page's times of its watch states.
BROWSER = r"""
const { chromium } = require('playwright-core');
const { launchChromium } = require(process.argv[1] + '/tests/hosts/web/chromium.cjs');
(async () => {
  const browser = await launchChromium(chromium, []);
  const out = [];
  for (let i = 0; i < Number(process.argv[3]); i += 1) {
    const page = await (await browser.newContext()).newPage();
    await page.goto(process.argv[2]);
    await page.waitForFunction(() => window.qvWatching && window.qvWatching.state === 'live', null, { timeout: 60000 });
    out.push(await page.evaluate(() => {
      const w = window.qvWatching;
      const at = (state) => w.at[w.states.indexOf(state)];
      return { fromStart: at('live'), catchingUp: at('live') - at('catching-up') };
    }));
    await page.close();
  }
  console.log(JSON.stringify(out));
  await browser.close();
})();
"""


async def window_runs(game, url, runs):
    times = []
    for _ in range(runs):
        with tempfile.TemporaryDirectory() as folder:
            trace = os.path.join(folder, "watch.jsonl")
            env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
            began = time.monotonic()
            process = await asyncio.create_subprocess_exec(
                "bash", "-c", 'curl -sN "$1" | exec "$2" --watch - --trace "$3"', "watch", url, game, trace,
                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            reached = None
            while reached is None and time.monotonic() - began < 60:
                await asyncio.sleep(0.005)
                if not os.path.exists(trace):
                    continue
                with open(trace, "rb") as f:
                    f.seek(max(0, os.path.getsize(trace) - 4096))
                    tail = f.read().decode(errors="replace").splitlines()[1:]
                for line in tail:
                    at = re.match(r'\{"ms":([0-9.]+),', line)
                    if at and float(at.group(1)) >= PRESENT_MS:
                        reached = time.monotonic() - began
            os.killpg(process.pid, signal.SIGTERM)  # curl and the game, of this run's own group
            await process.wait()
            times.append(reached)
    return times


async def main():
    if len(sys.argv) < 4:
        print(__doc__.strip().splitlines()[-4], file=sys.stderr)
        return 2
    game, site, modules = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    store = live_matches.MemoryMatches()
    code = await store.open()
    script = ten_minutes()
    await store.append(code, script, MINUTES * 60000 * 1_000_000)
    files = page_files.PageFiles(site)
    app = web.Application()
    app.router.add_get("/watch/{code}", watchers.Watchers(store, per_address=100).serve)
    app.router.add_get("/{tail:.*}", files.serve)
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    port = free_port()
    await web.TCPSite(runner, "127.0.0.1", port).start()
    base = f"http://127.0.0.1:{port}/"
    print(f"a {MINUTES}-minute match: {script.count(chr(10))} lines, {len(script)} bytes")

    window = await window_runs(game, f"{base}watch/{code}", runs)
    shown = [f"{t:.3f}" if t is not None else "never" for t in window]
    print(f"window (curl | --watch -): the present after {', '.join(shown)} s"
          + (f"; median {statistics.median(t for t in window if t is not None):.3f} s" if any(window) else ""))

    node = await asyncio.create_subprocess_exec(
        "node", "-e", BROWSER, ROOT, f"{base}#watch-live={code}", str(runs),
        env=dict(os.environ, NODE_PATH=os.path.abspath(modules)), stdout=subprocess.PIPE)
    out, _ = await node.communicate()
    await runner.cleanup()
    pages = json.loads(out.decode() or "[]")
    if not pages:
        print("page: no figures (the browser run failed)")
        return 1
    live = [p["fromStart"] / 1000 for p in pages]
    caught = [p["catchingUp"] / 1000 for p in pages]
    print(f"page (#watch-live): live {statistics.median(live):.3f} s after the navigation began (median of {runs}; "
          f"{min(live):.3f} to {max(live):.3f}); the module's catching up alone "
          f"{statistics.median(caught):.3f} s ({min(caught):.3f} to {max(caught):.3f})")
    return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
