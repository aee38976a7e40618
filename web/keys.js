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
  const forced = new Array(Slots).fill(null); // what the next polls read, set by the page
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
    // A press the page makes for the game whatever the player holds: up
    // for one poll, so that the game sees a new press even while the
    // player's own key is still down, then down for `polls` polls.
    pressAnew(name, polls) {
      const sc = code(name);
      if (sc !== undefined) forced[sc] = [0].concat(new Array(polls).fill(1));
    },
    isDown(name) {
      const sc = code(name);
      return sc !== undefined && !!(held[sc] || latched[sc] || (forced[sc] && forced[sc].includes(1)));
    },
    releaseAll() {
      held.fill(0);
      latched.fill(0);
    },
    // Fills `out` (128 bytes) for one poll of the game.
    poll(out) {
      for (let i = 0; i < Slots; i++) {
        out[i] = forced[i] ? forced[i].shift() : held[i] | latched[i];
        latched[i] = 0;
        if (forced[i] && forced[i].length === 0) forced[i] = null;
      }
    },
  };
  keys.setCodes(codes);
  return keys;
}

// Polls a press the page makes for the game lasts (pressAnew): enough for the
// game to see one press.
export const PressPolls = 3;

// Presses shared by the page's own controls (touch buttons, gamepads): a key
// several of them hold stays down until the last lets go. They press only
// while `live()` (the game runs).
export function createHolds(keys, live) {
  const count = new Map();
  return {
    // false when the game did not take the press.
    hold(name) {
      if (!live() || !keys.press(name)) return false;
      count.set(name, (count.get(name) || 0) + 1);
      return true;
    },
    letGo(name) {
      const n = count.get(name) || 0;
      if (n > 1) count.set(name, n - 1);
      else if (n === 1) {
        count.delete(name);
        keys.release(name);
      }
    },
    // Down for a few polls: a press the browser allows only as a finger
    // lifts (full screen).
    tap(name) {
      if (live()) keys.pressAnew(name, PressPolls);
    },
  };
}

// The name of the game key a keyboard event is for. Letters go by the
// key's label, so that K is the key marked K on any layout; the other keys
// the game reads (arrows, Space, Enter, Escape, F-keys) are the same keys
// everywhere and go by position.
export function keyName(event) {
  if (/^Key[A-Z]$/.test(event.code) && /^[a-z]$/i.test(event.key || '')) return `Key${event.key.toUpperCase()}`;
  return event.code;
}
