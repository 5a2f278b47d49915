'use strict';
// The page in a real browser (headless Chromium, WebGL 2 on SwiftShader), played as a person on a
// phone plays it, with the game's trace read from the page:
//   - the menu is drawn; touches answer the notification prompt, press PLAY and win the tutorial;
//     the back gesture declines the offer after it and the win panel leads to the menu, level 2;
//     the trace tells the same screens, scenes and level events as the headless game's;
//   - a promo code is redeemed against the real promo service on another origin (CORS);
//   - a reload brings back the level, the gold and the owned items from IndexedDB; a second tab
//     refuses to play;
//   - faults, on a second origin (its own IndexedDB): no WebGL 2 or no IndexedDB says so; a promo
//     service that does not answer this origin is a network error that changes nothing; Escape
//     works as the back key; a browser that cannot store says progress will not be kept and the
//     game goes on; a damaged store is kept aside and the game starts anew;
//   - no WebGL error or page exception in any tab's console.
// Screenshots of the menu, the level and the store are checked for their colours and kept in
// $BENDSHOT_SCREENSHOT_DIR (or OUT; else a temporary folder that is removed).
//
//   node web/browser-check.js SITE [OUT] --game PROGRAM --promo-server PROGRAM --tools PROGRAM
// SITE is build/web/site; the programs are bendshot, bendshot-promo-server and bendshot-tools of a
// desktop build. NODE_PATH must reach Debian's node modules (/usr/share/nodejs) for `ws`.

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync, spawn } = require('child_process');
const { Browser, sleep } = require('./cdp');
const { serve } = require('./serve');

// SwiftShader on a small machine draws a frame in tens of milliseconds and the download is local,
// but the first compile of the module can take long on two cores.
const kLoadMs = 180000;
const kStepMs = 60000;

// The RGB of a pixel of a PNG screenshot (8-bit RGB or RGBA, not interlaced, as Chromium writes).
function pngPixels(buffer) {
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (let at = 8; at < buffer.length;) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error('screenshot PNG of an unexpected kind');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const pixelAt = (fx, fy) => {
    const i = Math.floor(fy * (height - 1)) * stride + Math.floor(fx * (width - 1)) * channels;
    return [pixels[i], pixels[i + 1], pixels[i + 2]];
  };
  // how many different colours the picture has: a lit 3D scene has hundreds, a flat one few
  pixelAt.distinctColours = () => {
    const seen = new Set();
    for (let i = 0; i + 2 < pixels.length; i += channels) seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    return seen.size;
  };
  return pixelAt;
}

// Close to a colour given as 0..1 fractions, allowing for the sprites' light shading (as the
// window tests allow).
const near = (want, tolerance = 0.3) => ([r, g, b]) =>
  Math.abs(r / 255 - want[0]) + Math.abs(g / 255 - want[1]) + Math.abs(b / 255 - want[2]) < tolerance;
const expect = (ok, what) => { if (!ok) throw new Error(what); };
const isPlayGreen = near([0.3, 0.8, 0.35]);
const isPromptWhite = ([r, g, b]) => r > 225 && g > 225 && b > 225;
const isStoreBlue = near([0.25, 0.55, 0.95]);
const isGoldButton = near([0.98, 0.76, 0.18]);
const isStoreBackground = near([0.08, 0.1, 0.22]);
const isCurrentCard = near([0.98, 0.58, 0.14]);
const isLockedCard = near([0.42, 0.42, 0.43]);
const isOwnedCard = near([0.98, 0.96, 0.9]);

// Where the page's buttons are, as fractions of the canvas (the layout is portrait 9:16).
const at = {
  dontAllow: [0.307, 0.599],
  play: [0.5, 0.75],
  promo: [0.5, 0.865],
  store: [0.129, 0.135],
  centre: [0.5, 0.5],
  goMainMenu: [0.5, 0.823],
  promoField: [0.5, 0.4375],
  redeem: [0.5, 0.5875],
  promoClose: [0.5, 0.66],
  rewardClose: [0.5, 0.62],
  storeBack: [0.5, 0.844],
};

class Check {
  constructor(tab, out, name) {
    this.b = tab;
    this.out = out;
    this.name = name;
    this.step = 0;
  }

