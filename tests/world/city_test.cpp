// City generation, the target's choice and the launcher's placement.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "platform/display.h"
#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "support/allegro_env.h"
#include "support/city_fixture.h"
#include "world/city.h"
#include "world/models.h"
#include "world/random.h"

// Live heap blocks, to see that a new city releases the old tree.
static std::atomic<long> gLiveBlocks{0};

// Replaces the program's global allocator, so blocks from the game's code and the standard
// containers are counted alike. A request for 0 bytes still takes one, since new must not return
// null.
void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    ++gLiveBlocks;
    return p;
}
void operator delete(void* p) noexcept {
    // Deleting null is allowed and must not lower the count.
    if (p) {
        --gLiveBlocks;
        std::free(p);
    }
}
// Forwards to the plain form, so a block is counted off once whichever form the compiler calls.
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

// City nodes point at the meshes that getModel returns, so the models are built before a test
// makes its cities and freed after the test body's cities are gone.
class CityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initMatrixStack();
        buildModels();
    }
    void TearDown() override { freeModels(); }
};

// A lot with its place in the tree. The node pointer leads into the city's own tree and is good
// only until that city is generated again or destroyed; cell holds x0, z0, x1, z1.
struct Leaf {
    const CityNode* node;
    int depth;
    float cell[4];
};

// Carries the bounds down, since they are worked out afresh at each level by childBounds and
// passed along with the depth.
void collectLeaves(const CityNode* node, int depth, const float cell[4], std::vector<Leaf>& out) {
    if (!node->children) {
        out.push_back({node, depth, {cell[0], cell[1], cell[2], cell[3]}});
        return;
    }
    for (int c = 0; c < 4; ++c) {
        float b[4];
        childBounds(c, cell[0], cell[1], cell[2], cell[3], b);
        collectLeaves(&node->children[c], depth + 1, b, out);
    }
}

std::vector<Leaf> leavesOf(const City& city) {
    // The root counts as depth 1 and is 256 wide, so a leaf at depth 4 is 32 wide and one at depth
    // 5 is 16.
    const float root[4] = {-128, -128, 128, 128};
    std::vector<Leaf> out;
    collectLeaves(city.root, 1, root, out);
    return out;
}

// The whole city as text: cells, models, target, launcher.
std::string describe(const City& city) {
    std::string s;
    for (const Leaf& l : leavesOf(city)) {
        // Stays -1 for an empty lot. Ids are used instead of mesh addresses, so the text compares
        // by kind of model.
        int model = -1;
        for (int id = 0; id < ModelCount; ++id)
            if (l.node->model == getModel(id))
                model = id;
        // Three of the four bounds are enough, because the cells are square.
        s += std::to_string(l.cell[0]) + "," + std::to_string(l.cell[1]) + "," +
             std::to_string(l.cell[2]) + ":" + std::to_string(model) +
             (l.node->isTarget ? "T " : " ");
    }
    s += std::to_string(city.launcherBearing) + " " + std::to_string(city.launcherRange);
    return s;
}

// Empties the lots but keeps the tree's shape, so a test can place its own buildings and call
// pickTarget again. The city's target pointer is cleared along with the flags.
void clearLots(City& city) {
    for (const Leaf& l : leavesOf(city)) {
        CityNode* node = const_cast<CityNode*>(l.node);
        node->model = nullptr;
        node->isTarget = false;
    }
    city.target = nullptr;
}

} // namespace

