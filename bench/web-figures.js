'use strict';
// The page's figures in headless Chromium (WebGL 2 on SwiftShader), in one run:
//   - load: from the navigation to the end of the first frame of the main menu, empty cache;
//   - transfer: what each part of the page weighs as served (brotli/gzip copies), and in all;
//   - frame cost: the time the game spends in each frame callback at 540x960, menu and level;
//   - WebGL errors in the console;
//   - saves: trials that SIGKILL the browser at a random moment of a played level, then look at
//     what IndexedDB kept and start the game again on it; and how long a commit takes to reach
//     IndexedDB.
//   NODE_PATH=/usr/share/nodejs node bench/web-figures.js [SITE]
// LOADS (default 5) page loads, TRIALS (default 20) kill trials (0 leaves that half out), SEED
// for the kill moments.

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser, sleep } = require('../web/cdp');
const { serve } = require('../web/serve');

const site = process.argv[2] || 'build/web/site';
const kWidth = 540, kHeight = 960;
const kWaitMs = 120000;

function count(name, fallback) {
  const v = process.env[name] === undefined ? fallback : Number(process.env[name]);
  if (!Number.isInteger(v) || v < 0) throw new Error(`${name} must be a whole number, not "${process.env[name]}"`);
  return v;
}

const quantile = (values, q) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const median = values => quantile(values, 0.5);
const ms = v => `${v.toFixed(1)} ms`;
// VERBOSE=1: each step of a run on stderr, for a run that seems to stand still
const step = process.env.VERBOSE ? what => console.error(`    ${new Date().toISOString()} ${what}`) : () => {};

// Measures from inside the page, installed before its own script runs:
// - the frame cost: from the start of a frame callback to the game's next request for one (the
//   game's frame loop asks for a frame as it goes to sleep, and only then);
// - every write-through of the save folder the game asks for (the page's `bendshotSave`): when,
//   and when the write reached IndexedDB;
// - each state of the store's files in memory, looked at on every write-through and whenever the
//   watcher of a kill trial asks, so a commit the game never writes through is seen as well.
const kHook = `(() => {
  const raf = window.requestAnimationFrame.bind(window);
  let started = null;
  window.figures = { frames: [], commits: [] };
  window.requestAnimationFrame = callback => {
    const now = performance.now();
    if (started !== null) {
      figures.frames.push({ end: performance.timeOrigin + now, cost: now - started });
      started = null;
    }
    return raf(time => { started = performance.now(); callback(time); });
  };
  const storeFiles = () => {
    const files = {};
    for (const name of ['prefs.sqlite3', 'prefs.sqlite3-wal']) {
      try { files[name] = btoa(Array.from(Module.FS.readFile('/data/' + name), c => String.fromCharCode(c)).join('')); }
      catch (e) { /* not there */ }
    }
    return files;
  };
  // Each new state of the store's files in the page's memory, with when it was first seen.
  figures.states = [];
  let last = null;
  figures.look = () => {
    if (typeof Module === 'undefined' || !Module.FS) return;
    const files = storeFiles(), key = JSON.stringify(files);
    if (key !== last) {
      last = key;
      figures.states.push({ at: Date.now(), files });
    }
  };
  // What the page read back from IndexedDB at its start, before the game opened the store: the
  // page's Module gets a step before its own, which wraps the file system's sync. (Emscripten
  // runs the preRun steps last first: the one pushed at the end runs before the page's.)
  let module = null;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get() { return module; },
    set(m) {
      if (m && m !== module && Array.isArray(m.preRun)) {
        m.preRun.push(() => {
          const sync = m.FS.syncfs.bind(m.FS);
          m.FS.syncfs = (populate, done) => sync(populate, err => {
            if (populate === true) figures.kept = storeFiles();
            done(err);
          });
        });
      }
      module = m;
    },
  });
  let writer = null;
  Object.defineProperty(window, 'bendshotSave', {
    set(f) { writer = f; },
    get() {
      return () => {
        figures.look();
        const commit = { at: Date.now(), reached: null };
        figures.commits.push(commit);
        const t = performance.now();
        return writer().then(() => { commit.reached = performance.now() - t; });
      };
    },
  });
})()`;

class Page {
  constructor(browser) {
    this.browser = browser;
    this.tab = browser.tab;
  }