  async shot(what) {
    const file = path.join(this.out, `${this.name}-${String(++this.step).padStart(2, '0')}-${what}.png`);
    await this.b.screenshot(file);
    return pngPixels(fs.readFileSync(file));
  }

  // A file of the page's memory as text ('' when it is not there yet).
  readText(file) {
    return this.b.evaluate(`(() => { try { return Module.FS.readFile(${JSON.stringify(file)}, {encoding: 'utf8'}); }
                                      catch (e) { return ''; } })()`);
  }

  dataFile(name) { return this.readText('/data/' + name); }

  // The game's trace (the page was opened with ?trace), one object a line.
  async trace() {
    return (await this.readText('/trace.jsonl')).split('\n').filter(Boolean).map(line => JSON.parse(line));
  }

  async analytics() {
    const names = await this.b.evaluate(`Module.FS.readdir('/data').filter(n => /^analytics-.*\\.jsonl$/.test(n))`);
    let text = '';
    for (const n of names) text += await this.dataFile(n);
    return text.split('\n').filter(Boolean).map(line => JSON.parse(line).name);
  }

  async until(what, ms, test) {
    const end = Date.now() + ms;
    for (;;) {
      if (await test()) return;
      if (Date.now() > end) throw new Error(`${this.name}: gave up after ${ms / 1000} s waiting for ${what}`);
      await sleep(200);
    }
  }

  // Waits for a trace line that has every field of `fields`; returns the count of trace lines
  // up to it, for a later wait that must come after it.
  async untilTrace(what, fields, { after = 0, ms = kStepMs } = {}) {
    let found = -1;
    const matches = line => Object.entries(fields).every(([k, v]) => line[k] === v);
    await this.until(what, ms, async () => {
      const lines = await this.trace();
      found = lines.findIndex((line, i) => i >= after && matches(line));
      return found >= 0;
    });
    return found + 1;
  }

  async shown(name, opts) { return this.untilTrace(`${name} to show`, { kind: 'ui', name, shown: true }, opts); }

  async canvasBox() {
    return this.b.evaluate(`(() => { const r = canvas.getBoundingClientRect();
                                      return {x: r.x, y: r.y, w: r.width, h: r.height}; })()`);
  }

  // A finger's tap at a point of the canvas given as fractions of its width and height.
  async tap([fx, fy]) {
    const box = await this.canvasBox();
    const point = { x: box.x + fx * box.w, y: box.y + fy * box.h };
    await this.b.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await sleep(80);
    await this.b.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await sleep(80);
  }

  // Keys as a keyboard types them, one character at a time.
  async type(text) {
    for (const ch of text) {
      await this.b.send('Input.dispatchKeyEvent', { type: 'keyDown', text: ch, key: ch, unmodifiedText: ch });
      await this.b.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
      await sleep(30);
    }
  }

  async pressEscape() {
    const key = { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27, nativeVirtualKeyCode: 27 };
    await this.b.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key });
    await sleep(100);
    await this.b.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  }

  // Opens the page and waits for the main menu's first frame.
  async load(url) {
    await this.b.open(url);
    await this.until('the game to start', kLoadMs, async () => {
      const failed = await this.b.evaluate(`document.getElementById('loading').style.display === 'flex'`);
      if (failed) throw new Error(`${this.name}: the page shows: ` + await this.message());
      return (await this.trace()).some(l => l.kind === 'ui' && l.name === 'StartPanel' && l.shown);
    });
  }

  message() { return this.b.evaluate(`document.getElementById('message').textContent`); }
  notice() {
    return this.b.evaluate(`(() => { const n = document.getElementById('notice');
                                      return n.style.display === 'block' ? n.textContent : ''; })()`);
  }

  // The save folder as the page holds it, copied into `folder` for the desktop's tools.
  async copyDataFolder(folder) {
    fs.rmSync(folder, { recursive: true, force: true });
    fs.mkdirSync(folder, { recursive: true });
    const files = await this.b.evaluate(`Module.FS.readdir('/data').filter(n => Module.FS.isFile(Module.FS.stat('/data/' + n).mode))
      .map(n => { const bytes = Module.FS.readFile('/data/' + n); let s = '';
                  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
                  return [n, btoa(s)]; })`);
    for (const [name, base64] of files) fs.writeFileSync(path.join(folder, name), Buffer.from(base64, 'base64'));
    return files.map(([name]) => name);
  }

  async savedGame(tools, folder) {
    await this.copyDataFolder(folder);
    return savedGame(tools, folder);
  }
}

