// The file calls of platform/system on whichever system the test runs: on
// Windows (under Wine) every byte must pass unchanged, where a text mode
// would turn 0A into 0D 0A or stop reading at 1A, a replacement must take
// the place of an existing file, and the screenshot writer's calls must
// report what the POSIX ones report. Every file test runs in folders whose
// names are plain, German and Russian/Japanese: many players' own folders
// look like that.
// CTest labels: desktop
#include "platform/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Every byte value, the line ends and Ctrl-Z among them.
Bytes allByteValues() {
    Bytes b;
    for (int i = 0; i < 256; i++)
        b.push_back(static_cast<unsigned char>(255 - i));
    return b;
}

// The parameter is the folder, in UTF-8, below a scratch directory.
class SystemFilesTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        base_ = fs::temp_directory_path() / ("vorhalt-system-" + test);
        fs::remove_all(base_);
        dir_ = base_ / fs::u8path(GetParam());
        ASSERT_TRUE(fs::create_directories(dir_));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
    // The names the game's calls take: UTF-8 on every system.
    std::string path(const char* name) const { return (dir_ / fs::u8path(name)).u8string(); }
    void put(const char* name, const Bytes& bytes) const {
        std::ofstream out(dir_ / fs::u8path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Bytes get(const char* name) const {
        std::ifstream in(dir_ / fs::u8path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().u8string());
        return names;
    }
    fs::path base_, dir_;
};

INSTANTIATE_TEST_SUITE_P(Folders, SystemFilesTest,
                         ::testing::Values("plain", "Spiele/Vorh\xc3\xa4lt",
                                           "\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b/"
                                           "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0"));

TEST_P(SystemFilesTest, ReplaceFileTakesTheOldFilesPlaceWithEveryByte) {
    const Bytes bytes = allByteValues();
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an older, longer file" : "no file before");
        if (existed)
            put("state.dat", Bytes(1000, 'x'));
        EXPECT_EQ(replaceFile(path("state.dat").c_str(), bytes.data(), bytes.size()),
                  FileWrite::Replaced);
        EXPECT_EQ(get("state.dat"), bytes);
        EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"}) << "temporary file left";
    }
}

TEST_P(SystemFilesTest, ReplaceFileLeavesADirectoryAlone) {
    fs::create_directory(dir_ / "state.dat");
    const Bytes bytes = {1, 2, 3, 4, 5};
    EXPECT_EQ(replaceFile(path("state.dat").c_str(), bytes.data(), bytes.size()),
              FileWrite::LeftAlone);
    EXPECT_TRUE(fs::is_directory(dir_ / "state.dat"));
    EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"});
}

TEST_P(SystemFilesTest, ReadSmallFileReadsBytesAsTheyAre) {
    const Bytes bytes = allByteValues();
    put("state.dat", bytes);
    unsigned char buffer[300];
    size_t length = 0;
    ASSERT_TRUE(readSmallFile(path("state.dat").c_str(), buffer, sizeof buffer, &length));
    EXPECT_EQ(Bytes(buffer, buffer + length), bytes);
    ASSERT_TRUE(readSmallFile(path("state.dat").c_str(), buffer, 5, &length));
    EXPECT_EQ(Bytes(buffer, buffer + length), Bytes(bytes.begin(), bytes.begin() + 5));

    EXPECT_FALSE(readSmallFile(path("missing.dat").c_str(), buffer, 5, &length));
    EXPECT_EQ(length, 0u);
    fs::create_directory(dir_ / "folder.dat");
    EXPECT_FALSE(readSmallFile(path("folder.dat").c_str(), buffer, 5, &length));
}

