// SPDX-License-Identifier: GPL-2.0-or-later
// Two headless Chromium pages play online through the page's server
// (tools/serve-page):
//   1. a match with scripted keys on both sides (online_play.cjs), on the
//      rollback clock: both pages' frame traces (of the confirmed frames)
//      are identical line for line; each page's recording holds both
//      players' keys, the two are the same, and the Node.js and native
//      replay tools replay it to the pages' trace, byte for byte; each
//      page's own presses are in it, stamped no earlier; each page's shown
//      trace begins as the trace does; then another match over the same connection, once both
//      pages pressed "Play again" (the one that has not yet is told the
//      other did); then "Play again" once more, and the other page closes:
//      the first says so, and offers a new online match; then a match on
//      the lockstep clock (?lockstep on the host's page only: it chooses),
//      the same on both pages and in its replay;
//   2. a match whose digests one page misreports: both stop, say so, and
//      offer the match's keys to save.
// Usage: node online_match.cjs SITE_DIR NODE_REPLAY_TOOL NATIVE_REPLAY_TOOL OUT_DIR
//   (playwright-core on NODE_PATH)
'use strict';

const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { chromium } = require('playwright-core');

const { launchChromium, webrtcFlags } = require('./chromium.cjs');
const { pair, playMatch, firstDifference } = require('./online_play.cjs');
const { startServer } = require('./page_server.cjs');
const { check, runChecks } = require('./tally.cjs');

