// SPDX-License-Identifier: GPL-2.0-or-later
// The published page (./web --bundle) in headless Chromium, served from a
// folder deep in a host's tree: it plays from there by relative paths and
// asks for no file by a name the bundle does not have, it says plainly that
// the site runs no match server (rather than offer online play that cannot
// work), its web app manifest reads without errors, a page visited once starts again
// with the server gone, and a new bundle put in the folder's place is taken
// whole at the next visit, online and then offline.
// Usage: node page_offline.cjs BUNDLE_V1 BUNDLE_V2 WORK_DIR  (playwright-core on NODE_PATH)
// BUNDLE_V2 is another build's bundle (any file changed).
'use strict';

const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const { launchChromium } = require('./chromium.cjs');
const { serve } = require('./static_server.cjs');
const { check, stage, commandLine, runTest, collectErrors } = require('./browser_checks.cjs');

const [v1, v2, workDir] = commandLine('page_offline.cjs BUNDLE_V1 BUNDLE_V2 WORK_DIR', 3);

// Puts a bundle in the served folder, as a host's files are replaced.
function publish(bundle, folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.cpSync(bundle, folder, { recursive: true });
}

// The page's own files as this bundle names them.
function hashedFiles(bundle) {
  return fs.readdirSync(bundle).filter((name) => /\.[0-9a-f]{12}\./.test(name)).sort();
}

async function stopped(server) {
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
}

// The files the page was made of, as the browser loaded them.
async function loaded(page) {
  return page.evaluate(() => [
    ...Array.from(document.querySelectorAll('script[src], link[href]'), (e) => e.getAttribute('src') || e.getAttribute('href')),
    ...performance.getEntriesByType('resource').map((e) => e.name.split('/').pop()),
  ].filter((name) => /\.[0-9a-f]{12}\./.test(name)));
}

async function main() {
  const root = path.resolve(workDir, 'host');
  const folder = path.join(root, 'games', 'qv');
  publish(v1, folder);
  let server = await serve(root);
  const port = server.address().port;
  const url = `http://127.0.0.1:${port}/games/qv/`;
  const browser = await launchChromium(chromium);
  const errors = [];
  try {
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    const page = await context.newPage();
    collectErrors(page, errors);
    const missing = [];
    page.on('response', (response) => { if (response.status() === 404) missing.push(response.url()); });

    await page.goto(url);
    check('the bundle plays from a folder deep in the host', await stage(page, 'title'));
    const build = await page.waitForFunction(() => window.qvOnline.build, null, { timeout: 10000 })
      .then((handle) => handle.jsonValue(), () => null);
    check('it asks for no file it does not have, and knows its build by its module\'s digest',
      missing.length === 0 && /^[0-9a-f]+-\d+$/.test(build || ''), `${missing.join(', ')}; build ${build}`);
    const online = await page.evaluate(() => ({ play: !document.getElementById('play-online').hidden,
      said: document.getElementById('online-missing').hidden ? null : document.getElementById('online-missing').textContent }));
    check('it offers no online play, and says this site runs no match server', !online.play &&
      online.said === 'Online play needs the game\'s server, and this site does not run it. Both players can still ' +
      'play here, on one screen.', JSON.stringify(online));
    await page.screenshot({ path: path.join(workDir, 'published-no-server.png'), fullPage: true });
    const session = await context.newCDPSession(page);
    const manifest = await session.send('Page.getAppManifest');
    const parsed = manifest.parsed || {};
    check('its manifest is read without errors', manifest.errors.length === 0 && manifest.url.endsWith('.webmanifest'),
      manifest.errors.map((e) => e.message).join('; ') || manifest.url);
    let installable = null;
    try {
      installable = await session.send('Page.getInstallabilityErrors');
    } catch {
      // An older Chromium without the call.
    }
    if (installable) {
      // The test's browser context is incognito, where nothing installs.
      const left = installable.installabilityErrors.filter((e) => e.errorId !== 'in-incognito');
      check('and Chromium finds nothing else against installing it', left.length === 0,
        left.map((e) => e.errorId).join(', ') || 'no errors');
    }
    const text = JSON.parse(fs.readFileSync(path.join(folder, hashedFiles(folder).find((n) => n.endsWith('.webmanifest'))), 'utf8'));
    const sizes = text.icons.map((icon) => icon.sizes);
    check('it names the game, standalone, with its colours and the icon at 192 and 512 pixels',
      text.name === 'QUINDRAVOLEX' && text.display === 'standalone' && !!text.theme_color &&
      sizes.includes('192x192') && sizes.includes('512x512') && parsed !== undefined, sizes.join(', '));
    const icon = await page.evaluate(async (name) => {
      const image = new Image();
      image.src = name;
      await image.decode();
      return `${image.naturalWidth}x${image.naturalHeight}`;
    }, text.icons[1].src);
    check('the 512-pixel icon is a 512 x 512 picture', icon === '512x512', icon);

    // Kept by the service worker once it runs; the page is then under it.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    check('the service worker takes the page', await stage(page, 'title') &&
      await page.evaluate(() => !!navigator.serviceWorker.controller));

    await stopped(server);
    await page.reload();
    check('with the server gone, the page visited once starts again', await stage(page, 'title'));
    await page.keyboard.press('Space', { delay: 80 });
    check('and plays', await stage(page, 'playing'));
    check('from the first bundle\'s files', (await loaded(page)).every((n) => hashedFiles(v1).includes(n)));

    // The host gets the second bundle: the next visit takes it whole.
    publish(v2, folder);
    server = await serve(root, port);
    await page.goto('about:blank');
    await page.goto(url);
    check('the next visit after an update comes up', await stage(page, 'title'));
    const fresh = await loaded(page);
    check('with every file of the new bundle and none of the old', fresh.length >= 4 &&
      fresh.every((n) => hashedFiles(v2).includes(n)), fresh.join(', '));
    // The new service worker installs after the visit; its cache then
    // replaces the old one.
    const wanted = hashedFiles(v2);
    const cachedNames = () => page.evaluate(async () => {
      const names = [];
      for (const key of await caches.keys())
        for (const request of await (await caches.open(key)).keys()) names.push(request.url.split('/').pop());
      return { caches: (await caches.keys()).length, names };
    });
    // Up to two minutes: a busy machine can take long to install a worker.
    for (let tries = 0; tries < 600; tries += 1) {
      const now = await cachedNames();
      if (now.caches === 1 && wanted.every((n) => now.names.includes(n))) break;
      await page.waitForTimeout(200);
    }
    const cached = await cachedNames();
    const hashedCached = cached.names.filter((n) => /\.[0-9a-f]{12}\./.test(n)).sort();
    check('the old version\'s cache is gone, the new one holds the new bundle',
      cached.caches === 1 && JSON.stringify(hashedCached) === JSON.stringify(wanted),
      `${cached.caches} caches: ${hashedCached.join(', ')}`);

    await stopped(server);
    await page.reload();
    check('offline again, the new bundle starts', await stage(page, 'title') &&
      (await loaded(page)).every((n) => hashedFiles(v2).includes(n)));
    // The only errors allowed are the failed fetches of the server gone.
    const real = errors.filter((e) => !/net::ERR_CONNECTION_REFUSED|Failed to load resource/.test(e));
    check('no errors on the page', real.length === 0, real.join('; ') || undefined);
  } finally {
    await browser.close();
    if (server.listening) await stopped(server);
  }
}

runTest(main);
