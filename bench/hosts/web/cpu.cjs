// SPDX-License-Identifier: GPL-2.0-or-later
// How much CPU the page takes per wall second, on the title screen and in
// play, in headless Chromium, beside an empty page in a tab of the same size
// (the floor: what Chromium takes for a page that does nothing). Each run
// starts a fresh browser; the summary gives the minimum, median and maximum
// over the runs. Two views of each window:
//  - the page's main thread: the DevTools Protocol's Performance.getMetrics,
//    TaskDuration (all tasks) and ScriptDuration (JavaScript and wasm), in
//    the thread's CPU time (timeDomain threadTicks);
//  - the processes: user + system time from /proc of Chromium's renderer
//    processes, and of all its processes (GPU, network and browser
//    included), and split by the kind of process.
// Usage: [QV_TAB=WIDTHxHEIGHT] [QV_TRACE_CATEGORIES=A,B] [QV_CHROMIUM_FLAGS='--a --b']
//   node cpu.cjs SITE_DIR [SECONDS [RUNS [TRACE_FILE]]]
//   (playwright-core on NODE_PATH; the tab is 1000 x 640 unless told)
// TRACE_FILE: a Chromium trace of the "both turning" window of one more run,
// left out of the figures, for trace_summary.cjs, chrome://tracing or the
// DevTools' performance panel.
// The floor of "both turning", measured in the same run right after it: a
// bare page showing a changing picture of the page's size 35 times a second,
// as many changed frames as the page shows in play (canvas_floor.cjs draws
// it); the ratio of the two is given run by run.
'use strict';

const path = require('path');
const { chromium } = require('playwright-core');

const { launchChromium } = require('../../../tests/hosts/web/chromium.cjs');
const { serve } = require('../../../tests/hosts/web/static_server.cjs');
const { median, pageFor } = require('./canvas_floor.cjs');
const { processCpu } = require('./process_cpu.cjs');

const [siteDir, secondsText, runsText, traceFile] = process.argv.slice(2);
const seconds = Number(secondsText || 10);
const runs = Number(runsText || 3);
// The tab's size; QV_TAB=WIDTHxHEIGHT picks another (the picture's multiple
// follows it, and the compositor's share with the picture's area).
const [tabWidth, tabHeight] = (process.env.QV_TAB || '1000x640').split('x').map(Number);
const viewport = { width: tabWidth, height: tabHeight };
// The trace's categories (Chromium's defaults unless told): "viz,cc,toplevel"
// shows what the compositors do with each frame.
const traceCategories = process.env.QV_TRACE_CATEGORIES ? process.env.QV_TRACE_CATEGORIES.split(',') : undefined;

async function metrics(session) {
  const { metrics: list } = await session.send('Performance.getMetrics');
  return Object.fromEntries(list.map(({ name, value }) => [name, value]));
}

const figures = new Map();  // window's name -> [all processes, ms/s] per run
const floorName = 'floor: 35 frames a second';

// One window of the given length; the page must still be at STAGE after it.
async function measure(page, session, what, stage) {
  const before = { m: await metrics(session), p: processCpu(process.pid), t: performance.now() };
  await page.waitForTimeout(seconds * 1000);
  const after = { m: await metrics(session), p: processCpu(process.pid), t: performance.now() };
  const wall = (after.t - before.t) / 1000;
  const rate = (x) => (x / wall) * 1000;
  const per = (x) => `${rate(x).toFixed(0).padStart(4)} ms/s`;
  console.log(`  ${what.padEnd(22)} main thread: tasks ${per(after.m.TaskDuration - before.m.TaskDuration)},` +
    ` script ${per(after.m.ScriptDuration - before.m.ScriptDuration)};` +
    ` processes: renderer ${per(after.p.renderer - before.p.renderer)}, all ${per(after.p.all - before.p.all)}` +
    ` (over ${wall.toFixed(1)} s)`);
  const kinds = Object.keys(after.p.kinds).sort()
    .map((kind) => `${kind} ${per(after.p.kinds[kind] - (before.p.kinds[kind] || 0)).trim()}`);
  console.log(`  ${''.padEnd(22)} by process: ${kinds.join(', ')}`);
  if (!figures.has(what)) figures.set(what, []);
  figures.get(what).push(rate(after.p.all - before.p.all));
  const now = await page.evaluate(() => document.body.dataset.stage);
  if (stage && now !== stage) throw new Error(`the page left the ${stage} stage for ${now} while being measured`);
}