TEST(RandomTest, FifteenBitValuesAndTheirScaling) {
    // The largest 15-bit value scales to just below 1, and randomBelow(4)
    // still stays below 4 on it.
    seedRandom(1);
    long k = 0;
    int v = 0;
    // The break comes before k is raised, so k is the number of draws before the first 32767.
    // Seeding again and drawing k times makes 32767 the next value.
    for (; k < 2000000; ++k) {
        v = random15();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        if (v == 32767)
            break;
    }
    ASSERT_EQ(v, 32767) << "the generator never gave the largest value";
    seedRandom(1);
    for (long i = 0; i < k; ++i)
        random15();
    // The next draw is the 32767 found above, the value most likely to be scaled up to 4 by
    // rounding.
    EXPECT_EQ(randomBelow(4), 3);
    seedRandom(1);
    for (long i = 0; i < k; ++i)
        random15();
    // As a float, 1 / 32767 rounds to 2^-15 + 2^-30; multiplied by 32767 in double, that is
    // exactly 1 - 2^-30.
    EXPECT_EQ(randomFraction(), 1.0 - std::ldexp(1.0, -30));

    // Seeding decides the sequence.
    seedRandom(42);
    int a = random15(), b = random15();
    seedRandom(42);
    EXPECT_EQ(random15(), a);
    EXPECT_EQ(random15(), b);
}

TEST_F(CityTest, GridOfCitiesOneToThreeAndFinerCellsFromCityFour) {
    struct Case {
        int city;
        int maxDepth;
    };
    for (const Case& c :
         {Case{1, 4}, Case{2, 4}, Case{3, 4}, Case{4, 5}, Case{10, 5}, Case{40, 5}}) {
        // Gathered over the five seeds, as finer cells need to turn up in just one of them.
        bool sawDepth5 = false;
        for (unsigned seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(testing::Message() << "city " << c.city << " seed " << seed);
            seedRandom(seed);
            City city;
            city.generateCity(c.city);
            std::vector<Leaf> leaves = leavesOf(city);
            if (c.maxDepth == 4) {
                // Three splits by four below the root: 4 * 4 * 4 = 64 equal lots.
                EXPECT_EQ(leaves.size(), 64u);
            }
            for (const Leaf& l : leaves) {
                ASSERT_GE(l.depth, 4);
                ASSERT_LE(l.depth, c.maxDepth);
                EXPECT_EQ(l.cell[2] - l.cell[0], l.depth == 4 ? 32 : 16);
                sawDepth5 |= l.depth == 5;
            }
        }
        EXPECT_EQ(sawDepth5, c.maxDepth == 5) << "city " << c.city;
    }
}

TEST_F(CityTest, ExactlyOneTargetOnABuildingOutsideQuarterThree) {
    for (int n = 1; n <= 40; ++n) {
        for (unsigned seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(testing::Message() << "city " << n << " seed " << seed);
            // n stays below 7919, so the 400 pairs of seed and city number each get a seed of
            // their own.
            seedRandom(seed * 7919 + n);
            City city;
            city.generateCity(n);
            int targets = 0;
            for (const Leaf& l : leavesOf(city)) {
                if (!l.node->isTarget)
                    continue;
                ++targets;
                EXPECT_EQ(city.target, l.node);
                EXPECT_NE(l.node->model, nullptr);
                // Quarter 3 is where x and z are both positive. Cells do not cross the axes, so
                // the low corner tells the quarter.
                EXPECT_FALSE(l.cell[0] >= 0 && l.cell[1] >= 0) << "target in quarter 3";
                // The sum of the bounds times 0.7 is the midpoint times 1.4, the scale from cell
                // to world coordinates.
                EXPECT_FLOAT_EQ(city.targetX, (l.cell[0] + l.cell[2]) * 0.7f);
                EXPECT_FLOAT_EQ(city.targetZ, (l.cell[1] + l.cell[3]) * 0.7f);
                EXPECT_FLOAT_EQ(city.targetSize, (l.cell[2] - l.cell[0]) * 0.33333334f);
            }
            EXPECT_EQ(targets, 1);
            EXPECT_FALSE(city.targetX > 0 && city.targetZ > 0);
        }
    }
}

