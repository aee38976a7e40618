// Segments through the transform, the clip and the projection.
#include "render/line_pipeline.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/display.h"
#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "support/allegro_env.h"
#include "support/draw_target.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Tests draw into the fixture's target through the pipeline, then compare the picture with one
// made by the rasterizer alone from screen coordinates worked out by hand.
class LinePipelineTest : public DrawTargetTest {
  protected:
    // Draws the screen line p-q into a fresh bitmap and compares it with the
    // target.
    void expectSameAsScreenLine(double px, double py, double qx, double qy) {
        BITMAP* expected = create_bitmap_ex(8, 640, 480);
        clear_bitmap(expected);
        // The draw target is global: it is switched for the reference line and put back before the
        // comparison, so that later draws reach the fixture's bitmap again.
        gDrawTarget = expected;
        ScreenPoint p{ftofix(px), ftofix(py)}, q{ftofix(qx), ftofix(qy)};
        drawGlowLine(p, q);
        gDrawTarget = target;
        // Without this, two blank bitmaps would pass as equal.
        EXPECT_GT(countLit(target), 0);
        EXPECT_EQ(countDifferences(target, expected), 0);
        destroy_bitmap(expected);
    }
};

TEST_F(LinePipelineTest, ProjectsTo16Dot16AtTheModeSize) {
    // At 640 by 480, x is 320 + 319 * x/z and y is 240 - 239 * y/z: for {0.5, -0.25, 2} that is
    // 320 + 79.75 and 240 + 29.875. Values too large for 16.16 saturate, while NaN gives INT_MIN;
    // a NaN z spoils both coordinates.
    const struct {
        float v[3];
        fixed x, y;
    } cases[] = {
        {{0, 0, 5}, 320 << 16, 240 << 16},
        {{1, 1, 1}, 639 << 16, 1 << 16},
        {{-1, -1, 1}, 1 << 16, 479 << 16},
        {{0.5f, -0.25f, 2}, (399 << 16) + 0xC000, (269 << 16) + 0xE000}, // 399.75, 269.875
        {{1e6f, 0, 1}, 0x7FFFFFFF, 240 << 16},
        {{-1e6f, -1e6f, 1}, -0x7FFFFFFF, 0x7FFFFFFF},
        {{INFINITY, -INFINITY, 1}, 0x7FFFFFFF, 0x7FFFFFFF},
        {{NaN, 0, 1}, INT_MIN, 240 << 16},
        {{0, 0, NaN}, INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        ScreenPoint s;
        projectPoint(c.v, s);
        EXPECT_EQ(s.x, c.x) << c.v[0] << "," << c.v[1] << "," << c.v[2];
        EXPECT_EQ(s.y, c.y) << c.v[0] << "," << c.v[1] << "," << c.v[2];
    }
    *allegro_errno = 0;
    // The column would be 320 + 319 * 40000, far beyond 16.16, so the conversion saturates and
    // reports it through Allegro's errno.
    const float far[3] = {40000, 0, 1};
    ScreenPoint s;
    projectPoint(far, s);
    EXPECT_EQ(*allegro_errno, ERANGE);
}

TEST_F(LinePipelineTest, TransformStretchesYByFourThirds) {
    float out[3];
    transformPoint(1.0f, 0.75f, 1.0f, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 1.0f);
    ScreenPoint s;
    projectPoint(out, s);
    EXPECT_EQ(s.x, 639 << 16);
    EXPECT_EQ(s.y, 1 << 16);

    transformPoint(0.0f, 3.0f, 0.0f, out);
    // Compared exactly, so the factor must stay this float.
    EXPECT_EQ(out[1], 3.0f * 1.3333334f);
    // The point's own y is 0, so a stretch applied before the matrix would leave y = 3. The
    // expected 4 shows that it comes after the matrix.
    translate(2.0f, 3.0f, 4.0f);
    transformPoint(1.0f, 0.0f, 0.0f, out);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 3.0f * 1.3333334f);
    EXPECT_EQ(out[2], 4.0f);
}

