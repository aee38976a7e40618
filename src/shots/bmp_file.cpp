// The 8-bit BMP layout: the rows copied from a frame, the header and palette.
#include "shots/bmp_file.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int BmpHeaderSize = 14 + 40 + 256 * 4;

void put16(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

size_t bmpStride(int width) {
    return (size_t(width) + 3) & ~size_t(3);
}

} // namespace

size_t bmpFileSize(int width, int height) {
    return BmpHeaderSize + bmpStride(width) * size_t(height);
}

// Bottom row first, each padded to four bytes, as Allegro's BMP writer lays
// them out; copied straight into the file's place for them so the file
// needs no second pass.
void copyBmpRows(BITMAP* frame, unsigned char* file) {
    int w = frame->w, h = frame->h;
    size_t stride = bmpStride(w);
    unsigned char* row = file + BmpHeaderSize;
    acquire_bitmap(frame);
    for (int y = h - 1; y >= 0; y--, row += stride) {
        memcpy(row, reinterpret_cast<const void*>(bmp_read_line(frame, y)), size_t(w));
        memset(row + w, 0, stride - size_t(w));
    }
    bmp_unwrite_line(frame);
    release_bitmap(frame);
}

void writeBmpHeader(int width, int height, const PALETTE pal, unsigned char* file) {
    uint32_t imageSize = uint32_t(bmpStride(width) * size_t(height));
    file[0] = 'B';
    file[1] = 'M';
    put32(file + 2, BmpHeaderSize + imageSize);
    put32(file + 6, 0);
    put32(file + 10, BmpHeaderSize);
    put32(file + 14, 40);
    put32(file + 18, uint32_t(width));
    put32(file + 22, uint32_t(height));
    put16(file + 26, 1); // planes
    put16(file + 28, 8); // bits per pixel
    put32(file + 30, 0); // no compression
    put32(file + 34, imageSize);
    put32(file + 38, 0xB12); // 72 dpi, as Allegro writes it
    put32(file + 42, 0xB12);
    put32(file + 46, 256);
    put32(file + 50, 256);
    // Allegro's 6-bit components widened to 8 bits; the mask keeps a value
    // out of range inside the table Allegro would read.
    auto scale = [](unsigned char v) { return uint8_t(((v & 63) << 2) | ((v & 63) >> 4)); };
    unsigned char* p = file + 54;
    for (int i = 0; i < 256; i++, p += 4) {
        p[0] = scale(pal[i].b);
        p[1] = scale(pal[i].g);
        p[2] = scale(pal[i].r);
        p[3] = 0;
    }
}
