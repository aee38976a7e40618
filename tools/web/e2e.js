// The browser build end to end in headless Chromium: the built site served on
// 127.0.0.1, played through real key presses, its frames compared with the
// Linux build's, its downloads, sound, display modes and saved state checked.
//
// Usage: node e2e.js SITE_DIR WEB_FRAMES
//   SITE_DIR    the unpacked zip (index.html, vorhalt.js, vorhalt.wasm, sound/)
//   WEB_FRAMES  the native build's web_frames tool (needs an X display)
// Exit status 0 when every check passed; each failure is printed.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { serve } = require('./serve');
const { launch, tempDir, captureFrame } = require('./browser');
const { sleep, createNative, bmpProblems, waitForFiles, waitFor, storedState } = require('./checks');

const [siteDir, webFrames] = process.argv.slice(2);
if (!siteDir || !webFrames) {
  console.error('usage: node e2e.js SITE_DIR WEB_FRAMES');
  process.exit(2);
}

const { nativeFrames, matchNative } = createNative(webFrames);
let failures = 0;

function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
}

// ---- driving the page ----

async function hold(page, code, ms = 100) {
  await page.keyboard.down(code);
  await sleep(ms);
  await page.keyboard.up(code);
}

const counterOf = (page) => page.evaluate(() => window.vorhaltPage.frameCounter);
const canvasSize = (page) => page.evaluate(() => {
  const c = document.querySelector('canvas');
  return `${c.width}x${c.height}`;
});
const isFullScreen = (page) => page.evaluate(() => document.fullscreenElement === document.getElementById('play'));

// The peak of the page's sound output over about a second.
async function soundPeak(page) {
  return page.evaluate(async () => {
    const a = window.vorhaltPage.analyser;
    if (!a) return 0;
    const buf = new Float32Array(a.fftSize);
    let peak = 0;
    for (let i = 0; i < 50; i++) {
      a.getFloatTimeDomainData(buf);
      for (const v of buf) peak = Math.max(peak, Math.abs(v));
      await new Promise((r) => setTimeout(r, 20));
    }
    return peak;
  });
}

async function openGame(browser, url, problems) {
  const page = await browser.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning') {
      problems.push(`console ${m.type()}: ${m.text()}`);
    }
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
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

async function startGame(page) {
  const ready = await waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000);
  check(ready, 'the page loads and asks for a click or key');
  // Space starts the page; were it passed on, the title would start a game
  // and the comparisons below would fail.
  await hold(page, 'Space');
  return waitFor(page, () => window.vorhaltPage.frames > 2, null, 5000);
}

// ---- shared storage ----

// A page whose IndexedDB writes stop after the next `writes` ones: the
// transactions after them are aborted, as when the tab is closed before they
// commit.
async function cutStorageWrites(page, writes) {
  await page.evaluate((n) => { window.storageWritesLeft = n; }, writes);
}

async function openStorageTab(context, url, problems) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    // The display modes only change the saved bytes here: the browser's full
    // screen, which one tab at a time may hold, stays out of it.
    Element.prototype.requestFullscreen = () => Promise.resolve();
    window.storageWritesLeft = Infinity;
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (stores, mode, ...rest) {
      const t = transaction.call(this, stores, mode, ...rest);
      if (mode === 'readwrite' && window.storageWritesLeft-- <= 0) queueMicrotask(() => t.abort());
      return t;
    };
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.goto(url);
  check(await startGame(page), 'a tab of the game starts');
  return page;
}

const sameState = (a, b) => !!a && a.join() === b.join();

// What the storage holds once it holds `want`, or after 5 s.
async function storedWhen(reader, want) {
  let stored = await storedState(reader);
  for (let i = 0; i < 50 && !sameState(stored, want); i++) {
    await sleep(100);
    stored = await storedState(reader);
  }
  return stored;
}

// A key pressed in a tab brought to the front, once its game has run a
// while since the last one (a mode switch takes keys only after it settled).
async function pressIn(page, code) {
  await page.bringToFront();
  const frames = await page.evaluate(() => window.vorhaltPage.frames);
  await waitFor(page, (n) => window.vorhaltPage.frames > n + 25, frames, 5000);
  await hold(page, code);
}

