// Fault injection for saving state.dat: every system call of a save can fail,
// come up short or be the last thing the process does (SIGKILL just before or
// just after it), the file size limit can stop the write, and the directory
// can refuse new files. state.dat must always hold the old or the new five
// bytes afterwards, never a torn or empty file.
//
// The calls are intercepted by defining open, write, fsync, close, rename and
// unlink in this test program: the linker binds the game's calls to these,
// which pass every call on to the C library unless a fault is armed.
// CTest labels: linux
#include "app/saved_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/interpose.h"
#include "platform/exit_now.h"
#include "support/interpose.h"
#include "support/state_dir.h"
#include "support/temp_files.h"

namespace {

enum class Fault { None, Fail, ShortWrite, KillBefore, KillAfter };

struct Plan {
    bool armed = false;
    Fault fault = Fault::None;
    int at = 0; // 1-based number of the call the fault hits
    int failErrno = EIO;
    int calls = 0;
    std::vector<std::string> seen;
    // Each call with what it worked on: the file descriptor, the path (for a
    // rename the old name; to is the new one).
    struct Call {
        std::string name;
        int fd;
        std::string path, to;
    };
    std::vector<Call> log;
};
Plan gPlan;

// Counts one call; true when it is the one to fail (errno is then set).
template <typename Real> auto intercepted(const char* name, Real real) -> decltype(real()) {
    if (!gPlan.armed)
        return real();
    gPlan.seen.push_back(name);
    if (++gPlan.calls != gPlan.at)
        return real();
    switch (gPlan.fault) {
    case Fault::Fail:
        errno = gPlan.failErrno;
        return -1;
    case Fault::KillBefore:
        kill(getpid(), SIGKILL);
        break;
    case Fault::KillAfter: {
        auto r = real();
        kill(getpid(), SIGKILL);
        return r;
    }
    default:
        break;
    }
    return real();
}

void logCall(const char* name, int fd, const char* path = "", const char* to = "") {
    if (gPlan.armed)
        gPlan.log.push_back({name, fd, path, to});
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    static auto real = realCall<int (*)(const char*, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = openMode(flags, args);
    va_end(args);
    int fd = intercepted("open", [&] { return real(path, flags, mode); });
    logCall("open", fd, path);
    return fd;
}

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = realCall<ssize_t (*)(int, const void*, size_t)>("write");
    logCall("write", fd);
    if (gPlan.armed && gPlan.fault == Fault::ShortWrite && gPlan.calls + 1 == gPlan.at) {
        gPlan.seen.push_back("write");
        ++gPlan.calls;
        return real(fd, buf, n > 1 ? 1 : n); // a write may always come up short
    }
    return intercepted("write", [&] { return real(fd, buf, n); });
}

extern "C" int fsync(int fd) {
    static auto real = realCall<int (*)(int)>("fsync");
    logCall("fsync", fd);
    return intercepted("fsync", [&] { return real(fd); });
}

extern "C" int close(int fd) {
    static auto real = realCall<int (*)(int)>("close");
    logCall("close", fd);
    return intercepted("close", [&] { return real(fd); });
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static auto real = realCall<int (*)(const char*, const char*)>("rename");
    logCall("rename", -1, from, to);
    return intercepted("rename", [&] { return real(from, to); });
}

extern "C" int unlink(const char* path) noexcept {
    static auto real = realCall<int (*)(const char*)>("unlink");
    return intercepted("unlink", [&] { return real(path); });
}

namespace {

using Bytes = std::vector<unsigned char>;
const Bytes OldState = {0x01, 5, 0, 0, 0}; // full screen, city 5
const Bytes NewState = {0x03, 9, 0, 0, 0}; // what every save below writes

class SavedStateFaultTest : public StateDirTest {
  protected:
    void SetUp() override {
        StateDirTest::SetUp();
        gPlan = Plan();
    }
    void TearDown() override {
        gPlan = Plan();
        setImmutable(false);
        StateDirTest::TearDown();
    }

