// Drawing targets for the fuzzers and soak runs on which every pixel access
// outside the bitmap is caught. Allegro's own memory bitmaps keep their rows
// back to back, so a write past the end of one row lands silently in the
// next; here each row stands alone between guard zones.
#pragma once
#include <allegro.h>

// An 8-bit bitmap of exactly width x height pixels (width a multiple of 8),
// cleared. Every line pointer the rasterizer could ever compute (row indices
// up to 65536) exists: those past the last row and the bytes before and after
// each row are poisoned for AddressSanitizer, which then reports the first
// stray access. Without AddressSanitizer the guard bytes hold a pattern that
// guardsIntact checks and the extra line pointers are null, so a stray
// access there crashes. Null without memory or when width is not a multiple
// of 8.
BITMAP* createGuardedBitmap(int width, int height);
// True when no guard byte changed; always true under AddressSanitizer, which
// stops at the stray access itself.
bool guardsIntact(BITMAP* bitmap);
void clearGuardedBitmap(BITMAP* bitmap);
void destroyGuardedBitmap(BITMAP* bitmap);

// The tests' window (openTestWindow: SCREEN_W and SCREEN_H as the game's own
// mode would give them), opened without losing the fatal-signal handlers the
// sanitizers and libFuzzer put in. False without an X display.
bool openFuzzWindow(int width, int height);
