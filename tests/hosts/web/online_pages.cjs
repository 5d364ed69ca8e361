// SPDX-License-Identifier: GPL-2.0-or-later
// Two headless Chromium pages meet through the page's server (tools/serve-page)
// and connect to each other: "Play online" shows a link, the link's page joins,
// both say they are connected with the round trip, and a key pressed the
// moment they say so is the match's. Then what the pages must say in words,
// and the next step each offers: a third page on the link, an unknown code,
// a page reloaded mid-match (and its old link), the other page of another
// build, no path (the relay only, and no TURN server), the other page silent
// (its scripts held, then let go: both say the connection was lost), the
// server gone while a page waits for the other player.
// Usage: node online_pages.cjs SITE_DIR  (playwright-core on NODE_PATH)
'use strict';

const { chromium } = require('playwright-core');

const { launchChromium, webrtcFlags } = require('./chromium.cjs');
const { startServer } = require('./page_server.cjs');
const { check, runChecks } = require('./tally.cjs');

const siteDir = process.argv[2];
if (!siteDir) {
  console.error('usage: node online_pages.cjs SITE_DIR');
  process.exit(2);
}

// The state a page reaches, with its words; null when it never does.
async function reaches(page, states, timeout = 30000) {
  try {
    await page.waitForFunction((s) => window.qvOnline && s.includes(window.qvOnline.state), states, { timeout });
    return await page.evaluate(() => ({ state: window.qvOnline.state, text: window.qvOnline.text }));
  } catch {
    return null;
  }
}
async function said(page) {
  return page.evaluate(() => document.getElementById('online-state').textContent);
}
// What the box over the picture says and offers, if it shows.
async function endBox(page) {
  return page.evaluate(() => {
    const shown = (id) => { const e = document.getElementById(id); return !!e && !e.hidden && e.offsetParent !== null; };
    return { shown: shown('ended'), text: document.getElementById('ended-text').textContent,
      newMatch: shown('ended-online-new'), here: shown('again') && document.getElementById('again').textContent };
  });
}
const leftWords = 'The other player closed or reloaded their page, so this match has ended: their link cannot ' +
  'bring them back. Make a new online match to play on.';

// A page that pressed "Play online", and the link it shows.
async function host(browser, url) {
  const page = await (await browser.newContext()).newPage();
  await page.goto(url);
  await page.click('#play-online');
  await reaches(page, ['waiting']);
  return { page, link: await page.inputValue('#online-address') };
}
async function joiner(browser, link, setup) {
  const page = await (await browser.newContext()).newPage();
  if (setup) await setup(page);
  await page.goto(link);
  return page;
}

