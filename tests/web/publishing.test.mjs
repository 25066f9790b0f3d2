// docs/publishing-web.md kept true: the script it shows for reading
// window.kestal.hashes from a headless browser, run as written on a starter
// game's site under the starter's replay, prints the committed hashes that
// `kestal --headless` gives.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { serve } from './support/server.mjs';
import { buildDir, haveWebPieces, root, siteDir } from './support/env.mjs';

// The block after the guide's <!-- web hashes script: NAME --> line.
function guideScript() {
  const doc = readFileSync(join(root, 'docs/publishing-web.md'), 'utf8');
  const marker = doc.indexOf('<!-- web hashes script: ');
  assert.ok(marker >= 0, 'the guide shows no hashes script');
  const open = doc.indexOf('```js\n', marker);
  const close = doc.indexOf('\n```\n', open);
  assert.ok(open > marker && close > open, 'the script block is not closed');
  return doc.slice(open + 6, close + 1);
}

test('the guide\'s headless-browser script prints the run\'s hashes', { timeout: 180000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const work = mkdtempSync(join(tmpdir(), 'kestal-web-guide-'));
  const out = join(work, 'site');
  const server = await serve({ '/': out, '/replays/': join(root, 'tools/starter/replays') });
  try {
    const tool = join(buildDir, 'kestal-tool');
    execFileSync(tool, ['new', join(work, 'src')], { stdio: 'ignore' });
    execFileSync(tool, ['build', join(work, 'src'), join(work, 'game')], { stdio: 'ignore' });
    execFileSync(tool, ['web', '--engine', siteDir, join(work, 'game'), out]);
    const script = join(work, 'hashes.mjs');
    writeFileSync(script, guideScript());
    const committed = readFileSync(join(root, 'tools/starter/replays/run.hash'), 'utf8');
    const frames = committed.split('\n').filter(Boolean).length;
    const url = `${server.url}/?input=/replays/run.txt&frames=${frames}&uncapped=1&hash=1`;
    const { stdout } = await promisify(execFile)(process.execPath, [script, url], { timeout: 120000 });
    assert.equal(stdout, committed);

    // A page that cannot start: the page's message on stderr, status 1.
    const failed = await promisify(execFile)(process.execPath, [script, `${server.url}/?pack=/missing.bin`], {
      timeout: 60000,
    }).then(() => null, (error) => error);
    assert.ok(failed, 'the script ended well for a page that could not start');
    assert.equal(failed.code, 1);
    assert.match(failed.stderr, /Could not load the game data "\/missing\.bin": 404/);
  } finally {
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
});
