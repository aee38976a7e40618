// Gamepads in the page, through a stand-in for navigator.getGamepads: the
// start prompt says what lets sound play, the mapped buttons and the stick
// reach the game as its keys, and an unplugged gamepad lets go of them.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const s = require('../session');

const web = s.session();

// A standard-mapping gamepad the test plugs, presses and unplugs.
function standIn() {
  window.pads = [null, null, null, null];
  navigator.getGamepads = () => window.pads.slice();
  const announce = (type, pad) => {
    const e = new Event(type);
    e.gamepad = pad;
    window.dispatchEvent(e);
  };
  window.plug = () => {
    window.pads[0] = {
      index: 0, id: 'Stand-in', connected: true, mapping: 'standard', timestamp: 0,
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })), axes: [0, 0, 0, 0],
    };
    announce('gamepadconnected', window.pads[0]);
  };
  window.unplug = () => {
    const pad = window.pads[0];
    pad.connected = false;
    window.pads[0] = null;
    announce('gamepaddisconnected', pad);
  };
  window.press = (i, down) => Object.assign(window.pads[0].buttons[i], { pressed: down, value: down ? 1 : 0 });
  window.stick = (x, y) => { window.pads[0].axes = [x, y, 0, 0]; };
  window.letGoAll = () => {
    for (const b of window.pads[0].buttons) Object.assign(b, { pressed: false, value: 0 });
    window.stick(0, 0);
  };
}

test('a gamepad presses the mapped keys; unplugged, it lets go', async () => {
  const t = await s.openTouchPage(web, null, { before: (page) => page.evaluateOnNewDocument(standIn) });
  const { page } = t;
  // The keys of the last poll, by name.
  const polled = async () => {
    await s.sleep(120);
    return page.evaluate(() => {
      const names = Object.entries(window.vorhaltPage.module.gameKeys);
      const down = window.keyLog[window.keyLog.length - 1][1];
      return names.filter(([n, c]) => down.includes(c) && n !== 'NumpadEnter').map(([n]) => n).sort();
    });
  };
  const hold = async (button) => {
    await page.evaluate((b) => window.press(b, true), button);
    await s.sleep(120);
    await page.evaluate((b) => window.press(b, false), button);
  };
  try {
    assert.ok(await s.waitFor(page, () => window.vorhaltPage && window.vorhaltPage.state === 'ready', null, 20000));
    await page.evaluate(() => window.plug());
    assert.match(await s.statusText(page), /sound only after/, 'with a gamepad the prompt says what lets sound play');
    await page.mouse.click(100, 100);
    assert.ok(await s.waitFor(page, () => window.vorhaltPage.frames > 2, null, 5000));

    await hold(3); // top face button: K
    const shot = await s.captureFrame(page, (await s.counterOf(page)) + 5);
    const m = s.matchNative(shot, 'controls', 0, 0);
    assert.strictEqual(m.bad, 0, `the top button shows the controls page: ${m.bad} pixels differ`);
    await hold(0); // the bottom one, Space, closes it

    // Keys that do nothing on the title, so it stays where it is.
    const cases = [
      ['D-pad up', () => window.press(12, true), ['ArrowUp']],
      ['D-pad down and right', () => (window.press(13, true), window.press(15, true)), ['ArrowDown', 'ArrowRight']],
      ['D-pad left', () => window.press(14, true), ['ArrowLeft']],
      ['stick left', () => window.stick(-0.9, 0), ['ArrowLeft']],
      ['stick up and right', () => window.stick(0.8, -0.7), ['ArrowRight', 'ArrowUp']],
      ['stick inside the dead zone', () => window.stick(0.3, -0.4), []],
      ['left face button', () => window.press(2, true), ['F12']],
    ];
    for (const [what, act, keys] of cases) {
      await page.evaluate(act);
      assert.deepStrictEqual(await polled(), keys, what);
      await page.evaluate(() => window.letGoAll());
      assert.deepStrictEqual(await polled(), [], `${what}, let go`);
    }

    await page.evaluate(() => (window.press(14, true), window.press(13, true)));
    assert.deepStrictEqual(await polled(), ['ArrowDown', 'ArrowLeft'], 'held before the unplug');
    await page.evaluate(() => window.unplug());
    assert.deepStrictEqual(await polled(), [], 'an unplugged gamepad lets go of its keys');

    await page.evaluate(() => window.plug());
    await hold(1); // the right face button, Escape, ends the game on the title
    assert.ok(await s.waitFor(page, () => window.vorhaltPage.state === 'ended', null, 5000), 'the right button is Escape');
    s.quiet(page);
  } finally {
    await t.close();
  }
});
