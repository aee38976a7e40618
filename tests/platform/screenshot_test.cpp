#include "platform/screenshot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "support/game_process.h"

namespace {

class ScreenshotNamingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Allegro's file functions need the library up; no display is.
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        dir_ = makeTempDir("vorhalt-shots");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { removeTree(dir_); }
    void touch(int n) {
        char name[32];
        snprintf(name, sizeof name, "/shot%04d.bmp", n);
        FILE* f = fopen((dir_ + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    std::string next(int size = ScreenshotPathSize) {
        char buf[ScreenshotPathSize];
        if (!nextScreenshotPathIn(dir_.c_str(), buf, size))
            return "(none)";
        return std::string(buf).substr(dir_.size() + 1);
    }
    std::string dir_;
};

TEST_F(ScreenshotNamingTest, FirstFreeNameGapsFirst) {
    EXPECT_EQ(next(), "shot0000.bmp");
    for (int n = 0; n < 5; n++)
        touch(n);
    EXPECT_EQ(next(), "shot0005.bmp");
    ASSERT_EQ(unlink((dir_ + "/shot0002.bmp").c_str()), 0);
    EXPECT_EQ(next(), "shot0002.bmp");
}

TEST_F(ScreenshotNamingTest, AllTakenReusesShot9999) {
    for (int n = 0; n < 9999; n++)
        touch(n);
    EXPECT_EQ(next(), "shot9999.bmp");
    touch(9999);
    EXPECT_EQ(next(), "shot9999.bmp");
}

// The path never runs past its buffer: a name that does not fit gives none.
TEST_F(ScreenshotNamingTest, PathBoundedByBuffer) {
    int exact = int(dir_.size() + strlen("/shot0000.bmp") + 1);
    EXPECT_EQ(next(exact), "shot0000.bmp");
    EXPECT_EQ(next(exact - 1), "(none)");
    std::string longDir(600, 'd');
    char buf[ScreenshotPathSize];
    EXPECT_FALSE(nextScreenshotPathIn(longDir.c_str(), buf, sizeof buf));
    char dirWithSlash[64];
    snprintf(dirWithSlash, sizeof dirWithSlash, "%s/", dir_.c_str());
    ASSERT_TRUE(nextScreenshotPathIn(dirWithSlash, buf, sizeof buf));
    EXPECT_EQ(std::string(buf), dir_ + "/shot0000.bmp");
}

} // namespace