// Two tabs of one origin share state.dat. A tab that never loaded it, or one
// that holds an older one, saving and closed between the two writes of its
// save, must leave what the other tab stored in place.
async function twoTabs(browser, url) {
  const context = await browser.createBrowserContext();
  const ignored = []; // the cut tabs fail their writes on purpose
  try {
    const late = await openStorageTab(context, url, ignored); // opened before anything is stored
    const first = await openStorageTab(context, url, ignored);
    await pressIn(first, 'Enter');
    await storedWhen(first, [1, 1, 0, 0, 0]);
    await pressIn(first, 'Enter');
    let stored = await storedWhen(first, [0, 1, 0, 0, 0]);
    check(sameState(stored, [0, 1, 0, 0, 0]), `one tab's saves are stored: [${stored}]`);

    await cutStorageWrites(late, 1);
    await pressIn(late, 'Enter');
    await waitFor(late, () => window.storageWritesLeft < 0, null, 5000);
    await sleep(300);
    stored = await storedState(first);
    check(sameState(stored, [0, 1, 0, 0, 0]),
      `a tab that never had state.dat, closed in the middle of its save, leaves the stored one: [${stored}]`);
    await late.close();

    const third = await openStorageTab(context, url, ignored);
    await pressIn(third, 'Enter');
    await storedWhen(third, [1, 1, 0, 0, 0]);
    await pressIn(third, 'F2');
    await storedWhen(third, [3, 1, 0, 0, 0]);
    await pressIn(third, 'Enter');
    stored = await storedWhen(third, [2, 1, 0, 0, 0]);
    check(sameState(stored, [2, 1, 0, 0, 0]), `a later tab's saves replace it: [${stored}]`);

    await cutStorageWrites(first, 1);
    await pressIn(first, 'Enter');
    await waitFor(first, () => window.storageWritesLeft < 0, null, 5000);
    await sleep(300);
    stored = await storedState(third);
    check(sameState(stored, [2, 1, 0, 0, 0]),
      `a tab holding an older state.dat, closed in the middle of its save, does not put it back: [${stored}]`);
  } finally {
    await context.close();
  }
}

// Storage the browser refuses, or has none of: the game runs, and the page
// tells the player once that nothing is kept.
async function withoutStorage(browser, url) {
  const refusals = {
    'no IndexedDB': () => Object.defineProperty(window, 'indexedDB', { get: () => undefined }),
    'IndexedDB refused': () => {
      IDBFactory.prototype.open = () => {
        throw new DOMException('The user denied permission to access the database.', 'SecurityError');
      };
    },
  };
  for (const [what, refuse] of Object.entries(refusals)) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(refuse);
    await page.goto(url);
    const started = await startGame(page);
    await pressIn(page, 'Enter');
    const told = await waitFor(page, () => /forgotten/.test(document.getElementById('notice').textContent), null, 5000);
    const frames = await page.evaluate(() => window.vorhaltPage.frames);
    const running = await waitFor(page, (n) => window.vorhaltPage.state === 'running' &&
      window.vorhaltPage.frames > n + 5, frames, 5000);
    const said = await page.evaluate(() => [window.vorhaltPage.state, document.getElementById('notice').textContent,
      ...window.vorhaltPage.messages].join(' | '));
    const ok = started && told && running;
    check(ok, `${what}: the game runs and the page says its state is not kept${ok ? '' : ` (${said})`}`);
    await context.close();
  }
}

// ---- the run ----

async function failurePages(browser, url) {
  const page = await browser.newPage();
  const message = () => page.$eval('#status', (e) => e.textContent);
  await page.goto('file://' + path.resolve(siteDir, 'index.html'));
  check(/served by a web server/.test(await message()), 'opened from a file: the page says it must be served');
  await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
  await page.goto(url);
  check(/needs WebAssembly/.test(await message()), 'without WebAssembly: the page says so');
  await page.close();

  const broken = await browser.newPage();
  await broken.setRequestInterception(true);
  broken.on('request', (r) => (r.url().endsWith('.wasm') ? r.abort() : r.continue()));
  await broken.goto(url);
  await waitFor(broken, () => window.vorhaltPage && window.vorhaltPage.state === 'failed', null, 10000);
  check(/could not be loaded/.test(await broken.$eval('#status', (e) => e.textContent)),
    'a failed download: the page says the game could not be loaded');
  await broken.close();
}

