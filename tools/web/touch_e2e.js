// The browser build on phones and tablets, in headless Chromium: phone and
// tablet pages played by touch events only (DevTools Input.dispatchTouchEvent),
// their frames compared with the Linux build's; the page kept for play
// offline and replaced whole by a new build; gamepads through a stand-in for
// navigator.getGamepads.
//
// Run: VORHALT_SITE=SITE_DIR VORHALT_WEB_FRAMES=build/web_frames node --test tools/web/touch_e2e.js
// (under an X display, for web_frames).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { serve } = require('./serve');
const { launch, tempDir, captureFrame } = require('./browser');
const { sleep, createNative, bmpProblems, waitForFiles, waitFor, storedState } = require('./checks');
const { clearAreas } = require('../../web/touch.js');

const site = process.env.VORHALT_SITE;
const webFrames = process.env.VORHALT_WEB_FRAMES;
if (!site || !webFrames) throw new Error('set VORHALT_SITE and VORHALT_WEB_FRAMES');
const { nativeFrames, matchNative } = createNative(webFrames);

const Devices = [
  { name: 'phone portrait', width: 390, height: 844, scale: 3, layout: 'portrait' },
  { name: 'phone landscape', width: 844, height: 390, scale: 3, layout: 'side' },
  { name: 'tablet landscape', width: 1024, height: 768, scale: 2, layout: 'over' },
];
// Scancodes of the game's keys, as the key array holds them.
const Sc = { Left: 82, Right: 83, Up: 84, Down: 85, Space: 75, Escape: 59, K: 11, F12: 58 };

let server, browser, profile;
const problems = []; // console errors and warnings of every page

test.before(async () => {
  server = await serve(site);
  profile = tempDir('vorhalt-touch-profile-');
  browser = await launch(profile);
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  fs.rmSync(profile, { recursive: true, force: true });
});

// ---- pages ----

