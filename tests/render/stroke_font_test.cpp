// The font's glyph table and where texts are placed.
#include "render/stroke_font.h"

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/display.h"
#include "render/line_pipeline.h"
#include "render/matrix_stack.h"
#include "support/draw_target.h"

namespace {

// Checks the stroke font in two ways: the raw glyph table is walked float by float, and drawn
// texts are compared pixel by pixel with glyphs placed by hand. A glyph is a run of strokes, each
// a point count followed by two floats per point, and a count of zero ends it. The drawing tests
// render the actual and the expected picture into separate bitmaps under the same transform, so a
// difference comes from where drawText puts its glyphs or which ones it picks.
TEST(StrokeFontTable, EveryGlyphIsWellFormed) {
    const char* blank = " \"#$%&*+;<=>@";
    int largest = 0;
    for (int g = 0; g < GlyphCount; ++g) {
        SCOPED_TRACE(std::string(1, static_cast<char>(g + 32)));
        const float* glyph = gStrokeFont[g];
        int i = 0;
        while (glyph[i] != 0.0f) {
            const int count = static_cast<int>(glyph[i]);
            ASSERT_EQ(glyph[i], static_cast<float>(count));
            ASSERT_GE(count, 2);
            for (int k = 1; k <= 2 * count; ++k) {
                ASSERT_GE(glyph[i + k], 0.0f);
                ASSERT_LE(glyph[i + k], 1.0f);
            }
            i += 1 + 2 * count;
            // Staying below GlyphFloats leaves room for the closing zero, so the walk cannot run
            // into the next glyph.
            ASSERT_LT(i, GlyphFloats);
        }
        for (int k = i; k < GlyphFloats; ++k)
            ASSERT_EQ(glyph[k], 0.0f);
        // A glyph whose first float is zero has no strokes; exactly the characters in `blank` may
        // be like that.
        EXPECT_EQ(i == 0, std::strchr(blank, g + 32) != nullptr);
        if (i + 1 > largest)
            largest = i + 1;
    }
    EXPECT_EQ(largest, 20); // B
    const float* q = gStrokeFont['Q' - 32];
    // No coordinate exceeds 1, so a 2 here must be a point count: the first stroke has 6 points (1
    // + 2 * 6 = 13) and a two-point stroke follows.
    EXPECT_EQ(q[13], 2.0f);
    EXPECT_EQ(q[14], 0.67f);
    EXPECT_EQ(gStrokeFont['1' - 32][5], 0.22f);
}

class StrokeFontTest : public DrawTargetTest {
  protected:
    void SetUp() override {
        DrawTargetTest::SetUp();
        translate(0.0f, 0.0f, 10.0f); // about 32 pixels per text unit
    }

    // Draws with `draw` into a fresh bitmap under the current transform.
    BITMAP* render(const std::function<void()>& draw) {
        // The caller owns the returned bitmap and must destroy it.
        BITMAP* b = create_bitmap_ex(8, 640, 480);
        clear_bitmap(b);
        gDrawTarget = b;
        draw();
        gDrawTarget = target;
        return b;
    }

    // The glyph of `c` in the box whose left edge is at x in the text frame.
    static void glyphAt(char c, float x) {
        pushMatrix();
        // Glyph coordinates run from 0 to 1, so this centres the glyph on the text line, and the
        // 0.8 scale leaves a gap of 0.2 before the next box, one unit on.
        translate(x, -0.5f, 0.0f);
        scale(0.8f, 1.0f, 1.0f);
        drawGlyph(gStrokeFont[c - 32]);
        popMatrix();
    }

