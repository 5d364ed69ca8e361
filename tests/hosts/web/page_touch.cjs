// SPDX-License-Identifier: GPL-2.0-or-later
// The page on touch screens, in headless Chromium's touch emulation: the
// controls' places on a phone held sideways and upright, both cars driven at
// once by touches, and the key script a touched match records against the
// one the same moves typed on the keyboard record. Also the picture's size
// in small and desktop tabs. Saves screenshots of each.
// Usage: node page_touch.cjs SITE_DIR SHOTS_DIR  (playwright-core on NODE_PATH)
'use strict';

const fs = require('fs');
const path = require('path');

const { check, stage, commandLine, withSite, runTest, collectErrors } = require('./browser_checks.cjs');

const [siteDir, shotsDir] = commandLine('page_touch.cjs SITE_DIR SHOTS_DIR', 2);
fs.mkdirSync(shotsDir, { recursive: true });

const phone = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// Where things are, in CSS pixels.
async function boxes(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
    };
    const buttons = Array.from(document.querySelectorAll('.touch-pad button'), (b) => b.getBoundingClientRect());
    return {
      screen: box('screen'), pad1: box('touch-1'), pad2: box('touch-2'), panel: box('panel'),
      smallest: Math.min(...buttons.map((b) => Math.min(b.width, b.height))),
      ratio: devicePixelRatio, width: innerWidth, height: innerHeight, touch: document.body.classList.contains('touch'),
    };
  });
}
const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;

// The moves of a short match, as keys held and let go; each step waits
// `ms` after it, and a step that the game must be ready for (`when`) waits
// for its stage first, as a loaded machine may run the page behind the wall
// clock: Esc, which the match sees only while it is held at a frame, is held
// until the result shows. A touch holds a control with one finger per key.
const moves = [
  { down: ['Space'], ms: 100 }, { up: ['Space'], ms: 1500 },
  { down: ['ArrowUp', 'KeyH'], ms: 700 },
  { down: ['ArrowLeft', 'KeyS'], ms: 300 },
  { up: ['ArrowLeft'], ms: 200 },
  { down: ['ArrowRight'], ms: 300 },
  { up: ['ArrowRight', 'KeyS', 'ArrowUp', 'KeyH'], ms: 300 },
  { down: ['ArrowDown', 'KeyJ'], ms: 400 },
  { up: ['ArrowDown', 'KeyJ'], ms: 300 },
  { down: ['Escape'], ms: 100, when: 'playing' }, { up: ['Escape'], ms: 1500, when: ['result', 'second-key'] },
  { down: ['Space'], ms: 100 }, { up: ['Space'], ms: 500 },
];

// A key script's events without their times.
function keysOf(script) {
  return script.split('\n').filter((line) => /^[\d.]+ (down|up) /.test(line)).map((line) => line.replace(/^[\d.]+ /, ''));
}

// Touches through the DevTools Protocol: a touchStart lists every finger
// down, so several stay down at once; a touchEnd names the one lifted.
class Fingers {
  constructor(session, page) {
    this.session = session;
    this.page = page;
    this.down = new Map(); // key code -> touch point
    this.next = 1;
  }
  async at(code) {
    return this.page.evaluate((c) => {
      const button = Array.from(document.querySelectorAll(`button.touch[data-code="${c}"]`)).find((b) => !b.hidden);
      if (!button) return null;
      const r = button.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, code);
  }
  async press(codes) {
    for (const code of codes) {
      const point = await this.at(code);
      if (!point) throw new Error(`no touch control shows for ${code}`);
      this.down.set(code, { ...point, id: this.next++ });
      await this.session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [...this.down.values()] });
    }
  }
  async release(codes) {
    for (const code of codes) {
      const point = this.down.get(code);
      this.down.delete(code);
      await this.session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point] });
    }
  }
  // A tap whose events say it happened from `downAt` to `upAt` (seconds
  // since the epoch), however late the page gets them.
  async tap(code, downAt, upAt) {
    const point = { ...(await this.at(code)), id: this.next++ };
    await this.session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point], timestamp: downAt });
    await this.session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point], timestamp: upAt });
  }
}

async function play(page, press, release) {
  for (const move of moves) {
    if (move.when && !(await stage(page, move.when))) throw new Error(`the page never reached ${move.when}`);
    if (move.down) await press(move.down);
    if (move.up) await release(move.up);
    await page.waitForTimeout(move.ms);
  }
}

// The cars' places in the newest frame of the page's trace.
async function cars(page) {
  return page.evaluate(() => {
    const lines = window.qvTraceLines.filter((l) => l.startsWith('{"ms"'));
    return JSON.parse(lines[lines.length - 1]).cars.map((c) => ({ x: c.x, y: c.y }));
  });
}

