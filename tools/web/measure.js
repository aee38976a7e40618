// Measures the browser build in headless Chromium (a measuring script, not a
// test: the machine is shared, so read the figures as ratios of one run):
//   - bytes a player downloads for the page, compressed with gzip as a web
//     host serves it, and uncompressed;
//   - time from the page load to the start prompt, and from the start key to
//     the first title frame;
//   - updates per second over a long run with F12 held throughout, and what
//     became of the shots;
//   - the page's present (palette lookup + putImageData) per frame at
//     640x480 and 1024x768 in the running game, for the 2D context as the
//     page makes it and with willReadFrequently (a CPU-side canvas).
//   - draw + present of the heaviest frame (tools/frame_timing.cpp) in the
//     page against the same program natively, run in turn, as a ratio.
// Usage: node measure.js SITE_DIR [SECONDS] [TIMING_DIR NATIVE_TIMING]
//   SECONDS        of the F12 run (default 60)
//   TIMING_DIR     holds frame_timing.js/.wasm, the web build of the timing
//                  program, put in the page in place of the game
//   NATIVE_TIMING  the native frame_timing (needs an X display)
'use strict';
const fs = require('fs');
const { tempDir, runScript } = require('./browser');

const [siteDir, secondsArg, timingDir, nativeTiming] = process.argv.slice(2);
const seconds = Number(secondsArg || 60);
if (!siteDir) {
  console.error('usage: node measure.js SITE_DIR [SECONDS]');
  process.exit(2);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The timing program's lines, run in the page in place of the game.
async function browserTiming(browser, url) {
  const page = await browser.newPage();
  const lines = [];
  page.on('console', (m) => {
    if (m.text().startsWith('frame_timing')) lines.push(m.text());
  });
  // The site's worker would answer from its cache, past the interception.
  await page.setBypassServiceWorker(true);
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    const name = new URL(r.url()).pathname.split('/').pop();
    if (name === 'vorhalt.js' || name === 'vorhalt.wasm') {
      const file = `${timingDir}/frame_timing${name.slice(7)}`;
      r.respond({ status: 200, contentType: name.endsWith('.js') ? 'text/javascript' : 'application/wasm',
        body: fs.readFileSync(file) });
    } else {
      r.continue();
    }
  });
  await page.goto(url);
  // Asked in a loop: puppeteer's waitForFunction did not see this page
  // become ready (its requests intercepted), though it was.
  const ready = Date.now() + 30000;
  let state = null;
  while (state !== 'ready' && Date.now() < ready) {
    state = await page.evaluate(() => window.vorhaltPage && window.vorhaltPage.state);
    if (state !== 'ready') await sleep(50);
  }
  if (state !== 'ready') {
    throw new Error(`the timing page did not get ready: "${await page.$eval('#status', (x) => x.textContent)}"`);
  }
  await page.keyboard.press('Space');
  const end = Date.now() + 120000;
  while (lines.length < 2 && Date.now() < end) await sleep(200);
  await page.close();
  return lines;
}

function msOf(line) {
  const m = /(\d+x\d+): ([\d.]+) ms/.exec(line || '');
  return m ? { size: m[1], ms: Number(m[2]) } : null;
}

async function started(browser, url, { cpuCanvas = false } = {}) {
  const page = await browser.newPage();
  if (cpuCanvas) {
    await page.evaluateOnNewDocument(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, opts) {
        return get.call(this, kind, Object.assign({}, opts, { willReadFrequently: true }));
      };
    });
  }
  await page.goto(url);
  await page.waitForFunction(() => window.vorhaltPage && window.vorhaltPage.state === 'ready',
    { timeout: 30000, polling: 10 });
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.vorhaltPage.frames > 0, { timeout: 10000, polling: 10 });
  return page;
}

// Average present time over `ms` of play in the current mode.
async function presentCost(page, ms) {
  const before = await page.evaluate(() => [window.vorhaltPage.presentMs, window.vorhaltPage.frames]);
  await sleep(ms);
  const after = await page.evaluate(() => [window.vorhaltPage.presentMs, window.vorhaltPage.frames,
    document.querySelector('canvas').width]);
  return { ms: (after[0] - before[0]) / (after[1] - before[1]), frames: after[1] - before[1], width: after[2] };
}

