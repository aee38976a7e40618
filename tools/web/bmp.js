// Reads the 8-bit BMP files the game writes (screenshots), for the tests.
'use strict';

// {width, height, bitsPerPixel, palette (RGB, 3 bytes an entry), indices
// (top row first)} or {problem} when `bytes` (a Buffer) is no such file.
function readBmp(bytes) {
  if (bytes.length < 54 || bytes.toString('latin1', 0, 2) !== 'BM') return { problem: 'not a BMP' };
  if (bytes.readUInt32LE(2) !== bytes.length) return { problem: 'size field differs from the file' };
  const dataOffset = bytes.readUInt32LE(10);
  const infoSize = bytes.readUInt32LE(14);
  const width = bytes.readInt32LE(18);
  const rawHeight = bytes.readInt32LE(22);
  const bitsPerPixel = bytes.readUInt16LE(28);
  const height = Math.abs(rawHeight);
  if (bitsPerPixel !== 8) return { problem: `${bitsPerPixel} bits per pixel`, width, height, bitsPerPixel };
  if (14 + infoSize + 1024 > dataOffset) return { problem: 'no room for 256 palette entries' };
  const palette = Buffer.alloc(768);
  for (let i = 0; i < 256; i++) {
    const at = 14 + infoSize + 4 * i; // BGRX entries after the info header
    palette[3 * i] = bytes[at + 2];
    palette[3 * i + 1] = bytes[at + 1];
    palette[3 * i + 2] = bytes[at];
  }
  const stride = (width + 3) & ~3;
  if (dataOffset + stride * height > bytes.length) return { problem: 'pixels cut short', width, height };
  const indices = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) {
    const row = rawHeight > 0 ? height - 1 - y : y; // bottom-up unless the height is negative
    bytes.copy(indices, y * width, dataOffset + row * stride, dataOffset + row * stride + width);
  }
  return { width, height, bitsPerPixel, palette, indices };
}

module.exports = { readBmp };
