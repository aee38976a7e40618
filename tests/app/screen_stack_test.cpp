// Transitions of the screen stack.
#include "app/screen_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;
int gLive = 0;

// Records every call the stack makes on it; update is never called here.
class RecordingScreen : public Screen {
  public:
    explicit RecordingScreen(std::string name) : name_(std::move(name)) { gLive++; }
    ~RecordingScreen() override {
        gLog.push_back("delete " + name_);
        gLive--;
    }
    Transition update() override { return TransNone; }
    void draw() override {}
    void enter() override { gLog.push_back("enter " + name_); }
    void leave() override { gLog.push_back("leave " + name_); }
    std::string name_;
};

std::vector<std::string> stackNames() {
    std::vector<std::string> names;
    for (int i = 0; i <= gScreenStack.top; i++)
        names.push_back(static_cast<RecordingScreen*>(gScreenStack.slots[i])->name_);
    return names;
}

class ScreenStackTest : public ::testing::Test {
  protected:
    void SetUp() override { setStack({}); }
    void TearDown() override {
        destroyAllScreens();
        EXPECT_EQ(gLive, 0) << "screens leaked";
    }
    // Lays the screens in bottom first, as if pushed earlier, and clears the log.
    void setStack(const std::vector<std::string>& names) {
        destroyAllScreens();
        for (size_t i = 0; i < names.size(); i++)
            gScreenStack.slots[i] = new RecordingScreen(names[i]);
        gScreenStack.top = int(names.size()) - 1;
        gLog.clear();
    }
    // One pass as the main loop drives it: queue position set, the top
    // screen's update queues the screens, then the code is applied.
    void pass(const std::vector<std::string>& queued, Transition code, bool escape = false) {
        beginScreenUpdate();
        for (const std::string& name : queued)
            queueScreen(new RecordingScreen(name));
        if (escape) {
            unwindToBottom();
            code = TransPop;
        }
        applyTransition(code);
    }
};

struct TransitionCase {
    const char* what;
    std::vector<std::string> before;
    std::vector<std::string> queued;
    Transition code;
    bool escape;
    std::vector<std::string> log;
    std::vector<std::string> after;
};

TEST_F(ScreenStackTest, TransitionsCallLeaveThenDestroyThenEnter) {
    const TransitionCase cases[] = {
        {"pop of the only screen empties the stack",
         {"Title"},
         {},
         TransPop,
         false,
         {"leave Title", "delete Title"},
         {}},
        {"pop uncovers and re-enters the screen below",
         {"Title", "City", "Flight"},
         {},
         TransPop,
         false,
         {"leave Flight", "delete Flight", "enter City"},
         {"Title", "City"}},
        {"push keeps the covered screen alive",
         {"Title"},
         {"City"},
         TransPush,
         false,
         {"leave Title", "enter City"},
         {"Title", "City"}},
        {"replace",
         {"Title", "City", "Target"},
         {"Aim"},
         TransReplace,
         false,
         {"leave Target", "delete Target", "enter Aim"},
         {"Title", "City", "Aim"}},
        {"replace-push enters only the second queued screen",
         {"Title", "City", "Flight"},
         {"Aim", "Penalty"},
         TransReplacePush,
         false,
         {"leave Flight", "delete Flight", "enter Penalty"},
         {"Title", "City", "Aim", "Penalty"}},
        {"pop-replace gives the screen below no second leave",
         {"Title", "City", "Flight"},
         {"GameOver"},
         TransPopReplace,
         false,
         {"leave Flight", "delete Flight", "delete City", "enter GameOver"},
         {"Title", "GameOver"}},
        {"unknown code 6 is no change", {"Title", "City"}, {}, 6, false, {}, {"Title", "City"}},
        {"unknown code -1 is no change", {"Title", "City"}, {}, -1, false, {}, {"Title", "City"}},
        // Screens queued but not taken by the code are destroyed in the same pass.
        {"none with a queued screen",
         {"Title"},
         {"City"},
         TransNone,
         false,
         {"delete City"},
         {"Title"}},
        {"pop with a queued screen",
         {"Title", "Controls"},
         {"X"},
         TransPop,
         false,
         {"leave Controls", "delete Controls", "delete X", "enter Title"},
         {"Title"}},
        {"replace with a surplus second screen",
         {"Title", "City", "Aim"},
         {"Flight", "X"},
         TransReplace,
         false,
         {"leave Aim", "delete Aim", "delete X", "enter Flight"},
         {"Title", "City", "Flight"}},
        // Codes whose screens were never queued change nothing.
        {"push with nothing queued", {"Title"}, {}, TransPush, false, {}, {"Title"}},
        {"replace-push with one queued",
         {"Title", "City", "Flight"},
         {"Aim"},
         TransReplacePush,
         false,
         {"delete Aim"},
         {"Title", "City", "Flight"}},
        {"pop-replace on the bottom screen",
         {"Title"},
         {"X"},
         TransPopReplace,
         false,
         {"delete X"},
         {"Title"}},
        // A screen that does not fit in the five slots is dropped at once.
        {"queue past slot 4",
         {"Title", "City", "Aim", "Penalty"},
         {"X", "Y"},
         TransReplacePush,
         false,
         {"delete Y", "delete X"},
         {"Title", "City", "Aim", "Penalty"}},
        // Escape: every screen above the bottom gets leave (covered ones a
        // second time), the uncovered ones no enter, the bottom one enter once.
        {"escape from depth 4 with a queued screen",
         {"Title", "City", "Aim", "Penalty"},
         {"X"},
         TransNone,
         true,
         {"leave Penalty", "delete Penalty", "leave Aim", "delete Aim", "leave City", "delete City",
          "delete X", "enter Title"},
         {"Title"}},
        {"escape on the bottom screen empties the stack",
         {"Title"},
         {"City"},
         TransPush,
         true,
         {"leave Title", "delete Title", "delete City"},
         {}},
    };
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.what);
        setStack(c.before);
        pass(c.queued, c.code, c.escape);
        EXPECT_EQ(gLog, c.log);
        EXPECT_EQ(stackNames(), c.after);
        EXPECT_EQ(gLive, int(c.after.size()));
        for (int i = gScreenStack.top + 1; i < ScreenStackSize; i++)
            EXPECT_EQ(gScreenStack.slots[i], nullptr) << "slot " << i;
        EXPECT_EQ(topScreen() == nullptr, c.after.empty());
    }
}

TEST_F(ScreenStackTest, DestroyAllScreensGivesNoLeave) {
    setStack({"Title", "City", "Aim"});
    destroyAllScreens();
    EXPECT_EQ(gLog, (std::vector<std::string>{"delete Aim", "delete City", "delete Title"}));
    EXPECT_EQ(gScreenStack.top, -1);
    EXPECT_EQ(topScreen(), nullptr);
}

// The first queued screen of a replace-push waits below the top without an
// enter and gets its first one when the top is popped.
TEST_F(ScreenStackTest, ReplacePushEntersFirstScreenOnlyWhenUncovered) {
    setStack({"Title", "City", "Flight"});
    pass({"Aim", "Penalty"}, TransReplacePush);
    gLog.clear();
    pass({}, TransPop);
    EXPECT_EQ(gLog, (std::vector<std::string>{"leave Penalty", "delete Penalty", "enter Aim"}));
}

} // namespace
