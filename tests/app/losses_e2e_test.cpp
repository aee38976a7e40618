// The real game, started as a player starts it, at the moments where a
// player's data used to get lost: a signal at any moment of the start, a
// signal the game was started to ignore, a second signal, the game's window
// destroyed by another client and the X server going away while the
// screenshot writer is behind. Signal timings and a slow disk come from a
// stand-in loaded into the game (tests/support/preload).
// CTest labels: linux game
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/game_process.h"

namespace {

const std::string OldState("\x02\x07\x00\x00\x00", 5); // window, high resolution kept, city 7
const std::string StandIn =
    "LD_PRELOAD=" + std::string(VORHALT_BINARY_DIR) + "/libvorhalt_timing_stand_in.so";
// A sanitizer build's game wants its runtime loaded before the stand-in.
const std::string AnyLinkOrder =
    "ASAN_OPTIONS=" +
    (getenv("ASAN_OPTIONS") ? std::string(getenv("ASAN_OPTIONS")) + ":" : std::string()) +
    "verify_asan_link_order=0";
constexpr long ShotSize = 1078 + 640 * 480;

ino_t inodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

class LossesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = makeTempDir("vorhalt-losses");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        stopGame(game_);
        stopPrivateDisplay(display_);
        removeTree(dir_);
    }
    void writeState() {
        FILE* f = fopen(state().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(OldState.data(), 1, OldState.size(), f);
        fclose(f);
    }
    std::string state() const { return dir_ + "/state.dat"; }
    std::string errors() const { return readWholeFile(game_.stderrPath); }
    unsigned long framesTaken() {
        unsigned passes = 0, drawn = 0;
        double seconds = 0;
        unsigned long taken = 0;
        if (sscanf(readWholeFile(dir_ + "/stats.txt").c_str(), "%u %u %lf %lu", &passes, &drawn,
                   &seconds, &taken) != 4)
            return 0;
        return taken;
    }
    // Every file under a shot's name in shots (the scratch directory when
    // "") is a whole frame, numbered from 0 without a gap; returns how many
    // there are.
    size_t expectWholeShots(std::string shots = "") {
        if (shots.empty())
            shots = dir_;
        std::vector<std::string> names = shotFilesIn(shots);
        for (size_t n = 0; n < names.size(); n++) {
            char expected[32];
            snprintf(expected, sizeof expected, "shot%04zu.bmp", n);
            EXPECT_EQ(names[n], expected);
            struct stat st;
            EXPECT_EQ(stat((shots + "/" + names[n]).c_str(), &st), 0);
            EXPECT_EQ(st.st_size, ShotSize) << names[n];
        }
        return names.size();
    }
    // The end of a game whose display went away while it recorded: status 1,
    // the one line and no X error report on stderr, state.dat saved (a new
    // file, before its inode), and every frame taken whole on disk.
    void expectEndedAsADisplayLoss(ino_t before, bool installed) {
        int signal = 0;
        EXPECT_EQ(waitGame(game_, 60, &signal), 1) << "signal " << signal << "\n" << errors();
        const std::string err = errors();
        const char* const line = "vorhalt: the display went away\n";
        EXPECT_TRUE(has(err, line)) << err;
        EXPECT_EQ(err.find(line), err.rfind(line)) << err;
        EXPECT_FALSE(has(err, "X Error") || has(err, "BadDrawable") || has(err, "BadWindow"))
            << err;
        EXPECT_NE(inodeOf(state()), before) << "state.dat was not saved";
        EXPECT_EQ(readWholeFile(state()), OldState);
        if (installed) {
            // No count of its own: at least the frames of 1.5 s at a 40 ms disk.
            EXPECT_GE(expectWholeShots(dir_ + "/home/Pictures/Vorhalt"), 10u);
        } else {
            const unsigned long taken = framesTaken();
            EXPECT_GE(taken, 10u);
            EXPECT_GE(expectWholeShots(), taken);
        }
    }
    // The installed game, with a HOME of its own in the scratch directory
    // (its shots go to home/Pictures/Vorhalt).
    std::vector<std::string> useInstalled() {
        game_.binary = std::string(VORHALT_BINARY_DIR) + "/installed/vorhalt";
        return {"HOME=" + dir_ + "/home", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_PICTURES_DIR"};
    }
    // Records with F12 on a disk that takes 40 ms for every write, so the
    // writer falls behind the game: the measured copy, or the installed game.
    std::string startRecordingOnASlowDisk(bool installed = false) {
        std::vector<std::string> env = {StandIn, AnyLinkOrder, "VORHALT_WRITE_DELAY_MS=40"};
        if (installed) {
            for (const std::string& e : useInstalled())
                env.push_back(e);
        } else {
            if (!useMeasuredCopy(game_, dir_))
                return "";
            env.push_back("VORHALT_STATS=stats.txt");
        }
        std::string window = startGameWithWindow(game_, dir_, env);
        if (window.empty() || !focusGameWindow(window))
            return "";
        sleepSeconds(0.5);
        if (!keyDown("F12"))
            return "";
        sleepSeconds(1.5);
        return window;
    }
    std::string dir_;
    GameProcess game_;
    PrivateDisplay display_; // a display of the test's own, to take away
};

struct StartCase {
    const char* raise; // VORHALT_RAISE
    int endedBy;       // the signal that ends the game, 0 when it saves and exits with 0
};

// Before the game has read state.dat a signal ends it as it would any
// program, and the file stays as it was; from then on it is a quit request
// that saves. Never an abort, never Allegro's message, and a second signal
// ends the game at once.
TEST_F(LossesTest, SignalsAtEveryMomentOfTheStart) {
    const StartCase cases[] = {
        {"allegro:15", SIGTERM},  {"allegro:2", SIGINT}, {"state-read:15", SIGTERM},
        {"state-read:1", SIGHUP}, {"mode:15", 0},        {"mode:2", 0},
        {"mode:15,15", SIGTERM},  {"mode:1,2", SIGINT},
    };
    for (bool installed : {false, true}) {
        std::vector<std::string> env = {StandIn, AnyLinkOrder, ""};
        if (installed) {
            for (const std::string& e : useInstalled())
                env.push_back(e);
        }
        for (const StartCase& c : cases) {
            SCOPED_TRACE(testing::Message() << (installed ? "installed, " : "") << c.raise);
            writeState();
            const ino_t before = inodeOf(state());
            env[2] = std::string("VORHALT_RAISE=") + c.raise;
            ASSERT_TRUE(startGame(game_, dir_, env));
            int signal = 0;
            int status = waitGame(game_, 30, &signal);
            if (c.endedBy) {
                EXPECT_EQ(status, -1);
                EXPECT_EQ(signal, c.endedBy) << errors();
                EXPECT_EQ(inodeOf(state()), before) << "state.dat was written";
            } else {
                EXPECT_EQ(status, 0) << "signal " << signal << "\n" << errors();
                EXPECT_NE(inodeOf(state()), before) << "state.dat was not saved";
            }
            EXPECT_EQ(readWholeFile(state()), OldState);
            EXPECT_FALSE(has(errors(), "Allegro")) << errors();
        }
    }
}

// Started to ignore SIGINT and SIGQUIT (a background job of a shell, nohup
// for SIGHUP): both stay ignored though Allegro installs handlers for them.
TEST_F(LossesTest, IgnoredSignalsStayIgnored) {
    writeState();
    struct sigaction ignore {
    }, oldInt, oldQuit;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    std::string window =
        startGameWithWindow(game_, dir_, {StandIn, AnyLinkOrder, "VORHALT_RAISE=mode:2,3"});
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    ASSERT_FALSE(window.empty()) << errors();
    sleepSeconds(0.5);
    kill(game_.pid, SIGINT);
    kill(game_.pid, SIGQUIT);
    sleepSeconds(0.5);
    EXPECT_TRUE(gameRunning(game_)) << "an ignored signal ended the game\n" << errors();
    kill(game_.pid, SIGTERM);
    int signal = 0;
    EXPECT_EQ(waitGame(game_, 30, &signal), 0) << "signal " << signal << "\n" << errors();
    EXPECT_EQ(readWholeFile(state()), OldState);
}

// From outside, as a player's shell sends them: a signal 0 to 200 ms after
// the start ends the game by the signal (before it read state.dat) or with
// status 0 after saving; state.dat holds the same bytes either way.
TEST_F(LossesTest, SignalsFromOutsideDuringTheStart) {
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    for (int round = 0; round < 24; round++) {
        const int sig = signals[round % 3];
        const double delay = 0.2 * round / 23;
        SCOPED_TRACE(testing::Message() << strsignal(sig) << " after " << delay << " s");
        writeState();
        ASSERT_TRUE(startGame(game_, dir_));
        sleepSeconds(delay);
        kill(game_.pid, sig);
        int signal = 0;
        int status = waitGame(game_, 30, &signal);
        EXPECT_TRUE(status == 0 || (status == -1 && signal == sig))
            << "status " << status << ", signal " << signal << "\n"
            << errors();
        EXPECT_EQ(readWholeFile(state()), OldState);
        EXPECT_FALSE(has(errors(), "Allegro")) << errors();
    }
}

// Another client destroys the game's window while it records: the game
// ends as on a lost display, with state.dat saved, every frame it took
// written, one line on stderr and no Xlib error report.
TEST_F(LossesTest, WindowDestroyedFromOutsideWhileRecording) {
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed game" : "measured copy");
        writeState();
        const ino_t before = inodeOf(state());
        std::string window = startRecordingOnASlowDisk(installed);
        EXPECT_TRUE(keyUp("F12"));
        ASSERT_FALSE(window.empty()) << errors();
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XDestroyWindow(other, Window(strtoul(window.c_str(), nullptr, 10)));
        XCloseDisplay(other);
        expectEndedAsADisplayLoss(before, installed);
    }
}