  static async open(url, options = {}) {
    const browser = await Browser.launch({ width: kWidth, height: kHeight, ...options });
    const page = new Page(browser);
    const tab = page.tab;
    await tab.send('Emulation.setDeviceMetricsOverride', { width: kWidth, height: kHeight, deviceScaleFactor: 1, mobile: false });
    await tab.send('Page.addScriptToEvaluateOnNewDocument', { source: kHook });
    await tab.send('Network.enable');
    await tab.send('Network.setCacheDisabled', { cacheDisabled: true });
    page.responses = new Map();
    tab.listeners.push(m => {
      if (m.method === 'Network.responseReceived') {
        page.responses.set(m.params.requestId, { url: m.params.response.url, encoding: m.params.response.headers['Content-Encoding'] || m.params.response.headers['content-encoding'] || '' });
      } else if (m.method === 'Network.loadingFinished' && page.responses.has(m.params.requestId)) {
        page.responses.get(m.params.requestId).bytes = m.params.encodedDataLength;
      }
    });
    await tab.open(url);
    return page;
  }

  async until(what, test, ms = kWaitMs) {
    const end = Date.now() + ms;
    for (;;) {
      const failed = await this.tab.evaluate(`document.getElementById('loading').style.display === 'flex' && document.getElementById('message').textContent`);
      if (failed) throw new Error(`waiting for ${what}, the page shows: ${failed}`);
      if (await test()) return;
      if (Date.now() > end) {
        const shot = path.join(os.tmpdir(), `web-figures-${Date.now()}.png`);
        await this.tab.screenshot(shot).catch(() => {});
        // whether the game still draws: a frozen frame loop and a screen that ignores taps differ
        const frames = async () => this.tab.evaluate('figures.frames.length').catch(() => NaN);
        const before = await frames();
        await sleep(1000);
        throw new Error(`gave up after ${ms / 1000} s waiting for ${what} (the page as it was: ${shot}; ` +
                        `${(await frames()) - before} frames drawn in the last second)`);
      }
      await sleep(100);
    }
  }

  // The analytics events the game has written, with their times.
  async events() {
    return this.tab.evaluate(`(() => {
      if (typeof Module === 'undefined' || !Module.FS) return [];
      let names = [];
      try { names = Module.FS.readdir('/data').filter(n => /^analytics-.*\\.jsonl$/.test(n)); } catch (e) { return []; }
      const out = [];
      for (const n of names) {
        for (const line of Module.FS.readFile('/data/' + n, { encoding: 'utf8' }).split('\\n')) {
          try { const e = JSON.parse(line); if (e.name) out.push({ name: e.name, at: Date.parse(e.time) }); } catch (e) { /* a half-written line */ }
        }
      }
      return out;
    })()`);
  }

  // The first `name` event the game writes at or after `since` (ms since the epoch).
  async waitForEvent(name, since = 0) {
    let found = null;
    await this.until(`the game's ${name}`, async () => { found = (await this.events()).find(e => e.name === name && e.at >= since); return found; });
    return found;
  }

  // A tap at a point of the canvas given as fractions of its size. The finger stays down for two
  // of the game's frames, as the headless taps do: on a loaded machine a frame outlasts any fixed
  // pause, and a press and release inside one frame is no tap to the game.
  async tap(fx, fy) {
    const box = await this.tab.evaluate(`(() => { const r = canvas.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; })()`);
    const x = box.x + fx * box.w, y = box.y + fy * box.h;
    const mouse = (type, buttons) => this.tab.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons, clickCount: 1 });
    await mouse('mouseMoved', 0);
    const before = await this.tab.evaluate('figures.frames.length');
    await mouse('mousePressed', 1);
    const end = Date.now() + 2000;
    while (Date.now() < end && (await this.tab.evaluate('figures.frames.length')) < before + 2) await sleep(10);
    await mouse('mouseReleased', 0);
  }

  // From the first start's menu into level 1: "Don't Allow" on the notification prompt, PLAY.
  async startLevel() {
    await this.until('the notification prompt to be answered', async () => {
      await this.tap(0.307, 0.599);
      await sleep(400);
      return this.tab.evaluate(`(() => { try { return Module.FS.readFile('/data/bendshot.log', { encoding: 'utf8' }).includes('Push notifications allowed: False'); } catch (e) { return false; } })()`);
    });
    let started = null;
    await this.until('PLAY to start level 1', async () => {
      started = (await this.events()).find(e => e.name === 'V2_StartLevel_0');
      if (!started) await this.tap(0.5, 0.75);
      return started;
    });
    return started;
  }

  frames() { return this.tab.evaluate('figures.frames'); }

  webglErrors() {
    return this.tab.console.filter(line => /webgl|gl_invalid|gl error|context lost/i.test(line));
  }
}

