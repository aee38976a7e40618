// The ground grid and skyline drawn around the camera.
#include <cmath>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "platform/display.h"
#include "render/glow_line.h"
#include "render/line_pipeline.h"
#include "render/matrix_stack.h"
#include "render/pose.h"
#include "render/stroke_font.h"
#include "support/allegro_env.h"
#include "world/ground.h"
#include "world/random.h"

TEST(HorizonTest, TwelveOutlinesOnARadiusTenCircle) {
    buildHorizon();
    ASSERT_NE(gHorizonData, nullptr);
    const int counts[12] = {5, 3, 4, 3, 3, 3, 3, 2, 3, 3, 3, 3};
    const float* p = gHorizonData;
    EXPECT_EQ(p[0], 5);
    EXPECT_FLOAT_EQ(p[1], 0);
    EXPECT_FLOAT_EQ(p[2], 0);
    EXPECT_FLOAT_EQ(p[3], 10);
    int lines = 0;
    for (int g = 0; g < 12; ++g) {
        ASSERT_EQ(p[0], counts[g]) << "outline " << g;
        for (int k = 0; k < counts[g]; ++k) {
            const float* v = p + 1 + 3 * k;
            EXPECT_NEAR(std::hypot(v[0], v[2]), 10, 1e-5);
            EXPECT_GE(v[1], 0);
            EXPECT_LE(v[1], 1.8f + 1e-6f);
        }
        lines += counts[g] - 1;
        p += 1 + 3 * counts[g];
    }
    EXPECT_EQ(lines, 26);
    EXPECT_EQ(*p, 0);
    EXPECT_EQ(p - gHorizonData, 126) << "127 floats, the terminating 0 last";
    // The second outline starts at angle 32 hundredths of pi, height 0.7928571.
    const float* second = gHorizonData + 1 + 3 * 5 + 1;
    EXPECT_FLOAT_EQ(second[0], static_cast<float>(10 * std::sin(0.32 * M_PI)));
    EXPECT_FLOAT_EQ(second[1], 0.7928571f);
    freeHorizon();
    EXPECT_EQ(gHorizonData, nullptr);
}

TEST(HorizonTest, AngleIsAFreshFractionOfATurn) {
    seedRandom(9);
    float lo = 360, hi = 0;
    for (int i = 0; i < 200; ++i) {
        chooseHorizonAngle();
        ASSERT_GE(gHorizonAngle, 0);
        ASSERT_LT(gHorizonAngle, 360);
        lo = std::fmin(lo, gHorizonAngle);
        hi = std::fmax(hi, gHorizonAngle);
    }
    EXPECT_LT(lo, 20);
    EXPECT_GT(hi, 340);
}

TEST(GroundTest, GridCornerSnapsTowardsZero) {
    initMatrixStack();
    struct Case {
        float x, z, heading;
        float cornerX, cornerZ;
    };
    const Case cases[] = {
        {150, -150, 0, 100, -100}, {150, -150, 37, 100, -100}, // the heading does not matter
        {-150, 150, 0, -100, 100}, {-99, 1250, 200, 0, 1200},  {2030, -2030, 0, 2000, -2000},
    };
    for (const Case& c : cases) {
        pushMatrix();
        loadIdentity();
        rotate(c.heading, 0, 1, 0);
        translate(-c.x, -20, -c.z);
        float corner[2];
        groundGridCorner(corner);
        popMatrix();
        EXPECT_NEAR(corner[0], c.cornerX, 1e-3) << c.x << "," << c.z;
        EXPECT_NEAR(corner[1], c.cornerZ, 1e-3) << c.x << "," << c.z;
    }
}

class GroundDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(openTestWindow(640, 480));
        initMatrixStack();
        buildGlowTable();
        buildHorizon();
        gDrawTarget = createTestBitmap(640, 480);
        ASSERT_NE(gDrawTarget, nullptr);
        gFrameCounter = 128; // the brightest pulse
    }
    void TearDown() override {
        destroy_bitmap(gDrawTarget);
        gDrawTarget = nullptr;
        freeHorizon();
        gHorizonAngle = 0;
        gFrameCounter = 0;
    }
    // Lit pixels, and how many of them are not in the blue ramp.
    void scan(int& lit, int& notBlue, int x0 = 0, int y0 = 0, int x1 = 640, int y1 = 480) {
        lit = notBlue = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int p = gDrawTarget->line[y][x];
                if (p & 63) {
                    ++lit;
                    notBlue += (p >> 6) != 3;
                }
            }
    }
};

TEST_F(GroundDrawTest, SkylineSitsAtEyeHeightAroundTheCamera) {
    // Camera 50 above the ground at (150, 50, -150), looking along +z.
    for (float angle : {0.0f, 180.0f}) {
        SCOPED_TRACE(angle);
        gHorizonAngle = angle;
        clear_bitmap(gDrawTarget);
        pushMatrix();
        loadIdentity();
        translate(-150, -50, 150);
        drawGround();
        popMatrix();
        int lit, notBlue;
        scan(lit, notBlue);
        EXPECT_GT(lit, 0);
        EXPECT_EQ(notBlue, 0);
        // The first outline starts straight ahead at eye level when unturned;
        // half a turn puts it behind the eye.
        int centreLit, centreNotBlue;
        scan(centreLit, centreNotBlue, 318, 238, 323, 243);
        if (angle == 0) {
            EXPECT_GT(centreLit, 0);
        } else {
            EXPECT_EQ(centreLit, 0);
        }
    }
}

