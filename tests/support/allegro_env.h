// Shared set-up for tests that need Allegro: a window under Xvfb (for
// SCREEN_W/SCREEN_H) and 8-bit memory bitmaps to draw into.
#pragma once
#include <allegro.h>

// Initialises Allegro (and its keyboard, so key[] may be set by hand) once
// and opens a windowed 8-bit mode of the given size
// (again only when the size changes). Returns false without a display.
bool openTestWindow(int width = 640, int height = 480);
// A cleared 8-bit memory bitmap; the caller destroys it.
BITMAP* createTestBitmap(int width, int height);
// Allegro without a display (once, unless a window started it already), for
// its bitmap, file and arithmetic calls, which need the library up but no
// window. A window opened later starts it again with its display driver.
bool startAllegroWithoutDisplay();
