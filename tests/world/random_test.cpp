// The game's generator must give glibc's rand sequence bit for bit: the
// cities of a seed, and the pinned frames of the golden test, depend on it
// on every system.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "world/random.h"

namespace {

// First three values and the thousandth, as glibc's rand gives them after
// srand(seed). Seeds of 2^31 and more take the signed path of its seeding.
struct Known {
    uint32_t seed;
    int32_t first[3];
    int32_t thousandth;
};
const Known KnownSequences[] = {
    {1, {1804289383, 846930886, 1681692777}, 1143565421},
    {0, {1804289383, 846930886, 1681692777}, 1143565421}, // 0 seeds as 1
    {42, {71876166, 708592740, 1483128881}, 896784309},
    {2147483648u, {1336741213, 1210407648, 1447044896}, 193932953},
    {4294967295u, {254925627, 1205188300, 366127624}, 1892540048},
};

} // namespace

TEST(GlibcRandomTest, KnownSequences) {
    for (const Known& k : KnownSequences) {
        SCOPED_TRACE(k.seed);
        seedRandom(k.seed);
        for (int32_t v : k.first)
            EXPECT_EQ(nextRandom(), v);
        for (int i = 3; i < 999; i++)
            nextRandom();
        EXPECT_EQ(nextRandom(), k.thousandth);
    }
}

TEST(GlibcRandomTest, ReseedingStartsOver) {
    seedRandom(42);
    for (int i = 0; i < 5000; i++)
        nextRandom();
    seedRandom(42);
    EXPECT_EQ(nextRandom(), 71876166);
}

#ifdef __GLIBC__
// Where glibc is at hand, against rand itself: long runs past the 31-word
// state's wrap, and seeds across the whole 32-bit range.
TEST(GlibcRandomTest, SameAsGlibcRand) {
    const uint32_t seeds[] = {2, 7, 127773, 2147483646u, 2147483647u, 2147483649u, 3000000000u};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        srand(seed);
        seedRandom(seed);
        for (int i = 0; i < 100000; i++)
            ASSERT_EQ(nextRandom(), rand()) << "value " << i;
    }
    for (uint32_t seed = 1; seed < 4000000000u; seed += 20000003u) {
        srand(seed);
        seedRandom(seed);
        for (int i = 0; i < 50; i++)
            ASSERT_EQ(nextRandom(), rand()) << "seed " << seed << ", value " << i;
    }
}
#endif
