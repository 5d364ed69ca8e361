// SPDX-License-Identifier: GPL-2.0-or-later
// The window and a page online through home routers (window_routers.sh
// builds the network and the X display): MATCHES matches one after another,
// the window in the first home and the page in the second, taking turns at
// making the match: the window with --online, the page opening the link it
// prints; or the page with "Play online", the window opening its link with
// --join-link. Both play about SECONDS of play with scripted keys (the
// window's through the X server), the maker starts play with Space and ends
// it with Esc, and a key of the other ends the program on both. Each match
// must end the same on both sides, no disagreement: the window's trace, the
// page's and the native replay of the window's recording all identical.
// With OUTAGE_AT, the shell command $QV_OUTAGE runs that many seconds into
// the first match's play (it cuts the first home's uplink for a second): the
// page must hear the window again after it, and the match play on.
// Prints one line per match and the figures: the time from the window's
// start to its match being set up, the input delay, the stalls a minute of
// play and the longest on each side (the window's from its tick log), and
// the window's CPU seconds per wall second in play; ends with "N passed, N
// failed".
// Usage: node window_routers.cjs URL WINDOW CHROMIUM_2 REPLAY MODE MATCHES SECONDS OUT_DIR [OUTAGE_AT]
//   WINDOW runs the window game in the first home, with the arguments it is
//   given; MODE: direct or relay (?relay on both sides: TURN only).
'use strict';

const fs = require('fs');
const path = require('path');
const { spawn, execFileSync, spawnSync } = require('child_process');
const { chromium } = require('playwright-core');

const { launchChromium, webrtcFlags } = require('./chromium.cjs');
const { load, reaches, stateOf, heardAfter, percentile } = require('./home_pages.cjs');
const { playSeconds, firstDifference, drives, stageOf, started } = require('./online_play.cjs');
const { stage: pageStage, commandLine } = require('./browser_checks.cjs');
const { check, runChecks } = require('./tally.cjs');

const [url, windowCommand, chromium2, replayTool, mode, matchesText, secondsText, outDir, outageText] = commandLine(
  'window_routers.cjs URL WINDOW CHROMIUM_2 REPLAY MODE MATCHES SECONDS OUT_DIR [OUTAGE_AT]', 8);
const matches = Number(matchesText);
const seconds = Number(secondsText);
const outageAt = outageText ? Number(outageText) : null;
const relay = mode === 'relay';
fs.mkdirSync(outDir, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(test, ms, step = 100) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(step)) if (await test()) return true;
  return test();
}

// The page's key names as the X server names them.
const xKeys = { ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', KeyH: 'h', KeyJ: 'j',
  KeyA: 'a', KeyS: 's', Space: 'space', Escape: 'Escape' };
const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });

