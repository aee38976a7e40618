// Screenshots that cannot be saved: a disk that fills up in the middle of the
// file (a file size limit with SIGXFSZ ignored, so writes fail with EFBIG as
// they fail with ENOSPC on a full disk) and a directory that refuses new
// files. Neither may crash or stall the game, and a failed shot leaves no
// file behind. Screenshots go beside the
// executable, so the test copies this program into a scratch directory and
// runs the copy, which takes the shots and exits.
// CTest labels: linux
#include "platform/exit_now.h"
#include "shots/shot_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/allegro_env.h"
#include "support/interpose.h"
#include "support/game_process.h"
#include "support/temp_files.h"

namespace {
std::atomic<bool> gCountWrites{false};
std::atomic<int> gWrites{0};
} // namespace

// Counts the write calls of a save (the game's and Allegro's calls bind to
// this definition); every call goes on to the C library.
extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = realCall<ssize_t (*)(int, const void*, size_t)>("write");
    if (gCountWrites)
        ++gWrites;
    return real(fd, buf, n);
}

namespace {

const char* const ChildVariable = "VORHALT_SCREENSHOT_FAULT_CHILD";
constexpr long FullShotSize = 1078 + 640 * 480; // 8-bit BMP of a 640x480 frame
constexpr rlim_t Limit = 20000;

// Write calls allowed for one failing save: the partial write and the one
// that fails, with room to spare. Retrying after the failure costs one call
// per byte left, hundreds of thousands.
constexpr int WritesPerFailedShot = 16;

// The directory the copy runs from, where its shots go.
std::string exeDir() {
    std::string exe = readWholeFile("/proc/self/cmdline");
    exe = exe.substr(0, exe.find('\0'));
    return exe.substr(0, exe.rfind('/'));
}

// In the copy: two shots under the size limit, then one after the limit is
// lifted again; exit 0 once all three are written (or failed), 5 if the
// failing saves kept on writing, 6 if they left a file behind.
int takeShotsInChild() {
    const char* mode = getenv(ChildVariable);
    if (!mode)
        return 0;
    if (!openTestWindow(640, 480))
        exitNow(3);
    BITMAP* frame = createTestBitmap(640, 480);
    if (!frame)
        exitNow(4);
    for (int y = 0; y < 480; ++y)
        frame->line[y][y] = 63;
    PALETTE pal;
    for (int i = 0; i < 256; ++i)
        pal[i].r = pal[i].g = pal[i].b = i & 63;
    if (strcmp(mode, "limit") == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit r;
        getrlimit(RLIMIT_FSIZE, &r);
        rlimit small{Limit, r.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        gCountWrites = true;
        takeScreenshot(frame, pal);
        takeScreenshot(frame, pal);
        finishScreenshots();
        gCountWrites = false;
        setrlimit(RLIMIT_FSIZE, &r);
        if (gWrites > 2 * WritesPerFailedShot)
            exitNow(5);
        // Nothing of the failed shots is left, not even under another name
        // (the next shot would take that name over).
        if (shotFilesIn(exeDir()).size() != 0)
            exitNow(6);
        takeScreenshot(frame, pal);
    } else {
        takeScreenshot(frame, pal);
    }
    finishScreenshots();
    exitNow(0);
}
const int childRan = takeShotsInChild();

bool copyFile(const std::string& from, const std::string& to) {
    std::string bytes = readWholeFile(from);
    FILE* f = fopen(to.c_str(), "wb");
    if (!f || bytes.empty())
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok && chmod(to.c_str(), 0755) == 0;
}

long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

class ScreenshotFaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)childRan;
        dir_ = makeTempDir("vorhalt-shot-faults");
        ASSERT_FALSE(dir_.empty());
        ASSERT_TRUE(copyFile("/proc/self/exe", dir_ + "/shooter"));
    }
    void TearDown() override {
        setImmutable(dir_, false);
        chmod(dir_.c_str(), 0755);
        removeTree(dir_);
        unlink(errPath().c_str());
    }
    // The copy's stderr, outside its directory, which may refuse new files.
    std::string errPath() const { return dir_ + ".stderr"; }
    // Runs the copy; its exit status, or -1 when it crashed or stalled.
    int runChild(const char* mode) {
        pid_t pid = fork();
        if (pid == 0) {
            setenv(ChildVariable, mode, 1);
            int err = open(errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(err, 2) < 0)
                exitNow(126);
            std::string exe = dir_ + "/shooter";
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            exitNow(127);
        }
        // Generous: three screenshots take milliseconds; only a stall
        // comes near this.
        double deadline = nowSeconds() + 60;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (nowSeconds() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "screenshots stalled";
                return -1;
            }
            sleepSeconds(0.02);
        }
        if (WIFSIGNALED(status))
            ADD_FAILURE() << "died by signal " << WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string shot(int n) {
        char name[32];
        snprintf(name, sizeof name, "/shot%04d.bmp", n);
        return dir_ + name;
    }
    std::string dir_;
};

// A save cut short is removed and its name stays free: a full disk does not
// use up the names. The failure is reported once.
TEST_F(ScreenshotFaultTest, FullDiskRemovesTheShotAndKeepsItsName) {
    ASSERT_EQ(runChild("limit"), 0) << "5: a failed save went on writing, 6: it left a file";
    EXPECT_EQ(fileSize(shot(0)), FullShotSize);
    EXPECT_EQ(fileSize(shot(1)), -1);
    EXPECT_EQ(shotFilesIn(dir_), std::vector<std::string>{"shot0000.bmp"}) << "a part is left";
    std::string err = readWholeFile(errPath());
    EXPECT_EQ(err.rfind("vorhalt: ", 0), 0u) << err;
    EXPECT_NE(err.find(strerror(EFBIG)), std::string::npos) << "not the real cause: " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(ScreenshotFaultTest, UnwritableDirectoryCostsOnlyTheShot) {
    if (geteuid() == 0) {
        if (!setImmutable(dir_, true))
            GTEST_SKIP() << "root, and the file system has no immutable flag";
    } else {
        ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    }
    EXPECT_EQ(runChild("plain"), 0);
    EXPECT_EQ(fileSize(shot(0)), -1);
    EXPECT_EQ(shotFilesIn(dir_), std::vector<std::string>{});
    const std::string err = readWholeFile(errPath());
    EXPECT_EQ(err.rfind("vorhalt: screenshot not saved", 0), 0u) << err;
    EXPECT_NE(err.find(strerror(geteuid() == 0 ? EPERM : EACCES)), std::string::npos) << err;
}

} // namespace
