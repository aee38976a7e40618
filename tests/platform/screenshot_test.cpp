#include "platform/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/display.h"
#include "support/game_process.h"

namespace {
std::atomic<int> gDirectoryListings{0};
std::atomic<bool> gNoWatch{false};
std::atomic<bool> gWritesHeld{false};
} // namespace

// Stand-ins for C library calls of the screenshot writer (its calls bind to
// these definitions; each goes on to the C library): listings are counted,
// directory watches can be refused as a system without them would, and
// file writes can be held back as a slow disk would.
extern "C" DIR* opendir(const char* name) {
    static auto real = reinterpret_cast<DIR* (*)(const char*)>(dlsym(RTLD_NEXT, "opendir"));
    ++gDirectoryListings;
    return real(name);
}
extern "C" int inotify_init1(int flags) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "inotify_init1"));
    if (gNoWatch) {
        errno = EMFILE;
        return -1;
    }
    return real(flags);
}
extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static auto real =
        reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    while (gWritesHeld && fd > 2)
        usleep(1000);
    return real(fd, buf, n);
}

namespace {

std::string shotName(int n) {
    char name[32];
    snprintf(name, sizeof name, "shot%04d.bmp", n);
    return name;
}

bool touchFile(const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    return f && fclose(f) == 0;
}

bool writeFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fwrite(text.data(), 1, text.size(), f);
    return fclose(f) == 0;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Allegro's file and bitmap functions need the library up; no display is.
void startAllegro() {
    static bool started = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
    ASSERT_TRUE(started);
}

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
    void touch(int n) { ASSERT_TRUE(touchFile(dir_ + "/" + shotName(n))); }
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
        ASSERT_TRUE(touchFile(dir_ + "/" + other));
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

// A frame whose pixels take every value, rows and columns told apart.
BITMAP* patternFrame(int w, int h) {
    BITMAP* b = create_bitmap_ex(8, w, h);
    if (b)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                b->line[y][x] = uint8_t(x * 7 + y * 13 + (x * y) / 5);
    return b;
}

void patternPalette(PALETTE pal) {
    for (int i = 0; i < 256; i++) {
        pal[i].r = uint8_t(i & 63);
        pal[i].g = uint8_t((i * 5 + 17) & 63);
        pal[i].b = uint8_t(63 - (i & 63));
    }
}

// The game's own BMP writing gives exactly the bytes of Allegro's writer.
TEST(ScreenshotBmpTest, SameBytesAsAllegrosWriter) {
    startAllegro();
    std::string dir = makeTempDir("vorhalt-bmp");
    PALETTE pal;
    patternPalette(pal);
    const struct {
        int w, h;
    } sizes[] = {{640, 480}, {1024, 768}, {37, 5}}; // the last pads its rows
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        BITMAP* frame = patternFrame(size.w, size.h);
        ASSERT_NE(frame, nullptr);
        std::string path = dir + "/allegro.bmp";
        ASSERT_EQ(save_bmp(path.c_str(), frame, pal), 0);
        std::string expected = readWholeFile(path);
        std::string ours(bmpFileSize(size.w, size.h), '\xAA');
        copyBmpRows(frame, reinterpret_cast<unsigned char*>(&ours[0]));
        writeBmpHeader(size.w, size.h, pal, reinterpret_cast<unsigned char*>(&ours[0]));
        ASSERT_EQ(ours.size(), expected.size());
        EXPECT_TRUE(ours == expected)
            << "first difference at byte "
            << std::mismatch(ours.begin(), ours.end(), expected.begin()).first - ours.begin();
        destroy_bitmap(frame);
    }
    removeTree(dir);
}

// Shots taken through the writer, in a private HOME (the installed game's
// place) or beside this test program.
class ScreenshotWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startAllegro();
        dir_ = makeTempDir("vorhalt-writer");
        ASSERT_FALSE(dir_.empty());
        home_ = dir_ + "/home";
        ASSERT_EQ(mkdir(home_.c_str(), 0755), 0);
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_PICTURES_DIR"}) {
            const char* old = getenv(v);
            saved_.push_back({v, old ? old : "", old != nullptr});
        }
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_STATE_HOME");
        unsetenv("XDG_PICTURES_DIR");
        patternPalette(pal_);
    }
    void TearDown() override {
        gWritesHeld = false;
        finishScreenshots();
        gDrawTarget = nullptr;
        for (BITMAP* b : frames_)
            destroy_bitmap(b);
        for (const auto& s : saved_)
            s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
        removeTree(dir_);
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
        gDrawTarget = b;
        takeScreenshot(pal_);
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
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
    std::vector<BITMAP*> frames_;
    std::string dir_, home_;
    PALETTE pal_;
};

