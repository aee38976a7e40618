// The real game, started as a player starts it, driven with xdotool under the
// Xvfb display that the test run provides.
// CTest labels: linux game
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/game_process.h"
#include "support/shot_reader.h"

namespace {

// A working directory with the repository's sound effects, as run.sh gives.
class GameRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = makeTempDir("vorhalt-e2e");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        stopGame(game_);
        stopPrivateDisplay(display_);
        removeTree(dir_);
    }
    void linkSounds() {
        std::string target = std::string(VORHALT_SOURCE_DIR) + "/sound";
        ASSERT_EQ(symlink(target.c_str(), (dir_ + "/sound").c_str()), 0);
    }
    // Writes state.dat; expectStateRewritten tells the file the game wrote
    // at exit from this one.
    void writeState(const std::string& bytes) {
        FILE* f = fopen((dir_ + "/state.dat").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        struct stat st;
        ASSERT_EQ(stat((dir_ + "/state.dat").c_str(), &st), 0);
        stateInode_ = st.st_ino;
    }
    void expectStateRewritten(const std::string& bytes) {
        struct stat st;
        ASSERT_EQ(stat((dir_ + "/state.dat").c_str(), &st), 0);
        EXPECT_NE(st.st_ino, stateInode_) << "state.dat was not rewritten";
        EXPECT_EQ(readWholeFile(dir_ + "/state.dat"), bytes);
    }
    // Starts the game and waits until its window has focus.
    void startAndFocus(const std::vector<std::string>& env = {}) {
        std::string window = startGameWithWindow(game_, dir_, env);
        ASSERT_FALSE(window.empty()) << "no game window; stderr:\n"
                                     << readWholeFile(game_.stderrPath);
        ASSERT_TRUE(focusGameWindow(window));
    }
    std::string dir_;
    GameProcess game_;
    PrivateDisplay display_; // a test's own X server, when it takes one away
    ino_t stateInode_ = 0;
};

TEST_F(GameRunTest, ScreenshotThenEscapeSavesStateAndExitsCleanly) {
    linkSounds();
    // High resolution remembered in a window: opens 640x480, written back as 2.
    const std::string state("\x02\x07\x00\x00\x00", 5);
    writeState(state);

    startAndFocus();
    sleepSeconds(1.5); // the title text rises into view during its first second
    const std::vector<std::string> newShots = takeScreenshots(VORHALT_BINARY_DIR);
    EXPECT_EQ(quitWithEscape(game_), 0) << readWholeFile(game_.stderrPath);

    std::string shot;
    if (!newShots.empty())
        shot = readWholeFile(std::string(VORHALT_BINARY_DIR) + "/" + *newShots.begin());
    for (const std::string& s : newShots)
        unlink((std::string(VORHALT_BINARY_DIR) + "/" + s).c_str());
    ASSERT_FALSE(newShots.empty()) << "F12 saved no screenshot";

    ShotPicture picture;
    ASSERT_EQ(readShot(shot, picture), "");
    EXPECT_EQ(picture.w, 640);
    EXPECT_EQ(picture.h, 480);
    EXPECT_EQ(checkGamePalette(picture), "");
    EXPECT_GT(picture.litPixels(), 100u) << "the screenshot shows nothing the screen drew";

    expectStateRewritten(state);
}

// A desktop matches the window to the menu entry by its class
// (StartupWMClass). Allegro's full-screen mode is a bare window of its own,
// and the game's window comes back from it: it must keep title and class.
TEST_F(GameRunTest, WindowKeepsItsTitleAndClassAfterFullScreen) {
    linkSounds();
    startAndFocus();
    auto properties = [](const std::string& window) {
        return commandOutput("xprop -id " + window + " WM_CLASS WM_NAME 2>&1");
    };
    const std::string expected = "WM_CLASS(STRING) = \"vorhalt\", \"Vorhalt\"\n"
                                 "WM_NAME(STRING) = \"Vorhalt!\"\n";
    std::string window = visibleGameWindow();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(properties(window), expected);

    // Enter: full screen (the game's window is hidden), then Enter again.
    holdKey("Return");
    double deadline = nowSeconds() + 10;
    while (!visibleGameWindow().empty() && nowSeconds() < deadline)
        sleepSeconds(0.1);
    ASSERT_TRUE(visibleGameWindow().empty()) << "Enter did not switch to full screen";
    sleepSeconds(0.5);
    holdKey("Return");
    deadline = nowSeconds() + 10;
    while (visibleGameWindow().empty() && nowSeconds() < deadline)
        sleepSeconds(0.1);
    window = visibleGameWindow();
    ASSERT_FALSE(window.empty()) << "Enter did not switch back to a window";
    EXPECT_EQ(properties(window), expected);
    ASSERT_TRUE(focusGameWindow(window));
    EXPECT_EQ(quitWithEscape(game_), 0) << readWholeFile(game_.stderrPath);
}

// The close button and the termination signals end the game the same way:
// the loop ends, shutdown saves state.dat and the exit status is 0.
TEST_F(GameRunTest, CloseButtonAndQuitSignalsSaveStateAndExitCleanly) {
    const std::string state("\x02\x07\x00\x00\x00", 5);
    for (int sig : {0, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig ? strsignal(sig) : "close button");
        writeState(state);
        std::string window = startGameWithWindow(game_, dir_);
        ASSERT_FALSE(window.empty());
        if (sig) {
            kill(game_.pid, sig);
        } else {
            // A request that came before the game listened is made again.
            for (int attempt = 0; attempt < 3 && gameRunning(game_); attempt++) {
                ASSERT_TRUE(pressCloseButton(window));
                const double deadline = nowSeconds() + 5;
                while (gameRunning(game_) && nowSeconds() < deadline)
                    sleepSeconds(0.05);
            }
        }
        int signal = 0;
        EXPECT_EQ(waitGame(game_, 30, &signal), 0) << "ended by signal " << signal << "\n"
                                                   << readWholeFile(game_.stderrPath);
        expectStateRewritten(state);
    }
}

