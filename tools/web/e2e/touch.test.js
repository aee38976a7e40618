// Phones and tablets: pages on phone and tablet screens played by touch
// events only, their frames compared with the Linux build's; the controls
// clear of the picture's read-out and gauge; swipes and pinches that move
// nothing; and a desktop page without any of it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const s = require('../session');
const { readBmp } = require('../bmp');

const web = s.session();

// The next frame drawn at least `ahead` updates from now.
async function frameAhead(page, ahead) {
  return s.captureFrame(page, (await s.counterOf(page)) + ahead);
}

function assertLinux(m, what) {
  assert.strictEqual(m.bad, 0, `${what}: ${m.bad} pixels differ from Linux's closest frame (${m.frame})`);
}

// Updates that saw the key down, up to pass `until`: the keys of a poll hold
// until the next one (a pass that runs late skips its poll), so each poll
// with the key down counts the passes to the next.
function updatesDown(log, sc, until = Infinity) {
  let n = 0;
  for (let i = 0; i + 1 < log.length; i++) {
    if (log[i][1].includes(sc)) n += Math.max(0, Math.min(log[i + 1][0], until) - log[i][0]);
  }
  return n;
}

// The aiming frame (turns by Left, charge by Space) that matches the shot,
// among counts near the estimated ones and every candidate seed. The
// estimates run short when the page, behind, skipped drawing (up to 16
// passes in a row) and with it the counters the polls are logged against.
function matchAim(shot, seeds, turns, charge) {
  let best = { bad: Infinity };
  for (const seed of seeds) {
    for (let t = Math.max(turns - 5, 0); t <= turns + 5; t++) {
      const m = s.matchNative(shot, 'aim', Math.max(charge - 6, 0), Math.min(charge + 6, 66), 1, [seed, t]);
      if (m.bad < best.bad) best = { bad: m.bad, seed, turns: t, charge: m.frame };
    }
  }
  return best;
}

// The flight frame that matches the shot, `flown` updates after the launch.
function matchFlight(shot, seed, turns, charge, flown) {
  let best = { bad: Infinity };
  for (let c = Math.max(charge - 5, 1); c <= Math.min(charge + 5, 66); c++) {
    try {
      const m = s.matchNative(shot, 'flight', Math.max(flown - 6, 0), flown + 6, 1, [seed, turns, c]);
      if (m.bad < best.bad) best = { bad: m.bad, charge: c, flown: m.frame };
    } catch (e) {
      // That charge's flight ended before these updates: not this one.
    }
  }
  return best;
}