// A page of its own browser context (its own storage and worker), with the
// console watched, downloads kept, and the keys the game polls logged.
// `installable`: in the browser's own profile, where Chromium considers
// installing pages (never in an incognito context).
async function openPage(device, { url = server.url, before, installable = false } = {}) {
  const context = installable ? browser.defaultBrowserContext() : await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('console', (m) => {
    if (['error', 'warn', 'warning'].includes(m.type())) problems.push(`${device ? device.name : 'desktop'}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  const downloads = tempDir('vorhalt-touch-downloads-');
  const cdp = await page.createCDPSession();
  await (await browser.target().createCDPSession()).send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: downloads, ...(context.id ? { browserContextId: context.id } : {}) });
  if (device) {
    await page.setViewport({ width: device.width, height: device.height, isMobile: true, hasTouch: true,
      deviceScaleFactor: device.scale });
  }
  await page.evaluateOnNewDocument(() => {
    // Every poll of the keys: [last frame counter shown, scancodes down].
    window.keyLog = [];
    let hooked = false;
    const hook = () => {
      const p = window.vorhaltPage;
      if (hooked || !p || !p.host) return;
      hooked = true;
      const copy = p.host.copyKeys;
      p.host.copyKeys = (ptr) => {
        copy(ptr);
        const h = p.module.HEAPU8;
        const down = [];
        for (let i = 0; i < 128; i++) if (h[ptr + i]) down.push(i);
        window.keyLog.push([p.frameCounter, down]);
      };
    };
    document.addEventListener('DOMContentLoaded', hook);
  });
  if (before) await before(page);
  await page.goto(url);
  const close = async () => {
    if (installable) await page.close();
    else await context.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  };
  return { context, page, cdp, downloads, fingers: createFingers(cdp), close };
}

// Fingers on the touch screen. A touch start or move names every finger
// down; Chromium takes the points of a touch end as the fingers lifted.
function createFingers(cdp) {
  const down = new Map();
  const point = ([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 });
  const send = (type, points = [...down]) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(point),
  });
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

// The button for a key, found by its accessible name.
async function button(page, name) {
  const b = await page.$(`::-p-aria([name="${name}"][role="button"])`);
  assert.ok(b, `a button named ${name}`);
  const r = await b.boundingBox();
  await b.dispose();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2, rect: r };
}

const counterOf = (page) => page.evaluate(() => window.vorhaltPage.frameCounter);
const keyLogLength = (page) => page.evaluate(() => window.keyLog.length);
const keyLogFrom = (page, from) => page.evaluate((n) => window.keyLog.slice(n), from);

async function tapKey(s, name) {
  await s.fingers.tap(await button(s.page, name));
}

// The next frame drawn at least `ahead` updates from now.
async function frameAhead(page, ahead) {
  return captureFrame(page, (await counterOf(page)) + ahead);
}

function assertMatch(m, what) {
  assert.strictEqual(m.bad, 0, `${what}: ${m.bad} pixels differ from Linux's closest frame (${m.frame})`);
}

// A tap on the picture passes the start prompt and starts the game; the
// seeds the game may have taken from the clock meanwhile.
async function startByTap(s) {
  assert.ok(await waitFor(s.page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000),
    'the page gets ready');
  const centre = await s.page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  const t0 = Date.now();
  await s.fingers.tap(centre);
  assert.ok(await waitFor(s.page, () => window.vorhaltPage.frames > 2, null, 5000), 'the game starts on a tap');
  const t1 = Date.now();
  const seeds = [];
  for (let t = Math.floor(t0 / 1000); t <= Math.floor(t1 / 1000); t++) seeds.push(t);
  return seeds;
}

// Updates that saw the key down, up to pass `until`: the keys of a poll hold
// until the next one (a pass that runs late skips its poll), so each poll
// with the key down counts the passes to the next.
function updatesDown(log, sc, until = Infinity) {
  let n = 0;
  for (let i = 0; i + 1 < log.length; i++) {
    if (log[i][1].includes(sc)) n += Math.max(0, Math.min(log[i + 1][0], until) - log[i][0]);
  }
  return n;
}

// The aiming frame (turns by Left, charge by Space) that matches the shot
// among counts near the estimated ones, over every candidate seed.
function matchAim(shot, seeds, turns, charge) {
  let best = { bad: Infinity };
  for (const seed of seeds) {
    for (let t = Math.max(turns - 2, 0); t <= turns + 2; t++) {
      const m = matchNative(shot, 'aim', Math.max(charge - 3, 0), charge + 3, 1, [seed, t]);
      if (m.bad < best.bad) best = { bad: m.bad, seed, turns: t, charge: m.frame };
    }
  }
  return best;
}

function matchFlight(shot, seed, turns, charge, flown) {
  let best = { bad: Infinity };
  for (let c = Math.max(charge - 2, 1); c <= charge + 2; c++) {
    try {
      const m = matchNative(shot, 'flight', Math.max(flown - 3, 0), flown + 3, 1, [seed, turns, c]);
      if (m.bad < best.bad) best = { bad: m.bad, charge: c, flown: m.frame };
    } catch (e) {
      // That charge's flight ended before these updates: not this one.
    }
  }
  return best;
}

// ---- a whole game by touch, on each device ----

for (const device of Devices) {
  test(`${device.name}: a whole game by touch, frames as on Linux`, async () => {
    const s = await openPage(device);
    const { page, fingers } = s;
    try {
      assert.ok(await waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000));
      assert.strictEqual(await page.$eval('#status', (e) => e.textContent), 'Tap to start');
      assert.strictEqual(await page.evaluate(() => document.documentElement.dataset.layout), device.layout);
      const seeds = await startByTap(s);

      // The tap did not reach the game: the title goes on as Linux draws it.
      let shot = await captureFrame(page, 20);
      assertMatch(matchNative(shot, 'title', Math.max(shot.counter - 3, 0), shot.counter + 3, 1), 'the title after the tap');

      // K: the controls page; Space closes it, Space again starts a game.
      await tapKey(s, 'K');
      assertMatch(matchNative(await frameAhead(page, 5), 'controls', 0, 0), 'the K button shows the controls page');
      await tapKey(s, 'Space');
      await sleep(200);
      await tapKey(s, 'Space');
      shot = await frameAhead(page, 15);
      let m = matchNative(shot, 'city', 0, 99);
      assertMatch(m, 'the Space button starts a game: the banner of city 1');
      const cityStart = shot.counter - m.frame;

      // Space held as the banner ends skips the target's sweep.
      const space = await button(page, 'Space');
      const left = await button(page, 'Left');
      await fingers.down(1, space);
      assert.ok(await waitFor(page, (n) => window.vorhaltPage.frameCounter >= n, cityStart + 104, 5000));
      await fingers.up(1);
      await sleep(100);

      // Aiming: Left held with one finger while Space charges with another.
      const mark = await keyLogLength(page);
      await fingers.down(2, left);
      await sleep(250);
      await fingers.down(3, space);
      await sleep(200);
      await fingers.up(2);
      await sleep(60);
      const aim = await frameAhead(page, 1);
      await sleep(100);
      await fingers.up(3);
      const flight = await frameAhead(page, 10);
      const log = await keyLogFrom(page, mark);
      assert.ok(log.some(([, d]) => d.includes(Sc.Left) && d.includes(Sc.Space)),
        'Left and Space are down at once with two fingers');
      const turns = updatesDown(log, Sc.Left);
      const chargeAtShot = updatesDown(log, Sc.Space, aim.counter);
      const a = matchAim(aim, seeds, turns, chargeAtShot);
      assert.strictEqual(a.bad, 0, `the aiming frame with Left and Space held by two fingers is Linux's ` +
        `(closest: turns ${a.turns}, charge ${a.charge}, ${a.bad} pixels differ)`);
      const lastSpace = log.map(([, d]) => d.includes(Sc.Space)).lastIndexOf(true);
      const launchPass = log[lastSpace + 1][0] + 1;
      const f = matchFlight(flight, a.seed, a.turns, updatesDown(log, Sc.Space), flight.counter - launchPass);
      assert.strictEqual(f.bad, 0, `the launch: the flight frame is Linux's (closest: charge ${f.charge}, ` +
        `flown ${f.flown}, ${f.bad} pixels differ)`);

      // Steering in flight, then Escape back to the title (where K works).
      const right = await button(page, 'Right');
      await fingers.down(4, right);
      await sleep(150);
      await fingers.up(4);
      await tapKey(s, 'Escape');
      await sleep(200);
      await tapKey(s, 'K');
      assertMatch(matchNative(await frameAhead(page, 5), 'controls', 0, 0), 'Escape goes back to the title');
      await tapKey(s, 'Space');

      // F12: a screenshot arrives.
      await tapKey(s, 'F12');
      const names = await waitForFiles(s.downloads, (n) => n.some((x) => /^shot\d{4}\.bmp$/.test(x)));
      const bmp = names.find((x) => /^shot\d{4}\.bmp$/.test(x));
      assert.ok(bmp, 'the F12 button delivers a shot');
      const palette = nativeFrames('controls', 640, 480, 0, 0, 0).palette;
      assert.strictEqual(bmpProblems(fs.readFileSync(path.join(s.downloads, bmp)), 640, 480, palette), null);

      await checkNoScrollOrZoom(s);
      await checkButtonsClear(page, device);
    } finally {
      await s.close();
    }
  });
}

// Swipes and pinches over the controls and the picture move nothing.
async function checkNoScrollOrZoom(s) {
  const { page, fingers } = s;
  const view = () => page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale,
    visualViewport.offsetLeft, visualViewport.offsetTop, document.scrollingElement.scrollTop]);
  const before = await view();
  const picture = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  const pad = await button(page, 'Up');
  for (const at of [picture, pad]) {
    await fingers.down(10, at);
    for (let i = 1; i <= 8; i++) await fingers.move(10, { x: at.x + i * 3, y: at.y + i * 25 });
    await fingers.up(10);
    await fingers.down(11, { x: at.x - 10, y: at.y });
    await fingers.down(12, { x: at.x + 10, y: at.y });
    for (let i = 1; i <= 8; i++) {
      await fingers.move(11, { x: at.x - 10 - i * 12, y: at.y - i * 4 });
      await fingers.move(12, { x: at.x + 10 + i * 12, y: at.y + i * 4 });
    }
    await fingers.up(12);
    await fingers.up(11);
  }
  await sleep(300);
  assert.deepStrictEqual(await view(), before, 'no scroll or zoom after swipes and pinches');
}

