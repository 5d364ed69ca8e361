// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop window (SDL's dummy video driver: no keys of its own) and a
// headless Chromium page play online through the page's server
// (tools/serve-page), the window over WebRTC as a page:
//   1. the window makes the match (--online), the page opens the link it
//      printed and plays with its keys: both frame traces identical line for
//      line, the recordings the same, and the native replay tool replays the
//      window's to the very same trace; a second window with the same link
//      hears from the server that the match has two players (exit 3);
//   2. the page makes the match, the window joins it (--join-link), and the
//      page hears nothing from it and sends nothing for 1 s in the middle of
//      play: the match goes on, both traces identical and replayed alike;
//   3. the page misreports its digests: both stop, the window with exit 5
//      and the match's keys in a file, the page offering them to save;
//   4. the page falls silent: after 5 s both say the connection is lost, the
//      window with exit 4.
// Skips (77) without a game built with WebRTC.
// Usage: node window_page.cjs SITE_DIR GAME NATIVE_REPLAY_TOOL OUT_DIR   (playwright-core on NODE_PATH)
'use strict';

const fs = require('fs');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { chromium } = require('playwright-core');

const { stage: reaches } = require('./browser_checks.cjs');
const { launchChromium, webrtcFlags } = require('./chromium.cjs');
const { firstDifference } = require('./online_play.cjs');
const { startServer } = require('./page_server.cjs');
const { check, runChecks } = require('./tally.cjs');

const [siteDir, game, nativeTool, outDir] = process.argv.slice(2);
if (!siteDir || !game || !nativeTool || !outDir) {
  console.error('usage: node window_page.cjs SITE_DIR GAME NATIVE_REPLAY_TOOL OUT_DIR');
  process.exit(2);
}
// A server address the game refuses before it opens its window.
const probe = spawnSync(game, ['--online', 'ftp://127.0.0.1/'], { encoding: 'utf8' });
if (probe.error || /this build has no WebRTC/.test(probe.stderr)) {
  console.log('SKIP a window and a page online: the game is built without WebRTC (-DQV_WEBRTC=ON)');
  process.exit(77);
}
fs.mkdirSync(outDir, { recursive: true });

// The window as a child: its link once it printed one, and its end.
function startWindow(name, args) {
  const dir = path.join(outDir, name);
  fs.mkdirSync(dir, { recursive: true });
  const files = { trace: path.join(dir, 'window.jsonl'), record: path.join(dir, 'window.qvs') };
  const child = spawn(game, [...args, '--trace', files.trace, '--record', files.record],
    { cwd: dir, env: { ...process.env, SDL_VIDEODRIVER: 'dummy' }, stdio: ['ignore', 'pipe', 'pipe'] });
  const window = { child, dir, files, out: '', err: '' };
  child.stdout.on('data', (chunk) => { window.out += chunk; });
  child.stderr.on('data', (chunk) => { window.err += chunk; });
  window.link = new Promise((resolve) => {
    const look = () => {
      const found = /(http:\/\/\S+#join=[A-Za-z0-9_-]{11})/.exec(window.out);
      if (found) resolve(found[1]);
    };
    child.stdout.on('data', look);
    child.on('exit', () => resolve(null));
  });
  window.ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code === null ? signal : code)));
  return window;
}

// The exit code, or 'hung' (the window is then killed).
async function endOf(window, ms = 30000) {
  let timer;
  const hung = new Promise((resolve) => { timer = setTimeout(() => resolve('hung'), ms); });
  const code = await Promise.race([window.ended, hung]);
  clearTimeout(timer);
  if (code === 'hung') window.child.kill('SIGKILL');
  return code;
}

const stage = (page, name) => reaches(page, name, 60000);
const stageOf = (page) => page.evaluate(() => document.body.dataset.stage);
const lines = (text) => text.split('\n').filter((line) => !/ (horizon|end)$/.test(line)).join('\n');

async function hold(page, keys, ms) {
  for (const key of keys) await page.keyboard.down(key);
  await page.waitForTimeout(ms);
  for (const key of keys) await page.keyboard.up(key);
}
const drive = [[['KeyH'], 600], [['KeyS'], 500], [['KeyJ'], 600], [['ArrowUp', 'ArrowLeft'], 400], [['KeyH'], 300]];

