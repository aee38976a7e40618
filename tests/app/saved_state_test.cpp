// state.dat's five bytes: what a load takes from a file, how a save replaces it.
// CTest labels: linux
#include "app/saved_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/exit_now.h"
#include "support/game_process.h"
#include "support/state_dir.h"

namespace {

using Bytes = std::vector<unsigned char>;

class SavedStateTest : public StateDirTest {
  protected:
    void SetUp() override {
        StateDirTest::SetUp();
        gHighestCity = 1;
    }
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
        // The title then reads "Highest city reached: -2147483648"; the first
        // city played raises it, and until then it is saved back as it is.
        {"lowest city taken as is", true, {0x00, 0, 0, 0, 0x80}, false, false, INT32_MIN},
        {"zero city taken as is", true, {0x00, 0, 0, 0, 0}, false, false, 0},
        {"bytes after the fifth ignored", true, {0x01, 3, 0, 0, 0, 0xFF, 0xFF}, true, false, 3},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("state.dat");
        if (c.exists)
            writeState(c.bytes);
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
        {false, false, INT32_MIN, {0x00, 0, 0, 0, 0x80}},
    };
    writeState(Bytes(300, 0xAA)); // a longer old file is replaced, not overwritten in part
    for (const auto& c : cases) {
        gHighestCity = c.city;
        EXPECT_TRUE(saveState(c.fullScreen, c.highRes));
        EXPECT_EQ(readState(), c.bytes);
        EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"}) << "temporary file left";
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
    writeState({0x01, 5, 0, 0, 0});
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
    EXPECT_EQ(readState(), (Bytes{0x01, 5, 0, 0, 0}));
    EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"});
}

// state.dat being a directory makes the rename fail: the temporary file goes.
TEST_F(SavedStateTest, FailedRenameRemovesTheTemporaryFile) {
    ASSERT_EQ(mkdir("state.dat", 0755), 0);
    ASSERT_EQ(mkdir("state.dat/keep", 0755), 0);
    gHighestCity = 9;
    EXPECT_FALSE(saveState(true, false));
    EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"});
    bool fullScreen = false, highRes = false;
    gHighestCity = 4;
    loadState(fullScreen, highRes); // a directory reads as no file
    EXPECT_EQ(gHighestCity, 4);
}

// Runs body in a child process, as the unprivileged user nobody when the
// test runs as root, so that permissions bind; returns its exit status, or
// -1 when it did not finish within ten seconds (a hang).
int inChild(const std::function<int()>& body, bool asNobody) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0))
            exitNow(100);
        exitNow(body());
    }
    double deadline = nowSeconds() + 10;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (nowSeconds() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        sleepSeconds(0.01);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Saves flags 3 and city 9; exit status 0 when saveState reported success.
int saveNine() {
    gHighestCity = 9;
    return saveState(true, true) ? 0 : 1;
}

// Writing through a link replaces the file the link names, beside it, and
// keeps the link; loading reads through it.
TEST_F(SavedStateTest, SymbolicLinkIsWrittenThrough) {
    ASSERT_EQ(mkdir("real", 0755), 0);
    ASSERT_EQ(mkdir("links", 0755), 0);
    const std::string absolute = dir_ + "/real/b.dat";
    struct {
        const char* what;
        std::string link;   // what the link holds
        std::string target; // the file it finally names, from the working directory
        bool exists;
    } cases[] = {
        {"relative", "real/a.dat", "real/a.dat", true},
        {"absolute", absolute, "real/b.dat", true},
        {"through a second link", "links/c", "real/c.dat", true},
        {"dangling: the target is created", "real/d.dat", "real/d.dat", false},
    };
    ASSERT_EQ(symlink("../real/c.dat", "links/c"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("state.dat");
        ASSERT_EQ(symlink(c.link.c_str(), "state.dat"), 0);
        if (c.exists) {
            FILE* f = fopen(c.target.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            fwrite("\x01\x05\x00\x00\x00", 1, 5, f);
            fclose(f);
            bool fullScreen = false, highRes = false;
            gHighestCity = 1;
            loadState(fullScreen, highRes);
            EXPECT_TRUE(fullScreen);
            EXPECT_EQ(gHighestCity, 5);
        }
        EXPECT_EQ(saveNine(), 0);
        struct stat st;
        ASSERT_EQ(lstat("state.dat", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
        EXPECT_EQ(readWholeFile(c.target), std::string("\x03\x09\x00\x00\x00", 5));
    }
    std::vector<std::string> names = entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"links", "real", "state.dat"}));
    names = entries("real");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.dat", "c.dat", "d.dat"}))
        << "temporary file left beside the target";
}

// A FIFO, a socket, a device or a directory is neither read (a FIFO would
// block the start for ever) nor replaced.
TEST_F(SavedStateTest, AnythingButARegularFileIsLeftAlone) {
    struct {
        const char* what;
        std::function<bool()> make;
        mode_t type;
    } cases[] = {
        {"FIFO", [] { return mkfifo("state.dat", 0644) == 0; }, S_IFIFO},
        {"socket",
         [] {
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             snprintf(addr.sun_path, sizeof addr.sun_path, "state.dat");
             bool ok = bind(fd, (sockaddr*)&addr, sizeof addr) == 0;
             close(fd);
             return ok;
         },
         S_IFSOCK},
        {"link to a device", [] { return symlink("/dev/zero", "state.dat") == 0; }, S_IFCHR},
        {"directory", [] { return mkdir("state.dat", 0755) == 0; }, S_IFDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system("rm -rf state.dat"), 0);
        ASSERT_TRUE(c.make());
        const int loaded = inChild(
            [] {
                bool fullScreen = false, highRes = false;
                gHighestCity = 1;
                loadState(fullScreen, highRes);
                return !fullScreen && !highRes && gHighestCity == 1 ? 0 : 1;
            },
            false);
        EXPECT_EQ(loaded, 0) << "start-up hung or took something from it";
        EXPECT_EQ(inChild(saveNine, false), 1);
        struct stat st;
        ASSERT_EQ(stat("state.dat", &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"});
    }
}

// What the player may and may not write, seen by the player (as nobody when
// the test runs as root, whom no permission bit stops).
TEST_F(SavedStateTest, PermissionsOfTheFileAndItsDirectoryAreRespected) {
    const bool root = geteuid() == 0;
    const std::string old("\x01\x05\x00\x00\x00", 5), fresh("\x03\x09\x00\x00\x00", 5);
    struct {
        const char* what;
        mode_t fileMode, dirMode;
        bool playerOwnsFile;
        bool saved, sameInode;
    } cases[] = {
        {"read-only file: left alone", 0444, 0777, false, false, true},
        {"file without any permission: left alone", 0000, 0777, false, false, true},
        // Unread at the start, so the game would write its defaults over it.
        {"file the player may write but not read: left alone", 0200, 0777, true, false, true},
        {"private file: replaced, still private", 0600, 0777, true, true, false},
        {"read-only directory: rewritten in place", 0640, 0555, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        chmod(".", 0755);
        unlink("state.dat");
        writeState(Bytes(old.begin(), old.end()));
        if (root && c.playerOwnsFile) {
            ASSERT_EQ(chown("state.dat", 65534, 65534), 0);
        }
        ASSERT_EQ(chmod("state.dat", c.fileMode), 0);
        ASSERT_EQ(chmod(".", c.dirMode), 0);
        struct stat before;
        ASSERT_EQ(stat("state.dat", &before), 0);
        EXPECT_EQ(inChild(saveNine, root), c.saved ? 0 : 1);
        chmod(".", 0755);
        struct stat after;
        ASSERT_EQ(stat("state.dat", &after), 0);
        EXPECT_EQ(readWholeFile("state.dat"), c.saved ? fresh : old);
        EXPECT_EQ(after.st_mode & 07777, c.fileMode) << "permission bits changed";
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_ino == before.st_ino, c.sameInode);
        EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"});
    }
}

// A state.dat with a second name (a hard link) keeps sharing its contents
// with it: both names read the new state, an older longer file cut to its
// five bytes.
TEST_F(SavedStateTest, HardLinkedFileKeepsBothNamesTheSame) {
    for (size_t oldSize : {size_t(5), size_t(9)}) {
        SCOPED_TRACE(testing::Message() << "old file of " << oldSize << " bytes");
        unlink("state.dat");
        unlink("other.dat");
        writeState(Bytes(oldSize, 0x01));
        ASSERT_EQ(link("state.dat", "other.dat"), 0);
        EXPECT_EQ(saveNine(), 0);
        const std::string fresh("\x03\x09\x00\x00\x00", 5);
        EXPECT_EQ(readWholeFile("state.dat"), fresh);
        EXPECT_EQ(readWholeFile("other.dat"), fresh);
        struct stat st;
        ASSERT_EQ(stat("state.dat", &st), 0);
        EXPECT_EQ(st.st_nlink, 2u);
        EXPECT_EQ(entries().size(), 2u) << "temporary file left";
    }
}

// Root may write a read-only file: it is replaced and stays read-only.
TEST_F(SavedStateTest, RootReplacesAReadOnlyFileAndKeepsItReadOnly) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    writeState({0x01, 5, 0, 0, 0});
    ASSERT_EQ(chmod("state.dat", 0444), 0);
    gHighestCity = 9;
    EXPECT_TRUE(saveState(true, true));
    struct stat st;
    ASSERT_EQ(stat("state.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(readState(), (Bytes{0x03, 9, 0, 0, 0}));
}

} // namespace