TEST_F(CityTest, LauncherBearingAndRangeByCityNumber) {
    struct Case {
        int city;
        int bearingLow, bearingHigh; // inclusive
        float rangeLow, rangeHigh;   // [low, high)
    };
    // The ranges run from 300 + 25n to 300 + 50n for city n: city 10 gives 550 to 800.
    const Case cases[] = {
        {1, 90, 179, 325, 350},  {5, 0, 179, 425, 550},     {10, 0, 179, 550, 800},
        {15, 0, 359, 675, 1050}, {25, 180, 359, 925, 1550}, {35, 270, 359, 1175, 2050},
    };
    for (const Case& c : cases) {
        float minBearing = 1e9f, maxBearing = -1e9f, minRange = 1e9f, maxRange = 0;
        for (unsigned seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE(testing::Message() << "city " << c.city << " seed " << seed);
            seedRandom(seed);
            City city;
            city.generateCity(c.city);
            float bearing, range;
            city.getLauncherPlacement(bearing, range);
            // Bearings are whole degrees, which is why their upper bound is inclusive and the
            // range's is not.
            EXPECT_EQ(bearing, std::floor(bearing));
            EXPECT_GE(bearing, c.bearingLow);
            EXPECT_LE(bearing, c.bearingHigh);
            EXPECT_GE(range, c.rangeLow);
            EXPECT_LT(range, c.rangeHigh);
            minBearing = std::fmin(minBearing, bearing);
            maxBearing = std::fmax(maxBearing, bearing);
            minRange = std::fmin(minRange, range);
            maxRange = std::fmax(maxRange, range);
        }
        // The draws spread over the whole span, not one corner of it.
        EXPECT_LT(minBearing, c.bearingLow + (c.bearingHigh - c.bearingLow) / 4) << c.city;
        // The bearing limits are ints, so the quarter is rounded down: city 1 has 89 / 4 = 22, and
        // its highest bearing must exceed 157. The range uses floats: a quarter of 25 is 6.25.
        EXPECT_GT(maxBearing, c.bearingHigh - (c.bearingHigh - c.bearingLow) / 4) << c.city;
        EXPECT_LT(minRange, c.rangeLow + (c.rangeHigh - c.rangeLow) / 4) << c.city;
        EXPECT_GT(maxRange, c.rangeHigh - (c.rangeHigh - c.rangeLow) / 4) << c.city;
    }
}

TEST_F(CityTest, SameSeedSameCityAndFirstDrawsGoToTheHighestCorner) {
    // The seed is set again before b is built, since a's generation has moved the shared generator
    // on.
    seedRandom(7);
    City a;
    a.generateCity(10);
    seedRandom(7);
    City b;
    b.generateCity(10);
    EXPECT_EQ(describe(a), describe(b));
    seedRandom(8);
    b.generateCity(10);
    EXPECT_NE(describe(a), describe(b));

    // Children are built from 3 down to 0, and even city 1 draws its split
    // value at depth 4 before the lot: the first lot built is the one at
    // (96, 96)-(128, 128), from draws 2 and 3.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        seedRandom(seed);
        // Draw 1 is the split value, which is used up even though city 1 does not split at this
        // depth.
        random15();
        // Scaled to below 1 in double, so that lot * 5 gives 0 to 4 and shape * 3 gives 0 to 2
        // even for the largest draw.
        double lot = random15() * static_cast<double>(1.0f / 32767.0f);
        double shape = random15() * static_cast<double>(1.0f / 32767.0f);
        // A fifth of the draws leave the lot empty: 6553 scales to just under 1 and gives 0, 6554
        // gives 1. A shape draw of 20000 gives 1.83, so model 1.
        const Mesh* expected =
            static_cast<int>(lot * 5) == 0 ? nullptr : getModel(static_cast<int>(shape * 3));
        seedRandom(seed);
        City city;
        city.generateCity(1);
        // Child 3 is the high half in x and z: (0, 0), then (64, 64), then (96, 96) as the low
        // corner.
        const CityNode* corner = &city.root->children[3].children[3].children[3];
        EXPECT_EQ(corner->children, nullptr);
        EXPECT_EQ(corner->model, expected) << "seed " << seed;
    }
}

