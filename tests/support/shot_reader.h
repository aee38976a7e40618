// Screenshots read back from the files the game wrote, checked against the
// format it writes: an uncompressed 8-bit BMP with a 40-byte info header,
// the 1024-byte palette and the pixels at 1078, rows padded to 4 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ShotPicture {
    int w = 0, h = 0;
    std::vector<uint8_t> palette; // 256 entries of blue, green, red, 0 as stored
    std::vector<uint8_t> pixels;  // rows top first

    // Pixels in the rectangle (inclusive) lit in the colour ramp (its top two
    // bits: 0x00 grey, 0x40 red, 0x80 green, 0xC0 blue).
    int lit(int ramp, int x0, int y0, int x1, int y1) const;
    int litAnywhere(int ramp) const { return lit(ramp, 0, 0, w - 1, h - 1); }
    // Pixels of any colour but 0.
    size_t litPixels() const;
};

// Little-endian 32 bits of `bytes` at `at` (bounds unchecked).
uint32_t le32(const std::string& bytes, size_t at);
// Reads a screenshot file's bytes into `shot`; "" when it is one the game
// would write, otherwise what is wrong with it.
std::string readShot(const std::string& bytes, ShotPicture& shot);
// "" when the palette is the game's: grey, red, green and blue ramps of 64
// levels each, every 6-bit level v stored as (v << 2) | (v >> 4).
std::string checkGamePalette(const ShotPicture& shot);