// The window game, started in the first home: its output, its window and
// its exit, followed as it goes.
class Window {
  constructor(args) {
    this.output = '';
    this.startedAt = Date.now();
    this.child = spawn(windowCommand, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    for (const stream of [this.child.stdout, this.child.stderr]) stream.on('data', (data) => { this.output += data; });
    this.exit = new Promise((resolve) => this.child.on('exit', (code, signal) => resolve(signal || code)));
    this.exit.then((code) => { this.code = code; });
  }
  id() {
    if (!this.window) this.window = xdotool('search', '--pid', String(this.child.pid)).stdout.trim().split('\n')[0];
    return this.window;
  }
  title() { return this.id() ? xdotool('getwindowname', this.id()).stdout.trim() : ''; }
  // CPU seconds, all its threads, so far, as the window's measuring scripts take them.
  cpu() {
    return Number(execFileSync('bash', ['-c', 'source "$0" && cpu_seconds "$1"', cpuShare, String(this.child.pid)],
      { encoding: 'utf8' }));
  }
  focus() { if (this.id()) xdotool('windowfocus', '--sync', this.id()); }
  async hold(keys, ms) {
    this.focus();
    for (const key of keys) xdotool('keydown', xKeys[key]);
    await sleep(ms);
    for (const key of keys) xdotool('keyup', xKeys[key]);
  }
  press(key) { this.focus(); xdotool('key', '--delay', '80', xKeys[key]); }
  stop() { if (this.code === undefined) this.child.kill('SIGKILL'); }
}

// The screen of the last frame in a trace file.
function lastScreen(file) {
  const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  const found = [...text.matchAll(/"screen":"(\w+)"/g)];
  return found.length ? found[found.length - 1][1] : null;
}

// The window's stalls, from its tick log: once the match's clock has stood
// still it skips that time, so the wall moment a tick is due at moves on by
// as much (a tick's wall time, less its lateness and its machine time).
// Ticks played again after a rollback, at moments already passed, are not
// the clock's pace.
function windowStalls(file) {
  let before = null;
  let latest = -1;
  const stalls = { count: 0, longestMs: 0 };
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const [kind, ns, wall, late] = line.split(' ');
    if (kind !== 'tick' || Number(ns) <= latest) continue;
    latest = Number(ns);
    const base = (Number(wall) - Number(late) - Number(ns)) / 1e6;
    if (before !== null && base - before >= 1) {
      stalls.count += 1;
      stalls.longestMs = Math.max(stalls.longestMs, base - before);
    }
    before = base;
  }
  return stalls;
}

