// Guarded drawing targets: each row alone between guard zones.
#include "guarded_bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <map>

#include "support/allegro_env.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORHALT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORHALT_ASAN 1
#endif
#endif

#ifdef VORHALT_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The rasterizer computes row and column indices from unsigned 16.16 values,
// so a fault can reach any index up to 65535 plus one for the second pixel of
// a pair.
constexpr int IndexLimit = 65537;
constexpr int Head = 64;
#ifdef VORHALT_ASAN
constexpr int Tail = IndexLimit + 7; // every reachable column past the row
#else
constexpr int Tail = 256; // checked after the fact, so kept short
constexpr uint8_t GuardByte = 0xA5;
#endif

struct Guarded {
    BITMAP* prototype; // Allegro's own bitmap, lent its header and vtable
    uint8_t* rows;
    int stride;
};

// Never destroyed: a bitmap still alive at exit stays reachable for the
// leak checker instead of being orphaned by a static destructor.
std::map<BITMAP*, Guarded>& registry() {
    static auto* r = new std::map<BITMAP*, Guarded>;
    return *r;
}

void poison(void* p, size_t n) {
#ifdef VORHALT_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

void unpoison(void* p, size_t n) {
#ifdef VORHALT_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

size_t headerSize() {
    return sizeof(BITMAP) + sizeof(unsigned char*) * IndexLimit;
}

} // namespace

BITMAP* createGuardedBitmap(int width, int height) {
    if (width <= 0 || height <= 0 || width % 8 != 0 || height > IndexLimit)
        return nullptr;
    BITMAP* prototype = create_bitmap_ex(8, width, height);
    if (!prototype)
        return nullptr;
    const int stride = Head + width + Tail;
    uint8_t* rows = static_cast<uint8_t*>(malloc(size_t(stride) * height));
    BITMAP* b = static_cast<BITMAP*>(calloc(1, headerSize()));
    if (!rows || !b) {
        free(rows);
        free(b);
        destroy_bitmap(prototype);
        return nullptr;
    }
    std::memcpy(b, prototype, sizeof(BITMAP));
    b->dat = rows;
#ifndef VORHALT_ASAN
    // Under AddressSanitizer the long tails are only poisoned, never touched.
    memset(rows, GuardByte, size_t(stride) * height);
#endif
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + size_t(stride) * y;
        b->line[y] = row + Head;
        memset(row + Head, 0, width);
        poison(row, Head);
        poison(row + Head + width, Tail);
    }
    poison(&b->line[height], sizeof(unsigned char*) * (IndexLimit - height));
    registry()[b] = Guarded{prototype, rows, stride};
    return b;
}

bool guardsIntact(BITMAP* b) {
    auto it = registry().find(b);
    if (it == registry().end())
        return false;
#ifdef VORHALT_ASAN
    return true;
#else
    const Guarded& g = it->second;
    for (int y = 0; y < b->h; ++y) {
        const uint8_t* row = g.rows + size_t(g.stride) * y;
        for (int i = 0; i < Head; ++i)
            if (row[i] != GuardByte)
                return false;
        for (int i = Head + b->w; i < g.stride; ++i)
            if (row[i] != GuardByte)
                return false;
    }
    for (int i = b->h; i < IndexLimit; ++i)
        if (b->line[i])
            return false;
    return true;
#endif
}

void clearGuardedBitmap(BITMAP* b) {
    for (int y = 0; y < b->h; ++y)
        memset(b->line[y], 0, b->w);
}

void destroyGuardedBitmap(BITMAP* b) {
    auto it = registry().find(b);
    if (it == registry().end())
        return;
    Guarded g = it->second;
    registry().erase(it);
    unpoison(g.rows, size_t(g.stride) * b->h);
    unpoison(b, headerSize());
    free(g.rows);
    free(b);
    destroy_bitmap(g.prototype);
}

namespace {

// Allegro catches the fatal signals to restore the video mode and dies
// quietly; the sanitizers and libFuzzer need them to report a crash and save
// its input, so whatever handlers were there before come back.
class KeepSignalHandlers {
  public:
    KeepSignalHandlers() {
        for (int i = 0; i < Count; ++i)
            sigaction(Signals[i], nullptr, &saved_[i]);
    }
    ~KeepSignalHandlers() {
        for (int i = 0; i < Count; ++i)
            sigaction(Signals[i], &saved_[i], nullptr);
    }

  private:
    static constexpr int Count = 8;
    static constexpr int Signals[Count] = {SIGABRT, SIGFPE,  SIGILL, SIGSEGV,
                                           SIGBUS,  SIGTERM, SIGINT, SIGQUIT};
    struct sigaction saved_[Count];
};

} // namespace

bool openFuzzWindow(int width, int height) {
    KeepSignalHandlers keep;
    return openTestWindow(width, height);
}
