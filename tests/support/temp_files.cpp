// Scratch directories, whole-file reads and shot listings for the tests.
#include "support/temp_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <vector>

#ifdef _WIN32
#include <filesystem>
#include <random>
#else
#include <unistd.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

// Reads in blocks of up to 64 KB and appends them, so zero bytes are kept. A file that cannot be
// opened gives the same empty string as an empty one.
std::string readWholeFile(const std::string& path) {
    std::string data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    fclose(f);
    return data;
}

#ifdef _WIN32
// No mkdtemp: a random name, tried until one is new.
std::string makeTempDir(const char* prefix) {
    namespace fs = std::filesystem;
    std::error_code err;
    fs::path base = fs::temp_directory_path(err);
    if (err)
        return "";
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int tries = 0; tries < 100; tries++) {
        fs::path dir = base / (std::string(prefix) + "-" + std::to_string(pick()));
        // False without an error means that the name is already taken, so another number is drawn,
        // up to 100 times.
        if (fs::create_directory(dir, err))
            return dir.generic_string();
    }
    return "";
}

void removeTree(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code err;
    // Only paths that begin with the temporary directory are deleted. Both sides use
    // generic_string's forward slashes, as makeTempDir's result does, or the prefixes would not
    // match.
    const std::string base = fs::temp_directory_path(err).generic_string();
    if (path.empty() || err || path.compare(0, base.size(), base) != 0)
        return;
    fs::remove_all(path, err);
    if (err)
        fprintf(stderr, "could not remove %s\n", path.c_str());
}
#else
std::string makeTempDir(const char* prefix) {
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer with its own
    // terminating zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return "";
    return buf.data();
}

void removeTree(const std::string& path) {
    // Refuses whatever does not start with /tmp/, the empty string from a failed makeTempDir
    // included, before a recursive delete is run.
    if (path.empty() || path.find("/tmp/") != 0)
        return;
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", path.c_str());
}
#endif

// A directory that cannot be opened gives an empty list. Sorting is needed because readdir
// promises no order.
std::vector<std::string> shotFilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (strncmp(e->d_name, "shot", 4) == 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Turn the flag off again before removeTree: entries of an immutable directory cannot be deleted,
// even by root.
bool setImmutable(const std::string& dir, bool on) {
#ifdef __linux__
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes. Setting it needs a
    // privilege, so an ordinary user gets false here.
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
#else
    (void)dir;
    (void)on;
    return false;
#endif
}