function overlap(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Every button is on the screen, apart from the others, and off the
// picture's read-out and power gauge.
async function checkButtonsClear(page, device) {
  const got = await page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    return {
      picture: box(document.getElementById('screen')),
      buttons: [...document.querySelectorAll('#touch button')].filter((b) => !b.hidden)
        .map((b) => ({ name: b.getAttribute('aria-label'), ...box(b) })),
    };
  });
  const areas = clearAreas(got.picture);
  assert.strictEqual(got.buttons.length >= 9, true, 'the buttons show');
  for (const b of got.buttons) {
    assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.w <= device.width && b.y + b.h <= device.height,
      `${b.name} is on the screen`);
    for (const a of areas) assert.ok(!overlap(b, a), `${b.name} is clear of the ${a.name}`);
    for (const o of got.buttons) if (o !== b) assert.ok(!overlap(b, o), `${b.name} is apart from ${o.name}`);
  }
  assert.ok(Math.abs(got.picture.w / got.picture.h - 4 / 3) < 0.01, 'the picture keeps its 4:3 shape');
}

// ---- the desktop page ----

test('a page without touch shows no controls and the picture as before', async () => {
  const s = await openPage(null);
  try {
    await waitFor(s.page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000);
    const got = await s.page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const main = document.querySelector('main');
      const style = getComputedStyle(main);
      const inner = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return {
        touch: document.documentElement.classList.contains('touch'),
        controls: getComputedStyle(document.getElementById('touch')).display,
        canvas: [r.width, r.height],
        // What the page's stylesheet has always given the picture.
        wanted: Math.min(inner, innerHeight * 0.96 * 4 / 3),
      };
    });
    assert.strictEqual(got.touch, false);
    assert.strictEqual(got.controls, 'none');
    assert.ok(Math.abs(got.canvas[0] - got.wanted) < 1 && Math.abs(got.canvas[1] - got.wanted * 3 / 4) < 1,
      `canvas ${got.canvas} for width ${got.wanted}`);
  } finally {
    await s.close();
  }
});

