// The first free shot name in a directory, watched or listed every time.
// CTest labels: linux
#include "shots/shot_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/interpose.h"
#include "support/shot_fixtures.h"
#include "support/temp_files.h"

namespace {
std::atomic<int> gDirectoryListings{0};
std::atomic<bool> gNoWatch{false};
} // namespace

// Stand-ins for C library calls of the shot names (their calls bind to these
// definitions; each goes on to the C library): listings are counted, and
// directory watches can be refused as a system without them would.
extern "C" DIR* opendir(const char* name) {
    static auto real = realCall<DIR* (*)(const char*)>("opendir");
    ++gDirectoryListings;
    return real(name);
}
extern "C" int inotify_init1(int flags) {
    static auto real = realCall<int (*)(int)>("inotify_init1");
    if (gNoWatch) {
        errno = EMFILE;
        return -1;
    }
    return real(flags);
}

namespace {

// The first free name in a scratch directory.
class NamingFixture : public ::testing::Test {
  protected:
    virtual bool watched() const { return true; }
    void SetUp() override {
        gNoWatch = !watched();
        dir_ = makeTempDir("vorhalt-shots");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        gNoWatch = false;
        removeTree(dir_);
    }
    void touch(int n) { ASSERT_TRUE(writeTextFile(dir_ + "/" + shotName(n), "")); }
    void remove(int n) { ASSERT_EQ(unlink((dir_ + "/" + shotName(n)).c_str()), 0); }
    std::string next() { return nextScreenshotPathIn(dir_).substr(dir_.size() + 1); }
    std::string dir_;
};

// With the directory watched (the game's way) and, as on a system without
// watches, listed again for every shot.
class ScreenshotNamingTest : public NamingFixture, public ::testing::WithParamInterface<bool> {
  protected:
    bool watched() const override { return GetParam(); }
};
using ScreenshotListingTest = NamingFixture;

// Changes made between shots, as a player deleting or adding files would
// make them, are seen at the next shot.
TEST_P(ScreenshotNamingTest, FirstFreeNameGapsFirst) {
    for (const char* other : {"shot", "shot000.bmp", "shot00000.bmp", "shot0000.bmp.part",
                              "xshot0000.bmp", "shot0000.BMP", "shot00a0.bmp"})
        ASSERT_TRUE(writeTextFile(dir_ + "/" + other, ""));
    EXPECT_EQ(next(), "shot0000.bmp");
    for (int n = 0; n < 5; n++)
        touch(n);
    EXPECT_EQ(next(), "shot0005.bmp");
    remove(2);
    EXPECT_EQ(next(), "shot0002.bmp");
    touch(2);
    touch(5);
    EXPECT_EQ(next(), "shot0006.bmp");
    // Anything under a shot's name takes it: the shot could not be written there.
    ASSERT_EQ(mkdir((dir_ + "/" + shotName(6)).c_str(), 0755), 0);
    EXPECT_EQ(next(), "shot0007.bmp");
    EXPECT_EQ(rename((dir_ + "/" + shotName(1)).c_str(), (dir_ + "/elsewhere.bmp").c_str()), 0);
    EXPECT_EQ(next(), "shot0001.bmp");
}

// The folder moved away or deleted and made again under its name: what it
// now holds counts, not what the old one held (whose watch lost track).
TEST_P(ScreenshotNamingTest, AFolderReplacedUnderItsNameIsReadAfresh) {
    for (int n = 0; n < 5; n++)
        touch(n);
    EXPECT_EQ(next(), "shot0005.bmp");
    const std::string old = dir_ + ".old";
    ASSERT_EQ(rename(dir_.c_str(), old.c_str()), 0);
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    touch(1);
    EXPECT_EQ(next(), "shot0000.bmp");
    touch(0);
    EXPECT_EQ(next(), "shot0002.bmp");
    removeTree(old);
    removeTree(dir_);
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    EXPECT_EQ(next(), "shot0000.bmp");
}

TEST_P(ScreenshotNamingTest, AllTakenReusesShot9999) {
    for (int n = 0; n < 9999; n++)
        touch(n);
    EXPECT_EQ(next(), "shot9999.bmp");
    touch(9999);
    EXPECT_EQ(next(), "shot9999.bmp");
    remove(4321);
    EXPECT_EQ(next(), "shot4321.bmp");
}

// The cost of a name does not grow with the shots present: the directory is
// listed once, and later changes come from its watch.
TEST_F(ScreenshotListingTest, TheDirectoryIsListedOnce) {
    for (int n = 0; n < 3000; n++)
        touch(n);
    EXPECT_EQ(next(), "shot3000.bmp");
    int listings = gDirectoryListings;
    for (int n = 3000; n < 3100; n++) {
        ASSERT_EQ(next(), shotName(n));
        touch(n);
    }
    remove(17);
    EXPECT_EQ(next(), "shot0017.bmp");
    EXPECT_EQ(gDirectoryListings, listings);
}

INSTANTIATE_TEST_SUITE_P(Watch, ScreenshotNamingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Watched" : "Unwatched");
                         });

} // namespace
