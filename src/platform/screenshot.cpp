#include "platform/screenshot.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/display.h"
#include "platform/system.h"

namespace {

constexpr int ShotNames = 10000; // shot0000.bmp to shot9999.bmp
constexpr int BmpHeaderSize = 14 + 40 + 256 * 4;
// Frames queued or being written; the game waits for room beyond this.
constexpr size_t MaxQueuedBytes = size_t(64) << 20;
// Written frames' buffers kept for the next frames, so that recording at
// full speed allocates nothing.
constexpr size_t MaxSpareFrames = 4;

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

// What the writer knows of one directory's shot names. Any entry of a shot's
// name (a file, a directory, a dangling link) takes the name: the shot could
// not be written there.
struct ShotDir {
    std::string path;    // with its trailing '/', or "" for the current directory
    bool create = false; // made (with its parents) when a shot first needs it
    unsigned mode = 0777;
    bool ready = false; // exists, as far as the writer knows
    bool known = false; // taken[] matches the directory (kept so by the watch)
    int watch = -1;
    uint64_t taken[(ShotNames + 63) / 64] = {};

    void set(int n, bool on) {
        if (n < 0)
            return;
        uint64_t bit = uint64_t(1) << (n % 64);
        taken[n / 64] = on ? (taken[n / 64] | bit) : (taken[n / 64] & ~bit);
    }
    void forget() {
        closeWatch(watch);
        watch = -1;
        known = false;
    }
    std::string osPath() const { return path.size() > 1 ? path.substr(0, path.size() - 1) : path; }
};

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

std::string shotPath(const ShotDir& d, int n) {
    char name[32];
    snprintf(name, sizeof name, "shot%04d.bmp", n);
    return d.path + name;
}

// Saves one file in the directory: 0, or the errno of the failure. A file
// that could not be written completely is removed, so its name stays free.
int saveIn(ShotDir& d, const unsigned char* bytes, size_t size) {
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
            path = shotPath(d, n);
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

struct Frame {
    unsigned char* bytes = nullptr; // the whole BMP file
    size_t size = 0, capacity = 0;
    int width = 0, height = 0;
    PALETTE palette;
};

struct Writer {
    std::mutex mutex;
    std::condition_variable work; // the writer waits for frames or the stop
    std::condition_variable room; // the game waits for room in the queue
    std::deque<Frame> queue;      // oldest first
    std::vector<Frame> spare;
    size_t queuedBytes = 0; // frames queued or being written
    bool stop = false;
    bool running = false;
    std::thread thread;
    unsigned long taken = 0;

    // Owned by the writer thread while it runs; by the game's thread otherwise.
    std::vector<ShotDir> dirs;
    bool placeChosen = false;
    bool failureReported = false;
};

// Made on first use, so that shots work even from other static initialisers.
Writer& writer() {
    static Writer w;
    return w;
}

void saveFrame(const Frame& f) {
    Writer& wr = writer();
    std::string why;
    for (ShotDir& d : wr.dirs) {
        int err = saveIn(d, f.bytes, f.size);
        if (err == 0)
            return;
        why += (why.empty() ? "" : "; ") + (d.path.empty() ? std::string(".") : d.osPath()) + ": " +
               strerror(err);
    }
    // Once: a full disk would otherwise repeat it 50 times a second.
    if (!wr.failureReported) {
        wr.failureReported = true;
        fprintf(stderr, "vorhalt: screenshot not saved (%s); later failures are not reported\n",
                wr.dirs.empty() ? "no directory for screenshots" : why.c_str());
    }
}

// Saves queued frames until the queue is empty and the stop is asked for.
void writeFrames() {
    Writer& wr = writer();
    std::unique_lock<std::mutex> lock(wr.mutex);
    for (;;) {
        wr.work.wait(lock, [&] { return !wr.queue.empty() || wr.stop; });
        if (wr.queue.empty())
            return;
        Frame f = wr.queue.front();
        wr.queue.pop_front();
        lock.unlock();
        writeBmpHeader(f.width, f.height, f.palette, f.bytes);
        saveFrame(f);
        lock.lock();
        wr.queuedBytes -= f.size;
        if (wr.spare.size() < MaxSpareFrames)
            wr.spare.push_back(f);
        else
            free(f.bytes);
        wr.room.notify_all();
    }
}

void finishAtExit() {
    finishScreenshots();
}

// With wr.mutex held. False when no thread can be started: the caller then
// writes the frame itself, as the game did before it had a writer.
bool startWriterLocked() {
    Writer& wr = writer();
    if (wr.running)
        return true;
    static bool atExitSet = false;
    if (!atExitSet)
        atExitSet = atexit(finishAtExit) == 0;
    wr.stop = false;
    wr.spare.reserve(MaxSpareFrames);
    try {
        wr.thread = std::thread(writeFrames);
    } catch (const std::system_error&) {
        return false;
    }
    wr.running = true;
    return true;
}

void put16(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

size_t bmpStride(int width) {
    return (size_t(width) + 3) & ~size_t(3);
}

} // namespace

size_t bmpFileSize(int width, int height) {
    return BmpHeaderSize + bmpStride(width) * size_t(height);
}

// Bottom row first, each padded to four bytes, as Allegro's BMP writer lays
// them out; copied straight into the file's place for them so the file
// needs no second pass.
void copyBmpRows(BITMAP* frame, unsigned char* file) {
    int w = frame->w, h = frame->h;
    size_t stride = bmpStride(w);
    unsigned char* row = file + BmpHeaderSize;
    acquire_bitmap(frame);
    for (int y = h - 1; y >= 0; y--, row += stride) {
        memcpy(row, reinterpret_cast<const void*>(bmp_read_line(frame, y)), size_t(w));
        memset(row + w, 0, stride - size_t(w));
    }
    bmp_unwrite_line(frame);
    release_bitmap(frame);
}

void writeBmpHeader(int width, int height, const PALETTE pal, unsigned char* file) {
    uint32_t imageSize = uint32_t(bmpStride(width) * size_t(height));
    file[0] = 'B';
    file[1] = 'M';
    put32(file + 2, BmpHeaderSize + imageSize);
    put32(file + 6, 0);
    put32(file + 10, BmpHeaderSize);
    put32(file + 14, 40);
    put32(file + 18, uint32_t(width));
    put32(file + 22, uint32_t(height));
    put16(file + 26, 1); // planes
    put16(file + 28, 8); // bits per pixel
    put32(file + 30, 0); // no compression
    put32(file + 34, imageSize);
    put32(file + 38, 0xB12); // 72 dpi, as Allegro writes it
    put32(file + 42, 0xB12);
    put32(file + 46, 256);
    put32(file + 50, 256);
    // Allegro's 6-bit components widened to 8 bits; the mask keeps a value
    // out of range inside the table Allegro would read.
    auto scale = [](unsigned char v) { return uint8_t(((v & 63) << 2) | ((v & 63) >> 4)); };
    unsigned char* p = file + 54;
    for (int i = 0; i < 256; i++, p += 4) {
        p[0] = scale(pal[i].b);
        p[1] = scale(pal[i].g);
        p[2] = scale(pal[i].r);
        p[3] = 0;
    }
}

std::string picturesDirFromUserDirs(const std::string& text, const std::string& home) {
    const std::string key = "XDG_PICTURES_DIR";
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line.compare(p, key.size(), key) != 0)
            continue;
        p = line.find_first_not_of(" \t", p + key.size());
        if (p == std::string::npos || line[p] != '=')
            continue;
        p = line.find_first_not_of(" \t", p + 1);
        if (p == std::string::npos || line[p] != '"')
            continue;
        p++;
        std::string value;
        if (line.compare(p, 6, "$HOME/") == 0 && !home.empty()) {
            value = home + "/";
            p += 6;
        } else if (p >= line.size() || line[p] != '/') {
            continue; // only $HOME-relative and absolute paths are valid
        }
        for (; p < line.size() && line[p] != '"'; p++) {
            if (line[p] == '\\' && p + 1 < line.size())
                p++;
            value += line[p];
        }
        result = value;
    }
    return result;
}

