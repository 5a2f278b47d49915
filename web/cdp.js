'use strict';
// A small client of the Chrome DevTools Protocol: starts a headless Chromium on a throwaway
// profile, opens pages in tabs, and gives their console, errors, script evaluation and screenshots.
// Used by the browser check of the web build (web/browser-check.js).

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function waitForFile(file, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try {
      const text = fs.readFileSync(file, 'utf8');
      if (text.includes('\n')) return text;
    } catch (e) {
      if (e.code !== 'ENOENT') throw e;
    }
    await sleep(50);
  }
  throw new Error(`Chromium did not start within ${ms / 1000} s (no ${path.basename(file)})`);
}

class Browser {
  // `profile`: a profile folder of the caller's, kept when the browser closes (a second launch
  // on it finds the first's storage); without one a throwaway folder is made and removed.
  static async launch({ chromium = process.env.CHROMIUM || 'chromium', width = 450, height = 800, profile = null } = {}) {
    const ownProfile = !profile;
    if (ownProfile) profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bendshot-chromium-'));
    // a DevTools port left by a browser that was killed would be read as this one's
    fs.rmSync(path.join(profile, 'DevToolsActivePort'), { force: true });
    const args = [
      '--headless=new', '--no-sandbox', '--no-first-run', '--no-default-browser-check',
      // WebGL 2 without a GPU: ANGLE on SwiftShader, Chromium's software renderer
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      `--window-size=${width},${height}`, `--user-data-dir=${profile}`,
      '--remote-debugging-port=0', 'about:blank',
    ];
    // in a process group of its own, so that closing ends its helper processes too
    const child = spawn(chromium, args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    let stderr = '';
    child.stderr.on('data', d => { stderr += d; });
    const exited = new Promise(resolve => child.on('exit', resolve));
    // a program that is not there or cannot run never exits: it fails to start
    const unstartable = new Promise((_, reject) => child.on('error', e => reject(new Error(`cannot run ${chromium}: ${e.message}`))));
    let port;
    try {
      port = (await Promise.race([
        waitForFile(path.join(profile, 'DevToolsActivePort'), 30000),
        exited.then(code => { throw new Error(`Chromium exited (${code}): ${stderr.slice(-2000)}`); }),
        unstartable,
      ])).split('\n')[0];
    } catch (e) {
      killGroup(child, 'SIGKILL');
      if (ownProfile) removeProfile(profile);
      throw e;
    }
    const browser = new Browser(child, ownProfile ? profile : null, exited, port);
    // a check stopped midway (a signal, a test's time limit) takes its browser with it
    browser.onExit = () => { killGroup(child, 'SIGKILL'); if (ownProfile) removeProfile(profile); };
    process.on('exit', browser.onExit);
    const targets = await httpJson('GET', `http://127.0.0.1:${port}/json/list`);
    browser.tab = await Tab.connect(targets.find(t => t.type === 'page').webSocketDebuggerUrl);
    return browser;
  }

  constructor(child, profile, exited, port) {
    this.child = child;
    this.profile = profile;  // removed on close; null for the caller's own
    this.exited = exited;
    this.port = port;
    this.tabs = [];
  }

  // Another tab of the same browser (the same profile, so the same storage and locks).
  async newTab() {
    const target = await httpJson('PUT', `http://127.0.0.1:${this.port}/json/new?about:blank`);
    const tab = await Tab.connect(target.webSocketDebuggerUrl);
    this.tabs.push(tab);
    return tab;
  }

  async close() {
    process.off('exit', this.onExit);
    for (const tab of [this.tab, ...this.tabs]) tab.close();
    killGroup(this.child, 'SIGTERM');
    const killer = setTimeout(() => killGroup(this.child, 'SIGKILL'), 5000);
    await this.exited;
    clearTimeout(killer);
    await sleep(200);  // its helpers leave after the browser itself
    killGroup(this.child, 'SIGKILL');
    if (this.profile) removeProfile(this.profile);
  }

  // The browser process dies at once (SIGKILL), as in a crash or a phone's low-memory kill: it
  // writes nothing more. Its helpers follow; a throwaway profile is removed.
  async kill() {
    process.off('exit', this.onExit);
    for (const tab of [this.tab, ...this.tabs]) tab.close();
    process.kill(this.child.pid, 'SIGKILL');
    await this.exited;
    await sleep(200);
    killGroup(this.child, 'SIGKILL');
    if (this.profile) removeProfile(this.profile);
  }
}

// One page's session: its console and errors, navigation, script evaluation, input, screenshots.
class Tab {
  static async connect(url) {
    const tab = new Tab();
    await tab.connect(url);
    return tab;
  }

