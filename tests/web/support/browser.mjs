// Headless Chromium for the web tests and the web benchmark, driven over the
// DevTools protocol through a pipe (no port, no npm package): launch, open a
// page, evaluate, press keys, take screenshots.

import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// The browser on PATH, or null.
export function findChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      const path = execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
      if (path) return path;
    } catch (error) {
      // not this one
    }
  }
  return null;
}

export class Browser {
  // options.prefix: words run before the browser (e.g. ['taskset', '-c', '0']).
  static async launch(options = {}) {
    const executable = findChromium();
    if (!executable) throw new Error('no chromium on PATH');
    const profile = mkdtempSync(join(tmpdir(), 'kestal-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`, '--remote-debugging-pipe', '--window-size=1024,768',
    ];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    args.push('about:blank');
    const prefix = options.prefix || [];
    const command = prefix.length ? prefix[0] : executable;
    const commandArgs = prefix.length ? [...prefix.slice(1), executable, ...args] : args;
    const child = spawn(command, commandArgs, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: false });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = new Map(); // sessionId -> [(method, params)]
    this.stderr = '';
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    child.stderr.on('data', (data) => { this.stderr = (this.stderr + data).slice(-4000); });
    let pending = '';
    child.stdio[4].on('data', (data) => {
      pending += data.toString('utf8');
      let end;
      while ((end = pending.indexOf('\0')) >= 0) {
        const message = JSON.parse(pending.slice(0, end));
        pending = pending.slice(end + 1);
        this.dispatch(message);
      }
    });
    this.exited.then(() => {
      for (const { reject } of this.waiting.values()) reject(new Error('chromium exited: ' + this.stderr));
      this.waiting.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiter = this.waiting.get(message.id);
      if (!waiter) return;
      this.waiting.delete(message.id);
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
      return;
    }
    for (const listener of this.listeners.get(message.sessionId || '') || []) listener(message.method, message.params);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  on(sessionId, listener) {
    if (!this.listeners.has(sessionId)) this.listeners.set(sessionId, []);
    this.listeners.get(sessionId).push(listener);
  }

  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((resolve) => setTimeout(resolve, 3000))]);
    } catch (error) {
      // already gone
    }
    const killer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(killer);
    rmSync(this.profile, { recursive: true, force: true });
  }
}

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = []; // console lines and uncaught errors, for failure messages
    browser.on(sessionId, (method, params) => {
      if (method === 'Runtime.consoleAPICalled') {
        this.console.push(params.type + ': ' + params.args.map((a) => a.value ?? a.description ?? '').join(' '));
      } else if (method === 'Runtime.exceptionThrown') {
        const details = params.exceptionDetails;
        this.console.push('exception: ' + (details.exception?.description || details.text));
      } else if (method === 'Page.loadEventFired' && this.onLoad) {
        this.onLoad();
      }
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  // Runs source in every document this page opens, before the page's scripts.
  addInitScript(source) { return this.send('Page.addScriptToEvaluateOnNewDocument', { source }); }

  async goto(url) {
    const loaded = new Promise((resolve) => { this.onLoad = resolve; });
    const result = await this.send('Page.navigate', { url });
    if (result.errorText) throw new Error(`cannot open ${url}: ${result.errorText}`);
    await loaded;
  }

  // The value of a JavaScript expression in the page (promises are awaited).
  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) {
      throw new Error('in page: ' + (result.exceptionDetails.exception?.description || result.exceptionDetails.text));
    }
    return result.result.value;
  }

  // Polls until the expression is truthy; returns its value.
  async waitFor(expression, timeoutMs, what) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > deadline) {
        throw new Error(`timed out after ${timeoutMs} ms waiting for ${what || expression}\n` + this.console.join('\n'));
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // key: a DOM key code ('ArrowRight', 'KeyZ', 'Enter', 'F6').
  async key(type, code) {
    const keys = { ArrowUp: 38, ArrowDown: 40, ArrowLeft: 37, ArrowRight: 39, Enter: 13, KeyZ: 90, KeyX: 88, KeyC: 67,
                   Backspace: 8, F6: 117, F7: 118 };
    const named = { ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown', ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight', Enter: 'Enter',
                    Backspace: 'Backspace', F6: 'F6', F7: 'F7' };
    await this.send('Input.dispatchKeyEvent', {
      type: type === 'down' ? 'keyDown' : 'keyUp',
      code,
      key: named[code] || code.replace(/^Key/, '').toLowerCase(),
      windowsVirtualKeyCode: keys[code] || 0,
    });
  }

  async screenshot(path) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(path, Buffer.from(data, 'base64'));
  }
}
