// SPDX-License-Identifier: GPL-2.0-or-later
// A page online in one of the homes of home_network.sh, for the tests that
// play across them (home_routers.cjs, window_routers.cjs): loading it while
// the home's network may still be settling, waiting for its online states,
// and the percentiles of its figures.
'use strict';

async function stateOf(page) {
  return page.evaluate(() => ({ state: window.qvOnline.state, text: window.qvOnline.text,
    path: window.qvOnline.path, ice: window.qvOnline.ice, roundTrips: window.qvOnline.roundTrips.slice(), tried: window.qvOnline.tried }));
}
async function reaches(page, state, timeout) {
  try {
    await page.waitForFunction((s) => window.qvOnline && window.qvOnline.state === s, state, { timeout });
    return true;
  } catch {
    return false;
  }
}
// Waits until the page has a round trip measured after `since` (performance.now()
// there), still connected (its match may be over by then).
async function heardAfter(page, since, timeout) {
  try {
    await page.waitForFunction((t) => ['connected', 'over'].includes(window.qvOnline.state) && window.qvOnline.lastPong > t,
      since, { timeout });
    return true;
  } catch {
    return false;
  }
}

function percentile(sorted, p) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] : NaN;
}

// Loads the page. Chromium in a home made moments ago may see its network
// still changing and fail its first load, or one of the page's files (its
// scripts), with ERR_NETWORK_CHANGED: then, once the page is done with what
// it could load, once more, up to three times.
async function load(page, address) {
  const changed = (text) => /ERR_NETWORK_CHANGED/.test(text);
  for (let attempt = 1; ; attempt++) {
    let failed = false;
    const note = (request) => {
      if (changed(request.failure()?.errorText ?? '')) failed = true;
    };
    page.on('requestfailed', note);
    try {
      await page.goto(address);
    } catch (error) {
      if (!changed(String(error))) throw error;
      failed = true;
      await page.waitForLoadState('load').catch(() => {});
    } finally {
      page.off('requestfailed', note);
    }
    if (!failed || attempt === 3) return;
    await page.waitForTimeout(1000);
  }
}

module.exports = { load, reaches, stateOf, heardAfter, percentile };
