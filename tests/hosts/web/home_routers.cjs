// SPDX-License-Identifier: GPL-2.0-or-later
// Pairs of pages online through home routers (home_routers.sh builds the
// network): in each pair one page, in the first home, presses "Play online";
// the other, in the second home, opens its link. All pairs at once, each
// playing a match of about SECONDS of play with scripted keys on both sides
// (online_play.cjs). Every match must end the same on both pages:
// the same frame trace, no disagreement. With OUTAGE_AT, the shell command
// $QV_OUTAGE runs that many seconds into play (it cuts the first home's
// uplink for a second): every pair must stay connected through it, hear the
// other page again after it, and play its match on to the same end.
// Prints one line per pair and the figures (the clock and the input delays
// chosen, the stalls a minute of play and the longest, the corrections a
// minute and the ticks each played again, each page's main thread per wall
// second of driving, the messages the pages sent on "advances" and the
// share they held back while the channel's queue was long); ends with
// "N passed, N failed".
// Usage: [QV_CLOCK=lockstep] [QV_FIGURES=DIR]
//   node home_routers.cjs URL CHROMIUM_1 CHROMIUM_2 MODE PAIRS SECONDS [OUTAGE_AT]
//   MODE: direct (STUN finds the path) or relay (?relay: TURN only)
//   QV_CLOCK=lockstep: the pages ask for the lockstep clock (?lockstep);
//   QV_CLOCK=both: every second pair does
//   QV_FIGURES: each match's files go into a folder DIR/MODE-pairN-CLOCK, as
//   tests/hosts/net/shown_figures.py reads them: each page's own keys at the
//   moments pressed, shown trace, trace and figures, and the recording
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const { launchChromium, webrtcFlags } = require('./chromium.cjs');
const { load, reaches, stateOf, heardAfter, percentile } = require('./home_pages.cjs');
const { playMatch, playSeconds, firstDifference } = require('./online_play.cjs');
const { check, runChecks } = require('./tally.cjs');

const [url, chromium1, chromium2, mode, pairsText, secondsText, outageText] = process.argv.slice(2);
const pairs = Number(pairsText);
const seconds = Number(secondsText);
const outageAt = outageText ? Number(outageText) : null;
const server = new URL(url).hostname;
// Which pairs ask for lockstep: all, or with "both" every second one, so
// that the two clocks' figures come from the same run on the same machine.
const lockstepPair = (index) => process.env.QV_CLOCK === 'lockstep' || (process.env.QV_CLOCK === 'both' && index % 2 === 1);
const figuresDir = process.env.QV_FIGURES || null;

const flags = webrtcFlags(server);

async function one(first, second, index) {
  const query = (mode === 'relay' ? '?relay&trace' : '?trace') + (lockstepPair(index) ? '&lockstep' : '');
  const address = url + query;
  const a = await (await first.newContext()).newPage();
  await load(a, address);
  // Ten pages starting at once on a busy machine may take a while.
  await a.click('#play-online', { timeout: 90000 });
  if (!(await reaches(a, 'waiting', 20000))) return { index, error: `no room: ${(await stateOf(a)).text}` };
  const link = await a.inputValue('#online-address');
  const b = await (await second.newContext()).newPage();
  const started = Date.now();
  // The link keeps the page's address but not its query: the joiner asks for the relay itself.
  await load(b, link.replace('#', `${query}#`));
  const up = await Promise.all([reaches(a, 'connected', 40000), reaches(b, 'connected', 40000)]);
  if (!up.every(Boolean)) {
    const states = await Promise.all([stateOf(a), stateOf(b)]);
    return { index, error: states.map((s) => `${s.text} [ICE ${s.ice}; tried ${JSON.stringify(s.tried)}]`).join(' | ') };
  }
  const connectMs = Date.now() - started;
  return { index, a, b, connectMs };
}

