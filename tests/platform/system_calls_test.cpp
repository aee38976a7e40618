// The POSIX file calls when the system interrupts or refuses them: a signal
// arriving in the middle of a read, write or open (EINTR) must cost nothing,
// a file system without hard links must still take shots, and link chains
// that loop or cannot be read must fail a save instead of hanging it.
//
// The calls are intercepted by defining read, write, open, fstat, ftruncate,
// fsync, close, link and readlink in this test program: the linker binds the
// game's calls to these, which pass every call on to the C library unless a
// fault is armed.
// CTest labels: linux
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/interpose.h"
#include "support/temp_files.h"

namespace {

// The next `times` calls of `call` fail with err; 0 as the errno of a write
// makes it take nothing instead.
struct Fault {
    const char* call = "";
    int times = 0;
    int err = 0;
};
Fault gFault;

bool hit(const char* call) {
    if (gFault.times == 0 || strcmp(call, gFault.call) != 0)
        return false;
    gFault.times--;
    errno = gFault.err;
    return true;
}

} // namespace

extern "C" ssize_t read(int fd, void* buf, size_t n) {
    static auto real = realCall<ssize_t (*)(int, void*, size_t)>("read");
    return hit("read") ? -1 : real(fd, buf, n);
}

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = realCall<ssize_t (*)(int, const void*, size_t)>("write");
    if (hit("write"))
        return errno == 0 ? 0 : -1;
    return real(fd, buf, n);
}

