// The browser's storage keeps a directory as its last sync left it, so a
// replaced file is stored only once the directory holding the rename is
// synced: here a storage that records what each sync would store.
// CTest labels: web
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <emscripten.h>
#include <string>
#include <vector>

namespace {

// Mounts a MEMFS whose syncs (fsync, through ASYNCIFY) record the files
// they would store, "name=byte,byte,...;" in name order, and answer later,
// as IndexedDB does; with Module.refusing set they store nothing and fail.
EM_JS(void, mountRecordedStorage, (const char* path), {
    const type = Object.assign({}, MEMFS);
    Module.stored = "";
    Module.refusing = false;
    type.syncfs = function(mount, populate, callback) {
        if (Module.refusing) {
            setTimeout(
                function() { callback(new Error("refused")); }, 1);
            return;
        }
        Module.stored =
            FS.readdir(mount.mountpoint)
                .filter(function(name) { return name != "." && name != ".."; })
                .sort()
                .map(function(name) {
                    return name + "=" +
                           Array.from(FS.readFile(mount.mountpoint + "/" + name)).join(",") + ";";
                })
                .join("");
        setTimeout(
            function() { callback(null); }, 1);
    };
    FS.mkdir(UTF8ToString(path));
    FS.mount(type, {}, UTF8ToString(path));
});

EM_JS(void, refuseStoring, (), { Module.refusing = true; });
EM_JS(int, storedLength, (), { return lengthBytesUTF8(Module.stored); });
EM_JS(void, copyStored, (char* out, int capacity), { stringToUTF8(Module.stored, out, capacity); });

std::string stored() {
    std::vector<char> text(size_t(storedLength()) + 1);
    copyStored(text.data(), int(text.size()));
    return text.data();
}

TEST(WebStorage, AReplacedFileIsStoredWithItsNewContents) {
    mountRecordedStorage("/stored");
    const unsigned char first[] = {1, 2, 3, 4, 5}, second[] = {0, 44, 1, 0, 0};
    ASSERT_EQ(replaceFile("/stored/state.dat", first, sizeof first), FileWrite::Replaced);
    EXPECT_EQ(stored(), "state.dat=1,2,3,4,5;");
    ASSERT_EQ(replaceFile("/stored/state.dat", second, sizeof second), FileWrite::Replaced);
    EXPECT_EQ(stored(), "state.dat=0,44,1,0,0;");
}

// Storage that takes nothing (full, or refused by the browser): the save
// fails as such, and the file in memory stays the one last stored.
TEST(WebStorage, AReplacementTheStorageRefusesFails) {
    mountRecordedStorage("/refused");
    const unsigned char first[] = {1, 2, 3, 4, 5}, second[] = {0, 44, 1, 0, 0};
    ASSERT_EQ(replaceFile("/refused/state.dat", first, sizeof first), FileWrite::Replaced);
    refuseStoring();
    errno = 0;
    EXPECT_EQ(replaceFile("/refused/state.dat", second, sizeof second), FileWrite::Failed);
    EXPECT_EQ(errno, EIO);
    unsigned char read[8];
    size_t length = 0;
    ASSERT_TRUE(readSmallFile("/refused/state.dat", read, sizeof read, &length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read), length), std::string("\1\2\3\4\5", 5));
    EXPECT_EQ(stored(), "state.dat=1,2,3,4,5;");
}

} // namespace
