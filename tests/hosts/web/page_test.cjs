// SPDX-License-Identifier: GPL-2.0-or-later
// Loads the built page in headless Chromium and plays it: the title screen,
// Space into play, car 1 alone then both players' keys, pads (a stubbed
// Gamepad API, read by the page's own polling), Esc to the result, and the
// end at the second key.
// Usage: node page_test.cjs SITE_DIR SHOTS_DIR [TITLE_PNG]  (playwright-core on NODE_PATH)
// TITLE_PNG, the title screen as the replay tool draws it, is then the
// picture the page must show pixel for pixel.
'use strict';

const fs = require('fs');
const path = require('path');

const { decode } = require('./png_rgb.cjs');
const { check, stage, commandLine, withSite, runTest, collectErrors } = require('./browser_checks.cjs');

const [siteDir, shotsDir, titlePng] = commandLine('page_test.cjs SITE_DIR SHOTS_DIR [TITLE_PNG]', 2);
fs.mkdirSync(shotsDir, { recursive: true });

// The canvas's own pixels (the 320 x 200 frame), summarised.
async function frame(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) {
      colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
      if (data[i] | data[i + 1] | data[i + 2]) lit += 1;
    }
    return { colours: colours.size, lit, pixels: Array.from(data) };
  });
}

// Where the arena's pixels of a car's colour lie on average: car 1 is red,
// car 2 green; the status bar below the arena is left out.
const carColours = {
  red: (r, g, b) => r > 150 && g < 90 && b < 90,
  green: (r, g, b) => g > 120 && r < 90 && b < 90,
};
function centre(shot, colour) {
  const test = carColours[colour];
  let n = 0;
  let x = 0;
  let y = 0;
  for (let i = 0; i < 320 * 170 * 4; i += 4) {
    if (!test(shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2])) continue;
    n += 1;
    x += (i / 4) % 320;
    y += Math.floor(i / 4 / 320);
  }
  return n === 0 ? null : { x: x / n, y: y / n, n };
}

function shift(a, b, colour) {
  const from = centre(a, colour);
  const to = centre(b, colour);
  if (!from || !to) return null;
  return { x: to.x - from.x, y: to.y - from.y };
}

function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.pixels.length; i += 4)
    if (a.pixels[i] !== b.pixels[i] || a.pixels[i + 1] !== b.pixels[i + 1] || a.pixels[i + 2] !== b.pixels[i + 2]) n += 1;
  return n;
}

// As long as a person's tap: the game looks at the keys once a frame.
async function tap(page, key) {
  await page.keyboard.press(key, { delay: 80 });
}

async function hold(page, keys, ms) {
  for (const key of keys) await page.keyboard.down(key);
  await page.waitForTimeout(ms);
  for (const key of keys) await page.keyboard.up(key);
}

// The Gamepad API as the page sees it: pads the test plugs in, presses and
// pulls out; `touched` counts the page's calls of getGamepads and its
// gamepadconnected listeners. Installed before the page's own scripts run.
function stubGamepads() {
  const pads = [null, null, null, null];
  const listen = window.addEventListener;
  window.addEventListener = function (type, ...rest) {
    if (type === 'gamepadconnected') window.testPads.touched += 1;
    return listen.call(this, type, ...rest);
  };
  window.testPads = {
    touched: 0,
    // Buttons pressed (standard layout numbers), the left stick's x, the
    // triggers' values, and when the browser read them (performance.now's clock).
    set(index, { buttons = [], x = 0, leftTrigger = 0, rightTrigger = 0, timestamp = performance.now() } = {}) {
      const values = Array.from({ length: 17 }, (_, i) => (buttons.includes(i) ? 1 : 0));
      values[6] = leftTrigger;
      values[7] = rightTrigger;
      pads[index] = {
        id: `Test pad ${index + 1}`, index, connected: true, mapping: 'standard', timestamp,
        axes: [x, 0, 0, 0],
        buttons: values.map((value) => ({ pressed: value > 0.5, touched: value > 0, value })),
      };
      // As the browser announces a pad at its first press.
      window.dispatchEvent(new Event('gamepadconnected'));
    },
    remove(index) { pads[index] = null; },
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value: () => {
      window.testPads.touched += 1;
      return pads.slice();
    },
  });
}

async function setPad(page, index, state = {}) {
  await page.evaluate(([i, s]) => window.testPads.set(i, s), [index, state]);
}

async function padsText(page) {
  return page.evaluate(() => document.getElementById('pads').textContent);
}