TEST_F(GroundDrawTest, TwoPointOutlineTurnedToTheFront) {
    // Outline 8, from (116, 0.94) to (117, 1.5), is the only line crossing
    // the middle column at 1.22 above the eye once the skyline is turned by
    // 116.5 hundredths of pi (209.7 degrees).
    gHorizonAngle = 209.7f;
    clear_bitmap(gDrawTarget);
    pushMatrix();
    loadIdentity();
    translate(0, -30, 0);
    drawGround();
    popMatrix();
    int lit, notBlue;
    scan(lit, notBlue, 318, 199, 323, 204); // 1.22 / 10 * 4/3 * 239 = 39 rows up
    EXPECT_GT(lit, 0);
}

TEST_F(GroundDrawTest, DotsStandOnTheHundredUnitGrid) {
    // Straight down from above the ground: one grid point in view, off
    // centre where the camera is between grid lines.
    struct Case {
        float x, height, z;
        int dotX, dotY; // where its dot lands on screen
    };
    const Case cases[] = {
        {100, 10, -100, 317, 240}, // (100, -100), column 10 of the grid
        {190, 30, -190, 424, 345}, // (200, -200), column 11, row 9
        {-90, 30, 290, 214, 136},  // (-100, 300), column 9, row 11
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        clear_bitmap(gDrawTarget);
        pushMatrix();
        loadIdentity();
        rotate(90, 1, 0, 0);
        translate(-c.x, -c.height, -c.z);
        drawGround();
        popMatrix();
        int lit, notBlue, dotLit, dotNotBlue;
        scan(lit, notBlue);
        scan(dotLit, dotNotBlue, c.dotX - 6, c.dotY - 6, c.dotX + 7, c.dotY + 7);
        EXPECT_GT(dotLit, 0);
        EXPECT_EQ(lit, dotLit);
        EXPECT_EQ(notBlue, 0);
    }
}

// drawGround skips the dots that certainly fall outside the view before any
// text is drawn; the picture must be that of drawing all 400 dots as text,
// from any camera: turned, tilted, rolled, high, low, below the ground, near
// a grid line and far from the origin.
TEST_F(GroundDrawTest, SkippedDotsWouldNotHaveBeenDrawn) {
    auto lit = [](BITMAP* b) {
        int n = 0;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x)
                n += b->line[y][x] != 0;
        return n;
    };
    int viewsWithDots = 0;
    auto reference = [&] {
        Pose camera;
        poseFromMatrix(&camera);
        invertPose(&camera);
        const float* eye = camera.position;
        setColour(ColourBlue);
        pushMatrix();
        translate(eye[0] - std::fmod(eye[0], 100.0f) - 1000, 0,
                  eye[2] - std::fmod(eye[2], 100.0f) - 1000);
        for (int i = 0; i < 20; ++i) {
            for (int j = 0; j < 20; ++j) {
                drawText(AlignCentre, ".");
                translate(0, 0, 100);
            }
            translate(100, 0, -2000);
        }
        popMatrix();
        viewsWithDots += lit(gDrawTarget) > 0;
        pushMatrix();
        translate(eye[0], eye[1], eye[2]);
        rotate(gHorizonAngle, 0, 1, 0);
        for (const float* g = gHorizonData; *g != 0; g += 1 + 3 * int(*g))
            for (int k = 0; k + 1 < int(*g); ++k)
                drawLineBetween(g + 1 + 3 * k, g + 4 + 3 * k);
        popMatrix();
    };
    BITMAP* mine = gDrawTarget;
    BITMAP* expected = createTestBitmap(640, 480);
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int n = 0; n < 400; ++n) {
        const float far = n % 4 == 0 ? 1e5f : 3000.0f;
        const float x = (unit(rng) * 2 - 1) * far, z = (unit(rng) * 2 - 1) * far;
        const float height =
            n % 7 == 0 ? -3.0f : (n % 3 == 0 ? 400 * unit(rng) : 0.3f + 10 * unit(rng));
        gHorizonAngle = 360 * unit(rng);
        pushMatrix();
        loadIdentity();
        rotate(n % 5 == 0 ? 40 * unit(rng) - 20 : 0, 0, 0, 1); // roll
        rotate(180 * unit(rng) - 90, 1, 0, 0);                 // pitch
        rotate(360 * unit(rng), 0, 1, 0);                      // heading
        translate(n % 6 == 0 ? -std::round(x / 100) * 100 : -x, -height, -z);
        clear_bitmap(mine);
        drawGround();
        gDrawTarget = expected;
        clear_bitmap(expected);
        reference();
        gDrawTarget = mine;
        popMatrix();
        int differences = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                differences += mine->line[y][x] != expected->line[y][x];
        ASSERT_EQ(differences, 0) << "camera " << n;
    }
    EXPECT_GT(viewsWithDots, 150);
    destroy_bitmap(expected);
}
