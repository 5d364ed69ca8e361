#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The store of matches being watched (tools/page_server/live_matches.py):
watchers at the start, in the middle and after the end each get the whole
script once, then every piece in order; the count of watchers, the cap per
match, a wrong code, a script past its limit, a match kept a while after its end
and then forgotten.
StoreChecks runs against any store behind the interface: a test of another
store subclasses it with its own make_store().
    live_matches_test.py
"""

import asyncio
import os
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.dont_write_bytecode = True  # the source tree stays clean
sys.path.insert(0, os.path.join(ROOT, "tools", "page_server"))

import live_matches  # noqa: E402
from live_matches import KEPT_SECONDS, MATCH_FULL, NO_MATCH, Refused, Update  # noqa: E402

MS = 1_000_000  # nanoseconds


class Heard:
    """A watcher's listener: the script as it got it, its last update."""

    def __init__(self, first: Update):
        self.script = first.text
        self.last = first

    def __call__(self, update: Update) -> None:
        self.script += update.text
        self.last = update


class StoreChecks:
    """The store's behaviour, whatever keeps it. A subclass names the store
    and the clock it runs on (self.now, moved by the tests)."""

    def make_store(self, watchers_per_match):
        raise NotImplementedError

    async def settle(self):
        """Lets updates reach the listeners (a shared store delivers them a moment later)."""
        await asyncio.sleep(0)

    def run_async(self, coroutine):
        return asyncio.run(asyncio.wait_for(coroutine, 30))

    async def watcher(self, store, code):
        heard = None

        def listener(update):
            heard(update)
        first = await store.watch(code, listener)
        heard = Heard(first)
        heard.listener = listener
        return heard

    def test_watchers_early_middle_and_late_see_the_whole_script(self):
        async def play():
            store = self.make_store(10)
            code = await store.open()
            self.assertRegex(code, r"^[A-Za-z0-9_-]{22}$")
            early = await self.watcher(store, code)
            self.assertEqual((early.script, early.last.horizon, early.last.ended), ("", None, False))
            self.assertEqual(await store.append(code, "start 07:30:00.00\n", 0), 1)
            await store.append(code, "250 down space\n", 300 * MS)
            await store.append(code, "", 400 * MS)  # a quiet moment: the horizon alone
            await self.settle()
            self.assertEqual(early.last.horizon, 400 * MS)
            middle = await self.watcher(store, code)
            self.assertEqual(middle.script, "start 07:30:00.00\n250 down space\n")
            self.assertEqual(middle.last.watchers, 2)
            self.assertEqual(await store.append(code, "500 up space\n", 600 * MS), 2)
            await store.end(code, "900 end\n")
            await self.settle()
            late = await self.watcher(store, code)
            whole = "start 07:30:00.00\n250 down space\n500 up space\n900 end\n"
            for heard in (early, middle, late):
                self.assertEqual(heard.script, whole)
                self.assertTrue(heard.last.ended)
            self.assertEqual(late.last.horizon, 600 * MS)
            with self.assertRaises(Refused):
                await store.append(code, "950 down space\n", 960 * MS)  # nothing after the end
            await store.unwatch(code, late.listener)
        self.run_async(play())

    def test_a_match_has_a_cap_of_watchers_and_a_leaver_makes_room(self):
        async def play():
            store = self.make_store(2)
            code = await store.open()
            first = await self.watcher(store, code)
            await self.watcher(store, code)
            with self.assertRaises(Refused) as refusal:
                await self.watcher(store, code)
            self.assertEqual(refusal.exception.reason, MATCH_FULL)
            await store.unwatch(code, first.listener)
            await self.watcher(store, code)
            self.assertEqual(await store.append(code, "start 07:30:00.00\n", 0), 2)
        self.run_async(play())

    def test_wrong_codes_and_matches_forgotten_after_their_time(self):
        async def play():
            store = self.make_store(10)
            code = await store.open()
            other = await store.open()
            self.assertNotEqual(code, other)
            for wrong in ("", "x" * 22, code[:-1], code + "A"):
                with self.assertRaises(Refused) as refusal:
                    await self.watcher(store, wrong)
                self.assertEqual(refusal.exception.reason, NO_MATCH)
            await store.append(code, "start 07:30:00.00\n", 0)
            await store.end(code)  # cut short: no end line
            self.now += KEPT_SECONDS - 1
            await store.sweep()
            self.assertEqual((await self.watcher(store, code)).script, "start 07:30:00.00\n")
            self.now += 1
            await store.sweep()
            with self.assertRaises(Refused):
                await self.watcher(store, code)
            await self.watcher(store, other)  # a match still played is kept however long
            with self.assertRaises(Refused) as refusal:
                await store.append(other, "0 down space\n" * (live_matches.SCRIPT_LIMIT // 13 + 1), 0)
            self.assertEqual(refusal.exception.reason, live_matches.TOO_LONG)
        self.run_async(play())


class MemoryStore(StoreChecks, unittest.TestCase):
    def make_store(self, watchers_per_match):
        self.now = 1000.0
        return live_matches.MemoryMatches(watchers_per_match, clock=lambda: self.now)


if __name__ == "__main__":
    unittest.main()