const cpuShare = path.join(__dirname, '../../../bench/hosts/window/cpu_share.sh');
const windowLink = /(https?:\/\/\S*#join=[A-Za-z0-9_-]{11})/;
const query = relay ? '?relay&trace' : '?trace';

async function one(browser, index) {
  const windowMakes = index % 2 === 0;
  const files = Object.fromEntries(['trace', 'qvs', 'ticks', 'replayed'].map((kind) =>
    [kind, path.join(outDir, `${mode}-${index + 1}.${kind}`)]));
  const outputs = ['--trace', files.trace, '--record', files.qvs, '--tick-log', files.ticks];
  const page = await (await browser.newContext()).newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  let game;
  const out = { index, windowMakes, errors };
  try {
    if (windowMakes) {
      game = new Window(['--online', url + (relay ? '?relay' : ''), ...outputs]);
      if (!(await until(() => windowLink.test(game.output), 60000)))
        return { ...out, error: `the window gave no link: ${game.output.slice(0, 500)}` };
      await load(page, game.output.match(windowLink)[1].replace('#', `${query}#`));
    } else {
      await load(page, url + query);
      await page.click('#play-online', { timeout: 90000 });
      if (!(await reaches(page, 'waiting', 20000))) return { ...out, error: `no room: ${(await stateOf(page)).text}` };
      const link = await page.inputValue('#online-address');
      game = new Window(['--join-link', relay ? link.replace('#', '?relay#') : link, ...outputs]);
    }
    const linked = Date.now();
    const up = await Promise.all([reaches(page, 'connected', 60000),
      until(() => / with /.test(game.title()), 60000)]);
    out.windowSetUpMs = Date.now() - game.startedAt;
    out.connectMs = Date.now() - linked;
    if (!up.every(Boolean)) {
      const s = await stateOf(page);
      return { ...out, error: `page: ${s.text} [ICE ${s.ice}]; window: '${game.title()}' ${game.output.slice(-500)}` };
    }
    // Both at the match's title; the maker's Space starts play on both.
    const titled = [...(await started([page])), await until(() => lastScreen(files.trace) === 'title', 60000)];
    if (!titled.every(Boolean)) return { ...out, error: `no title (page, window): ${titled}` };
    await sleep(500);
    for (let tries = 0; tries < 3 && (await stageOf(page)) !== 'playing'; tries += 1) {
      if (windowMakes) game.press('Space');
      else await page.keyboard.press('Space', { delay: 80 });
      await pageStage(page, 'playing', 20000);
    }
    out.playing = (await stageOf(page)) === 'playing';
    const cpu0 = game.cpu();
    const t0 = Date.now();
    const drive = async (side, steps) => {
      const end = Date.now() + seconds * 1000;
      for (let i = 0; Date.now() < end && (await stageOf(page)) === 'playing'; i = (i + 1) % steps.length)
        await side(steps[i][0], steps[i][1]);
    };
    const pageHold = async (keys, ms) => {
      for (const key of keys) await page.keyboard.down(key);
      await page.waitForTimeout(ms);
      for (const key of keys) await page.keyboard.up(key);
    };
    const outage = async () => {
      await sleep(outageAt * 1000);
      const mark = await page.evaluate(() => performance.now());
      const status = await new Promise((resolve) =>
        spawn('sh', ['-c', process.env.QV_OUTAGE], { stdio: 'inherit' }).on('exit', resolve));
      check('the outage was made', status === 0);
      check('the page hears the window again after the outage', await heardAfter(page, mark + 1000, 15000));
    };
    const [windowSteps, pageSteps] = windowMakes ? drives : [drives[1], drives[0]];
    await Promise.all([drive((keys, ms) => game.hold(keys, ms), windowSteps), drive(pageHold, pageSteps),
      outageAt !== null && index === 0 ? outage() : null]);
    out.cpuShare = (game.cpu() - cpu0) / ((Date.now() - t0) / 1000);
    await sleep(500);
    if ((await stageOf(page)) === 'playing') {
      if (windowMakes) game.press('Escape');
      else await page.keyboard.press('Escape', { delay: 80 });
    }
    out.result = await pageStage(page, ['result', 'second-key', 'ended'], 60000);
    // A driving key of the other side ends the program at the result on both.
    await sleep(800);
    if (windowMakes) await page.keyboard.press('KeyH', { delay: 80 });
    else game.press('KeyH');
    out.ended = await pageStage(page, 'ended', 60000);
    out.windowExit = await Promise.race([game.exit, sleep(30000).then(() => 'still running')]);
    out.online = await page.evaluate(() => JSON.parse(JSON.stringify(window.qvOnline)));
    out.path = (await stateOf(page)).path;
    out.pageTrace = (await page.evaluate(() => window.qvTraceLines)).map((line) => `${line}\n`).join('');
    out.windowTrace = fs.readFileSync(files.trace, 'utf8');
    const replay = spawnSync(replayTool, [files.qvs, '--trace', files.replayed], { encoding: 'utf8' });
    out.replayed = replay.status === 0 ? fs.readFileSync(files.replayed, 'utf8') : `replay: ${replay.stderr}`;
    out.windowStalls = windowStalls(files.ticks);
    out.windowOutput = game.output;
    return out;
  } finally {
    if (game) game.stop();
    await page.context().close();
  }
}

async function main() {
  const browser = await launchChromium(chromium, webrtcFlags(new URL(url).hostname), chromium2);
  const results = [];
  try {
    for (let i = 0; i < matches; i += 1) results.push(await one(browser, i));
  } finally {
    await browser.close();
  }
  const played = results.filter((r) => !r.error);
  for (const r of results.filter((r) => r.error)) check(`match ${r.index + 1} is set up`, false, r.error);
  check(`${played.length} of ${matches} matches set up (${mode})`, played.length === matches);
  if (!played.length) return;
  const kind = `${mode}${outageAt !== null ? ', with an outage' : ''}`;
  let disagreed = 0;
  let unfinished = 0;
  let playMinutes = 0;
  const stalls = { window: { count: 0, longestMs: 0 }, page: { count: 0, longestMs: 0 } };
  const delays = {};
  const paths = {};
  for (const r of played) {
    const same = r.windowTrace === r.pageTrace && r.pageTrace.length > 0;
    const replayed = r.replayed === r.windowTrace;
    if (!same || !replayed || r.online.state === 'disagreed') disagreed += 1;
    // The window's program ends with the match: the page then says the match
    // is over, or already that the other side has gone.
    if (!(r.playing && r.result && r.ended) || r.windowExit !== 0 || !['over', 'left'].includes(r.online.state))
      unfinished += 1;
    const minutes = playSeconds(r.pageTrace) / 60;
    playMinutes += minutes;
    const seen = r.online.stalls || { count: 0, longestMs: 0 };
    for (const [side, s] of [['window', r.windowStalls], ['page', seen]]) {
      stalls[side].count += s.count;
      stalls[side].longestMs = Math.max(stalls[side].longestMs, s.longestMs);
    }
    delays[r.online.delayTicks] = (delays[r.online.delayTicks] || 0) + 1;
    const key = (r.path || ['?', '?']).join('-');
    paths[key] = (paths[key] || 0) + 1;
    console.log(`match ${r.index + 1} (${r.windowMakes ? 'the window' : 'the page'} made it): ` +
      `${(minutes * 60).toFixed(1)} s of play over ${key}, input delay ${r.online.delayTicks} ticks; window set up ` +
      `${r.windowSetUpMs} ms after its start, both connected ${r.connectMs} ms after the link was opened; stalls ` +
      `window ${r.windowStalls.count} (longest ${r.windowStalls.longestMs.toFixed(0)} ms) / page ${seen.count} ` +
      `(longest ${seen.longestMs.toFixed(0)} ms); window CPU ${r.cpuShare.toFixed(3)} s a second; window exit ` +
      `${r.windowExit}, page ${r.online.state}` + (same ? '' : `; traces differ: ${firstDifference(r.windowTrace, r.pageTrace)}`) +
      (replayed ? '' : `; the replay differs: ${firstDifference(r.windowTrace, r.replayed)}`));
    if (r.errors.length) console.log(`  page errors: ${r.errors.join('; ')}`);
    if (r.windowExit !== 0) console.log(`  the window said: ${r.windowOutput.slice(-800)}`);
  }
  check(`every match ends the same in the window, on the page and in the replay (${kind})`, disagreed === 0,
    `${disagreed} of ${played.length} differ`);
  check('every match is played to its end on both sides', unfinished === 0, `${unfinished} not`);
  check('no errors on the pages', played.every((r) => r.errors.length === 0));
  const wanted = relay ? /^relay-relay$/ : /^srflx-(srflx|prflx)$|^prflx-srflx$/;
  check(`every match runs over the ${mode} path`, Object.keys(paths).every((k) => wanted.test(k)), JSON.stringify(paths));
  const sorted = (pick, some = played) => some.map(pick).sort((a, b) => a - b);
  const range = (some) => (some.length ? `${some[0]} to ${some[some.length - 1]} ms` : 'none');
  const makeSetUp = sorted((r) => r.windowSetUpMs, played.filter((r) => r.windowMakes));
  const joinSetUp = sorted((r) => r.windowSetUpMs, played.filter((r) => !r.windowMakes));
  const cpu = sorted((r) => r.cpuShare);
  const minutes = playMinutes || 1;
  console.log(`window figures (${kind}): ${played.length} matches, ${disagreed} disagreed; input delay chosen ` +
    `(ticks: matches) ${JSON.stringify(delays)}; ${playMinutes.toFixed(1)} minutes of play; stalls a minute ` +
    `window ${(stalls.window.count / minutes).toFixed(1)} (longest ${stalls.window.longestMs.toFixed(0)} ms), page ` +
    `${(stalls.page.count / minutes).toFixed(1)} (longest ${stalls.page.longestMs.toFixed(0)} ms); the window's CPU ` +
    `in play median ${percentile(cpu, 0.5).toFixed(3)} s a second (${cpu[0].toFixed(3)} to ${cpu[cpu.length - 1].toFixed(3)}); ` +
    `the window's start to its match set up: opening a page's link ${range(joinSetUp)}, making the match ` +
    `${range(makeSetUp)} (the page opening the link once it is printed)`);
}

runChecks(main);
