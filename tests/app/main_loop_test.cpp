#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <cstring>
#include <string>
#include <vector>

#include "app/screen_stack.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "platform/screenshot.h"
#include "support/allegro_env.h"

namespace {

struct PacingCase {
    int32_t ticks;
    uint32_t frameCounter;
    int restMs;
    bool skipDraw;
};

TEST(DecidePacing, RestsOutThePassOrDropsTheBacklog) {
    const PacingCase cases[] = {
        {0, 0, 20, false},   {1, 0, 15, false},          {2, 0, 10, false},   {3, 0, 5, false},
        {4, 0, 0, false},    {4, 16, 0, false},          {5, 0, -1, true},    {5, 16, -1, false},
        {100, 15, -1, true}, {100, 31, -1, false},       {100, 32, -1, true}, {-1, 0, -1, true},
        {-1, 16, -1, false}, {INT32_MIN, 48, -1, false},
    };
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "ticks " << c.ticks << " frame " << c.frameCounter);
        PacingDecision d = decidePacing(c.ticks, c.frameCounter);
        EXPECT_EQ(d.restMs, c.restMs);
        EXPECT_EQ(d.skipDraw, c.skipDraw);
    }
}

int gRestedMs = -1;
int gTicksDuringRest = 0;
void fakeRest(unsigned int ms) {
    gRestedMs = int(ms);
    gTickCount += gTicksDuringRest;
}

TEST(PacePass, TicksArrivingDuringTheRestStayCounted) {
    struct {
        int32_t ticks, duringRest;
        uint32_t frame;
        int rested;
        int32_t left;
        bool skip;
    } cases[] = {
        {0, 4, 0, 20, 0, false},  // on time
        {0, 3, 0, 20, -1, false}, // rest returned early: owed a tick
        {4, 0, 0, 0, 0, false},   // rest(0) still called
        {2, 3, 0, 10, 1, false},  // one tick ahead for the next pass
        {9, 0, 0, -1, 0, true},   // overrun: backlog dropped, drawing skipped
        {9, 0, 16, -1, 0, false}, // overrun in an odd run of 16: drawn
        {-2, 0, 0, -1, 0, true},  // negative: reset like an overrun
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ticks " << c.ticks);
        LoopState s;
        s.skipDraw = !c.skip;
        gTickCount = c.ticks;
        gFrameCounter = c.frame;
        gTicksDuringRest = c.duringRest;
        gRestedMs = -1;
        pacePass(s, fakeRest);
        EXPECT_EQ(gRestedMs, c.rested);
        EXPECT_EQ(gTickCount.load(), c.left);
        EXPECT_EQ(s.skipDraw, c.skip);
    }
}

std::vector<std::string> gLog;

// Records its calls; update returns whatever the test scripts next.
class ScriptedScreen : public Screen {
  public:
    ScriptedScreen(const char* name, std::vector<Transition> codes = {},
                   std::vector<ScriptedScreen*> queue = {})
        : name_(name), codes_(std::move(codes)), queue_(std::move(queue)) {}
    ~ScriptedScreen() override { gLog.push_back(std::string("delete ") + name_); }
    Transition update() override {
        gLog.push_back(std::string("update ") + name_);
        for (ScriptedScreen* s : queue_)
            queueScreen(s);
        queue_.clear();
        if (codes_.empty())
            return TransNone;
        Transition t = codes_.front();
        codes_.erase(codes_.begin());
        return t;
    }
    void draw() override {
        gLog.push_back(std::string("draw ") + name_);
        // Visible in a screenshot: one pixel of the top grey level.
        putpixel(gDrawTarget, 1, 1, 63);
    }
    void enter() override { gLog.push_back(std::string("enter ") + name_); }
    void leave() override { gLog.push_back(std::string("leave ") + name_); }

  private:
    const char* name_;
    std::vector<Transition> codes_;
    std::vector<ScriptedScreen*> queue_;
};

std::vector<std::string> shotsBesideExecutable() {
    std::vector<std::string> names;
    DIR* d = opendir(VORHALT_BINARY_DIR);
    while (dirent* e = d ? readdir(d) : nullptr)
        if (strncmp(e->d_name, "shot", 4) == 0)
            names.push_back(e->d_name);
    if (d)
        closedir(d);
    return names;
}

// Drives whole passes of the real loop with key[] set by hand and a memory
// bitmap as the draw target.
class PassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(openTestWindow());
        memset((void*)key, 0, KEY_MAX);
        target_ = createTestBitmap(640, 480);
        gDrawTarget = target_;
        buildPalette(s_.palette);
        gLog.clear();
    }
    void TearDown() override {
        destroyAllScreens();
        memset((void*)key, 0, KEY_MAX);
        destroyPages();
        gDrawTarget = nullptr;
        destroy_bitmap(target_);
    }
    void setStack(std::vector<ScriptedScreen*> screens) {
        destroyAllScreens();
        for (size_t i = 0; i < screens.size(); i++)
            gScreenStack.slots[i] = screens[i];
        gScreenStack.top = int(screens.size()) - 1;
        gLog.clear();
    }
    LoopState s_;
    BITMAP* target_ = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(PassTest, NewTopIsEnteredAndDrawnBeforeItsFirstUpdate) {
    ScriptedScreen* city = new ScriptedScreen("City");
    setStack({new ScriptedScreen("Title", {TransPush}, {city})});
    EXPECT_TRUE(runPassWork(s_));
    EXPECT_EQ(gLog, (Log{"update Title", "leave Title", "enter City", "draw City"}));
    EXPECT_EQ(getpixel(target_, 1, 1), 63);
}

