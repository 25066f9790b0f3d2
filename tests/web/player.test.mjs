// The page as players meet it: the picture fills the window (sharply, or by
// whole factors with smooth scaling off), a full-screen button, the
// player's options over a game that stands still while they are open (and
// while the tab is hidden), a key rebound there, and on-screen touch
// controls that drive the player with the very frames a replay of the same
// buttons gives.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Browser } from './support/browser.mjs';
import { serve } from './support/server.mjs';
import { artefact, haveWebPieces, siteDir } from './support/env.mjs';

const LAST_TRACE = `(() => {
  const line = kestal.trace[kestal.trace.length - 1];
  if (!line) return null;
  return Object.fromEntries(line.split(' ').map((f) => f.split('=')).map(([k, v]) => [k, Number(v)]));
})()`;

const CANVAS = `(() => { const c = document.getElementById('screen'), r = c.getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height, backingW: c.width, backingH: c.height }; })()`;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function viewport(page, width, height) {
  await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
  await pause(200);
}

async function press(page, code) {
  await page.key('down', code);
  await page.key('up', code);
}

// The middle of an element, in the page's pixels.
async function middleOf(page, selector) {
  return page.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, w: r.width }; })()`);
}

function touch(page, type, points) {
  return page.send('Input.dispatchTouchEvent', { type, touchPoints: points });
}

// The title takes START after its fade; then START opens its menu and
// START again starts act 1 (list 1).
async function toActOne(page, start) {
  await page.waitFor('window.kestal.trace && kestal.trace.length > 60 || kestal.error', 30000, 'the title screen');
  assert.equal(await page.evaluate('kestal.error'), null);
  await start();
  const steps = await page.evaluate('kestal.steps');
  await page.waitFor(`kestal.steps > ${steps + 10}`, 10000);
  await start();
  const act = await page.waitFor(`(() => { const f = ${LAST_TRACE}; return f && f.list === 1 ? f : null; })()`, 20000,
    'act 1 to start');
  await page.waitFor(`kestal.steps > ${act.step + 30}`, 10000);
  return page.evaluate(LAST_TRACE);
}

test('the picture fills the page sharply, or by whole factors, and full screen is a button away', { timeout: 120000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const server = await serve({ '/': siteDir });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    await viewport(page, 1280, 720);
    await page.goto(`${server.url}/`);
    await page.waitFor('kestal.steps > 10 || kestal.error', 30000, 'the game to run');
    assert.deepEqual(await page.evaluate(CANVAS), { x: 40, y: 0, w: 1200, h: 720, backingW: 1200, backingH: 720 });
    // Between whole factors: the canvas holds the picture at the whole
    // factor below, and the browser smooths only the rest of the way.
    await viewport(page, 1000, 700);
    assert.deepEqual(await page.evaluate(CANVAS), { x: 0, y: 50, w: 1000, h: 600, backingW: 800, backingH: 480 });
    assert.equal(await page.evaluate(`getComputedStyle(document.getElementById('screen')).imageRendering`), 'auto');
    const button = await page.evaluate(`(() => { const b = [...document.querySelectorAll('button')].find((e) =>
      /Full screen/.test(e.getAttribute('aria-label') || e.textContent)); return b ? b.id : null; })()`);
    assert.ok(button, 'a button labelled "Full screen"');

    // Smooth scaling off in the options' Display screen: whole factors,
    // kept for the next visit.
    await press(page, 'Escape');
    await page.evaluate(`document.querySelector('[data-go=display]').click()`);
    await page.evaluate(`document.getElementById('smooth-option').click()`);
    assert.deepEqual(await page.evaluate(CANVAS), { x: 100, y: 110, w: 800, h: 480, backingW: 800, backingH: 480 });
    await page.screenshot(artefact('player-whole-factor.png'));
    await page.goto(`${server.url}/`);
    await page.waitFor('kestal.steps > 10', 30000);
    assert.deepEqual(await page.evaluate(CANVAS), { x: 100, y: 110, w: 800, h: 480, backingW: 800, backingH: 480 });
  } finally {
    await browser.close();
    await server.close();
  }
});

test('Escape opens the options over a game that stands still, as a hidden tab does', { timeout: 120000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const server = await serve({ '/': siteDir });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}/`);
    await page.waitFor('kestal.steps > 30 || kestal.error', 30000, 'the game to run');
    await press(page, 'Escape');
    assert.equal(await page.evaluate(`document.getElementById('options').hidden`), false);
    await pause(200);
    const stood = await page.evaluate('kestal.steps');
    await pause(800);
    assert.equal(await page.evaluate('kestal.steps'), stood, 'steps ran while the options were open');
    await page.screenshot(artefact('player-options.png'));
    // Down to Quit and back up: the options move with the keys; Escape
    // from the first screen plays on.
    await press(page, 'ArrowDown');
    assert.equal(await page.evaluate(`document.activeElement.dataset.go`), 'controls');
    await press(page, 'Escape');
    assert.equal(await page.evaluate(`document.getElementById('options').hidden`), true);
    await page.waitFor(`kestal.steps > ${stood + 30}`, 10000, 'the game to play on');

    // A hidden tab stands the game still too.
    await page.evaluate(`Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'))`);
    await pause(200);
    const hidden = await page.evaluate('kestal.steps');
    await pause(800);
    assert.equal(await page.evaluate('kestal.steps'), hidden, 'steps ran while the tab was hidden');
    await page.evaluate(`Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
      document.dispatchEvent(new Event('visibilitychange'))`);
    await page.waitFor(`kestal.steps > ${hidden + 30}`, 10000, 'the game to play on');

    // Quit asks again; Yes ends the game.
    await press(page, 'Escape');
    await page.evaluate(`document.querySelector('[data-go=quit]').click()`);
    assert.equal(await page.evaluate(`document.querySelector('[data-screen=quit] h2').textContent`), 'Quit the game?');
    await page.evaluate(`document.querySelector('[data-action=quit]').click()`);
    await page.waitFor('kestal.done', 10000, 'the game to end');
  } finally {
    await browser.close();
    await server.close();
  }
});