// The X server dies while the writer is behind: the frames still queued
// are written before the game ends.
TEST_F(LossesTest, LostDisplayWhileTheWriterIsBehindKeepsEveryFrame) {
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed game" : "measured copy");
        ASSERT_TRUE(startPrivateDisplay(display_)) << "Xvfb did not start";
        writeState();
        const ino_t before = inodeOf(state());
        std::string window = startRecordingOnASlowDisk(installed);
        stopPrivateDisplay(display_); // F12 goes with it
        ASSERT_FALSE(window.empty()) << errors();
        expectEndedAsADisplayLoss(before, installed);
    }
}

// A second signal while the writer still saves the recorded frames ends
// the game at once: after the first one's save, without Allegro's message,
// and with no part of a frame under a shot's name. What the killed writer
// left goes at the next start.
TEST_F(LossesTest, SecondSignalWhileShotsAreWrittenLeavesNoPartOfAShot) {
    writeState();
    const ino_t before = inodeOf(state());
    std::string window = startRecordingOnASlowDisk();
    kill(game_.pid, SIGTERM);
    EXPECT_TRUE(keyUp("F12"));
    const double deadline = nowSeconds() + 20;
    while (inodeOf(state()) == before && nowSeconds() < deadline)
        sleepSeconds(0.01);
    ASSERT_NE(inodeOf(state()), before) << "the first signal did not save\n" << errors();
    kill(game_.pid, SIGTERM);
    int signal = 0;
    EXPECT_EQ(waitGame(game_, 10, &signal), -1);
    EXPECT_EQ(signal, SIGTERM) << errors();
    EXPECT_FALSE(has(errors(), "Allegro")) << errors();
    EXPECT_EQ(readWholeFile(state()), OldState);
    std::vector<std::string> shots = shotFilesIn(dir_);
    std::vector<std::string> whole;
    for (const std::string& name : shots) {
        // The writer's temporary file is shot-<pid>.tmp, as long as a shot's
        // name when the pid has three digits.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bmp") != 0)
            continue;
        struct stat st;
        ASSERT_EQ(stat((dir_ + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, ShotSize) << name;
        whole.push_back(name);
    }
    EXPECT_LT(whole.size(), framesTaken()) << "the writer was not behind";

    window = startGameWithWindow(game_, dir_);
    ASSERT_FALSE(window.empty()) << errors();
    EXPECT_EQ(shotFilesIn(dir_), whole) << "the killed writer's file is still there";
    kill(game_.pid, SIGTERM);
    EXPECT_EQ(waitGame(game_, 30, &signal), 0) << errors();
}

} // namespace
