// What the page tells a player whose browser, or way of opening it, cannot
// run the game.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const s = require('../session');

const web = s.session();

test('opened from a file, the page says it must be served', async () => {
  const page = await web.browser.newPage();
  await page.goto('file://' + path.resolve(web.siteDir, 'index.html'));
  assert.match(await s.statusText(page), /served by a web server/);
  await page.close();
});

test('without WebAssembly, the page says the browser needs it', async () => {
  const page = await web.browser.newPage();
  await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
  await page.goto(web.url);
  assert.ok(await s.waitFor(page, () => /needs WebAssembly/.test(document.getElementById('status').textContent)));
  await page.close();
});

test('a failed download of the game: the page says it could not be loaded', async () => {
  const page = await web.browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (r) => (r.url().endsWith('.wasm') ? r.abort() : r.continue()));
  await page.goto(web.url);
  await s.waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'failed');
  assert.match(await s.statusText(page), /could not be loaded/);
  await page.close();
});

const fs = require('fs');

// The page's own scripts: the one index.html starts and the modules it
// imports, one from another.
function pageScripts() {
  const html = fs.readFileSync(path.join(web.siteDir, 'index.html'), 'utf8');
  const scripts = [/<script[^>]*\ssrc="([^"]+)"/.exec(html)[1]];
  for (let i = 0; i < scripts.length; i++) {
    const source = fs.readFileSync(path.join(web.siteDir, scripts[i]), 'utf8');
    for (const [, name] of source.matchAll(/\bimport\s*(?:[^'"()]*\bfrom\s*|\(\s*)['"]\.\/([\w.-]+\.js)['"]/g)) {
      if (!scripts.includes(name)) scripts.push(name);
    }
  }
  return scripts;
}

// Waits until a shown text matches `want`; the texts shown then.
async function shownWhen(page, want, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  let texts = await s.shownTexts(page);
  while (!texts.some((t) => want.test(t)) && Date.now() < end) {
    await s.sleep(200);
    texts = await s.shownTexts(page);
  }
  return texts;
}

const ScriptsFailed = /scripts have not started|could not be loaded/;

test('a page script missing, or served as text under nosniff: the player sees that the game did not load', async () => {
  const seen = {};
  const want = {};
  for (const name of pageScripts()) {
    for (const [how, change] of [['missing', { status: 404 }], ['as text/plain', { type: 'text/plain' }]]) {
      const server = await web.serveWith({
        headers: { 'X-Content-Type-Options': 'nosniff' },
        alter: (file) => (file === name ? change : null),
      });
      const page = await web.browser.newPage();
      await page.goto(server.url);
      const texts = await shownWhen(page, ScriptsFailed);
      seen[`${name} ${how}`] = texts.some((t) => ScriptsFailed.test(t)) || texts.join(' | ');
      want[`${name} ${how}`] = true;
      await page.close();
    }
  }
  assert.deepStrictEqual(seen, want);
});

test('vorhalt.js missing while the wasm still downloads: the failure stays on screen', async () => {
  const server = await web.serveWith({ alter: (file) => (file === 'vorhalt.js' ? { status: 404 } : null) });
  const page = await web.browser.newPage();
  await s.throttle(page, 40);
  await page.goto(server.url);
  await s.waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'failed');
  const wasm = fs.statSync(path.join(web.siteDir, 'vorhalt.wasm')).size;
  // Until the wasm's download is over.
  await s.waitFor(page, (n) => performance.getEntriesByType('resource').some((e) => e.name.endsWith('.wasm') &&
    e.responseEnd > 0 && e.decodedBodySize >= n), wasm, 20000);
  await s.sleep(300);
  assert.match(await s.statusText(page), /could not be loaded.*vorhalt\.js/);
  await page.close();
});

test('with JavaScript off, the picture says the game needs it', async () => {
  const page = await web.browser.newPage();
  await page.setJavaScriptEnabled(false);
  await page.goto(web.url);
  const texts = await shownWhen(page, /needs JavaScript/, 8000);
  assert.ok(texts.some((t) => /needs JavaScript/.test(t)), texts.join(' | '));
  assert.ok(!texts.some((t) => /Loading the game|not started/.test(t)), texts.join(' | '));
  await page.close();
});

test('the page\'s folder opened without its "/": the player is told to add it', async () => {
  const server = await web.serveWith({ base: '/games/vorhalt/' });
  const page = await web.browser.newPage();
  await page.goto(`${server.url}games/vorhalt`);
  const texts = await shownWhen(page, /end in a "\/"/);
  assert.ok(texts.some((t) => /end in a "\/"/.test(t)), texts.join(' | '));
  await page.close();
});

test('behind gzip the progress bar is never ahead of the download', async () => {
  const server = await web.serveWith({ gzip: true });
  const page = await web.browser.newPage();
  await s.throttle(page, 30);
  await page.evaluateOnNewDocument(() => {
    window.progress = [];
    document.addEventListener('DOMContentLoaded', () => {
      const bar = document.getElementById('progress');
      const status = document.getElementById('status');
      new MutationObserver(() => window.progress.push([bar.getAttribute('value'), status.textContent]))
        .observe(document.getElementById('overlay'), { attributes: true, childList: true, subtree: true, characterData: true });
    });
  });
  await page.goto(server.url);
  assert.ok(await s.waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 30000));
  const wasmKb = fs.statSync(path.join(web.siteDir, 'vorhalt.wasm')).size / 1024;
  const ahead = (await page.evaluate(() => window.progress)).filter(([value, text]) => {
    const kb = /(\d+) KB/.exec(text);
    return value !== null && kb && Number(value) > Number(kb[1]) / wasmKb + 0.02;
  });
  assert.deepStrictEqual(ahead, []);
  await page.close();
});

const StrictPolicy = "default-src 'self'";

test('under a strict Content-Security-Policy that allows WebAssembly, the game runs without a console error', async () => {
  const server = await web.serveWith({ headers: { 'Content-Security-Policy': `${StrictPolicy}; script-src 'self' 'wasm-unsafe-eval'` } });
  const page = await s.openGame(web.browser, server.url);
  await s.startGame(page);
  s.quiet(page);
  await page.close();
});

test('a Content-Security-Policy without \'wasm-unsafe-eval\': the page says what the site must allow', async () => {
  const server = await web.serveWith({ headers: { 'Content-Security-Policy': StrictPolicy } });
  const page = await web.browser.newPage();
  await page.goto(server.url);
  await s.waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'failed');
  await s.sleep(300);
  const text = await s.statusText(page);
  assert.match(text, /'wasm-unsafe-eval'/);
  assert.doesNotMatch(text, /ASSERTIONS|\.\.|Reload/);
  await page.close();
});