for (const device of s.Devices) {
  test(`${device.name}: a whole game by touch, frames as on Linux`, async () => {
    const t = await s.openTouchPage(web, device);
    const { page, fingers } = t;
    try {
      assert.ok(await s.waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000));
      assert.strictEqual(await s.statusText(page), 'Tap to start');
      assert.strictEqual(await page.evaluate(() => document.documentElement.dataset.layout), device.layout);
      const seeds = await s.startByTap(t);
      const sc = await page.evaluate(() => window.vorhaltPage.module.gameKeys);

      // The tap did not reach the game: the title goes on as Linux draws it.
      await s.assertTitleAsLinux(page, 20);

      // K: the controls page; Space closes it, Space again starts a game.
      await fingers.tap(await s.buttonNamed(page, 'K'));
      assertLinux(s.matchNative(await frameAhead(page, 5), 'controls', 0, 0), 'the K button shows the controls page');
      const space = await s.buttonNamed(page, 'Space');
      await fingers.tap(space);
      await s.sleep(200);
      await fingers.tap(space);
      const banner = await frameAhead(page, 15);
      const m = s.matchNative(banner, 'city', 0, 99);
      assertLinux(m, 'the Space button starts a game: the banner of city 1');
      const cityStart = banner.counter - m.frame;

      // Space held as the banner ends skips the target's sweep.
      await fingers.down(1, space);
      assert.ok(await s.waitFor(page, (n) => window.vorhaltPage.frameCounter >= n, cityStart + 104, 5000));
      await fingers.up(1);
      await s.sleep(100);

      // Aiming: Left held with one finger while Space charges with another.
      const mark = await page.evaluate(() => window.keyLog.length);
      await fingers.down(2, await s.buttonNamed(page, 'Left'));
      await s.sleep(250);
      await fingers.down(3, space);
      await s.sleep(200);
      await fingers.up(2);
      await s.sleep(60);
      const aim = await frameAhead(page, 1);
      await s.sleep(100);
      await fingers.up(3);
      const flight = await frameAhead(page, 10);
      const log = await page.evaluate((n) => window.keyLog.slice(n), mark);
      assert.ok(log.some(([, d]) => d.includes(sc.ArrowLeft) && d.includes(sc.Space)),
        'Left and Space are down at once with two fingers');
      const a = matchAim(aim, seeds, updatesDown(log, sc.ArrowLeft), updatesDown(log, sc.Space, aim.counter));
      assert.strictEqual(a.bad, 0, 'the aiming frame with Left and Space held by two fingers is Linux\'s ' +
        `(closest: turns ${a.turns}, charge ${a.charge}, ${a.bad} pixels differ)`);
      const lastSpace = log.map(([, d]) => d.includes(sc.Space)).lastIndexOf(true);
      const launchPass = log[lastSpace + 1][0] + 1;
      const f = matchFlight(flight, a.seed, a.turns, updatesDown(log, sc.Space), flight.counter - launchPass);
      assert.strictEqual(f.bad, 0, `the launch: the flight frame is Linux's (closest: charge ${f.charge}, ` +
        `flown ${f.flown}, ${f.bad} pixels differ)`);

      // Steering in flight, then Escape back to the title (where K works).
      await fingers.down(4, await s.buttonNamed(page, 'Right'));
      await s.sleep(150);
      await fingers.up(4);
      await fingers.tap(await s.buttonNamed(page, 'Escape'));
      await s.sleep(200);
      await fingers.tap(await s.buttonNamed(page, 'K'));
      assertLinux(s.matchNative(await frameAhead(page, 5), 'controls', 0, 0), 'Escape goes back to the title');
      await fingers.tap(space);

      // F12: a screenshot arrives.
      await fingers.tap(await s.buttonNamed(page, 'F12'));
      const names = await s.waitForFiles(t.downloads, (n) => n.some((x) => /^shot\d{4}\.bmp$/.test(x)));
      const shot = names.find((x) => /^shot\d{4}\.bmp$/.test(x));
      assert.ok(shot, 'the F12 button delivers a shot');
      const bmp = readBmp(fs.readFileSync(path.join(t.downloads, shot)));
      assert.deepStrictEqual([bmp.problem, bmp.width, bmp.height], [undefined, 640, 480]);

      await checkNoScrollOrZoom(t);
      await checkButtonsClear(page, device);

      // Turned: the other layout, and the game runs on.
      if (device.layout === 'portrait') {
        const turned = s.Devices.find((d) => d.layout === 'side');
        await s.useDevice(page, t.cdp, turned);
        assert.ok(await s.waitFor(page, () => document.documentElement.dataset.layout === 'side', null, 3000),
          'turned, the buttons go beside the picture');
        const counter = await s.counterOf(page);
        assert.ok(await s.waitFor(page, (n) => window.vorhaltPage.state === 'running' &&
          window.vorhaltPage.frameCounter > n + 10, counter, 3000), 'the game runs on');
        await checkButtonsClear(page, turned);
      }
      s.quiet(page);
    } finally {
      await t.close();
    }
  });
}

// Swipes and pinches over the controls and the picture move nothing.
async function checkNoScrollOrZoom(t) {
  const { page, fingers } = t;
  const view = () => page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale,
    visualViewport.offsetLeft, visualViewport.offsetTop, document.scrollingElement.scrollTop]);
  const before = await view();
  for (const at of [await s.pictureCentre(page), await s.buttonNamed(page, 'Up')]) {
    await fingers.down(10, at);
    for (let i = 1; i <= 8; i++) await fingers.move(10, { x: at.x + i * 3, y: at.y + i * 25 });
    await fingers.up(10);
    await fingers.down(11, { x: at.x - 10, y: at.y });
    await fingers.down(12, { x: at.x + 10, y: at.y });
    for (let i = 1; i <= 8; i++) {
      await fingers.move(11, { x: at.x - 10 - i * 12, y: at.y - i * 4 });
      await fingers.move(12, { x: at.x + 10 + i * 12, y: at.y + i * 4 });
    }
    await fingers.up(12);
    await fingers.up(11);
  }
  await s.sleep(300);
  assert.deepStrictEqual(await view(), before, 'no scroll or zoom after swipes and pinches');
}

