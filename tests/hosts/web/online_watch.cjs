// SPDX-License-Identifier: GPL-2.0-or-later
// Watching an online match from its watch link: two headless Chromium pages
// play a match with scripted keys (online_play.cjs) through the page's
// server, while three watchers open the link, one before the match starts,
// one in the middle of play and one after the end, and a window watches it
// from the server's stream (curl -sN .../watch/CODE | quindravolex --watch -).
// Each watcher's frame trace is the players' (the late ones catch up at full
// speed, showing nothing, then play on live or to the end), and so is the
// replay of the players' recording; the late watcher's picture then is the
// players' last one; the watch link is not the room's, both players and the
// watchers see how many watch, and the late watcher saves the match as a
// script that replays to the players' trace. A host that leaves in the
// middle of play has its watcher hold and say the stream ended, having shown
// the other player's match up to there.
// With --redis, the same on three server processes sharing rooms and live
// matches through a redis-server of the test's own on 127.0.0.1: the host
// page on the first, the joining page on the second, every watcher (and the
// window's curl) on the third. Skipped (77) without redis-server or
// python3-redis.
// Usage: node online_watch.cjs SITE_DIR NATIVE_REPLAY_TOOL GAME OUT_DIR [--redis]
//   (playwright-core on NODE_PATH)
'use strict';

const fs = require('fs');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { chromium } = require('playwright-core');

const { launchChromium, webrtcFlags } = require('./chromium.cjs');
const { pair, servedAt, playMatch, firstDifference } = require('./online_play.cjs');
const { startServer } = require('./page_server.cjs');
const { redisMissing, startRedis } = require('./redis_server.cjs');
const { check, runChecks } = require('./tally.cjs');

const [siteDir, nativeTool, game, outDir, shared, ...rest] = process.argv.slice(2);
if (!siteDir || !nativeTool || !game || !outDir || ![undefined, '--redis'].includes(shared) || rest.length) {
  console.error('usage: node online_watch.cjs SITE_DIR NATIVE_REPLAY_TOOL GAME OUT_DIR [--redis]');
  process.exit(2);
}
if (shared) {
  const missing = redisMissing();
  if (missing) {
    console.log(`SKIP watching across server processes: ${missing}`);
    process.exit(77);
  }
}
fs.mkdirSync(outDir, { recursive: true });

// The servers: one; or, with --redis, three processes sharing one Redis.
// Their addresses for the host page, the joining page and the watchers.
async function startServers(started) {
  if (!shared) {
    const { server, url } = await startServer(siteDir);
    started.push(server);
    return { host: url, joiner: url, watcher: url };
  }
  const { redis, url: redisUrl } = await startRedis();
  started.push(redis);
  const urls = [];
  for (let i = 0; i < 3; i += 1) {
    const { server, url } = await startServer(siteDir, undefined, ['--redis', redisUrl]);
    started.push(server);
    urls.push(url);
  }
  check('three server processes at three addresses', new Set(urls).size === 3, urls.join(' '));
  return { host: urls[0], joiner: urls[1], watcher: urls[2] };
}

// A watcher's page, with its frame trace.
async function watcher(browser, link, errors) {
  const page = await (await browser.newContext()).newPage();
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(link.replace('#', '?trace#'));
  return page;
}
const traceOf = async (page) => (await page.evaluate(() => window.qvTraceLines)).map((l) => `${l}\n`).join('');
const watchedOf = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.qvWatching)));

