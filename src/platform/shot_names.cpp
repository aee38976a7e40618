// Shot names: the first free one in a watched directory, and saving under it.
#include "platform/shot_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system.h"

namespace {

// n for "shot%04d.bmp", else -1.
int shotNumber(const char* name) {
    if (strlen(name) != 12 || strncmp(name, "shot", 4) != 0 || strcmp(name + 8, ".bmp") != 0)
        return -1;
    int n = 0;
    for (int i = 4; i < 8; i++) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// The first free number, or -1 when all are taken. The listing is read once;
// after that the watch reports what others change, so a lookup costs the
// same with 10 shots as with 10,000.
int firstFreeShot(ShotDir& d) {
    auto apply = [&](const char* name, bool present) { d.set(shotNumber(name), present); };
    if (d.known && d.watch >= 0 && !readWatch(d.watch, apply))
        d.forget();
    if (!d.known || d.watch < 0) {
        if (d.watch < 0)
            d.watch = watchDirectory(d.osPath()); // before the listing: no change is missed
        memset(d.taken, 0, sizeof d.taken);
        // An unreadable listing leaves every name to be tried: a taken one
        // then shows itself when the shot is created.
        listDirectory(d.osPath(), [&](const char* name) { d.set(shotNumber(name), true); });
        if (d.watch >= 0 && !readWatch(d.watch, apply))
            d.forget();
        d.known = true;
    }
    for (int w = 0; w < (ShotNames + 63) / 64; w++)
        if (~d.taken[w]) {
            int n = w * 64 + __builtin_ctzll(~d.taken[w]);
            return n < ShotNames ? n : -1;
        }
    return -1;
}

} // namespace

std::string shotFileName(int n) {
    char name[32];
    snprintf(name, sizeof name, "shot%04d.bmp", n);
    return name;
}

void ShotDir::set(int n, bool on) {
    if (n < 0)
        return;
    uint64_t bit = uint64_t(1) << (n % 64);
    taken[n / 64] = on ? (taken[n / 64] | bit) : (taken[n / 64] & ~bit);
}

void ShotDir::forget() {
    closeWatch(watch);
    watch = -1;
    known = false;
}

std::string ShotDir::osPath() const {
    return path.size() > 1 ? path.substr(0, path.size() - 1) : path;
}

int saveShotIn(ShotDir& d, const unsigned char* bytes, size_t size) {
    for (int tries = 0; tries < 2; tries++) {
        if (d.create && !d.ready) {
            if (!makeDirectories(d.osPath(), d.mode))
                return errno;
            d.ready = true;
        }
        int fd = -1, n = 0;
        std::string path;
        for (int attempt = 0; attempt <= ShotNames && fd < 0; attempt++) {
            n = firstFreeShot(d);
            bool overwrite = n < 0; // all taken: shot9999.bmp again
            if (overwrite)
                n = ShotNames - 1;
            path = d.path + shotFileName(n);
            fd = openShotFile(path.c_str(), overwrite);
            if (fd < 0 && errno == EEXIST && !overwrite)
                d.set(n, true); // taken since the directory was last read
            else if (fd < 0)
                break;
        }
        if (fd < 0) {
            int err = errno;
            if (err == ENOENT && d.create) {
                // Removed under the game: made again for this shot.
                d.ready = false;
                d.forget();
                continue;
            }
            return err;
        }
        d.set(n, true);
        if (writeAndClose(fd, bytes, size))
            return 0;
        int err = errno;
        removeFile(path.c_str());
        d.set(n, false);
        return err;
    }
    return ENOENT;
}

std::string nextScreenshotPathIn(const std::string& directory) {
    static ShotDir d;
    std::string path = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    if (d.path != path) {
        d.forget();
        d.path = path;
    }
    int n = firstFreeShot(d);
    return d.path + shotFileName(n < 0 ? ShotNames - 1 : n);
}
