#include "render/glow_line.h"

#include <cmath>

#include "app/main_loop.h"
#include "platform/display.h"
#include "render/matrix_stack.h"

int32_t gGlowTable[64][256];

void buildGlowTable() {
    const double pi = 3.14159265358979323846;
    for (int r = 0; r < 64; ++r) {
        double amplitude = 255.0 - 64.0 * (1.0 + std::cos(r * pi / 64.0));
        for (int n = 0; n < 256; ++n)
            gGlowTable[r][n] = static_cast<int32_t>(amplitude * std::sin(n * pi / 512.0)) >> 2;
    }
}

int pulseRow(uint32_t frameCounter) {
    uint32_t c = frameCounter / 2;
    int phase = static_cast<int>(c & 63);
    return (c & 64) ? 63 - phase : phase;
}

namespace {

// Adds light to the pixel pair a, b: sums saturate at 63 and the pixels take
// the line's ramp.
inline void addPair(uint8_t* a, int wa, uint8_t* b, int wb, const int32_t* glow, uint8_t ramp) {
    int sa = (*a & 63) + glow[wa];
    int sb = (*b & 63) + glow[wb];
    *a = static_cast<uint8_t>((sa > 63 ? 63 : sa) | ramp);
    *b = static_cast<uint8_t>((sb > 63 ? 63 : sb) | ramp);
}

void drawXMajor(ScreenPoint& p, ScreenPoint& q, fixed dx, fixed dy, const int32_t* glow,
                uint8_t ramp) {
    unsigned char** line = gDrawTarget->line;
    ScreenPoint& l = q.x < p.x ? q : p;
    ScreenPoint& r = q.x < p.x ? p : q;
    const fixed g = fixdiv(dy, dx);

    // Running point in unsigned arithmetic: it always stays on the bitmap.
    uint32_t x, y;
    const int lfx = l.x & 0xFFFF;
    if (lfx != 0) {
        const int xi = l.x >> 16, yi = l.y >> 16, fy = l.y & 0xFFFF, c = 0xFFFF - lfx;
        addPair(line[yi] + xi, fixmul(0xFFFF - fy, c) >> 8, line[yi + 1] + xi, fixmul(fy, c) >> 8,
                glow, ramp);
        x = static_cast<uint32_t>(l.x + (0x10000 - lfx));
        y = static_cast<uint32_t>(l.y + fixmul(g, 0x10000 - lfx));
    } else {
        x = static_cast<uint32_t>(l.x);
        y = static_cast<uint32_t>(l.y);
    }

    const int rfx = r.x & 0xFFFF;
    if (rfx != 0) {
        const int xi = r.x >> 16, yi = r.y >> 16, fy = r.y & 0xFFFF;
        addPair(line[yi] + xi + 1, fixmul(0xFFFF - fy, rfx) >> 8, line[yi + 1] + xi + 1,
                fixmul(fy, rfx) >> 8, glow, ramp);
        r.x = xi << 16;
    }

    const uint32_t step = static_cast<uint32_t>(g);
    for (; static_cast<fixed>(x) <= r.x; x += 0x10000, y += step) {
        const uint32_t xi = x >> 16, yi = y >> 16, fy = y & 0xFFFF;
        addPair(line[yi] + xi, (0xFFFF - fy) >> 8, line[yi + 1] + xi, fy >> 8, glow, ramp);
    }
}

void drawYMajor(ScreenPoint& p, ScreenPoint& q, fixed dx, fixed dy, const int32_t* glow,
                uint8_t ramp) {
    unsigned char** line = gDrawTarget->line;
    ScreenPoint& t = q.y < p.y ? q : p;
    ScreenPoint& b = q.y < p.y ? p : q;
    // A zero-length line makes this 0x7FFFFFFF (ERANGE); the dot it draws
    // never uses the running x again.
    const fixed g = fixdiv(dx, dy);

    uint32_t x, y;
    const int tfy = t.y & 0xFFFF;
    if (tfy != 0) {
        const int xi = t.x >> 16, yi = t.y >> 16, fx = t.x & 0xFFFF, c = 0xFFFF - tfy;
        uint8_t* row = line[yi];
        addPair(row + xi, fixmul(0xFFFF - fx, c) >> 8, row + xi + 1, fixmul(fx, c) >> 8, glow,
                ramp);
        y = static_cast<uint32_t>(t.y + (0x10000 - tfy));
        x = static_cast<uint32_t>(t.x) + static_cast<uint32_t>(fixmul(g, 0x10000 - tfy));
    } else {
        x = static_cast<uint32_t>(t.x);
        y = static_cast<uint32_t>(t.y);
    }

    const int bfy = b.y & 0xFFFF;
    if (bfy != 0) {
        const int xi = b.x >> 16, yi = b.y >> 16, fx = b.x & 0xFFFF;
        uint8_t* row = line[yi + 1];
        addPair(row + xi, fixmul(0xFFFF - fx, bfy) >> 8, row + xi + 1, fixmul(fx, bfy) >> 8, glow,
                ramp);
        b.y = yi << 16;
    }

    const uint32_t step = static_cast<uint32_t>(g);
    for (; static_cast<fixed>(y) <= b.y; y += 0x10000, x += step) {
        const uint32_t xi = x >> 16, yi = y >> 16, fx = x & 0xFFFF;
        uint8_t* row = line[yi];
        addPair(row + xi, (0xFFFF - fx) >> 8, row + xi + 1, fx >> 8, glow, ramp);
    }
}

inline fixed clampFixed(fixed v, fixed lo, fixed hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

void drawGlowLine(ScreenPoint& p, ScreenPoint& q) {
    const int32_t* glow = gGlowTable[pulseRow(gFrameCounter)];
    const fixed lo = 0x10000;
    const fixed maxX = (SCREEN_W - 2) * 0x10000;
    const fixed maxY = (SCREEN_H - 2) * 0x10000;

    if (q.x < lo && p.x < lo)
        return;
    if (q.x > maxX && p.x > maxX)
        return;
    if (q.y < lo && p.y < lo)
        return;
    if (q.y > maxY && p.y > maxY)
        return;

    p.x = clampFixed(p.x, lo, maxX);
    q.x = clampFixed(q.x, lo, maxX);
    p.y = clampFixed(p.y, lo, maxY);
    q.y = clampFixed(q.y, lo, maxY);
    const fixed dx = q.x - p.x;
    const fixed dy = q.y - p.y;
    const uint8_t ramp = static_cast<uint8_t>(gColourRamp);

    acquire_bitmap(gDrawTarget);
    if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy))
        drawXMajor(p, q, dx, dy, glow, ramp);
    else
        drawYMajor(p, q, dx, dy, glow, ramp);
    release_bitmap(gDrawTarget);
}