// The page's side of a match with keys: Space, driving for `playMs`
// (`during` at once beside it), Esc, and a key that ends the program.
async function playPage(page, { playMs = 3000, during = null } = {}) {
  const out = {};
  out.started = await page.waitForFunction(() => window.qvOnline.state === 'connected' &&
    document.body.dataset.stage === 'title', null, { timeout: 60000 }).then(() => true, () => false);
  out.startText = await page.evaluate(() => window.qvOnline.text);
  await page.waitForTimeout(500);
  await page.keyboard.press('Space', { delay: 80 });
  out.playing = await stage(page, 'playing');
  const until = Date.now() + playMs;
  await Promise.all([(async () => {
    for (let i = 0; Date.now() < until && (await stageOf(page)) === 'playing'; i = (i + 1) % drive.length)
      await hold(page, drive[i][0], drive[i][1]);
  })(), during ? during() : null]);
  await page.waitForTimeout(500);
  if ((await stageOf(page)) === 'playing') await page.keyboard.press('Escape', { delay: 80 });
  out.result = await stage(page, ['result', 'second-key', 'ended']);
  await page.waitForTimeout(800);
  await page.keyboard.press('KeyH', { delay: 80 });
  out.ended = await stage(page, 'ended');
  out.trace = (await page.evaluate(() => window.qvTraceLines)).map((line) => `${line}\n`).join('');
  out.recording = await page.evaluate(() => window.qvRecording());
  out.words = await page.evaluate(() => window.qvOnline.text);
  return out;
}

// The window's trace, and whether its recording is the page's and replays to it.
function compare(name, window, played) {
  const trace = fs.existsSync(window.files.trace) ? fs.readFileSync(window.files.trace, 'utf8') : '';
  const recording = fs.existsSync(window.files.record) ? fs.readFileSync(window.files.record, 'utf8') : '';
  check(`${name}: the window's trace and the page's are identical`, trace === played.trace && /"screen":"play"/.test(trace),
    `${trace.split('\n').length - 1} lines; first difference: ${firstDifference(trace, played.trace)}`);
  check(`${name}: the window's recording of the keys is the page's`, lines(recording) === lines(played.recording) &&
    / down /.test(recording), `first difference: ${firstDifference(lines(recording), lines(played.recording))}`);
  const replayed = path.join(window.dir, 'replayed.jsonl');
  const run = spawnSync(nativeTool, [window.files.record, '--trace', replayed], { encoding: 'utf8' });
  const again = run.status === 0 ? fs.readFileSync(replayed, 'utf8') : '';
  check(`${name}: the replay tool replays the window's recording to the match's trace`, again === trace,
    `exit ${run.status}; first difference: ${firstDifference(trace, again)}`);
}

async function newPage(browser, errors) {
  const page = await (await browser.newContext()).newPage();
  page.on('pageerror', (error) => errors.push(String(error)));
  return page;
}

// A page that makes a match: the link it shows.
async function pageMakes(page, url) {
  await page.goto(`${url}?trace`);
  await page.click('#play-online');
  await page.waitForFunction(() => window.qvOnline.state === 'waiting', null, { timeout: 30000 });
  return page.inputValue('#online-address');
}

