// Touch controls: buttons that press the game's own keys, laid out around the
// picture (or over its lower corners) for the shape of the screen.

// Parts of the picture the controls must leave clear, as fractions of it:
// the read-out lines along the top and the power gauge right of the centre.
const KeepClear = [
  { name: 'read-out', x: 0, y: 0, w: 1, h: 0.25 },
  { name: 'power gauge', x: 0.73, y: 0.15, w: 0.08, h: 0.7 },
];
const SmallKeys = ['Escape', 'K', 'Enter', 'F12', 'F2'];

const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));

// Buttons of size w x h placed in rows from the rect's top left, as many to
// a row as fit.
function flow(rect, names, w, h, gap) {
  const perRow = Math.max(1, Math.floor((rect.w + gap) / (w + gap)));
  const out = {};
  names.forEach((name, i) => {
    const col = i % perRow, row = Math.floor(i / perRow);
    out[name] = { x: rect.x + col * (w + gap), y: rect.y + row * (h + gap), w, h };
  });
  return out;
}

// The arrows as a pad of 3 x 3 cells of size c, its top left at (x, y).
function pad(x, y, c) {
  const g = Math.round(c * 0.08);
  const cell = (i, j) => ({ x: x + i * c + g / 2, y: y + j * c + g / 2, w: c - g, h: c - g });
  return { Up: cell(1, 0), Left: cell(0, 1), Right: cell(2, 1), Down: cell(1, 2) };
}

// Where the picture and every button go in an area of width x height CSS
// pixels (the screen less its safe-area insets). Portrait: the picture
// across the top, the controls below. Landscape: the picture as large as
// fits, the controls beside it when both sides have room, otherwise
// translucent over its lower corners.
export function computeLayout(width, height) {
  const keys = {};
  let picture, layout;
  if (height >= width) {
    layout = 'portrait';
    let pw = width, ph = width * 3 / 4;
    const minBelow = 230;
    if (height - ph < minBelow) {
      ph = Math.max(height - minBelow, height * 0.4);
      pw = ph * 4 / 3;
    }
    picture = { x: (width - pw) / 2, y: 0, w: pw, h: ph };
    const below = height - ph;
    const c = clamp(Math.min(width * 0.15, below * 0.22), 40, 84);
    const m = Math.max(12, Math.round(c * 0.3));
    Object.assign(keys, pad(m, height - m - 3 * c, c));
    const d = clamp(Math.min(c * 2.3, width - 3 * c - 3 * m), 80, 180);
    keys.Space = { x: width - m - d, y: height - m - d * 0.85 - c * 0.6, w: d, h: d };
    const sh = Math.round(c * 0.72), gap = 8;
    const sw = Math.min(Math.round(c * 1.4), (width - 2 * m - 4 * gap) / 5);
    Object.assign(keys, flow({ x: m, y: ph + m, w: width - 2 * m, h: sh }, SmallKeys, sw, sh, gap));
  } else {
    let pw = height * 4 / 3, ph = height;
    if (pw > width) {
      pw = width;
      ph = width * 3 / 4;
    }
    picture = { x: (width - pw) / 2, y: (height - ph) / 2, w: pw, h: ph };
    const side = picture.x;
    const mSide = 10;
    if (side >= 3 * 36 + 2 * mSide) {
      layout = 'side';
      const c = clamp(Math.min((side - 2 * mSide) / 3, height * 0.2), 36, 72);
      Object.assign(keys, pad(mSide + (side - 2 * mSide - 3 * c) / 2, height - mSide - 3 * c, c));
      const d = clamp(Math.min(side - 2 * mSide, c * 2.4), 80, 170);
      const right = picture.x + pw;
      keys.Space = { x: right + (side - d) / 2, y: height - mSide - d, w: d, h: d };
      const sh = clamp(Math.round(c * 0.7), 30, 48), gap = 6;
      const sw = Math.min(Math.round(c * 1.3), (side - 2 * mSide - gap) / 2);
      Object.assign(keys, flow({ x: mSide, y: mSide, w: side - 2 * mSide, h: height }, SmallKeys.slice(0, 2),
        sw, sh, gap));
      Object.assign(keys, flow({ x: right + mSide, y: mSide, w: side - 2 * mSide, h: height }, SmallKeys.slice(2),
        sw, sh, gap));
    } else {
      layout = 'over';
      const c = clamp(Math.min(pw * 0.075, ph * 0.1), 44, 80);
      const m = Math.round(c * 0.25);
      Object.assign(keys, pad(m, height - m - 3 * c, c));
      // Space and the small keys right of the gauge, out to the screen's edge.
      const gauge = KeepClear[1];
      const laneX = picture.x + pw * (gauge.x + gauge.w) + m;
      const lane = width - m - laneX;
      const d = Math.min(c * 2.2, lane, 180);
      keys.Space = { x: width - m - d, y: height - m - d, w: d, h: d };
      const sh = Math.max(30, Math.round(c * 0.6)), gap = 8;
      const sw = Math.min(Math.round(c * 0.95), (lane - gap) / 2);
      // Two to a row, the last row just above Space.
      const rows = Math.ceil(SmallKeys.length / 2);
      const top = Math.max(picture.y + ph * 0.28, keys.Space.y - rows * (sh + gap));
      Object.assign(keys, flow({ x: width - m - 2 * sw - gap, y: top, w: 2 * sw + gap, h: 0 },
        SmallKeys, sw, sh, gap));
    }
  }
  for (const r of Object.values(keys)) {
    for (const k of ['x', 'y', 'w', 'h']) r[k] = Math.round(r[k]);
  }
  return { layout, picture, keys };
}

