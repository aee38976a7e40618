// Measures the phone page in headless Chromium (a measuring script, not a
// test: the machine is shared, so read the figures as ratios of one run):
//   - from a touch on the Space button to Space down in the key array the
//     game reads, over many taps, beside the same for a key press: from the
//     event's own time stamp (the browser's input pipeline included) and
//     from the page's handler;
//   - what a player downloads, gzip-compressed as a web host sends it, and
//     the part of it that is the touch, gamepad and offline files;
//   - from a load with no network (the worker's cache) to the start prompt,
//     and from the tap to the first title frame.
// Usage: node measure_touch.js SITE_DIR [TAPS]   (TAPS default 200)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { runScript } = require('./browser');
const { Devices, createFingers, buttonNamed, pictureCentre } = require('./session');

const [site, tapsArg] = process.argv.slice(2);
const taps = Number(tapsArg || 200);
if (!site) {
  console.error('usage: node measure_touch.js SITE_DIR [TAPS]');
  process.exit(2);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const Budget = 20; // ms: one game update

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function summary(what, ms) {
  const sorted = [...ms].sort((a, b) => a - b);
  const within = ms.filter((v) => v <= Budget).length / ms.length;
  const f = (v) => v.toFixed(1);
  console.log(`${what}: ${ms.length} presses, median ${f(percentile(sorted, 0.5))} ms, 90% ${f(percentile(sorted, 0.9))}, ` +
    `99% ${f(percentile(sorted, 0.99))}, max ${f(sorted[sorted.length - 1])}; within ${Budget} ms: ` +
    `${(within * 100).toFixed(1)}%; 99th percentile / ${Budget} ms = ${(percentile(sorted, 0.99) / Budget).toFixed(2)}`);
}

// Latencies to the first poll that hands Space down, from the input event's
// time stamp and from its handler: {stamped, handled}.
async function pressLatencies(page, press) {
  await page.evaluate(() => {
    const p = window.vorhaltPage;
    const copy = p.host.copyKeys;
    const space = p.module.gameKeys.Space;
    window.latencies = { stamped: [], handled: [] };
    window.pressedAt = null;
    const mark = (e) => {
      if (window.pressedAt === null) window.pressedAt = [e.timeStamp, performance.now()];
    };
    document.addEventListener('pointerdown', mark, true);
    window.addEventListener('keydown', (e) => e.code === 'Space' && mark(e), true);
    p.host.copyKeys = (ptr) => {
      copy(ptr);
      if (window.pressedAt !== null && p.module.HEAPU8[ptr + space]) {
        const now = performance.now();
        window.latencies.stamped.push(now - window.pressedAt[0]);
        window.latencies.handled.push(now - window.pressedAt[1]);
        window.pressedAt = null;
      }
    };
  });
  for (let i = 0; i < taps; i++) {
    await press();
    // Presses land at every point of the game's 20 ms update.
    await sleep(40 + Math.random() * 50);
  }
  await sleep(100);
  return page.evaluate(() => window.latencies);
}

async function phonePage(browser, url) {
  const page = await browser.newPage();
  const d = Devices[0];
  await page.setViewport({ width: d.width, height: d.height, isMobile: true, hasTouch: true, deviceScaleFactor: d.scale });
  await page.goto(url);
  await page.waitForFunction(() => window.vorhaltPage && window.vorhaltPage.state === 'ready', { timeout: 20000 });
  return page;
}

// Sizes: every file of the site gzip-compressed at level 9.
function printSizes() {
  let total = 0, added = 0;
  const Added = /^(touch\.js|touch\.css|gamepad\.js|offline\.js|sw\.js|manifest\.webmanifest|icons\/.*)$/;
  const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? walk(path.join(dir, e.name)) : [path.join(dir, e.name)]);
  for (const file of walk(site)) {
    const rel = path.relative(site, file);
    if (rel === 'LICENSE') continue;
    const size = zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
    total += size;
    if (Added.test(rel)) added += size;
  }
  console.log(`page compressed: ${(total / 1024).toFixed(1)} KB of which touch, gamepad and offline files ` +
    `${(added / 1024).toFixed(1)} KB; / 400 KB = ${(total / 1024 / 400).toFixed(2)}`);
}

printSizes();
runScript(site, {}, async ({ server, browser }) => {
  // Touch and keyboard latencies, one after the other in one run.
  let page = await phonePage(browser, server.url);
  const fingers = createFingers(await page.createCDPSession());
  await fingers.tap(await pictureCentre(page));
  await page.waitForFunction(() => window.vorhaltPage.frames > 2);
  const space = await buttonNamed(page, 'Space');
  const touch = await pressLatencies(page, async () => {
    await fingers.down(1, space);
    await sleep(5);
    await fingers.up(1);
  });
  summary('touch on Space to the key array, from the event\'s time stamp', touch.stamped);
  summary('touch on Space to the key array, from the page\'s handler', touch.handled);
  const keyboard = await pressLatencies(page, async () => {
    await page.keyboard.down('Space');
    await sleep(5);
    await page.keyboard.up('Space');
  });
  summary('key press of Space to the key array, from the event\'s time stamp', keyboard.stamped);
  summary('key press of Space to the key array, from the page\'s handler', keyboard.handled);
  const median = (ms) => percentile([...ms].sort((a, b) => a - b), 0.5);
  console.log(`touch / keyboard, medians from the handler: ${(median(touch.handled) / median(keyboard.handled)).toFixed(2)}`);
  await page.close();

  // Offline: once loaded, with the server gone, reloads from the cache.
  page = await phonePage(browser, server.url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  await server.close();
  const ready = [], first = [];
  for (let i = 0; i < 10; i++) {
    await page.reload();
    await page.waitForFunction(() => window.vorhaltPage && window.vorhaltPage.state === 'ready',
      { timeout: 20000, polling: 5 });
    await createFingers(await page.createCDPSession()).tap(await pictureCentre(page));
    await page.waitForFunction(() => window.vorhaltPage.frames > 0, { timeout: 10000, polling: 5 });
    const t = await page.evaluate(() => [window.vorhaltPage.readyAt, window.vorhaltPage.firstFrameAt - window.vorhaltPage.startedAt]);
    ready.push(t[0]);
    first.push(t[1]);
  }
  const f = (ms) => {
    const s = [...ms].sort((a, b) => a - b);
    return `median ${percentile(s, 0.5).toFixed(0)} ms, max ${s[s.length - 1].toFixed(0)} ms`;
  };
  const sums = ready.map((r, i) => r + first[i]).sort((a, b) => a - b);
  console.log(`offline, 10 reloads: load to start prompt ${f(ready)}; tap to first title frame ${f(first)}; ` +
    `together (the player's wait less the tap) median ${percentile(sums, 0.5).toFixed(0)} ms, ` +
    `max ${sums[sums.length - 1].toFixed(0)} ms; max / 500 ms = ${(sums[sums.length - 1] / 500).toFixed(2)}`);
});