// The screenshot writer's calls: a new name or, when all are taken, the
// last one overwritten; every byte kept; errno tells a taken name apart.
TEST_P(SystemFilesTest, ShotFilesKeepEveryByte) {
    const Bytes bytes = allByteValues();
    int fd = openShotFile(path("shot0000.bmp").c_str(), false);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(writeAndClose(fd, bytes.data(), bytes.size()));
    EXPECT_EQ(get("shot0000.bmp"), bytes);

    errno = 0;
    EXPECT_LT(openShotFile(path("shot0000.bmp").c_str(), false), 0);
    EXPECT_EQ(errno, EEXIST);

    put("shot9999.bmp", Bytes(5000, 'x'));
    fd = openShotFile(path("shot9999.bmp").c_str(), true);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(writeAndClose(fd, bytes.data(), bytes.size()));
    EXPECT_EQ(get("shot9999.bmp"), bytes);

    removeFile(path("shot9999.bmp").c_str());
    const char* other = "Gr\xc3\xb6\xc3\x9f"
                        "e \xe7\x94\xbb.bmp"; // named by another program
    put(other, {1});
    std::vector<std::string> listed;
    EXPECT_TRUE(listDirectory(dir_.u8string(), [&](const char* name) { listed.push_back(name); }));
    EXPECT_NE(std::find(listed.begin(), listed.end(), "shot0000.bmp"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "shot9999.bmp"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), other), listed.end()) << "listed in UTF-8";
    EXPECT_FALSE(listDirectory(path("missing"), [](const char*) {}));
}

