// SPDX-License-Identifier: GPL-2.0-or-later
// Whether the page's title screen is on the screen as the browser shows it,
// not only in the canvas's own pixels: a canvas that draws but is never
// composited shows black. Headless, the picture's box is taken by a
// screenshot; with --headful, Chromium is started directly (as a person or
// another tool starts it, not by playwright, whose own flags change how it
// draws), opens a window on $DISPLAY (an Xvfb) and is driven over its
// DevTools port, and the box is cut from the X screen itself (ImageMagick's
// import), where a canvas that takes a way of its own to the display is seen
// as it is.
// Each pixel of the 320 x 200 frame is looked at in the middle of the box it
// is scaled to, where the nearest-pixel scaling leaves no doubt which pixel
// it is.
// Usage: node title_shown.cjs SITE_DIR TITLE_PNG [--headful] [CHROMIUM_FLAG...]
//   (playwright-core on NODE_PATH) TITLE_PNG, the title screen as the replay
//   tool draws it; the flags are added to the ones Chromium starts with.
'use strict';

const path = require('path');
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const { chromium } = require('playwright-core');

const { check, stage, commandLine, runTest } = require('./browser_checks.cjs');
const { launchChromium } = require('./chromium.cjs');
const { decode } = require('./png_rgb.cjs');
const { serve } = require('./static_server.cjs');

const [siteDir, titlePng, ...rest] = commandLine('title_shown.cjs SITE_DIR TITLE_PNG [--headful] [CHROMIUM_FLAG...]', 2);
const headful = rest[0] === '--headful';
const flags = headful ? rest.slice(1) : rest;

// Pixels of the frame whose colour on the screen is not the expected one;
// `box` is where the picture lies in the shot, in its pixels.
function wrongPixels(shot, box, expected) {
  let wrong = 0;
  for (let y = 0; y < 200; y += 1) {
    const sy = box.top + Math.floor(((y + 0.5) * box.height) / 200);
    for (let x = 0; x < 320; x += 1) {
      const sx = box.left + Math.floor(((x + 0.5) * box.width) / 320);
      const at = (sy * shot.width + sx) * 3;
      const want = (y * 320 + x) * 3;
      if ([0, 1, 2].some((c) => shot.rgb[at + c] !== expected.rgb[want + c])) wrong += 1;
    }
  }
  return wrong;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Chromium in a window of its own at the top left of the X screen, showing
// `url`, and the page of it; `stop()` ends it.
async function startWindow(url) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-title-shown-'));
  const args = [...flags, '--no-first-run', '--disable-quic', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--remote-debugging-port=0',
    '--window-position=0,0', '--window-size=1000,740', url];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  // A group of its own, so that its helper processes end with it.
  const child = spawn(process.env.CHROMIUM || '/usr/bin/chromium', args, { stdio: 'ignore', detached: true });
  const ended = new Promise((resolve) => child.once('exit', resolve));
  const stop = async () => {
    try {
      process.kill(-child.pid);
    } catch {
      // It has ended already.
    }
    await Promise.race([ended, pause(10000)]);
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  };
  try {
    // Chromium writes the port it chose into the profile.
    const portFile = path.join(profile, 'DevToolsActivePort');
    for (let i = 0; i < 300 && !fs.existsSync(portFile); i += 1) await pause(100);
    const port = fs.readFileSync(portFile, 'utf8').split('\n')[0];
    const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    let page;
    for (let i = 0; i < 300 && !page; i += 1) {
      page = browser.contexts().flatMap((c) => c.pages()).find((p) => p.url() === url);
      if (!page) await pause(100);
    }
    if (!page) throw new Error('the window never showed the page');
    return { page, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

async function main() {
  const expected = decode(titlePng);
  const server = await serve(path.resolve(siteDir));
  const url = `http://127.0.0.1:${server.address().port}/`;
  let stop;
  try {
    let page;
    if (headful) {
      ({ page, stop } = await startWindow(url));
    } else {
      const browser = await launchChromium(chromium, flags);
      stop = () => browser.close();
      page = await browser.newPage({ viewport: { width: 1000, height: 640 } });
      await page.goto(url);
    }
    check('the title screen comes up', await stage(page, 'title'));
    // The picture stands still on the title; a second lets it reach the screen.
    await page.waitForTimeout(1000);
    let shot;
    let box;
    if (headful) {
      // Where the canvas lies on the X screen: the window's place, its
      // toolbars above the page, the canvas's place in the page.
      box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        const ratio = devicePixelRatio;
        const left = window.screenX + (window.outerWidth - window.innerWidth) / 2 + r.left;
        const top = window.screenY + (window.outerHeight - window.innerHeight) + r.top;
        return { left: Math.round(left * ratio), top: Math.round(top * ratio),
          width: Math.round(r.width * ratio), height: Math.round(r.height * ratio) };
      });
      shot = decode(execFileSync('import', ['-window', 'root', 'png24:-'], { maxBuffer: 64 << 20 }));
    } else {
      shot = decode(await page.locator('#screen').screenshot());
      box = { left: 0, top: 0, width: shot.width, height: shot.height };
    }
    const wrong = wrongPixels(shot, box, expected);
    check(`the title's picture is on the screen${headful ? ' of a window' : ''}` +
      `${flags.length ? ` with ${flags.join(' ')}` : ''}`, wrong === 0,
      `${wrong} of 64000 pixels differ, the picture ${box.width} x ${box.height} at ${box.left}, ${box.top}`);
  } finally {
    if (stop) await stop();
    server.close();
  }
}

runTest(main);
