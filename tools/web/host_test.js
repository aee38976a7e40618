// The page's own logic without a browser: the stored zip of a long F12 hold,
// the key state the game polls, the shots of a hold and the memory bound on
// them, and the frames through the palette.
// Run: node --test tools/web/host_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { crc32, zipParts } = require('../../web/zip.js');
const { createKeys } = require('../../web/keys.js');
const {
  createShotCollector, createShots, createDownloads, batchName, ZipAbove, WhereShotsGo,
} = require('../../web/shots.js');
const { createFrameConverter, paletteTable } = require('../../web/frames.js');

test('crc32 gives the standard check values', () => {
  const bytes = (s) => new TextEncoder().encode(s);
  assert.strictEqual(crc32(bytes('')), 0);
  assert.strictEqual(crc32(bytes('123456789')), 0xcbf43926);
  const noise = new Uint8Array(5000).map((_, i) => (i * 2654435761) >>> 13);
  assert.strictEqual(crc32(noise), Number(execFileSync('python3', ['-c',
    'import sys, zlib; print(zlib.crc32(sys.stdin.buffer.read()))'], { input: noise }).toString()));
});

test('a zip of shots opens in Python with every file stored and intact', () => {
  const files = [];
  for (let n = 0; n < 12; n++) {
    const data = new Uint8Array(1000 + n * 37);
    for (let i = 0; i < data.length; i++) data[i] = (i * 7 + n) & 255;
    files.push({ name: `shot${String(n + 3).padStart(4, '0')}.bmp`, data });
  }
  files.push({ name: 'empty.bmp', data: new Uint8Array(0) });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorhalt-zip-'));
  try {
    const file = path.join(dir, 'shots.zip');
    fs.writeFileSync(file, Buffer.concat(zipParts(files, new Date(2026, 11, 15, 12, 30, 44))));
    const listed = JSON.parse(execFileSync('python3', ['-c', `
import json, struct, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
raw = open(sys.argv[1], 'rb').read()
for i in z.infolist():  # readers that stream the local headers see the same
    assert struct.unpack_from('<III', raw, i.header_offset + 14) == (i.CRC, i.file_size, i.file_size)
print(json.dumps([[i.filename, i.compress_type, i.date_time, list(z.read(i))] for i in z.infolist()]))
`, file]).toString());
    assert.deepStrictEqual(listed.map((e) => e[0]), files.map((f) => f.name));
    for (const [i, e] of listed.entries()) {
      assert.strictEqual(e[1], 0, 'stored, not deflated');
      assert.deepStrictEqual(e[2], [2026, 12, 15, 12, 30, 44]);
      assert.deepStrictEqual(e[3], Array.from(files[i].data));
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  assert.strictEqual(batchName(files.slice(0, 12)), 'shot0003-shot0014.zip');
});

test('the keys the game polls: taps last one poll, holds last, page presses count down', () => {
  const k = createKeys({ Space: 75, ArrowLeft: 82, ArrowRight: 83, ArrowUp: 84, Enter: 67 });
  const out = new Uint8Array(128);
  const poll = () => (k.poll(out), Array.from(out));

  // A tap between two polls is seen once, then gone.
  k.press('Space');
  k.release('Space');
  assert.strictEqual(poll()[75], 1);
  assert.strictEqual(poll()[75], 0);

  // A held key stays down until released.
  k.press('ArrowLeft');
  poll();
  assert.strictEqual(poll()[82], 1);
  k.release('ArrowLeft');
  assert.strictEqual(poll()[82], 0);

  // Losing focus releases everything, taps included.
  k.press('ArrowRight');
  k.press('ArrowUp');
  k.release('ArrowUp');
  k.releaseAll();
  assert.deepStrictEqual([poll()[83], out[84]], [0, 0]);

  // The page's own Enter: up for a poll, then down for exactly the polls
  // asked, also while the player holds Enter (a new press for the game).
  for (const playerHolds of [false, true]) {
    if (playerHolds) k.press('Enter');
    k.pressAnew('Enter', 3);
    assert.strictEqual(k.isDown('Enter'), true);
    const seen = [poll()[67], poll()[67], poll()[67], poll()[67], poll()[67]];
    assert.deepStrictEqual(seen, [0, 1, 1, 1, playerHolds ? 1 : 0], `player holds Enter: ${playerHolds}`);
    k.release('Enter');
    assert.strictEqual(k.isDown('Enter'), false);
  }
});

test('letter keys go by their label, the other game keys by their place', () => {
  const { keyName } = require('../../web/keys.js');
  for (const [code, key, name] of [
    ['KeyK', 'k', 'KeyK'], // QWERTY
    ['KeyV', 'k', 'KeyK'], // Dvorak's K
    ['KeyN', 'K', 'KeyK'], // Colemak's K, shifted
    ['KeyK', 't', 'KeyT'], // Dvorak's T where QWERTY has K
    ['KeyK', 'л', 'KeyK'], // a layout without Latin letters keeps the place
    ['Space', ' ', 'Space'],
    ['ArrowLeft', 'ArrowLeft', 'ArrowLeft'],
    ['Enter', 'Enter', 'Enter'],
    ['NumpadEnter', 'Enter', 'NumpadEnter'],
    ['F12', 'F12', 'F12'],
    ['Escape', 'Escape', 'Escape'],
    ['Digit1', 'k', 'Digit1'], // only letter keys are taken by label
  ]) assert.strictEqual(keyName({ code, key }), name, `${code} labelled ${key}`);
});

test('only the keys the game names are pressed, at the codes it gives', () => {
  const k = createKeys();
  const out = new Uint8Array(128);
  assert.strictEqual(k.press('Space'), false, 'nothing before the game gives its keys');
  k.setCodes({ Space: 75, KeyK: 11, toString: 5, Bad: 128, Worse: 2.5, Zero: 0 });
  assert.deepStrictEqual(k.names().sort(), ['KeyK', 'Space', 'toString']);
  for (const name of ['KeyQ', 'constructor', 'Bad', 'Worse', 'Zero']) {
    assert.strictEqual(k.has(name), false, name);
    assert.strictEqual(k.press(name), false, name);
    assert.strictEqual(k.release(name), false, name);
  }
  assert.strictEqual(k.press('KeyK'), true);
  k.poll(out);
  assert.deepStrictEqual(Array.from(out.keys()).filter((i) => out[i]), [11]);
})

test('shots of one hold are held up to the bound; past it they are refused and counted', () => {
  const batches = [];
  const c = createShotCollector((files, lost) => batches.push({ names: files.map((f) => f.name), lost }), 2500);
  assert.strictEqual(c.add('shot0000.bmp', new Uint8Array(1000)), 1);
  assert.strictEqual(c.add('shot0001.bmp', new Uint8Array(1000)), 1);
  assert.strictEqual(c.add('shot0002.bmp', new Uint8Array(1000)), 0);
  assert.strictEqual(c.add('shot0003.bmp', new Uint8Array(500)), 1, 'a smaller one still fits');
  assert.strictEqual(c.pending(), 3);
  c.flush();
  c.flush(); // nothing more to deliver
  assert.deepStrictEqual(batches, [{ names: ['shot0000.bmp', 'shot0001.bmp', 'shot0003.bmp'], lost: 1 }]);
  // The bound is per hold: after delivery there is room again.
  assert.strictEqual(c.add('shot0004.bmp', new Uint8Array(2500)), 1);
});

test('a hold of a few shots arrives as separate files, a longer one as one zip; the player hears once where they go, and of the lost', () => {
  for (const [count, bound, want, told] of [
    [1, 1e6, ['shot0000.bmp'], null],
    [ZipAbove, 1e6, Array.from({ length: ZipAbove }, (_, i) => `shot${String(i).padStart(4, '0')}.bmp`), null],
    [ZipAbove + 1, 1e6, [`shot0000-shot${String(ZipAbove).padStart(4, '0')}.zip`], null],
    [3, 2048, ['shot0000.bmp', 'shot0001.bmp'], /2 frames were saved, the 1 after them were not/],
  ]) {
    const got = [];
    const said = [];
    const shots = createShots({ download: (name, blob) => got.push([name, blob.type]), say: (t) => said.push(t), bound });
    for (let i = 0; i < count; i++) shots.add(`shot${String(i).padStart(4, '0')}.bmp`, new Uint8Array(1000));
    shots.flush();
    shots.add('shot9999.bmp', new Uint8Array(10));
    shots.flush();
    assert.deepStrictEqual(got.map((g) => g[0]), want.concat('shot9999.bmp'), `${count} shots`);
    assert.ok(got.every(([name, type]) => type === (name.endsWith('.zip') ? 'application/zip' : 'image/bmp')));
    assert.strictEqual(said[0], WhereShotsGo);
    assert.deepStrictEqual(said.slice(1).map((t) => told && told.test(t)), told ? [true] : []);
  }
});

test('downloads start in order, one per gap, however fast they come', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  let now = 1000;
  const started = [];
  const d = createDownloads((name) => started.push([name, now]), 200, () => now);
  const advance = (ms) => {
    now += ms;
    t.mock.timers.tick(ms);
  };
  d.download('a');
  d.download('b');
  d.download('c');
  assert.deepStrictEqual(started, [['a', 1000]]);
  assert.strictEqual(d.pending(), 2);
  advance(199);
  assert.strictEqual(started.length, 1);
  advance(1);
  advance(200);
  d.download('d'); // right after c: its gap still counts
  advance(200);
  advance(300);
  d.download('e'); // long after: at once
  assert.deepStrictEqual(started, [['a', 1000], ['b', 1200], ['c', 1400], ['d', 1600], ['e', 1900]]);
  assert.strictEqual(d.pending(), 0);
});

test('the palette\'s 6-bit levels become full 8-bit colours, opaque', () => {
  const bytes = new Uint8Array(8 + 1024);
  for (const [i, rgb] of [[0, [0, 0, 0]], [1, [63, 32, 1]], [255, [63, 63, 63]]]) bytes.set(rgb, 8 + 4 * i);
  const table = new Uint32Array(256);
  paletteTable(bytes, 8, table);
  const rgba = new Uint8Array(table.buffer);
  assert.deepStrictEqual(Array.from(rgba.subarray(0, 8)), [0, 0, 0, 255, 255, 130, 4, 255]);
  assert.deepStrictEqual(Array.from(rgba.subarray(1020, 1024)), [255, 255, 255, 255]);
});

test('frames converted by changed words equal a whole conversion, through resets and odd places', () => {
  const table = new Uint32Array(256).map((_, i) => (0xff000000 | (i * 0x010203)) >>> 0);
  const count = 64 * 48;
  const memory = new ArrayBuffer(4 * count);
  const heap = new Uint8Array(memory);
  const dst = new Uint32Array(count);
  const c = createFrameConverter();
  let seed = 1;
  const random = () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 16;
  const whole = (ptr, n, t) => Array.from(heap.subarray(ptr, ptr + n), (v) => t[v]);
  for (let frame = 0; frame < 12; frame++) {
    // Mostly black, a few lit runs that move; sometimes no change at all.
    if (frame !== 5 && frame !== 8) {
      heap.fill(0, 0, count);
      for (let k = 0; k < 40; k++) heap.fill(random() & 255, random() % count, random() % count + 3);
      heap.fill(7, 100, 200);
    }
    if (frame === 8) {
      table[7] ^= 0x00ffffff; // new colours for the same frame: it must be converted whole
      c.reset();
    }
    c.convert(memory, 0, count, dst, table);
    assert.deepStrictEqual(Array.from(dst), whole(0, count, table), `frame ${frame}`);
  }
  // Unaligned and odd-sized frames take the plain path.
  for (const [ptr, n] of [[1, count], [0, count - 1]]) {
    const out = new Uint32Array(n);
    c.reset();
    c.convert(memory, ptr, n, out, table);
    c.convert(memory, ptr, n, out, table);
    assert.deepStrictEqual(Array.from(out), whole(ptr, n, table));
  }
});
