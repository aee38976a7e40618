// The glow table, the pulse and the pixels of the glow lines.
#include "render/glow_line.h"

#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "platform/display.h"
#include "render/matrix_stack.h"
#include "support/draw_target.h"

namespace {

using Pixel = std::pair<int, int>; // x, y
using Weights = std::map<Pixel, int>;

// ftofix saturates: a coordinate beyond about 32767 becomes the end of the 16.16 range, as the
// cases at 40000 rely on.
ScreenPoint at(double x, double y) {
    return ScreenPoint{ftofix(x), ftofix(y)};
}

TEST(GlowTable, TellingValues) {
    buildGlowTable();
    // Sampled weights, from none to the full 255. At full weight the rows reach 31, 47 and 63, so
    // the pulse moves a line between half and full brightness.
    const int columns[] = {0, 4, 8, 16, 32, 64, 128, 192, 255};
    const struct {
        int row;
        int values[9];
    } rows[] = {
        {0, {0, 0, 1, 3, 6, 12, 22, 29, 31}},
        {32, {0, 1, 2, 4, 9, 18, 33, 44, 47}},
        {63, {0, 1, 3, 6, 12, 24, 45, 58, 63}},
    };
    for (const auto& r : rows)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(gGlowTable[r.row][columns[i]], r.values[i])
                << "row " << r.row << " column " << columns[i];
    // More weight or a higher row must not darken a pixel. With 0 in the first corner and 63 in
    // the last, this also keeps the whole table within 0 to 63, the six bits below the colour
    // ramp.
    for (int r = 0; r < 64; ++r) {
        for (int n = 1; n < 256; ++n) {
            ASSERT_GE(gGlowTable[r][n], gGlowTable[r][n - 1]);
            if (r > 0) {
                ASSERT_GE(gGlowTable[r][n], gGlowTable[r - 1][n]);
            }
        }
    }
}

TEST(PulseRow, TriangleWaveOf256Passes) {
    // The row climbs one step every two frames (2 gives 1, 126 gives 63) and falls the same way
    // (130 gives 62, 254 gives 0). Frame 383 is 256 + 127 and gives the row of 127. The last two
    // cases have low bytes 255 and 127, so the counter can wrap without a jump in the pulse.
    const struct {
        uint32_t frame;
        int row;
    } cases[] = {{0, 0},    {1, 0},    {2, 1},           {126, 63},        {127, 63},
                 {128, 63}, {130, 62}, {254, 0},         {255, 0},         {256, 0},
                 {383, 63}, {384, 63}, {0xFFFFFFFFu, 0}, {0xFFFFFF7Fu, 63}};
    for (const auto& c : cases)
        EXPECT_EQ(pulseRow(c.frame), c.row) << "frame " << c.frame;
}

class GlowLineTest : public DrawTargetTest {
  protected:
    // The weight each pixel of one line takes. The line is drawn in red over
    // black twice, with probe tables k & 63 and k >> 2 that together name k;
    // touched pixels are the red ones.
    Weights weightsOf(ScreenPoint p, ScreenPoint q) {
        // Keeps the first pass's reading of every pixel until the second pass supplies the high
        // bits.
        std::vector<int> lowBits(target->w * target->h);
        Weights out;
        // A ramp other than grey is needed: a pixel touched with weight 0 then reads 64 and can be
        // told from an untouched black one.
        setColour(ColourRed);
        for (int pass = 0; pass < 2; ++pass) {
            // All rows get the same values, so the result does not depend on the pulse phase.
            for (int r = 0; r < 64; ++r)
                for (int k = 0; k < 256; ++k)
                    gGlowTable[r][k] = pass == 0 ? (k & 63) : (k >> 2);
            // Light adds up on what is already there, so the second pass must start from black
            // again.
            clear_bitmap(target);
            // drawGlowLine may move the points it is given, so both passes work on fresh copies of
            // the ends.
            ScreenPoint a = p, b = q;
            drawGlowLine(a, b);
            for (int y = 0; y < target->h; ++y)
                for (int x = 0; x < target->w; ++x) {
                    int v = target->line[y][x];
                    if (v == 0)
                        continue;
                    EXPECT_EQ(v & 0xC0, ColourRed) << x << "," << y;
                    // Weight 213 reads 213 & 63 = 21 in the first pass and 213 >> 2 = 53 in the
                    // second; (53 << 2) | (21 & 3) = 212 + 1 gives 213 back.
                    if (pass == 0)
                        lowBits[y * target->w + x] = v & 63;
                    else
                        out[{x, y}] = ((v & 63) << 2) | (lowBits[y * target->w + x] & 3);
                }
        }
        // The probe values went into the global table, so the real one has to be rebuilt before
        // anything else draws.
        buildGlowTable();
        return out;
    }
};

// Hand-worked cases from the rasterizer's arithmetic.
TEST_F(GlowLineTest, WeightsOfEndsAndSpans) {
    struct Case {
        const char* name;
        ScreenPoint p, q;
        Weights expected;
    };
    // A run of equal weights on one row, with both x0 and x1 included.
    auto row = [](int y, int x0, int x1, int w) {
        Weights out;
        for (int x = x0; x <= x1; ++x)
            out[{x, y}] = w;
        return out;
    };
    // map::insert keeps the entry already present, so where both maps name a pixel the weight from
    // the first one stays.
    auto join = [](Weights a, const Weights& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // In "x-major rising" the slope is 1/3. The end at x = 10.25 covers 0.75 of its column and y =
    // 20.5 splits that in half: 255 * 0.75 * 0.5 gives 95 twice. At column 11 the line is at y =
    // 20.75, so row 20 gets 64 and row 21 gets 191, 255 together. Ends are held to columns 1 to
    // 638 and rows 1 to 478, so the neighbour one further stays within 640 by 480.
    std::vector<Case> cases = {
        {"whole horizontal", at(10, 20), at(30, 20),
         join(row(20, 10, 30, 255), row(21, 10, 30, 0))},
        {"half-column start", at(10.5, 20), at(30, 20),
         join(join(row(20, 11, 30, 255), row(21, 10, 30, 0)), {{{10, 20}, 127}})},
        {"dot",
         at(100.5, 50.5),
         at(100.5, 50.5),
         {{{100, 50}, 63}, {{101, 50}, 63}, {{100, 51}, 63}, {{101, 51}, 64}}},
        {"dot on a whole row", at(100.25, 50), at(100.25, 50), {{{100, 50}, 191}, {{101, 50}, 64}}},
        {"x-major rising",
         at(10.25, 20.5),
         at(14.75, 22),
         {{{10, 20}, 95},
          {{10, 21}, 95},
          {{11, 20}, 64},
          {{11, 21}, 191},
          {{12, 21}, 234},
          {{12, 22}, 21},
          {{13, 21}, 149},
          {{13, 22}, 106},
          {{14, 21}, 64},
          {{14, 22}, 191},
          {{15, 22}, 191},
          {{15, 23}, 0}}},
        {"x-major right to left, falling slope",
         at(30.75, 40.25),
         at(25.5, 42),
         {{{25, 42}, 127},
          {{25, 43}, 0},
          {{26, 41}, 42},
          {{26, 42}, 213},
          {{27, 41}, 127},
          {{27, 42}, 128},
          {{28, 41}, 213},
          {{28, 42}, 42},
          {{29, 40}, 42},
          {{29, 41}, 213},
          {{30, 40}, 127},
          {{30, 41}, 128},
          {{31, 40}, 143},
          {{31, 41}, 48}}},
        {"y-major bottom to top",
         at(50.125, 60.5),
         at(48, 66.25),
         {{{48, 64}, 43},
          {{48, 65}, 137},
          {{48, 66}, 232},
          {{48, 67}, 63},
          {{49, 61}, 15},
          {{49, 62}, 109},
          {{49, 63}, 204},
          {{49, 64}, 212},
          {{49, 65}, 118},
          {{49, 66}, 23},
          {{49, 67}, 0},
          {{50, 60}, 111},
          {{50, 61}, 240},
          {{50, 62}, 146},
          {{50, 63}, 51},
          {{51, 60}, 15}}},
        {"diagonal is y-major",
         at(1, 1),
         at(4.5, 4.5),
         {{{1, 1}, 255},
          {{2, 1}, 0},
          {{2, 2}, 255},
          {{3, 2}, 0},
          {{3, 3}, 255},
          {{4, 3}, 0},
          {{4, 4}, 255},
          {{4, 5}, 63},
          {{5, 4}, 0},
          {{5, 5}, 64}}},
        {"right end clamped to column 638",
         at(639.7, 100.3),
         at(630.2, 101.9),
         {{{630, 101}, 20},
          {{630, 102}, 184},
          {{631, 101}, 67},
          {{631, 102}, 188},
          {{632, 101}, 120},
          {{632, 102}, 135},
          {{633, 101}, 172},
          {{633, 102}, 83},
          {{634, 101}, 225},
          {{634, 102}, 30},
          {{635, 100}, 21},
          {{635, 101}, 234},
          {{636, 100}, 74},
          {{636, 101}, 181},
          {{637, 100}, 126},
          {{637, 101}, 129},
          {{638, 100}, 179},
          {{638, 101}, 76}}},
        {"long line clamped to column 1", at(-50, 7), at(100, 7),
         join(row(7, 1, 100, 255), row(8, 1, 100, 0))},
        {"both ends left of column 1", at(0.99, 10), at(-300, 400), {}},
        {"both ends right of column 638", at(638.01, 10), at(9000, 400), {}},
        {"both ends above row 1", at(10, 0.5), at(600, -3), {}},
        {"both ends below row 478", at(10, 478.5), at(600, 1e4), {}},
        {"saturated ends on one row", at(-40000, 5), at(40000, 5),
         join(row(5, 1, 638, 255), row(6, 1, 638, 0))},
    };
    for (const Case& c : cases) {
        // Pixels of weight 0 are part of the expected maps, because touching a pixel gives it the
        // line's ramp even when no light is added.
        EXPECT_EQ(weightsOf(c.p, c.q), c.expected) << c.name;
        // Exchanging the ends must not change a single weight, so lines sharing an edge look the
        // same whichever way they are drawn.
        EXPECT_EQ(weightsOf(c.q, c.p), c.expected) << c.name << ", drawn backwards";
    }
}

// The y-major path is the x-major one with the axes exchanged.
TEST_F(GlowLineTest, YMajorMirrorsXMajor) {
    // Every coordinate lies between 1 and 478, so neither direction is clamped although the limits
    // of x and y differ. None is an exact diagonal, which is y-major both ways and would not
    // mirror.
    const double lines[][4] = {{10.25, 20.5, 14.75, 22},
                               {30.75, 40.25, 25.5, 42},
                               {3.9, 200.1, 470.3, 7.6},
                               {100, 100, 101.5, 100.25},
                               {5.5, 6.0625, 7.75, 6.0625}};
    for (const auto& l : lines) {
        Weights xMajor = weightsOf(at(l[0], l[1]), at(l[2], l[3]));
        Weights yMajor = weightsOf(at(l[1], l[0]), at(l[3], l[2]));
        Weights mirrored;
        for (const auto& [pixel, w] : xMajor)
            mirrored[{pixel.second, pixel.first}] = w;
        // Two empty maps would compare equal, so the line must have drawn something.
        EXPECT_FALSE(xMajor.empty());
        EXPECT_EQ(yMajor, mirrored) << l[0] << "," << l[1] << " to " << l[2] << "," << l[3];
    }
}

TEST_F(GlowLineTest, LightAddsUpSaturatesAndTakesTheLastRamp) {
    gFrameCounter = 0; // row 0: full weight is 31
    ScreenPoint a = at(10, 20), b = at(30, 20);
    drawGlowLine(a, b);
    EXPECT_EQ(target->line[20][15], 31);
    // An end inside the limits is left exactly where it was.
    EXPECT_EQ(a.x, at(10, 20).x);

    setColour(ColourRed);
    ScreenPoint c = at(15, 10), d = at(15, 30);
    drawGlowLine(c, d);
    // Two full weights of row 0 add up: 31 + 31 = 62. The ramp is replaced by that of the later
    // line and not mixed with it.
    EXPECT_EQ(target->line[20][15], ColourRed | 62);
    EXPECT_EQ(target->line[21][15], ColourRed | 31);
    EXPECT_EQ(target->line[20][16], ColourRed | 31); // weight 0 keeps 31, turns red
    EXPECT_EQ(target->line[25][16], ColourRed);      // weight 0 on black

    gFrameCounter = 126; // row 63: full weight is 63
    setColour(ColourGreen);
    ScreenPoint e = at(5, 20), f = at(25, 20);
    drawGlowLine(e, f);
    // 62 + 63 would be 125, which has to stop at 63 or it would spill into the ramp bits.
    EXPECT_EQ(target->line[20][15], ColourGreen | 63);
    // Left of where the grey line began, so this is the green line alone, at full weight on black.
    EXPECT_EQ(target->line[20][5], ColourGreen | 63);
    EXPECT_EQ(target->line[20][28], 31); // beyond the green line: still grey
}

// Only the low byte of gColourRamp counts, ORed in whole, even with
// intensity bits set (no game colour has them).
TEST_F(GlowLineTest, PixelsTakeTheLowByteOfTheRamp) {
    // For 0x140 the bit above the low byte is lost and 0x40 is left. For 0x45 the ramp is ORed
    // over the light: 0x45 | 31 is 0x5F, and the row below, at weight 0, shows 0x45 itself.
    const struct {
        int ramp;
        int expected; // full weight in row 0 is 31; weight 0 gives 0
        int expectedBelow;
    } cases[] = {{0x40, 0x40 | 31, 0x40}, {0x140, 0x40 | 31, 0x40}, {0x45, 0x45 | 31, 0x45},
                 {0xC1, 0xC1 | 31, 0xC1}, {0xFF, 0xFF, 0xFF},       {0x20, 0x20 | 31, 0x20}};
    for (const auto& c : cases) {
        clear_bitmap(target);
        // Set directly, since these ramps include values that are no game colour.
        gColourRamp = c.ramp;
        ScreenPoint a = at(10, 20), b = at(30, 20);
        drawGlowLine(a, b);
        EXPECT_EQ(target->line[20][15], c.expected) << std::hex << c.ramp;
        EXPECT_EQ(target->line[21][15], c.expectedBelow) << std::hex << c.ramp;
    }
}

// An equal pair draws a dot; ERANGE from the zero slope is harmless.
TEST_F(GlowLineTest, RejectionLeavesPointsAndClampingMovesThem) {
    ScreenPoint p = at(-5, 10), q = at(-1, 300);
    drawGlowLine(p, q);
    EXPECT_EQ(p.x, at(-5, 10).x); // rejected before clamping
    // Each coordinate is clamped by itself. The true line crosses row 478 near x = 328, yet its
    // far end moves to (638, 478), so clamping both coordinates of an end can change the slope.
    ScreenPoint r = at(-5, 10), s = at(700, 1000);
    drawGlowLine(r, s);
    EXPECT_EQ(r.x, 0x10000);
    EXPECT_EQ(s.x, 638 << 16);
    EXPECT_EQ(s.y, 478 << 16);
}

} // namespace