// The X server going away under the game: state.dat is saved before the
// process ends (with status 1: the game did not end by itself).
TEST_F(GameRunTest, LostDisplaySavesStateFirst) {
    // A display of the test's own, to take away.
    ASSERT_TRUE(startPrivateDisplay(display_)) << "Xvfb did not start";

    const std::string state("\x02\x07\x00\x00\x00", 5);
    writeState(state);
    const std::string window = startGameWithWindow(game_, dir_);
    stopPrivateDisplay(display_);
    ASSERT_FALSE(window.empty());

    int signal = 0;
    EXPECT_EQ(waitGame(game_, 30, &signal), 1) << "signal " << signal;
    EXPECT_NE(readWholeFile(game_.stderrPath).find("vorhalt: the display went away"),
              std::string::npos)
        << readWholeFile(game_.stderrPath);
    expectStateRewritten(state);
}

// Recording: with F12 held until the game is left, every frame the game took
// is a whole file on disk once it has ended, numbered without a gap. The
// measurement variant counts the frames it took; its shots go beside its
// copy in the scratch directory.
TEST_F(GameRunTest, RecordedFramesAreAllOnDiskAfterEscape) {
    linkSounds();
    ASSERT_TRUE(useMeasuredCopy(game_, dir_));

    startAndFocus({"VORHALT_STATS=stats.txt"});
    sleepSeconds(1.0);
    ASSERT_TRUE(keyDown("F12"));
    sleepSeconds(1.5);
    int status = quitWithEscape(game_); // still recording when the game is left
    EXPECT_TRUE(keyUp("F12"));
    EXPECT_EQ(status, 0) << readWholeFile(game_.stderrPath);

    unsigned passes = 0, drawn = 0;
    double seconds = 0;
    unsigned long taken = 0;
    ASSERT_EQ(sscanf(readWholeFile(dir_ + "/stats.txt").c_str(), "%u %u %lf %lu", &passes, &drawn,
                     &seconds, &taken),
              4);
    EXPECT_GE(taken, 10u) << "F12 held for 1.5 s";
    std::vector<std::string> shots = shotFilesIn(dir_);
    EXPECT_EQ(shots.size(), taken);
    unsigned n = 0;
    for (const std::string& name : shots) {
        char expected[32];
        snprintf(expected, sizeof expected, "shot%04u.bmp", n++);
        EXPECT_EQ(name, expected);
        struct stat st;
        ASSERT_EQ(stat((dir_ + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 1078 + 640 * 480) << name;
    }
}

TEST_F(GameRunTest, WithoutDisplayExplainsAndExitsWithOne) {
    ASSERT_TRUE(startGame(game_, dir_, {"DISPLAY"}));
    int signal = 0;
    EXPECT_EQ(waitGame(game_, 30, &signal), 1);
    EXPECT_EQ(signal, 0);
    std::string err = readWholeFile(game_.stderrPath);
    EXPECT_NE(err.find("vorhalt: cannot initialise Allegro: "), std::string::npos) << err;
    EXPECT_NE(err.find("A graphical display is needed (is DISPLAY set?)"), std::string::npos);
    EXPECT_NE(access((dir_ + "/state.dat").c_str(), F_OK), 0) << "state.dat written";
}

// Loudest 50 ms stretch of an ALSA file-sink capture, as RMS about the mean.
// Allegro writes unsigned samples into a file labelled signed, so silence is
// 0x8000 and a sample's value is its unsigned reading less that.
double loudestStretch(const std::string& wav) {
    size_t data = wav.find("data");
    if (data == std::string::npos || wav.size() < data + 8)
        return -1;
    size_t count = (wav.size() - data - 8) / 2;
    std::vector<double> samples(count);
    for (size_t i = 0; i < count; i++) {
        unsigned u = uint8_t(wav[data + 8 + 2 * i]) | uint8_t(wav[data + 9 + 2 * i]) << 8;
        samples[i] = double(u) - 32768.0;
    }
    const size_t window = 44100 * 2 / 20; // stereo frames of 50 ms
    double loudest = 0;
    for (size_t start = 0; start + window <= count; start += window) {
        double mean = 0, sq = 0;
        for (size_t i = 0; i < window; i++)
            mean += samples[start + i];
        mean /= window;
        for (size_t i = 0; i < window; i++)
            sq += (samples[start + i] - mean) * (samples[start + i] - mean);
        loudest = std::fmax(loudest, std::sqrt(sq / window));
    }
    return loudest;
}

TEST_F(GameRunTest, StartSoundIsHeardAfterStartUp) {
    double loudness[2] = {0, 0};
    for (int withSounds = 0; withSounds < 2; withSounds++) {
        SCOPED_TRACE(withSounds ? "with sound/" : "without sound/");
        if (withSounds)
            linkSounds();
        const std::string capture = dir_ + "/capture.wav";
        ASSERT_TRUE(captureSoundInto(dir_ + "/home", capture));
        startAndFocus({"HOME=" + dir_ + "/home"});
        sleepSeconds(2.5); // the start effect lasts 1.2 s; the clock is what counts
        ASSERT_EQ(quitWithEscape(game_), 0);
        loudness[withSounds] = loudestStretch(readWholeFile(capture));
        unlink(capture.c_str());
    }
    EXPECT_LT(loudness[0], 50) << "silence expected without the sound directory";
    EXPECT_GT(loudness[1], 2000) << "the start sound was not heard";
}

} // namespace