TEST_F(LinePipelineTest, ProjectsAt1024x768) {
    ASSERT_TRUE(openTestWindow(1024, 768));
    const struct {
        // The centre is half the mode size and the reach one pixel less: 512 + 511 = 1023 and 384
        // - 383 = 1.
        float v[3];
        fixed x, y;
    } cases[] = {{{0, 0, 5}, 512 << 16, 384 << 16}, {{1, 1, 1}, 1023 << 16, 1 << 16}};
    for (const auto& c : cases) {
        ScreenPoint s;
        projectPoint(c.v, s);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
    }
    // The projection follows the mode, so the size the other tests count on has to be restored.
    ASSERT_TRUE(openTestWindow(640, 480));
}

TEST_F(LinePipelineTest, RejectsSegmentsOutsideTheView) {
    // Both ends lie beyond the same plane, with y taken after the 4/3 stretch: in "above", 2
    // becomes 2.67 against z = 1. With x = z the segment projects to column 639, past the
    // rasterizer's limit of 638.
    const struct {
        const char* name;
        float a[3], b[3];
    } cases[] = {
        {"both nearer than z = 1", {0, 0, 0.5f}, {0.5f, 0.5f, 0.999f}},
        {"behind the eye", {-1, 0, -5}, {1, 1, -2}},
        {"above", {0, 2, 1}, {5, 4, 2}},
        {"right", {3, 0, 2}, {9, 1, 5}},
        {"below", {0, -2, 1}, {5, -4, 2}},
        {"left", {-3, 0, 2}, {-9, 1, 5}},
        {"on the right plane: column 639, rasterizer rejects", {2, 0, 2}, {3, 1, 3}},
        {"in the z = 0 plane", {0, 0, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        drawLineBetween(c.a, c.b);
        EXPECT_EQ(countLit(target), 0) << c.name;
    }
    drawLine2D(0.0f, 0.0f, 1.0f, 0.0f); // identity: z = 0 is nearer than the near plane
    EXPECT_EQ(countLit(target), 0);
}

TEST_F(LinePipelineTest, NearClipStartsAtTheCrossing) {
    // The segment crosses z = 1 at (1, 0, 1), so it must give the same pixels as the second line,
    // which starts there.
    drawLine3D(1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 3.0f);
    // Keeps the first picture while a new bitmap becomes the target; from here on the test itself
    // has to destroy the old one.
    BITMAP* clipped = target;
    target = create_bitmap_ex(8, 640, 480);
    clear_bitmap(target);
    gDrawTarget = target;
    drawLine3D(1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 3.0f); // an end on z = 1 is not clipped
    EXPECT_GT(countLit(target), 0);
    EXPECT_EQ(countDifferences(target, clipped), 0);
    destroy_bitmap(clipped);
    expectSameAsScreenLine(639, 240, 320 + 319.0 / 3, 240);
}

TEST_F(LinePipelineTest, ClipsToTheSidePlanes) {
    // "near then right" needs two clips: at z = 1 the segment is at x = 2.25, still outside, and
    // it meets x = z at 12/7, which projects to column 639. In "top and bottom" y = 7.5 stretches
    // to 10 and is cut back to z = 2.
    const struct {
        const char* name;
        float a[3], b[3];
        double px, py, qx, qy;
    } cases[] = {
        {"left and right", {-10, 0, 2}, {10, 0, 2}, 1, 240, 639, 240},
        {"top and bottom", {0, -7.5f, 2}, {0, 7.5f, 2}, 320, 479, 320, 1},
        {"near then right", {3, 0, 0}, {0, 0, 4}, 639, 240, 320, 240},
        {"end on z = 1", {0.5f, 0, 1}, {0.5f, 0, 4}, 320 + 159.5, 240, 320 + 319 * 0.125, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Light adds up between draws, so the previous case has to be wiped first.
        clear_bitmap(target);
        drawLineBetween(c.a, c.b);
        expectSameAsScreenLine(c.px, c.py, c.qx, c.qy);
    }
}

} // namespace