// What the desktop's tools read from a save folder: the profile, and the level the menu shows
// (CurrentLevel counts from 0, the menu from 1).
function savedGame(tools, folder) {
  const profile = JSON.parse(execFileSync(tools, ['profile', '--data-dir', folder], { encoding: 'utf8' }));
  const prefs = execFileSync(tools, ['prefs', '--data-dir', folder], { encoding: 'utf8' });
  const level = /^"CurrentLevel"\tint\t(-?\d+)$/m.exec(prefs);
  return { gold: profile.gold, items: profile.items, menuLevel: level ? Number(level[1]) + 1 : 1 };
}

// The screens, scenes and level events of a trace, in order: what a person sees happen.
const story = lines => lines.filter(l => ['ui', 'scene', 'level'].includes(l.kind))
  .map(l => [l.kind, l.name, l.shown, l.event, l.side, l.stage, l.result].filter(v => v !== undefined).join(' '));

// The desktop game's headless trace of the taps the page is given, from the first start to the
// menu after the tutorial: the page must tell the same story.
function headlessStory(game, folder) {
  fs.mkdirSync(folder, { recursive: true });
  const tap = 'touch down 540 960\nframes 2\ntouch up\nwait 3\n';
  const script = 'until scene Main 10\nwait 1\npush deny\nwait 0.5\npress ButtonStartTheGame\nuntil scene InGame 10\nwait 1\n' +
                 tap.repeat(4) + 'wait 3\nkey back\nuntil shown WinPanel 10\npress ButtonGoMainMenu\nuntil scene Main 10\nwait 1\n';
  fs.writeFileSync(path.join(folder, 'script.txt'), script);
  const trace = path.join(folder, 'trace.jsonl');
  execFileSync(game, ['--headless', '--data-dir', path.join(folder, 'data'), '--script', path.join(folder, 'script.txt'), '--trace', trace], { stdio: 'ignore' });
  return story(fs.readFileSync(trace, 'utf8').split('\n').filter(Boolean).map(line => JSON.parse(line)));
}

// The promo service of a desktop build on a loopback port, with a campaign of 500 gold and skin3
// and three codes; `corsOrigin` is the one page origin it answers across origins (none: it
// answers none, as by default).
async function startPromoService(program, folder, corsOrigin) {
  fs.mkdirSync(folder, { recursive: true });
  const db = path.join(folder, 'promo.sqlite3');
  execFileSync(program, ['campaign', '--db', db, '--game', 'Bendshot', '--reward', 'gold:500', '--reward', 'item:skin3'], { stdio: 'ignore' });
  execFileSync(program, ['codes', '--db', db, '--game', 'Bendshot', '--count', '3', '--out', path.join(folder, 'codes.json')], { stdio: 'ignore' });
  const codes = [...fs.readFileSync(path.join(folder, 'codes.json'), 'utf8').matchAll(/"Pass":"([a-z0-9]+)"/g)].map(m => m[1]);
  const accessLog = path.join(folder, 'access.log');
  const args = ['serve', '--db', db, '--listen', '127.0.0.1:0', '--access-log', accessLog];
  if (corsOrigin) args.push('--cors-origin', corsOrigin);
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', d => {
      out += d;
      const m = /listening on (http:\/\/\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.on('exit', code => reject(new Error(`the promo service exited (${code}) before it listened`)));
  });
  const stopMidway = () => child.kill('SIGKILL');
  process.on('exit', stopMidway);
  return { url, codes, accessLog, stop: () => { process.off('exit', stopMidway); child.kill('SIGTERM'); } };
}

