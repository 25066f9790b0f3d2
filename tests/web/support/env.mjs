// Where the web tests find the builds, and what they do when a piece is
// missing: skip on a developer's machine, fail in CI (CI set), where every
// piece must be there.

import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { findChromium } from './browser.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const buildDir = resolve(process.env.KESTAL_BUILD_DIR || join(root, 'build'));
export const siteDir = resolve(process.env.KESTAL_WEB_SITE || join(root, 'build-web/site'));
export const artefactDir = resolve(process.env.KESTAL_WEB_ARTEFACTS || join(root, 'build-web/test-artefacts'));
export const replayFile = join(root, 'demo/replays/acts.txt');

// Returns false (after skipping the test) when the browser or the web build
// is missing outside CI; throws in CI.
export function haveWebPieces(t) {
  const missing = [];
  if (!findChromium()) missing.push('chromium is not installed (scripts/install-deps.sh)');
  if (!existsSync(join(siteDir, 'kestal.wasm'))) missing.push(`the web build is missing in ${siteDir} (scripts/build-web.sh)`);
  if (!existsSync(join(buildDir, 'kestal')) || !existsSync(join(buildDir, 'demo/Data.bin'))) {
    missing.push(`the native build is missing in ${buildDir} (scripts/build.sh)`);
  }
  if (!missing.length) return true;
  if (process.env.CI) throw new Error(missing.join('; '));
  t.skip(missing.join('; '));
  return false;
}

export function artefact(name) {
  mkdirSync(artefactDir, { recursive: true });
  return join(artefactDir, name);
}

// Logic steps the demo's replay holds buttons for, plus a second to settle.
export function replaySteps() {
  return readFileSync(replayFile, 'utf8').split('\n')
    .filter((line) => line.trim() && !line.trim().startsWith('#'))
    .reduce((sum, line) => sum + parseInt(line, 10), 0) + 60;
}
