// The game's display modes in the page: full screen through the browser,
// the high resolution there, and the mode kept in the browser's storage.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const s = require('../session');

const web = s.session();

async function waitForSize(page, size) {
  await s.waitFor(page, (want) => {
    const c = document.querySelector('canvas');
    return `${c.width}x${c.height}` === want;
  }, size, 3000);
  return s.canvasSize(page);
}

test('Enter, F2 and the browser leaving full screen switch the modes as on the desktop', async (t) => {
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  await t.test('Enter enters full screen at 640x480', async () => {
    await s.hold(page, 'Enter');
    assert.ok(await s.waitFor(page, () => !!document.fullscreenElement, null, 3000), 'full screen');
    assert.strictEqual(await s.canvasSize(page), '640x480');
  });
  await t.test('F2 in full screen gives 1024x768', async () => {
    await s.pressIn(page, 'F2');
    assert.strictEqual(await waitForSize(page, '1024x768'), '1024x768');
    assert.ok(await s.isFullScreen(page));
  });
  await t.test('the browser leaving full screen (as on Escape) takes the game to its 640x480 window', async () => {
    await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
    assert.strictEqual(await waitForSize(page, '640x480'), '640x480');
    assert.ok(!(await s.isFullScreen(page)));
  });
  await t.test('F2 in the window changes nothing', async () => {
    await s.pressIn(page, 'F2');
    await s.sleep(200);
    assert.strictEqual(await s.canvasSize(page), '640x480');
  });
  await t.test('Enter again: full screen at the high resolution kept', async () => {
    await s.pressIn(page, 'Enter');
    assert.strictEqual(await waitForSize(page, '1024x768'), '1024x768');
    assert.ok(await s.isFullScreen(page));
  });
  s.quiet(page);
  await page.close();
});

test('the mode is kept in the browser: after the end, Play again, a reload and a browser restart', async (t) => {
  const profile = web.tempDir('vorhalt-e2e-profile-');
  let browser = await web.launch(profile);
  try {
    let page = await s.openGame(browser, web.url);
    await s.startGame(page);
    await s.pressIn(page, 'Enter');
    await s.pressIn(page, 'F2');
    assert.strictEqual(await waitForSize(page, '1024x768'), '1024x768');
    await t.test('Escape on the title ends the game; the page offers to start again', async () => {
      await s.pressIn(page, 'Escape');
      assert.ok(await s.waitFor(page, () => window.vorhaltPage.state === 'ended', null, 5000), 'ended');
      assert.ok(await page.$eval('#again', (b) => !b.hidden), 'Play again shown');
    });
    await t.test('state.dat is kept in the browser\'s storage', async () => {
      const state = await s.storedState(page);
      assert.ok(state && state.length === 5 && state[0] === 3, `[${state}]`);
    });
    await t.test('Play again starts the game again', async () => {
      const before = await page.evaluate(() => window.vorhaltPage.frames);
      await page.click('#again');
      assert.ok(await s.waitFor(page, (n) => window.vorhaltPage.state === 'running' &&
        window.vorhaltPage.frames > n + 5, before, 5000));
    });
    await t.test('after a reload the game starts at 1024x768, the title as Linux draws it', async () => {
      await page.reload();
      await s.startGame(page);
      assert.strictEqual(await waitForSize(page, '1024x768'), '1024x768');
      await s.assertTitleAsLinux(page, 30);
    });
    s.quiet(page);
    await page.close();
    await t.test('after a browser restart the game starts at 1024x768', async () => {
      await browser.close();
      browser = await web.launch(profile);
      page = await s.openGame(browser, web.url);
      await s.startGame(page);
      assert.strictEqual(await waitForSize(page, '1024x768'), '1024x768');
      s.quiet(page);
    });
  } finally {
    await browser.close();
  }
});
