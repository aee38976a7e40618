// The glow rasterizer's line ends weigh their pixels with Allegro's fixmul.
// On 64-bit Linux it multiplies in 64-bit integers and drops the low 16
// bits; an Allegro built as a 32-bit x86 one (as MinGW's header used to
// declare every Windows build) multiplies in floating point and rounds, and
// then the weights differ from Linux's by one here and there.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cstdint>

namespace {

fixed linuxProduct(fixed a, fixed b) {
    return fixed((int64_t(a) * int64_t(b)) >> 16);
}

TEST(FixedPoint, FixmulTruncatesThe64BitProduct) {
    struct Case {
        fixed a, b, product;
    };
    const Case cases[] = {
        {1, 0x8000, 0},              // half of the smallest step: rounding would give 1
        {3, 0x8000, 1},              // 1.5 steps: rounding would give 2
        {-1, 0x8000, -1},            // towards minus infinity, not zero
        {0xFFFF, 0xFFFF, 0xFFFE},    // the glow's largest weight factor
        {0x10000, 0x12345, 0x12345}, // times one
        {0x7FFF, 0x18001, 0xBFFE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixmul(c.a, c.b), c.product) << c.a << " x " << c.b;

    // The factors of the line ends: fractions below one times a colour level.
    uint32_t x = 12345;
    for (int i = 0; i < 100000; i++) {
        x = x * 1103515245u + 12345u;
        fixed frac = fixed(x >> 16);
        fixed level = fixed((x & 0xFFFF) * 64);
        ASSERT_EQ(fixmul(frac, level), linuxProduct(frac, level)) << frac << " x " << level;
    }
}

} // namespace
