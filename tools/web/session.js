// What the browser end-to-end tests share: the built site served on
// 127.0.0.1, headless Chromium, pages of the game driven by real key
// presses, and the Linux build's frames to compare the canvas with.
// A test file calls session() once at its top; the site and the native
// frame tool come from VORHALT_SITE and VORHALT_WEB_FRAMES (tools/web/e2e.sh).
'use strict';
const assert = require('node:assert');
const { before, after } = require('node:test');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { serve } = require('./serve');
const { launch, tempDir, captureFrame } = require('./browser');

const siteDir = process.env.VORHALT_SITE;
const webFrames = process.env.VORHALT_WEB_FRAMES;
const repoDir = path.resolve(__dirname, '../..');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A browser and the site's server for the tests of one file. Profiles and
// download folders made through it are removed at the end.
function session() {
  assert.ok(siteDir && webFrames, 'VORHALT_SITE and VORHALT_WEB_FRAMES must be set (tools/web/e2e.sh sets them)');
  const s = { siteDir, url: null, browser: null, server: null, dirs: [] };
  s.tempDir = (prefix) => {
    const d = tempDir(prefix);
    s.dirs.push(d);
    return d;
  };
  // Another browser, on a profile of its own or the one given.
  s.launch = async (profile = s.tempDir('vorhalt-e2e-profile-')) => launch(profile);
  // A fresh folder the browser downloads into from now on. (The setting
  // lasts as long as the DevTools session that made it.)
  let cdp = null;
  s.downloadsTo = async () => {
    const dir = s.tempDir('vorhalt-e2e-downloads-');
    cdp = cdp || (await s.browser.target().createCDPSession());
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
    return dir;
  };
  // Another server of the site, as a careless or strict host would serve it
  // (serve.js's options); closed at the end.
  const servers = [];
  s.serveWith = async (options) => {
    const server = await serve(siteDir, options);
    servers.push(server);
    return server;
  };
  before(async () => {
    s.server = await serve(siteDir);
    s.url = s.server.url;
    s.browser = await s.launch();
  });
  after(async () => {
    if (s.browser) await s.browser.close();
    if (s.server) await s.server.close();
    for (const server of servers) await server.close();
    for (const d of s.dirs) fs.rmSync(d, { recursive: true, force: true });
  });
  return s;
}

// A page of the game in `where` (a browser or a browser context). What it
// logs as an error or warning, and requests that fail, are kept in
// page.problems (see quiet).
async function openGame(where, url) {
  const page = await where.newPage();
  page.problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning') {
      page.problems.push(`console ${m.type()}: ${m.text()}`);
    }
  });
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => page.problems.push(`request failed: ${r.url()}`));
  // Game keys the browser still acted on while the game ran.
  await page.evaluateOnNewDocument(() => {
    window.keysLeftToBrowser = [];
    window.addEventListener('keydown', (e) => {
      const p = window.vorhaltPage;
      if (p && p.state === 'running' && !e.defaultPrevented) window.keysLeftToBrowser.push(e.code);
    });
  });
  await page.goto(url);
  return page;
}

// No console errors or warnings, page errors or failed requests on `page`.
function quiet(page) {
  assert.deepStrictEqual(page.problems, [], 'the page logged problems');
}

async function waitFor(page, fn, arg, timeoutMs = 10000) {
  try {
    await page.waitForFunction(fn, { timeout: timeoutMs, polling: 50 }, arg);
    return true;
  } catch (e) {
    return false;
  }
}

async function hold(page, code, ms = 100) {
  await page.keyboard.down(code);
  await sleep(ms);
  await page.keyboard.up(code);
}

// Waits for the start prompt, passes it with Space and waits for frames.
// Were that Space passed on, the title would start a game.
async function startGame(page) {
  assert.ok(await waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000),
    'the page loads and asks for a click or key');
  await hold(page, 'Space');
  assert.ok(await waitFor(page, () => window.vorhaltPage.frames > 2, null, 5000), 'the game draws frames');
}

// A key pressed once the game has run a while since the last one (a mode
// switch takes keys only after it settled), in a tab brought to the front.
async function pressIn(page, code) {
  await page.bringToFront();
  const frames = await page.evaluate(() => window.vorhaltPage.frames);
  await waitFor(page, (n) => window.vorhaltPage.frames > n + 25, frames, 5000);
  await hold(page, code);
}

const counterOf = (page) => page.evaluate(() => window.vorhaltPage.frameCounter);
const canvasSize = (page) => page.evaluate(() => {
  const c = document.querySelector('canvas');
  return `${c.width}x${c.height}`;
});
const isFullScreen = (page) => page.evaluate(() => document.fullscreenElement === document.getElementById('play'));
const statusText = (page) => page.$eval('#status', (e) => e.textContent);

