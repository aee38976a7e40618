// Shots taken through the desktop's writer: where they go, what a failure
// prints, and a recording faster than the disk.
// CTest labels: linux
#include "shots/shot_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "shots/bmp_file.h"
#include "support/game_process.h"
#include "support/interpose.h"
#include "support/shot_fixtures.h"

namespace {
std::atomic<bool> gWritesHeld{false};
// Another program that takes the name a shot is about to get, just then.
std::atomic<bool> gNameTakenFirst{false};
// A file system without hard links (FAT): link fails with EPERM.
std::atomic<bool> gNoHardLinks{false};

void takeNameFirst(const char* to) {
    if (gNameTakenFirst.exchange(false)) {
        FILE* f = fopen(to, "wb");
        fputs("theirs", f);
        fclose(f);
    }
}
} // namespace

// The calls that give a written shot its name (the writer's calls bind to
// these definitions, which go on to the C library).
extern "C" int link(const char* from, const char* to) noexcept {
    static auto real = realCall<int (*)(const char*, const char*)>("link");
    takeNameFirst(to);
    if (gNoHardLinks) {
        errno = EPERM;
        return -1;
    }
    return real(from, to);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static auto real = realCall<int (*)(const char*, const char*)>("rename");
    takeNameFirst(to);
    return real(from, to);
}

// File writes can be held back as a slow disk would (the writer's calls bind
// to this definition, which goes on to the C library).
extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = realCall<ssize_t (*)(int, const void*, size_t)>("write");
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
        gNameTakenFirst = false;
        gNoHardLinks = false;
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

// Only an 8-bit frame, the game's own kind, makes a shot: nothing is
// written or counted for a missing frame or one of another depth.
TEST_F(ScreenshotWriterTest, OnlyAnEightBitFrameMakesAShot) {
    const std::string shots = home_ + "/Pictures/Vorhalt";
    initScreenshots(ShotPlacePictures);
    const unsigned long before = screenshotsTaken();
    BITMAP* deep = create_bitmap_ex(32, 64, 48);
    ASSERT_NE(deep, nullptr);
    takeScreenshot(nullptr, pal_);
    takeScreenshot(deep, pal_);
    finishScreenshots();
    destroy_bitmap(deep);
    EXPECT_EQ(screenshotsTaken(), before);
    EXPECT_FALSE(fileExists(shots));
    shoot(5);
    finishScreenshots();
    EXPECT_EQ(markOf(shots + "/shot0000.bmp"), 5);
}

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

// With every name taken, the writer itself saves each shot as
// shot9999.bmp again, and nothing else appears.
TEST_F(ScreenshotWriterTest, AllNamesTakenRewritesShot9999) {
    const std::string shots = home_ + "/Pictures/Vorhalt";
    ASSERT_EQ(system(("mkdir -p '" + shots + "'").c_str()), 0);
    for (int n = 0; n < 10000; n++)
        ASSERT_TRUE(writeTextFile(shots + "/" + shotName(n), "old"));
    initScreenshots(ShotPlacePictures);
    for (int mark : {4, 5}) {
        shoot(mark);
        finishScreenshots();
        EXPECT_EQ(markOf(shots + "/" + shotName(9999)), mark);
    }
    EXPECT_EQ(readWholeFile(shots + "/" + shotName(0)), "old");
    EXPECT_EQ(shotFilesIn(shots).size(), 10000u);
}

// A name another program takes while the shot is being written stays
// theirs: the shot gets the next one. So too on a file system without
// hard links.
TEST_F(ScreenshotWriterTest, NameTakenMeanwhileStaysTheirs) {
    const std::string shots = home_ + "/Pictures/Vorhalt";
    for (bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
        ASSERT_EQ(system(("rm -rf '" + shots + "'").c_str()), 0);
        initScreenshots(ShotPlacePictures);
        gNoHardLinks = !hardLinks;
        shoot(1);
        finishScreenshots();
        gNameTakenFirst = true;
        shoot(2);
        finishScreenshots();
        EXPECT_EQ(markOf(shots + "/" + shotName(0)), 1);
        EXPECT_EQ(readWholeFile(shots + "/" + shotName(1)), "theirs");
        EXPECT_EQ(markOf(shots + "/" + shotName(2)), 2);
        EXPECT_EQ(shotFilesIn(shots).size(), 3u) << "a temporary file is left";
    }
}

// Temporary shots left by a killed game go at the next start; those of a
// game still running, and other files, stay.
TEST_F(ScreenshotWriterTest, LeftoversOfAKilledGameGoAtTheNextStart) {
    const std::string shots = home_ + "/Pictures/Vorhalt";
    ASSERT_EQ(system(("mkdir -p '" + shots + "'").c_str()), 0);
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string killed = "shot-" + std::to_string(gone) + ".tmp";
    const std::string earlierSelf = "shot-" + std::to_string(getpid()) + ".tmp";
    const std::string running = "shot-" + std::to_string(getppid()) + ".tmp";
    for (const std::string& name : {killed, earlierSelf, running, std::string("shot-x.tmp")})
        ASSERT_TRUE(writeTextFile(shots + "/" + name, "part"));
    initScreenshots(ShotPlacePictures);
    EXPECT_EQ(shotFilesIn(shots), (std::vector<std::string>{running, "shot-x.tmp"}));
}

} // namespace
