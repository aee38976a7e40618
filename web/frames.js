// The game's 8-bit frames as canvas pixels: its palette as a table of
// 32-bit colours, and the conversion of a frame through it.

const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

function widen(v) {
  return ((v << 2) | (v >> 4)) & 0xff;
}

// Fills `table` (256 canvas pixels) from the game's palette: 256 entries of
// {r, g, b, filler}, 6-bit values, at `ptr` in `bytes`.
export function paletteTable(bytes, ptr, table) {
  for (let i = 0; i < 256; i++) {
    const r = widen(bytes[ptr + 4 * i]);
    const g = widen(bytes[ptr + 4 * i + 1]);
    const b = widen(bytes[ptr + 4 * i + 2]);
    table[i] = littleEndian
      ? ((0xff << 24) | (b << 16) | (g << 8) | r) >>> 0
      : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
  }
}

// Palette indices to canvas pixels through a table of 32-bit colours. It
// keeps the indices it last converted, four to a word, and leaves the
// pixels of unchanged words as they are: most of a frame of lines on black
// stays the same from one frame to the next.
export function createFrameConverter() {
  let shown = null;
  return {
    // The next frame is converted whole (new colours or a new canvas).
    reset() {
      shown = null;
    },
    convert(buffer, ptr, count, dst, table) {
      const byWords = littleEndian && (ptr & 3) === 0 && (count & 3) === 0;
      if (byWords && shown && shown.length === count >> 2) {
        const src = new Uint32Array(buffer, ptr, count >> 2);
        for (let i = 0, j = 0, n = src.length; i < n; i++, j += 4) {
          const v = src[i];
          if (v === shown[i]) continue;
          shown[i] = v;
          dst[j] = table[v & 255];
          dst[j + 1] = table[(v >>> 8) & 255];
          dst[j + 2] = table[(v >>> 16) & 255];
          dst[j + 3] = table[v >>> 24];
        }
        return;
      }
      const src = new Uint8Array(buffer, ptr, count);
      for (let i = 0; i < count; i++) dst[i] = table[src[i]];
      if (byWords) shown = new Uint32Array(buffer.slice(ptr, ptr + count));
    },
  };
}
