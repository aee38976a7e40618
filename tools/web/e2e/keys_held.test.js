// What the game polls and when: the key that passes the start prompt held
// until the keyboard repeats it, the keypad's Enter, and the game's pace
// against the page's clock.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const s = require('../session');

const web = s.session();

// Counts, in the page, the polls that saw each key down, by the game's code.
async function countPolls(page) {
  await page.evaluate(() => {
    const p = window.vorhaltPage;
    const copy = p.host.copyKeys;
    window.polledDown = new Array(128).fill(0);
    p.host.copyKeys = (ptr) => {
      copy(ptr);
      const heap = p.module.HEAPU8;
      for (let i = 0; i < 128; i++) if (heap[ptr + i]) window.polledDown[i]++;
    };
  });
}

const polledDown = (page, name) =>
  page.evaluate((n) => window.polledDown[window.vorhaltPage.module.gameKeys[n]], name);

// Held for ms, past the keyboard's repeat delay: repeats every 33 ms after
// the first 500, as a keyboard sends them.
async function holdRepeating(page, code, ms) {
  await page.keyboard.down(code);
  await s.sleep(500);
  for (let t = 500; t < ms; t += 33) {
    await page.keyboard.down(code); // already down: a repeat
    await s.sleep(33);
  }
  await page.keyboard.up(code);
}

async function framesPass(page, n) {
  const frames = await page.evaluate(() => window.vorhaltPage.frames);
  assert.ok(await s.waitFor(page, (f) => window.vorhaltPage.frames > f, frames + n), 'the game draws frames');
}

const mode = async (page) => `${(await s.isFullScreen(page)) ? 'full screen' : 'window'} ${await s.canvasSize(page)}`;

// Each start key in a fresh context: no stored state, so the game starts in
// its window.
async function heldAtThePrompt(name) {
  const context = await web.browser.createBrowserContext();
  try {
    const page = await s.openGame(context, web.url);
    assert.ok(await s.waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000));
    await countPolls(page);
    await holdRepeating(page, name, 1200);
    await framesPass(page, 10);
    assert.deepStrictEqual([await polledDown(page, name), await mode(page)], [0, 'window 640x480'],
      `${name} reached the game (polls that saw it, and the mode)`);
    return { context, page };
  } catch (e) {
    await context.close();
    throw e;
  }
}

test('Space held at the start prompt until it repeats starts the page, not a game', async () => {
  const { context, page } = await heldAtThePrompt('Space');
  await s.assertTitleAsLinux(page, (await s.counterOf(page)) + 1);
  s.quiet(page);
  await context.close();
});

test('Enter held at the start prompt until it repeats leaves the game in its window', async () => {
  const { context, page } = await heldAtThePrompt('Enter');
  s.quiet(page);
  await context.close();
});

test("the keypad's Enter is a key of its own: the game stays in its window", async () => {
  const context = await web.browser.createBrowserContext();
  const page = await s.openGame(context, web.url);
  await s.startGame(page);
  await countPolls(page);
  await s.pressIn(page, 'NumpadEnter');
  await framesPass(page, 10);
  assert.deepStrictEqual([await polledDown(page, 'NumpadEnter') > 0, await polledDown(page, 'Enter'), await mode(page)],
    [true, 0, 'window 640x480']);
  s.quiet(page);
  await context.close();
});

// The updates a second in three windows of 3 s of the page's clock, from
// the counters of the frames presented. A game made fast shows in one of
// them at least; a busy machine can only make it slower, so a slow timer is
// left to the timer's own tests (web_platform_tests).
test('the game makes no more than its 50 updates a second of the page\'s clock', async () => {
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  const rates = await page.evaluate((span, windows) => new Promise((resolve) => {
    const p = window.vorhaltPage;
    const found = [];
    let first = null;
    function hook(counter) {
      const now = performance.now();
      if (first && now - first.now >= span) {
        found.push((counter - first.counter) * 1000 / (now - first.now));
        first = null;
      }
      if (found.length === windows) {
        p.onPresent.splice(p.onPresent.indexOf(hook), 1);
        resolve(found);
      } else if (!first) {
        first = { counter, now };
      }
    }
    p.onPresent.push(hook);
  }), 3000, 3);
  const shown = rates.map((r) => r.toFixed(1)).join(', ');
  assert.ok(Math.max(...rates) <= 55 && Math.min(...rates) > 10, `updates a second: ${shown}`);
  s.quiet(page);
  await page.close();
});
