// Presenting in back-buffer mode copies only the rows and columns that can
// differ from the screen; after every present the screen must hold exactly
// the frame, as a full copy would leave it. Under Xvfb the driver gives no
// second video page, so this is the mode the game runs in there.
// CTest labels: desktop
#include "platform/display.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/allegro_env.h"

namespace {

class PresentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(openTestWindow(640, 480)) << "needs an X display (run under xvfb-run)";
        ASSERT_TRUE(setDisplayMode(640, 480, false));
        if (gFrontPage)
            GTEST_SKIP() << "the driver flips two video pages: nothing is copied";
    }
    void TearDown() override {
        destroyPages();
        gDrawTarget = nullptr;
    }

    // Presents the frame that `draw` makes and checks the whole screen.
    void presentAndCheck(const std::function<void(BITMAP*)>& draw, const std::string& what) {
        clear_bitmap(gBackPage);
        draw(gBackPage);
        presentFrame();
        const int w = SCREEN_W, h = SCREEN_H;
        BITMAP* shown = create_bitmap_ex(8, w, h);
        blit(screen, shown, 0, 0, 0, 0, w, h);
        int differences = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                differences += shown->line[y][x] != gBackPage->line[y][x];
        destroy_bitmap(shown);
        EXPECT_EQ(differences, 0) << what << " at " << w << "x" << h;
    }

    std::mt19937 rng_{31337};
    int below(int n) { return int(rng_() % unsigned(n)); }
    void randomBlocks(BITMAP* b, int count) {
        for (int i = 0; i < count; i++) {
            int x = below(b->w), y = below(b->h);
            rectfill(b, x, y, x + below(40), y + below(6), 1 + below(255));
        }
    }
};

TEST_F(PresentTest, ScreenAlwaysHoldsTheWholeFrame) {
    for (int size = 0; size < 2; size++) {
        if (size == 1) {
            ASSERT_TRUE(setDisplayMode(1024, 768, false)); // a new screen starts over
        }
        const int w = SCREEN_W, h = SCREEN_H;
        presentAndCheck([&](BITMAP* b) { randomBlocks(b, 300); }, "busy first frame");
        presentAndCheck([](BITMAP*) {}, "dark frame after a busy one");
        presentAndCheck([](BITMAP*) {}, "dark frame again");
        presentAndCheck(
            [&](BITMAP* b) {
                b->line[0][0] = 5;
                b->line[0][w - 1] = 6;
                b->line[h - 1][0] = 7;
                b->line[h - 1][w - 1] = 8;
            },
            "the four corners");
        presentAndCheck([&](BITMAP* b) { b->line[h / 2][w / 2] = 64; },
                        "one black pixel of the red ramp");
        // Lit rows close together and far apart, each moving every frame.
        for (int n = 0; n < 6; n++)
            presentAndCheck(
                [&](BITMAP* b) {
                    for (int y = n; y < h; y += 3 + 7 * n)
                        hline(b, (y * 13 + n) % (w / 2), y, w - 1 - (y * 7) % (w / 3), 129 + n);
                },
                "striped rows " + std::to_string(n));
        for (int n = 0; n < 30; n++)
            presentAndCheck([&](BITMAP* b) { randomBlocks(b, below(60)); },
                            "random frame " + std::to_string(n));
        presentAndCheck([](BITMAP* b) { clear_to_color(b, 255); }, "all lit");
        presentAndCheck([&](BITMAP* b) { b->line[h - 1][w / 3] = 1; }, "one pixel after all");
    }
}

// A driver with video pages to spare, which Xvfb never is: the pages are
// memory bitmaps handed out by a stand-in, filled with junk so that the
// clearing shows, and the page put on display is logged.
int gPagesLeft = 0;
std::vector<BITMAP*> gShownPages;
BITMAP* pageStandIn(int w, int h) {
    if (gPagesLeft == 0)
        return nullptr;
    gPagesLeft--;
    BITMAP* page = create_bitmap(w, h);
    clear_to_color(page, 7);
    return page;
}
int showStandIn(BITMAP* page) {
    gShownPages.push_back(page);
    return 0;
}
int modeStandIn(int, int, int, int, int) {
    return 0; // the test window stays as it is
}

class PageFlipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(openTestWindow(640, 480)) << "needs an X display (run under xvfb-run)";
        gDisplayLibrary.setGfxMode = modeStandIn;
        gDisplayLibrary.createVideoBitmap = pageStandIn;
        gDisplayLibrary.showVideoBitmap = showStandIn;
        gShownPages.clear();
    }
    void TearDown() override {
        destroyPages();
        gDrawTarget = nullptr;
        gDisplayLibrary = real_;
    }
    const DisplayLibrary real_ = gDisplayLibrary;
};

TEST_F(PageFlipTest, TwoPagesAreShownInTurnAndTheHiddenOneIsDrawn) {
    gPagesLeft = 2;
    ASSERT_TRUE(setDisplayMode(640, 480, true));
    ASSERT_NE(gFrontPage, nullptr);
    ASSERT_NE(gBackPage, nullptr);
    EXPECT_EQ(gDrawTarget, gBackPage);
    EXPECT_EQ(getpixel(gBackPage, 3, 3), 0) << "pages start cleared";
    EXPECT_EQ(getpixel(gFrontPage, 3, 3), 0);
    BITMAP* const first = gBackPage;
    BITMAP* const second = gFrontPage;
    BITMAP* expectedShown[] = {first, second, first, second};
    for (int frame = 0; frame < 4; frame++) {
        SCOPED_TRACE(frame);
        BITMAP* drawn = gDrawTarget;
        presentFrame();
        ASSERT_EQ(gShownPages.size(), size_t(frame + 1));
        EXPECT_EQ(gShownPages.back(), expectedShown[frame]);
        EXPECT_EQ(gShownPages.back(), drawn) << "the page just drawn goes on display";
        EXPECT_EQ(gFrontPage, drawn);
        EXPECT_NE(gDrawTarget, drawn) << "the next frame goes to the hidden page";
        EXPECT_EQ(gDrawTarget, gBackPage);
    }
}

TEST_F(PageFlipTest, FewerThanTwoPagesGiveAMemoryBackBuffer) {
    for (int pages : {0, 1}) {
        SCOPED_TRACE(pages);
        gPagesLeft = pages;
        ASSERT_TRUE(setDisplayMode(640, 480, false));
        EXPECT_EQ(gFrontPage, nullptr);
        ASSERT_NE(gBackPage, nullptr);
        EXPECT_TRUE(is_memory_bitmap(gBackPage));
        EXPECT_EQ(getpixel(gBackPage, 3, 3), 0) << "not the junk-filled page";
        EXPECT_EQ(gDrawTarget, gBackPage);
        presentFrame();
        EXPECT_TRUE(gShownPages.empty());
        EXPECT_EQ(gDrawTarget, gBackPage);
    }
}

} // namespace
