// The web player gives the same frames as the native one: the demo's
// replay, uncapped in headless Chromium, hashes every presented frame
// exactly as `kestal --headless --hash` does.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Browser } from './support/browser.mjs';
import { serve } from './support/server.mjs';
import { artefact, buildDir, haveWebPieces, replayFile, replaySteps, root, siteDir } from './support/env.mjs';

function nativeHashes(frames) {
  const home = mkdtempSync(join(tmpdir(), 'kestal-web-native-'));
  try {
    copyFileSync(join(buildDir, 'demo/Data.bin'), join(home, 'Data.bin'));
    const hashFile = join(home, 'hash.txt');
    execFileSync(join(buildDir, 'kestal'), ['--game', join(buildDir, 'demo'), '--home', home, '--headless',
      '--input', replayFile, '--frames', String(frames), '--hash', hashFile], { stdio: 'ignore' });
    return readFileSync(hashFile, 'utf8').split('\n').filter(Boolean);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

test('the demo replay hashes every frame as the native player does', { timeout: 240000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const frames = replaySteps();
  const expected = nativeHashes(frames);
  assert.equal(expected.length, frames);
  // The native run itself is the one the committed hashes pin down.
  const committed = readFileSync(join(root, 'demo/replays/acts.hash'), 'utf8').split('\n').filter(Boolean);
  assert.deepEqual(expected.slice(0, committed.length), committed);

  const server = await serve({ '/': siteDir, '/replays/': join(root, 'demo/replays') });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}/?input=replays/acts.txt&hash=1&uncapped=1&frames=${frames}`);
    await page.waitFor('window.kestal.done || window.kestal.error', 180000, 'the replay to end');
    const result = await page.evaluate('({ error: kestal.error, steps: kestal.steps, hashes: kestal.hashes })');
    await page.screenshot(artefact('replay-end.png'));
    assert.equal(result.error, null);
    assert.equal(result.steps, frames);
    assert.equal(result.hashes.length, expected.length);
    const first = result.hashes.findIndex((line, i) => line !== expected[i]);
    assert.equal(first, -1, `first difference at line ${first + 1}: web "${result.hashes[first]}", native "${expected[first]}"`);
  } finally {
    await browser.close();
    await server.close();
  }
});