async function main() {
  const started = [];
  const browsers = [await launchChromium(chromium, webrtcFlags('127.0.0.1')),
    await launchChromium(chromium, webrtcFlags('127.0.0.1')), await launchChromium(chromium, [])];
  const errors = [];
  let windowWatch = null;
  try {
    const at = await startServers(started);
    const [host, joiner] = await pair(browsers.slice(0, 2), [at.host, at.joiner], errors);
    const room = (await host.inputValue('#online-address')).split('#join=')[1];
    const links = await Promise.all([host, joiner].map((page) => page.waitForFunction(
      () => !document.getElementById('watch-link').hidden, null, { timeout: 60000 })
      .then(() => page.inputValue('#watch-address'), () => null)));
    // Each player's link is at its own server; the watchers open it at theirs.
    const watchAt = links.map((shown) => (shown ? servedAt(shown, at.watcher) : null));
    const link = watchAt[0];
    const code = /#watch-live=([A-Za-z0-9_-]{22})$/.exec(link || '');
    check('both players show the same watch link, unrelated to the room\'s', code && watchAt[1] === link &&
      !code[1].includes(room), JSON.stringify(links));
    if (!code) return;

    // One watcher before the match starts, and the window from the stream,
    // by the README's command.
    const early = await watcher(browsers[2], link, errors);
    const windowTrace = path.join(outDir, 'window.jsonl');
    windowWatch = spawn('bash', ['-c', 'curl -sN "$1" | "$2" --watch - --trace "$3"', 'watch',
      `${at.watcher}watch/${code[1]}`, game, windowTrace],
    { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' } });
    let windowSaid = '';
    windowWatch.stderr.on('data', (chunk) => { windowSaid += chunk; });
    const windowEnded = new Promise((resolve) => windowWatch.on('exit', (status) => resolve(status)));

    // Another watcher in the middle of play.
    let middle = null;
    const counts = [];
    const match = await playMatch(host, joiner, {
      playMs: 5000,
      during: async () => {
        await host.waitForTimeout(2500);
        middle = await watcher(browsers[2], link, errors);
        await middle.waitForFunction(() => window.qvWatching.state === 'live', null, { timeout: 30000 }).catch(() => {});
        await host.waitForTimeout(1000);
        for (const page of [host, joiner]) counts.push(await page.textContent('#watch-count'));
        counts.push(await middle.textContent('#watch-watchers'));
      },
    });
    check('the match is played to its end', match.started && match.playing && match.ended);
    check('both players and the watchers see how many watch', counts[0] === '(3 watching)' &&
      counts[1] === '(3 watching)' && counts[2] === '3 watching, with the players.', JSON.stringify(counts));
    const players = match.traces[0];
    fs.writeFileSync(path.join(outDir, 'players.jsonl'), players);
    fs.writeFileSync(path.join(outDir, 'recording.qvs'), match.recordings[0]);
    const replay = path.join(outDir, 'replay.jsonl');
    const run = spawnSync(nativeTool, [path.join(outDir, 'recording.qvs'), '--trace', replay], { encoding: 'utf8' });
    const replayed = run.status === 0 ? fs.readFileSync(replay, 'utf8') : '';
    check('the recording replays to the players\' trace', replayed === players,
      `first difference: ${firstDifference(players, replayed)}`);

    // The last watcher after the end.
    const late = await watcher(browsers[2], link, errors);
    const watchers = { early, middle, late };
    for (const [name, page] of Object.entries(watchers)) {
      const over = await page.waitForFunction(() => window.qvWatching.state === 'over' &&
        document.body.dataset.stage === 'ended', null, { timeout: 60000 }).then(() => true, () => false);
      const trace = await traceOf(page);
      fs.writeFileSync(path.join(outDir, `${name}.jsonl`), trace);
      const { states } = await watchedOf(page);
      check(`the ${name} watcher's trace is the players', to the end`, over && trace === players,
        `${JSON.stringify(states)}; first difference: ${firstDifference(players, trace)}`);
    }
    const states = await Promise.all([early, middle, late].map(async (page) => (await watchedOf(page)).states));
    check('the early watcher plays live; the middle and late ones catch up first',
      states[0].includes('live') && !states[0].includes('catching-up') &&
      states.slice(1).every((s) => s.indexOf('catching-up') >= 0 && s.indexOf('catching-up') < s.indexOf('over')),
    JSON.stringify(states));
    const pictures = await Promise.all([host, late].map((page) => page.evaluate(() =>
      /** @type {HTMLCanvasElement} */ (document.getElementById('screen')).toDataURL())));
    check('the late watcher\'s picture is the players\' last one', pictures[0] === pictures[1]);

    // The window's watch ends by itself with the match.
    const status = await Promise.race([windowEnded, new Promise((resolve) => setTimeout(() => resolve('running'), 30000))]);
    const windowSeen = fs.existsSync(windowTrace) ? fs.readFileSync(windowTrace, 'utf8') : '';
    check('the window watches it from the stream, its trace the players\', to the same end',
      status === 0 && windowSeen === players, `exit ${status}: ${firstDifference(players, windowSeen)} ${windowSaid}`);

    // The late watcher saves the match; it replays to the players' trace.
    const saved = await late.evaluate(() => {
      const link = /** @type {HTMLAnchorElement} */ (document.getElementById('watch-save'));
      return link.hidden ? null : fetch(link.href).then((response) => response.text());
    });
    const savedPath = path.join(outDir, 'saved.qvs');
    fs.writeFileSync(savedPath, saved || '');
    const savedReplay = path.join(outDir, 'saved.jsonl');
    const again = spawnSync(nativeTool, [savedPath, '--trace', savedReplay], { encoding: 'utf8' });
    const fromSaved = again.status === 0 ? fs.readFileSync(savedReplay, 'utf8') : '';
    check('the watching page saves the match as a script that replays to the players\' trace',
      saved && fromSaved === players, `first difference: ${firstDifference(players, fromSaved)}`);
    check('the match went as played, its end on both players\' pages', match.online.every((o) => o.state === 'over'),
      JSON.stringify(match.online.map((o) => o.text)));

    // A wrong watch code is refused in one sentence.
    const wrong = await watcher(browsers[2], `${at.watcher}#watch-live=${'A'.repeat(22)}`, errors);
    const refused = await wrong.waitForFunction(() => /cannot be watched/.test(
      document.getElementById('watch-state').textContent), null, { timeout: 30000 })
      .then(() => wrong.textContent('#watch-state'), () => null);
    check('a wrong watch code is said in one sentence', refused ===
      'This match cannot be watched: no match is being played with this watch code: it may have ended more ' +
      'than 10 minutes ago.', refused);

    // --- A host that leaves in the middle of play -------------------------------------
    // Its watcher holds where the stream was known, then says the stream ended; what
    // it showed is the other player's match up to there.
    const [leaver, stayer] = await pair(browsers.slice(0, 2), [at.host, at.joiner], errors);
    const cutLink = await leaver.waitForFunction(() => !document.getElementById('watch-link').hidden, null,
      { timeout: 60000 }).then(() => leaver.inputValue('#watch-address'), () => null);
    const cut = await watcher(browsers[2], servedAt(cutLink, at.watcher), errors);
    await Promise.all([leaver, stayer].map((page) => page.waitForFunction(() => window.qvOnline.delayTicks > 0 &&
      document.body.dataset.stage === 'title', null, { timeout: 60000 }).catch(() => {})));
    await leaver.waitForTimeout(500);
    await leaver.keyboard.press('Space', { delay: 80 });
    await stayer.waitForFunction(() => document.body.dataset.stage === 'playing', null, { timeout: 30000 }).catch(() => {});
    await leaver.waitForTimeout(2000);
    await leaver.close();
    const cutOver = await cut.waitForFunction(() => window.qvWatching.state === 'ended', null, { timeout: 60000 })
      .then(() => true, () => false);
    await stayer.waitForFunction(() => document.body.dataset.stage === 'ended', null, { timeout: 60000 }).catch(() => {});
    const cutTrace = (await traceOf(cut)).split('\n').filter((l) => l.startsWith('{"ms"'));
    const stayed = (await traceOf(stayer)).split('\n').filter((l) => l.startsWith('{"ms"'));
    const cutState = await cut.textContent('#watch-state');
    check('a host leaving in the middle of play: its watcher says the stream ended, having shown the match so far',
      cutOver && cutState === 'The stream ended: the match was cut short here.' && cutTrace.length > 100 &&
      cutTrace.join('\n') === stayed.slice(0, cutTrace.length).join('\n'),
    `${cutState}; ${cutTrace.length} frames of ${stayed.length}; ${JSON.stringify((await watchedOf(cut)).states)}`);
    await stayer.close();
    check('no errors on the pages', errors.length === 0, errors.join('; ') || undefined);
  } finally {
    if (windowWatch && windowWatch.exitCode === null) windowWatch.kill();
    for (const browser of browsers) await browser.close().catch(() => {});
    for (const child of started) child.kill();
  }
}

runChecks(main);