// One visit with an empty cache: load time, transfer, frame costs, console.
async function pageRun(url) {
  const page = await Page.open(url);
  try {
    const menu = await page.waitForEvent('V2_MainScene');
    await page.until('a frame of the main menu', async () => (await page.frames()).some(f => f.end >= menu.at));
    const origin = await page.tab.evaluate('performance.timeOrigin');
    const frames0 = await page.frames();
    const firstMenuFrame = frames0.find(f => f.end >= menu.at);
    // where the time goes: the downloads, then the module's compile and start, then the game's
    // own loading (its loading bar) up to the menu
    const downloaded = await page.tab.evaluate(`Math.max(...performance.getEntriesByType('resource').map(e => e.responseEnd))`);
    const stages = { downloaded, firstFrame: frames0[0].end - origin, menu: firstMenuFrame.end - origin };
    await sleep(4000);
    const menuFrames = (await page.frames()).filter(f => f.end > firstMenuFrame.end);
    const level = await page.startLevel();
    // a tap every 3.5 s: a shot, and the next stage once it has flown
    for (let i = 0; i < 4; ++i) {
      await page.tap(0.5, 0.5);
      await sleep(3500);
    }
    const levelFrames = (await page.frames()).filter(f => f.end > level.at + 500 && f.end < level.at + 14000);
    await sleep(1500);
    const parts = {};
    for (const r of page.responses.values()) {
      const ext = path.extname(new URL(r.url).pathname).slice(1) || 'html';
      parts[ext] = parts[ext] || { bytes: 0, encodings: new Set() };
      parts[ext].bytes += r.bytes || 0;
      if (r.encoding) parts[ext].encodings.add(r.encoding);
    }
    const commits = await page.tab.evaluate('figures.commits.map(c => c.reached)');
    return {
      loadMs: firstMenuFrame.end - origin,
      stages,
      menuCosts: menuFrames.map(f => f.cost),
      levelCosts: levelFrames.map(f => f.cost),
      parts,
      webgl: page.webglErrors(),
      errors: page.tab.console.filter(line => /^(exception|error):/.test(line)),
      reached: commits.filter(v => v !== null),
      won: (await page.events()).some(e => e.name === 'V2_Win_0'),
    };
  } finally {
    await page.browser.close();
  }
}