async function main() {
  const first = await launchChromium(chromium, flags, chromium1);
  const second = await launchChromium(chromium, flags, chromium2);
  try {
    const results = await Promise.all(Array.from({ length: pairs }, (_, i) => one(first, second, i)));
    const live = results.filter((r) => !r.error);
    for (const r of results.filter((r) => r.error)) check(`pair ${r.index + 1} connects`, false, r.error);
    check(`${live.length} of ${pairs} pairs connect (${mode})`, live.length === pairs);

    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    // The outage, once play has gone on OUTAGE_AT seconds.
    const outage = async () => {
      await sleep(outageAt * 1000);
      const marks = await Promise.all(live.map((r) => r.a.evaluate(() => performance.now())));
      const status = await new Promise((resolve) =>
        spawn('sh', ['-c', process.env.QV_OUTAGE], { stdio: 'inherit' }).on('exit', resolve));
      check('the outage was made', status === 0);
      const after = await Promise.all(live.map((r, i) => heardAfter(r.a, marks[i] + 1000, 15000)));
      check('every pair is still connected after the outage and hears the other page again', after.every(Boolean),
        `${after.filter(Boolean).length} of ${live.length}`);
    };
    const matches = await Promise.all(live.map((r, i) => playMatch(r.a, r.b, {
      playMs: seconds * 1000,
      during: outageAt !== null && i === 0 ? outage : null,
      cpu: true,
    })));
    if (figuresDir) {
      // A folder a match, as tests/hosts/net/shown_figures.py reads them;
      // a page's seconds are those of play.
      matches.forEach((m, i) => {
        const folder = path.join(figuresDir, `${mode}${outageAt !== null ? '-outage' : ''}-pair${live[i].index + 1}-` +
          `${m.online[0].clock}`);
        fs.mkdirSync(folder, { recursive: true });
        fs.writeFileSync(path.join(folder, 'recording.qvs'), m.recordings[0]);
        [0, 1].forEach((p) => {
          const o = m.online[p];
          const made = o.corrections || { count: 0, byTicks: [] };
          const stalls = o.stalls || { count: 0, longestMs: 0 };
          fs.writeFileSync(path.join(folder, `keys-${p + 1}.qvs`), m.presses[p]);
          fs.writeFileSync(path.join(folder, `shown-${p + 1}.jsonl`), m.shown[p]);
          fs.writeFileSync(path.join(folder, `trace-${p + 1}.jsonl`), m.traces[p]);
          fs.writeFileSync(path.join(folder, `stats-${p + 1}.json`), JSON.stringify({ clock: o.clock,
            wall_s: playSeconds(m.traces[p]), stalls: stalls.count, longest_stall_ms: stalls.longestMs,
            corrections: made.count, played_again: made.byTicks, exit: o.state === 'disagreed' ? 5 : 0 }));
        });
      });
    }
    const delays = {};
    const clocks = {};
    let corrections = 0;
    let ticksAgain = 0;
    let mostAgain = 0;
    const cpus = {};  // clock -> each page's main thread
    let desyncs = 0;
    let unfinished = 0;
    let stalls = 0;
    let longest = 0;
    let playMinutes = 0;
    let sent = 0;
    let held = 0;
    matches.forEach((m, i) => {
      const same = m.traces[0] === m.traces[1] && m.traces[0].length > 0;
      if (!same || m.online.some((o) => o.state === 'disagreed')) desyncs += 1;
      if (!(m.started && m.playing && m.result && m.ended) || m.online.some((o) => o.state !== 'over')) unfinished += 1;
      const delay = m.online[0].delayTicks;
      delays[delay] = (delays[delay] || 0) + 1;
      for (const o of m.online) {
        clocks[o.clock] = (clocks[o.clock] || 0) + 1;
        const made = o.corrections || { count: 0, ticks: 0, mostTicks: 0 };
        corrections += made.count;
        ticksAgain += made.ticks;
        mostAgain = Math.max(mostAgain, made.mostTicks);
      }
      if (m.cpu) m.cpu.forEach((c, p) => (cpus[m.online[p].clock] = cpus[m.online[p].clock] || []).push(c));
      const seen = m.online.map((o) => o.stalls || { count: 0, longestMs: 0 });
      const played = playSeconds(m.traces[0]);
      stalls += seen[0].count + seen[1].count;
      longest = Math.max(longest, seen[0].longestMs, seen[1].longestMs);
      playMinutes += played / 60;
      sent += m.online[0].sent + m.online[1].sent;
      held += m.online[0].held + m.online[1].held;
      console.log(`pair ${live[i].index + 1}: match of ${played.toFixed(1)} s of play, ${m.online[0].clock}, input delay ${delay} ticks, ` +
        `stalls ${seen.map((x) => `${x.count} (longest ${x.longestMs.toFixed(0)} ms)`).join(' / ')}; ` +
        `corrections ${m.online.map((o) => (o.corrections ? o.corrections.count : 0)).join(' / ')}; ` +
        `sent ${m.online.map((o) => o.sent).join(' / ')}, held back ${m.online.map((o) => o.held).join(' / ')}; ` +
        `${m.online.map((o) => o.state).join('/')}` + (same ? '' : `; traces differ: ${firstDifference(m.traces[0], m.traces[1])}`));
    });
    check(`every match ends the same on both pages (${mode}${outageAt !== null ? ', with an outage' : ''})`,
      desyncs === 0, `${desyncs} desyncs in ${matches.length} matches`);
    check('every match is played to its end on both pages', unfinished === 0, `${unfinished} not`);
    const pageMinutes = playMinutes * 2 || 1;
    const spread = (list) => `${percentile(list, 0).toFixed(0)} / ${percentile(list, 0.5).toFixed(0)} / ` +
      `${percentile(list, 1).toFixed(0)}`;
    const cpuText = Object.keys(cpus).sort().map((clock) => {
      const sorted = (key) => cpus[clock].map((c) => c[key]).sort((x, y) => x - y);
      return `${clock}: tasks ${spread(sorted('tasks'))} ms/s, scripts ${spread(sorted('script'))} ms/s, ` +
        `frames put on the canvas ${spread(sorted('presents'))} a second`;
    }).join('; ');
    console.log(`match figures (${mode}${outageAt !== null ? ', with an outage' : ''}): ${matches.length} matches, ` +
      `${desyncs} desyncs; clocks (pages) ${JSON.stringify(clocks)}; ` +
      `${(corrections / pageMinutes).toFixed(1)} corrections a minute on each page, ` +
      `${(ticksAgain / (corrections || 1)).toFixed(1)} ticks played again each on average, at most ${mostAgain}; ` +
      `main thread per wall second of driving (min / median / max over the pages) ${cpuText}`);
    console.log(`match figures (${mode}${outageAt !== null ? ', with an outage' : ''}): ` +
      `input delay chosen (ticks: matches) ${JSON.stringify(delays)}; ` +
      `${(playMinutes * 2).toFixed(1)} page-minutes of play, ${(stalls / (playMinutes * 2 || 1)).toFixed(1)} stalls a minute ` +
      `on each page, the longest ${longest.toFixed(0)} ms; ${held} of ${sent + held} messages on "advances" held back ` +
      `(${(100 * held / (sent + held || 1)).toFixed(1)} %) as the channel's queue was long`);

    const all = [];
    const paths = {};
    let ended = 0;
    for (const r of live) {
      const [sa, sb] = await Promise.all([stateOf(r.a), stateOf(r.b)]);
      // A match played to its end leaves the pages connected, its end said.
      if (![sa.state, sb.state].every((state) => ['connected', 'over'].includes(state))) ended += 1;
      const key = `${(sa.path || ['?', '?']).join('-')}`;
      paths[key] = (paths[key] || 0) + 1;
      const trips = sa.roundTrips.concat(sb.roundTrips).sort((x, y) => x - y);
      all.push(...trips);
      console.log(`pair ${r.index + 1}: connected ${r.connectMs} ms after the link was opened, over ${key}; round trip median ` +
        `${percentile(trips, 0.5).toFixed(1)} ms, p90 ${percentile(trips, 0.9).toFixed(1)} ms; ` +
        `tried here ${sa.tried.here.join(',')} there ${sa.tried.there.join(',')}; ${sa.state}/${sb.state}`);
    }
    check('every pair is still connected at the end', ended === 0, `${ended} ended`);
    const wanted = mode === 'relay' ? /^relay-relay$/ : /^srflx-(srflx|prflx)$|^prflx-srflx$/;
    check(`every pair runs over the ${mode} path`, Object.keys(paths).every((k) => wanted.test(k)), JSON.stringify(paths));
    all.sort((x, y) => x - y);
    const connect = live.map((r) => r.connectMs).sort((x, y) => x - y);
    console.log(`figures (${mode}${outageAt !== null ? ', with an outage' : ''}): ${live.length} pairs; connected ` +
      `${connect[0]} to ${connect[connect.length - 1]} ms after the link was opened (the page loads first); round trip median ${percentile(all, 0.5).toFixed(1)} ms, ` +
      `p90 ${percentile(all, 0.9).toFixed(1)} ms, p99 ${percentile(all, 0.99).toFixed(1)} ms over the latest 50 of each page`);
  } finally {
    await first.close();
    await second.close();
  }
}

runChecks(main);
