// Shot names: the first free one in a watched directory, and saving under it.
#include "shots/shot_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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

namespace {

// The name a shot is written under before it takes its own; it carries the
// writer's process id, so that the next start can tell the leftover of a
// killed game from a file another game is writing.
std::string temporaryShotName(long pid) {
    return "shot-" + std::to_string(pid) + ".tmp";
}

// The process id in a temporary shot's name, else 0.
long temporaryShotPid(const char* name) {
    if (strncmp(name, "shot-", 5) != 0)
        return 0;
    long pid = 0;
    const char* p = name + 5;
    for (; *p >= '0' && *p <= '9' && pid < 100000000; p++)
        pid = pid * 10 + (*p - '0');
    return p > name + 5 && strcmp(p, ".tmp") == 0 ? pid : 0;
}

// Gives the whole file at temp the directory's first free shot name, one
// that nothing has taken meanwhile (shot9999.bmp again when all are
// taken): 0, or the errno of the failure.
int placeShot(ShotDir& d, const std::string& temp) {
    for (int attempt = 0; attempt <= ShotNames; attempt++) {
        int n = firstFreeShot(d);
        if (n < 0) // all taken
            return moveOverName(temp.c_str(), (d.path + shotFileName(ShotNames - 1)).c_str())
                       ? 0
                       : errno;
        if (moveToNewName(temp.c_str(), (d.path + shotFileName(n)).c_str())) {
            d.set(n, true);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
        d.set(n, true); // taken since the directory was last read: theirs
    }
    return EEXIST;
}

} // namespace

int saveShotIn(ShotDir& d, const unsigned char* bytes, size_t size) {
    const std::string temp = d.path + temporaryShotName(processId());
    for (int tries = 0; tries < 2; tries++) {
        if (d.create && !d.ready) {
            if (!makeDirectories(d.osPath(), d.mode))
                return errno;
            d.ready = true;
        }
        // Written whole under a name of its own first: no shot's name ever
        // shows a part of a file, whatever ends the game or fills the disk.
        int fd = openShotFile(temp.c_str(), true);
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
        int err = writeAndClose(fd, bytes, size) ? placeShot(d, temp) : errno;
        if (err != 0)
            removeFile(temp.c_str());
        return err;
    }
    return ENOENT;
}

void removeLeftoverShots(const std::string& directory) {
    const long self = processId();
    std::vector<std::string> leftovers;
    listDirectory(directory, [&](const char* name) {
        long pid = temporaryShotPid(name);
        // Our own id can only be an earlier game's: this one has not shot yet.
        if (pid != 0 && (pid == self || !processRunning(pid)))
            leftovers.push_back(name);
    });
    const std::string prefix =
        directory.empty() || directory.back() == '/' ? directory : directory + "/";
    for (const std::string& name : leftovers)
        removeFile((prefix + name).c_str());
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