// ---- offline, and a new build ----

const Marker = 'vorhalt-test-build-b';

// A copy of the site with every kind of file changed so that a test can
// tell it from the original: text files carry a comment, the module a
// custom section, the sounds a chunk of their own; the worker names a new
// build.
function makeSecondBuild(from, to) {
  fs.cpSync(from, to, { recursive: true });
  for (const name of ['index.html', 'host.js', 'touch.js', 'gamepad.js', 'offline.js', 'style.css', 'touch.css']) {
    const file = path.join(to, name);
    if (name.endsWith('.html')) {
      fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace('<head>', `<head>\n<meta name="build" content="${Marker}">`));
    } else {
      fs.appendFileSync(file, `/* ${Marker} */\n`);
    }
  }
  const wasm = path.join(to, 'vorhalt.wasm');
  const name = Buffer.from(Marker);
  fs.appendFileSync(wasm, Buffer.concat([Buffer.from([0, name.length + 1, name.length]), name]));
  for (const wav of fs.readdirSync(path.join(to, 'sound'))) {
    const file = path.join(to, 'sound', wav);
    const bytes = fs.readFileSync(file);
    const chunk = Buffer.alloc(8 + 20);
    chunk.write('JUNK', 0);
    chunk.writeUInt32LE(20, 4);
    chunk.write(Marker, 8);
    const out = Buffer.concat([bytes, chunk]);
    out.writeUInt32LE(out.length - 8, 4);
    fs.writeFileSync(file, out);
  }
  const sw = path.join(to, 'sw.js');
  fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/const Build = '([^']*)'/, "const Build = '$1b'"));
}