async function main() {
  const server = await serve(siteDir);
  const profile = tempDir('vorhalt-e2e-profile-');
  const downloads = tempDir('vorhalt-e2e-downloads-');
  const problems = [];
  let browser = await launch(profile);
  try {
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

    let page = await openGame(browser, server.url, problems);
    check(await page.evaluate(() => document.querySelector('canvas').id === 'screen'),
      "the game's canvas is the page's first canvas");
    check(await startGame(page), 'the game starts on a key press');

    // The title, as Linux draws it at the same counter.
    let shot = await captureFrame(page, 20);
    let m = matchNative(shot, 'title', Math.max(shot.counter - 3, 0), shot.counter + 3, 1);
    check(m.bad === 0, `the title at counter ${shot.counter} is Linux's frame ${m.frame} (${m.bad} pixels differ)`);
    const peak = await soundPeak(page);
    check(peak > 0.01, `sound plays after the start prompt (output peak ${peak.toFixed(3)})`);

    // K: the controls page, pixel for pixel.
    await hold(page, 'KeyK');
    shot = await captureFrame(page, (await counterOf(page)) + 5);
    m = matchNative(shot, 'controls', 0, 0);
    check(m.bad === 0, `K shows the controls page, Linux's frame at counter ${shot.counter} (${m.bad} pixels differ)`);

    // Space closes it; Space again starts a game: the banner of city 1.
    await hold(page, 'Space');
    await sleep(200);
    await hold(page, 'Space');
    shot = await captureFrame(page, (await counterOf(page)) + 15);
    m = matchNative(shot, 'city', 0, 99);
    check(m.bad === 0, `Space starts a game: the banner of city 1 (update ${m.frame}, ${m.bad} pixels differ)`);

    // The cursor keys steer the game, not the page.
    for (const k of ['ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowUp', 'ArrowLeft']) await hold(page, k, 30);
    check(await page.evaluate(() => window.scrollY === 0 && window.keysLeftToBrowser.length === 0),
      `game keys do nothing in the page (scrolled to ${await page.evaluate(() => window.scrollY)}; ` +
      `left to the browser: ${await page.evaluate(() => window.keysLeftToBrowser.join(' ') || 'none')})`);

    // A held key is let go when the page loses focus, as the game polls it.
    await page.evaluate(() => {
      const host = window.vorhaltPage.host;
      const copy = host.copyKeys;
      host.copyKeys = (ptr) => {
        copy(ptr);
        window.polledLeft = window.vorhaltPage.module.HEAPU8[ptr + 82];
      };
    });
    await page.keyboard.down('ArrowLeft');
    await sleep(100);
    const heldBefore = await page.evaluate(() => window.polledLeft);
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await sleep(100);
    const heldAfter = await page.evaluate(() => window.polledLeft);
    await page.keyboard.up('ArrowLeft');
    check(heldBefore === 1 && heldAfter === 0,
      `a held key is released when the page loses focus (before ${heldBefore}, after ${heldAfter})`);

    // F12 briefly: separate BMP downloads with the game's palette.
    const palette = nativeFrames('controls', 640, 480, 0, 0, 0).palette;
    await hold(page, 'F12', 60);
    let names = await waitForFiles(downloads, (n) => n.some((x) => /^shot\d{4}\.bmp$/.test(x)));
    const bmps = names.filter((x) => /^shot\d{4}\.bmp$/.test(x));
    const bad = bmps.map((n) => bmpProblems(fs.readFileSync(path.join(downloads, n)), 640, 480, palette))
      .filter((p) => p);
    check(bmps.length >= 1 && bmps.length <= 10 && bad.length === 0,
      `F12 delivers ${bmps.join(', ') || 'no file'} as 640x480 8-bit BMP with the game's palette ${bad.join('; ')}`);

    // A long hold: one stored zip of every frame.
    await hold(page, 'F12', 800);
    names = await waitForFiles(downloads, (n) => n.some((x) => x.endsWith('.zip')));
    const zip = names.find((x) => x.endsWith('.zip'));
    let zipNote = 'no zip';
    if (zip) {
      try {
        zipNote = execFileSync('python3', ['-c', `
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None, 'CRC'
names = z.namelist()
assert all(i.compress_type == zipfile.ZIP_STORED for i in z.infolist())
for n in names: assert z.read(n)[:2] == b'BM', n
nums = [int(n[4:8]) for n in names]
assert nums == list(range(nums[0], nums[0] + len(nums))), 'numbers not consecutive'
print(len(names), names[0], names[-1])`, path.join(downloads, zip)], { stdio: 'pipe' }).toString().trim();
      } catch (e) {
        zipNote = String(e.stderr).trim().split('\n').pop();
      }
    }
    check(zip && /^\d+ /.test(zipNote) && Number(zipNote.split(' ')[0]) > 10,
      `a long F12 hold arrives as one stored zip ${zip} (${zipNote})`);

    // Enter: full screen through the browser; F2 there: 1024x768.
    await hold(page, 'Enter');
    check(await waitFor(page, () => !!document.fullscreenElement, null, 3000) &&
      (await canvasSize(page)) === '640x480', `Enter enters full screen (${await canvasSize(page)})`);
    await hold(page, 'F2');
    await waitFor(page, () => document.querySelector('canvas').width === 1024, null, 3000);
    check((await canvasSize(page)) === '1024x768' && (await isFullScreen(page)),
      `F2 in full screen gives 1024x768 (${await canvasSize(page)})`);
    // The browser leaving full screen by itself (as on Escape): the game follows.
    await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
    await waitFor(page, () => document.querySelector('canvas').width === 640, null, 3000);
    check((await canvasSize(page)) === '640x480' && !(await isFullScreen(page)),
      `leaving full screen from the browser takes the game to its 640x480 window (${await canvasSize(page)})`);
    await hold(page, 'F2');
    await sleep(200);
    check((await canvasSize(page)) === '640x480', 'F2 in the window changes nothing');
    await hold(page, 'Enter');
    await waitFor(page, () => document.querySelector('canvas').width === 1024, null, 3000);
    check((await canvasSize(page)) === '1024x768' && (await isFullScreen(page)),
      `Enter again: full screen at the high resolution kept (${await canvasSize(page)})`);

    // Escape to the title, Escape again ends the game; the page says so.
    await hold(page, 'Escape');
    await sleep(300);
    await hold(page, 'Escape');
    check(await waitFor(page, () => window.vorhaltPage.state === 'ended', null, 5000) &&
      await page.$eval('#again', (b) => !b.hidden), 'Escape on the title ends the game; the page offers to start again');
    const state = await storedState(page);
    const mode = (await canvasSize(page)) === '1024x768' ? 3 : 0;
    check(state && state.length === 5 && state[0] === mode,
      `state.dat is kept in the browser's storage: [${state}]`);
    const framesBefore = await page.evaluate(() => window.vorhaltPage.frames);
    await page.click('#again');
    check(await waitFor(page, (n) => window.vorhaltPage.state === 'running' && window.vorhaltPage.frames > n + 5,
      framesBefore, 5000), 'Play again starts the game again');

    // A reload keeps state.dat: the game starts in the mode it was left in.
    await page.reload();
    check(await startGame(page), 'after a reload the game starts again');
    await waitFor(page, () => document.querySelector('canvas').width === 1024, null, 3000);
    check((await canvasSize(page)) === (state && state[0] === 3 ? '1024x768' : '640x480'),
      `state.dat survives the reload: the game starts at ${await canvasSize(page)}`);
    shot = await captureFrame(page, 30);
    m = matchNative(shot, 'title', Math.max(shot.counter - 3, 0), shot.counter + 3, 1);
    check(m.bad === 0, `the title at ${shot.width}x${shot.height}, counter ${shot.counter}, is Linux's frame ` +
      `${m.frame} (${m.bad} pixels differ)`);
    await page.close();

    // And a browser restart with the same profile.
    await browser.close();
    browser = await launch(profile);
    page = await openGame(browser, server.url, problems);
    check(await startGame(page), 'after a browser restart the game starts again');
    await waitFor(page, () => document.querySelector('canvas').width === 1024, null, 3000);
    check((await canvasSize(page)) === (state && state[0] === 3 ? '1024x768' : '640x480'),
      `state.dat survives the browser restart: the game starts at ${await canvasSize(page)}`);
    await page.close();

    await failurePages(browser, server.url);
    await twoTabs(browser, server.url);
    await withoutStorage(browser, server.url);
    check(problems.length === 0, `no console errors or warnings${problems.length ? ':\n  ' + problems.join('\n  ') : ''}`);
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(downloads, { recursive: true, force: true });
  }
  console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.error(`FAIL ${e.stack || e}`);
  process.exit(1);
});
