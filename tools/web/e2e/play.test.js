// Playing in the page: the start prompt, the game's first screens as Linux
// draws them, its sound, and the keys reaching the game and only the game.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const s = require('../session');

const web = s.session();

test('a key on the start prompt starts the game in the page\'s first canvas, the title as Linux draws it', async () => {
  const page = await s.openGame(web.browser, web.url);
  assert.ok(await page.evaluate(() => document.querySelector('canvas').id === 'screen'));
  await s.startGame(page);
  await s.assertTitleAsLinux(page, 20);
  s.quiet(page);
  await page.close();
});

test('sound plays after the start prompt', async () => {
  const page = await s.openGame(web.browser, web.url);
  // Listened to from the start key on: the title's first sound is short.
  assert.ok(await s.waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000));
  const listened = s.soundPeak(page);
  await s.hold(page, 'Space');
  const peak = await listened;
  assert.ok(peak > 0.01, `output peak ${peak.toFixed(3)}`);
  s.quiet(page);
  await page.close();
});

test('K shows the controls page and Space then starts city 1, pixel for pixel', async () => {
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  await s.hold(page, 'KeyK');
  let shot = await s.captureFrame(page, (await s.counterOf(page)) + 5);
  let m = s.matchNative(shot, 'controls', 0, 0);
  assert.strictEqual(m.bad, 0, `controls page at counter ${shot.counter}: ${m.bad} pixels differ`);
  // Space closes it; Space again starts a game: the banner of city 1.
  await s.hold(page, 'Space');
  await s.sleep(200);
  await s.hold(page, 'Space');
  shot = await s.captureFrame(page, (await s.counterOf(page)) + 15);
  m = s.matchNative(shot, 'city', 0, 99);
  assert.strictEqual(m.bad, 0, `banner of city 1 (closest update ${m.frame}): ${m.bad} pixels differ`);
  s.quiet(page);
  await page.close();
});

test('the cursor keys steer the game, not the page', async () => {
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  await s.hold(page, 'Space'); // into a city, where the cursor keys steer
  for (const k of ['ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowUp', 'ArrowLeft', 'Space']) await s.hold(page, k, 30);
  assert.deepStrictEqual(await page.evaluate(() => [window.scrollY, window.keysLeftToBrowser]), [0, []]);
  s.quiet(page);
  await page.close();
});

test('a held key is released when the page loses focus', async () => {
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  await s.recordPolls(page);
  const left = await page.evaluate(() => window.vorhaltPage.module.gameKeys.ArrowLeft);
  const lastPoll = () => page.evaluate(() => window.polled[window.polled.length - 1]);
  await page.keyboard.down('ArrowLeft');
  await s.sleep(100);
  const before = await lastPoll();
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await s.sleep(100);
  const afterBlur = await lastPoll();
  await page.keyboard.up('ArrowLeft');
  assert.deepStrictEqual([before, afterBlur], [[left], []]);
  s.quiet(page);
  await page.close();
});

// The stand-in Allegro's header is where the codes are written; the page
// must get the same ones from the game's module.
function allegroKeyCodes() {
  const find = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) {
        const found = find(p);
        if (found) return found;
      } else if (e.name === 'allegro.h') {
        return p;
      }
    }
    return null;
  };
  const header = find(path.join(s.repoDir, 'src'));
  assert.ok(header, 'the stand-in allegro.h');
  const codes = {};
  for (const [, name, code] of fs.readFileSync(header, 'utf8').matchAll(/\b(KEY_\w+)\s*=\s*(\d+)/g)) {
    codes[name] = Number(code);
  }
  return codes;
}

test('each key the game reads reaches it from the keyboard as the code allegro.h gives it', async () => {
  const allegro = allegroKeyCodes();
  const want = {};
  for (const [name, key] of Object.entries({
    KeyK: 'KEY_K', F1: 'KEY_F1', F2: 'KEY_F2', F12: 'KEY_F12', Escape: 'KEY_ESC', Enter: 'KEY_ENTER',
    NumpadEnter: 'KEY_ENTER_PAD', Space: 'KEY_SPACE', ArrowLeft: 'KEY_LEFT', ArrowRight: 'KEY_RIGHT',
    ArrowUp: 'KEY_UP', ArrowDown: 'KEY_DOWN',
  })) want[name] = allegro[key];
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  assert.deepStrictEqual(await page.evaluate(() => window.vorhaltPage.module.gameKeys), want);
  await s.recordPolls(page);
  const seen = {};
  for (const name of Object.keys(want)) {
    await page.evaluate(() => { window.polled = []; });
    await s.hold(page, name, 60);
    await s.sleep(40);
    seen[name] = await page.evaluate(() => [...new Set(window.polled.flat())]);
  }
  assert.deepStrictEqual(seen, Object.fromEntries(Object.entries(want).map(([n, c]) => [n, [c]])));
  s.quiet(page);
  await page.close();
});

test('letter keys go by their label: K is the key marked K on any layout', async () => {
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  await s.recordPolls(page);
  const cdp = await page.createCDPSession();
  const seen = {};
  for (const [code, key, vk] of [['KeyV', 'k', 75], ['KeyK', 't', 84]]) { // Dvorak's K, Dvorak's T
    await s.takePolled(page);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', code, key, text: key, windowsVirtualKeyCode: vk });
    await s.sleep(60);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key, windowsVirtualKeyCode: vk });
    await s.sleep(60);
    seen[`${code} labelled ${key}`] = await s.takePolled(page);
  }
  const k = allegroKeyCodes().KEY_K;
  assert.deepStrictEqual(seen, { 'KeyV labelled k': [k], 'KeyK labelled t': [] });
  s.quiet(page);
  await page.close();
});

test('sound the browser suspends while the game runs comes back', async () => {
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  await page.evaluate(() => window.vorhaltPage.audio.suspend());
  await s.hold(page, 'ArrowLeft');
  assert.ok(await s.waitFor(page, () => window.vorhaltPage.audio.state === 'running', null, 3000),
    await page.evaluate(() => window.vorhaltPage.audio.state));
  s.quiet(page);
  await page.close();
});

test('keys pressed while the page loads do not scroll it', async () => {
  // A first visit: in this browser's profile the offline worker would serve
  // the page at once, past the slow network.
  const context = await web.browser.createBrowserContext();
  const page = await context.newPage();
  await s.throttle(page, 60);
  await page.goto(web.url, { waitUntil: 'domcontentloaded' });
  const states = new Set();
  for (const k of ['ArrowDown', 'ArrowDown', 'Space', 'PageDown', 'End', 'ArrowDown', 'Space', 'End']) {
    await s.hold(page, k, 30);
    await s.sleep(100);
    states.add(await page.evaluate(() => (window.vorhaltPage ? window.vorhaltPage.state : 'starting')));
  }
  assert.ok([...states].every((state) => state === 'starting' || state === 'loading'), [...states].join());
  assert.strictEqual(await page.evaluate(() => window.scrollY), 0);
  await context.close();
});