// A copy of the site in `folder`, served on a loopback port of its own (an origin of its own),
// whose page names the promo service given later to `name(url)` (the big files are links to the built ones).
async function serveCopy(site, folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  for (const name of fs.readdirSync(site))
    if (name !== 'index.html') fs.symlinkSync(path.resolve(site, name), path.join(folder, name));
  const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  const server = await serve(folder, 0);
  return {
    server,
    origin: `http://127.0.0.1:${server.address().port}`,
    name(serverUrl) {
      const named = page.replace('<meta name="bendshot-server-url" content="">', `<meta name="bendshot-server-url" content="${serverUrl}">`);
      if (named === page) throw new Error('index.html has no empty bendshot-server-url meta tag to fill in');
      fs.writeFileSync(path.join(folder, 'index.html'), named);
    },
  };
}

// The first start asks about notifications; a touch on "Don't Allow" answers it.
async function answerThePrompt(check) {
  await check.until('the notification prompt to take "Don\'t Allow"', kStepMs, async () => {
    await check.tap(at.dontAllow);
    await sleep(300);
    return (await check.trace()).some(l => l.kind === 'push' && l.what === 'answer' && l.allowed === false);
  });
  await sleep(300);  // the prompt's veil lifts
}

// Touches on PLAY and through the tutorial's four stages (a tap at the centre shoots along the
// rest curve, as the headless tests tap) to the offer after the win.
async function winTheTutorial(check) {
  let after = 0;
  await check.until('PLAY to start level 1', kStepMs, async () => {
    const lines = await check.trace();
    if (lines.some(l => l.kind === 'scene' && l.name === 'InGame')) return true;
    await check.tap(at.play);
    await sleep(500);
    return false;
  });
  after = await check.untilTrace('the tutorial to start', { kind: 'level', event: 'started', level: 0 });
  await sleep(500);
  const level = await check.shot('level');
  if (isPlayGreen(level(0.3, 0.78))) throw new Error(`${check.name}: level 1 started but the menu is still drawn`);
  if (level.distinctColours() < 500) throw new Error(`${check.name}: the level has ${level.distinctColours()} colours, not a lit board, ball, character and sky`);
  const [r, g, b] = level(0.5, 0.45);
  if (!(g > r && g > b && g > 100)) throw new Error(`${check.name}: the board's grass is not green in the level (${r}, ${g}, ${b})`);
  if (!isStoreBackground(level(0.5, 0.073))) throw new Error(`${check.name}: the level's progress bar is not drawn`);
  for (let stage = 0; stage < 4; ++stage) {
    await sleep(1000);  // the ball is ready again
    await check.tap(at.centre);
    after = await check.untilTrace(`the goal of stage ${stage}`, { kind: 'level', event: 'goal', side: 'player', stage }, { after });
  }
  after = await check.untilTrace('the tutorial won', { kind: 'level', event: 'ended', level: 0, result: 'win' }, { after });
  return check.shown('CollectMissedUI', { after });
}

async function theOfferAnswersTheBackKey(check, after, press, what) {
  await press();
  await check.untilTrace(`${what} to decline the offer after the win`, { kind: 'ui', name: 'CollectMissedUI', shown: false }, { after, ms: 15000 });
  return check.shown('WinPanel', { after });
}