TEST_F(CityTest, NewCityReleasesTheOldTree) {
    // Taken before the city exists, so that the last check also covers what its destructor frees.
    long before = gLiveBlocks;
    {
        City city;
        seedRandom(3);
        city.generateCity(12);
        long first = gLiveBlocks;
        EXPECT_GT(first, before);
        // The same seed and number build the same tree, so the count must match exactly; an old
        // tree left behind would add to it.
        seedRandom(3);
        city.generateCity(12);
        EXPECT_EQ(gLiveBlocks, first);
    }
    EXPECT_EQ(gLiveBlocks, before);
}

TEST_F(CityTest, TargetSearchAlwaysEndsWithATarget) {
    // The only building of a city, deep in quarter 2, is found.
    {
        seedRandom(5);
        City city;
        city.generateCity(1);
        clearLots(city);
        // Child 2 is the low half in x and the high half in z, so this lot spans x -128 to -96 and
        // z 96 to 128. Its centre is 224 * 0.7 = 156.8 from each axis.
        CityNode* lot = &city.root->children[2].children[2].children[2];
        lot->model = getModel(ModelCone);
        // A second building, in quarter 3, which the search must pass over.
        city.root->children[3].children[0].children[0].model = getModel(ModelBox);
        city.pickTarget(1);
        EXPECT_EQ(city.target, lot);
        EXPECT_TRUE(lot->isTarget);
        EXPECT_FLOAT_EQ(city.targetX, -156.8f);
        EXPECT_FLOAT_EQ(city.targetZ, 156.8f);
        EXPECT_FLOAT_EQ(city.targetSize, 32 * 0.33333334f);
        EXPECT_FALSE(city.root->children[3].children[0].children[0].isTarget);
    }
    // No building outside quarter 3 at all: a box is put up in quarter 2.
    for (bool quarter3Built : {false, true}) {
        seedRandom(5);
        City city;
        city.generateCity(6);
        clearLots(city);
        // The second round puts a tower in quarter 3, to show that it does not stop the box from
        // being put up.
        if (quarter3Built)
            city.root->children[3].children[1].children[1].model = getModel(ModelTower);
        city.pickTarget(6);
        ASSERT_NE(city.target, nullptr);
        EXPECT_TRUE(city.target->isTarget);
        EXPECT_EQ(city.target->model, getModel(ModelBox));
        // Negative x with positive z is quarter 2.
        EXPECT_LT(city.targetX, 0);
        EXPECT_GT(city.targetZ, 0);
        int targets = 0;
        for (const Leaf& l : leavesOf(city))
            targets += l.node->isTarget;
        // The flag is counted over the whole tree, as the city's target pointer alone would not
        // show a second flagged lot.
        EXPECT_EQ(targets, 1);
    }
}

TEST_F(CityTest, TargetPositionReadouts) {
    City city;
    buildFourLotCity(city);
    // Height plays no part in the distance: 500 above the target still gives 0, and the offsets 3
    // and -4 give 5 at height -7.
    const float above[3] = {city.targetX, 500, city.targetZ};
    EXPECT_FLOAT_EQ(city.distanceToTarget(above), 0);
    const float off[3] = {city.targetX + 3, -7, city.targetZ - 4};
    EXPECT_FLOAT_EQ(city.distanceToTarget(off), 5);

    pushMatrix();
    translate(10, 20, 30);
    city.translateToTarget();
    float x, y, z;
    // The target's own position must come out at the earlier translation (10, 20, 30), so
    // translateToTarget has to move the target to the origin first.
    apply_matrix_f(gMatrixStack.top, city.targetX, 0, city.targetZ, &x, &y, &z);
    popMatrix();
    EXPECT_NEAR(x, 10, 1e-4);
    EXPECT_NEAR(y, 20, 1e-4);
    EXPECT_NEAR(z, 30, 1e-4);
}

