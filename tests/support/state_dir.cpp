// A fresh working directory for each saved-state test.
#include "support/state_dir.h"

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_files.h"

// Moves the whole process into a new temporary directory for the length of a test, so relative
// paths such as state.dat land there. SetUp notes the old directory first, and TearDown goes back
// to it before deleting the new one. The helpers work on whole files relative to that directory.
void StateDirTest::SetUp() {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    oldDir_ = old;
    dir_ = makeTempDir("vorhalt-state");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
}

void StateDirTest::TearDown() {
    // Still empty when SetUp failed before making the directory; there is nothing to undo then.
    if (dir_.empty())
        return;
    chmod(dir_.c_str(), 0755); // a test may have taken its write permission
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
    removeTree(dir_);
}

void StateDirTest::writeState(const Bytes& bytes) {
    FILE* f = fopen("state.dat", "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector's data() may be null, so fwrite is skipped; opening with "wb" has already
    // truncated the file.
    if (!bytes.empty()) {
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    fclose(f);
}

StateDirTest::Bytes StateDirTest::readState() {
    Bytes bytes;
    FILE* f = fopen("state.dat", "rb");
    if (!f)
        return bytes;
    // An int, so that a byte of 0xFF stays distinct from EOF.
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back((unsigned char)c);
    fclose(f);
    return bytes;
}

std::vector<std::string> StateDirTest::entries(const char* path) {
    std::vector<std::string> names;
    DIR* d = opendir(path);
    if (!d)
        return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    return names;
}
