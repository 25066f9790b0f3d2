// Saved states in the browser: a state saved at step N and one loaded give
// the unbroken run's hash lines from there on, and the files are the
// desktop's (one written by either loads in the other); rewind=N:K repeats
// the frames of the steps gone back over; the page's F6, F7 and Backspace
// save, load (from the browser's storage, after a reload too) and rewind.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Browser } from './support/browser.mjs';
import { serve } from './support/server.mjs';
import { buildDir, haveWebPieces, replayFile, root, siteDir } from './support/env.mjs';

const FRAMES = 700;
const SAVE_AT = 400;

// kestal --headless on the demo with the acts replay; the hash lines.
function native(work, args) {
  const home = mkdtempSync(join(work, 'native-'));
  copyFileSync(join(buildDir, 'demo/Data.bin'), join(home, 'Data.bin'));
  const hashFile = join(home, 'hash.txt');
  execFileSync(join(buildDir, 'kestal'), ['--game', join(buildDir, 'demo'), '--home', home, '--headless',
    '--input', replayFile, '--frames', String(FRAMES), '--hash', hashFile, ...args], { stdio: 'ignore' });
  return readFileSync(hashFile, 'utf8').split('\n').filter(Boolean);
}

async function webRun(page, url) {
  await page.goto(url);
  await page.waitFor('window.kestal.done || window.kestal.error', 180000, 'the run to end');
  const result = await page.evaluate('({ error: kestal.error, hashes: kestal.hashes })');
  assert.equal(result.error, null);
  return result.hashes;
}

function firstDifference(got, want) {
  const at = got.findIndex((line, i) => line !== want[i]);
  return at < 0 && got.length === want.length ? -1 : (at < 0 ? Math.min(got.length, want.length) : at);
}

test('states saved and loaded in the browser go on as the unbroken run, in the desktop\'s files', { timeout: 300000 },
  async (t) => {
    if (!haveWebPieces(t)) return;
    const work = mkdtempSync(join(tmpdir(), 'kestal-web-states-'));
    const server = await serve({ '/': siteDir, '/replays/': join(root, 'demo/replays'), '/states/': work });
    const browser = await Browser.launch();
    try {
      const unbroken = native(work, ['--save-state', `${SAVE_AT}:${join(work, 'native.kstate')}`]);
      assert.equal(unbroken.length, FRAMES);
      const after = unbroken.slice(SAVE_AT);
      const page = await browser.newPage();
      const base = `${server.url}/?input=replays/acts.txt&hash=1&uncapped=1&frames=${FRAMES}`;

      // Saving changes nothing of the run; the state is the page's to hand out.
      const saving = await webRun(page, `${base}&save-state=${SAVE_AT}`);
      assert.equal(firstDifference(saving, unbroken), -1, 'a run that saves a state plays as one that does not');
      const bytes = await page.evaluate(`kestal.stateFile(${SAVE_AT})`);
      assert.ok(bytes && bytes.length > 140, 'the page has the state it saved');
      writeFileSync(join(work, 'web.kstate'), Buffer.from(bytes));

      // The desktop's state in the browser, and the browser's on the desktop.
      const loaded = await webRun(page, `${base}&load-state=states/native.kstate`);
      assert.equal(firstDifference(loaded, after), -1, 'the browser, from the desktop\'s state');
      const desktop = native(work, ['--load-state', join(work, 'web.kstate')]);
      assert.equal(firstDifference(desktop, after), -1, 'the desktop, from the browser\'s state');
      const own = await webRun(page, `${base}&load-state=states/web.kstate`);
      assert.equal(firstDifference(own, after), -1, 'the browser, from its own state');

      // A damaged state is refused with its reason, and nothing is played.
      const file = readFileSync(join(work, 'web.kstate'));
      file[file.length - 20] ^= 0x55;
      writeFileSync(join(work, 'damaged.kstate'), file);
      await page.goto(`${base}&load-state=states/damaged.kstate`);
      const error = await page.waitFor('window.kestal.error', 60000, 'the refusal');
      assert.match(error, /saved state cannot be loaded: it is damaged/);
      assert.deepEqual(await page.evaluate('kestal.hashes'), []);
    } finally {
      await browser.close();
      await server.close();
      rmSync(work, { recursive: true, force: true });
    }
  });

