// The game's keys as it polls them, pressed and released by name. A name is
// the KeyboardEvent.code of the key on a US keyboard ('Space', 'ArrowLeft',
// 'KeyK', 'F12', 'NumpadEnter'); the game's module tells which names it
// reads and their codes (Module.gameKeys), so the page repeats none of them.
// The keyboard, and anything else that presses the game's keys, goes
// through press and release.

const Slots = 128; // the scancodes the game polls, one byte each

export function createKeys(codes = {}) {
  let table = {};
  const held = new Uint8Array(Slots);
  // A key pressed and released between two polls still reads as down for
  // one poll, so a quick tap is never lost.
  const latched = new Uint8Array(Slots);
  const pressedFor = new Uint8Array(Slots); // polls left of a press made by the page
  const code = (name) => (Object.prototype.hasOwnProperty.call(table, name) ? table[name] : undefined);

  const keys = {
    // The game's table of names to codes.
    setCodes(names) {
      table = {};
      for (const [name, sc] of Object.entries(names || {})) {
        if (Number.isInteger(sc) && sc > 0 && sc < Slots) table[name] = sc;
      }
    },
    names() {
      return Object.keys(table);
    },
    has(name) {
      return code(name) !== undefined;
    },
    // false for a key the game does not read.
    press(name) {
      const sc = code(name);
      if (sc === undefined) return false;
      held[sc] = 1;
      latched[sc] = 1;
      return true;
    },
    release(name) {
      const sc = code(name);
      if (sc === undefined) return false;
      held[sc] = 0;
      return true;
    },
    // A press the page makes for the game, down for exactly `polls` polls
    // whatever the player holds.
    pressFor(name, polls) {
      const sc = code(name);
      if (sc !== undefined) pressedFor[sc] = polls;
    },
    isDown(name) {
      const sc = code(name);
      return sc !== undefined && !!(held[sc] || latched[sc] || pressedFor[sc]);
    },
    releaseAll() {
      held.fill(0);
      latched.fill(0);
    },
    // Fills `out` (128 bytes) for one poll of the game.
    poll(out) {
      for (let i = 0; i < Slots; i++) {
        out[i] = held[i] | latched[i] | (pressedFor[i] ? 1 : 0);
        latched[i] = 0;
        if (pressedFor[i]) pressedFor[i]--;
      }
    },
  };
  keys.setCodes(codes);
  return keys;
}

// The name of the game key a keyboard event is for.
export function keyName(event) {
  return event.code;
}
