// SPDX-License-Identifier: GPL-2.0-or-later
// What headless Chromium takes, in all its processes, for a bare page that
// shows a changing 320 x 200 frame, drawn several ways: the floor under the
// page's "both cars turning" figure, and how the ways of drawing compare.
// The frame is the page's: 320 x 200 RGBA, shown at 640 x 480 with
// nearest-pixel scaling in a 1000 x 640 tab, a new one every 16 ms timer.
// Each way gets a fresh browser a run; the runs go round the ways in turn,
// so a machine that gets busier weighs on all of them alike.
// Usage: node canvas_floor.cjs [SECONDS [RUNS]]   (playwright-core on NODE_PATH)
'use strict';

const { chromium } = require('playwright-core');

const { launchChromium } = require('../../../tests/hosts/web/chromium.cjs');
const { processCpu } = require('./process_cpu.cjs');

const [secondsText, runsText] = process.argv.slice(2);
const seconds = Number(secondsText || 5);
const runs = Number(runsText || 3);

// name -> the page's options: the context ('2d', 'bitmap' or 'offscreen'),
// its attributes, the wake ('timer' or 'frame'), the period and the size.
const ways = [
  ['2d, opaque, desynchronized (the page)', { attributes: { alpha: false, desynchronized: true } }],
  ['2d, default attributes', { attributes: {} }],
  ['2d, opaque', { attributes: { alpha: false } }],
  ['bitmaprenderer, createImageBitmap', { context: 'bitmap' }],
  ['OffscreenCanvas, desynchronized', { context: 'offscreen', attributes: { alpha: false, desynchronized: true } }],
  ['2d as the page, animation frames', { attributes: { alpha: false, desynchronized: true }, wake: 'frame' }],
  ['2d as the page, smoothed', { attributes: { alpha: false, desynchronized: true }, smooth: true }],
  ['2d as the page, at 1x (320 x 240)', { attributes: { alpha: false, desynchronized: true }, width: 320 }],
  ['2d as the page, 30 frames a second', { attributes: { alpha: false, desynchronized: true }, period: 33 }],
];

// A bare page showing a changing frame; `wake: 'paced'` keeps to `period`
// on average (each wait to the next multiple of it from the start).
function pageFor(options) {
  const o = { context: '2d', attributes: {}, wake: 'timer', period: 16, width: 640, smooth: false, ...options };
  return `<!doctype html><html><head><style>
html, body { margin: 0; background: #101010; color: #d8d8d8; font: 15px system-ui, sans-serif; }
main { display: flex; flex-direction: column; align-items: center; padding: 8px 0; }
#stage { background: #000; }
canvas { display: block; width: ${o.width}px; height: ${(o.width * 3) / 4}px;
  image-rendering: ${o.smooth ? 'auto' : 'pixelated'}; }
</style></head><body><main><div id="stage"><canvas width="320" height="200"></canvas></div>
<p>A line of text below the picture, as the page's keys panel.</p></main><script>
const o = ${JSON.stringify(o)};
const canvas = document.querySelector('canvas');
const context = o.context === 'bitmap' ? canvas.getContext('bitmaprenderer')
  : o.context === 'offscreen' ? canvas.transferControlToOffscreen().getContext('2d', o.attributes)
  : canvas.getContext('2d', o.attributes);
const frame = new ImageData(320, 200);
const words = new Uint32Array(frame.data.buffer);
let count = 0;
function draw() {
  count += 1;
  for (let i = 0; i < words.length; i += 1) words[i] = 0xff000000 | (((i + count * 7) & 0xff) << 8);
  if (o.context === 'bitmap') createImageBitmap(frame).then((bitmap) => context.transferFromImageBitmap(bitmap));
  else context.putImageData(frame, 0, 0);
  if (o.wake === 'frame') requestAnimationFrame(draw);
  else if (o.wake === 'paced') setTimeout(draw, Math.max(0, start + count * o.period - performance.now()));
  else setTimeout(draw, o.period);
}
const start = performance.now();
draw();
</script></body></html>`;
}

async function once(options) {
  const browser = await launchChromium(chromium);
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
    await page.setContent(pageFor(options));
    await page.waitForTimeout(1500);
    const before = { p: processCpu(process.pid), t: performance.now() };
    await page.waitForTimeout(seconds * 1000);
    const after = { p: processCpu(process.pid), t: performance.now() };
    const wall = (after.t - before.t) / 1000;
    const kinds = {};
    for (const kind of Object.keys(after.p.kinds))
      kinds[kind] = ((after.p.kinds[kind] - (before.p.kinds[kind] || 0)) / wall) * 1000;
    return { all: ((after.p.all - before.p.all) / wall) * 1000, kinds };
  } finally {
    await browser.close();
  }
}

function median(list) {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function main() {
  const results = new Map(ways.map(([name]) => [name, []]));
  for (let run = 1; run <= runs; run += 1)
    for (const [name, options] of ways) results.get(name).push(await once(options));
  console.log(`All Chromium processes, ms of CPU per wall second, ${runs} runs of ${seconds} s` +
    ' (min / median / max; median by process):');
  for (const [name, list] of results) {
    const all = list.map((r) => r.all);
    const f = (x) => x.toFixed(0).padStart(4);
    const kinds = ['gpu-process', 'renderer', 'browser']
      .map((kind) => `${kind} ${median(list.map((r) => r.kinds[kind] || 0)).toFixed(0)}`).join(', ');
    console.log(`  ${name.padEnd(38)} ${f(Math.min(...all))} / ${f(median(all))} / ${f(Math.max(...all))}  (${kinds})`);
  }
}

if (require.main === module) {
  main().catch((error) => {
    console.error(error);
    process.exitCode = 1;
  });
}

module.exports = { median, pageFor };