async function mainFlow(browser, url, out, promo, programs, scratch) {
  const tools = programs.tools;
  const tab = browser.tab;
  const check = new Check(tab, out, 'play');
  await check.load(url);
  const prompt = await check.shot('prompt');
  if (!isPromptWhite(prompt(0.5, 0.45))) throw new Error('the notification prompt is not drawn over the menu');
  await answerThePrompt(check);
  const menu = await check.shot('menu');
  if (!isPlayGreen(menu(0.3, 0.78))) throw new Error('the menu has no green PLAY button where the layout puts it');
  if (!isGoldButton(menu(0.03, 0.135))) throw new Error('the menu has no gold STORE button at its top left');
  if (!isStoreBlue(menu(0.05, 0.865))) throw new Error('the menu has no blue SHOP button at its bottom left');

  let after = await winTheTutorial(check);
  // The browser's back gesture: the page's history entry, pushed at the first touch, taken back.
  after = await theOfferAnswersTheBackKey(check, after, () => tab.evaluate('history.back()'), 'the back gesture');
  await check.until('the win panel to lead back to the menu', kStepMs, async () => {
    if ((await check.trace()).slice(after).some(l => l.kind === 'scene' && l.name === 'Main')) return true;
    await check.tap(at.goMainMenu);
    await sleep(700);
    return false;
  });
  // up to the menu's first panel after the tutorial
  const told = story(await check.trace());
  const played = told.slice(0, told.lastIndexOf('ui StartPanel true') + 1);
  const headless = headlessStory(programs.game, path.join(scratch, 'headless'));
  expect(JSON.stringify(played) === JSON.stringify(headless),
         `the page's trace does not tell what the headless game's does for the same taps:\n  page:     ${played.join(' | ')}\n  headless: ${headless.join(' | ')}`);
  const won = await check.savedGame(tools, path.join(scratch, 'won'));
  if (won.menuLevel !== 2) throw new Error(`after the tutorial the menu shows level ${won.menuLevel}, not Level 2`);

  // A promo code on the service of another origin: the code table comes first, then the code pays.
  const code = promo.codes[0];
  await check.until('the promo window', kStepMs, async () => {
    if ((await check.trace()).slice(after).some(l => l.kind === 'ui' && l.name === 'PromoCodeUI' && l.shown)) return true;
    await check.tap(at.promo);
    await sleep(500);
    return false;
  });
  await check.tap(at.promoField);
  await check.type(code);
  await check.tap(at.redeem);
  after = await check.shown('PromoReward', { after });
  await check.shot('promo-reward');
  await check.tap(at.rewardClose);
  after = await check.untilTrace('the reward panel to close', { kind: 'ui', name: 'PromoReward', shown: false }, { after });
  await check.tap(at.promoClose);
  after = await check.untilTrace('the promo window to close', { kind: 'ui', name: 'PromoCodeUI', shown: false }, { after });
  await check.tap(at.store);
  after = await check.shown('StoreUI2', { after });
  await sleep(500);
  const store = await check.shot('store');
  expect(isStoreBackground(store(0.02, 0.3)), 'the store\'s dark background is not drawn');
  expect(isCurrentCard(store(0.06, 0.256)), 'the current character\'s card is not orange');
  expect(isLockedCard(store(0.213, 0.256)), 'a character still to win is not veiled');
  expect(isOwnedCard(store(0.37, 0.256)), 'skin3, paid by the promo code, is not revealed in the store');
  expect(isGoldButton(store(0.12, 0.745)), 'the store has no gold buy button');
  await check.tap(at.storeBack);
  after = await check.untilTrace('the store to close', { kind: 'ui', name: 'StoreUI2', shown: false }, { after });

  // What the save folder holds comes back from IndexedDB after a reload: a page's memory is new.
  const before = await check.savedGame(tools, path.join(scratch, 'before'));
  expect(before.gold === 2000 && before.items.includes('skin3'),
         `after the promo code the save holds ${before.gold} gold and ${before.items.join(', ')}: not 2000 gold and skin3`);
  const deviceId = await check.dataFile('device-id');
  expect(deviceId, 'the game wrote no device-id to its data folder');
  const firstOpens = (await check.analytics()).filter(n => n === 'V2_FirstOpenGame').length;
  expect(firstOpens > 0, 'the first start sent no V2_FirstOpenGame');
  await check.load(url);
  const reloaded = await check.savedGame(tools, path.join(scratch, 'reloaded'));
  expect(JSON.stringify(reloaded) === JSON.stringify(before),
         `after a reload the save holds ${JSON.stringify(reloaded)}, not ${JSON.stringify(before)}: IndexedDB lost progress`);
  expect(await check.dataFile('device-id') === deviceId, 'after a reload the device-id changed: the save was lost');
  await check.until('the menu after the reload', kStepMs, async () =>
    (await check.analytics()).filter(n => n === 'V2_MainScene').length >= 2 * firstOpens);
  const again = (await check.analytics()).filter(n => n === 'V2_FirstOpenGame').length;
  expect(again === firstOpens, `V2_FirstOpenGame was sent again after the reload (${again} times, not ${firstOpens})`);
  expect(await check.dataFile('push-permission.json'), 'the answer to the notification prompt was not kept');
  await sleep(500);
  await check.shot('reloaded');

  // The promo service saw the page's requests come from another origin.
  await check.until('the promo service to log the page\'s requests', kStepMs, async () => /PromoCodeTable/.test(fs.readFileSync(promo.accessLog, 'utf8')));

  // A second tab leaves the save folder to the first and says so.
  const second = await browser.newTab();
  await second.open(url);
  await new Check(second, out, 'second').until('the second tab to say the game is open elsewhere', kStepMs, async () =>
    /already open in another tab/.test(await second.evaluate(`document.getElementById('message').textContent`)));
  expect(!(await second.evaluate(`typeof Module !== 'undefined' && Boolean(Module.calledRun)`)), 'the second tab started the game too');
  second.close();
  await check.shot('first-tab-still-playing');
}

