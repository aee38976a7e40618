// Gamepads (the Gamepad API's standard mapping) press the game's own keys:
// the D-pad and the left stick are the cursors, the bottom face button
// Space, the right one Escape, the left one F12, the top one K, Start Enter.

export const GamepadButtons = {
  0: 'Space', 1: 'Escape', 2: 'F12', 3: 'KeyK', 9: 'Enter',
  12: 'ArrowUp', 13: 'ArrowDown', 14: 'ArrowLeft', 15: 'ArrowRight',
};
// The stick counts as an arrow past half way: a resting stick drifts.
export const DeadZone = 0.5;

// The game keys a gamepad holds down now.
export function gamepadKeys(pad) {
  const down = new Set();
  pad.buttons.forEach((b, i) => {
    const name = GamepadButtons[i];
    if (name && (b.pressed || b.value > 0.5)) down.add(name);
  });
  const [x = 0, y = 0] = pad.axes;
  if (x < -DeadZone) down.add('ArrowLeft');
  if (x > DeadZone) down.add('ArrowRight');
  if (y < -DeadZone) down.add('ArrowUp');
  if (y > DeadZone) down.add('ArrowDown');
  return down;
}

// Follows the pads it is given each time through `holds` (createHolds): a
// pad missing from the list, or no longer connected, lets go of its keys.
export function createGamepadKeys(holds) {
  const held = new Map(); // pad index -> names held for it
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
            holds.letGo(name);
            was.delete(name);
          }
        }
        for (const name of now) {
          if (!was.has(name) && holds.hold(name)) was.add(name);
        }
        held.set(pad.index, was);
      }
      for (const [index, names] of held) {
        if (seen.has(index)) continue;
        for (const name of names) holds.letGo(name);
        held.delete(index);
      }
    },
  };
}

// Reads the gamepads just before each poll of the game's keys (`beforePoll`
// takes the function), so a button is seen at the next update; `onCount` is
// told how many are connected whenever that changes.
export function attachGamepads({ holds, beforePoll, onCount }) {
  if (!navigator.getGamepads) return;
  const pads = createGamepadKeys(holds);
  const list = () => Array.from(navigator.getGamepads());
  beforePoll(() => pads.update(list()));
  const recount = () => {
    onCount(list().filter((p) => p && p.connected).length);
    pads.update(list());
  };
  window.addEventListener('gamepadconnected', recount);
  window.addEventListener('gamepaddisconnected', recount);
}