test('a key rebound in the options runs the player and is kept', { timeout: 120000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const server = await serve({ '/': siteDir });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}/?trace=1`);
    const settled = await toActOne(page, () => press(page, 'Enter'));
    await press(page, 'Escape');
    await page.evaluate(`document.querySelector('[data-go=controls]').click()`);
    await page.evaluate(`document.querySelector('[data-bind=RIGHT]').click()`);
    await press(page, 'KeyD');
    assert.match(await page.evaluate(`document.querySelector('[data-bind=RIGHT]').textContent`), /D/);
    await press(page, 'Escape');
    await press(page, 'Escape');
    await page.key('down', 'KeyD');
    await page.waitFor(`(() => { const f = ${LAST_TRACE}; return f.x > ${settled.x} + (160 << 16); })()`, 20000,
      'D to run the player 160 pixels right');
    await page.key('up', 'KeyD');
    await page.goto(`${server.url}/`);
    await page.waitFor('kestal.steps > 1', 30000);
    await press(page, 'Escape');
    await page.evaluate(`document.querySelector('[data-go=controls]').click()`);
    assert.match(await page.evaluate(`document.querySelector('[data-bind=RIGHT]').textContent`), /D/,
      'the binding is kept for the next visit');
  } finally {
    await browser.close();
    await server.close();
  }
});

// Touch emulation: the controls show at the first touch; START tapped twice
// starts act 1, a finger held on the d-pad's right runs the player while a
// second finger taps A to jump; the buttons each step saw then replay as an
// input file, and the replay's frame hashes are the touch run's.
test('touch controls drive the player, with the frames of a replay of the same buttons', { timeout: 180000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const replays = mkdtempSync(join(tmpdir(), 'kestal-touch-'));
  const server = await serve({ '/': siteDir, '/replays/': replays });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    await viewport(page, 1280, 720);
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.goto(`${server.url}/?trace=1&hash=1&record=1`);
    await page.waitFor('window.kestal.trace && kestal.trace.length > 20', 30000, 'the title screen');
    assert.equal(await page.evaluate(`document.getElementById('touch').hidden`), true, 'no controls before a touch');
    await touch(page, 'touchStart', [{ x: 640, y: 300, id: 1 }]);
    await touch(page, 'touchEnd', []);
    assert.equal(await page.evaluate(`document.getElementById('touch').hidden`), false, 'a touch shows the controls');

    const start = await middleOf(page, '[data-button=START]');
    const settled = await toActOne(page, async () => {
      await touch(page, 'touchStart', [{ x: start.x, y: start.y, id: 2 }]);
      await touch(page, 'touchEnd', []);
    });
    const dpad = await middleOf(page, '#dpad');
    const right = { x: dpad.x + dpad.w * 0.35, y: dpad.y, id: 3 };
    await touch(page, 'touchStart', [right]);
    const running = await page.waitFor(`(() => { const f = ${LAST_TRACE}; return f.x > ${settled.x} + (100 << 16) ? f : null; })()`,
      20000, 'a finger on the d-pad to run the player right');
    const a = await middleOf(page, '[data-button=A]');
    await touch(page, 'touchStart', [right, { x: a.x, y: a.y, id: 4 }]);
    await touch(page, 'touchEnd', [right]);
    const jumped = await page.waitFor(`(() => { const f = ${LAST_TRACE}; return f.step > ${running.step} && f.yv < 0 ? f : null; })()`,
      10000, 'a tap on A to jump');
    assert.ok(jumped.x > running.x, 'still running right while jumping');
    await page.screenshot(artefact('player-touch.png'));
    await touch(page, 'touchEnd', []);
    await pause(300);
    // Back to the keys: the controls make way (a key no button has).
    await press(page, 'KeyQ');
    assert.equal(await page.evaluate(`document.getElementById('touch').hidden`), true, 'a key press hides the controls');

    const run = await page.evaluate('({ record: kestal.record, hashes: kestal.hashes, names: kestal.buttonNames })');
    const steps = Math.min(run.record.length, run.hashes.length);
    assert.ok(steps > jumped.step, `${steps} steps recorded`);
    const lines = [];
    for (let i = 0; i < steps; ++i) {
      const held = run.names.filter((name, bit) => run.record[i] & (1 << bit)).join('+') || '-';
      if (lines.length && lines[lines.length - 1].held === held) lines[lines.length - 1].count += 1;
      else lines.push({ count: 1, held });
    }
    writeFileSync(join(replays, 'touch.txt'), lines.map((l) => `${l.count} ${l.held}`).join('\n') + '\n');

    const replay = await browser.newPage();
    await replay.goto(`${server.url}/?input=replays/touch.txt&hash=1&uncapped=1&frames=${steps}`);
    await replay.waitFor('kestal.done || kestal.error', 60000, 'the replay to end');
    const hashes = await replay.evaluate('kestal.hashes');
    assert.equal(hashes.length, steps);
    const first = hashes.findIndex((line, i) => line !== run.hashes[i]);
    assert.equal(first, -1, `first difference at step ${first + 1}: replay "${hashes[first]}", touch "${run.hashes[first]}"`);
  } finally {
    await browser.close();
    await server.close();
    rmSync(replays, { recursive: true, force: true });
  }
});
