// One game played on the real program from outside, as a player would: the
// title, the controls, city 1, the reveal sweep, aiming and charging, Escape
// back to the title and out. Each screen is checked in an F12 screenshot by
// where its colours lie. With VORHALT_KEEP_SHOTS set to a directory the
// screenshots are copied there, named after the screen.
// CTest labels: linux game
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "render/matrix_stack.h"
#include "support/game_process.h"
#include "support/shot_reader.h"

namespace {

const std::string ShotDir = VORHALT_BINARY_DIR;

class PlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!getenv("DISPLAY") || system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs an X display and xdotool";
        dir_ = makeTempDir("vorhalt-play");
        ASSERT_FALSE(dir_.empty());
        const std::string sound = std::string(VORHALT_SOURCE_DIR) + "/sound";
        ASSERT_EQ(symlink(sound.c_str(), (dir_ + "/sound").c_str()), 0);
    }
    void TearDown() override {
        keyUp("space");
        stopGame(game_);
        if (!dir_.empty())
            removeTree(dir_);
    }

    // Holds F12 briefly and reads the last screenshot it saved; every file it
    // saved is removed again (or kept under the given name).
    ShotPicture shoot(const char* name) {
        ShotPicture shot;
        const std::vector<std::string> made = takeScreenshots(ShotDir, 100);
        if (!made.empty()) {
            EXPECT_EQ(readShot(readWholeFile(ShotDir + "/" + made.back()), shot), "") << name;
        }
        const char* keep = getenv("VORHALT_KEEP_SHOTS");
        for (const std::string& s : made) {
            if (keep && s == made.back())
                rename((ShotDir + "/" + s).c_str(),
                       (std::string(keep) + "/" + name + ".bmp").c_str());
            else
                unlink((ShotDir + "/" + s).c_str());
        }
        EXPECT_EQ(shot.w, 640) << "no screenshot of " << name;
        if (shot.w != 640) {
            shot.w = 640, shot.h = 480;
            shot.pixels.assign(640 * 480, 0);
        }
        return shot;
    }

    // Takes screenshots until one shows what the test waits for: on a loaded
    // machine the game runs slower than real time, so a fixed wait can land
    // on the screen before. The last shot is returned either way.
    template <typename Ready>
    ShotPicture shootWhen(const char* name, Ready ready, double timeout = 8) {
        ShotPicture shot = shoot(name);
        for (double end = nowSeconds() + timeout; !ready(shot) && nowSeconds() < end;)
            shot = shoot(name);
        return shot;
    }

    std::string dir_;
    GameProcess game_;
};

// Regions on the 640x480 screen where the screens put their parts.
const struct {
    int x0, y0, x1, y1;
} HighestCityLine = {180, 45, 460, 68}, ControlsHeading = {229, 12, 411, 34},
  KeyColumn = {60, 80, 140, 420}, Banner = {270, 225, 370, 255}, ReadoutText = {200, 60, 440, 110},
  GaugeEmptyMark = {478, 395, 500, 405}, GaugeBar = {484, 270, 494, 390},
  AheadOfTheSight = {307, 228, 333, 252}; // inside the gap of the sight cross

template <typename R> int lit(const ShotPicture& s, int ramp, const R& r) {
    return s.lit(ramp, r.x0, r.y0, r.x1, r.y1);
}

