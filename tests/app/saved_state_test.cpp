#include "app/saved_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Each test runs in a fresh temporary working directory.
class SavedStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
        char tmpl[] = "/tmp/vorhalt-state-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        gHighestCity = 1;
    }
    void TearDown() override {
        chmod(dir_.c_str(), 0755);
        ASSERT_EQ(chdir(oldDir_), 0);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    static void writeFile(const Bytes& bytes) {
        FILE* f = fopen("state.dat", "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        fclose(f);
    }
    static Bytes readFile() {
        Bytes bytes;
        FILE* f = fopen("state.dat", "rb");
        if (!f)
            return bytes;
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes.push_back((unsigned char)c);
        fclose(f);
        return bytes;
    }
    static std::vector<std::string> dirEntries() {
        std::vector<std::string> names;
        DIR* d = opendir(".");
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
        return names;
    }
    char oldDir_[4096];
    std::string dir_;
};

struct LoadCase {
    const char* what;
    bool exists;
    Bytes bytes;
    bool fullScreen, highRes;
    int32_t city;
};

TEST_F(SavedStateTest, LoadTakesWhatTheFileCanSupply) {
    const LoadCase cases[] = {
        {"no file", false, {}, false, false, 1},
        {"empty file", true, {}, false, false, 1},
        {"flags only", true, {0x01}, true, false, 1},
        {"four bytes: flags taken, city not", true, {0x03, 9, 0, 0}, true, true, 1},
        {"full screen, city 10", true, {0x01, 0x0A, 0, 0, 0}, true, false, 10},
        {"high res in a window", true, {0x02, 7, 0, 0, 0}, false, true, 7},
        {"full screen high res", true, {0x03, 1, 0, 0, 0}, true, true, 1},
        {"flag 4 is rejected, city still taken", true, {0x04, 5, 0, 0, 0}, false, false, 5},
        {"garbage flags 0xFF", true, {0xFF, 0x34, 0x12, 0, 0}, false, false, 0x1234},
        {"little endian, all four bytes",
         true,
         {0x00, 0x78, 0x56, 0x34, 0x12},
         false,
         false,
         0x12345678},
        {"negative city taken as is", true, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}, false, false, -1},
        {"zero city taken as is", true, {0x00, 0, 0, 0, 0}, false, false, 0},
        {"bytes after the fifth ignored", true, {0x01, 3, 0, 0, 0, 0xFF, 0xFF}, true, false, 3},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("state.dat");
        if (c.exists)
            writeFile(c.bytes);
        gHighestCity = 1;
        bool fullScreen = false, highRes = false;
        loadState(fullScreen, highRes);
        EXPECT_EQ(fullScreen, c.fullScreen);
        EXPECT_EQ(highRes, c.highRes);
        EXPECT_EQ(gHighestCity, c.city);
    }
}

TEST_F(SavedStateTest, SaveWritesFiveBytesAndNothingElse) {
    struct {
        bool fullScreen, highRes;
        int32_t city;
        Bytes bytes;
    } cases[] = {
        {false, false, 1, {0x00, 1, 0, 0, 0}},
        {true, false, 10, {0x01, 0x0A, 0, 0, 0}},
        {false, true, 7, {0x02, 7, 0, 0, 0}},
        {true, true, 0x01020304, {0x03, 4, 3, 2, 1}},
        {false, false, -2, {0x00, 0xFE, 0xFF, 0xFF, 0xFF}},
    };
    writeFile(Bytes(300, 0xAA)); // a longer old file is replaced, not overwritten in part
    for (const auto& c : cases) {
        gHighestCity = c.city;
        EXPECT_TRUE(saveState(c.fullScreen, c.highRes));
        EXPECT_EQ(readFile(), c.bytes);
        EXPECT_EQ(dirEntries(), std::vector<std::string>{"state.dat"}) << "temporary file left";
        bool fullScreen = false, highRes = false;
        gHighestCity = 99;
        loadState(fullScreen, highRes);
        EXPECT_EQ(fullScreen, c.fullScreen);
        EXPECT_EQ(highRes, c.highRes);
        EXPECT_EQ(gHighestCity, c.city);
    }
}

// A write that fails (here: a file-size limit of 0, which binds root too)
// leaves the previous file as it was and no temporary file behind.
TEST_F(SavedStateTest, FailedWriteKeepsTheOldFile) {
    writeFile({0x01, 5, 0, 0, 0});
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit none = old;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    gHighestCity = 9;
    bool saved = saveState(false, false);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(), (Bytes{0x01, 5, 0, 0, 0}));
    EXPECT_EQ(dirEntries(), std::vector<std::string>{"state.dat"});
}

// state.dat being a directory makes the rename fail: the temporary file goes.
TEST_F(SavedStateTest, FailedRenameRemovesTheTemporaryFile) {
    ASSERT_EQ(mkdir("state.dat", 0755), 0);
    ASSERT_EQ(mkdir("state.dat/keep", 0755), 0);
    gHighestCity = 9;
    EXPECT_FALSE(saveState(true, false));
    EXPECT_EQ(dirEntries(), std::vector<std::string>{"state.dat"});
    bool fullScreen = false, highRes = false;
    gHighestCity = 4;
    loadState(fullScreen, highRes); // a directory reads as no file
    EXPECT_EQ(gHighestCity, 4);
}

} // namespace
