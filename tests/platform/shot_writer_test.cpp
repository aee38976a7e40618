// Shots taken through the desktop's writer: where they go, what a failure
// prints, and a recording faster than the disk.
// CTest labels: linux
#include "platform/shot_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/bmp_file.h"
#include "support/game_process.h"
#include "support/shot_fixtures.h"

namespace {
std::atomic<bool> gWritesHeld{false};
} // namespace

// File writes can be held back as a slow disk would (the writer's calls bind
// to this definition, which goes on to the C library).
extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static auto real =
        reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    while (gWritesHeld && fd > 2)
        usleep(1000);
    return real(fd, buf, n);
}

namespace {

// Shots taken through the writer, in a private HOME (the installed game's
// place).
class ScreenshotWriterTest : public PrivateHomeTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(startAllegroWithoutDisplay());
        PrivateHomeTest::SetUp();
        patternPalette(pal_);
    }
    void TearDown() override {
        gWritesHeld = false;
        finishScreenshots();
        for (BITMAP* b : frames_)
            destroy_bitmap(b);
        PrivateHomeTest::TearDown();
    }
    // A frame marked with its number in the first pixel of its top row.
    void shoot(int mark, int w = 640, int h = 480) {
        BITMAP* b = nullptr;
        for (BITMAP* f : frames_)
            if (f->w == w)
                b = f;
        if (!b) {
            b = patternFrame(w, h);
            frames_.push_back(b);
        }
        b->line[0][0] = uint8_t(mark);
        takeScreenshot(b, pal_);
    }
    // The mark of a saved 640x480 (or other) shot; -1 when it is not a whole shot.
    int markOf(const std::string& path, int w = 640, int h = 480) {
        std::string bytes = readWholeFile(path);
        if (bytes.size() != bmpFileSize(w, h))
            return -1;
        return uint8_t(bytes[bytes.size() - size_t(w)]); // the top row is stored last
    }
    // Runs fn with stderr captured; returns what it wrote there.
    template <typename Fn> std::string captureStderr(Fn fn) {
        std::string path = dir_ + "/stderr.txt";
        fflush(stderr);
        int saved = dup(2);
        FILE* f = fopen(path.c_str(), "wb");
        dup2(fileno(f), 2);
        fn();
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        fclose(f);
        return readWholeFile(path);
    }
    std::vector<BITMAP*> frames_;
    PALETTE pal_;
};

// The pictures directory is made by the first shot; its numbering is the
// usual one, and a shot the player deletes is seen.
TEST_F(ScreenshotWriterTest, PicturesDirectoryMadeByTheFirstShot) {
    std::string shots = home_ + "/Pictures/Vorhalt";
    initScreenshots(ShotPlacePictures);
    EXPECT_FALSE(fileExists(home_ + "/Pictures")) << "made before any shot";
    std::string err = captureStderr([&] {
        for (int mark = 0; mark < 3; mark++)
            shoot(mark);
        finishScreenshots();
        ASSERT_EQ(unlink((shots + "/shot0001.bmp").c_str()), 0);
        shoot(7);
        finishScreenshots();
    });
    EXPECT_EQ(err, "");
    EXPECT_EQ(shotFilesIn(shots),
              (std::vector<std::string>{"shot0000.bmp", "shot0001.bmp", "shot0002.bmp"}));
    EXPECT_EQ(markOf(shots + "/shot0000.bmp"), 0);
    EXPECT_EQ(markOf(shots + "/shot0001.bmp"), 7);
    EXPECT_EQ(markOf(shots + "/shot0002.bmp"), 2);

    // Removed by the player while the game runs: made again by the next shot.
    ASSERT_EQ(system(("rm -r '" + home_ + "/Pictures'").c_str()), 0);
    shoot(9);
    finishScreenshots();
    EXPECT_EQ(shotFilesIn(shots), std::vector<std::string>{"shot0000.bmp"});
    EXPECT_EQ(markOf(shots + "/shot0000.bmp"), 9);
    EXPECT_FALSE(fileExists(home_ + "/.local")) << "the state directory was not needed";
}

// Pictures that cannot be made go to the state directory; with nowhere to
// go, one line on stderr, once.
TEST_F(ScreenshotWriterTest, FallsBackToTheStateDirectoryThenReportsOnce) {
    ASSERT_TRUE(writeTextFile(home_ + "/Pictures", "")); // a file: no directory can be made there
    initScreenshots(ShotPlacePictures);
    std::string err = captureStderr([&] {
        shoot(1);
        shoot(2);
        finishScreenshots();
    });
    EXPECT_EQ(err, "");
    std::string state = home_ + "/.local/state/vorhalt";
    EXPECT_EQ(markOf(state + "/shot0000.bmp"), 1);
    EXPECT_EQ(markOf(state + "/shot0001.bmp"), 2);

    std::string blocked = dir_ + "/blocked";
    ASSERT_TRUE(writeTextFile(blocked, ""));
    setenv("XDG_STATE_HOME", blocked.c_str(), 1);
    initScreenshots(ShotPlacePictures);
    err = captureStderr([&] {
        for (int mark = 0; mark < 3; mark++)
            shoot(mark);
        finishScreenshots();
    });
    EXPECT_EQ(err.rfind("vorhalt: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(home_ + "/Pictures/Vorhalt"), std::string::npos) << err;
}

// A recording faster than the disk: the game waits once 64 MB of frames are
// queued, drops none, and every frame reaches its file in order.
TEST_F(ScreenshotWriterTest, FullQueueWaitsAndKeepsEveryFrame) {
    initScreenshots(ShotPlacePictures);
    constexpr int Frames = 100;
    const size_t frameBytes = bmpFileSize(1024, 768);
    const int fits = int((size_t(64) << 20) / frameBytes);
    ASSERT_LT(fits, Frames);
    std::atomic<int> taken{0};
    gWritesHeld = true;
    std::thread game([&] {
        for (int mark = 0; mark < Frames; mark++) {
            shoot(mark, 1024, 768);
            ++taken;
        }
    });
    double deadline = nowSeconds() + 60;
    while (taken < fits && nowSeconds() < deadline)
        sleepSeconds(0.01);
    sleepSeconds(0.3); // time for frames past the bound to be taken, were it not kept
    EXPECT_EQ(taken, fits) << "frames queued while the writer was held";
    gWritesHeld = false;
    game.join();
    finishScreenshots();
    std::string shots = home_ + "/Pictures/Vorhalt";
    ASSERT_EQ(shotFilesIn(shots).size(), size_t(Frames));
    for (int mark = 0; mark < Frames; mark++)
        EXPECT_EQ(markOf(shots + "/" + shotName(mark), 1024, 768), mark);
}

} // namespace
