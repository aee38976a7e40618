// The glow table and the two-pixel additive line rasterizer.
#include "render/glow_line.h"

#include <cmath>

#include "render/frame_counter.h"
#include "platform/display.h"
#include "render/matrix_stack.h"

// Indexed by pulse row, then by a pixel's coverage weight from 0 to 255. It holds zeros until
// buildGlowTable runs; lines drawn before that add no light but still recolour the pixels they
// touch.
int32_t gGlowTable[64][256];

// Amplitude climbs from 127 in row 0 to just under 255 in row 63, and a quarter sine bends the
// weight into brightness. After the shift the last column holds 31 in row 0 and 63 in row 63. No
// entry may exceed 64, or TableLight would index past its 128 sums.
void buildGlowTable() {
    const double pi = 3.14159265358979323846;
    for (int r = 0; r < 64; ++r) {
        double amplitude = 255.0 - 64.0 * (1.0 + std::cos(r * pi / 64.0));
        for (int n = 0; n < 256; ++n)
            gGlowTable[r][n] = static_cast<int32_t>(amplitude * std::sin(n * pi / 512.0)) >> 2;
    }
}

// A triangle wave with a period of 256 frames, each row lasting two frames. Frame 10 gives row 5;
// frame 130 gives c = 65, phase 1, and so row 62 on the way down.
int pulseRow(uint32_t frameCounter) {
    uint32_t c = frameCounter / 2;
    int phase = static_cast<int>(c & 63);
    return (c & 64) ? 63 - phase : phase;
}

namespace {

// Adding light to a pixel: old intensity plus table value, saturating at 63,
// with the ramp bits replaced by the line's ramp. For the four real ramps a
// lookup does the clamp and the ramp at once; any other ramp value (never
// drawn by the game) takes the arithmetic.
struct SaturateTables {
    // Indexed by ramp number, then by the unclamped sum; 63 + 63 = 126 is the largest sum the glow
    // table can cause.
    unsigned char ramp[4][128];
};

constexpr SaturateTables makeSaturateTables() {
    SaturateTables t{};
    // For example, ramp 2 with sum 70 stores 63 | 128 = 191.
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 128; ++s)
            t.ramp[r][s] = static_cast<unsigned char>((s > 63 ? 63 : s) | (r << 6));
    return t;
}

constexpr SaturateTables kSaturate = makeSaturateTables();

struct TableLight {
    const unsigned char* sum;
    unsigned char operator()(unsigned old, int32_t glow) const { return sum[(old & 63) + glow]; }
};

struct ArithmeticLight {
    unsigned ramp;
    unsigned char operator()(unsigned old, int32_t glow) const {
        const int s = static_cast<int>(old & 63) + glow;
        return static_cast<unsigned char>(static_cast<unsigned>(s > 63 ? 63 : s) | ramp);
    }
};

// Both bytes of a pair are read before either is written.
template <class Light>
inline void addPair(unsigned char* a, int weightA, unsigned char* b, int weightB,
                    const int32_t* glow, Light light) {
    const unsigned oldA = *a, oldB = *b;
    *a = light(oldA, glow[weightA]);
    *b = light(oldB, glow[weightB]);
}

// One column at a time, two pixels stacked vertically.
template <class Light>
void drawXMajor(ScreenPoint& p, ScreenPoint& q, fixed dx, fixed dy, const int32_t* glow,
                Light light) {
    unsigned char* const* line = gDrawTarget->line;
    const bool qFirst = q.x < p.x;
    const ScreenPoint l = qFirst ? q : p;
    // A reference, because the shortened end is written back to the caller's point, while l and r
    // keep the original coordinates.
    ScreenPoint& rightEnd = qFirst ? p : q;
    const ScreenPoint r = rightEnd;
    // Swapping the ends flips both signs, so the slope holds for either order. dx is not zero
    // here, since drawClamped sends ties to drawYMajor.
    const fixed g = fixdiv(dy, dx);

    // The running point stays on the bitmap; unsigned keeps its sums defined.
    uint32_t x, y;
    const int lfx = l.x & 0xFFFF;
    if (lfx != 0) {
        // A left end between columns lights its column only in part: c is the share of the column
        // covered, and fy splits that between the two rows. The shift by 8 turns a 16-bit fraction
        // into a table weight.
        const int xi = l.x >> 16, yi = l.y >> 16, fy = l.y & 0xFFFF, c = 0xFFFF - lfx;
        addPair(line[yi] + xi, fixmul(0xFFFF - fy, c) >> 8, line[yi + 1] + xi, fixmul(fy, c) >> 8,
                glow, light);
        x = static_cast<uint32_t>(l.x + (0x10000 - lfx));
        // Moving x to the next whole column must move y by the same part of the slope, or the line
        // would jog after its first column.
        y = static_cast<uint32_t>(l.y + fixmul(g, 0x10000 - lfx));
    } else {
        x = static_cast<uint32_t>(l.x);
        y = static_cast<uint32_t>(l.y);
    }

    fixed last = r.x;
    const int rfx = r.x & 0xFFFF;
    if (rfx != 0) {
        const int xi = r.x >> 16, yi = r.y >> 16, fy = r.y & 0xFFFF;
        last = xi << 16;
        rightEnd.x = last;
        addPair(line[yi] + xi + 1, fixmul(0xFFFF - fy, rfx) >> 8, line[yi + 1] + xi + 1,
                fixmul(fy, rfx) >> 8, glow, light);
    }

    // Both partial columns may be all there is: from x = 5.25 to 5.75, x becomes 6 and last is 5,
    // with columns 5 and 6 already lit.
    if (static_cast<fixed>(x) > last)
        return;
    // Both ends count: from 5.25 to 9.5 the full columns are 6 to 9, so 4. The count is at least
    // 1, as the do loop needs.
    int count = ((last - static_cast<fixed>(x)) >> 16) + 1;
    uint32_t xi = x >> 16;
    const uint32_t step = static_cast<uint32_t>(g);
    do {
        unsigned char* const* rows = line + (y >> 16);
        const uint32_t j = (y >> 8) & 0xFF; // the lower pixel's weight
        unsigned char* upper = rows[0] + xi;
        unsigned char* lower = rows[1] + xi;
        // At y = 10.25, j is 64, so row 10 gets weight 191 and row 11 gets 64; the two weights add
        // up to 255.
        const unsigned a = *upper, b = *lower;
        *upper = light(a, glow[j ^ 0xFF]);
        *lower = light(b, glow[j]);
        ++xi;
        y += step;
    } while (--count > 0);
}

