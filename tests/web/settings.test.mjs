// The player's volumes outlive the page: set on the page's controls, they go
// into settings.ini, which the browser keeps (IndexedDB) for the next visit.

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { Browser } from './support/browser.mjs';
import { serve } from './support/server.mjs';
import { haveWebPieces, siteDir } from './support/env.mjs';

const VOLUMES = `(() => {
  const music = document.getElementById('music-volume'), effects = document.getElementById('effects-volume');
  return music.disabled ? null : [Number(music.value), Number(effects.value)];
})()`;

const SET_VOLUMES = `(() => {
  for (const [id, value] of [['music-volume', 30], ['effects-volume', 45]]) {
    const slider = document.getElementById(id);
    slider.value = value;
    slider.dispatchEvent(new Event('input'));
    slider.dispatchEvent(new Event('change'));
  }
  return true;
})()`;

test('volumes set on the page are there on the next visit', { timeout: 120000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const server = await serve({ '/': siteDir });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}/`);
    assert.deepEqual(await page.waitFor(VOLUMES, 30000, 'the volume controls'), [100, 100]);
    await page.evaluate(SET_VOLUMES);
    // Storing is asynchronous: look again until it has landed.
    let seen = null;
    for (let visit = 0; visit < 10; ++visit) {
      await page.goto(`${server.url}/`);
      seen = await page.waitFor(VOLUMES, 30000, 'the volume controls');
      if (seen[0] === 30 && seen[1] === 45) break;
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
    assert.deepEqual(seen, [30, 45]);
    // Another game on the same site keeps its own settings.
    await page.goto(`${server.url}/?pack=Data.bin%3Fother`);
    assert.deepEqual(await page.waitFor(VOLUMES, 30000, 'the volume controls'), [100, 100]);
  } finally {
    await browser.close();
    await server.close();
  }
});
