// state.dat in the browser's storage: shared by the game's tabs, and a game
// that runs on when the browser keeps nothing.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const s = require('../session');

const web = s.session();

// A tab whose IndexedDB writes can be cut (see cutStorageWrites). Its
// display modes only change the saved bytes: the browser's full screen,
// which one tab at a time may hold, stays out of it.
async function openStorageTab(context, before = async () => {}) {
  const page = await context.newPage();
  await before(page);
  await page.evaluateOnNewDocument(() => {
    Element.prototype.requestFullscreen = () => Promise.resolve();
    window.storageWritesLeft = Infinity;
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (stores, mode, ...rest) {
      const t = transaction.call(this, stores, mode, ...rest);
      if (mode === 'readwrite' && window.storageWritesLeft-- <= 0) queueMicrotask(() => t.abort());
      return t;
    };
  });
  await page.goto(web.url);
  await s.startGame(page);
  return page;
}

// The tab's IndexedDB writes stop after the next `writes` ones: the
// transactions after them are aborted, as when the tab is closed before they
// commit.
async function cutStorageWrites(page, writes) {
  await page.evaluate((n) => { window.storageWritesLeft = n; }, writes);
}

// Presses `key` in a tab whose writes stop after one, and waits for the cut.
async function pressCut(page, key) {
  await cutStorageWrites(page, 1);
  await s.pressIn(page, key);
  await s.waitFor(page, () => window.storageWritesLeft < 0, null, 5000);
  await s.sleep(300);
}

const sameState = (a, b) => !!a && a.join() === b.join();

// What the storage holds once it holds `want`, or after 5 s.
async function storedWhen(reader, want) {
  let stored = await s.storedState(reader);
  for (let i = 0; i < 50 && !sameState(stored, want); i++) {
    await s.sleep(100);
    stored = await s.storedState(reader);
  }
  return stored;
}

test('two tabs of the game share state.dat; a tab closed in the middle of its save leaves the other\'s', async (t) => {
  const context = await web.browser.createBrowserContext();
  try {
    const late = await openStorageTab(context); // opened before anything is stored
    const first = await openStorageTab(context);
    await t.test('one tab\'s saves are stored', async () => {
      await s.pressIn(first, 'Enter');
      await storedWhen(first, [1, 1, 0, 0, 0]);
      await s.pressIn(first, 'Enter');
      assert.deepStrictEqual(await storedWhen(first, [0, 1, 0, 0, 0]), [0, 1, 0, 0, 0]);
    });
    await t.test('a tab that never had state.dat, closed in the middle of its save, leaves the stored one', async () => {
      await pressCut(late, 'Enter');
      assert.deepStrictEqual(await s.storedState(first), [0, 1, 0, 0, 0]);
      await late.close();
    });
    const third = await openStorageTab(context);
    await t.test('a later tab\'s saves replace it', async () => {
      await s.pressIn(third, 'Enter');
      await storedWhen(third, [1, 1, 0, 0, 0]);
      await s.pressIn(third, 'F2');
      await storedWhen(third, [3, 1, 0, 0, 0]);
      await s.pressIn(third, 'Enter');
      assert.deepStrictEqual(await storedWhen(third, [2, 1, 0, 0, 0]), [2, 1, 0, 0, 0]);
    });
    await t.test('a tab holding an older state.dat, closed in the middle of its save, does not put it back', async () => {
      await pressCut(first, 'Enter');
      assert.deepStrictEqual(await s.storedState(third), [2, 1, 0, 0, 0]);
    });
  } finally {
    await context.close();
  }
});

// Storage the browser refuses, or has none of: the game runs, and the page
// tells the player once that nothing is kept.
for (const [what, refuse] of Object.entries({
  'no IndexedDB': () => Object.defineProperty(window, 'indexedDB', { get: () => undefined }),
  'IndexedDB refused': () => {
    IDBFactory.prototype.open = () => {
      throw new DOMException('The user denied permission to access the database.', 'SecurityError');
    };
  },
})) {
  test(`${what}: the game runs and the page says its state is not kept`, async () => {
    const context = await web.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.evaluateOnNewDocument(refuse);
      await page.goto(web.url);
      await s.startGame(page);
      await s.pressIn(page, 'Enter');
      const said = () => page.evaluate(() => [window.vorhaltPage.state, document.getElementById('notice').textContent,
        ...window.vorhaltPage.messages].join(' | '));
      assert.ok(await s.waitFor(page, () => /forgotten/.test(document.getElementById('notice').textContent), null, 5000),
        await said());
      const frames = await page.evaluate(() => window.vorhaltPage.frames);
      assert.ok(await s.waitFor(page, (n) => window.vorhaltPage.state === 'running' &&
        window.vorhaltPage.frames > n + 5, frames, 5000), await said());
      // The end text does not promise what the notice took back.
      await s.pressIn(page, 'Escape');
      assert.ok(await s.waitFor(page, () => window.vorhaltPage.state === 'ended', null, 5000), await said());
      assert.doesNotMatch(await s.statusText(page), /saved/);
    } finally {
      await context.close();
    }
  });
}

// The game runs `frames` more frames within 5 s.
const runsOn = (page, frames = 10) => page.evaluate(() => window.vorhaltPage.frames)
  .then((n) => s.waitFor(page, (want) => window.vorhaltPage.frames > want, n + frames, 5000));

test('site data cleared while the game runs: it runs on and its next save is stored', async () => {
  const context = await web.browser.createBrowserContext();
  try {
    const page = await openStorageTab(context);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await s.pressIn(page, 'Enter');
    assert.deepStrictEqual(await storedWhen(page, [1, 1, 0, 0, 0]), [1, 1, 0, 0, 0]);
    const cdp = await page.createCDPSession();
    await cdp.send('Storage.clearDataForOrigin', { origin: new URL(web.url).origin, storageTypes: 'all' });
    await s.pressIn(page, 'F2');
    assert.ok(await runsOn(page), 'frames go on');
    assert.deepStrictEqual(await storedWhen(page, [3, 1, 0, 0, 0]), [3, 1, 0, 0, 0]);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The origin's quota, set through DevTools before the page opens its
// storage (null takes the override away). It holds in a browser context of
// its own, not in the default one, and only while the DevTools session that
// set it stays; and Chromium trusts the space it last saw free for a while,
// so a quota cut after a first save would go unseen.
const quotaSessions = new WeakMap();
async function setQuota(page, origin, bytes) {
  if (!quotaSessions.has(page)) quotaSessions.set(page, await page.createCDPSession());
  const quota = bytes === null ? {} : { quotaSize: bytes };
  await quotaSessions.get(page).send('Storage.overrideQuotaForOrigin', { origin, ...quota });
}

test('a full storage quota: the game runs on, says once that nothing is kept, and saves again once there is room', async () => {
  const context = await web.browser.createBrowserContext();
  const origin = new URL(web.url).origin;
  try {
    const page = await openStorageTab(context, (tab) => setQuota(tab, origin, 1));
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await s.pressIn(page, 'Enter');
    assert.ok(await runsOn(page), 'frames go on after the refused save');
    assert.ok(await s.waitFor(page, () => /forgotten/.test(document.getElementById('notice').textContent), null, 5000),
      await page.$eval('#notice', (e) => e.textContent));
    assert.strictEqual(await s.storedState(page), null, 'nothing was stored');
    await setQuota(page, origin, null);
    await s.pressIn(page, 'F2');
    assert.ok(await runsOn(page), 'frames go on');
    assert.deepStrictEqual(await storedWhen(page, [3, 1, 0, 0, 0]), [3, 1, 0, 0, 0]);
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});