extern "C" int open(const char* path, int flags, ...) {
    static auto real = realCall<int (*)(const char*, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = openMode(flags, args);
    va_end(args);
    return hit("open") ? -1 : real(path, flags, mode);
}

extern "C" int fstat(int fd, struct stat* st) {
    static auto real = realCall<int (*)(int, struct stat*)>("fstat");
    return hit("fstat") ? -1 : real(fd, st);
}

extern "C" int ftruncate(int fd, off_t length) {
    static auto real = realCall<int (*)(int, off_t)>("ftruncate");
    return hit("ftruncate") ? -1 : real(fd, length);
}

extern "C" int fsync(int fd) {
    static auto real = realCall<int (*)(int)>("fsync");
    return hit("fsync") ? -1 : real(fd);
}

// A failed close still releases the descriptor, as Linux's does.
extern "C" int close(int fd) {
    static auto real = realCall<int (*)(int)>("close");
    if (hit("close")) {
        const int err = errno;
        real(fd);
        errno = err;
        return -1;
    }
    return real(fd);
}

extern "C" int link(const char* from, const char* to) {
    static auto real = realCall<int (*)(const char*, const char*)>("link");
    return hit("link") ? -1 : real(from, to);
}

extern "C" ssize_t readlink(const char* path, char* buf, size_t size) {
    static auto real = realCall<ssize_t (*)(const char*, char*, size_t)>("readlink");
    return hit("readlink") ? -1 : real(path, buf, size);
}

namespace {

class SystemCallsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = makeTempDir("vorhalt-calls");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        gFault = Fault();
        removeTree(dir_);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    void put(const char* name, const std::string& text) const {
        FILE* f = fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    std::string get(const char* name) const { return readWholeFile(path(name)); }
    bool exists(const char* name) const { return access(path(name).c_str(), F_OK) == 0; }
    static const unsigned char* bytes(const std::string& s) {
        return reinterpret_cast<const unsigned char*>(s.data());
    }
    std::string dir_;
};

// Each call interrupted twice before it goes through: the save, the read and
// the shot come out whole, as if no signal had come.
TEST_F(SystemCallsTest, InterruptedCallsAreMadeAgain) {
    const std::string state("\x01\x07\x00\x00\x00", 5);
    gFault = {"write", 2, EINTR};
    EXPECT_EQ(replaceFile(path("state.dat").c_str(), bytes(state), state.size()),
              FileWrite::Replaced);
    EXPECT_EQ(get("state.dat"), state);

    gFault = {"read", 2, EINTR};
    unsigned char got[16];
    size_t length = 0;
    EXPECT_TRUE(readSmallFile(path("state.dat").c_str(), got, sizeof got, &length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), length), state);

    gFault = {"open", 2, EINTR};
    int fd = openShotFile(path("shot.tmp").c_str(), false);
    ASSERT_GE(fd, 0);
    gFault = {"write", 2, EINTR};
    EXPECT_TRUE(writeAndClose(fd, bytes("BM-shot"), 7));
    EXPECT_EQ(get("shot.tmp"), "BM-shot");

    // A watch read interrupted still reports the change.
    int watch = watchDirectory(dir_);
    ASSERT_GE(watch, 0);
    put("shot0003.bmp", "");
    std::string seen;
    gFault = {"read", 2, EINTR};
    EXPECT_TRUE(readWatch(watch, [&](const char* name, bool present) {
        seen += std::string(name) + (present ? "+ " : "- ");
    }));
    EXPECT_EQ(seen, "shot0003.bmp+ ");
    closeWatch(watch);
}

// A write that takes nothing is a full disk: the shot fails at once with
// ENOSPC instead of trying for ever, and a failed write keeps its cause.
TEST_F(SystemCallsTest, AWriteThatTakesNothingIsAFullDisk) {
    for (int err : {0, EIO}) {
        SCOPED_TRACE(err);
        int fd = openShotFile(path("shot.tmp").c_str(), true);
        ASSERT_GE(fd, 0);
        gFault = {"write", 1, err};
        errno = 0;
        EXPECT_FALSE(writeAndClose(fd, bytes("BM"), 2));
        EXPECT_EQ(errno, err == 0 ? ENOSPC : err);
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the file was left open";
    }
}

// File systems without hard links (FAT on a memory stick, some network
// shares) say so with one of four errors; the shot then takes its name by a
// rename, still never over another file. Any other refusal is the shot's.
TEST_F(SystemCallsTest, ShotsTakeTheirNameWhereTheFileSystemHasNoLinks) {
    for (int err : {EPERM, EMLINK, ENOTSUP, ENOSYS}) {
        SCOPED_TRACE(strerror(err));
        put("shot.tmp", "new");
        gFault = {"link", 1, err};
        EXPECT_TRUE(moveToNewName(path("shot.tmp").c_str(), path("shot0000.bmp").c_str()));
        EXPECT_EQ(get("shot0000.bmp"), "new");
        EXPECT_FALSE(exists("shot.tmp"));

        put("shot.tmp", "newer");
        gFault = {"link", 1, err};
        errno = 0;
        EXPECT_FALSE(moveToNewName(path("shot.tmp").c_str(), path("shot0000.bmp").c_str()));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(get("shot0000.bmp"), "new") << "another file was replaced";
        ASSERT_EQ(unlink(path("shot0000.bmp").c_str()), 0);
    }
    gFault = {"link", 1, EACCES};
    errno = 0;
    EXPECT_FALSE(moveToNewName(path("shot.tmp").c_str(), path("shot0001.bmp").c_str()));
    EXPECT_EQ(errno, EACCES);
    EXPECT_FALSE(exists("shot0001.bmp"));
    EXPECT_EQ(get("shot.tmp"), "newer");
}

// state.dat with a second hard link is rewritten in place, so both names
// keep sharing it. Each step of that can fail: the save then says so, with
// the step's own error, never that it was saved.
TEST_F(SystemCallsTest, EveryFailedStepOfARewriteInPlaceFailsTheSave) {
    put("state.dat", "old");
    ASSERT_EQ(link(path("state.dat").c_str(), path("also.dat").c_str()), 0);
    for (const char* call : {"open", "fstat", "write", "ftruncate", "fsync", "close"}) {
        SCOPED_TRACE(call);
        gFault = {call, 1, EIO};
        errno = 0;
        EXPECT_EQ(replaceFile(path("state.dat").c_str(), bytes("new"), 3), FileWrite::Failed);
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(gFault.times, 0) << "the call was never made";
        gFault = Fault();
    }
    EXPECT_EQ(replaceFile(path("state.dat").c_str(), bytes("newer"), 5), FileWrite::InPlace);
    EXPECT_EQ(get("also.dat"), "newer");
}

// What cannot be looked at is not read, listed or watched: a file whose
// type cannot be told, a folder that is not there, a watch whose read
// fails, the program's own path when the system will not say it.
TEST_F(SystemCallsTest, WhatCannotBeLookedAtIsLeftAlone) {
    put("state.dat", "state");
    unsigned char got[8];
    size_t length = 99;
    gFault = {"fstat", 1, EIO};
    EXPECT_FALSE(readSmallFile(path("state.dat").c_str(), got, sizeof got, &length));
    EXPECT_EQ(length, 0u);

    EXPECT_FALSE(listDirectory(path("missing"), [](const char*) {}));
    EXPECT_EQ(watchDirectory(path("missing")), -1);

    int watch = watchDirectory(dir_);
    ASSERT_GE(watch, 0);
    put("shot0000.bmp", "");
    gFault = {"read", 1, EIO};
    EXPECT_FALSE(readWatch(watch, [](const char*, bool) {}));
    closeWatch(watch);

    ASSERT_NE(executableDirectory(), "");
    gFault = {"readlink", 1, EACCES};
    EXPECT_EQ(executableDirectory(), "") << "not the current directory";
}

// state.dat reached through links that loop, or through one that cannot be
// read: the save fails and changes nothing, where following on would hang.
TEST_F(SystemCallsTest, LinksThatLoopOrCannotBeReadFailTheSave) {
    ASSERT_EQ(symlink("b", path("a").c_str()), 0);
    ASSERT_EQ(symlink("a", path("b").c_str()), 0);
    errno = 0;
    EXPECT_EQ(replaceFile(path("a").c_str(), bytes("state"), 5), FileWrite::Failed);
    EXPECT_EQ(errno, ELOOP);

    put("real.dat", "old");
    ASSERT_EQ(symlink("real.dat", path("state.dat").c_str()), 0);
    gFault = {"readlink", 1, EIO};
    EXPECT_EQ(replaceFile(path("state.dat").c_str(), bytes("state"), 5), FileWrite::Failed);
    EXPECT_EQ(get("real.dat"), "old");
    EXPECT_EQ(replaceFile(path("state.dat").c_str(), bytes("state"), 5), FileWrite::Replaced);
    EXPECT_EQ(get("real.dat"), "state");
}

} // namespace