    void expectSame(const std::function<void()>& actual, const std::function<void()>& expected,
                    const char* what) {
        BITMAP* a = render(actual);
        BITMAP* e = render(expected);
        // Without this, two blank bitmaps would count as a match.
        EXPECT_GT(countLit(e), 0) << what;
        EXPECT_EQ(countDifferences(a, e), 0) << what;
        destroy_bitmap(a);
        destroy_bitmap(e);
    }
};

TEST_F(StrokeFontTest, GlyphBoxesFollowAlignment) {
    // A text of n characters starts at -n/2 when centred, -n when right-aligned and 0 when
    // left-aligned, here -1, -2 and 0. An unknown alignment such as 7 acts as left.
    expectSame([] { drawText(AlignCentre, "AB"); }, [] { glyphAt('A', -1.0f), glyphAt('B', 0.0f); },
               "centred AB");
    expectSame([] { drawText(AlignRight, "AB"); }, [] { glyphAt('A', -2.0f), glyphAt('B', -1.0f); },
               "right-aligned AB");
    expectSame([] { drawText(AlignLeft, "AB"); }, [] { glyphAt('A', 0.0f), glyphAt('B', 1.0f); },
               "left-aligned AB");
    expectSame([] { drawText(7, "AB"); }, [] { glyphAt('A', 0.0f), glyphAt('B', 1.0f); },
               "alignment 7");
    expectSame([] { drawText(AlignCentre, "A B"); },
               [] { glyphAt('A', -1.5f), glyphAt('B', 0.5f); }, "centred A space B");
    expectSame([] { drawText(AlignCentre, "ab"); }, [] { drawText(AlignCentre, "AB"); },
               "lower case");
    expectSame(
        [] {
            // The literal is split because the B would otherwise be read as another hex digit of
            // \xff. Five of the six characters before B draw nothing, yet each takes a box, so B
            // lands at 6.
            drawText(AlignLeft, "[A~\x7f\xe1\xff"
                                "B");
        },
        [] { glyphAt('A', 1.0f), glyphAt('B', 6.0f); }, "codes without glyphs advance");
    // The width is that of the formatted text: "42x" has 3 characters and starts at -1.5, whereas
    // the 4 of the format would give -2.
    expectSame([] { drawText(AlignCentre, "%d%s", 42, "x"); },
               [] { glyphAt('4', -1.5f), glyphAt('2', -0.5f), glyphAt('X', 0.5f); }, "formatting");
    // "%%" is formatted to one character even when nothing else is.
    expectSame([] { drawText(AlignLeft, "A%%B"); }, [] { glyphAt('A', 0.0f), glyphAt('B', 2.0f); },
               "escaped percent");
}

TEST_F(StrokeFontTest, FullStopIsADot) {
    // The text frame maps (x, y) to column 320 + 31.9 x, row 240 - 31.87 y: the
    // full stop of "A." centred is the dot at (0.4, -0.5).
    drawText(AlignCentre, "A.");
    // With the A drawn alone, whatever differs from `target` belongs to the full stop, expected
    // near column 333, row 256.
    BITMAP* a = render([] { glyphAt('A', -1.0f); });
    int dots = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (target->line[y][x] != a->line[y][x]) {
                ++dots;
                EXPECT_NEAR(x, 320 + 31.9 * 0.4, 1.0);
                EXPECT_NEAR(y, 240 + 31.87 * 0.5, 1.0);
            }
    EXPECT_GE(dots, 1);
    EXPECT_LE(dots, 4);
    destroy_bitmap(a);
}

TEST_F(StrokeFontTest, EmptyAndOverlongTexts) {
    const MATRIX_f before = *gMatrixStack.top;
    MATRIX_f* topBefore = gMatrixStack.top;
    drawText(AlignCentre, "%s", "");
    EXPECT_EQ(countLit(target), 0);
    drawText(AlignRight, "HELLO %d", 5);
    EXPECT_GT(countLit(target), 0);
    EXPECT_EQ(gMatrixStack.top, topBefore);
    // A byte comparison, so drawText must put back the very same matrix and not a recomputed one.
    EXPECT_EQ(std::memcmp(gMatrixStack.top, &before, sizeof before), 0);

    // A text longer than 99 characters is cut to its first 99, centred as such.
    scale(0.04f, 0.04f, 1.0f);
    std::string longText;
    for (int i = 0; i < 150; ++i)
        longText += static_cast<char>('A' + i % 26);
    // Uncut, the 150 characters would start at -75 and not at -49.5, so centring shows a missed
    // cut too.
    const std::string cut = longText.substr(0, 99);
    expectSame([&] { drawText(AlignCentre, "%s", longText.c_str()); },
               [&] { drawText(AlignCentre, "%s", cut.c_str()); }, "cut at 99");
    // The same cut for a text given as the format itself, with no conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    expectSame([&] { drawText(AlignCentre, longText.c_str()); },
               [&] { drawText(AlignCentre, "%s", cut.c_str()); }, "literal cut at 99");
#pragma GCC diagnostic pop
}

} // namespace
