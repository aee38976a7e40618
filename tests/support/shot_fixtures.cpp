// The screenshot tests' frames, palettes and private HOME.
#include "support/shot_fixtures.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "support/temp_files.h"

// Supplies the screenshot tests with known input and a private place to write. The Allegro start
// is tried once per process and its result, failure included, is kept for later calls. The pattern
// functions compute pixels and colours from their position alone, so a test can work out the
// expected bytes again. The fixture saves the four environment variables before changing them and
// restores them after the test.
bool startAllegroWithoutDisplay() {
    static bool started = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
    return started;
}

BITMAP* patternFrame(int w, int h) {
    BITMAP* b = create_bitmap_ex(8, w, h);
    if (b)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                b->line[y][x] = uint8_t(x * 7 + y * 13 + (x * y) / 5);
    return b;
}

void patternPalette(PALETTE pal) {
    // Components stay within Allegro's 0 to 63: entry 70 gets r = 6, g = 367 & 63 = 47 and b = 57.
    for (int i = 0; i < 256; i++) {
        pal[i].r = uint8_t(i & 63);
        pal[i].g = uint8_t((i * 5 + 17) & 63);
        pal[i].b = uint8_t(63 - (i & 63));
    }
}

std::string shotName(int n) {
    char name[32];
    snprintf(name, sizeof name, "shot%04d.bmp", n);
    return name;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fwrite(text.data(), 1, text.size(), f);
    // Buffered bytes may reach the disk only at the close, so its result tells whether the write
    // worked.
    return fclose(f) == 0;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void PrivateHomeTest::SetUp() {
    dir_ = makeTempDir("vorhalt-home");
    ASSERT_FALSE(dir_.empty());
    home_ = dir_ + "/home";
    ASSERT_EQ(mkdir(home_.c_str(), 0755), 0);
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_PICTURES_DIR"}) {
        const char* old = getenv(v);
        // The value is copied before setenv can invalidate getenv's pointer; the flag tells an
        // unset variable from an empty one.
        saved_.push_back({v, old ? old : "", old != nullptr});
    }
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    unsetenv("XDG_PICTURES_DIR");
}

void PrivateHomeTest::TearDown() {
    for (const auto& s : saved_)
        s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
    saved_.clear();
    removeTree(dir_);
}