// A shot is written under a temporary name and then given its own: never
// the name of a file that appeared meanwhile, except shot9999.bmp.
TEST_P(SystemFilesTest, ShotsMoveToTheirNameWithoutTakingAnother) {
    put("shot.tmp", {1, 2, 3});
    put("shot0000.bmp", {9});
    errno = 0;
    EXPECT_FALSE(moveToNewName(path("shot.tmp").c_str(), path("shot0000.bmp").c_str()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(get("shot0000.bmp"), Bytes{9}) << "another program's file was taken";
    EXPECT_EQ(get("shot.tmp"), (Bytes{1, 2, 3}));

    EXPECT_TRUE(moveToNewName(path("shot.tmp").c_str(), path("shot0001.bmp").c_str()));
    EXPECT_EQ(get("shot0001.bmp"), (Bytes{1, 2, 3}));

    put("shot.tmp", {4, 5});
    put("shot9999.bmp", Bytes(100, 7));
    EXPECT_TRUE(moveOverName(path("shot.tmp").c_str(), path("shot9999.bmp").c_str()));
    EXPECT_EQ(get("shot9999.bmp"), (Bytes{4, 5}));
    EXPECT_FALSE(fs::exists(dir_ / "shot.tmp"));

    errno = 0;
    EXPECT_FALSE(moveOverName(path("gone.tmp").c_str(), path("shot9998.bmp").c_str()));
    EXPECT_EQ(errno, ENOENT);
}

TEST_P(SystemFilesTest, MakeDirectoriesMakesEveryLevel) {
    const std::string deep = path("pictures") + "/Vorhalt/shots";
    EXPECT_TRUE(makeDirectories(deep, 0777));
    EXPECT_TRUE(fs::is_directory(fs::u8path(deep)));
    EXPECT_TRUE(makeDirectories(deep, 0777)) << "an existing directory is fine";
    put("file", {1});
    EXPECT_FALSE(makeDirectories(path("file"), 0777));
    EXPECT_EQ(errno, ENOTDIR);
}

TEST_P(SystemFilesTest, RewrittenFileIsOverwrittenFromItsStart) {
    RewrittenFile file = openRewrittenFile(path("stats.txt").c_str());
    ASSERT_NE(file, NoFile);
    const std::string first = "0123456789\n", second = "ab\n";
    EXPECT_TRUE(
        rewriteFile(file, reinterpret_cast<const unsigned char*>(first.data()), first.size()));
    EXPECT_TRUE(
        rewriteFile(file, reinterpret_cast<const unsigned char*>(second.data()), second.size()));
    closeRewrittenFile(file);
    const Bytes expected = {'a', 'b', '\n', '3', '4', '5', '6', '7', '8', '9', '\n'};
    EXPECT_EQ(get("stats.txt"), expected);
    EXPECT_EQ(openRewrittenFile(path("no-such-folder/stats.txt").c_str()), NoFile);
}

// A missing folder: every call fails with the errno that says so.
TEST_P(SystemFilesTest, AMissingFolderIsNamedAsMissing) {
    const Bytes bytes = {1, 2, 3, 4, 5};
    const std::string missing = path("gone") + "/";
    errno = 0;
    EXPECT_LT(openShotFile((missing + "shot0000.bmp").c_str(), false), 0);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(replaceFile((missing + "state.dat").c_str(), bytes.data(), bytes.size()),
              FileWrite::Failed);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(openRewrittenFile((missing + "stats.txt").c_str()), NoFile);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(listDirectory(missing, [](const char*) {}));
    EXPECT_EQ(errno, ENOENT);
}

#ifdef _WIN32
TEST_P(SystemFilesTest, ReplaceFileLeavesAReadOnlyFileAlone) {
    put("state.dat", {9, 9, 9, 9, 9});
    const fs::path file = dir_ / "state.dat";
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    const Bytes bytes = {1, 2, 3, 4, 5};
    EXPECT_EQ(replaceFile(path("state.dat").c_str(), bytes.data(), bytes.size()),
              FileWrite::LeftAlone);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(get("state.dat"), Bytes(5, 9));
}

// A file another program holds without sharing it: refused, and named so.
TEST_P(SystemFilesTest, AFileHeldByAnotherProgramIsNamedAsRefused) {
    put("shot9999.bmp", {7});
    HANDLE held = CreateFileW((dir_ / "shot9999.bmp").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    errno = 0;
    EXPECT_LT(openShotFile(path("shot9999.bmp").c_str(), true), 0);
    EXPECT_EQ(errno, EACCES);
    CloseHandle(held);
}

// What a message about a failed save or shot shows is strerror(errno): each
// Windows error must arrive as the errno that names it.
TEST(WindowsErrors, EachBecomesTheErrnoThatNamesIt) {
    const struct {
        DWORD error;
        int expected;
    } cases[] = {
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_HANDLE_DISK_FULL, ENOSPC},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_SHARING_VIOLATION, EACCES},
        {ERROR_WRITE_PROTECT, EROFS},
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_INVALID_DRIVE, ENOENT},
        {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_DIRECTORY, ENOTDIR},
        {ERROR_CRC, EIO},
        {ERROR_WRITE_FAULT, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(errnoFromWindowsError(c.error), c.expected);
    }
    EXPECT_STREQ(strerror(errnoFromWindowsError(ERROR_DISK_FULL)), "No space left on device");
}

// The console's events in place of the quit signals. Windows ends the
// process when the handler of a close event returns, so that one must wait
// for the shutdown's save.
TEST(ConsoleEvents, FirstSetsTheFlagAndASecondIsLeftToWindows) {
    for (DWORD first : {DWORD(CTRL_C_EVENT), DWORD(CTRL_BREAK_EVENT)}) {
        std::atomic<bool> quit{false};
        ASSERT_TRUE(installQuitSignals(&quit));
        EXPECT_TRUE(onConsoleEvent(first));
        EXPECT_TRUE(quit.load());
        EXPECT_FALSE(onConsoleEvent(CTRL_C_EVENT)) << "the second should end the process";
    }
}

TEST(ConsoleEvents, CloseWaitsForTheShutdownToSave) {
    std::atomic<bool> quit{false}, returned{false};
    ASSERT_TRUE(installQuitSignals(&quit));
    std::thread windows([&] {
        EXPECT_TRUE(onConsoleEvent(CTRL_CLOSE_EVENT));
        returned.store(true);
    });
    while (!quit.load())
        std::this_thread::yield();
    // However slow the machine, the handler must still be waiting here.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(returned.load()) << "the process would end before the save";
    quitHandled();
    windows.join();
    EXPECT_TRUE(returned.load());
}
#endif

} // namespace
