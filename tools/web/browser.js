// Shared by the browser test and the measuring and picture scripts: starts
// Debian's Chromium headless through puppeteer-core, and reads the page's
// canvas.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('./serve');

const Chromium = process.env.CHROMIUM || '/usr/bin/chromium';

async function launch(profileDir) {
  const args = ['--mute-audio', '--no-first-run', '--no-default-browser-check'];
  // Chromium refuses its sandbox to root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: Chromium,
    headless: true,
    userDataDir: profileDir,
    args,
    defaultViewport: { width: 1280, height: 1000 },
  });
}

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Resolves with the first frame presented with a counter of at least
// minCounter: {counter, width, height, rgba (Buffer)}, read back from the
// canvas right after it was drawn.
async function captureFrame(page, minCounter, timeoutMs = 10000) {
  const got = await page.evaluate((min, timeout) => new Promise((resolve, reject) => {
    const p = window.vorhaltPage;
    const timer = setTimeout(() => {
      p.onPresent.splice(p.onPresent.indexOf(hook), 1);
      reject(new Error(`no frame with counter >= ${min} (at ${p.frameCounter})`));
    }, timeout);
    function hook(counter, ctx) {
      if (counter < min) return;
      clearTimeout(timer);
      p.onPresent.splice(p.onPresent.indexOf(hook), 1);
      const { width, height } = ctx.canvas;
      // Read through a copy made for reading, so the game's own canvas is
      // never read back (Chromium warns when a canvas is read repeatedly).
      const copy = document.createElement('canvas');
      copy.width = width;
      copy.height = height;
      const reader = copy.getContext('2d', { willReadFrequently: true });
      reader.drawImage(ctx.canvas, 0, 0);
      const data = reader.getImageData(0, 0, width, height).data;
      let s = '';
      for (let i = 0; i < data.length; i += 0x8000) {
        s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      }
      resolve({ counter, width, height, rgba: btoa(s) });
    }
    p.onPresent.push(hook);
  }), minCounter, timeoutMs);
  got.rgba = Buffer.from(got.rgba, 'base64');
  return got;
}

// The frame of a measuring or picture script: serves the site, starts
// Chromium on a profile of its own and runs body({ server, browser }); both
// are closed and the profile removed however it ends, and a failure exits
// with status 1.
function runScript(site, serveOptions, body) {
  (async () => {
    const server = await serve(site, serveOptions);
    const profile = tempDir('vorhalt-script-profile-');
    let browser = null;
    try {
      browser = await launch(profile);
      await body({ server, browser });
    } finally {
      if (browser) await browser.close();
      await server.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  })().catch((e) => {
    console.error(e.stack || e);
    process.exit(1);
  });
}

module.exports = { launch, tempDir, captureFrame, runScript };
