// The whole program (runGame) in a child process, with a display that
// refuses chosen modes: what it asks for, what it tells the player, its
// exit status and the state.dat it leaves. No test here opens Allegro in
// the test process itself, so every child starts it afresh.
// CTest labels: linux
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/exit_now.h"
#include "support/game_process.h"

namespace {

bool gFullScreenFails = false;
bool gWindowFails = false;

// Logs each request into modes.txt; a refused mode fails, an accepted one
// is set, and then a SIGTERM ends the run the way a player's would.
int modeStandIn(int card, int w, int h, int vw, int vh) {
    const bool full = card == GFX_AUTODETECT;
    FILE* f = fopen("modes.txt", "a");
    fprintf(f, "%s %dx%d\n", full ? "full" : "window", w, h);
    fclose(f);
    if (full ? gFullScreenFails : gWindowFails)
        return -1;
    int r = set_gfx_mode(card, w, h, vw, vh);
    raise(SIGTERM);
    return r;
}

void messageStandIn(const char* text) {
    FILE* f = fopen("message.txt", "a");
    fprintf(f, "%s\n", text);
    fclose(f);
}

struct Case {
    const char* what;
    std::string stateIn;
    bool fullScreenFails, windowFails;
    const char* modes;
    const char* message;
    std::string stateOut;
};

TEST(RunGame, RefusedModesFallBackOrEndWithTheMessageAndStateIsSaved) {
    const Case cases[] = {
        {"high resolution refused: window, high resolution forgotten",
         std::string("\x03\x04\x00\x00\x00", 5), true, false, "full 1024x768\nwindow 640x480\n", "",
         std::string("\x00\x04\x00\x00\x00", 5)},
        {"640x480 full screen refused: window", std::string("\x01\x04\x00\x00\x00", 5), true, false,
         "full 640x480\nwindow 640x480\n", "", std::string("\x00\x04\x00\x00\x00", 5)},
        {"window with high resolution remembered opens", std::string("\x02\x04\x00\x00\x00", 5),
         true, false, "window 640x480\n", "", std::string("\x02\x04\x00\x00\x00", 5)},
        {"no mode at all: the message, exit 0, state saved", std::string("\x03\x04\x00\x00\x00", 5),
         true, true, "full 1024x768\nwindow 640x480\n", "Unable to set base 640x480 resolution - ",
         std::string("\x00\x04\x00\x00\x00", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = makeTempDir("vorhalt-run");
        ASSERT_FALSE(dir.empty());
        FILE* f = fopen((dir + "/state.dat").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(c.stateIn.data(), 1, c.stateIn.size(), f);
        fclose(f);
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                exitNow(120);
            gFullScreenFails = c.fullScreenFails;
            gWindowFails = c.windowFails;
            gDisplayLibrary.setGfxMode = modeStandIn;
            gDisplayLibrary.message = messageStandIn;
            exitNow(runGame(GameBuild()));
        }
        int status = 0;
        const double deadline = nowSeconds() + 60;
        while (waitpid(pid, &status, WNOHANG) == 0 && nowSeconds() < deadline)
            sleepSeconds(0.05);
        if (nowSeconds() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
        EXPECT_EQ(readWholeFile(dir + "/modes.txt"), c.modes);
        const std::string message = readWholeFile(dir + "/message.txt");
        if (c.message[0]) {
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
            EXPECT_EQ(message.find('\n'), message.size() - 1) << "one message";
        } else {
            EXPECT_EQ(message, "");
        }
        EXPECT_EQ(readWholeFile(dir + "/state.dat"), c.stateOut);
        removeTree(dir);
    }
}

} // namespace