// Where an installed game's shots go: the pictures directory the player's
// user-dirs.dirs names (read as xdg-user-dirs reads it), else ~/Pictures,
// then the state directory.
TEST_F(ScreenshotWriterTest, InstalledGameDirectoryTable) {
    const struct {
        const char* userDirs; // nullptr: no user-dirs.dirs
        const char* configHome;
        const char* stateHome;
        std::vector<std::string> expected; // "~" is HOME
    } cases[] = {
        {nullptr, nullptr, nullptr, {"~/Pictures/Vorhalt", "~/.local/state/vorhalt"}},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         nullptr,
         nullptr,
         {"~/Bilder/Vorhalt", "~/.local/state/vorhalt"}},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "  XDG_PICTURES_DIR = \"/srv/photo\\\"s/\"\n",
         nullptr,
         nullptr,
         {"/srv/photo\"s/Vorhalt", "~/.local/state/vorhalt"}},
        // Invalid values are skipped: relative, bare $HOME, unquoted, commented.
        {"XDG_PICTURES_DIR=\"Pictures\"\nXDG_PICTURES_DIR=\"$HOME\"\n"
         "XDG_PICTURES_DIR=$HOME/Pics\n#XDG_PICTURES_DIR=\"/x\"\nXDG_PICTURES_DIRS=\"/y\"\n",
         nullptr,
         nullptr,
         {"~/Pictures/Vorhalt", "~/.local/state/vorhalt"}},
        // The last valid line wins; the file is found through XDG_CONFIG_HOME.
        {"XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\nXDG_PICTURES_DIR=\"c\"\n",
         "~/conf",
         "/var/tmp/st/",
         {"~/b/Vorhalt", "/var/tmp/st/vorhalt"}},
        // Relative base directories are ignored, as the XDG rules say.
        {nullptr, "conf", "state", {"~/Pictures/Vorhalt", "~/.local/state/vorhalt"}},
    };
    auto expand = [&](const std::string& s) { return s[0] == '~' ? home_ + s.substr(1) : s; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userDirs ? c.userDirs : "(no user-dirs.dirs)");
        std::string config = home_ + "/.config";
        if (c.configHome) {
            setenv("XDG_CONFIG_HOME", expand(c.configHome).c_str(), 1);
            if (c.configHome[0] == '~')
                config = expand(c.configHome);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        c.stateHome ? setenv("XDG_STATE_HOME", c.stateHome, 1) : unsetenv("XDG_STATE_HOME");
        mkdir(config.c_str(), 0755);
        std::string file = config + "/user-dirs.dirs";
        unlink(file.c_str());
        if (c.userDirs) {
            ASSERT_TRUE(writeFile(file, c.userDirs));
        }
        std::vector<std::string> expected;
        for (const std::string& e : c.expected)
            expected.push_back(expand(e));
        EXPECT_EQ(picturesScreenshotDirs(), expected);
        unlink(file.c_str());
    }
    unsetenv("XDG_STATE_HOME");

    // XDG_PICTURES_DIR in the environment counts where the file names none,
    // as xdg-user-dir reads it; a relative one is ignored.
    const struct {
        const char* userDirs;
        const char* environment;
        const char* expected;
    } fromEnvironment[] = {
        {nullptr, "/env/pics/", "/env/pics/Vorhalt"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/env/pics", "~/Bilder/Vorhalt"},
        {nullptr, "pics", "~/Pictures/Vorhalt"},
    };
    const std::string file = home_ + "/.config/user-dirs.dirs";
    for (const auto& c : fromEnvironment) {
        SCOPED_TRACE(c.environment);
        unlink(file.c_str());
        if (c.userDirs) {
            ASSERT_TRUE(writeFile(file, c.userDirs));
        }
        setenv("XDG_PICTURES_DIR", c.environment, 1);
        std::vector<std::string> expected = {expand(c.expected), home_ + "/.local/state/vorhalt"};
        EXPECT_EQ(picturesScreenshotDirs(), expected);
    }
    unlink(file.c_str());
    unsetenv("XDG_PICTURES_DIR");

    unsetenv("HOME");
    EXPECT_TRUE(picturesScreenshotDirs().empty()) << "no HOME, no state directory";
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
    ASSERT_TRUE(touchFile(home_ + "/Pictures")); // a file: no directory can be made there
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
    ASSERT_TRUE(touchFile(blocked));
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
