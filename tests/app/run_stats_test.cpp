// The optional pass counts behind VORHALT_STATS: the line is rewritten in
// place after every pass, the measurement variant writes it, and the
// players' executable ignores the variable.
// CTest labels: linux game
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/main_loop.h"
#include "app/run_stats.h"
#include "shots/shot_writer.h"
#include "support/game_process.h"

namespace {

struct StatsLine {
    unsigned passes = 0, drawn = 0;
    double seconds = -1;
    unsigned long shots = 0;
};

// Parses the file; false unless it holds exactly one line of four numbers.
bool readStats(const std::string& path, StatsLine& out) {
    std::string text = readWholeFile(path);
    char rest = 0;
    int n = sscanf(text.c_str(), "%u %u %lf %lu%c", &out.passes, &out.drawn, &out.seconds,
                   &out.shots, &rest);
    return n == 5 && rest == '\n' && text.find('\n') == text.size() - 1;
}

class RunStatsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = makeTempDir("vorhalt-stats");
        ASSERT_FALSE(dir_.empty());
        path_ = dir_ + "/stats.txt";
    }
    void TearDown() override {
        closeRunStats();
        unsetenv("VORHALT_STATS");
        removeTree(dir_);
    }
    std::string dir_, path_;
};

TEST_F(RunStatsTest, OffWithoutTheVariable) {
    unsetenv("VORHALT_STATS");
    EXPECT_FALSE(openRunStats());
    setenv("VORHALT_STATS", "", 1);
    EXPECT_FALSE(openRunStats());
    recordPass(true); // harmless when off
}

TEST_F(RunStatsTest, EachPassRewritesTheOneLine) {
    setenv("VORHALT_STATS", path_.c_str(), 1);
    ASSERT_TRUE(openRunStats());
    StatsLine line;
    gFrameCounter = 4000000000u; // widest count first: a shorter line must not leave a tail
    recordPass(true);
    ASSERT_TRUE(readStats(path_, line));
    EXPECT_EQ(line.passes, 4000000000u);

    gFrameCounter = 7;
    recordPass(false);
    gFrameCounter = 8;
    recordPass(true);
    ASSERT_TRUE(readStats(path_, line)) << readWholeFile(path_);
    EXPECT_EQ(line.passes, 8u);
    EXPECT_EQ(line.drawn, 2u) << "drawn counts the passes that drew";
    EXPECT_GE(line.seconds, 0.0);
    EXPECT_EQ(line.shots, screenshotsTaken());
}

TEST_F(RunStatsTest, UnwritablePathLeavesTheGameRunning) {
    setenv("VORHALT_STATS", (dir_ + "/no/such/dir/stats.txt").c_str(), 1);
    EXPECT_FALSE(openRunStats());
    recordPass(true);
}

TEST_F(RunStatsTest, TheMeasurementVariantCountsItsPasses) {
    GameProcess game;
    game.binary = std::string(VORHALT_BINARY_DIR) + "/vorhalt_measure";
    ASSERT_TRUE(startGame(game, dir_, {"VORHALT_STATS=stats.txt"}));
    std::string window = findGameWindow(30);
    ASSERT_FALSE(window.empty()) << readWholeFile(game.stderrPath);
    StatsLine line;
    double deadline = nowSeconds() + 20;
    while (nowSeconds() < deadline && !(readStats(path_, line) && line.passes >= 50))
        sleepSeconds(0.1);
    stopGame(game);
    ASSERT_TRUE(readStats(path_, line)) << readWholeFile(path_);
    EXPECT_GE(line.passes, 50u);
    EXPECT_GT(line.seconds, 0.0);
    EXPECT_GE(line.drawn, 1u);
    EXPECT_LE(line.drawn, line.passes);
}

TEST_F(RunStatsTest, ThePlayersGameIgnoresTheVariable) {
    GameProcess game;
    ASSERT_TRUE(startGame(game, dir_, {"VORHALT_STATS=stats.txt"}));
    ASSERT_FALSE(findGameWindow(30).empty()) << readWholeFile(game.stderrPath);
    sleepSeconds(1.0); // the measurement variant creates it before its first pass
    stopGame(game);
    EXPECT_EQ(access(path_.c_str(), F_OK), -1) << "vorhalt wrote " << path_;
}

} // namespace