namespace {
// An XDG base directory: the variable when it holds an absolute path, else
// the default below HOME ("" without HOME).
std::string baseDir(const char* variable, const std::string& home, const char* fallback) {
    const char* v = getenv(variable);
    if (v && v[0] == '/')
        return v;
    return home.empty() ? "" : home + fallback;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

std::vector<std::string> picturesScreenshotDirs() {
    const char* h = getenv("HOME");
    std::string home = h ? withoutTrailingSlashes(h) : "";
    std::string config = baseDir("XDG_CONFIG_HOME", home, "/.config");
    std::string pictures;
    if (!config.empty()) {
        if (FILE* f = fopen((config + "/user-dirs.dirs").c_str(), "rb")) {
            std::string text;
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            fclose(f);
            pictures = picturesDirFromUserDirs(text, home);
        }
    }
    // As xdg-user-dir does: the file's value first, then the environment's.
    if (pictures.empty()) {
        const char* v = getenv("XDG_PICTURES_DIR");
        if (v && v[0] == '/')
            pictures = v;
    }
    if (pictures.empty() && !home.empty())
        pictures = home + "/Pictures";
    std::vector<std::string> dirs;
    if (!pictures.empty())
        dirs.push_back(withoutTrailingSlashes(pictures) + "/Vorhalt");
    std::string state = baseDir("XDG_STATE_HOME", home, "/.local/state");
    if (!state.empty())
        dirs.push_back(withoutTrailingSlashes(state) + "/vorhalt");
    return dirs;
}

void initScreenshots(ScreenshotPlace place) {
    Writer& wr = writer();
    finishScreenshots();
    for (ShotDir& d : wr.dirs)
        d.forget();
    wr.dirs.clear();
    if (place == ShotPlaceBeside) {
        // The source-tree game keeps its shots beside itself, as it always did.
        wr.dirs.emplace_back();
        wr.dirs.back().path = executableDirectory();
        wr.dirs.back().ready = true;
    } else {
        std::vector<std::string> paths = picturesScreenshotDirs();
        for (size_t i = 0; i < paths.size(); i++) {
            wr.dirs.emplace_back();
            wr.dirs.back().path = paths[i] + "/";
            wr.dirs.back().create = true;
            // The state directory and the ones it needs are private (XDG).
            wr.dirs.back().mode = i == 0 ? 0777 : 0700;
        }
    }
    wr.placeChosen = true;
    wr.failureReported = false;
}

void takeScreenshot(const PALETTE pal) {
    Writer& wr = writer();
    BITMAP* frame = gDrawTarget;
    // The game draws 8-bit frames only.
    if (!frame || bitmap_color_depth(frame) != 8)
        return;
    if (!wr.placeChosen)
        initScreenshots(ShotPlaceBeside);
    size_t size = bmpFileSize(frame->w, frame->h);
    Frame f;
    bool writer;
    {
        std::unique_lock<std::mutex> lock(wr.mutex);
        writer = startWriterLocked();
        // Waiting, not dropping: every drawn frame of a recording is kept.
        wr.room.wait(
            lock, [&] { return wr.queuedBytes == 0 || wr.queuedBytes + size <= MaxQueuedBytes; });
        if (!wr.spare.empty()) {
            f = wr.spare.back();
            wr.spare.pop_back();
        }
        wr.queuedBytes += size;
    }
    if (f.capacity < size) {
        free(f.bytes);
        f.bytes = static_cast<unsigned char*>(malloc(size));
        f.capacity = f.bytes ? size : 0;
    }
    if (!f.bytes) { // no memory for the copy: this shot is skipped
        std::lock_guard<std::mutex> lock(wr.mutex);
        wr.queuedBytes -= size;
        wr.room.notify_all();
        return;
    }
    f.size = size;
    f.width = frame->w;
    f.height = frame->h;
    memcpy(f.palette, pal, sizeof f.palette);
    copyBmpRows(frame, f.bytes);
    std::lock_guard<std::mutex> lock(wr.mutex);
    wr.taken++;
    if (writer) {
        wr.queue.push_back(f);
        wr.work.notify_one();
        return;
    }
    writeBmpHeader(f.width, f.height, f.palette, f.bytes);
    saveFrame(f);
    free(f.bytes);
    wr.queuedBytes -= size;
}

void finishScreenshots() {
    Writer& wr = writer();
    {
        std::lock_guard<std::mutex> lock(wr.mutex);
        if (!wr.running)
            return;
        wr.stop = true;
        wr.work.notify_one();
    }
    wr.thread.join();
    std::lock_guard<std::mutex> lock(wr.mutex);
    wr.running = false;
    wr.stop = false;
    for (Frame& f : wr.spare)
        free(f.bytes);
    wr.spare.clear();
}

unsigned long screenshotsTaken() {
    Writer& wr = writer();
    std::lock_guard<std::mutex> lock(wr.mutex);
    return wr.taken;
}

std::string nextScreenshotPathIn(const std::string& directory) {
    static ShotDir d;
    std::string path = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    if (d.path != path) {
        d.forget();
        d.path = path;
    }
    int n = firstFreeShot(d);
    return shotPath(d, n < 0 ? ShotNames - 1 : n);
}