// The peak of the page's sound output over about a second from the moment
// the page has its output (made on the start key).
function soundPeak(page) {
  return page.evaluate(async () => {
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    for (let i = 0; i < 250 && !window.vorhaltPage.analyser; i++) await sleep(20);
    const a = window.vorhaltPage.analyser;
    if (!a) return 0;
    const buf = new Float32Array(a.fftSize);
    let peak = 0;
    for (let i = 0; i < 50; i++) {
      a.getFloatTimeDomainData(buf);
      for (const v of buf) peak = Math.max(peak, Math.abs(v));
      await sleep(20);
    }
    return peak;
  });
}

// state.dat as kept in the browser's storage (IndexedDB), or null.
function storedState(page) {
  return page.evaluate(async () => {
    const dbs = await indexedDB.databases();
    for (const { name } of dbs) {
      const db = await new Promise((res, rej) => {
        const r = indexedDB.open(name);
        r.onsuccess = () => res(r.result);
        r.onerror = () => rej(r.error);
      });
      for (const store of db.objectStoreNames) {
        const found = await new Promise((res) => {
          const req = db.transaction(store).objectStore(store).openCursor();
          req.onsuccess = () => {
            const c = req.result;
            if (!c) return res(null);
            if (String(c.key).endsWith('/state.dat') && c.value && c.value.contents) {
              return res(Array.from(c.value.contents));
            }
            c.continue();
          };
          req.onerror = () => res(null);
        });
        if (found) {
          db.close();
          return found;
        }
      }
      db.close();
    }
    return null;
  });
}

// The names in `dir` once test(names) holds, or after the timeout.
async function waitForFiles(dir, test, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const names = fs.readdirSync(dir).filter((n) => !n.endsWith('.crdownload'));
    if (test(names) || Date.now() > end) return names;
    await sleep(100);
  }
}

// The texts of paragraphs a player sees without scrolling.
function shownTexts(page) {
  return page.evaluate(() => [...document.querySelectorAll('p')].filter((e) => {
    if (!e.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true })) return false;
    const r = e.getBoundingClientRect();
    return r.height > 0 && r.bottom > 0 && r.top < window.innerHeight;
  }).map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
}

// The network as slow as `kbPerSecond` for `page`.
async function throttle(page, kbPerSecond) {
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 20, downloadThroughput: kbPerSecond * 1024, uploadThroughput: -1,
  });
  return cdp;
}

// Records in window.polled the scancodes the page hands the game at each
// poll; with hide, the game itself then sees none of them.
async function recordPolls(frame, { hide = true } = {}) {
  await frame.evaluate((hideKeys) => {
    const p = window.vorhaltPage;
    const copy = p.host.copyKeys;
    window.polled = [];
    p.host.copyKeys = (ptr) => {
      copy(ptr);
      const heap = p.module.HEAPU8;
      const down = [];
      for (let i = 0; i < 128; i++) if (heap[ptr + i]) down.push(i);
      window.polled.push(down);
      if (hideKeys) heap.fill(0, ptr, ptr + 128);
    };
  }, hide);
}

// The scancodes polled since the last call.
const takePolled = (frame) => frame.evaluate(() => {
  const seen = [...new Set(window.polled.flat())].sort((a, b) => a - b);
  window.polled = [];
  return seen;
});

// ---- the Linux build's frames ----

// {palette (768 bytes RGB), frames: [Buffer of indices]} for the screen at
// the given counter, its own update count from first to last. `extra` are
// the further arguments of the aim and flight screens (seed, turns, charge).
function nativeFrames(screen, width, height, counter, first, last, highest = 1, extra = []) {
  const out = execFileSync(webFrames, [screen, width, height, counter, first, last, highest, ...extra].map(String),
    { maxBuffer: 1 << 30 });
  const size = width * height;
  const frames = [];
  for (let i = 0; i <= last - first; i++) frames.push(out.subarray(768 + i * size, 768 + (i + 1) * size));
  return { palette: out.subarray(0, 768), frames };
}

function mismatches(shot, palette, indices) {
  let bad = 0;
  for (let i = 0; i < indices.length; i++) {
    const c = indices[i] * 3;
    const p = i * 4;
    if (shot.rgba[p] !== palette[c] || shot.rgba[p + 1] !== palette[c + 1] ||
        shot.rgba[p + 2] !== palette[c + 2]) bad++;
  }
  return bad;
}

// The update count (first..last) whose native frame equals the canvas
// capture `shot`, or the closest one: {frame, bad (pixels that differ)}.
function matchNative(shot, screen, first, last, highest, extra) {
  const n = nativeFrames(screen, shot.width, shot.height, shot.counter, first, last, highest, extra);
  let best = { bad: Infinity };
  n.frames.forEach((f, i) => {
    const bad = mismatches(shot, n.palette, f);
    if (bad < best.bad) best = { bad, frame: first + i };
  });
  return best;
}

// Asserts that the next frame from counter `min` on is Linux's title.
async function assertTitleAsLinux(page, min) {
  const shot = await captureFrame(page, min);
  const m = matchNative(shot, 'title', Math.max(shot.counter - 3, 0), shot.counter + 3, 1);
  assert.strictEqual(m.bad, 0, `the title at ${shot.width}x${shot.height}, counter ${shot.counter}: ` +
    `${m.bad} pixels differ from Linux's closest frame ${m.frame}`);
}


