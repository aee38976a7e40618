// The loop's pacing, one pass's work and the display keys.
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/saved_state.h"
#include "app/screen_stack.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "shots/shot_writer.h"
#include "platform/system.h"
#include "support/allegro_env.h"
#include "support/temp_files.h"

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
                   std::vector<ScriptedScreen*> queue = {}, void (*onUpdate)() = nullptr)
        : name_(name), codes_(std::move(codes)), queue_(std::move(queue)), onUpdate_(onUpdate) {}
    ~ScriptedScreen() override { gLog.push_back(std::string("delete ") + name_); }
    Transition update() override {
        gLog.push_back(std::string("update ") + name_);
        if (onUpdate_)
            onUpdate_();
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
    void (*onUpdate_)();
};

// Stand-in for set_gfx_mode: a full-screen mode (GFX_AUTODETECT) fails
// while gFullScreenFails is set, every mode while gEveryModeFails is set;
// the others go to Allegro. Each request is logged.
bool gFullScreenFails = false;
bool gEveryModeFails = false;
std::vector<std::string> gModeCalls;
int modeStandIn(int card, int w, int h, int vw, int vh) {
    gModeCalls.push_back(std::string(card == GFX_AUTODETECT ? "full " : "window ") +
                         std::to_string(w) + "x" + std::to_string(h));
    if (gEveryModeFails || (gFullScreenFails && card == GFX_AUTODETECT))
        return -1;
    return set_gfx_mode(card, w, h, vw, vh);
}
std::vector<std::string> gMessages;
void messageStandIn(const char* text) {
    gMessages.push_back(text);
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
        gModeCalls.clear();
        gMessages.clear();
        gFullScreenFails = gEveryModeFails = false;
        gDisplayLibrary.setGfxMode = modeStandIn;
        gDisplayLibrary.message = messageStandIn;
    }
    void TearDown() override {
        gDisplayLibrary = realLibrary_;
        gQuitRequested.store(false);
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
    // Allegro resets the palette with every mode; the game sets its own again.
    static void expectGamePalette() {
        PALETTE now;
        get_palette(now);
        EXPECT_EQ(now[100].r, 36);
        EXPECT_EQ(now[100].g, 0);
        EXPECT_EQ(now[100].b, 0);
        EXPECT_EQ(now[200].b, 8);
        EXPECT_EQ(now[200].r + now[200].g, 0);
    }
    // One pass in which Enter is a new press. Allegro's window thread
    // clears key[] when the window of an earlier mode loses the focus, which
    // may happen after the key was set: a press no pass saw is made again.
    void passWithEnter() {
        for (int attempt = 0; attempt < 3; attempt++) {
            const size_t calls = gModeCalls.size();
            key[KEY_ENTER] = 1;
            EXPECT_TRUE(runPassWork(s_));
            if (gModeCalls.size() > calls)
                return;
            rest(300);
        }
    }
    LoopState s_;
    BITMAP* target_ = nullptr;
    const DisplayLibrary realLibrary_ = gDisplayLibrary;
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
    const unsigned long taken = screenshotsTaken();
    key[KEY_F12] = 1;
    s_.skipDraw = true;
    EXPECT_TRUE(runPassWork(s_));
    EXPECT_EQ(gLog, (Log{"update Title"}));
    EXPECT_EQ(screenshotsTaken(), taken);
}

// F1 or F12 act as levels: one shot for each drawn pass while held. Where
// the shots go is the writer's business: a directory here, the page in the
// browser.
TEST_F(PassTest, HeldScreenshotKeySavesOneShotPerDrawnPass) {
    setStack({new ScriptedScreen("Title")});
    const unsigned long taken = screenshotsTaken();
    std::vector<std::string> before = shotFilesIn(VORHALT_BINARY_DIR);
    key[KEY_F1] = 1;
    EXPECT_TRUE(runPassWork(s_));
    key[KEY_F1] = 0;
    key[KEY_F12] = 1;
    EXPECT_TRUE(runPassWork(s_));
    finishScreenshots();
    std::vector<std::string> after = shotFilesIn(VORHALT_BINARY_DIR);
    for (const std::string& name : after)
        if (std::find(before.begin(), before.end(), name) == before.end())
            unlink((std::string(VORHALT_BINARY_DIR) + "/" + name).c_str());
    EXPECT_EQ(screenshotsTaken(), taken + 2);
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
    expectGamePalette();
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
    expectGamePalette();
    settleAfterModeSwitch();

    EXPECT_TRUE(runPassWork(s_));
    key[KEY_ENTER] = 1; // full screen -> window
    EXPECT_TRUE(runPassWork(s_));
    EXPECT_FALSE(s_.fullScreen);
    EXPECT_EQ(SCREEN_W, 640);
    expectGamePalette();
    EXPECT_FALSE(gQuitRequested.load());
    EXPECT_EQ(gModeCalls, (Log{"full 1024x768", "full 640x480", "window 640x480"}));
}

