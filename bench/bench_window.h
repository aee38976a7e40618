// A window of the given size for benchmarks that read SCREEN_W/SCREEN_H.
// Every benchmark file opens it through here: Allegro refuses a second
// allegro_init, so the first caller initialises and the others reuse it.
#pragma once
#include <allegro.h>

inline bool openBenchWindow(int width, int height) {
    if (!system_driver && allegro_init() != 0)
        return false;
    if (gfx_driver && SCREEN_W == width && SCREEN_H == height)
        return true;
    set_color_depth(8);
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0) == 0;
}