async function main() {
  const { server, url } = await startServer(siteDir);
  const browser = await launchChromium(chromium, webrtcFlags('127.0.0.1'));
  const errors = [];
  try {
    // --- 1. The window makes the match, the page joins --------------------------------
    {
      const window = startWindow('window-makes', ['--online', url]);
      const link = await window.link;
      check('the window prints the link for the other player', link && link.startsWith(`${url}#join=`), window.out);
      const page = await newPage(browser, errors);
      await page.goto(link.replace('#', '?trace#'));
      const played = await playPage(page);
      check('the page starts the match with the window, connected directly', played.started &&
        /^Connected to the other player directly: round trip \d+ ms/.test(played.startText), played.startText);
      check('the page\'s Space, Esc and key play the match and end it on both', played.playing && played.result &&
        played.ended);
      const code = await endOf(window);
      check('the window ends as the program ends (exit 0)', code === 0, `${code}: ${window.err}`);
      compare('window makes', window, played);
      const stranger = startWindow('stranger', ['--join-link', link]);
      const refused = await endOf(stranger);
      check('a second window with the link hears that the match has two players (exit 3)', refused === 3 &&
        /the match server refused: this match already has two players/.test(stranger.err), `${refused}: ${stranger.err}`);
      await page.close();
    }

    // --- 2. The page makes the match, the window joins; an outage of 1 s --------------
    {
      const page = await newPage(browser, errors);
      const link = await pageMakes(page, url);
      const window = startWindow('window-joins', ['--join-link', link]);
      const outage = async () => {
        await page.waitForTimeout(1000);
        await page.evaluate(() => {
          const { send, next } = Module.qvNet;
          Module.qvNet.send = () => {};
          Module.qvNet.next = () => null;
          setTimeout(() => { Module.qvNet.send = send; Module.qvNet.next = next; }, 1000);
        });
      };
      const played = await playPage(page, { playMs: 4000, during: outage });
      check('the window joins the page\'s match, which goes on after an outage of 1 s', played.started &&
        played.playing && played.result && played.ended, played.words);
      const code = await endOf(window);
      check('the joining window ends as the program ends (exit 0)', code === 0, `${code}: ${window.err}`);
      compare('window joins', window, played);
      await page.close();
    }

    // --- 3. Digests that disagree ---------------------------------------------------
    {
      const page = await newPage(browser, errors);
      const link = await pageMakes(page, url);
      // The page misreports every digest it sends (type 7: the hash's last byte).
      await page.evaluate(() => {
        const send = Module.qvNet.send;
        Module.qvNet.send = function (reliable, bytes) {
          if (bytes[0] === 7) bytes[bytes.length - 1] ^= 1;
          send(reliable, bytes);
        };
      });
      const window = startWindow('disagreed', ['--join-link', link]);
      const stopped = await page.waitForFunction(() => window.qvOnline.state === 'disagreed' &&
        document.body.dataset.stage === 'ended', null, { timeout: 60000 }).then(() => true, () => false);
      check('a disagreement stops the page, which offers the match\'s keys', stopped &&
        await page.evaluate(() => !document.getElementById('save').hidden));
      const code = await endOf(window);
      const kept = fs.readdirSync(window.dir).filter((name) => /^quindravolex-match-\d+\.qvs$/.test(name));
      check('and the window, with exit 5 and the match\'s keys in a file', code === 5 && kept.length === 1 &&
        /no longer play the same match/.test(window.err) && /the match's keys are in /.test(window.err),
      `${code}, ${kept}: ${window.err}`);
      await page.close();
    }

    // --- 4. Silence -----------------------------------------------------------------
    {
      const window = startWindow('silence', ['--online', url]);
      const page = await newPage(browser, errors);
      await page.goto((await window.link).replace('#', '?trace#'));
      const started = await page.waitForFunction(() => window.qvOnline.state === 'connected', null,
        { timeout: 60000 }).then(() => true, () => false);
      await page.evaluate(() => {
        Module.qvNet.send = () => {};
        Module.qvNet.next = () => null;
      });
      const since = Date.now();
      const code = await endOf(window);
      const lost = await page.waitForFunction(() => window.qvOnline.state === 'lost', null, { timeout: 30000 })
        .then(() => page.evaluate(() => window.qvOnline.text), () => null);
      check('a page that falls silent: the window says the connection is lost (exit 4)', started && code === 4 &&
        /^quindravolex: connection lost$/m.test(window.err), `${code} after ${Date.now() - since} ms: ${window.err}`);
      check('and the page says so too', lost === 'Connection lost: nothing heard from the other player for 5 seconds.',
        lost);
      await page.close();
    }
    check('no errors on the pages', errors.length === 0, errors.join('; ') || undefined);
  } finally {
    await browser.close().catch(() => {});
    server.kill();
  }
}

runChecks(main);