// A phone's screen and finger for a tab.
async function asPhone(tab) {
  await tab.send('Emulation.setDeviceMetricsOverride', { width: 450, height: 800, deviceScaleFactor: 1, mobile: true });
  await tab.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
}

// What the page's save folder holds in IndexedDB: the names of its files.
const keptFiles = `new Promise(resolve => {
  const open = indexedDB.open('/data');
  open.onerror = () => resolve([]);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve([]); return; }
    const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
    keys.onsuccess = () => { db.close(); resolve(keys.result.map(String)); };
    keys.onerror = () => { db.close(); resolve([]); };
  };
})`;

// The page where the browser lacks what the game needs: it says so in words, and no game runs.
// Without WebGL 2 the game may have begun its start meanwhile (the answer waits for the browser's
// graphics, and the game's start does not): it must have stopped, and kept nothing.
async function missingFeatures(browser, origin) {
  const cases = [
    ['no WebGL 2', /no WebGL 2/, `(() => { const real = HTMLCanvasElement.prototype.getContext;
       HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === 'webgl2' ? null : real.call(this, kind, ...rest); }; })()`, true],
    ['no IndexedDB', /no IndexedDB/, `Object.defineProperty(window, 'indexedDB', { value: undefined })`, false],
  ];
  for (const [what, words, takeAway, mayBegin] of cases) {
    const tab = await browser.newTab();
    await tab.send('Page.enable');
    await tab.send('Page.addScriptToEvaluateOnNewDocument', { source: takeAway });
    await tab.open(origin + '/index.html');
    const check = new Check(tab, '', what);
    await check.until(`the page to say it cannot start with ${what}`, kStepMs, async () => words.test(await check.message()));
    if (await tab.evaluate(`document.getElementById('loading').style.display`) !== 'flex') throw new Error(`with ${what} the message is not shown`);
    if (!mayBegin && await tab.evaluate(`typeof Module !== 'undefined' && Boolean(Module.calledRun)`)) throw new Error(`with ${what} the game started anyway`);
    if (mayBegin) {
      if (await tab.evaluate(`typeof Module !== 'undefined' && Boolean(Module.calledRun) && !ABORT`)) throw new Error(`with ${what} the game runs anyway`);
      await sleep(1500);  // past the page's first timed write of the save folder
      const kept = await tab.evaluate(keptFiles);
      if (kept.some(name => /prefs|analytics/.test(name))) throw new Error(`with ${what} the game kept ${kept.join(', ')} in IndexedDB`);
      if (await tab.evaluate(`document.getElementById('loading').style.display`) !== 'flex') throw new Error(`with ${what} the message went away`);
    }
    await tab.open('about:blank');
  }
}

// Garbage in IndexedDB's copy of the store file, its journal gone, written from a page of the
// origin (the game's page is not open: it would write its own copy back).
function damageTheStoredStore(tab) {
  return tab.evaluate(`new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result, tx = db.transaction('FILE_DATA', 'readwrite'), files = tx.objectStore('FILE_DATA');
      let found = false;
      const get = files.get('/data/prefs.sqlite3');
      get.onsuccess = () => {
        if (!get.result) return;
        found = true;
        const entry = get.result;
        entry.contents = new TextEncoder().encode('not a database, only text where the store was\\n'.repeat(100));
        entry.timestamp = new Date();
        files.put(entry, '/data/prefs.sqlite3');
        // SQLite would read the newest pages from the journal and never see the damage
        files.delete('/data/prefs.sqlite3-wal');
        files.delete('/data/prefs.sqlite3-shm');
      };
      tx.oncomplete = () => { db.close(); resolve(found); };
      tx.onerror = () => reject(tx.error);
    };
  })`);
}