async function presentFigures(browser, url, cpuCanvas) {
  const page = await started(browser, url, { cpuCanvas });
  await sleep(3000); // past the title's first, nearly empty frames
  const at640 = await presentCost(page, 5000);
  await page.keyboard.press('Enter');
  await sleep(300);
  await page.keyboard.press('F2');
  await sleep(1000);
  const at1024 = await presentCost(page, 5000);
  await page.close();
  return { at640, at1024 };
}

runScript(siteDir, { gzip: true }, async ({ server, browser }) => {
  const downloads = tempDir('vorhalt-measure-downloads-');
  try {
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

    // Download size and start-up, in a fresh profile (nothing cached).
    let page = await started(browser, server.url);
    const t = await page.evaluate(() => {
      const p = window.vorhaltPage;
      return { ready: p.readyAt, started: p.startedAt, first: p.firstFrameAt };
    });
    await sleep(500);
    const gz = server.stats.bytes;
    const raw = fs.readdirSync(siteDir, { recursive: true })
      .filter((f) => /\.(html|js|css|wasm|wav)$/.test(f))
      .reduce((n, f) => n + fs.statSync(`${siteDir}/${f}`).size, 0);
    console.log(`page and its offline worker (which fetches every file once more for its cache) transferred: ${(gz / 1024).toFixed(1)} KB gzip (${server.stats.requests} requests); ` +
      `site files ${(raw / 1024).toFixed(1)} KB uncompressed`);
    console.log(`load to start prompt: ${t.ready.toFixed(0)} ms; start key to first title frame: ` +
      `${(t.first - t.started).toFixed(1)} ms; load to first frame with an immediate key: ` +
      `${(t.ready + t.first - t.started).toFixed(0)} ms`);

    // Updates per second with F12 held the whole time.
    const c0 = await page.evaluate(() => [window.vorhaltPage.frameCounter, performance.now()]);
    await page.keyboard.down('F12');
    await sleep(seconds * 1000);
    const c1 = await page.evaluate(() => [window.vorhaltPage.frameCounter, performance.now()]);
    await page.keyboard.up('F12');
    const released = Date.now();
    let files = [];
    while (Date.now() - released < 180000) {
      files = fs.readdirSync(downloads);
      if (files.length && !files.some((f) => f.endsWith('.crdownload'))) break;
      await sleep(200);
    }
    const deliveredMs = Date.now() - released;
    const rate = (c1[0] - c0[0]) / ((c1[1] - c0[1]) / 1000);
    const notice = await page.$eval('#notice', (e) => (e.hidden ? '' : e.textContent));
    const sizes = files.map((f) => `${f} (${(fs.statSync(`${downloads}/${f}`).size / 1048576).toFixed(1)} MB)`);
    console.log(`updates per second over ${seconds} s with F12 held: ${rate.toFixed(2)}`);
    console.log(`shots delivered ${(deliveredMs / 1000).toFixed(1)} s after the release: ` +
      `${sizes.join(', ') || 'none'}${notice ? `; page said: ${notice}` : ''}; ` +
      `page still answers: ${await page.evaluate(() => window.vorhaltPage.state)}`);
    await page.close();

    if (timingDir && nativeTiming) {
      const { execFileSync } = require('child_process');
      for (let round = 1; round <= 2; round++) {
        const native = execFileSync(nativeTiming, ['100']).toString().trim().split('\n');
        const web = await browserTiming(browser, server.url);
        for (let i = 0; i < 2; i++) {
          const n = msOf(native[i]), w = msOf(web[i]);
          if (!n || !w) {
            console.log(`timing round ${round}: missing figures (native: ${native[i]}; browser: ${web[i]})`);
            continue;
          }
          console.log(`heaviest frame, draw + present, round ${round}, ${n.size}: browser ${w.ms.toFixed(3)} ms, ` +
            `native ${n.ms.toFixed(3)} ms, ratio ${(w.ms / n.ms).toFixed(2)}; ` +
            `${(w.ms / 20 * 100).toFixed(1)}% of the 20 ms update`);
        }
      }
    }

    for (const cpuCanvas of [false, true]) {
      const f = await presentFigures(browser, server.url, cpuCanvas);
      console.log(`present per frame, ${cpuCanvas ? 'willReadFrequently' : 'page as made'}: ` +
        `${f.at640.ms.toFixed(3)} ms at ${f.at640.width} wide (${f.at640.frames} frames), ` +
        `${f.at1024.ms.toFixed(3)} ms at ${f.at1024.width} wide (${f.at1024.frames} frames)`);
    }
  } finally {
    fs.rmSync(downloads, { recursive: true, force: true });
  }
});
