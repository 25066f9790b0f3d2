// The page's keyboard drives the game as the desktop's does: Enter starts
// the game from the title menu, the right arrow runs the player right, and a
// key pressed and let go between two frames still counts. A gamepad's d-pad
// runs the player too. Sound waits for the first key press, as browsers
// require.

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { Browser } from './support/browser.mjs';
import { serve } from './support/server.mjs';
import { artefact, haveWebPieces, siteDir } from './support/env.mjs';

// The last trace line's fields as numbers: { step, list, pos, x, ... }.
const LAST_TRACE = `(() => {
  const line = kestal.trace[kestal.trace.length - 1];
  if (!line) return null;
  return Object.fromEntries(line.split(' ').map((f) => f.split('=')).map(([k, v]) => [k, Number(v)]));
})()`;

// Counts what the page asks of the browser's audio, before its scripts run.
const AUDIO_RECORDER = `
  window.audioCalls = { resume: 0, effects: 0, music: 0, decodes: 0 };
  const count = (proto, name, key) => {
    const original = proto[name];
    proto[name] = function (...args) { window.audioCalls[key] += 1; return original.apply(this, args); };
  };
  count(AudioContext.prototype, 'resume', 'resume');
  count(AudioBufferSourceNode.prototype, 'start', 'effects');
  count(HTMLMediaElement.prototype, 'play', 'music');
  count(BaseAudioContext.prototype, 'decodeAudioData', 'decodes');
`;

// One standard-mapping gamepad whose buttons the test sets.
const FAKE_GAMEPAD = `
  window.fakePad = { connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                     buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
  navigator.getGamepads = () => [window.fakePad];
`;

// Down and up in one turn of the page: no frame can run in between.
const TAP_ENTER = `(() => {
  for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { code: 'Enter', key: 'Enter' }));
  return kestal.steps;
})()`;

test('keys start the game and run the player right', { timeout: 120000 }, async (t) => {
  if (!haveWebPieces(t)) return;
  const server = await serve({ '/': siteDir });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    await page.addInitScript(AUDIO_RECORDER);
    await page.addInitScript(FAKE_GAMEPAD);
    await page.goto(`${server.url}/?trace=1`);
    // The title fades in for 32 frames and takes START only after that; a
    // tap before then is rightly ignored, so wait well past the fade.
    await page.waitFor('window.kestal.trace && kestal.trace.length > 60 || kestal.error', 30000, 'the title screen');
    assert.equal(await page.evaluate('kestal.error'), null);
    assert.equal((await page.evaluate(LAST_TRACE)).list, 0, 'the game starts on the title (list 0)');
    // The title's music has been asked for, but nothing sounds, nor is even
    // decoded, before a key.
    assert.deepEqual(await page.evaluate('audioCalls'), { resume: 0, effects: 0, music: 0, decodes: 0 });

    // The title menu: START opens it, START again picks its first entry.
    const firstTap = await page.evaluate(TAP_ENTER);
    await page.waitFor(`kestal.steps > ${firstTap + 10}`, 10000);
    await page.evaluate(TAP_ENTER);
    const act = await page.waitFor(`(() => { const f = ${LAST_TRACE}; return f && f.list === 1 ? f : null; })()`, 20000,
      'act 1 to start');
    assert.equal(act.pos, 0);
    // The first key started the music waiting since the title and had the
    // effects decoded; the menu's choice sounded.
    const audio = await page.evaluate('audioCalls');
    assert.ok(audio.resume >= 1 && audio.music >= 1 && audio.effects >= 1 && audio.decodes >= 1, JSON.stringify(audio));

    // Let the act settle, then hold the right arrow through the real input path.
    await page.waitFor(`kestal.steps > ${act.step + 30}`, 10000);
    const before = await page.evaluate(LAST_TRACE);
    await page.key('down', 'ArrowRight');
    const moved = await page.waitFor(`(() => { const f = ${LAST_TRACE}; return f.x > ${before.x} + (160 << 16) ? f : null; })()`,
      20000, 'the player to run 160 pixels right');
    await page.screenshot(artefact('keys-running.png'));
    await page.key('up', 'ArrowRight');
    assert.ok(moved.speed > 0, `running right has a positive speed (${moved.speed})`);

    // Let go, the player slows to a stop rather than running on.
    const stopped = await page.waitFor(`(() => { const f = ${LAST_TRACE}; return f.step > ${moved.step} && f.speed === 0 ? f : null; })()`,
      20000, 'the player to stop after the key is let go');

    // The gamepad's d-pad right (standard button 15) runs the player on.
    await page.evaluate('fakePad.buttons[15].pressed = true');
    await page.waitFor(`(() => { const f = ${LAST_TRACE}; return f.x > ${stopped.x} + (160 << 16); })()`, 20000,
      'the player to run 160 pixels right on the gamepad');
    await page.evaluate('fakePad.buttons[15].pressed = false');
  } finally {
    await browser.close();
    await server.close();
  }
});