// Faults on an origin of their own (its own IndexedDB), with a promo service that does not name it.
async function faultFlow(browser, origin, deaf, out, tools, scratch) {
  await missingFeatures(browser, origin);

  const tab = await browser.newTab();
  await asPhone(tab);
  const check = new Check(tab, out, 'faults');
  // Options in the address that the page does not document reach nothing.
  await check.load(`${origin}/index.html?trace&data-dir=/tmp&level=5&server_url=http://127.0.0.1:9#--level=3`);
  const given = await tab.evaluate(`JSON.stringify([Module.arguments, Module.ENV.BENDSHOT_SERVER_URL])`);
  expect(given === JSON.stringify([['--data-dir', '/data', '--trace', '/trace.jsonl'], deaf.url]),
         `the address reached the game: its arguments and promo service are ${given}`);

  // The browser keeps the answers of a service that does not name this origin from the page: the
  // game logs a connection error, as for any network error, and its save is as it was.
  await check.untilTrace('the refused promo answer to be logged', { kind: 'log', text: 'Error Connection With SubServer' });
  await check.until('the promo service to log the page\'s request', kStepMs, async () => /PromoCodeTable/.test(fs.readFileSync(deaf.accessLog, 'utf8')));
  const untouched = await check.savedGame(tools, path.join(scratch, 'deaf'));
  expect(untouched.gold === 1500, `a refused promo answer changed the gold to ${untouched.gold}`);

  // A browser that stores nothing (quota used up): the page says progress will not be kept, and
  // the game goes on; once storing works again the notice goes.
  await tab.evaluate(`IDBObjectStore.prototype.realPut = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function () { throw new DOMException('the storage quota is used up', 'QuotaExceededError'); }`);
  await answerThePrompt(check);
  await check.until('the notice that progress will not be kept', kStepMs, async () => /will not be kept/.test(await check.notice()));
  await check.shot('not-kept');
  // Escape is the back key, as in the window: it declines the offer after the win.
  const after = await winTheTutorial(check);
  await theOfferAnswersTheBackKey(check, after, () => check.pressEscape(), 'Escape');
  await tab.evaluate(`IDBObjectStore.prototype.put = IDBObjectStore.prototype.realPut`);
  await check.until('the notice to go once storing works', kStepMs, async () => (await check.notice()) === '');

  // A damaged store is moved aside and the game starts anew, as on the desktop.
  await tab.open(`${origin}/not-the-game`);
  // the game's last write-through, started as its page hid, may still land after the page is gone
  await sleep(2000);
  expect(await damageTheStoredStore(tab), 'IndexedDB holds no store file to damage');
  await check.load(`${origin}/index.html?trace`);
  await check.until('the damaged store to be moved aside', kStepMs, async () =>
    (await check.trace()).some(l => l.kind === 'log' && /damaged.*moved it aside/.test(l.text)));
  const aside = await tab.evaluate(`Module.FS.readdir('/data').filter(n => n.startsWith('prefs.sqlite3.damaged-'))`);
  expect(aside.length > 0, 'no damaged copy of the store was kept');
  const kept = await check.dataFile(aside.find(n => !/-(wal|shm)$/.test(n)) || aside[0]);
  expect(kept.startsWith('not a database'), 'the store kept aside is not the damaged one');
  const fresh = await check.savedGame(tools, path.join(scratch, 'fresh'));
  expect(fresh.gold === 1500 && fresh.menuLevel === 1, `after a damaged store the game has ${JSON.stringify(fresh)}, not a new player's`);
  await check.shot('after-damaged-store');
  await tab.open('about:blank');
}

// What the browser said that means the page went wrong: an uncaught exception, an error, or
// any complaint of WebGL (Chromium reports those as warnings).
function consoleProblems(tab) {
  return tab.console.filter(line => /^(exception|error):/.test(line) || /WebGL|GL_INVALID|GL ERROR/i.test(line));
}