// Drawing: a camera 300 units above the city looking straight down, so the
// grey lot 0 shows on the left half and the target lot 1 on the right.
class CityDrawTest : public CityTest {
  protected:
    void SetUp() override {
        // Needs a display; without one the fixture fails here and the test body is not run.
        ASSERT_TRUE(openTestWindow(640, 480));
        CityTest::SetUp();
        buildGlowTable();
        gDrawTarget = createTestBitmap(640, 480);
        ASSERT_NE(gDrawTarget, nullptr);
    }
    void TearDown() override {
        destroy_bitmap(gDrawTarget);
        // The draw target is a global, so it must not go on pointing at the destroyed bitmap.
        gDrawTarget = nullptr;
        CityTest::TearDown();
    }
    void draw(City& city) {
        clear_bitmap(gDrawTarget);
        pushMatrix();
        loadIdentity();
        // The last call acts on the points first: the city is moved 300 down, then turned so that
        // down becomes the viewing direction. The push and pop leave the caller's matrix as it
        // was.
        rotate(90, 1, 0, 0);
        translate(0, -300, 0);
        city.drawCity();
        popMatrix();
    }
    // Counts lit pixels of a screen half by ramp (0 grey .. 3 blue).
    void countRamps(int x0, int x1, int counts[4]) {
        for (int r = 0; r < 4; ++r)
            counts[r] = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = x0; x < x1; ++x) {
                int p = gDrawTarget->line[y][x];
                // The low six bits are the level and the top two the ramp: 0x85 is ramp 2 at level
                // 5. Level 0 of a ramp counts as unlit.
                if (p & 63)
                    ++counts[p >> 6];
            }
    }
};

TEST_F(CityDrawTest, TargetBlinksRedAndGreenEveryFourFrames) {
    City city;
    buildFourLotCity(city);
    for (uint32_t frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        gFrameCounter = frame;
        draw(city);
        int left[4], right[4];
        countRamps(0, 320, left);
        countRamps(320, 640, right);
        // Bit 2 of the frame number changes every four frames: 0 to 3 green, 4 to 7 red, 8 to 11
        // green again.
        int ramp = (frame & 4) ? 1 : 2; // red on frames 4-7
        EXPECT_GT(left[0], 0) << "grey buildings";
        EXPECT_EQ(left[1] + left[2] + left[3], 0);
        EXPECT_GT(right[ramp], 0) << "target";
        // The sum equals one ramp's count only if the other three are zero.
        EXPECT_EQ(right[0] + right[1] + right[2] + right[3], right[ramp]);
    }

    // A destroyed target still blinks, as rubble.
    float from[3], to[3];
    lotToWorld(1, 0, 3, 0, from);
    lotToWorld(1, 0, 0, 0, to);
    ASSERT_EQ(city.testMissileStep(from, to), HitTarget);
    // A red frame of the cycle, so the rubble must show in ramp 1 and no other.
    gFrameCounter = 4;
    draw(city);
    int right[4];
    countRamps(320, 640, right);
    EXPECT_GT(right[1], 0);
    EXPECT_EQ(right[0] + right[2] + right[3], 0);
    // The frame counter is shared by the whole program, so it is put back for the tests that
    // follow.
    gFrameCounter = 0;
}

// A city on which generateCity was not called has no tree; drawing must leave the bitmap blank,
// and a missile step of 1000 units across the middle must hit nothing.
TEST_F(CityDrawTest, NothingBeforeTheFirstCity) {
    City city;
    draw(city);
    int all[4];
    countRamps(0, 640, all);
    EXPECT_EQ(all[0] + all[1] + all[2] + all[3], 0);
    float from[3] = {0, 10, -500}, to[3] = {0, 10, 500};
    EXPECT_EQ(city.testMissileStep(from, to), HitNone);
}