// What the store's files hold, per snapshot, through Python's sqlite3 (the page's own SQLite
// files, as they were in memory or as IndexedDB kept them): the integrity check and every row.
function readStores(snapshots) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bendshot-stores-'));
  try {
    fs.writeFileSync(path.join(dir, 'in.json'), JSON.stringify(snapshots));
    const out = execFileSync('python3', ['-c', `
import base64, json, os, sqlite3, sys, tempfile
result = []
for files in json.load(open(sys.argv[1])):
    if 'prefs.sqlite3' not in files:
        result.append({'ok': 'no store file', 'rows': None}); continue
    d = tempfile.mkdtemp()
    for name, data in files.items():
        open(os.path.join(d, name), 'wb').write(base64.b64decode(data))
    try:
        db = sqlite3.connect(os.path.join(d, 'prefs.sqlite3'))
        ok = db.execute('PRAGMA integrity_check').fetchone()[0]
        tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
        rows = {}
        for t in tables:
            rows[t] = sorted(json.dumps(r) for r in db.execute(f'SELECT * FROM "{t}"'))
        db.close()
        result.append({'ok': ok, 'rows': rows})
    except sqlite3.Error as e:
        result.append({'ok': str(e), 'rows': None})
print(json.dumps(result))
`, path.join(dir, 'in.json')], { maxBuffer: 256 * 1024 * 1024 });
    return JSON.parse(out);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A random number generator with a seed, so a run's kill moments can be made again.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

// One kill trial: a first start plays level 1 with a tap every 3 s and is killed `after` ms
// into it; then what IndexedDB kept must be a state of the store no older than the last one the
// page held 200 ms or more before the kill, and the game must start again on it.
async function killTrial(url, after) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bendshot-kill-'));
  try {
    step('kill trial: the first start');
    const page = await Page.open(url, { profile });
    // taps only once the menu is there: taps during the start-up have been seen to leave the
    // game on its loading screen, or on a menu whose PLAY does not answer
    await page.waitForEvent('V2_MainScene');
    step('kill trial: into level 1');
    const level = await page.startLevel();
    step('kill trial: playing');
    let seen = [];
    let lookedAt = 0;
    let stop = false;
    // what the page had committed, looked at every 50 ms or so until the kill
    const watch = (async () => {
      while (!stop) {
        try {
          const more = await page.tab.evaluate(`(figures.look(), figures.states.slice(${seen.length}))`);
          seen = seen.concat(more);
          lookedAt = Date.now();
        } catch (e) {
          return;  // the browser is gone
        }
        await sleep(50);
      }
    })();
    const killAt = level.at + after;
    let nextTap = level.at + 1000;
    while (Date.now() < killAt) {
      if (Date.now() >= nextTap) {
        page.tap(0.5, 0.5).catch(() => {});
        nextTap += 3000;
      }
      await sleep(Math.max(0, Math.min(20, killAt - Date.now())));
    }
    const killed = Date.now();
    step('kill trial: SIGKILL');
    await page.browser.kill();
    stop = true;
    await watch;
    const due = seen.filter(c => c.at <= killed - 200);
    // the game starts again on what IndexedDB kept
    step('kill trial: starting again');
    const restartedAt = Date.now();
    const again = await Page.open(url, { profile });
    let kept, restarted;
    try {
      await again.waitForEvent('V2_MainScene', restartedAt);
      kept = (await again.tab.evaluate('figures.kept')) || {};
      const files = await again.tab.evaluate(`Module.FS.readdir('/data')`);
      const aside = files.filter(f => /prefs.*(damaged|corrupt|bad)/i.test(f));
      const log = await again.tab.evaluate(`Module.FS.readFile('/data/bendshot.log', { encoding: 'utf8' })`);
      restarted = aside.length ? `the store was moved aside (${aside.join(', ')})` : /progress will not be kept/i.test(log) ? 'the store could not be written' : 'ok';
    } finally {
      await again.browser.close();
    }
    step(`kill trial: the kept store and ${seen.length} states`);
    const [keptStore, ...snapshots] = readStores([kept, ...seen.map(c => c.files)]);
    const same = (a, b) => JSON.stringify(a.rows) === JSON.stringify(b.rows);
    // The kept store is one of the states the page committed no earlier than the last one due
    // (or a newer one the watcher had not seen yet); never an older one.
    const lastDue = due.length - 1;
    const matches = snapshots.map((s, i) => (same(s, keptStore) ? i : -1)).filter(i => i >= 0);
    let verdict = 'ok';
    if (keptStore.ok !== 'ok') verdict = `the kept store fails its check: ${keptStore.ok}`;
    else if (lastDue >= 0 && matches.length && Math.max(...matches) < lastDue) verdict = `lost commits: IndexedDB holds state ${Math.max(...matches) + 1} of ${seen.length}, ${due.length} were due`;
    else if (lastDue >= 0 && !matches.length && seen.length && lookedAt < killed - 200) verdict = 'unverified: the watcher fell behind';
    else if (lastDue >= 0 && !matches.length) verdict = 'lost commits: IndexedDB holds a state the page never committed';
    return { after, states: seen.length, due: due.length, verdict, restarted, changedInLevel: due.some(c => c.at > level.at) };
  } finally {
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10 });
  }
}

