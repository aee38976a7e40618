// The palette's four ramps.
#include "platform/palette.h"

#include <gtest/gtest.h>

TEST(Palette, FourRampsOfSixtyFourLevels) {
    PALETTE pal;
    // 0x55 is 85 in each channel, above the top level of 63, so an untouched entry sums to 255 and
    // fails the closing limit of 189.
    memset(pal, 0x55, sizeof pal);
    buildPalette(pal);
    struct {
        // Expected level is index % 64 and the ramp index / 64 (grey, red, green, blue): 200 = 3 *
        // 64 + 8 gives blue 8.
        int index, r, g, b;
    } cases[] = {
        {0, 0, 0, 0},    {1, 1, 1, 1},    {63, 63, 63, 63}, {64, 0, 0, 0},
        {100, 36, 0, 0}, {127, 63, 0, 0}, {128, 0, 0, 0},   {170, 0, 42, 0},
        {191, 0, 63, 0}, {192, 0, 0, 0},  {200, 0, 0, 8},   {255, 0, 0, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(pal[c.index].r, c.r);
        EXPECT_EQ(pal[c.index].g, c.g);
        EXPECT_EQ(pal[c.index].b, c.b);
    }
    // Every entry is written: none keeps the fill pattern.
    for (int i = 0; i < PAL_SIZE; i++)
        EXPECT_LE(pal[i].r + pal[i].g + pal[i].b, 3 * 63) << i;
}