  constructor() {
    this.nextId = 1;
    this.pending = new Map();
    this.console = [];  // every console line and uncaught error, in order
    this.listeners = [];
  }

  connect(url) {
    return new Promise((resolve, reject) => {
      this.ws = new WebSocket(url, { perMessageDeflate: false, maxPayload: 256 * 1024 * 1024 });
      this.ws.on('open', resolve);
      this.ws.on('error', reject);
      this.ws.on('message', data => this.onMessage(JSON.parse(data)));
      // a browser that went away answers nothing more: its callers hear so instead of waiting on
      this.ws.on('close', () => {
        for (const waiter of this.pending.values()) waiter.reject(new Error(`${waiter.method}: the browser has gone`));
        this.pending.clear();
      });
    });
  }

  onMessage(message) {
    if (message.id !== undefined) {
      const waiter = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiter) return;
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
      return;
    }
    if (message.method === 'Runtime.consoleAPICalled') {
      const text = message.params.args.map(a => a.value !== undefined ? String(a.value) : a.description || '').join(' ');
      this.console.push(`${message.params.type}: ${text}`);
    } else if (message.method === 'Runtime.exceptionThrown') {
      const d = message.params.exceptionDetails;
      this.console.push(`exception: ${d.exception ? d.exception.description : d.text}`);
    } else if (message.method === 'Log.entryAdded') {
      this.console.push(`${message.params.entry.level}: ${message.params.entry.text}`);
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      if (this.ws.readyState !== WebSocket.OPEN) return reject(new Error(`${method}: the browser has gone`));
      this.pending.set(id, { resolve, reject, method });
      this.ws.send(JSON.stringify({ id, method, params }));
    });
  }

  async open(url) {
    await this.send('Runtime.enable');
    await this.send('Log.enable');
    await this.send('Page.enable');
    const loaded = new Promise(resolve => {
      const listener = m => { if (m.method === 'Page.loadEventFired') resolve(); };
      this.listeners.push(listener);
    });
    await this.send('Page.navigate', { url });
    await loaded;
  }

  // The value of a JavaScript expression in the page (awaited when it is a promise).
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text}`);
    return r.result.value;
  }

  async screenshot(file) {
    const r = await this.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(file, Buffer.from(r.data, 'base64'));
  }

  close() {
    try { this.ws.close(); } catch (e) { /* already closed */ }
  }
}

function killGroup(child, signal) {
  if (!child.pid) return;  // it never started
  try {
    process.kill(-child.pid, signal);
  } catch (e) {
    if (e.code !== 'ESRCH') throw e;  // all gone already
  }
}

function removeProfile(profile) {
  try {
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10 });
  } catch (e) {
    console.warn(`cdp: the browser profile ${profile} stays behind: ${e.message}`);
  }
}

function httpJson(method, url) {
  return new Promise((resolve, reject) => {
    require('http').request(url, { method }, res => {
      let body = '';
      res.on('data', d => { body += d; });
      res.on('end', () => {
        try { resolve(JSON.parse(body)); } catch (e) { reject(new Error(`${method} ${url}: ${body.slice(0, 200)}`)); }
      });
    }).on('error', reject).end();
  });
}

module.exports = { Browser, Tab, sleep };
