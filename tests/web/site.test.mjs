// What a visitor of a published site sees: `kestal-tool web` on a built game
// (here a fresh starter game from `kestal-tool new`) gives a site that plays
// it, so does the zip of `kestal-tool package --target web`, and a pack or
// replay that cannot be had is a clear message on the page instead of a dead
// canvas.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Browser } from './support/browser.mjs';
import { serve } from './support/server.mjs';
import { buildDir, haveWebPieces, root, siteDir } from './support/env.mjs';

test('kestal-tool web writes a site that plays the game', { timeout: 120000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const work = mkdtempSync(join(tmpdir(), 'kestal-web-site-'));
  const out = join(work, 'site');
  const server = await serve({ '/': out, '/replays/': join(root, 'tools/starter/replays') });
  const browser = await Browser.launch();
  try {
    const tool = join(buildDir, 'kestal-tool');
    execFileSync(tool, ['new', join(work, 'src')], { stdio: 'ignore' });
    execFileSync(tool, ['build', join(work, 'src'), join(work, 'game')], { stdio: 'ignore' });
    execFileSync(tool, ['web', '--engine', siteDir, join(work, 'game'), out]);
    // The starter's committed hashes, from `kestal --headless` on the same game.
    const committed = readFileSync(join(root, 'tools/starter/replays/run.hash'), 'utf8').split('\n').filter(Boolean);
    const page = await browser.newPage();
    await page.goto(`${server.url}/?input=/replays/run.txt&hash=1&uncapped=1&frames=${committed.length}`);
    await page.waitFor('window.kestal.done || window.kestal.error', 60000, 'the run to end');
    assert.equal(await page.evaluate('kestal.error'), null);
    assert.deepEqual(await page.evaluate('kestal.hashes'), committed);
  } finally {
    await browser.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
});

test('kestal-tool package --target web gives a zip with the site at its top that plays the game', { timeout: 120000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const work = mkdtempSync(join(tmpdir(), 'kestal-web-zip-'));
  const site = join(work, 'unzipped');
  const server = await serve({ '/': site, '/replays/': join(root, 'tools/starter/replays') });
  const browser = await Browser.launch();
  try {
    const tool = join(buildDir, 'kestal-tool');
    execFileSync(tool, ['new', join(work, 'src')], { stdio: 'ignore' });
    execFileSync(tool, ['build', join(work, 'src'), join(work, 'game')], { stdio: 'ignore' });
    execFileSync(tool, ['package', join(work, 'game'), join(work, 'dist'), '--target', 'web', '--engine', siteDir]);
    const zip = join(work, 'dist', 'My-Game-web.zip');
    // What a portal sees: the names in the zip, every one at its top.
    const names = execFileSync('python3', ['-c', 'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', zip],
      { encoding: 'utf8' }).split('\n').filter(Boolean).sort();
    assert.deepEqual(names, ['Data.bin', 'index.html', 'kestal-options.js', 'kestal-page.js', 'kestal-touch.js', 'kestal.js',
      'kestal.wasm']);
    execFileSync('python3', ['-m', 'zipfile', '-e', zip, site]);
    const committed = readFileSync(join(root, 'tools/starter/replays/run.hash'), 'utf8').split('\n').filter(Boolean);
    const page = await browser.newPage();
    await page.goto(`${server.url}/?input=/replays/run.txt&hash=1&uncapped=1&frames=${committed.length}`);
    await page.waitFor('window.kestal.done || window.kestal.error', 60000, 'the run to end');
    assert.equal(await page.evaluate('kestal.error'), null);
    assert.deepEqual(await page.evaluate('kestal.hashes'), committed);
  } finally {
    await browser.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
});

test('a pack or replay that cannot be used is said on the page', { timeout: 120000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const extra = mkdtempSync(join(tmpdir(), 'kestal-web-bad-'));
  writeFileSync(join(extra, 'notapack.bin'), 'this is not a data pack\n');
  writeFileSync(join(extra, 'bad.txt'), '10 -\n5 JUMP\n');
  const server = await serve({ '/': siteDir, '/extra/': extra });
  const browser = await Browser.launch();
  const cases = [
    { query: 'pack=/extra/missing.bin', says: /Could not load the game data "\/extra\/missing\.bin": 404/ },
    { query: 'pack=/extra/notapack.bin', says: /"\/extra\/notapack\.bin" could not be read/ },
    { query: 'input=/extra/bad.txt', says: /\/extra\/bad\.txt:2: unknown button 'JUMP'/ },
    { query: 'frames=ten', says: /frames must be a whole number/ },
    // A run of no steps is no run: refused like any other count that is not one.
    { query: 'frames=0', says: /frames must be a whole number of steps, not "0"/ },
  ];
  try {
    for (const { query, says } of cases) {
      const page = await browser.newPage();
      await page.goto(`${server.url}/?${query}`);
      const error = await page.waitFor('window.kestal.error', 30000, `an error for ${query}`);
      assert.match(error, says, query);
      const shown = await page.evaluate(`(() => { const m = document.getElementById('message');
        return { text: m.textContent, visible: !m.hidden && m.className === 'error' }; })()`);
      assert.equal(shown.text, error, query);
      assert.ok(shown.visible, `the message is shown for ${query}`);
      assert.equal(await page.evaluate('kestal.done'), false, query);
    }
  } finally {
    await browser.close();
    await server.close();
    rmSync(extra, { recursive: true, force: true });
  }
});
