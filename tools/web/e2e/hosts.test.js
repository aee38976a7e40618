// The game inside another site's page, as game hosting sites embed it: an
// iframe of another origin in a taller page, with or without full screen
// allowed, or sandboxed without downloads.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const s = require('../session');

const web = s.session();

// A host's page (another origin: another port) with the game in an iframe
// carrying `attributes`, in a browser context of its own (no state.dat of
// another test); the page and the game's frame, the game ready.
async function embedded(t, attributes) {
  const host = await web.serveWith({
    pages: {
      '/host.html': '<!DOCTYPE html><title>A game site</title><body style="margin:0">' +
        '<p style="height:120px">Games</p>' +
        `<iframe src="${web.url}" width="900" height="720" ${attributes}></iframe>` +
        '<div style="height:3000px"></div></body>',
    },
  });
  const context = await web.browser.createBrowserContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.goto(`${host.url}host.html`);
  const frame = page.frames().find((f) => f.url().startsWith(web.url));
  assert.ok(frame, 'the game\'s frame');
  assert.ok(await s.waitFor(frame, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000));
  return { page, frame };
}

async function clickFrame(page) {
  const box = await (await page.$('iframe')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 3);
}

// Starts the game with a click on its frame, as a player would; `again`
// clicks a second time, which any page's frame takes the keys from.
async function clickToStart(page, frame, { again = false } = {}) {
  await clickFrame(page);
  assert.ok(await s.waitFor(frame, () => window.vorhaltPage.frames > 5, null, 5000), 'the game runs');
  if (again) await clickFrame(page);
}

async function holdThere(page, frame, key) {
  const frames = await frame.evaluate(() => window.vorhaltPage.frames);
  await s.waitFor(frame, (n) => window.vorhaltPage.frames > n + 25, frames, 5000);
  await s.hold(page, key);
}

test('in another site\'s frame the click that starts the game gives it the keys', async (t) => {
  const { page, frame } = await embedded(t, 'allow="fullscreen"');
  await clickToStart(page, frame);
  await s.recordPolls(frame, { hide: false });
  for (const k of ['ArrowDown', 'ArrowUp', 'ArrowDown']) await s.hold(page, k, 50);
  await s.sleep(60);
  assert.strictEqual(await page.evaluate(() => window.scrollY), 0, 'the host page did not scroll');
  const codes = await frame.evaluate(() => window.vorhaltPage.module.gameKeys);
  assert.deepStrictEqual(await s.takePolled(frame), [codes.ArrowUp, codes.ArrowDown].sort((a, b) => a - b));
  await holdThere(page, frame, 'Enter');
  assert.ok(await s.waitFor(frame, () => !!document.fullscreenElement, null, 3000), 'allowed: full screen');
  await page.close();
});

test('in a frame that does not allow full screen, Enter leaves the game in its window and F2 does nothing', async (t) => {
  const { page, frame } = await embedded(t, '');
  await clickToStart(page, frame, { again: true });
  await holdThere(page, frame, 'Enter');
  assert.ok(await s.waitFor(frame, () => /did not allow full screen/.test(document.getElementById('notice').textContent),
    null, 3000));
  await s.sleep(500);
  let state = await s.storedState(frame);
  for (let i = 0; i < 20 && !(state && state[0] === 0); i++) {
    await s.sleep(100);
    state = await s.storedState(frame);
  }
  assert.ok(state && state[0] === 0, `state.dat [${state}]: the full-screen flag clear`);
  await holdThere(page, frame, 'F2');
  await s.sleep(300);
  assert.strictEqual(await frame.evaluate(() => `${document.querySelector('canvas').width}`), '640');
  await page.close();
});

test('in a sandboxed frame without downloads, F12 tells the player shots may be blocked', async (t) => {
  const { page, frame } = await embedded(t, 'sandbox="allow-scripts allow-same-origin"');
  await clickToStart(page, frame, { again: true });
  await s.hold(page, 'F12', 60);
  assert.ok(await s.waitFor(frame, () => /download.*block/i.test(document.getElementById('notice').textContent),
    null, 5000), await frame.$eval('#notice', (e) => e.textContent));
  await page.close();
});