const [siteDir, nodeTool, nativeTool, outDir] = process.argv.slice(2);
if (!siteDir || !nodeTool || !nativeTool || !outDir) {
  console.error('usage: node online_match.cjs SITE_DIR NODE_REPLAY_TOOL NATIVE_REPLAY_TOOL OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });

// The trace `command` makes of SCRIPT, or null.
function replayed(command, script, name) {
  const out = path.join(outDir, `${name}.jsonl`);
  const run = spawnSync(command[0], [...command.slice(1), script, '--trace', out], { encoding: 'utf8' });
  if (run.status !== 0) {
    console.log(`${name}: exit ${run.status}: ${run.stderr}`);
    return null;
  }
  return fs.readFileSync(out, 'utf8');
}

async function main() {
  const { server, url } = await startServer(siteDir);
  const browsers = [await launchChromium(chromium, webrtcFlags('127.0.0.1')),
    await launchChromium(chromium, webrtcFlags('127.0.0.1'))];
  const errors = [];
  try {
    // --- 1. A match, the same on both pages and in both replays ------------------------
    const [host, joiner] = await pair(browsers, url, errors);
    const match = await playMatch(host, joiner);
    check('both pages start the match on the rollback clock and say their keys act at once', match.started &&
      match.online.every((o) => o.clock === 'rollback' && o.delayTicks === 0) &&
      match.startTexts.every((text) => /, your keys act at once\.$/.test(text)), JSON.stringify(match.startTexts));
    check('Space on the host starts play on both', match.playing);
    check('play ends on both (Esc on the host)', match.result);
    check('a key on the joiner ends the program on both', match.ended);
    const { traces, recordings } = match;
    traces.forEach((text, i) => fs.writeFileSync(path.join(outDir, `page${i + 1}.jsonl`), text));
    recordings.forEach((text, i) => fs.writeFileSync(path.join(outDir, `page${i + 1}.qvs`), text));
    const frames = traces[0].split('\n').filter((line) => line.startsWith('{"ms"')).map((line) => JSON.parse(line));
    const moved = [0, 1].map((car) => new Set(frames.filter((f) => f.screen === 'play')
      .map((f) => `${f.cars[car].x},${f.cars[car].y}`)).size);
    check('both cars moved', moved.every((n) => n > 10), `positions: ${moved}`);
    check('both pages\' traces are identical', traces[0] === traces[1] && traces[0].length > 0,
      `${traces[0].split('\n').length - 1} lines; first difference: ${firstDifference(traces[0], traces[1])}`);
    const keys = recordings[0].split('\n').filter((line) => / (down|up) /.test(line));
    check('the recording holds both players\' keys, the same on both pages',
      recordings[0] === recordings[1] && keys.length > 8,
      `${keys.length} key events; first difference: ${firstDifference(recordings[0], recordings[1])}`);
    const script = path.join(outDir, 'page1.qvs');
    const byNode = replayed(['node', nodeTool], script, 'node-replay');
    check('the Node.js replay tool replays it to the pages\' trace', byNode === traces[0],
      `first difference: ${firstDifference(traces[0], byNode)}`);
    const byNative = replayed([nativeTool], script, 'native-replay');
    check('the native replay tool replays it to the pages\' trace', byNative === traces[0],
      `first difference: ${firstDifference(traces[0], byNative)}`);
    // Each own key the page saw is in the match, stamped no earlier than the
    // moment it was pressed.
    const keyLines = (text) => text.split('\n').map((line) => /^([0-9.]+) (down|up) (\S+)$/.exec(line)).filter(Boolean);
    const unmatched = match.presses.map((presses) => {
      const recorded = keyLines(recordings[0]);
      const taken = new Set();
      return keyLines(presses).filter((press) => {
        const at = recorded.findIndex((e, i) => !taken.has(i) && e[2] === press[2] && e[3] === press[3] &&
          Number(e[1]) >= Number(press[1]) - 1e-3);
        taken.add(at);
        return at < 0;
      }).length;
    });
    check('each page\'s own presses are in the recording, none stamped before it was pressed',
      match.presses.every((text) => keyLines(text).length > 4) && unmatched.every((n) => n === 0),
      `${match.presses.map((text) => keyLines(text).length).join(' / ')} presses, unmatched ${unmatched.join(' / ')}`);
    // Title frames are never guessed; in play the shown frames may be.
    const titleOf = (text) => text.split('\n').filter((line) => line.includes('"screen":"title"')).join('\n');
    check('each page\'s shown trace holds the title as its trace does', match.shown.every((text) =>
      text.length > 0 && titleOf(text) === titleOf(traces[0])), match.shown.map((text) => text.length).join(' / '));
    check('the match over, both pages say so', match.online.every((o) => o.state === 'over'),
      JSON.stringify(match.online.map((o) => o.text)));

    // --- Another match over the same connection, once both ask for it -----------------
    await host.click('#online-again');
    const waits = await host.evaluate(() => window.qvOnline.text);
    const asked = await joiner.waitForFunction(() => /^The other player pressed "Play again"/.test(window.qvOnline.text),
      null, { timeout: 10000 }).then(() => joiner.evaluate(() => window.qvOnline.text), () => null);
    check('the page that has not pressed "Play again" is told the other did',
      asked === 'The other player pressed "Play again": press it too to play another match with them.', asked);
    await joiner.click('#online-again');
    const second = await playMatch(host, joiner, { playMs: 2000 });
    check('"Play again" on both pages starts another match', second.started && second.ended &&
      waits === 'Waiting for the other player to press "Play again" too…', waits);
    fs.writeFileSync(path.join(outDir, 'again.qvs'), second.recordings[0]);
    const again = replayed([nativeTool], path.join(outDir, 'again.qvs'), 'again-replay');
    check('it too is the same on both pages and in its replay', second.traces[0] === second.traces[1] &&
      again === second.traces[0] && second.traces[0] !== traces[0],
      `first difference: ${firstDifference(second.traces[0], second.traces[1])}; ${firstDifference(second.traces[0], again)}`);

    // --- "Play again", and the other page closes: no dead end -------------------------
    await host.click('#online-again');
    await joiner.close({ runBeforeUnload: true });
    const dead = await host.waitForFunction(() => window.qvOnline.state === 'left' &&
      document.body.dataset.stage === 'ended' && !document.getElementById('ended').hidden, null, { timeout: 30000 })
      .then(() => host.evaluate(() => ({ text: document.getElementById('ended-text').textContent,
        newMatch: !document.getElementById('ended-online-new').hidden })), () => null);
    check('after "Play again", the other page closing is said on the picture, with a new online match offered',
      dead && dead.newMatch && /^The other player closed or reloaded their page/.test(dead.text), JSON.stringify(dead));

    // --- The lockstep clock, as ?lockstep on the host's page asks -------------------------
    const [stepHost, stepJoiner] = await pair(browsers, url, errors, null, '?trace&lockstep');
    const stepped = await playMatch(stepHost, stepJoiner, { playMs: 2000 });
    check('with ?lockstep on the host\'s page both play on the lockstep clock and say the input delay', stepped.started &&
      stepped.ended && stepped.online.every((o) => o.clock === 'lockstep' && o.delayTicks > 0) &&
      stepped.startTexts.every((text) => /input delay \d+ ticks? \(\d+ ms\)\.$/.test(text)),
    JSON.stringify(stepped.startTexts));
    fs.writeFileSync(path.join(outDir, 'lockstep.qvs'), stepped.recordings[0]);
    const stepReplay = replayed([nativeTool], path.join(outDir, 'lockstep.qvs'), 'lockstep-replay');
    check('it is the same on both pages and in its replay', stepped.traces[0] === stepped.traces[1] &&
      stepReplay === stepped.traces[0],
    `first difference: ${firstDifference(stepped.traces[0], stepped.traces[1])}; ${firstDifference(stepped.traces[0], stepReplay)}`);

    // --- 2. Digests that disagree ------------------------------------------------------
    // The joiner misreports every digest it sends (type 7: the hash's last byte).
    const [other, liar] = await pair(browsers, url, errors, (page) => page.evaluate(() => {
      const send = Module.qvNet.send;
      Module.qvNet.send = function (reliable, bytes) {
        if (bytes[0] === 7) bytes[bytes.length - 1] ^= 1;
        send(reliable, bytes);
      };
    }));
    const stopped = await Promise.all([other, liar].map((page) => page.waitForFunction(
      () => window.qvOnline.state === 'disagreed' && document.body.dataset.stage === 'ended', null, { timeout: 60000 })
      .then(() => page.evaluate(() => window.qvOnline.text), () => null)));
    check('a disagreement stops both pages, said in words', stopped.every((t) => t ===
      'The two pages no longer played the same match, so it stopped: save its keys to see why.'), JSON.stringify(stopped));
    const offered = await Promise.all([other, liar].map((page) => page.evaluate(() =>
      !document.getElementById('save').hidden && window.qvRecording().startsWith('start '))));
    check('both offer the match\'s keys to save', offered.every(Boolean), JSON.stringify(offered));
    check('no errors on the pages', errors.length === 0, errors.join('; ') || undefined);
  } finally {
    for (const browser of browsers) await browser.close().catch(() => {});
    server.kill();
  }
}

runChecks(main);
