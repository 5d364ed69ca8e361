// SPDX-License-Identifier: GPL-2.0-or-later
// Two pages in one room (pair), and a match between two connected pages
// (both opened with ?trace), with
// scripted keys on both sides: the host starts play with Space, both drive
// for `playMs` (each page also with the other key set, which drives its own
// car too) unless play ends by itself first, the host ends play with Esc and
// a key of the joiner ends the program. Returns what each page reached, what
// they said as the match began, their frame traces (of the confirmed
// frames), their shown traces (the frames they showed, guessed ones
// included), their own keys at the moments pressed, their recordings, and
// their window.qvOnline at the end.
'use strict';

const { stage: reaches } = require('./browser_checks.cjs');

// Whether the page reaches the stage (or one of a list); a page across home
// routers may take a while.
const stage = (page, name) => reaches(page, name, 60000);

async function hold(page, keys, ms) {
  for (const key of keys) await page.keyboard.down(key);
  await page.waitForTimeout(ms);
  for (const key of keys) await page.keyboard.up(key);
}

// Each side's keys, round and round: its own set, then the other's. Forward
// and back again, so that the cars stay near where they start and keep
// their energy a while.
const drives = [
  [[['ArrowUp'], 600], [['ArrowRight'], 500], [['ArrowDown'], 600], [['ArrowUp', 'ArrowRight'], 400],
    [['KeyJ', 'KeyA'], 400], [['KeyH'], 300]],
  [[['KeyH'], 600], [['KeyS'], 500], [['KeyJ'], 600], [['KeyH', 'KeyA'], 400], [['ArrowDown', 'ArrowLeft'], 400],
    [['ArrowUp'], 300]],
];

const stageOf = (page) => page.evaluate(() => document.body.dataset.stage);

// Drives for `playMs`, or until play ended by itself (a car out of energy).
async function drive(page, steps, playMs) {
  const until = Date.now() + playMs;
  for (let i = 0; Date.now() < until && (await stageOf(page)) === 'playing'; i = (i + 1) % steps.length)
    await hold(page, steps[i][0], steps[i][1]);
}

const onlineOf = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.qvOnline)));

// Both pages must show the match's title first (its clock chosen).
async function started(pages) {
  return Promise.all(pages.map((page) => page.waitForFunction(
    () => window.qvOnline.clock !== null && document.body.dataset.stage === 'title', null, { timeout: 60000 })
    .then(() => true, () => false)));
}

// The page's main thread (where the game runs) so far, in CPU seconds
// (the DevTools Protocol's thread time), and the frames it put on the
// canvas, beside the wall clock.
async function mainThread(page, session) {
  const { metrics } = await session.send('Performance.getMetrics');
  const value = (name) => metrics.find((m) => m.name === name).value;
  return { tasks: value('TaskDuration'), script: value('ScriptDuration'),
    presents: await page.evaluate(() => window.qvPresents), wall: Date.now() / 1000 };
}

// Counts the frames the game hands the canvas in window.qvPresents.
function countPresents() {
  window.qvPresents = 0;
  const present = Module.qvPresent;
  Module.qvPresent = (pixels) => {
    window.qvPresents += 1;
    present(pixels);
  };
}