    // An empty directory but for the old state.dat (killed saves leave
    // their temporary files behind).
    static void writeOld(const Bytes& old = OldState) {
        for (const std::string& name : entries())
            unlink(name.c_str());
        writeState(old);
    }
    static bool save() {
        gHighestCity = 9;
        return saveState(true, true);
    }
    // The calls one undisturbed save makes.
    static std::vector<std::string> cleanRun() {
        writeOld();
        gPlan = Plan();
        gPlan.armed = true;
        EXPECT_TRUE(save());
        std::vector<std::string> seen = gPlan.seen;
        gPlan = Plan();
        return seen;
    }
    // The 1-based number of the rename among the calls of a save.
    static size_t renameCall(const std::vector<std::string>& calls) {
        return size_t(std::find(calls.begin(), calls.end(), "rename") - calls.begin()) + 1;
    }
    // Runs a save in a child process that the armed fault may kill; returns
    // its wait status.
    static int saveInChild(Fault fault, int at) {
        pid_t pid = fork();
        if (pid == 0) {
            gPlan = Plan();
            gPlan.armed = true;
            gPlan.fault = fault;
            gPlan.at = at;
            exitNow(save() ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
    bool setImmutable(bool on) { return ::setImmutable(dir_, on); }
};

// Up to the rename a failure keeps the old file and is reported; after it
// (syncing the directory) the new file is in place and the save stands.
TEST_F(SavedStateFaultTest, EveryFailingCallLeavesTheOldOrTheNewFile) {
    const std::vector<std::string> calls = cleanRun();
    ASSERT_GE(calls.size(), 4u) << "open, write, sync and rename expected";
    EXPECT_EQ(readState(), NewState);
    const size_t renameAt = renameCall(calls);
    ASSERT_LE(renameAt, calls.size());
    for (int err : {EIO, ENOSPC, EACCES}) {
        for (size_t k = 1; k <= calls.size(); ++k) {
            SCOPED_TRACE("failing " + calls[k - 1] + " (call " + std::to_string(k) + "), errno " +
                         std::to_string(err));
            writeOld();
            gPlan = Plan();
            gPlan.armed = true;
            gPlan.fault = Fault::Fail;
            gPlan.at = int(k);
            gPlan.failErrno = err;
            const bool saved = save();
            gPlan.armed = false;
            // A directory that refuses the temporary file (EACCES) makes the
            // save overwrite state.dat in place.
            const bool inPlace = k == 1 && err == EACCES;
            EXPECT_EQ(saved, k > renameAt || inPlace);
            EXPECT_EQ(readState(), saved ? NewState : OldState);
            EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"}) << "temporary file left";
        }
    }
}

// A first save makes state.dat as any program's new file is made (0666 less
// the umask): readable by the player's other tools and backups.
TEST_F(SavedStateFaultTest, FirstSaveGetsTheModeOfANewFile) {
    for (mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        for (const std::string& name : entries())
            unlink(name.c_str());
        const mode_t before = umask(mask);
        const bool saved = save();
        umask(before);
        ASSERT_TRUE(saved);
        struct stat st;
        ASSERT_EQ(stat("state.dat", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
}

TEST_F(SavedStateFaultTest, ShortWriteIsCompleted) {
    writeOld();
    const std::vector<std::string> calls = cleanRun();
    size_t firstWrite = 0;
    while (firstWrite < calls.size() && calls[firstWrite] != "write")
        ++firstWrite;
    ASSERT_LT(firstWrite, calls.size());
    writeOld();
    gPlan.armed = true;
    gPlan.fault = Fault::ShortWrite;
    gPlan.at = int(firstWrite + 1);
    EXPECT_TRUE(save());
    gPlan.armed = false;
    EXPECT_EQ(readState(), NewState);
}

// SIGKILL just before and just after each call: the file is the old one
// until the rename has happened and the new one from then on.
TEST_F(SavedStateFaultTest, KilledAtAnyPointLeavesTheOldOrTheNewFile) {
    const std::vector<std::string> calls = cleanRun();
    const size_t renameAt =
        size_t(std::find(calls.begin(), calls.end(), "rename") - calls.begin()) + 1;
    ASSERT_LE(renameAt, calls.size());
    for (size_t k = 1; k <= calls.size(); ++k) {
        for (Fault fault : {Fault::KillBefore, Fault::KillAfter}) {
            bool after = fault == Fault::KillAfter;
            SCOPED_TRACE(std::string("killed ") + (after ? "after " : "before ") + calls[k - 1]);
            writeOld();
            int status = saveInChild(fault, int(k));
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            bool renamed = k > renameAt || (k == renameAt && after);
            EXPECT_EQ(readState(), renamed ? NewState : OldState);
        }
    }
}

// A file size limit stops the write of the temporary file after 0 or 3 of
// its 5 bytes, like a full disk. With SIGXFSZ ignored the write fails; with
// its default action the process dies in the middle of the write.
TEST_F(SavedStateFaultTest, FileSizeLimitKeepsTheOldFile) {
    for (rlim_t limit : {rlim_t(0), rlim_t(3)}) {
        for (bool ignoreSignal : {true, false}) {
            SCOPED_TRACE("limit " + std::to_string(limit) +
                         (ignoreSignal ? ", SIGXFSZ ignored" : ", SIGXFSZ default"));
            writeOld();
            pid_t pid = fork();
            if (pid == 0) {
                signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
                rlimit r{limit, limit};
                setrlimit(RLIMIT_FSIZE, &r);
                exitNow(save() ? 0 : 1);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            if (ignoreSignal) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
                    << "save reported success";
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
            }
            EXPECT_EQ(readState(), OldState);
            if (ignoreSignal) {
                EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"});
            }
        }
    }
}

// A directory that takes no new file: the existing state.dat is rewritten
// in place, as the same file, and an older longer one is cut to length (its
// tail would otherwise stay behind the new five bytes).
TEST_F(SavedStateFaultTest, UnwritableDirectoryRewritesTheFileInPlace) {
    for (const Bytes& old : {OldState, Bytes{0x01, 5, 0, 0, 0, 0xEE, 0xEE, 0xEE}}) {
        SCOPED_TRACE(testing::Message() << "old file of " << old.size() << " bytes");
        setImmutable(false);
        chmod(dir_.c_str(), 0755);
        writeOld(old);
        struct stat before;
        ASSERT_EQ(stat("state.dat", &before), 0);
        if (geteuid() == 0) {
            if (!setImmutable(true))
                GTEST_SKIP() << "root, and the file system has no immutable flag";
        } else {
            ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
        }
        EXPECT_TRUE(save());
        EXPECT_EQ(readState(), NewState);
        EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"});
        struct stat after;
        ASSERT_EQ(stat("state.dat", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

// What a power cut keeps of a save: the new file's bytes only if they were
// synced before the rename made them state.dat, and the rename only if the
// directory was synced after it. The order of the calls shows both.
TEST_F(SavedStateFaultTest, NewFileIsSyncedBeforeTheRenameAndTheDirectoryAfter) {
    writeOld();
    gPlan = Plan();
    gPlan.armed = true;
    ASSERT_TRUE(save());
    const std::vector<Plan::Call> log = gPlan.log;
    gPlan = Plan();
    auto at = [&](size_t from, size_t to, const std::function<bool(const Plan::Call&)>& is) {
        for (size_t i = from; i < to; i++)
            if (is(log[i]))
                return i;
        return to;
    };
    const size_t end = log.size();
    const size_t renamed =
        at(0, end, [](const Plan::Call& c) { return c.name == "rename" && c.to == "state.dat"; });
    ASSERT_LT(renamed, end) << "no rename onto state.dat";
    const std::string temp = log[renamed].path;
    const size_t opened =
        at(0, renamed, [&](const Plan::Call& c) { return c.name == "open" && c.path == temp; });
    ASSERT_LT(opened, renamed);
    const int fd = log[opened].fd;
    size_t lastWrite = renamed;
    for (size_t i = opened; i < renamed; i++)
        if (log[i].name == "write" && log[i].fd == fd)
            lastWrite = i;
    ASSERT_LT(lastWrite, renamed) << "nothing written";
    EXPECT_LT(at(lastWrite, renamed,
                 [&](const Plan::Call& c) { return c.name == "fsync" && c.fd == fd; }),
              renamed)
        << "the new file is not synced before the rename";
    const size_t dirOpened =
        at(renamed, end, [](const Plan::Call& c) { return c.name == "open" && c.path == "."; });
    ASSERT_LT(dirOpened, end) << "the directory is not opened after the rename";
    const int dirFd = log[dirOpened].fd;
    EXPECT_LT(
        at(dirOpened, end, [&](const Plan::Call& c) { return c.name == "fsync" && c.fd == dirFd; }),
        end)
        << "the directory is not synced after the rename";
}

// A failed save tells the player why, with the cause of the call that
// failed (not of the clean-up after it), and only the first time.
TEST_F(SavedStateFaultTest, FailedSaveNamesItsCauseOnce) {
    const std::vector<std::string> calls = cleanRun();
    const struct {
        const char* call;
        int err;
        const char* line;
    } cases[] = {
        {"open", ENOSPC, "vorhalt: state.dat not saved (No space left on device)\n"},
        {"write", ENOSPC, "vorhalt: state.dat not saved (No space left on device)\n"},
        {"fsync", EIO, "vorhalt: state.dat not saved (Input/output error)\n"},
        {"rename", EROFS, "vorhalt: state.dat not saved (Read-only file system)\n"},
    };
    const std::string errFile = dir_ + ".stderr";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const size_t k = size_t(std::find(calls.begin(), calls.end(), c.call) - calls.begin());
        ASSERT_LT(k, calls.size());
        writeOld();
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            for (int round = 0; round < 2; round++) {
                gPlan = Plan();
                gPlan.armed = true;
                gPlan.fault = Fault::Fail;
                gPlan.at = int(k + 1);
                gPlan.failErrno = c.err;
                if (save())
                    exitNow(1);
            }
            exitNow(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a failed save succeeded";
        EXPECT_EQ(readWholeFile(errFile), c.line);
        EXPECT_EQ(readState(), OldState);
    }
    unlink(errFile.c_str());
}

// A temporary file left by an earlier run that was killed with our pid does
// not stop the save.
TEST_F(SavedStateFaultTest, LeftoverTemporaryFileIsReplaced) {
    writeOld();
    std::string leftover = "state.dat." + std::to_string(long(getpid())) + ".tmp";
    FILE* f = fopen(leftover.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("junk", f);
    fclose(f);
    EXPECT_TRUE(save());
    EXPECT_EQ(readState(), NewState);
    EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"});
}

} // namespace