async function run(site, out, programs, scratch) {
  let browser;
  try {
    browser = await Browser.launch();
  } catch (e) {
    throw new Error(`Chromium cannot start here (${e.message.split('\n')[0]}); scripts/install-deps installs it`);
  }
  const servers = [], services = [];
  try {
    await asPhone(browser.tab);
    const main = await serveCopy(site, path.join(scratch, 'site'));
    servers.push(main.server);
    const promo = await startPromoService(programs.promo, path.join(scratch, 'promo'), main.origin);
    services.push(promo);
    main.name(promo.url);
    await mainFlow(browser, `${main.origin}/index.html?trace`, out, promo, programs, scratch);
    const faults = await serveCopy(site, path.join(scratch, 'fault-site'));
    servers.push(faults.server);
    const deaf = await startPromoService(programs.promo, path.join(scratch, 'deaf-promo'), null);
    services.push(deaf);
    faults.name(deaf.url);
    const played = [browser.tab, ...browser.tabs];
    await faultFlow(browser, faults.origin, deaf, out, programs.tools, scratch);
    // the fault tabs may report what they were made to meet, but never WebGL's complaints
    const problems = played.flatMap(consoleProblems).concat(browser.tabs.filter(t => !played.includes(t)).flatMap(t => consoleProblems(t).filter(l => /WebGL|GL_INVALID|GL ERROR/i.test(l))));
    if (problems.length) throw new Error('the page reported:\n  ' + problems.join('\n  '));
  } catch (e) {
    // what each tab showed when it went wrong, and what its console said
    console.error('browser-check: ' + e.message);
    for (const [i, tab] of [browser.tab, ...browser.tabs].entries()) {
      // a tab in the background may never draw: its picture is not worth a hang
      await Promise.race([tab.screenshot(path.join(out, `failed-tab${i}.png`)), sleep(5000)]).catch(() => {});
      console.error(`tab ${i} console:\n  ` + tab.console.slice(-40).join('\n  '));
    }
    throw e;
  } finally {
    for (const s of services) s.stop();
    for (const s of servers) s.close();
    await browser.close();
  }
}

module.exports = { pngPixels };

function parseArguments(argv) {
  const positional = [], programs = {};
  for (let i = 0; i < argv.length; ++i) {
    const flag = { '--game': 'game', '--promo-server': 'promo', '--tools': 'tools' }[argv[i]];
    if (flag) {
      if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a program`);
      programs[flag] = argv[++i];
    } else if (argv[i].startsWith('--')) {
      throw new Error(`unknown option ${argv[i]}`);
    } else {
      positional.push(argv[i]);
    }
  }
  if (positional.length < 1 || positional.length > 2 || !programs.game || !programs.promo || !programs.tools)
    throw new Error('usage: node web/browser-check.js SITE [OUT] --game PROGRAM --promo-server PROGRAM --tools PROGRAM');
  for (const [what, file] of Object.entries(programs))
    if (!fs.existsSync(file)) throw new Error(`${file} (the ${{ game: 'game', promo: 'promo service', tools: 'tools' }[what]} program) is not there: build it first`);
  return { site: positional[0], out: positional[1], programs };
}

if (require.main === module) (async () => {
  // stopped from outside: the exit handlers end the browser and the promo services
  for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => { console.error(`browser-check: stopped by ${signal}`); process.exit(1); });
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (e) {
    console.error('browser-check: ' + e.message);
    process.exit(2);
  }
  const { site, programs } = options;
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`browser-check: ${site}/index.html is not there: build the page first (make web)`);
    process.exit(2);
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'bendshot-browser-check-'));
  const keptIn = process.env.BENDSHOT_SCREENSHOT_DIR || options.out;
  const out = keptIn || path.join(scratch, 'screenshots');
  fs.mkdirSync(out, { recursive: true });
  try {
    await run(site, out, programs, scratch);
  } catch (e) {
    // a failure's pictures are kept for whoever looks into it
    if (!keptIn) console.error(`browser-check: the screenshots and the promo services' data are in ${scratch}`);
    throw e;
  }
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log('browser-check: the page plays, redeems a promo code, keeps its save, refuses a second tab and meets its faults ' +
              (keptIn ? `(screenshots in ${keptIn})` : '(set BENDSHOT_SCREENSHOT_DIR to keep the screenshots)'));
})().catch(e => {
  console.error('browser-check: FAILED: ' + (e && e.message ? e.message : e));
  process.exit(1);
});