TEST_F(PlayTest, TitleControlsCityAimAndBackAgain) {
    // A window, and no city reached yet (a missing file would mean city 1).
    FILE* f = fopen((dir_ + "/state.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite("\0\0\0\0\0", 1, 5, f);
    fclose(f);
    ASSERT_TRUE(startGame(game_, dir_));
    const double start = nowSeconds();
    const std::string window = findGameWindow(30);
    ASSERT_FALSE(window.empty()) << readWholeFile(game_.stderrPath);
    ASSERT_TRUE(focusGameWindow(window));

    sleepSeconds(start + 4.5 - nowSeconds()); // the title's texts come at 3 s
    ShotPicture title = shoot("1-title");
    EXPECT_GT(lit(title, ColourBlue, HighestCityLine), 0) << "no highest-city line";
    EXPECT_GT(title.litAnywhere(ColourRed), 0) << "no controls prompt";
    EXPECT_GT(title.litAnywhere(ColourGreen), 0) << "no ribbon on the title model";

    holdKey("k");
    ShotPicture controls = shootWhen(
        "2-controls", [](const ShotPicture& s) { return lit(s, ColourRed, ControlsHeading) > 0; });
    EXPECT_GT(lit(controls, ColourRed, ControlsHeading), 0);
    EXPECT_GT(lit(controls, ColourGrey, KeyColumn), 0);
    EXPECT_EQ(controls.litAnywhere(ColourBlue), 0);

    holdKey("space"); // closes the controls
    shootWhen("2-title",
              [](const ShotPicture& s) { return lit(s, ColourRed, ControlsHeading) == 0; });
    holdKey("space"); // starts a game
    const double cityStart = nowSeconds();
    sleepSeconds(0.5);
    ShotPicture banner = shootWhen(
        "3-city", [](const ShotPicture& s) { return lit(s, ColourGrey, Banner) > 0; }, 1.5);
    EXPECT_GT(lit(banner, ColourGrey, Banner), 0) << "no \"City 1\" banner";
    EXPECT_EQ(banner.litAnywhere(ColourGreen), 0) << "praise on the first city";

    sleepSeconds(cityStart + 4.5 - nowSeconds());
    ShotPicture sweep =
        shootWhen("4-sweep", [](const ShotPicture& s) { return s.litAnywhere(ColourBlue) > 0; });
    EXPECT_GT(sweep.litAnywhere(ColourBlue), 0) << "no ground during the sweep";

    sleepSeconds(cityStart + 8 - nowSeconds()); // 2 s banner, 5 s sweep
    ShotPicture aim = shootWhen(
        "5-aim", [](const ShotPicture& s) { return lit(s, ColourRed, GaugeEmptyMark) > 0; });
    EXPECT_GT(lit(aim, ColourGreen, ReadoutText), 0) << "no read-out";
    EXPECT_GT(lit(aim, ColourRed, GaugeEmptyMark), 0) << "no empty gauge";
    EXPECT_EQ(lit(aim, ColourRed, GaugeBar), 0) << "gauge charged before Space";
    EXPECT_GT(lit(aim, ColourRed, AheadOfTheSight) + lit(aim, ColourGreen, AheadOfTheSight), 0)
        << "the target is not straight ahead of the launcher";

    ASSERT_TRUE(keyDown("space"));
    sleepSeconds(0.6);
    ShotPicture charging = shoot("6-charging");
    ASSERT_TRUE(keyUp("space")); // launches
    EXPECT_GT(lit(charging, ColourRed, GaugeBar), 0) << "the gauge does not charge";

    ShotPicture flight = shootWhen(
        "7-flight", [](const ShotPicture& s) { return lit(s, ColourRed, GaugeEmptyMark) == 0; });
    EXPECT_GT(lit(flight, ColourGreen, ReadoutText), 0);
    EXPECT_EQ(lit(flight, ColourRed, GaugeEmptyMark), 0) << "still aiming";

    holdKey("Escape");
    ShotPicture back = shootWhen("8-title-again", [](const ShotPicture& s) {
        return s.litAnywhere(ColourGreen) == 0 && s.litAnywhere(ColourBlue) == 0;
    });
    EXPECT_EQ(back.litAnywhere(ColourGreen), 0) << "not the title's first frames";
    EXPECT_EQ(back.litAnywhere(ColourBlue), 0) << "not the title's first frames";

    EXPECT_EQ(quitWithEscape(game_), 0) << readWholeFile(game_.stderrPath);
    const std::string state = readWholeFile(dir_ + "/state.dat");
    ASSERT_EQ(state.size(), 5u);
    EXPECT_EQ(le32(state, 1), 1u) << "city 1 not saved as the highest reached";
}

} // namespace
