// The file calls of platform/system on whichever system the test runs: on
// Windows (under Wine) every byte must pass unchanged, where a text mode
// would turn 0A into 0D 0A or stop reading at 1A, a replacement must take
// the place of an existing file, and the screenshot writer's calls must
// report what the POSIX ones report.
#include "platform/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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

class SystemFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("vorhalt-system-") + t->name());
        fs::remove_all(dir_);
        ASSERT_TRUE(fs::create_directories(dir_));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    void put(const char* name, const Bytes& bytes) const {
        std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Bytes get(const char* name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        return names;
    }
    fs::path dir_;
};

TEST_F(SystemFilesTest, ReplaceFileTakesTheOldFilesPlaceWithEveryByte) {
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

TEST_F(SystemFilesTest, ReplaceFileLeavesADirectoryAlone) {
    fs::create_directory(dir_ / "state.dat");
    const Bytes bytes = {1, 2, 3, 4, 5};
    EXPECT_EQ(replaceFile(path("state.dat").c_str(), bytes.data(), bytes.size()),
              FileWrite::LeftAlone);
    EXPECT_TRUE(fs::is_directory(dir_ / "state.dat"));
    EXPECT_EQ(entries(), std::vector<std::string>{"state.dat"});
}

TEST_F(SystemFilesTest, ReadSmallFileReadsBytesAsTheyAre) {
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
TEST_F(SystemFilesTest, ShotFilesKeepEveryByte) {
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
    std::vector<std::string> listed;
    EXPECT_TRUE(listDirectory(dir_.string(), [&](const char* name) { listed.push_back(name); }));
    EXPECT_NE(std::find(listed.begin(), listed.end(), "shot0000.bmp"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "shot9999.bmp"), listed.end());
    EXPECT_FALSE(listDirectory(path("missing"), [](const char*) {}));
}

TEST_F(SystemFilesTest, MakeDirectoriesMakesEveryLevel) {
    const std::string deep = path("pictures") + "/Vorhalt/shots";
    EXPECT_TRUE(makeDirectories(deep, 0777));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(makeDirectories(deep, 0777)) << "an existing directory is fine";
    put("file", {1});
    EXPECT_FALSE(makeDirectories(path("file"), 0777));
    EXPECT_EQ(errno, ENOTDIR);
}

TEST_F(SystemFilesTest, RewrittenFileIsOverwrittenFromItsStart) {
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

#ifdef _WIN32
TEST_F(SystemFilesTest, ReplaceFileLeavesAReadOnlyFileAlone) {
    put("state.dat", {9, 9, 9, 9, 9});
    ASSERT_TRUE(SetFileAttributesA(path("state.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    const Bytes bytes = {1, 2, 3, 4, 5};
    EXPECT_EQ(replaceFile(path("state.dat").c_str(), bytes.data(), bytes.size()),
              FileWrite::LeftAlone);
    SetFileAttributesA(path("state.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(get("state.dat"), Bytes(5, 9));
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
