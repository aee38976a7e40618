// The page's own controls without a browser: where the touch buttons go on
// screens of every shape, the gamepad mapping, and keys shared between them.
// Run: node --test tools/web/controls_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { computeLayout, clearAreas } = require('../../web/touch.js');
const { gamepadKeys, createGamepadKeys } = require('../../web/gamepad.js');
const { createKeys, createHolds } = require('../../web/keys.js');

const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

test('touch layouts: every button on the screen, apart, clear of the read-out and gauge, the picture 4:3', () => {
  const screens = [
    [320, 568, 'portrait'], [390, 844, 'portrait'], [768, 1024, 'portrait'], [600, 700, 'portrait'],
    [568, 320, 'over'], [667, 375, 'over'], [740, 360, 'side'], [844, 390, 'side'], [932, 430, 'side'], [2400, 1000, 'side'],
    [1024, 768, 'over'], [1180, 820, 'over'], [1366, 1024, 'over'], [700, 600, 'over'],
  ];
  for (const [w, h, layout] of screens) {
    const l = computeLayout(w, h);
    const what = `${w}x${h}`;
    assert.strictEqual(l.layout, layout, what);
    const p = l.picture;
    assert.ok(Math.abs(p.w / p.h - 4 / 3) < 1e-9 && p.x >= 0 && p.y >= 0 && p.x + p.w <= w + 1e-9 &&
      p.y + p.h <= h + 1e-9, `${what}: picture ${JSON.stringify(p)}`);
    const keys = Object.entries(l.keys);
    assert.deepStrictEqual(keys.map(([n]) => n).sort(),
      ['Down', 'Enter', 'Escape', 'F12', 'F2', 'K', 'Left', 'Right', 'Space', 'Up'], what);
    for (const [name, r] of keys) {
      assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h, `${what}: ${name} on the screen`);
      assert.ok(r.w >= 28 && r.h >= 28, `${what}: ${name} big enough for a finger (${r.w}x${r.h})`);
      for (const a of clearAreas(p)) assert.ok(!overlap(r, a), `${what}: ${name} clear of the ${a.name}`);
      for (const [other, o] of keys) if (other !== name) assert.ok(!overlap(r, o), `${what}: ${name} and ${other}`);
      // Beside or below the picture, the controls stay off it.
      if (layout !== 'over') assert.ok(!overlap(r, p), `${what}: ${name} off the picture`);
    }
  }
});

const pad = (pressed = [], axes = [0, 0, 0, 0]) => ({
  index: 0, connected: true, axes,
  buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: pressed.includes(i), value: pressed.includes(i) ? 1 : 0 })),
});

test('gamepad mapping: face buttons, Start, D-pad and the stick past its dead zone', () => {
  const cases = [
    [[0], undefined, ['Space']], [[1], undefined, ['Escape']], [[2], undefined, ['F12']], [[3], undefined, ['KeyK']],
    [[9], undefined, ['Enter']], [[12, 15], undefined, ['ArrowRight', 'ArrowUp']], [[13, 14], undefined, ['ArrowDown', 'ArrowLeft']],
    [[4, 5, 6, 7, 8, 10, 11, 16], undefined, []], // shoulders, triggers, Back, sticks pressed, Home: nothing
    [[], [-0.51, 0.6, 0, 0], ['ArrowDown', 'ArrowLeft']], [[], [0.7, -0.9, 0, 0], ['ArrowRight', 'ArrowUp']],
    [[], [0.49, -0.5, 1, 1], []], // inside the dead zone; the right stick is not read
  ];
  for (const [buttons, axes, want] of cases) {
    assert.deepStrictEqual([...gamepadKeys(pad(buttons, axes))].sort(), want, `${buttons} ${axes}`);
  }
});

test('keys held by several controls stay down until the last lets go; an unplugged pad lets go', () => {
  const keys = createKeys({ ArrowLeft: 82, Space: 75 });
  let live = true;
  const holds = createHolds(keys, () => live);
  const out = new Uint8Array(128);
  const polled = () => (keys.poll(out), [out[82], out[75]]);
  const pads = createGamepadKeys(holds);

  pads.update([pad([14])]); // the D-pad's Left
  assert.ok(holds.hold('ArrowLeft')); // and a finger on Left
  pads.update([pad([])]);
  assert.deepStrictEqual(polled(), [1, 0], 'the finger still holds Left');
  holds.letGo('ArrowLeft');
  assert.deepStrictEqual(polled(), [0, 0]);
  holds.letGo('ArrowLeft'); // one more release than presses changes nothing
  assert.ok(holds.hold('ArrowLeft'));
  assert.deepStrictEqual(polled(), [1, 0]);
  holds.letGo('ArrowLeft');

  pads.update([pad([0, 14])]);
  assert.deepStrictEqual(polled(), [1, 1]);
  pads.update([null]); // unplugged
  assert.deepStrictEqual(polled(), [0, 0], 'an unplugged pad lets go');
  pads.update([{ ...pad([0]), connected: false }]);
  assert.deepStrictEqual(polled(), [0, 0], 'a pad no longer connected presses nothing');

  live = false; // the game is not running: nothing is pressed
  assert.strictEqual(holds.hold('Space'), false);
  pads.update([pad([0])]);
  live = true;
  assert.deepStrictEqual(polled(), [0, 0]);
  pads.update([pad([0])]); // the button still held once the game runs: pressed now
  assert.deepStrictEqual(polled(), [0, 1]);
});