// F2 by itself in full screen switches the resolution, once for each press
// however many passes it is held. The modes are only logged here: a real
// switch lets Allegro clear key[] a while later, which would end the hold.
int loggedMode(int card, int w, int h, int, int) {
    gModeCalls.push_back(std::string(card == GFX_AUTODETECT ? "full " : "window ") +
                         std::to_string(w) + "x" + std::to_string(h));
    return 0;
}

TEST_F(PassTest, F2InFullScreenSwitchesTheResolutionOncePerPress) {
    gDisplayLibrary.setGfxMode = loggedMode;
    setStack({new ScriptedScreen("Title")});
    s_.fullScreen = true;
    s_.highRes = false;
    for (bool high : {true, false}) {
        for (int held = 0; held < 3; held++) {
            key[KEY_F2] = 1;
            EXPECT_TRUE(runPassWork(s_));
            EXPECT_EQ(s_.highRes, high) << "pass " << held << " of the hold";
        }
        expectGamePalette();
        key[KEY_F2] = 0;
        EXPECT_TRUE(runPassWork(s_));
    }
    EXPECT_TRUE(s_.fullScreen);
    EXPECT_EQ(gModeCalls, (Log{"full 1024x768", "full 640x480"}));
}

// A display that refuses full screen: the game goes on in a 640x480 window
// with the game palette, and the refused high resolution is forgotten, so
// the next Enter asks for 640x480 full screen rather than the same failure.
TEST_F(PassTest, RefusedFullScreenFallsBackToAWindow) {
    setStack({new ScriptedScreen("Title")});
    s_.fullScreen = false;
    s_.highRes = true;
    gFullScreenFails = true;
    passWithEnter();
    EXPECT_EQ(gModeCalls, (Log{"full 1024x768", "window 640x480"}));
    EXPECT_FALSE(s_.fullScreen);
    EXPECT_FALSE(s_.highRes);
    EXPECT_EQ(SCREEN_W, 640);
    ASSERT_NE(gDrawTarget, nullptr);
    EXPECT_EQ(gDrawTarget, gBackPage);
    EXPECT_EQ(gDrawTarget->w, 640);
    expectGamePalette();
    EXPECT_TRUE(gMessages.empty());
    EXPECT_FALSE(gQuitRequested.load());
    settleAfterModeSwitch();

    gFullScreenFails = false;
    gModeCalls.clear();
    EXPECT_TRUE(runPassWork(s_));
    passWithEnter();
    EXPECT_EQ(gModeCalls, (Log{"full 640x480"}));
    EXPECT_TRUE(s_.fullScreen);
    settleAfterModeSwitch();
    passWithEnter(); // back to the window the other tests expect
    settleAfterModeSwitch();
}

// No mode at all: the message names the base resolution and Allegro's
// reason, and the loop is asked to end.
TEST_F(PassTest, EveryModeRefusedShowsTheMessageAndQuits) {
    setStack({new ScriptedScreen("Title")});
    s_.fullScreen = true;
    s_.highRes = false;
    gEveryModeFails = true;
    snprintf(allegro_error, ALLEGRO_ERROR_SIZE, "no such mode");
    passWithEnter(); // full screen -> window
    EXPECT_EQ(gModeCalls, (Log{"window 640x480", "window 640x480"}));
    EXPECT_EQ(gMessages, (Log{"Unable to set base 640x480 resolution - no such mode"}));
    EXPECT_TRUE(gQuitRequested.load());
    EXPECT_EQ(gBackPage, nullptr);
    gDrawTarget = target_;
}

void pressCloseButton() {
    onCloseButton();
}
void sendTerminate() {
#ifdef _WIN32
    onConsoleEvent(0); // CTRL_C_EVENT: Windows has no SIGTERM from outside
#else
    raise(SIGTERM);
#endif
}

// The way out of a quit request (close button or signal) during play: the
// pass ends, the loop stops, every screen is destroyed without a leave and
// state.dat is written.
TEST_F(PassTest, QuitRequestEndsTheLoopAndShutdownSaves) {
    ASSERT_TRUE(installQuitSignals(&gQuitRequested));
    const std::string dir = makeTempDir("vorhalt-quit");
    char oldDir[4096];
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (void (*quit)() : {pressCloseButton, sendTerminate}) {
        SCOPED_TRACE(quit == pressCloseButton ? "close button" : "SIGTERM");
        gQuitRequested.store(false);
        unlink("state.dat");
        setStack({new ScriptedScreen("Title"), new ScriptedScreen("City"),
                  new ScriptedScreen("Aim", {}, {}, quit)});
        s_.fullScreen = false;
        s_.highRes = true;
        gHighestCity = 6;
        EXPECT_FALSE(runLoop(s_));
        shutDown(s_, false);
        EXPECT_EQ(gLog,
                  (Log{"update Aim", "draw Aim", "delete Aim", "delete City", "delete Title"}));
        EXPECT_EQ(topScreen(), nullptr);
        EXPECT_EQ(gBackPage, nullptr);
        EXPECT_EQ(readWholeFile("state.dat"), std::string("\x02\x06\x00\x00\x00", 5));
    }
    ASSERT_EQ(chdir(oldDir), 0);
    removeTree(dir);
    gDrawTarget = target_;
}

} // namespace