function replaceSite(root, from) {
  for (const e of fs.readdirSync(root)) fs.rmSync(path.join(root, e), { recursive: true, force: true });
  fs.cpSync(from, root, { recursive: true });
}

test('offline: once opened, the game starts with no network; a new build replaces the old one whole', async () => {
  const work = tempDir('vorhalt-touch-builds-');
  const root = path.join(work, 'served');
  const second = path.join(work, 'second');
  fs.cpSync(site, root, { recursive: true });
  makeSecondBuild(site, second);
  let own = await serve(root);
  const port = Number(new URL(own.url).port);
  const device = Devices[0];
  const s = await openPage(device, {
    url: own.url,
    installable: true,
    before: (page) => page.evaluateOnNewDocument((marker) => {
      // Which build each fetched file (the module, the sounds) came from.
      window.fetchedBuilds = [];
      const fetch0 = window.fetch;
      window.fetch = async (...args) => {
        const response = await fetch0(...args);
        response.clone().arrayBuffer().then((b) => {
          const text = new TextDecoder('latin1').decode(new Uint8Array(b).slice(-200));
          window.fetchedBuilds.push([String(args[0]), text.includes(marker) ? 'b' : 'a']);
        });
        return response;
      };
    }, Marker),
  });
  const { page } = s;
  try {
    assert.ok(await waitFor(page, () => navigator.serviceWorker.controller !== null, null, 20000),
      'the worker controls the page');
    const installability = await s.cdp.send('Page.getInstallabilityErrors');
    assert.deepStrictEqual(installability.installabilityErrors, [], "Chromium's installability check");
    const manifest = await s.cdp.send('Page.getAppManifest');
    assert.deepStrictEqual(manifest.errors, [], 'the manifest parses without errors');

    await startByTap(s);
    await tapKey(s, 'Escape'); // on the title: the game ends and saves state.dat
    assert.ok(await waitFor(page, () => window.vorhaltPage.state === 'ended', null, 5000));
    const state = await storedState(page);
    assert.ok(state && state.length === 5, `state.dat is stored: ${state}`);

    await own.close();
    await page.reload();
    await startByTap(s);
    const shot = await captureFrame(page, 20);
    assertMatch(matchNative(shot, 'title', Math.max(shot.counter - 3, 0), shot.counter + 3, state[1]),
      'offline: the title plays');
    assert.deepStrictEqual(await storedState(page), state, 'offline: state.dat is still there');

    // The second build at the same address: pages of one build only, and
    // soon the new one.
    replaceSite(root, second);
    own = await serve(root, { port });
    const loads = [];
    for (let i = 0; i < 4; i++) {
      await page.reload();
      await waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000);
      await sleep(100);
      const load = await page.evaluate((marker) => ({
        page: document.querySelector(`meta[content="${marker}"]`) ? 'b' : 'a',
        files: window.fetchedBuilds,
      }), Marker);
      loads.push(load);
      for (const [url, build] of load.files) {
        assert.strictEqual(build, load.page, `load ${i + 1}: ${url} is of the page's build ${load.page}`);
      }
      if (load.page === 'b') break;
    }
    assert.strictEqual(loads[loads.length - 1].page, 'b', `the new build takes over (${loads.map((l) => l.page)})`);
    const cached = await page.evaluate(async () => {
      const out = {};
      for (const name of (await caches.keys()).filter((n) => n.startsWith('vorhalt-'))) {
        const cache = await caches.open(name);
        out[name] = {};
        for (const r of await cache.keys()) {
          const b = new Uint8Array(await (await cache.match(r)).arrayBuffer());
          let h = 0x811c9dc5;
          for (const v of b) h = Math.imul(h ^ v, 16777619) >>> 0;
          out[name][new URL(r.url).pathname.split('/').slice(1).join('/')] = h;
        }
      }
      return out;
    });
    const names = Object.keys(cached);
    assert.strictEqual(names.length, 1, `one cache left: ${names}`);
    const fnv = (b) => {
      let h = 0x811c9dc5;
      for (const v of b) h = Math.imul(h ^ v, 16777619) >>> 0;
      return h;
    };
    for (const [file, h] of Object.entries(cached[names[0]])) {
      assert.strictEqual(h, fnv(fs.readFileSync(path.join(second, file))), `${file} in the cache is the new build's`);
    }
  } finally {
    await s.close();
    await own.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
});

