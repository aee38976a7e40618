// The tests' Allegro window and bitmaps.
#include "support/allegro_env.h"

namespace {
bool gAllegroUp = false;
int gModeW = 0, gModeH = 0;
} // namespace

bool openTestWindow(int width, int height) {
    if (!gAllegroUp) {
        if (allegro_init() != 0)
            return false;
        // Tests set key[] by hand; without the keyboard driver Allegro's
        // window thread crashes releasing those keys when the focus changes.
        install_keyboard();
        gAllegroUp = true;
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