// ---- touch screens ----

// The pages the touch tests play on, the layout each gets, and the safe
// areas of a phone with a notch and rounded corners.
const Devices = [
  { name: 'phone portrait', width: 390, height: 844, scale: 3, layout: 'portrait',
    insets: { top: 47, left: 0, right: 0, bottom: 34 } },
  { name: 'phone landscape', width: 844, height: 390, scale: 3, layout: 'side',
    insets: { top: 0, left: 47, right: 47, bottom: 21 } },
  { name: 'tablet landscape', width: 1024, height: 768, scale: 2, layout: 'over',
    insets: { top: 0, left: 0, right: 0, bottom: 0 } },
];

// Puts the page on `device`'s screen, as when the device is turned.
async function useDevice(page, cdp, device) {
  await page.setViewport({ width: device.width, height: device.height, isMobile: true, hasTouch: true,
    deviceScaleFactor: device.scale });
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: device.insets });
}

// A page of the game in a browser context of its own (its own storage and
// worker; or the browser's own profile with `installable`, since Chromium
// installs no page of an incognito context), on `device`'s screen (a
// touch screen; none for a desktop page), downloading into a folder of its
// own, each poll of the keys logged in window.keyLog as [the last frame
// counter shown, the scancodes down]. `before(page)` runs before it loads.
// Returns {page, cdp, downloads, fingers, close}.
async function openTouchPage(web, device, { url = web.url, before, installable = false } = {}) {
  const context = installable ? web.browser.defaultBrowserContext() : await web.browser.createBrowserContext();
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (m) => {
    if (['error', 'warn', 'warning'].includes(m.type())) page.problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  const downloads = web.tempDir('vorhalt-e2e-downloads-');
  await (await web.browser.target().createCDPSession()).send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: downloads, ...(context.id ? { browserContextId: context.id } : {}) });
  const cdp = await page.createCDPSession();
  if (device) await useDevice(page, cdp, device);
  await page.evaluateOnNewDocument(() => {
    window.keyLog = [];
    const hook = setInterval(() => {
      const p = window.vorhaltPage;
      if (!p || !p.host) return;
      clearInterval(hook);
      const copy = p.host.copyKeys;
      p.host.copyKeys = (ptr) => {
        copy(ptr);
        const heap = p.module.HEAPU8;
        const down = [];
        for (let i = 0; i < 128; i++) if (heap[ptr + i]) down.push(i);
        window.keyLog.push([p.frameCounter, down]);
      };
    }, 5);
  });
  if (before) await before(page);
  await page.goto(url);
  const close = async () => {
    if (installable) await page.close();
    else await context.close();
  };
  return { page, cdp, downloads, fingers: createFingers(cdp), close };
}

// Fingers on the touch screen, through DevTools. A touch start or move
// names every finger down; Chromium takes the points of a touch end as the
// fingers lifted.
function createFingers(cdp) {
  const down = new Map();
  const point = ([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 });
  const send = (type, points = [...down]) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(point) });
  return {
    async down(id, at) {
      down.set(id, at);
      await send('touchStart');
    },
    async move(id, at) {
      down.set(id, at);
      await send('touchMove');
    },
    async up(id) {
      const lifted = [id, down.get(id)];
      down.delete(id);
      await send('touchEnd', [lifted]);
    },
    async tap(at) {
      await this.down(99, at);
      await this.up(99);
    },
  };
}

// The centre and box of the button with this accessible name.
async function buttonNamed(page, name) {
  const b = await page.$(`::-p-aria([name="${name}"][role="button"])`);
  assert.ok(b, `a button named ${name}`);
  const r = await b.boundingBox();
  await b.dispose();
  assert.ok(r, `the button ${name} shows`);
  return { x: r.x + r.width / 2, y: r.y + r.height / 2, rect: r };
}

// The centre of the picture.
const pictureCentre = (page) => page.$eval('#screen', (c) => {
  const r = c.getBoundingClientRect();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
});

// Passes the start prompt with a tap on the picture; returns the seeds the
// game may have taken from the clock as it started.
async function startByTap(t) {
  assert.ok(await waitFor(t.page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000),
    'the page loads and asks for a tap');
  const centre = await pictureCentre(t.page);
  const t0 = Date.now();
  await t.fingers.tap(centre);
  assert.ok(await waitFor(t.page, () => window.vorhaltPage.frames > 2, null, 5000), 'a tap starts the game');
  const t1 = Date.now();
  const seeds = [];
  for (let sec = Math.floor(t0 / 1000); sec <= Math.floor(t1 / 1000); sec++) seeds.push(sec);
  return seeds;
}

module.exports = {
  Devices, useDevice, openTouchPage, createFingers, buttonNamed, pictureCentre, startByTap,
  session, openGame, quiet, waitFor, hold, startGame, pressIn, sleep, counterOf, canvasSize, isFullScreen,
  statusText, soundPeak, storedState, waitForFiles, nativeFrames, matchNative, assertTitleAsLinux, captureFrame,
  repoDir, shownTexts, throttle, recordPolls, takePolled,
};
