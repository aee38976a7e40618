// Random and hostile input to every drawing entry point: nothing may be
// written outside the draw target. The target is a sub-bitmap framed by a
// sentinel margin of its parent; rows outside it would index past the
// target's line table (caught by the sanitizer build).
#include <cfloat>
#include <climits>
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "platform/display.h"
#include "render/glow_line.h"
#include "render/line_pipeline.h"
#include "render/matrix_stack.h"
#include "render/stroke_font.h"
#include "support/allegro_env.h"

namespace {

// The frame is eight pixels wide on all four sides, so a write that strays up to eight pixels over
// an edge lands in memory the test owns and can count.
constexpr int Margin = 8;
// Not zero, so that even a black pixel written into the margin shows as a change.
constexpr int Sentinel = 0xA5;

class BadInputTest : public ::testing::Test {
  protected:
    // When an assertion here fails, GoogleTest skips the test body but still calls TearDown, which
    // is why both bitmaps start as null and are checked there.
    void SetUp() override {
        ASSERT_TRUE(openTestWindow(640, 480)) << "needs an X display (run under xvfb-run)";
        frame = create_bitmap_ex(8, 640 + 2 * Margin, 480 + 2 * Margin);
        ASSERT_NE(frame, nullptr);
        clear_to_color(frame, Sentinel);
        // The sub-bitmap shares its parent's pixels: inner (0, 0) is frame (8, 8). A write past
        // its edge therefore changes the parent's margin.
        inner = create_sub_bitmap(frame, Margin, Margin, 640, 480);
        ASSERT_NE(inner, nullptr);
        // Must follow the fill of the whole frame: it blackens the inner 640 by 480 and leaves the
        // sentinel standing around it.
        clear_bitmap(inner);
        gDrawTarget = inner;
        buildGlowTable();
        initMatrixStack();
    }

    // The sub-bitmap goes before its parent, whose pixel memory it uses, and the global target is
    // dropped first so that it does not point to a destroyed bitmap.
    void TearDown() override {
        gDrawTarget = nullptr;
        if (inner)
            destroy_bitmap(inner);
        if (frame)
            destroy_bitmap(frame);
    }

    // Walks the whole 656 by 496 parent and compares its margin with the sentinel. The count is
    // checked once at the end, so a bad run gives one number and not thousands of failures.
    void expectMarginUntouched() {
        int written = 0;
        for (int y = 0; y < frame->h; ++y)
            for (int x = 0; x < frame->w; ++x) {
                bool inside = x >= Margin && x < Margin + 640 && y >= Margin && y < Margin + 480;
                if (!inside && frame->line[y][x] != Sentinel)
                    ++written;
            }
        EXPECT_EQ(written, 0);
    }

    // Varies the ramp and the pulse phase between draws.
    void randomState() {
        static const int ramps[] = {ColourGrey, ColourRed, ColourGreen, ColourBlue};
        setColour(ramps[rng() % 4]);
        gFrameCounter = static_cast<uint32_t>(rng());
    }

    // A quarter of the values come from the list of edge cases, a quarter are any 32 bits, and
    // half lie on or near the screen, so that many lines get past the rejections.
    fixed randomFixed() {
        // In 16.16 a pixel is 0x10000. The list holds the limits 1, 638 and 478 themselves, values
        // one smallest step beyond them, and the ends of the integer range.
        static const fixed special[] = {0,
                                        1,
                                        0xFFFF,
                                        0x10000,
                                        0x10001,
                                        638 << 16,
                                        (638 << 16) + 1,
                                        639 << 16,
                                        478 << 16,
                                        (478 << 16) + 1,
                                        0x7FFFFFFF,
                                        -0x7FFFFFFF,
                                        INT_MIN,
                                        -1};
        switch (rng() % 4) {
        case 0:
            return special[rng() % (sizeof special / sizeof special[0])];
        case 1:
            return static_cast<fixed>(rng());
        default:
            // Multiplied and not shifted, because the whole part may be negative. With the random
            // fraction added, values run from -20 to just under 701.
            return static_cast<fixed>(std::uniform_int_distribution<int>(-20, 700)(rng) * 65536 +
                                      static_cast<int>(rng() & 0xFFFF));
        }
    }