const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

// Every button is on the screen inside its safe area, apart from the others,
// and off the picture's read-out and power gauge; the picture keeps its shape.
async function checkButtonsClear(page, device) {
  const got = await page.evaluate(async () => {
    const { clearAreas } = await import('./touch.js');
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    const picture = box(document.getElementById('screen'));
    return {
      picture,
      areas: clearAreas(picture),
      buttons: [...document.querySelectorAll('#touch button')].filter((b) => !b.hidden)
        .map((b) => ({ name: b.getAttribute('aria-label'), ...box(b) })),
    };
  });
  assert.ok(got.buttons.length >= 9, 'the buttons show');
  for (const b of got.buttons) {
    const i = device.insets;
    assert.ok(b.x >= i.left && b.y >= i.top && b.x + b.w <= device.width - i.right &&
      b.y + b.h <= device.height - i.bottom, `${b.name} is on the screen, in its safe area`);
    for (const a of got.areas) assert.ok(!overlap(b, a), `${b.name} is clear of the ${a.name}`);
    for (const o of got.buttons) if (o !== b) assert.ok(!overlap(b, o), `${b.name} is apart from ${o.name}`);
  }
  assert.ok(Math.abs(got.picture.w / got.picture.h - 4 / 3) < 0.01, 'the picture keeps its 4:3 shape');
}

test('a page without touch shows no controls and the picture as before', async () => {
  const t = await s.openTouchPage(web, null);
  try {
    await s.waitFor(t.page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000);
    const got = await t.page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const main = document.querySelector('main');
      const style = getComputedStyle(main);
      const inner = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return {
        touch: document.documentElement.classList.contains('touch'),
        controls: getComputedStyle(document.getElementById('touch')).display,
        canvas: [r.width, r.height],
        // What the page's stylesheet has always given the picture.
        wanted: Math.min(inner, innerHeight * 0.96 * 4 / 3),
      };
    });
    assert.deepStrictEqual([got.touch, got.controls], [false, 'none']);
    assert.ok(Math.abs(got.canvas[0] - got.wanted) < 1 && Math.abs(got.canvas[1] - got.wanted * 3 / 4) < 1,
      `canvas ${got.canvas} for width ${got.wanted}`);
    s.quiet(t.page);
  } finally {
    await t.close();
  }
});

test('the Enter button: full screen where the browser has it, with F2 there; none without it', async () => {
  const device = s.Devices[1];
  let t = await s.openTouchPage(web, device);
  const visible = (page) => page.evaluate(() =>
    [...document.querySelectorAll('#touch button')].filter((b) => !b.hidden).map((b) => b.getAttribute('aria-label')));
  try {
    await s.startByTap(t);
    assert.ok(!(await visible(t.page)).includes('F2'), 'no F2 outside full screen');
    // A finger held on Enter for a while: browsers allow full screen only
    // once it lifts.
    await t.fingers.down(1, await s.buttonNamed(t.page, 'Enter'));
    await s.sleep(150);
    assert.strictEqual(await t.page.evaluate(() => document.fullscreenElement), null,
      'no full screen while the finger is still down: a phone would refuse it there');
    await t.fingers.up(1);
    assert.ok(await s.waitFor(t.page, () => document.fullscreenElement === document.getElementById('play'), null, 3000),
      'Enter takes the picture and its buttons to full screen');
    assert.ok(await s.waitFor(t.page, () => {
      const f2 = document.querySelector('#touch [aria-label="F2"]');
      return !f2.hidden && f2.getBoundingClientRect().width > 0;
    }, null, 3000), 'F2 shows in full screen');
    await t.fingers.tap(await s.buttonNamed(t.page, 'F2'));
    assert.strictEqual(await s.waitFor(t.page, () => document.querySelector('canvas').width === 1024, null, 3000), true,
      'F2 there gives 1024x768');
    s.quiet(t.page);
  } finally {
    await t.close();
  }
  // A browser without full screen for pages (an iPhone's): no Enter button.
  t = await s.openTouchPage(web, device, {
    before: (page) => page.evaluateOnNewDocument(() => {
      Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
    }),
  });
  try {
    await s.startByTap(t);
    const shown = await visible(t.page);
    assert.ok(!shown.includes('Enter') && !shown.includes('F2') && shown.includes('Space'), `buttons: ${shown}`);
    s.quiet(t.page);
  } finally {
    await t.close();
  }
});
