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
