// The web player against the native one on one core: logic steps per second
// uncapped (the demo's replay, with and without frame hashes) in headless
// Chromium and in `kestal --headless`, the time from opening the page to its
// first frame, and the site's size compressed with gzip.
//
//   node bench/web_bench.mjs [--build build] [--site build-web/site] [--core 0] [--runs 3]
//
// Needs scripts/build.sh and scripts/build-web.sh first.

import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { Browser } from '../tests/web/support/browser.mjs';
import { serve } from '../tests/web/support/server.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const option = (name, fallback) => {
  const at = process.argv.indexOf('--' + name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const build = resolve(option('build', join(root, 'build')));
const site = resolve(option('site', join(root, 'build-web/site')));
const core = option('core', '0');
const runs = Number(option('runs', '3'));
const replay = join(root, 'demo/replays/acts.txt');
const pin = ['taskset', '-c', core];

// Steps the replay holds buttons for, plus a second to settle (as demo_test).
const steps = readFileSync(replay, 'utf8').split('\n')
  .filter((line) => line.trim() && !line.startsWith('#'))
  .reduce((sum, line) => sum + parseInt(line, 10), 0) + 60;

function best(values, higherIsBetter) {
  return values.reduce((a, b) => (higherIsBetter ? Math.max(a, b) : Math.min(a, b)));
}

function nativeStepsPerSecond(hash) {
  const home = mkdtempSync(join(tmpdir(), 'kestal-bench-'));
  copyFileSync(join(build, 'demo/Data.bin'), join(home, 'Data.bin'));
  const args = [...pin.slice(1), join(build, 'kestal'), '--game', join(build, 'demo'), '--home', home,
    '--headless', '--input', replay, '--frames', String(steps)];
  if (hash) args.push('--hash', join(home, 'hash.txt'));
  const results = [];
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    const run = spawnSync(pin[0], args, { stdio: 'ignore' });
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    if (run.status !== 0) throw new Error('kestal failed');
    results.push(steps / seconds);
  }
  rmSync(home, { recursive: true, force: true });
  return best(results, true);
}

// Steps per second between the first report of progress and the end, as the
// page itself sees the time.
const MEASURE_RUN = `new Promise((resolve) => {
  let startTime = null, startSteps = 0;
  const poll = () => {
    const k = window.kestal;
    if (k && k.error) { resolve({ error: k.error }); return; }
    if (k && k.steps > 0 && startTime === null) { startTime = performance.now(); startSteps = k.steps; }
    if (k && k.done) { resolve({ steps: k.steps - startSteps, ms: performance.now() - startTime }); return; }
    setTimeout(poll, 0);
  };
  poll();
})`;

async function browserStepsPerSecond(server, hash) {
  const results = [];
  for (let i = 0; i < runs; ++i) {
    const browser = await Browser.launch({ prefix: pin });
    try {
      const page = await browser.newPage();
      await page.goto(`${server.url}/?input=replays/acts.txt&uncapped=1&frames=${steps}${hash ? '&hash=1' : ''}`);
      const result = await page.evaluate(MEASURE_RUN);
      if (result.error) throw new Error(result.error);
      results.push(result.steps / (result.ms / 1000));
    } finally {
      await browser.close();
    }
  }
  return best(results, true);
}

async function firstFrameMs(server) {
  const results = [];
  for (let i = 0; i < runs; ++i) {
    // A fresh browser each time: nothing of the site is cached.
    const browser = await Browser.launch({ prefix: pin });
    try {
      const page = await browser.newPage();
      await page.goto(`${server.url}/`);
      const ms = await page.waitFor(`(performance.getEntriesByName('kestal-first-frame')[0] || {}).startTime`, 30000,
        'the first frame');
      results.push(ms);
    } finally {
      await browser.close();
    }
  }
  results.sort((a, b) => a - b);
  return results[Math.floor(results.length / 2)];
}

function siteSizes() {
  const sizes = {};
  for (const name of readdirSync(site)) {
    const bytes = readFileSync(join(site, name));
    sizes[name] = { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  }
  return sizes;
}

const server = await serve({ '/': site, '/replays/': join(root, 'demo/replays') });
try {
  const cpu = execFileSync('sh', ['-c', "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], { encoding: 'utf8' }).trim();
  console.log(`web bench: ${steps} logic steps of the demo's replay, pinned to core ${core} (${cpu}), best of ${runs}`);
  const nativePlain = nativeStepsPerSecond(false);
  const webPlain = await browserStepsPerSecond(server, false);
  const nativeHash = nativeStepsPerSecond(true);
  const webHash = await browserStepsPerSecond(server, true);
  console.log(`steps/s uncapped           native ${nativePlain.toFixed(0).padStart(6)}   chromium ${webPlain.toFixed(0).padStart(6)}   (${(100 * webPlain / nativePlain).toFixed(0)}%)`);
  console.log(`steps/s uncapped, hashing  native ${nativeHash.toFixed(0).padStart(6)}   chromium ${webHash.toFixed(0).padStart(6)}   (${(100 * webHash / nativeHash).toFixed(0)}%)`);
  console.log(`page load to first frame   ${(await firstFrameMs(server)).toFixed(0)} ms (median, fresh browser each time)`);
  const sizes = siteSizes();
  let engine = { raw: 0, gzip: 0 };
  for (const name of ['kestal.js', 'kestal.wasm']) {
    engine.raw += sizes[name].raw;
    engine.gzip += sizes[name].gzip;
  }
  console.log(`engine + loader            ${(engine.raw / 1024).toFixed(0)} KiB, ${(engine.gzip / 1024).toFixed(0)} KiB with gzip -9`);
  for (const [name, size] of Object.entries(sizes)) {
    console.log(`  ${name.padEnd(16)} ${String(size.raw).padStart(8)} bytes  ${String(size.gzip).padStart(8)} gzip`);
  }
} finally {
  await server.close();
}