// The parts of the picture (in the same pixels as the layout) that a
// button may not cover.
export function clearAreas(picture) {
  return KeepClear.map((a) => ({
    name: a.name, x: picture.x + a.x * picture.w, y: picture.y + a.y * picture.h,
    w: a.w * picture.w, h: a.h * picture.h,
  }));
}

// Shows the buttons in `controls` (each names its key in data-key and is
// laid out by its label) around `stage` in `play` once the screen is a touch
// screen. `holds` presses the keys (createHolds), `start` passes the start
// prompt, `onTouch` is told when the controls first show, `afterPoll` takes
// a function to run after each poll of the keys. `record` (the page's record
// for tests) gets the layout applied.
export function attachTouch({ play, stage, controls, holds, isReady, isRunning, afterPoll, start, onTouch, record }) {
  const root = document.documentElement;
  const buttons = {}; // by label
  for (const b of controls.querySelectorAll('button[data-key]')) buttons[b.getAttribute('aria-label')] = b;

  function applyLayout() {
    const style = getComputedStyle(play);
    const left = parseFloat(style.paddingLeft) || 0, top = parseFloat(style.paddingTop) || 0;
    const width = play.clientWidth - left - (parseFloat(style.paddingRight) || 0);
    const height = play.clientHeight - top - (parseFloat(style.paddingBottom) || 0);
    if (width <= 0 || height <= 0) return;
    const l = computeLayout(width, height);
    root.dataset.layout = l.layout;
    const place = (el, r) => {
      el.style.left = `${left + r.x}px`;
      el.style.top = `${top + r.y}px`;
      el.style.width = `${r.w}px`;
      el.style.height = `${r.h}px`;
    };
    place(stage, l.picture);
    for (const [label, r] of Object.entries(l.keys)) {
      place(buttons[label], r);
      buttons[label].style.fontSize = `${Math.round(Math.min(r.h * 0.4, r.w * 0.28))}px`;
    }
    record.touchLayout = l;
  }

  let layoutQueued = false;
  function queueLayout() {
    if (!root.classList.contains('touch') || layoutQueued) return;
    layoutQueued = true;
    requestAnimationFrame(() => {
      layoutQueued = false;
      applyLayout();
    });
  }

  // Full screen on Enter only where the browser has it (not in an iPhone's
  // browser); F2 only matters there.
  function showScreenKeys() {
    buttons.Enter.hidden = !document.fullscreenEnabled;
    buttons.F2.hidden = !document.fullscreenElement;
  }

  function enable() {
    if (root.classList.contains('touch')) return;
    root.classList.add('touch');
    showScreenKeys();
    applyLayout();
    onTouch();
  }

  // ---- fingers ----

  // Each finger (pointer) and the button it is on; a finger that started
  // the game never reaches it.
  const fingers = new Map();
  const fingersOn = new Map(); // button -> fingers on it

  function buttonAt(x, y) {
    const el = document.elementFromPoint(x, y);
    const b = el && el.closest && el.closest('button[data-key]');
    return b && controls.contains(b) && !b.hidden ? b : null;
  }

  // Full screen is allowed only on a finger's release: Enter waits for it.
  const onRelease = (b) => b.dataset.key === 'Enter';

  // A button shows its press once the game has polled it: a repaint before
  // that would hold the game's next poll back.
  const toShow = new Set();
  function show(b) {
    if (isRunning()) toShow.add(b);
    else b.classList.toggle('held', fingersOn.get(b) > 0);
  }
  afterPoll(() => {
    for (const b of toShow) b.classList.toggle('held', fingersOn.get(b) > 0);
    toShow.clear();
  });

  function touchButton(b) {
    fingersOn.set(b, (fingersOn.get(b) || 0) + 1);
    show(b);
    return !onRelease(b) && holds.hold(b.dataset.key);
  }

  function leaveButton(b, pressed, lifted) {
    fingersOn.set(b, fingersOn.get(b) - 1);
    show(b);
    if (onRelease(b)) {
      if (lifted) holds.tap(b.dataset.key);
    } else if (pressed) {
      holds.letGo(b.dataset.key);
    }
  }

  function moveFinger(f, b, lifted) {
    if (f.button === b) return;
    if (f.button) leaveButton(f.button, f.pressed, lifted);
    f.button = b;
    f.pressed = b ? touchButton(b) : false;
  }

  function onDown(e) {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    if (e.pointerType !== 'mouse') enable();
    if (isReady() && e.pointerType !== 'mouse') {
      fingers.set(e.pointerId, { swallowed: true });
      return;
    }
    if (!root.classList.contains('touch')) return;
    const f = { button: null, pressed: false };
    fingers.set(e.pointerId, f);
    moveFinger(f, buttonAt(e.clientX, e.clientY), false);
  }

  function onMove(e) {
    const f = fingers.get(e.pointerId);
    // Sliding off a button lets its key go; onto another presses that one.
    if (f && !f.swallowed) moveFinger(f, buttonAt(e.clientX, e.clientY), false);
  }

  function onUp(e) {
    const f = fingers.get(e.pointerId);
    if (f && !f.swallowed) moveFinger(f, null, e.type === 'pointerup');
    fingers.delete(e.pointerId);
    // The browser lets sound start on a finger's release, not on its touch.
    if (e.type === 'pointerup' && e.pointerType !== 'mouse' && isReady()) start();
  }

  document.addEventListener('pointerdown', onDown, true);
  document.addEventListener('pointermove', onMove, true);
  document.addEventListener('pointerup', onUp, true);
  document.addEventListener('pointercancel', onUp, true);

  // No scrolling, zooming, long-press menu or selection on the game: only
  // the Play again button keeps its ordinary tap.
  play.addEventListener('touchstart', (e) => {
    if (e.cancelable && !e.target.closest('#again')) e.preventDefault();
  }, { passive: false });
  for (const type of ['touchmove', 'gesturestart', 'dblclick', 'contextmenu', 'selectstart']) {
    play.addEventListener(type, (e) => {
      if (e.cancelable) e.preventDefault();
    }, { passive: false });
  }

  // Turning the device, or its safe areas changing, resizes the play area.
  if (window.ResizeObserver) new ResizeObserver(queueLayout).observe(play);
  window.addEventListener('resize', queueLayout);
  document.addEventListener('fullscreenchange', () => {
    showScreenKeys();
    queueLayout();
  });
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) enable();
}