// ---- gamepads ----

test('a gamepad stand-in presses the mapped keys; unplugged, it lets go', async () => {
  const s = await openPage(null, {
    before: (page) => page.evaluateOnNewDocument(() => {
      window.pads = [null, null, null, null];
      navigator.getGamepads = () => window.pads.slice();
      const announce = (type, pad) => {
        const e = new Event(type);
        e.gamepad = pad;
        window.dispatchEvent(e);
      };
      window.plug = () => {
        window.pads[0] = {
          index: 0, id: 'Test pad', connected: true, mapping: 'standard', timestamp: 0,
          buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })), axes: [0, 0, 0, 0],
        };
        announce('gamepadconnected', window.pads[0]);
      };
      window.unplug = () => {
        const pad = window.pads[0];
        pad.connected = false;
        window.pads[0] = null;
        announce('gamepaddisconnected', pad);
      };
      window.press = (i, down) => Object.assign(window.pads[0].buttons[i], { pressed: down, value: down ? 1 : 0 });
      window.stick = (x, y) => { window.pads[0].axes = [x, y, 0, 0]; };
    }),
  });
  const { page } = s;
  const polled = async () => {
    await sleep(120);
    const log = await page.evaluate(() => window.keyLog);
    return log[log.length - 1][1].sort((a, b) => a - b);
  };
  const hold = async (button, ms = 120) => {
    await page.evaluate((b) => window.press(b, true), button);
    await sleep(ms);
    await page.evaluate((b) => window.press(b, false), button);
  };
  try {
    assert.ok(await waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000));
    await page.evaluate(() => window.plug());
    assert.match(await page.$eval('#status', (e) => e.textContent), /sound only after/,
      'with a gamepad the prompt says what lets sound play');
    await page.mouse.click(100, 100);
    assert.ok(await waitFor(page, () => window.vorhaltPage.frames > 2, null, 5000));

    await hold(3); // top face button: K
    assertMatch(matchNative(await frameAhead(page, 5), 'controls', 0, 0), 'the top button shows the controls page');
    await hold(0); // bottom face button: Space closes it

    const cases = [
      ['D-pad up', () => window.press(12, true), [Sc.Up]],
      ['D-pad down and right', () => (window.press(13, true), window.press(15, true)), [Sc.Right, Sc.Down]],
      ['D-pad left', () => window.press(14, true), [Sc.Left]],
      ['stick left', () => window.stick(-0.9, 0), [Sc.Left]],
      ['stick up and right', () => window.stick(0.8, -0.7), [Sc.Right, Sc.Up]],
      ['stick inside the dead zone', () => window.stick(0.3, -0.4), []],
      ['left face button', () => window.press(2, true), [Sc.F12]],
    ];
    for (const [what, act, keys] of cases) {
      await page.evaluate(act);
      assert.deepStrictEqual(await polled(), keys, what);
      await page.evaluate(() => {
        for (const i of [2, 12, 13, 14, 15]) window.press(i, false);
        window.stick(0, 0);
      });
      assert.deepStrictEqual(await polled(), [], `${what}, let go`);
    }

    await page.evaluate(() => (window.press(14, true), window.press(13, true)));
    assert.deepStrictEqual(await polled(), [Sc.Left, Sc.Down], 'held before the unplug');
    await page.evaluate(() => window.unplug());
    assert.deepStrictEqual(await polled(), [], 'an unplugged gamepad lets go of its keys');

    await page.evaluate(() => window.plug());
    await hold(1); // right face button: Escape ends the game on the title
    assert.ok(await waitFor(page, () => window.vorhaltPage.state === 'ended', null, 5000), 'the right button is Escape');
  } finally {
    await s.close();
  }
});

test('no console errors or warnings on any page', () => {
  assert.deepStrictEqual(problems, []);
});
