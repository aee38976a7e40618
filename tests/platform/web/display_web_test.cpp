// The browser's display: modes through the page, each frame handed over
// whole with its pass counter, the timer's ticks replayed at every present.
// CTest labels: web
#include "platform/display.h"

#include <gtest/gtest.h>

#include <emscripten.h>
#include <string>

#include "app/main_loop.h"
#include "platform/web/recording_host.h"

namespace {

TEST(WebDisplay, ModesAreThePagesCanvas) {
    installRecordingHost();
    const struct {
        int w, h;
        bool full;
        const char* call;
    } modes[] = {{640, 480, false, "setMode 640 480 0\n"},
                 {1024, 768, true, "setMode 1024 768 1\n"}};
    for (const auto& m : modes) {
        ASSERT_TRUE(setDisplayMode(m.w, m.h, m.full));
        EXPECT_EQ(takeHostLog(), m.call);
        EXPECT_EQ(SCREEN_W, m.w);
        EXPECT_EQ(SCREEN_H, m.h);
        ASSERT_NE(gDrawTarget, nullptr);
        EXPECT_EQ(gDrawTarget->w, m.w);
        EXPECT_EQ(gDrawTarget->h, m.h);
    }
    setHostAnswer("setMode", 0);
    EXPECT_FALSE(setDisplayMode(1024, 768, true));
    EXPECT_EQ(SCREEN_W, 0);
    EXPECT_EQ(gBackPage, nullptr);
    takeHostLog();
}

TEST(WebDisplay, PresentHandsOverTheFrameRowByRowWithItsCounter) {
    installRecordingHost();
    ASSERT_TRUE(setDisplayMode(640, 480, false));
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            putpixel(gDrawTarget, x, y, (x * 3 + y * 7) & 255);
    std::string rows;
    for (int y = 0; y < 480; y++)
        rows.append(reinterpret_cast<const char*>(gBackPage->line[y]), 640);
    const unsigned hash = fnv1a(reinterpret_cast<const unsigned char*>(rows.data()), rows.size());
    takeHostLog();
    gFrameCounter = 4000000123u;
    presentFrame();
    EXPECT_EQ(takeHostLog(), "present 640 480 4000000123 " + std::to_string(hash) + "\n");
    gFrameCounter = 0;
}

int gTicks = 0;
void countTick() {
    gTicks++;
}

// The browser never interrupts the game: ticks that came due meanwhile are
// counted at the next present or rest, as many as have come due.
TEST(WebTimer, TicksComeDueWhileTheGameWorks) {
    installRecordingHost();
    ASSERT_TRUE(setDisplayMode(640, 480, false));
    ASSERT_EQ(install_int_ex(countTick, BPS_TO_TIMER(200)), 0);
    gTicks = 0;
    const double start = emscripten_get_now();
    while (emscripten_get_now() - start < 30) {
    }
    EXPECT_EQ(gTicks, 0);
    presentFrame();
    EXPECT_GE(gTicks, 6); // 30 ms at 200 Hz
    const int before = gTicks;
    rest(50);
    EXPECT_GE(gTicks - before, 10);
    install_int_ex(countTick, 0); // refused: the timer stays
    takeHostLog();
}

} // namespace
