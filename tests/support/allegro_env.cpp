// The tests' Allegro window and bitmaps.
#include "support/allegro_env.h"

#include <cerrno>
#include <cstdlib>

namespace {
// One start of Allegro for the process: starting it again would replace
// the display driver of a window already open.
enum class Started { No, WithoutDisplay, WithDisplay };
Started gStarted = Started::No;
int gModeW = 0, gModeH = 0;
} // namespace

bool openTestWindow(int width, int height) {
    // Started for bitmaps only so far: this start replaces that driver
    // with one that has a display.
    if (gStarted != Started::WithDisplay) {
        if (allegro_init() != 0)
            return false;
        // Tests set key[] by hand; without the keyboard driver Allegro's
        // window thread crashes releasing those keys when the focus changes.
        install_keyboard();
        gStarted = Started::WithDisplay;
        gModeW = gModeH = 0;
    }
    if (gModeW == width && gModeH == height)
        return true;
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0) != 0)
        return false;
    gModeW = width;
    gModeH = height;
    return true;
}

BITMAP* createTestBitmap(int width, int height) {
    BITMAP* b = create_bitmap_ex(8, width, height);
    if (b)
        clear_bitmap(b);
    return b;
}

bool startAllegroWithoutDisplay() {
    if (gStarted == Started::No && install_allegro(SYSTEM_NONE, &errno, atexit) == 0)
        gStarted = Started::WithoutDisplay;
    return gStarted != Started::No;
}
