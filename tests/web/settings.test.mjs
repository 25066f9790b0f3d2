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

// Whether the browser's storage holds a settings.ini with both volumes set (the
// page keeps it through emscripten's IDBFS, one database per mount point).
const STORED = `new Promise((resolve) => {
  const request = indexedDB.open('/kestal/saved');
  request.onerror = () => resolve(false);
  request.onsuccess = () => {
    const db = request.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) { resolve(false); return; }
    const all = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').getAll();
    all.onsuccess = () => resolve(all.result.some((entry) => {
      const text = entry.contents ? new TextDecoder().decode(entry.contents) : '';
      return /BGMVolume\\s*=\\s*0\\.30*\\b/.test(text) && /SFXVolume\\s*=\\s*0\\.450*\\b/.test(text);
    }));
  };
})`;

test('volumes set on the page are there on the next visit', { timeout: 120000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const server = await serve({ '/': siteDir });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}/`);
    assert.deepEqual(await page.waitFor(VOLUMES, 30000, 'the volume controls'), [100, 100]);
    await page.evaluate(SET_VOLUMES);
    // Storing is asynchronous, and leaving the page cuts it short.
    await page.waitFor(STORED, 20000, 'the settings to be stored');
    await page.goto(`${server.url}/`);
    assert.deepEqual(await page.waitFor(VOLUMES, 30000, 'the volume controls'), [30, 45]);
    // Another game on the same site keeps its own settings.
    await page.goto(`${server.url}/?pack=Data.bin%3Fother`);
    assert.deepEqual(await page.waitFor(VOLUMES, 30000, 'the volume controls'), [100, 100]);
  } finally {
    await browser.close();
    await server.close();
  }
});
