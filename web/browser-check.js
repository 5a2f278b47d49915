'use strict';
// The page in a real browser (headless Chromium, WebGL 2 on SwiftShader): it loads, draws the main
// menu, takes a tap through the notification prompt and PLAY into level 1, and after a reload
// still has the same save (IndexedDB); a second tab is refused. Screenshots of each step go to OUT.
//   node web/browser-check.js [SITE] [OUT]    (defaults: build/web/site, build/web/browser-check)
// NODE_PATH must reach Debian's node modules (/usr/share/nodejs) for `ws`.

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Browser, sleep } = require('./cdp');
const { serve } = require('./serve');

const site = process.argv[2] || 'build/web/site';
const out = process.argv[3] || 'build/web/browser-check';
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
  return (fx, fy) => {
    const i = Math.floor(fy * (height - 1)) * stride + Math.floor(fx * (width - 1)) * channels;
    return [pixels[i], pixels[i + 1], pixels[i + 2]];
  };
}

class Check {
  constructor(browser) {
    this.b = browser;
    this.step = 0;
  }

  async shot(name) {
    const file = path.join(out, `${String(++this.step).padStart(2, '0')}-${name}.png`);
    await this.b.screenshot(file);
    return pngPixels(fs.readFileSync(file));
  }

  // A file of the game's data folder as the page sees it ('' when it is not there yet).
  dataFile(name) {
    return this.b.evaluate(`(() => { try { return Module.FS.readFile('/data/${name}', {encoding: 'utf8'}); }
                                      catch (e) { return ''; } })()`);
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
      if (Date.now() > end) throw new Error(`gave up after ${ms / 1000} s waiting for ${what}`);
      await sleep(250);
    }
  }

  // A tap at a point of the canvas given as fractions of its width and height.
  async tap(fx, fy) {
    const box = await this.b.evaluate(`(() => { const r = canvas.getBoundingClientRect();
                                                 return {x: r.x, y: r.y, w: r.width, h: r.height}; })()`);
    const x = box.x + fx * box.w, y = box.y + fy * box.h;
    for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased']) {
      await this.b.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
      await sleep(50);
    }
  }

  // Opens the page for the `visit`th time: the log, kept in the save folder, then says the game
  // has finished loading that many times.
  async loadPage(url, visit) {
    await this.b.open(url);
    await this.until(`the game to start (its loading bar at 1.0 in the log, visit ${visit})`, kLoadMs, async () => {
      const failed = await this.b.evaluate(`document.getElementById('loading').style.display === 'flex'`);
      if (failed) throw new Error('the page shows: ' + await this.b.evaluate(`document.getElementById('message').textContent`));
      return (await this.dataFile('bendshot.log')).split('Loading bar at 1.0').length - 1 >= visit;
    });
  }
}

// The PLAY button's green, bright or dimmed behind a prompt; the board's grass is yellower.
const isPlayGreen = ([r, g, b]) => g > 80 && g > 1.8 * r && g > 1.8 * b;
const isPromptWhite = ([r, g, b]) => r > 225 && g > 225 && b > 225;

