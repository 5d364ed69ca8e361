// How much CPU the page takes per wall second, on the title screen and in
// play, in headless Chromium. Two views of it over each window:
//  - the page's main thread: the DevTools Protocol's Performance.getMetrics,
//    TaskDuration (all tasks) and ScriptDuration (JavaScript and wasm), in
//    the thread's CPU time (timeDomain threadTicks);
//  - the processes: user + system time from /proc of Chromium's renderer
//    processes, and of all its processes (GPU, network and browser included).
// Usage: node cpu.cjs SITE_DIR [SECONDS]  (playwright-core on NODE_PATH)
'use strict';

const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const { launchChromium } = require('../../../tests/hosts/web/chromium.cjs');
const { serve } = require('../../../tests/hosts/web/static_server.cjs');

const [siteDir, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText || 10);
const ticksPerSecond = 100;  // USER_HZ, which /proc's times count in on Linux

function children() {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
    } catch {
      // The process ended while being looked at.
    }
  }
  return parents;
}

// CPU seconds of the processes this one started (Chromium's), in all and of
// its renderers.
function processCpu(rootPid) {
  const parents = children();
  const tree = new Set([rootPid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents)
      if (tree.has(parent) && !tree.has(pid)) { tree.add(pid); grown = true; }
  }
  let all = 0;
  let renderer = 0;
  tree.delete(rootPid);
  for (const pid of tree) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cpu = (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
      all += cpu;
      if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) renderer += cpu;
    } catch {
      // As above.
    }
  }
  return { all, renderer };
}

async function metrics(session) {
  const { metrics: list } = await session.send('Performance.getMetrics');
  return Object.fromEntries(list.map(({ name, value }) => [name, value]));
}

// One window of the given length; the page must still be at STAGE after it.
async function measure(page, session, pid, what, stage) {
  const before = { m: await metrics(session), p: processCpu(pid), t: performance.now() };
  await page.waitForTimeout(seconds * 1000);
  const after = { m: await metrics(session), p: processCpu(pid), t: performance.now() };
  const wall = (after.t - before.t) / 1000;
  const per = (x) => `${((x / wall) * 1000).toFixed(0).padStart(4)} ms/s`;
  console.log(`${what.padEnd(22)} main thread: tasks ${per(after.m.TaskDuration - before.m.TaskDuration)},` +
    ` script ${per(after.m.ScriptDuration - before.m.ScriptDuration)};` +
    ` processes: renderer ${per(after.p.renderer - before.p.renderer)}, all ${per(after.p.all - before.p.all)}` +
    ` (over ${wall.toFixed(1)} s)`);
  const now = await page.evaluate(() => document.body.dataset.stage);
  if (now !== stage) throw new Error(`the page left the ${stage} stage for ${now} while being measured`);
}

async function main() {
  const server = await serve(path.resolve(siteDir));
  const browser = await launchChromium(chromium);
  const pid = process.pid;
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable', { timeDomain: 'threadTicks' });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => document.body.dataset.stage === 'title', null, { timeout: 30000 });
    await page.waitForTimeout(2000);
    await measure(page, session, pid, 'title screen', 'title');

    await page.keyboard.press('Space', { delay: 80 });
    await page.waitForFunction(() => document.body.dataset.stage === 'playing', null, { timeout: 30000 });
    await page.waitForTimeout(1000);
    await measure(page, session, pid, 'play, no keys', 'playing');
    // Both cars turning on the spot: every frame differs, none leaves its place.
    await page.keyboard.down('ArrowLeft');
    await page.keyboard.down('KeyA');
    await measure(page, session, pid, 'play, both turning', 'playing');
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