// The page loads' figures; the names of the targets they miss.
function report(runs) {
  const missed = [];
  const load = median(runs.map(r => r.loadMs));
  console.log(`load to the first frame of the main menu: median ${ms(load)} of ${runs.length} (min ${ms(Math.min(...runs.map(r => r.loadMs)))}, ` +
              `max ${ms(Math.max(...runs.map(r => r.loadMs)))}); target 3000 ms`);
  const parts = runs[0].parts;
  let total = 0;
  const sizes = Object.entries(parts).map(([ext, p]) => {
    total += p.bytes;
    return `${ext} ${(p.bytes / 1e6).toFixed(2)} MB${p.encodings.size ? ' (' + [...p.encodings].join('/') + ')' : ' (plain)'}`;
  });
  console.log(`transfer: ${(total / 1e6).toFixed(2)} MB in all: ${sizes.join(', ')}; target 8 MB`);
  const menuCosts = runs.flatMap(r => r.menuCosts), levelCosts = runs.flatMap(r => r.levelCosts);
  const all = menuCosts.concat(levelCosts);
  console.log(`frame cost at ${kWidth}x${kHeight}: median ${ms(median(all))} (p90 ${ms(quantile(all, 0.9))}) over ${all.length} frames; ` +
              `menu ${ms(median(menuCosts))}, level ${ms(median(levelCosts))} (p90 ${ms(quantile(levelCosts, 0.9))}); target 4 ms median`);
  const webgl = runs.flatMap(r => r.webgl), errors = runs.flatMap(r => r.errors);
  console.log(`WebGL errors in the console: ${webgl.length}${webgl.length ? ':\n    ' + [...new Set(webgl)].slice(0, 10).join('\n    ') : ''}`);
  if (errors.length) console.log(`other errors in the console: ${errors.length}:\n    ${[...new Set(errors)].slice(0, 10).join('\n    ')}`);
  if (load > 3000) missed.push('load');
  if (total > 8e6) missed.push('transfer');
  if (median(all) > 4) missed.push('frame cost');
  if (webgl.length) missed.push('WebGL errors');
  return missed;
}

function describeLoad() {
  const [one] = os.loadavg();
  return `load average ${one.toFixed(1)} on ${os.cpus().length} cores`;
}

async function main() {
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`web-figures: ${site}/index.html is not there: build the page first (make web)`);
    process.exit(2);
  }
  const loads = count('LOADS', 5), trials = count('TRIALS', 20), seed = count('SEED', 1 + Math.floor(Math.random() * 1e6));
  const server = await serve(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  let failed = false;
  try {
    console.log(`web-figures: ${describeLoad()} at the start; ${loads} page loads, ${trials} kill trials (SEED=${seed})`);
    const runs = [];
    for (let i = 0; i < loads; ++i) {
      const r = await pageRun(url);
      runs.push(r);
      console.log(`  load ${i + 1}: first menu frame at ${ms(r.loadMs)} (downloads done at ${ms(r.stages.downloaded)}, ` +
                  `the game's first frame at ${ms(r.stages.firstFrame)}), frame cost median ${ms(median(r.menuCosts))} in the menu, ` +
                  `${ms(median(r.levelCosts))} in level 1${r.won ? ' (won)' : ''}; ${describeLoad()}`);
    }
    const missed = loads ? report(runs) : [];

    const next = random(seed);
    const results = [];
    for (let i = 0; i < trials; ++i) {
      // from the level's start to past the win's commit (four taps, three seconds apart)
      const after = Math.round(500 + next() * 15000);
      let r;
      try {
        r = await killTrial(url, after);
      } catch (e) {
        r = { after, verdict: `the trial failed: ${e.message}`, restarted: '-', states: 0, due: 0 };
      }
      results.push(r);
      console.log(`  kill ${i + 1}: ${after} ms into level 1, ${r.states} states of the store, ${r.due} due: ${r.verdict}; restart: ${r.restarted}`);
    }
    const good = results.filter(r => r.verdict === 'ok' && r.restarted === 'ok').length;
    console.log(`saves: ${good} of ${trials} kill trials kept every commit made 200 ms or more before the kill and started again on the store ` +
                `(${results.filter(r => r.changedInLevel).length} were killed after a commit of the level was due)`);
    const reached = runs.flatMap(r => r.reached).concat(results.flatMap(r => r.reached || []));
    if (reached.length) console.log(`a commit reaches IndexedDB in: median ${ms(median(reached))}, p90 ${ms(quantile(reached, 0.9))}, max ${ms(Math.max(...reached))} (${reached.length} commits)`);
    if (good < trials) missed.push('saves');
    failed = missed.length > 0;
    console.log(`web-figures: ${describeLoad()} at the end; ${failed ? 'missed: ' + missed.join(', ') : 'every target met'}`);
  } finally {
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch(e => {
  console.error('web-figures: FAILED: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