async function main() {
  await withSite(siteDir, async (browser, url) => {
    const errors = [];
    // Short enough that the page could scroll, so the arrows and Space are seen not to.
    const context = await browser.newContext({ viewport: { width: 1000, height: 640 } });
    const page = await context.newPage();
    collectErrors(page, errors);
    await page.addInitScript(stubGamepads);
    await page.goto(url);

    check('the title screen comes up', await stage(page, 'title'));
    await page.waitForTimeout(700);
    const size = await page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { width: box.width * devicePixelRatio, height: box.height * devicePixelRatio, focused: document.activeElement.id };
    });
    check('the screen is a whole multiple of 320 x 240', size.width % 320 === 0 && size.width / 320 === size.height / 240,
      `${size.width} x ${size.height}`);
    check('the screen has the keyboard focus', size.focused === 'screen', size.focused);
    await page.screenshot({ path: path.join(shotsDir, 'title.png') });
    const title = await frame(page);
    check('the title screen shows a picture', title.colours > 1 && title.lit > 1000,
      `${title.colours} colours, ${title.lit} lit pixels`);
    if (titlePng) {
      const expected = decode(titlePng);
      let wrong = 0;
      if (expected.width !== 320 || expected.height !== 200) wrong = 64000;
      else
        for (let i = 0; i < 64000; i += 1)
          if ([0, 1, 2].some((c) => title.pixels[i * 4 + c] !== expected.rgb[i * 3 + c])) wrong += 1;
      check('it is the title as the replay tool draws it', wrong === 0, `${wrong} pixels differ`);
    }

    await tap(page, 'Space');
    check('Space starts play', await stage(page, 'playing'));
    await page.waitForTimeout(500);
    const start = await frame(page);
    await page.screenshot({ path: path.join(shotsDir, 'play-start.png') });

    // Player 1 alone forward: the red car goes up the screen, the green
    // one stays where it is.
    await hold(page, ['ArrowUp'], 900);
    await page.waitForTimeout(200);
    const drove = await frame(page);
    await page.screenshot({ path: path.join(shotsDir, 'play-car1.png') });
    const red = shift(start, drove, 'red');
    const green = shift(start, drove, 'green');
    const text = (d) => (d ? `${d.x.toFixed(1)}, ${d.y.toFixed(1)}` : 'not seen');
    check('Up drives car 1 forward', red !== null && red.y < -3, `red moved ${text(red)}`);
    check('and car 2 stays put', green !== null && Math.abs(green.x) < 0.5 && Math.abs(green.y) < 0.5,
      `green moved ${text(green)}`);

    // Pads: the page leaves the Gamepad API alone until "Use pads" is
    // ticked, and remembers it; then the first pad seen drives car 1, B
    // drives it backward.
    check('the page touches no pad until asked', (await page.evaluate(() => window.testPads.touched)) === 0,
      `${await page.evaluate(() => window.testPads.touched)} calls`);
    await page.click('#use-pads');
    // Clicking it scrolled to it; the keys below must not scroll.
    await page.evaluate(() => window.scrollTo(0, 0));
    const again = await context.newPage();
    await again.goto(url);
    check('a later visit remembers "Use pads"', await again.isChecked('#use-pads'));
    await again.close();
    check('ticked with no pad there, the page says it has found none yet',
      (await padsText(page)) === 'No pad found yet: connect one and press a button on it.', await padsText(page));
    await setPad(page, 0);
    await page.waitForTimeout(150);
    check('the page says which pad drives car 1', (await padsText(page)) === 'Pad 1 (Test pad 1) drives car 1 (red).',
      await padsText(page));
    const padStart = await frame(page);
    await setPad(page, 0, { buttons: [1] });
    await page.waitForTimeout(900);
    await setPad(page, 0);
    await page.waitForTimeout(200);
    const padDrove = await frame(page);
    await page.screenshot({ path: path.join(shotsDir, 'play-pad1.png') });
    const padRed = shift(padStart, padDrove, 'red');
    const padGreen = shift(padStart, padDrove, 'green');
    check('pad 1\'s B drives car 1 backward', padRed !== null && padRed.y > 3, `red moved ${text(padRed)}`);
    check('and car 2 stays put', padGreen !== null && Math.abs(padGreen.x) < 0.5 && Math.abs(padGreen.y) < 0.5,
      `green moved ${text(padGreen)}`);

    // A second pad drives car 2 with its right trigger; pulled out with the
    // trigger held, it lets go, and car 2 stops.
    await setPad(page, 1);
    await page.waitForTimeout(150);
    check('the page says which pad drives car 2',
      (await padsText(page)) === 'Pad 1 (Test pad 1) drives car 1 (red). Pad 2 (Test pad 2) drives car 2 (green).',
      await padsText(page));
    const trigger = await frame(page);
    await setPad(page, 1, { rightTrigger: 1 });
    await page.waitForTimeout(600);
    await page.evaluate(() => window.testPads.remove(1));
    await page.waitForTimeout(200);
    const pulled = await frame(page);
    const padGreen2 = shift(trigger, pulled, 'green');
    check('pad 2\'s right trigger drives car 2', padGreen2 !== null && Math.abs(padGreen2.x) + Math.abs(padGreen2.y) > 3,
      `green moved ${text(padGreen2)}`);
    await page.waitForTimeout(400);
    const still = shift(pulled, await frame(page), 'green');
    check('and car 2 stops when its pad is pulled out', still !== null && Math.abs(still.x) + Math.abs(still.y) < 0.5,
      `green moved ${text(still)}`);
    check('the page says car 2 has no pad', (await padsText(page)) === 'Pad 1 (Test pad 1) drives car 1 (red).',
      await padsText(page));

    // A press the page reads late is recorded as long as the pad says it
    // was held: each state is stamped with the pad's timestamp, not with the
    // moment the page read it.
    const recordedBefore = (await page.evaluate(() => window.qvRecording())).split('\n').length;
    const base = await page.evaluate(() => performance.now());
    await setPad(page, 0, { buttons: [1], timestamp: base - 1500 });
    await page.waitForTimeout(150);
    await setPad(page, 0, { timestamp: base - 1000 });
    await page.waitForTimeout(200);
    const pressLines = (await page.evaluate(() => window.qvRecording())).split('\n').slice(recordedBefore - 1);
    const pressAt = (kind) => Number((pressLines.find((line) => line.split(' ')[1] === kind) || 'NaN').split(' ')[0]);
    const held = pressAt('up') - pressAt('down');
    check('a pad press read late is recorded as long as it was held', held >= 490, `${held} ms: ${pressLines.join(', ')}`);

    // Player 1 forward and turning, player 2 forward: both cars move.
    await hold(page, ['ArrowUp', 'KeyH'], 900);
    await hold(page, ['ArrowUp', 'ArrowLeft', 'KeyH', 'KeyS'], 600);
    await tap(page, 'ArrowDown');
    await tap(page, 'Space');
    await page.waitForTimeout(200);
    const moved = await frame(page);
    await page.screenshot({ path: path.join(shotsDir, 'play-driving.png') });
    check('driving changes the picture', differing(start, moved) > 50, `${differing(start, moved)} pixels changed`);
    check('the arrows and Space do not scroll the page', (await page.evaluate(() => window.scrollY)) === 0);

    // A stalled page (a hidden tab wakes once a second at most) must not
    // end the game or break its clock.
    await page.evaluate(() => { const until = performance.now() + 1000; while (performance.now() < until); });
    await page.waitForTimeout(200);
    check('the game survives a stalled page', (await page.evaluate(() => document.body.dataset.stage)) === 'playing');

    // A larger tab gets a larger whole multiple.
    await page.setViewportSize({ width: 1400, height: 1000 });
    await page.waitForTimeout(300);
    const larger = await page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { width: box.width * devicePixelRatio, height: box.height * devicePixelRatio };
    });
    check('a larger tab scales the screen up', larger.width > size.width && larger.width % 320 === 0 &&
      larger.width / 320 === larger.height / 240, `${larger.width} x ${larger.height}`);
    await page.screenshot({ path: path.join(shotsDir, 'play-larger.png') });

    // A 1366 x 768 tab holds three times 320 x 240 with the keys beside it,
    // all of it in view.
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.waitForTimeout(300);
    const wide = await page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      const keys = document.getElementById('panel').getBoundingClientRect();
      return { width: box.width * devicePixelRatio, height: box.height * devicePixelRatio,
        inView: box.bottom <= innerHeight && keys.bottom <= innerHeight && keys.right <= innerWidth };
    });
    check('a 1366 x 768 tab shows the screen at three times 320 x 240, keys in view',
      wide.width === 960 && wide.height === 720 && wide.inView,
      `${wide.width} x ${wide.height}, in view: ${wide.inView}`);
    await page.screenshot({ path: path.join(shotsDir, 'play-1366x768.png') });

    await page.click('#fullscreen');
    await page.waitForTimeout(400);
    const full = await page.evaluate(() => ({
      element: document.fullscreenElement && document.fullscreenElement.id,
      focused: document.activeElement.id,
    }));
    check('the button puts the screen in full screen', full.element === 'stage', full.element);
    check('and the keys still reach the game', full.focused === 'screen', full.focused);
    await page.screenshot({ path: path.join(shotsDir, 'play-fullscreen.png') });
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForTimeout(300);

    // Esc held until the result is up, so its keystroke is the one waiting
    // for the result screen's key read; the second read needs one more key.
    await page.keyboard.down('Escape');
    check('Esc ends play', await stage(page, 'result'));
    await page.keyboard.up('Escape');
    await page.waitForTimeout(600);
    const result = await frame(page);
    await page.screenshot({ path: path.join(shotsDir, 'result.png') });
    check('the result screen shows a picture', result.colours > 1 && differing(result, moved) > 1000,
      `${result.colours} colours`);
    check('and waits for the second key', (await page.evaluate(() => document.body.dataset.stage)) === 'result');
    await tap(page, 'KeyQ');
    check('the program ends at the second key', await stage(page, 'ended'));
    check('the page says so and offers another game',
      await page.evaluate(() => !document.getElementById('ended').hidden && !!document.getElementById('again')));
    // "Save the match" reads as the button beside it does, not as a link.
    const looks = await page.evaluate(() => ['save', 'again'].map((id) => {
      const style = getComputedStyle(document.getElementById(id));
      return { colour: style.color, background: style.backgroundColor, line: style.textDecorationLine };
    }));
    check('"Save the match" shows, in the colours of the button beside it',
      looks[0].colour === looks[1].colour && looks[0].background === looks[1].background && looks[0].line === 'none',
      JSON.stringify(looks));
    await page.screenshot({ path: path.join(shotsDir, 'ended.png') });
    check('no errors on the page', errors.length === 0, errors.join('; ') || undefined);
  });
}

runTest(main);