async function run(url) {
  const browser = await Browser.launch();
  const tab = browser.tab;
  const check = new Check(tab);
  try {
    await tab.send('Emulation.setDeviceMetricsOverride', { width: 450, height: 800, deviceScaleFactor: 1, mobile: false });
    // Every frame that commits to the store writes the save folder through to IndexedDB. The
    // game calls the page's writer by its global name, the page's own timer calls it directly:
    // counting calls through the name counts the game's write-throughs.
    await tab.send('Page.addScriptToEvaluateOnNewDocument', { source: `(() => {
      let writer = null;
      window.writeThroughs = 0;
      Object.defineProperty(window, 'bendshotSave', {
        set(f) { writer = f; },
        get() { return () => { ++window.writeThroughs; return writer(); }; },
      });
    })()` });
    await check.loadPage(url, 1);
    // The first start commits the new player's data.
    await check.until('the first start\'s commits to be written through', kStepMs, async () => (await tab.evaluate('window.writeThroughs')) > 0);

    // The main menu is drawn, and the notification prompt over it.
    await check.until('the main menu with its PLAY button and the notification prompt', kStepMs, async () => {
      const menu = await check.shot('menu');
      return isPlayGreen(menu(0.3, 0.78)) && isPromptWhite(menu(0.5, 0.45));
    });

    // The first start asks about notifications; "Don't Allow" answers it.
    await check.until('the notification prompt to take "Don\'t Allow"', kStepMs, async () => {
      await check.tap(0.307, 0.599);
      await sleep(500);
      return (await check.dataFile('bendshot.log')).includes('Push notifications allowed: False');
    });
    await check.shot('prompt-answered');

    // PLAY starts level 1.
    await check.until('PLAY to start level 1', kStepMs, async () => {
      if (!(await check.analytics()).includes('V2_StartLevel_0')) await check.tap(0.5, 0.75);
      await sleep(500);
      return (await check.analytics()).includes('V2_StartLevel_0');
    });
    const level = await check.shot('level');
    if (isPlayGreen(level(0.3, 0.78))) throw new Error('level 1 started but the menu is still drawn');

    // What the save folder holds, written to IndexedDB, comes back after a reload.
    const deviceId = await check.dataFile('device-id');
    if (!deviceId) throw new Error('the game wrote no device-id to its data folder');
    // Each analytics kit records the first start once.
    const firstOpens = (await check.analytics()).filter(n => n === 'V2_FirstOpenGame').length;
    if (firstOpens === 0) throw new Error('the first start sent no V2_FirstOpenGame');
    await tab.evaluate('bendshotSave()');
    await check.loadPage(url, 2);
    await check.shot('reloaded');
    const sameId = await check.dataFile('device-id');
    if (sameId !== deviceId) throw new Error(`after a reload the device-id is "${sameId}", not "${deviceId}": the save was lost`);
    await check.until('the main menu after the reload', kStepMs, async () => (await check.analytics()).filter(n => n === 'V2_MainScene').length >= 2 * firstOpens);
    const again = (await check.analytics()).filter(n => n === 'V2_FirstOpenGame').length;
    if (again !== firstOpens) throw new Error(`V2_FirstOpenGame was sent again after the reload (${again} times, not ${firstOpens}): the store lost its commits`);
    if (!(await check.dataFile('push-permission.json'))) throw new Error('the answer to the notification prompt was not kept');

    // A second tab leaves the save folder to the first and says so.
    const second = await browser.newTab();
    await second.open(url);
    await new Check(second).until('the second tab to say the game is open elsewhere', kStepMs, async () =>
      /already open in another tab/.test(await second.evaluate(`document.getElementById('message').textContent`)));
    if (await second.evaluate(`typeof Module !== 'undefined' && Boolean(Module.calledRun)`)) throw new Error('the second tab started the game too');
    await check.shot('first-tab-still-playing');

    const problems = tab.console.concat(second.console).filter(line => /^(exception|error):/.test(line));
    if (problems.length) throw new Error('the page reported:\n  ' + problems.join('\n  '));
  } catch (e) {
    console.error('browser console:\n  ' + tab.console.join('\n  '));
    throw e;
  } finally {
    await browser.close();
  }
}

module.exports = { pngPixels };

if (require.main === module) (async () => {
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`browser-check: ${site}/index.html is not there: build the page first (make web)`);
    process.exit(2);
  }
  fs.mkdirSync(out, { recursive: true });
  const server = await serve(site, 0);
  try {
    await run(`http://127.0.0.1:${server.address().port}/index.html`);
    console.log(`browser-check: the page loads, draws the menu, plays level 1, keeps its save and refuses a second tab (screenshots in ${out})`);
  } finally {
    server.close();
  }
})().catch(e => {
  console.error('browser-check: FAILED: ' + (e && e.message ? e.message : e));
  process.exit(1);
});