async function main() {
  await withSite(siteDir, async (browser, url) => {
    const errors = [];
    const watch = (page) => collectErrors(page, errors);
    // A phone held sideways: each player's controls on their own side,
    // beside the picture.
    const sideways = await browser.newPage({ viewport: { width: 844, height: 390 }, ...phone });
    watch(sideways);
    await sideways.goto(`${url}?trace`);
    check('a phone held sideways comes up at the title', await stage(sideways, 'title'));
    let b = await boxes(sideways);
    check('with the touch controls', b.touch);
    check('player 2 on the left of the picture, player 1 on the right, neither over it',
      b.pad2.right <= b.screen.left && b.pad1.left >= b.screen.right && b.pad1.right <= b.width && b.pad2.left >= 0 &&
      apart(b.pad1, b.screen) && apart(b.pad2, b.screen), JSON.stringify({ screen: b.screen, pad1: b.pad1, pad2: b.pad2 }));
    check('the picture is a whole multiple of 320 x 240 and in view',
      Math.round(b.screen.width * b.ratio) % 320 === 0 &&
      Math.round(b.screen.width * b.ratio) * 3 === Math.round(b.screen.height * b.ratio) * 4 && b.screen.bottom <= b.height,
      `${Math.round(b.screen.width * b.ratio)} x ${Math.round(b.screen.height * b.ratio)} device pixels`);
    check('the controls are thumb-sized', b.smallest >= 44, `${b.smallest} CSS pixels`);

    // Both cars at once, then the moves of a short match.
    const session = await sideways.context().newCDPSession(sideways);
    const fingers = new Fingers(session, sideways);
    await fingers.press(['Space']);
    await sideways.waitForTimeout(100);
    await fingers.release(['Space']);
    check('the Space control starts play', await stage(sideways, 'playing'));
    await sideways.waitForTimeout(500);
    const before = await cars(sideways);
    await fingers.press(['ArrowUp', 'KeyH']);
    await sideways.waitForTimeout(900);
    await sideways.screenshot({ path: path.join(shotsDir, 'page-phone-landscape.png') });
    await fingers.release(['ArrowUp', 'KeyH']);
    await sideways.waitForTimeout(200);
    const after = await cars(sideways);
    const moved = (i) => Math.abs(after[i].x - before[i].x) + Math.abs(after[i].y - before[i].y);
    check('two fingers drive both cars at once', moved(0) > 3 && moved(1) > 3, `car 1 moved ${moved(0)}, car 2 ${moved(1)}`);

    // A tap the page gets late, both of its events at once, is recorded as
    // long as the finger was down: each touch is stamped with its event's
    // time, not with the moment it arrived.
    const recordedBefore = (await sideways.evaluate(() => window.qvRecording())).split('\n').length;
    const now = Date.now() / 1000;
    await fingers.tap('ArrowLeft', now - 1.5, now - 1.0);
    await sideways.waitForTimeout(200);
    const tapLines = (await sideways.evaluate(() => window.qvRecording())).split('\n').slice(recordedBefore - 1);
    const tapAt = (kind) => Number((tapLines.find((line) => line.split(' ')[1] === kind) || 'NaN').split(' ')[0]);
    const held = tapAt('up') - tapAt('down');
    check('a tap that arrives late is recorded as long as it was held', held >= 490, `${held} ms: ${tapLines.join(', ')}`);

    // The same moves touched and typed record the same key script.
    await sideways.goto('about:blank');
    await sideways.goto(url);
    await stage(sideways, 'title');
    await play(sideways, (codes) => fingers.press(codes), (codes) => fingers.release(codes));
    check('the touched match ends', await stage(sideways, 'ended'));
    const touched = keysOf(await sideways.evaluate(() => window.qvRecording()));
    const typing = await browser.newPage({ viewport: { width: 1366, height: 768 } });
    watch(typing);
    await typing.goto(url);
    await stage(typing, 'title');
    await play(typing, async (codes) => { for (const c of codes) await typing.keyboard.down(c); },
      async (codes) => { for (const c of codes) await typing.keyboard.up(c); });
    check('the typed match ends', await stage(typing, 'ended'));
    const typed = keysOf(await typing.evaluate(() => window.qvRecording()));
    const events = moves.reduce((n, move) => n + (move.down || move.up).length, 0);
    check('the touched match records the key script the typed one does', touched.length === events &&
      JSON.stringify(touched) === JSON.stringify(typed),
      `${touched.length} and ${typed.length} events: ${touched.join(', ')} / ${typed.join(', ')}`);

    // Upright: the picture across the top, the controls below it.
    const upright = await browser.newPage({ viewport: { width: 390, height: 844 }, ...phone });
    watch(upright);
    await upright.goto(url);
    check('a phone held upright comes up at the title', await stage(upright, 'title'));
    b = await boxes(upright);
    check('the controls below the picture, player 2 left, player 1 right',
      b.pad1.top >= b.screen.bottom && b.pad2.top >= b.screen.bottom && b.pad2.right <= b.pad1.left &&
      b.pad1.right <= b.width, JSON.stringify({ screen: b.screen, pad1: b.pad1, pad2: b.pad2 }));
    await upright.screenshot({ path: path.join(shotsDir, 'page-phone-portrait.png') });

    // Tabs without touch: the picture first, the panel beside it only
    // where that costs the picture nothing.
    for (const [width, height, multiple, beside] of [[800, 600, 2, false], [1366, 768, 3, true]]) {
      const tab = await browser.newPage({ viewport: { width, height } });
      watch(tab);
      await tab.goto(url);
      await stage(tab, 'title');
      await tab.keyboard.press('Space', { delay: 80 });
      await stage(tab, 'playing');
      await tab.waitForTimeout(300);
      b = await boxes(tab);
      const got = Math.round(b.screen.width * b.ratio) / 320;
      const side = b.panel.left >= b.screen.right;
      check(`a ${width} x ${height} tab shows the picture at ${multiple}x, the keys ${beside ? 'beside' : 'below'} it`,
        got === multiple && side === beside && !b.touch && b.screen.bottom <= height,
        `${got}x, keys ${side ? 'beside' : 'below'}`);
      await tab.screenshot({ path: path.join(shotsDir, `page-desktop-${width}x${height}.png`) });
      await tab.close();
    }
    check('no errors on the page', errors.length === 0, errors.join('; ') || undefined);
  });
}

runTest(main);
