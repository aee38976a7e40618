// What the browser tests check pages against: the Linux build's frames (drawn
// by the native web_frames tool), screenshots, and the saved state in the
// browser's storage.
'use strict';
const fs = require('fs');
const { execFileSync } = require('child_process');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The Linux build's frames through `webFrames` (needs an X display).
function createNative(webFrames) {
  // {palette (768 bytes RGB), frames: [Buffer of indices]}: one frame per
  // update count first..last of the screen, drawn at the given counter.
  // `extra` are the screen's further arguments (seed, turns, charge).
  function nativeFrames(screen, width, height, counter, first, last, highest = 1, extra = []) {
    const args = [screen, width, height, counter, first, last, highest, ...extra].map(String);
    const out = execFileSync(webFrames, args, { maxBuffer: 1 << 30 });
    const size = width * height;
    const frames = [];
    for (let i = 0; i <= last - first; i++) frames.push(out.subarray(768 + i * size, 768 + (i + 1) * size));
    return { palette: out.subarray(0, 768), frames };
  }

  // The update count (first..last) whose native frame equals the canvas
  // shot, or the closest one: {bad (pixels that differ), frame}.
  function matchNative(shot, screen, first, last, highest = 1, extra = []) {
    const n = nativeFrames(screen, shot.width, shot.height, shot.counter, first, last, highest, extra);
    let best = { bad: Infinity };
    n.frames.forEach((f, i) => {
      const bad = mismatches(shot, n.palette, f);
      if (bad < best.bad) best = { bad, frame: first + i };
    });
    return best;
  }

  return { nativeFrames, matchNative };
}

function mismatches(shot, palette, indices) {
  let bad = 0;
  for (let i = 0; i < indices.length; i++) {
    const c = indices[i] * 3;
    const p = i * 4;
    if (shot.rgba[p] !== palette[c] || shot.rgba[p + 1] !== palette[c + 1] ||
        shot.rgba[p + 2] !== palette[c + 2]) bad++;
  }
  return bad;
}

// What is wrong with a screenshot file, or null.
function bmpProblems(bytes, width, height, palette) {
  if (bytes.length < 1078 || bytes.toString('latin1', 0, 2) !== 'BM') return 'not a BMP';
  const dataOffset = bytes.readUInt32LE(10);
  const w = bytes.readInt32LE(18), h = bytes.readInt32LE(22), bpp = bytes.readUInt16LE(28);
  if (w !== width || Math.abs(h) !== height) return `${w}x${h}, wanted ${width}x${height}`;
  if (bpp !== 8) return `${bpp} bits per pixel`;
  if (bytes.readUInt32LE(2) !== bytes.length) return 'size field differs from the file';
  if (dataOffset + width * height > bytes.length) return 'pixels cut short';
  for (let i = 0; i < 256; i++) {
    const at = 14 + bytes.readUInt32LE(14) + 4 * i; // BGRX entries after the info header
    if (bytes[at] !== palette[3 * i + 2] || bytes[at + 1] !== palette[3 * i + 1] ||
        bytes[at + 2] !== palette[3 * i]) return `palette entry ${i} differs`;
  }
  return null;
}

async function waitForFiles(dir, test, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const names = fs.readdirSync(dir).filter((n) => !n.endsWith('.crdownload'));
    if (test(names) || Date.now() > end) return names;
    await sleep(100);
  }
}

async function waitFor(page, fn, arg, timeoutMs = 10000) {
  try {
    await page.waitForFunction(fn, { timeout: timeoutMs, polling: 50 }, arg);
    return true;
  } catch (e) {
    return false;
  }
}

// state.dat as kept in the browser's storage (IndexedDB), or null.
async function storedState(page) {
  return page.evaluate(async () => {
    const dbs = await indexedDB.databases();
    for (const { name } of dbs) {
      const db = await new Promise((res, rej) => {
        const r = indexedDB.open(name);
        r.onsuccess = () => res(r.result);
        r.onerror = () => rej(r.error);
      });
      for (const store of db.objectStoreNames) {
        const found = await new Promise((res) => {
          const req = db.transaction(store).objectStore(store).openCursor();
          req.onsuccess = () => {
            const c = req.result;
            if (!c) return res(null);
            if (String(c.key).endsWith('/state.dat') && c.value && c.value.contents) {
              return res(Array.from(c.value.contents));
            }
            c.continue();
          };
          req.onerror = () => res(null);
        });
        if (found) {
          db.close();
          return found;
        }
      }
      db.close();
    }
    return null;
  });
}

module.exports = { sleep, createNative, mismatches, bmpProblems, waitForFiles, waitFor, storedState };
