// The desktop's screenshot writer: the queue of copied frames and the thread that saves them.
#include "shots/shot_writer.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "shots/bmp_file.h"
#include "shots/pictures_dir.h"
#include "shots/shot_names.h"
#include "platform/system.h"

namespace {

// Frames queued or being written; the game waits for room beyond this.
constexpr size_t MaxQueuedBytes = size_t(64) << 20;
// Written frames' buffers kept for the next frames, so that recording at
// full speed allocates nothing.
constexpr size_t MaxSpareFrames = 4;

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
        int err = saveShotIn(d, f.bytes, f.size);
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

} // namespace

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
    for (const ShotDir& d : wr.dirs)
        removeLeftoverShots(d.osPath());
    wr.placeChosen = true;
    wr.failureReported = false;
}

void takeScreenshot(BITMAP* frame, const PALETTE pal) {
    Writer& wr = writer();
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
    // A lost display's handler may call this on another thread while the
    // shutdown does: one of them joins the writer, the other waits for that.
    static std::mutex finishing;
    std::lock_guard<std::mutex> one(finishing);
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