// One row at a time, two pixels side by side.
template <class Light>
void drawYMajor(ScreenPoint& p, ScreenPoint& q, fixed dx, fixed dy, const int32_t* glow,
                Light light) {
    unsigned char* const* line = gDrawTarget->line;
    const bool qFirst = q.y < p.y;
    const ScreenPoint t = qFirst ? q : p;
    ScreenPoint& bottomEnd = qFirst ? p : q;
    const ScreenPoint b = bottomEnd;
    // A zero-length line makes this 0x7FFFFFFF (ERANGE); the dot it draws
    // never uses the running x again.
    const fixed g = fixdiv(dx, dy);

    uint32_t x, y;
    const int tfy = t.y & 0xFFFF;
    if (tfy != 0) {
        const int xi = t.x >> 16, yi = t.y >> 16, fx = t.x & 0xFFFF, c = 0xFFFF - tfy;
        unsigned char* row = line[yi];
        addPair(row + xi, fixmul(0xFFFF - fx, c) >> 8, row + xi + 1, fixmul(fx, c) >> 8, glow,
                light);
        y = static_cast<uint32_t>(t.y + (0x10000 - tfy));
        // Added as unsigned because the huge slope of a zero-length line could overflow a signed
        // sum.
        x = static_cast<uint32_t>(t.x) + static_cast<uint32_t>(fixmul(g, 0x10000 - tfy));
    } else {
        x = static_cast<uint32_t>(t.x);
        y = static_cast<uint32_t>(t.y);
    }

    fixed last = b.y;
    const int bfy = b.y & 0xFFFF;
    if (bfy != 0) {
        const int xi = b.x >> 16, yi = b.y >> 16, fx = b.x & 0xFFFF;
        last = yi << 16;
        bottomEnd.y = last;
        unsigned char* row = line[yi + 1];
        addPair(row + xi, fixmul(0xFFFF - fx, bfy) >> 8, row + xi + 1, fixmul(fx, bfy) >> 8, glow,
                light);
    }

    // A dot at y = 7.5 ends here, its light already shared between rows 7 and 8.
    if (static_cast<fixed>(y) > last)
        return;
    int count = ((last - static_cast<fixed>(y)) >> 16) + 1;
    unsigned char* const* rows = line + (y >> 16);
    const uint32_t step = static_cast<uint32_t>(g);
    do {
        const uint32_t j = (x >> 8) & 0xFF; // the right pixel's weight
        unsigned char* left = *rows++ + (x >> 16);
        const unsigned a = left[0], c = left[1];
        left[0] = light(a, glow[j ^ 0xFF]);
        left[1] = light(c, glow[j]);
        x += step;
    } while (--count > 0);
}

template <class Light>
void drawClamped(ScreenPoint& p, ScreenPoint& q, const int32_t* glow, Light light) {
    // Taken after clamping, so the differences cannot overflow even for ends that were projected
    // very far away.
    const fixed dx = q.x - p.x;
    const fixed dy = q.y - p.y;
    if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy))
        drawXMajor(p, q, dx, dy, glow, light);
    else
        drawYMajor(p, q, dx, dy, glow, light);
}

inline fixed clampFixed(fixed v, fixed lo, fixed hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

// Lines wholly beyond one border must be dropped before the clamp, which would otherwise flatten
// them into a visible streak along that border.
void drawGlowLine(ScreenPoint& p, ScreenPoint& q) {
    const int32_t* glow = gGlowTable[pulseRow(gFrameCounter)];
    const fixed lo = 0x10000;
    // The limit leaves room for the second pixel of each pair: at a width of 640, x stops at 638
    // and its neighbour is 639.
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

    const unsigned ramp = static_cast<unsigned char>(gColourRamp);
    acquire_bitmap(gDrawTarget);
    // Only a ramp with its low six bits clear has a table; 192 picks row 3.
    if ((ramp & 63) == 0)
        drawClamped(p, q, glow, TableLight{kSaturate.ramp[ramp >> 6]});
    else
        drawClamped(p, q, glow, ArithmeticLight{ramp});
    release_bitmap(gDrawTarget);
}