TEST_F(PassTest, SkippedPassUpdatesWithoutDrawingOrScreenshots) {
    setStack({new ScriptedScreen("Title")});
    std::vector<std::string> before = shotsBesideExecutable();
    key[KEY_F12] = 1;
    s_.skipDraw = true;
    EXPECT_TRUE(runPassWork(s_));
    EXPECT_EQ(gLog, (Log{"update Title"}));
    finishScreenshots(); // a queued frame would be written now
    EXPECT_EQ(shotsBesideExecutable(), before);
}

// F1 or F12 act as levels: one file for each drawn pass while held.
TEST_F(PassTest, HeldScreenshotKeySavesOneFilePerDrawnPass) {
    setStack({new ScriptedScreen("Title")});
    std::vector<std::string> before = shotsBesideExecutable();
    key[KEY_F1] = 1;
    EXPECT_TRUE(runPassWork(s_));
    key[KEY_F1] = 0;
    key[KEY_F12] = 1;
    EXPECT_TRUE(runPassWork(s_));
    finishScreenshots();
    std::vector<std::string> after = shotsBesideExecutable();
    for (const std::string& name : after)
        if (std::find(before.begin(), before.end(), name) == before.end())
            unlink((std::string(VORHALT_BINARY_DIR) + "/" + name).c_str());
    EXPECT_EQ(after.size(), before.size() + 2);
}

TEST_F(PassTest, EscapeUnwindsToTheBottomScreenAndOnlyANewPressEnds) {
    ScriptedScreen* penalty = new ScriptedScreen("Penalty", {}, {new ScriptedScreen("Queued")});
    setStack({new ScriptedScreen("Title"), new ScriptedScreen("City"), new ScriptedScreen("Aim"),
              penalty});
    key[KEY_ESC] = 1;
    EXPECT_TRUE(runPassWork(s_));
    EXPECT_EQ(gLog,
              (Log{"update Penalty", "leave Penalty", "delete Penalty", "leave Aim", "delete Aim",
                   "leave City", "delete City", "delete Queued", "enter Title", "draw Title"}));
    EXPECT_EQ(gScreenStack.top, 0);

    gLog.clear();
    EXPECT_TRUE(runPassWork(s_)); // still held: no new press
    EXPECT_EQ(gLog, (Log{"update Title", "draw Title"}));

    key[KEY_ESC] = 0;
    EXPECT_TRUE(runPassWork(s_));
    key[KEY_ESC] = 1;
    gLog.clear();
    EXPECT_FALSE(runPassWork(s_));
    EXPECT_EQ(gLog, (Log{"update Title", "leave Title", "delete Title"}));
    EXPECT_EQ(topScreen(), nullptr);
}

// A mode switch recreates the window, and Allegro clears key[] when the old
// one loses the focus: let those events pass before keys are set again.
void settleAfterModeSwitch() {
    rest(300);
    memset((void*)key, 0, KEY_MAX);
}

// Enter and F2 go through the real display-mode procedure under Xvfb.
TEST_F(PassTest, DisplayKeysSwitchModes) {
    setStack({new ScriptedScreen("Title")});
    s_.fullScreen = false;
    s_.highRes = true;
    key[KEY_F2] = 1; // in a window F2 does nothing
    EXPECT_TRUE(runPassWork(s_));
    EXPECT_FALSE(s_.fullScreen);
    EXPECT_TRUE(s_.highRes);
    key[KEY_F2] = 0;

    key[KEY_ENTER] = 1; // window with highRes remembered -> full screen 1024x768
    EXPECT_TRUE(runPassWork(s_));
    EXPECT_TRUE(s_.fullScreen);
    EXPECT_EQ(SCREEN_W, 1024);
    ASSERT_NE(gDrawTarget, nullptr);
    EXPECT_EQ(gDrawTarget->w, 1024);
    EXPECT_EQ(gDrawTarget, gBackPage);
    key[KEY_ENTER] = 1;
    EXPECT_TRUE(runPassWork(s_)); // held: no repeat
    EXPECT_EQ(SCREEN_W, 1024);
    settleAfterModeSwitch();

    EXPECT_TRUE(runPassWork(s_));
    key[KEY_ENTER] = 1; // Enter and F2 in one pass: only the resolution changes
    key[KEY_F2] = 1;
    EXPECT_TRUE(runPassWork(s_));
    EXPECT_TRUE(s_.fullScreen);
    EXPECT_FALSE(s_.highRes);
    EXPECT_EQ(SCREEN_W, 640);
    EXPECT_EQ(gDrawTarget->h, 480);
    EXPECT_EQ(getpixel(gDrawTarget, 1, 1), 0) << "new pages start black";
    settleAfterModeSwitch();

    EXPECT_TRUE(runPassWork(s_));
    key[KEY_ENTER] = 1; // full screen -> window
    EXPECT_TRUE(runPassWork(s_));
    EXPECT_FALSE(s_.fullScreen);
    EXPECT_EQ(SCREEN_W, 640);
    EXPECT_FALSE(gQuitRequested.load());
}

} // namespace