    // The three branches are equally likely: special values, huge coordinates, and small ones that
    // can fall inside the view.
    float randomFloat() {
        static const float special[] = {0.0f,    -0.0f,    1.0f,      -1.0f,   1e-30f,
                                        -1e-30f, 1e30f,    -1e30f,    FLT_MAX, -FLT_MAX,
                                        NAN,     INFINITY, -INFINITY, FLT_MIN, 32767.0f};
        switch (rng() % 3) {
        case 0:
            return special[rng() % (sizeof special / sizeof special[0])];
        case 1:
            return std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
        default:
            return std::uniform_real_distribution<float>(-10.0f, 10.0f)(rng);
        }
    }

    BITMAP* frame = nullptr;
    BITMAP* inner = nullptr;
    // A fixed seed, and GoogleTest builds a new fixture for every test, so each test draws the
    // same sequence whichever tests ran before it.
    std::mt19937 rng{20240611};
};

TEST_F(BadInputTest, ScreenPointPairs) {
    for (int i = 0; i < 200000; ++i) {
        randomState();
        ScreenPoint p{randomFixed(), randomFixed()};
        // About one pair in eight has equal ends, which random coordinates would hardly ever give.
        ScreenPoint q = (rng() % 8 == 0) ? p : ScreenPoint{randomFixed(), randomFixed()};
        drawGlowLine(p, q);
    }
    expectMarginUntouched();
}

TEST_F(BadInputTest, FloatSegments) {
    for (int i = 0; i < 100000; ++i) {
        randomState();
        // One transform serves 64 segments. It starts from the identity, so a NaN or infinity from
        // an earlier transform does not spoil all that follow.
        if (i % 64 == 0) {
            loadIdentity();
            switch (rng() % 4) {
            case 0:
                translate(randomFloat(), randomFloat(), randomFloat());
                break;
            case 1:
                rotate(randomFloat(), randomFloat(), randomFloat(), randomFloat());
                break;
            case 2:
                scale(randomFloat(), randomFloat(), randomFloat());
                break;
            default:
                // Moves small coordinates away from the eye, so that a good share of segments lies
                // beyond the near plane and gets drawn.
                translate(0.0f, 0.0f, 5.0f);
                break;
            }
        }
        float a[3] = {randomFloat(), randomFloat(), randomFloat()};
        float b[3] = {randomFloat(), randomFloat(), randomFloat()};
        switch (rng() % 4) {
        case 0: // on a clip plane: x = +-z or y' = +-z (before the 4/3 stretch)
            a[0] = (rng() & 1) ? a[2] : -a[2];
            // The transform stretches y by 4/3, so 0.75 undoes it: with z = 2, y = 1.5 becomes 2
            // and lies on the plane under an identity transform.
            b[1] = ((rng() & 1) ? b[2] : -b[2]) * 0.75f;
            break;
        case 1: // equal ends
            b[0] = a[0], b[1] = a[1], b[2] = a[2];
            break;
        default:
            break;
        }
        drawLineBetween(a, b);
    }
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            lit += inner->line[y][x] != 0;
    EXPECT_GT(lit, 1000); // the mix reaches the rasterizer, not only the rejections
    expectMarginUntouched();
}

TEST_F(BadInputTest, Texts) {
    // Puts the text at z = 4, beyond the near plane at z = 1; at z = 0 its strokes would be
    // rejected before reaching the rasterizer.
    translate(0.0f, 0.0f, 4.0f);
    scale(0.3f, 0.3f, 1.0f);
    for (int i = 0; i < 3000; ++i) {
        randomState();
        // Lengths run from 0 to 239, the empty text included. The characters are 1 to 255, without
        // 0, so c_str() passes on the whole string.
        std::string text(rng() % 240, ' ');
        for (char& c : text)
            c = static_cast<char>(1 + rng() % 255);
        // The text goes in as an argument of "%s", since a random '%' in the format itself would
        // be read as a conversion.
        drawText(static_cast<int>(rng() % 4), "%s", text.c_str());
        // Two copies and a number make up to 478 + 11 = 489 characters, which tries the formatting
        // with long output.
        drawText(AlignCentre, "%s%s%d", text.c_str(), text.c_str(), static_cast<int>(rng()));
    }
    // Whatever the text held, drawText must have popped as many matrices as it pushed.
    EXPECT_EQ(gMatrixStack.top, &gMatrixStack.entries[0]);
    expectMarginUntouched();
}

} // namespace