test('rewind=N:K in the browser shows the steps back and then their frames again', { timeout: 240000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const work = mkdtempSync(join(tmpdir(), 'kestal-web-rewind-'));
  const server = await serve({ '/': siteDir, '/replays/': join(root, 'demo/replays') });
  const browser = await Browser.launch();
  try {
    const unbroken = native(work, []);
    const byStep = new Map(unbroken.map((line) => [line.split(' ')[0], line]));
    const page = await browser.newPage();
    const hashes = await webRun(page, `${server.url}/?input=replays/acts.txt&hash=1&uncapped=1&frames=${FRAMES}&rewind=500:57`);
    assert.equal(hashes.length, FRAMES + 2 * 57);
    // Steps 500, 499 ... 443 going back, then 444 on: every line is the
    // unbroken run's line of its step.
    const steps = hashes.map((line) => Number(line.split(' ')[0]));
    assert.deepEqual(steps.slice(498, 502), [499, 500, 499, 498]);
    assert.deepEqual(steps.slice(555, 559), [444, 443, 444, 445]);
    for (const line of hashes) assert.equal(line, byStep.get(line.split(' ')[0]));
    // The native run gives the very same lines.
    assert.deepEqual(native(work, ['--rewind', '500:57']), hashes);
  } finally {
    await browser.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
});

// The hash line of each step, the last one shown for it.
function lastLineOf(hashes, step) {
  for (let i = hashes.length - 1; i >= 0; --i) if (hashes[i].startsWith(step + ' ')) return hashes[i];
  return null;
}

test('F6 saves, F7 loads from the browser\'s storage, Backspace held rewinds', { timeout: 180000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const server = await serve({ '/': siteDir });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    const url = `${server.url}/?hash=1`;
    await page.goto(url);
    await page.waitFor('kestal.steps > 60 || kestal.error', 30000, 'the title screen');
    await page.key('down', 'F7');
    await page.key('up', 'F7');
    await page.waitFor('kestal.stateMessage === "No state saved yet (F6 saves one)"', 10000, 'F7 saying there is none');

    // F6: the state of the step it was pressed after, kept by the browser.
    await page.key('down', 'F6');
    await page.key('up', 'F6');
    await page.waitFor('kestal.stateMessage === "State saved"', 10000, 'F6 saving');
    const said = page.console.map((line) => /state saved to \S+ \(step (\d+)\)/.exec(line)).find(Boolean);
    assert.ok(said, 'F6 named no step:\n' + page.console.join('\n'));
    const savedStep = Number(said[1]);
    await page.waitFor(`kestal.steps > ${savedStep + 120}`, 20000);

    // Backspace held: the picture runs back through the steps shown before,
    // and play goes on from there when it is let go.
    const beforeRewind = await page.evaluate('kestal.hashes.length');
    await page.key('down', 'Backspace');
    await page.waitFor(`kestal.hashes.length > ${beforeRewind + 30}`, 10000, 'the rewind to run');
    await page.key('up', 'Backspace');
    await page.waitFor(`kestal.hashes.length > ${beforeRewind + 90}`, 10000, 'play to go on');
    const rewound = await page.evaluate('kestal.hashes');
    const steps = rewound.map((line) => Number(line.split(' ')[0]));
    const back = steps.findIndex((step, i) => i > 0 && step < steps[i - 1]);
    assert.ok(back > 0, 'no step went back');
    let lowest = back;
    while (lowest + 1 < steps.length && steps[lowest + 1] < steps[lowest]) ++lowest;
    assert.ok(lowest - back >= 10, `went back ${lowest - back + 1} steps`);
    assert.ok(steps[steps.length - 1] > steps[lowest], 'play did not go on after the rewind');
    for (let i = back; i <= lowest; ++i) {
      assert.equal(rewound[i], rewound[steps.indexOf(steps[i])], `the picture of step ${steps[i]} going back`);
    }

    // F7: the saved step's picture again, at its step.
    const savedLine = rewound.find((line) => line.startsWith(savedStep + ' '));
    assert.ok(savedLine, `no frame of step ${savedStep}`);
    const beforeLoad = rewound.length;
    await page.key('down', 'F7');
    await page.key('up', 'F7');
    await page.waitFor('kestal.stateMessage === "State loaded"', 10000, 'F7 loading');
    const afterLoad = await page.evaluate('kestal.hashes');
    assert.ok(afterLoad.slice(beforeLoad).includes(savedLine), `the loaded picture is not step ${savedLine}`);

    // The quick state outlives the page.
    await page.goto(url);
    await page.waitFor('kestal.steps > 30 || kestal.error', 30000, 'the page again');
    await page.key('down', 'F7');
    await page.key('up', 'F7');
    await page.waitFor('kestal.stateMessage === "State loaded"', 10000, 'F7 loading after a reload');
    assert.equal(lastLineOf(await page.evaluate('kestal.hashes'), savedLine.split(' ')[0]), savedLine);
  } finally {
    await browser.close();
    await server.close();
  }
});