async function main() {
  let { server, url } = await startServer(siteDir);
  const first = await launchChromium(chromium, webrtcFlags('127.0.0.1'));
  const second = await launchChromium(chromium, webrtcFlags('127.0.0.1'));
  try {
    // --- Two pages meet ------------------------------------------------------------
    const a = await host(first, url);
    check('the link is the page with #join=CODE', /^http:\/\/127\.0\.0\.1:\d+\/#join=[A-Za-z0-9_-]{11}$/.test(a.link), a.link);
    check('the host says it waits', (await said(a.page)) === 'Waiting for the other player: send them the link.');
    const b = await joiner(second, a.link);
    // Space the moment the host says it is connected: the match takes it.
    const hostUp = await reaches(a.page, ['connected']);
    await a.page.keyboard.press('Space', { delay: 80 });
    const bothConnected = [hostUp, await reaches(b, ['connected'])];
    check('both pages connect', bothConnected.every((s) => s && s.state === 'connected'), JSON.stringify(bothConnected));
    const playing = await Promise.all([a.page, b].map((p) => p.waitForFunction(
      () => document.body.dataset.stage === 'playing', null, { timeout: 10000 }).then(() => true, () => false)));
    check('a key pressed as "Connected" shows is the match\'s, on both pages', playing.every(Boolean),
      JSON.stringify(playing));
    const tried = await a.page.evaluate(() => window.qvOnline.tried);
    check('over host candidates alone', tried.here.join() === 'host' && tried.there.join() === 'host', JSON.stringify(tried));
    const rtt = await Promise.all([a.page, b].map((p) =>
      p.waitForFunction(() => window.qvOnline.roundTripMs !== null, null, { timeout: 10000 }).then(() => said(p), () => null)));
    check('both show the round trip', rtt.every((t) => /^Connected to the other player directly: round trip \d+ ms(, your keys act at once)?\.$/.test(t || '')),
      JSON.stringify(rtt));

    // --- A third page, an unknown code -----------------------------------------------
    const third = await joiner(first, a.link);
    let state = await reaches(third, ['refused']);
    check('a third page is told the match has two players',
      state && state.text === 'The match server refused: this match already has two players.', JSON.stringify(state));
    const unknown = await joiner(first, url + '#join=AAAAAAAAAAA');
    state = await reaches(unknown, ['refused']);
    check('an unknown code is said so',
      state && state.text === 'The match server refused: no match has this code: it may have ended or expired.',
      JSON.stringify(state));

    // --- The joiner reloads mid-match ------------------------------------------------
    await b.reload();
    state = await reaches(a.page, ['left', 'lost']);
    check('the other player reloading is said so', state && state.text === leftWords, JSON.stringify(state));
    const box = await a.page.waitForFunction(() => document.body.dataset.stage === 'ended', null, { timeout: 10000 })
      .then(() => endBox(a.page), () => null);
    check('the picture says it too, without an exit code, and offers a new online match or one at one keyboard',
      box && box.shown && box.text === leftWords && box.newMatch && box.here === 'Play here, at one keyboard',
      JSON.stringify(box));
    const used = 'This match has ended: its link was good for one match. Make a new online match to play on.';
    state = await reaches(b, ['used']);
    const offers = await b.evaluate(() => !document.getElementById('online-new').hidden);
    check('the reloaded page says its match has ended, and offers a new one', state && state.text === used && offers,
      JSON.stringify(state));
    await a.page.click('#ended-online-new');
    state = await reaches(a.page, ['waiting']);
    const fresh = await a.page.inputValue('#online-address');
    check('"New online match" makes a new room with a new link', state && /#join=/.test(fresh) && fresh !== a.link,
      `${fresh} after ${a.link}`);

    // --- Another build ---------------------------------------------------------------
    const c = await host(first, url);
    const other = await joiner(second, c.link, (page) => page.route('**/quindravolex.wasm', async (route) => {
      const response = await route.fetch();
      const body = Buffer.concat([await response.body(), Buffer.from([0])]);
      await route.fulfill({ response, body });
    }));
    const versions = [await reaches(c.page, ['version']), await reaches(other, ['version'])];
    check('pages of two builds say so', versions.every((s) => s && s.text === 'The other page runs another version: reload both.'),
      JSON.stringify(versions));

    // --- No path: the relay only, and this server offers none ------------------------
    const e = await host(first, url + '?relay');
    const pathless = await joiner(second, e.link.replace('#', '?relay#'));
    const none = [await reaches(e.page, ['no-path'], 60000), await reaches(pathless, ['no-path'], 60000)];
    check('no path found is said, with what was tried',
      none.every((s) => s && s.text === 'No path found to the other player (tried here nothing; the other page ' +
        'nothing); this server offers no TURN relay.'), JSON.stringify(none));

    // --- The other page falls silent ------------------------------------------------
    const d = await host(first, url);
    const silent = await joiner(second, d.link);
    const up = [await reaches(d.page, ['connected']), await reaches(silent, ['connected'])];
    // Its scripts stop (held in the debugger); its connection stays up.
    const cdp = await silent.context().newCDPSession(silent);
    await cdp.send('Debugger.enable');
    await cdp.send('Debugger.pause');
    state = up.every(Boolean) ? await reaches(d.page, ['lost', 'left']) : null;
    check('a silent page is "connection lost"',
      state && state.text === 'Connection lost: nothing heard from the other player for 5 seconds.', JSON.stringify(state));
    // The recording of a match lost ends where it stopped.
    const recording = await d.page.evaluate(() => window.qvRecording());
    check('its recording ends with an end line', /\n\d+(\.\d+)? end\n$/.test(recording),
      JSON.stringify(recording.slice(-60)));
    // Let go, the silent page hears the connection is gone: it says the same.
    await cdp.send('Debugger.resume');
    state = await reaches(silent, ['lost', 'left']);
    check('the page that was silent says the connection was lost too', state && state.state === 'lost' &&
      state.text.startsWith('Connection lost: '), JSON.stringify(state));

    // --- The server goes while a page waits, and comes back ---------------------------
    const f = await host(first, url);
    server.kill();
    state = await reaches(f.page, ['server']);
    const stale = await f.page.evaluate(() => ({ link: !document.getElementById('online-link').hidden,
      newMatch: !document.getElementById('online-new').hidden }));
    check('a page waiting when the server goes says so, with no stale link, and offers a new match',
      state && /^The match server cannot be reached any more/.test(state.text) && !stale.link && stale.newMatch,
      JSON.stringify({ state, stale }));
    ({ server } = await startServer(siteDir, new URL(url).port));
    await f.page.click('#online-new');
    state = await reaches(f.page, ['waiting']);
    const relink = await f.page.inputValue('#online-address');
    check('with the server back, "New online match" waits with a new link', state && relink !== f.link, relink);
  } finally {
    await first.close();
    await second.close().catch(() => {});
    server.kill();
  }
}

runChecks(main);
