// Matches on the page's paced clock, in headless Chromium:
//   1. a match played with key presses for both players (steered by the
//      page's frame trace as tests/hosts/window/drive_match.py steers the
//      window's: car 1 to the item, car 2 at car 1 until they meet),
//      replayed from the page's recording by the Node.js replay tool: the
//      traces are byte-identical;
//   2. the recording watched on the page gives the same trace and ends by itself;
//   3. a scenario script shipped with the page, watched by its address,
//      gives the replay tool's trace of it;
//   4. a script with a mistake is refused.
// Usage: node page_match.cjs SITE_DIR NODE_REPLAY_TOOL OUT_DIR  (playwright-core on NODE_PATH)
'use strict';

const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { chromium } = require('playwright-core');

const { launchChromium } = require('./chromium.cjs');
const { serve } = require('./static_server.cjs');

const [siteDir, nodeTool, outDir] = process.argv.slice(2);
if (!siteDir || !nodeTool || !outDir) {
  console.error('usage: node page_match.cjs SITE_DIR NODE_REPLAY_TOOL OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });

let passed = 0;
let failed = 0;
function check(what, ok, detail) {
  if (ok) passed += 1;
  else failed += 1;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail === undefined ? '' : ` (${detail})`}`);
}

async function stage(page, name, timeout = 30000) {
  try {
    await page.waitForFunction((n) => document.body.dataset.stage === n, name, { timeout });
    return true;
  } catch {
    return false;
  }
}

function traceText(lines) {
  return lines.map((line) => `${line}\n`).join('');
}

// The replay tool's trace of SCRIPT, or null.
function replayTrace(script, name) {
  const trace = path.join(outDir, `${name}.replay.jsonl`);
  const run = spawnSync('node', [nodeTool, script, '--trace', trace], { encoding: 'utf8' });
  if (run.status !== 0) {
    console.log(`replay tool: exit ${run.status}: ${run.stderr}`);
    return null;
  }
  return fs.readFileSync(trace, 'utf8');
}

// Where the first differing line is, for a failure's detail.
function firstDifference(a, b) {
  const x = a.split('\n');
  const y = (b || '').split('\n');
  for (let i = 0; i < Math.max(x.length, y.length); i += 1)
    if (x[i] !== y[i]) return `line ${i + 1}: ${(x[i] || '').slice(0, 80)} vs ${(y[i] || '').slice(0, 80)}`;
  return 'none';
}

// Keys of each player: clockwise, anticlockwise, forward, backward.
const players = [['ArrowRight', 'ArrowLeft', 'ArrowUp', 'ArrowDown'], ['KeyS', 'KeyA', 'KeyH', 'KeyJ']];

function steer(car, target, keys, backing) {
  const [clockwise, anticlockwise, forward, backward] = keys;
  // A car about to run out of energy stands, so the match goes on.
  if (car.energy < 40) return [];
  if (backing) return [backward, clockwise];
  const want = ((Math.round(Math.atan2(target[0] - car.x, -(target[1] - car.y)) / (2 * Math.PI / 24)) % 24) + 24) % 24;
  const turn = (((want - car.heading) % 24) + 24) % 24;
  if (turn >= 1 && turn <= 11) return [forward, clockwise];
  if (turn >= 13) return [forward, anticlockwise];
  return [forward];
}

// Drives both cars for `seconds` of play, and on until a contact and a
// pickup were seen (at most `limit` seconds) or the match ended.
async function drive(page, seconds, limit) {
  const held = new Set();
  const start = Date.now();
  let last = null;
  let contacts = 0;
  let pickups = 0;
  const still = [0, 0];
  const backing = [0, 0];
  const detour = [null, null];
  const detourLeft = [0, 0];
  for (;;) {
    const elapsed = (Date.now() - start) / 1000;
    if (elapsed > limit || (elapsed > seconds && contacts && pickups)) break;
    const line = await page.evaluate(() => window.qvTraceLines[window.qvTraceLines.length - 1]);
    const frame = line && line.startsWith('{"ms"') ? JSON.parse(line) : null;
    if (frame && frame.screen === 'result') break;
    if (!frame || frame.screen !== 'play') {
      await page.waitForTimeout(50);
      continue;
    }
    const cars = frame.cars;
    if (last) {
      if (frame.contact !== 0 && last.contact === 0) contacts += 1;
      for (let i = 0; i < 2; i += 1) {
        if (cars[i].score > last.cars[i].score) pickups += 1;
        const moved = cars[i].x !== last.cars[i].x || cars[i].y !== last.cars[i].y;
        still[i] = moved ? 0 : still[i] + 1;
        const hit = cars[i].energy < last.cars[i].energy;
        if (backing[i]) backing[i] -= 1;
        else if (still[i] > 12 || hit) {
          backing[i] = 8;
          still[i] = 0;
          // Then round the barrier by a point picked at random.
          detour[i] = [20 + Math.floor(Math.random() * 280), 10 + Math.floor(Math.random() * 150)];
          detourLeft[i] = 40;
        } else if (detourLeft[i]) detourLeft[i] -= 1;
      }
    }
    last = frame;
    const bonus = [frame.bonus.x, frame.bonus.y];
    // Car 2 loses energy at contact: it chases car 1 only until they meet.
    const targets = [bonus, contacts === 0 ? [cars[0].x, cars[0].y] : bonus];
    const wanted = new Set();
    for (let i = 0; i < 2; i += 1)
      for (const key of steer(cars[i], detourLeft[i] ? detour[i] : targets[i], players[i], backing[i])) wanted.add(key);
    for (const key of [...held]) if (!wanted.has(key)) { await page.keyboard.up(key); held.delete(key); }
    for (const key of wanted) if (!held.has(key)) { await page.keyboard.down(key); held.add(key); }
    await page.waitForTimeout(40);
  }
  for (const key of held) await page.keyboard.up(key);
}

// What a traced match had: seconds of play, turns, contacts, pickups.
function summary(trace) {
  const frames = trace.split('\n').filter((l) => l.startsWith('{"ms"')).map((l) => JSON.parse(l))
    .filter((f) => f.screen === 'play');
  let turns = 0;
  let contacts = 0;
  let pickups = 0;
  for (let i = 1; i < frames.length; i += 1) {
    const [a, b] = [frames[i - 1], frames[i]];
    if (b.contact !== 0 && a.contact === 0) contacts += 1;
    for (let c = 0; c < 2; c += 1) {
      if (a.cars[c].heading !== b.cars[c].heading) turns += 1;
      if (b.cars[c].score > a.cars[c].score) pickups += 1;
    }
  }
  const seconds = frames.length ? (frames[frames.length - 1].ms - frames[0].ms) / 1000 : 0;
  const end = frames.length ? frames[frames.length - 1].cars : [];
  return { seconds, turns, contacts, pickups, end };
}

async function main() {
  const server = await serve(path.resolve(siteDir));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchChromium(chromium);
  const errors = [];
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });

    // 1. A match, and its replay.
    await page.goto(`${url}?trace`);
    check('the title screen comes up', await stage(page, 'title'));
    await page.waitForTimeout(1000);
    await page.keyboard.press('Space', { delay: 80 });
    check('Space starts play', await stage(page, 'playing'));
    await drive(page, 22, 90);
    await page.waitForTimeout(1000);
    await page.keyboard.down('Escape');
    check('Esc ends play', await stage(page, 'result'));
    await page.keyboard.up('Escape');
    await page.waitForTimeout(1000);
    await page.keyboard.press('KeyQ', { delay: 80 });
    check('the program ends at the second key', await stage(page, 'ended'));
    const recording = await page.evaluate(() => window.qvRecording());
    const played = traceText(await page.evaluate(() => window.qvTraceLines));
    fs.writeFileSync(path.join(outDir, 'match.qvs'), recording);
    fs.writeFileSync(path.join(outDir, 'match.page.jsonl'), played);
    const had = summary(played);
    check('the match had 20 s of play with turns, contact and a pickup',
      had.seconds >= 20 && had.turns > 0 && had.contacts > 0 && had.pickups > 0,
      `${had.seconds.toFixed(1)} s, ${had.turns} turns, ${had.contacts} contacts, ${had.pickups} pickups; ` +
      had.end.map((c, i) => `car ${i + 1} score ${c.score} energy ${c.energy}`).join(', '));
    check('the page offers the match to save', await page.evaluate(() => !document.getElementById('save').hidden));
    const replayed = replayTrace(path.join(outDir, 'match.qvs'), 'match');
    check('the replay tool traces the recording as the page played it', replayed === played,
      `${played.split('\n').length - 1} lines; first difference: ${firstDifference(played, replayed)}`);

    // 2. The recording watched, as a file picked on the page would be.
    await page.evaluate((text) => sessionStorage.setItem('quindravolex-watch', text), recording);
    await page.goto('about:blank');
    await page.goto(`${url}?trace#watch`);
    check('the watched recording ends by itself', await stage(page, 'ended', 120000));
    const watched = traceText(await page.evaluate(() => window.qvTraceLines));
    check('and shows the match\'s frames', watched === played, `first difference: ${firstDifference(played, watched)}`);

    // 3. A scenario shipped with the page, by its address (from elsewhere:
    // a change of the fragment alone would not load the page again).
    await page.goto('about:blank');
    await page.goto(`${url}?trace#watch=pickups`);
    check('the pickups scenario plays to its end', await stage(page, 'ended', 60000));
    const scenario = traceText(await page.evaluate(() => window.qvTraceLines));
    const expected = replayTrace(path.join(siteDir, 'scenarios', 'pickups.qvs'), 'pickups');
    check('as the replay tool plays it', scenario === expected, `first difference: ${firstDifference(expected || '', scenario)}`);

    // 4. A script with a mistake is refused, saying where.
    await page.evaluate(() => sessionStorage.setItem('quindravolex-watch', '100 down space\n50 up space\n'));
    await page.goto('about:blank');
    await page.goto(`${url}#watch`);
    check('a script with a mistake is refused', await stage(page, 'refused'),
      await page.evaluate(() => document.getElementById('status').textContent));

    check('no errors on the page', errors.length === 0, errors.join('; ') || undefined);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
