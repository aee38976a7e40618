// Screenshots read back and checked field by field.
#include "support/shot_reader.h"

#include <cstring>

// Decodes a screenshot from its raw bytes and judges it, with errors returned as text so that a
// test can print them. readShot turns the file into top-first rows without padding, on which the
// pixel counts then work; checkGamePalette needs a picture that readShot accepted. The byte
// readers go through uint8_t because char may be signed, which would smear a byte of 0x80 or more
// over the higher bits.
uint32_t le32(const std::string& d, size_t at) {
    return uint8_t(d[at]) | uint8_t(d[at + 1]) << 8 | uint8_t(d[at + 2]) << 16 |
           uint32_t(uint8_t(d[at + 3])) << 24;
}

static uint16_t le16(const std::string& d, size_t at) {
    return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}

int ShotPicture::lit(int ramp, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            const uint8_t p = pixels[size_t(y) * w + x];
            n += p != 0 && (p & 0xC0) == ramp;
        }
    return n;
}

size_t ShotPicture::litPixels() const {
    size_t n = 0;
    for (uint8_t p : pixels)
        n += p != 0;
    return n;
}

std::string readShot(const std::string& d, ShotPicture& s) {
    // Filled in only after the last check, so a rejected file leaves an empty picture.
    s = ShotPicture();
    constexpr size_t PixelsAt = 14 + 40 + 1024;
    // This comes first: the header reads below use fixed offsets without checking bounds.
    if (d.size() < PixelsAt)
        return "shorter than a BMP's headers and palette";
    if (d.compare(0, 2, "BM") != 0)
        return "not a BMP";
    if (le32(d, 2) != d.size())
        return "header gives " + std::to_string(le32(d, 2)) + " bytes, the file has " +
               std::to_string(d.size());
    if (le32(d, 10) != PixelsAt)
        return "pixels not at offset 1078";
    if (le32(d, 14) != 40)
        return "not a 40-byte info header";
    if (le16(d, 28) != 8)
        return "not 8 bits per pixel";
    if (le32(d, 30) != 0)
        return "compressed";
    const int w = int(le32(d, 18)), h = int(le32(d, 22));
    // Rounds the row up to a multiple of 4: a width of 5 takes 8 bytes, 640 stays 640.
    const size_t stride = (size_t(w) + 3) & ~size_t(3);
    // A negative height, which in a BMP means rows stored top first, is refused here too. The
    // upper limit keeps the size sums below small.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return "no picture of " + std::to_string(w) + "x" + std::to_string(h);
    if (d.size() != PixelsAt + stride * h)
        return "not " + std::to_string(PixelsAt) + " + " + std::to_string(stride) + " x " +
               std::to_string(h) + " bytes";
    s.w = w;
    s.h = h;
    s.palette.assign(d.begin() + 54, d.begin() + PixelsAt);
    s.pixels.resize(size_t(w) * h);
    // With h = 3, row 0 is copied from stored row 2. Only w bytes are taken, which drops the
    // padding.
    for (int y = 0; y < h; y++) // stored bottom row first
        memcpy(&s.pixels[size_t(y) * w], &d[PixelsAt + stride * (h - 1 - y)], size_t(w));
    return "";
}

std::string checkGamePalette(const ShotPicture& s) {
    if (s.palette.size() != 1024)
        return "no palette";
    for (int i = 0; i < 256; i++) {
        const int v = i % 64, ramp = i / 64;
        // Repeating the top bits at the bottom stretches 0..63 to 0..255: 63 gives 252 | 3 = 255.
        // Entry 100 is ramp 1, v = 36, so red 146 with blue and green 0.
        const int level = (v << 2) | (v >> 4);
        const int blue = ramp == 0 || ramp == 3 ? level : 0;
        const int green = ramp == 0 || ramp == 2 ? level : 0;
        const int red = ramp == 0 || ramp == 1 ? level : 0;
        const uint8_t* e = &s.palette[size_t(4) * i];
        if (e[0] != blue || e[1] != green || e[2] != red || e[3] != 0)
            return "palette entry " + std::to_string(i) + " is not the game's";
    }
    return "";
}
