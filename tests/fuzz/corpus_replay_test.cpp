// Replays each fuzz target's committed corpus (fuzz/corpus/<target>/) through
// the same body the libFuzzer program runs, so every build checks them. A
// broken invariant aborts; an overrun of the draw target trips its guards.
// CTest labels: linux
#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_targets.h"
#include "guarded_bitmap.h"

namespace {

std::vector<uint8_t> readAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    fclose(f);
    return bytes;
}

// Every regular file of the target's corpus, through body. Returns how many.
int replay(const char* target, int (*body)(const uint8_t*, size_t)) {
    std::string dir = std::string(VORHALT_SOURCE_DIR) + "/fuzz/corpus/" + target;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return 0;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = readAll(dir + "/" + name);
        body(bytes.data(), bytes.size());
    }
    return int(names.size());
}

TEST(CorpusReplay, StateLoader) {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_TRUE(setUpStateLoaderFuzz());
    char scratch[4096];
    ASSERT_NE(getcwd(scratch, sizeof scratch), nullptr);
    EXPECT_GT(replay("state_loader", fuzzStateLoader), 0);
    unlink("state.dat");
    ASSERT_EQ(chdir(old), 0);
    rmdir(scratch);
}

TEST(CorpusReplay, MissileStep) {
    ASSERT_TRUE(setUpMissileStepFuzz());
    EXPECT_GT(replay("missile_step", fuzzMissileStep), 0);
}

struct DrawingCorpus {
    const char* name;
    int width, height;
    int (*body)(const uint8_t*, size_t);
};

TEST(CorpusReplay, Drawing) {
    const DrawingCorpus corpora[] = {
        {"glow_line", 640, 480, fuzzGlowLine},
        {"line3d_640", 640, 480, fuzzLine3D},
        {"line3d_1024", 1024, 768, fuzzLine3D},
        {"draw_text", 640, 480, fuzzDrawText},
    };
    for (const DrawingCorpus& c : corpora) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setUpDrawingFuzz(c.width, c.height)) << "needs an X display (xvfb-run)";
        EXPECT_GT(replay(c.name, c.body), 0);
    }
    tearDownDrawingFuzz();
}

// The guards themselves: a write one byte past a row, or through a line
// pointer past the last row, must be noticed.
TEST(GuardedBitmap, CatchesStrayWrites) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // Allegro may have started threads
    BITMAP* b = createGuardedBitmap(64, 8);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->w, 64);
    EXPECT_EQ(b->h, 8);
    EXPECT_TRUE(guardsIntact(b));
    b->line[7][63] = 1; // last pixel: inside
    EXPECT_TRUE(guardsIntact(b));
    EXPECT_DEATH(
        {
            b->line[3][64] = 1;
            if (!guardsIntact(b))
                abort();
        },
        "");
    EXPECT_DEATH(
        {
            b->line[8][0] = 1;
            if (!guardsIntact(b))
                abort();
        },
        "");
    destroyGuardedBitmap(b);
}

} // namespace
