// The draw-target fixture of the drawing tests.
#include "support/draw_target.h"

#include "app/main_loop.h"
#include "platform/display.h"
#include "render/glow_line.h"
#include "render/matrix_stack.h"
#include "support/allegro_env.h"

// Gives each drawing test a fresh bitmap as the global draw target, with the frame counter, glow
// table, matrix stack and colour set again so that nothing carries over.
void DrawTargetTest::SetUp() {
    ASSERT_TRUE(openTestWindow(640, 480)) << "needs an X display (run under xvfb-run)";
    target = createTestBitmap(640, 480);
    ASSERT_NE(target, nullptr);
    gDrawTarget = target;
    gFrameCounter = 0;
    buildGlowTable();
    initMatrixStack();
    setColour(ColourGrey);
}

void DrawTargetTest::TearDown() {
    // Cleared first, so the global never points at a destroyed bitmap.
    gDrawTarget = nullptr;
    if (target)
        destroy_bitmap(target);
}

int DrawTargetTest::countDifferences(BITMAP* a, BITMAP* b) {
    int n = 0;
    // The bounds come from a, so b has to be at least as large.
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            n += a->line[y][x] != b->line[y][x];
    return n;
}

int DrawTargetTest::countLit(BITMAP* b) {
    int n = 0;
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x)
            n += b->line[y][x] != 0;
    return n;
}