// With `cpu`, out.cpu has each page's main thread per wall second of
// driving: all its tasks and its scripts (the game's module among them), in
// ms/s, and the frames put on its canvas a second.
async function playMatch(host, joiner, { playMs = 3000, during = null, cpu = false } = {}) {
  const pages = [host, joiner];
  const out = { started: (await started(pages)).every(Boolean) };
  out.startTexts = await Promise.all(pages.map((page) => page.evaluate(() => window.qvOnline.text)));
  const sessions = cpu ? await Promise.all(pages.map(async (page) => {
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable', { timeDomain: 'threadTicks' });
    await page.evaluate(countPresents);
    return session;
  })) : [];
  await host.waitForTimeout(500);
  await host.keyboard.press('Space', { delay: 80 });
  out.playing = (await Promise.all(pages.map((page) => stage(page, 'playing')))).every(Boolean);
  const before = await Promise.all(sessions.map((session, i) => mainThread(pages[i], session)));
  await Promise.all([drive(host, drives[0], playMs), drive(joiner, drives[1], playMs), during ? during() : null]);
  const after = await Promise.all(sessions.map((session, i) => mainThread(pages[i], session)));
  if (cpu) {
    out.cpu = after.map((a, i) => {
      const wall = a.wall - before[i].wall;
      return { tasks: (1000 * (a.tasks - before[i].tasks)) / wall, script: (1000 * (a.script - before[i].script)) / wall,
        presents: (a.presents - before[i].presents) / wall };
    });
  }
  await host.waitForTimeout(500);
  if ((await stageOf(host)) === 'playing') await host.keyboard.press('Escape', { delay: 80 });
  const shut = ['result', 'second-key', 'ended'];
  out.result = (await Promise.all(pages.map((page) => stage(page, shut)))).every(Boolean);
  // A driving key, the joiner's own: it ends the program at the result on
  // both pages, and presses no button of the page once the program is over.
  await joiner.waitForTimeout(800);
  await joiner.keyboard.press('KeyH', { delay: 80 });
  out.ended = (await Promise.all(pages.map((page) => stage(page, 'ended')))).every(Boolean);
  const lines = (page, name) => page.evaluate((n) => window[n], name).then((list) => list.map((line) => `${line}\n`).join(''));
  out.traces = await Promise.all(pages.map((page) => lines(page, 'qvTraceLines')));
  out.shown = await Promise.all(pages.map((page) => lines(page, 'qvShownLines')));
  out.presses = await Promise.all(pages.map((page) => page.evaluate(() => window.qvPressLines.join(''))));
  out.recordings = await Promise.all(pages.map((page) => page.evaluate(() => window.qvRecording())));
  out.online = await Promise.all(pages.map(onlineOf));
  return out;
}

// A host page and the page that opened its link, one in each browser, both
// opened with ?trace, the host with the options in `query` (its choices are
// the match's). `url` is the server of both, or the host's and the joiner's
// (two servers sharing rooms): the joiner opens the link at its own.
async function pair(browsers, url, errors, setup, query = '?trace') {
  const [hostUrl, joinerUrl] = Array.isArray(url) ? url : [url, url];
  const pages = [];
  for (const browser of browsers) {
    const page = await (await browser.newContext()).newPage();
    page.on('pageerror', (error) => errors.push(String(error)));
    pages.push(page);
  }
  const [host, joiner] = pages;
  await host.goto(`${hostUrl}${query}`);
  await host.click('#play-online');
  await host.waitForFunction(() => window.qvOnline.state === 'waiting', null, { timeout: 30000 });
  const link = await host.inputValue('#online-address');
  await joiner.goto(servedAt(link, joinerUrl).replace('#', '?trace#'));
  if (setup) await setup(joiner);
  return pages;
}

// A link of one server's (a room's, a match's to watch) at another sharing
// its rooms and matches.
function servedAt(link, url) {
  const moved = new URL(link);
  moved.host = new URL(url).host;
  return moved.href;
}

// The seconds of play a trace holds.
function playSeconds(trace) {
  const frames = trace.split('\n').filter((line) => line.startsWith('{"ms"')).map((line) => JSON.parse(line))
    .filter((frame) => frame.screen === 'play');
  return frames.length ? (frames[frames.length - 1].ms - frames[0].ms) / 1000 : 0;
}

function firstDifference(a, b) {
  const x = (a || '').split('\n');
  const y = (b || '').split('\n');
  for (let i = 0; i < Math.max(x.length, y.length); i += 1)
    if (x[i] !== y[i]) return `line ${i + 1}: ${(x[i] || '').slice(0, 80)} vs ${(y[i] || '').slice(0, 80)}`;
  return 'none';
}

module.exports = { pair, servedAt, playMatch, playSeconds, firstDifference, drives, stageOf, started };
