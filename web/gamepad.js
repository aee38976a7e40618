// Gamepads (the Gamepad API's standard mapping) press the game's own keys:
// the D-pad and the left stick are the cursors, the face buttons Space,
// Escape, F12 and K, Start is Enter.
'use strict';

(function () {
  const Buttons = { 0: 'Space', 1: 'Escape', 2: 'F12', 3: 'K', 9: 'Enter', 12: 'Up', 13: 'Down', 14: 'Left', 15: 'Right' };
  // The stick counts as an arrow past half way: a resting stick drifts.
  const DeadZone = 0.5;

  // The key names a gamepad holds down now.
  function gamepadKeys(pad) {
    const down = new Set();
    pad.buttons.forEach((b, i) => {
      const name = Buttons[i];
      if (name && (b.pressed || b.value > 0.5)) down.add(name);
    });
    const [x = 0, y = 0] = pad.axes;
    if (x < -DeadZone) down.add('Left');
    if (x > DeadZone) down.add('Right');
    if (y < -DeadZone) down.add('Up');
    if (y > DeadZone) down.add('Down');
    return down;
  }

  // Presses and releases through `keys` so that it follows the pads it is
  // given each time (a pad missing from the list lets go of all its keys).
  // `keys.press` answers whether the game took the press.
  function createGamepadKeys(keys) {
    const held = new Map(); // pad index -> Set of names pressed for it
    return {
      update(pads) {
        const seen = new Set();
        for (const pad of pads) {
          if (!pad || !pad.connected) continue;
          seen.add(pad.index);
          const was = held.get(pad.index) || new Set();
          const now = gamepadKeys(pad);
          for (const name of was) {
            if (!now.has(name)) {
              keys.release(name);
              was.delete(name);
            }
          }
          for (const name of now) {
            if (!was.has(name) && keys.press(name)) was.add(name);
          }
          held.set(pad.index, was);
        }
        for (const [index, names] of held) {
          if (seen.has(index)) continue;
          for (const name of names) keys.release(name);
          held.delete(index);
        }
      },
      count() {
        return held.size;
      },
    };
  }

  if (typeof module !== 'undefined' && module.exports) {
    module.exports = { gamepadKeys, createGamepadKeys, Buttons, DeadZone };
  }
  if (typeof document === 'undefined') return;

  const page = window.vorhaltPage;
  if (!page || !page.keys || !navigator.getGamepads) return;
  const pads = createGamepadKeys(page.keys);

  function connected() {
    return Array.from(navigator.getGamepads()).filter((p) => p && p.connected).length;
  }

  // Read just before the game polls its keys, so a button is seen at the
  // next update.
  page.onPoll.push(() => pads.update(Array.from(navigator.getGamepads())));
  const recount = () => {
    page.gamepads = connected();
    page.updatePrompt();
  };
  window.addEventListener('gamepadconnected', recount);
  window.addEventListener('gamepaddisconnected', () => {
    recount();
    pads.update(Array.from(navigator.getGamepads()));
  });
})();