async function run(url, trace) {
  // More flags for Chromium, e.g. --disable-software-rasterizer: no WebGL on
  // SwiftShader, and the page's desynchronized canvas with it.
  const browser = await launchChromium(chromium, (process.env.QV_CHROMIUM_FLAGS || '').split(' ').filter(Boolean));
  try {
    // The floor: a blank page in a tab of the same size.
    const blank = await browser.newPage({ viewport });
    const blankSession = await blank.context().newCDPSession(blank);
    await blankSession.send('Performance.enable', { timeDomain: 'threadTicks' });
    await blank.setContent('<!doctype html><title>empty</title>');
    await blank.waitForTimeout(2000);
    await measure(blank, blankSession, 'empty page (floor)', null);
    await blank.close();

    const page = await browser.newPage({ viewport });
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable', { timeDomain: 'threadTicks' });
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.stage === 'title', null, { timeout: 30000 });
    await page.waitForTimeout(2000);
    // The compositor's share grows with the picture's area on the screen.
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { width: r.width, ratio: devicePixelRatio, text: `${Math.round(r.width * devicePixelRatio)} x ` +
        `${Math.round(r.height * devicePixelRatio)}` };
    });
    console.log(`  the picture: ${box.text} device pixels in a ${viewport.width} x ${viewport.height} tab`);
    await measure(page, session, 'title screen', 'title');

    await page.keyboard.press('Space', { delay: 80 });
    await page.waitForFunction(() => document.body.dataset.stage === 'playing', null, { timeout: 30000 });
    await page.waitForTimeout(1000);
    await measure(page, session, 'play, no keys', 'playing');
    // Both cars turning on the spot: every frame differs, none leaves its place.
    await page.keyboard.down('ArrowLeft');
    await page.keyboard.down('KeyA');
    if (trace) await browser.startTracing(page, { path: trace, screenshots: false, categories: traceCategories });
    await measure(page, session, 'play, both turning', 'playing');
    if (trace) await browser.stopTracing();
    await page.close();

    // The floor of the turning figure: the same picture size, 35 frames a second.
    const floor = await browser.newPage({ viewport });
    const floorSession = await floor.context().newCDPSession(floor);
    await floorSession.send('Performance.enable', { timeDomain: 'threadTicks' });
    await floor.setContent(pageFor({ attributes: { alpha: false }, wake: 'paced', period: 1000 / 35, width: box.width }));
    await floor.waitForTimeout(1500);
    await measure(floor, floorSession, floorName, null);
    await floor.close();
  } finally {
    await browser.close();
  }
}

async function main() {
  const dir = path.resolve(siteDir);
  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    for (let i = 1; i <= runs; i += 1) {
      console.log(`run ${i} of ${runs}:`);
      await run(url);
    }
    // Tracing costs CPU itself: the traced run is one more, left out of the figures.
    const measured = new Map([...figures].map(([what, list]) => [what, [...list]]));
    if (traceFile) {
      console.log(`a traced run (not counted), its "both turning" window into ${traceFile}:`);
      await run(url, traceFile);
    }
    figures.clear();
    for (const [what, list] of measured) figures.set(what, list);
  } finally {
    server.close();
  }
  console.log(`All Chromium processes, ms of CPU per wall second, over ${runs} runs (min / median / max):`);
  for (const [what, list] of figures) {
    const sorted = [...list].sort((a, b) => a - b);
    const f = (x) => x.toFixed(0).padStart(4);
    console.log(`  ${what.padEnd(22)} ${f(sorted[0])} / ${f(median(sorted))} / ${f(sorted[sorted.length - 1])}`);
  }
  const turning = figures.get('play, both turning');
  const floors = figures.get(floorName);
  if (turning && floors) {
    const ratios = turning.map((t, i) => t / floors[i]);
    const sorted = [...ratios].sort((a, b) => a - b);
    console.log(`Both turning / its floor, run by run: ${ratios.map((r) => r.toFixed(2)).join(', ')}` +
      ` (min / median / max ${sorted[0].toFixed(2)} / ${median(sorted).toFixed(2)} / ${sorted[sorted.length - 1].toFixed(2)})`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
