// Shared set-up of the benchmarks: a window of the wanted size (drawing reads
// SCREEN_W/SCREEN_H), the long-lived pieces start-up builds, and the
// launcher's view of the current city.
#pragma once

// Initialises Allegro once and sets an 8-bit windowed mode of this size
// (again only when the size changes). False without a display.
bool openBenchWindow(int width, int height);
// Allegro for memory bitmaps alone, which need no display: started without
// a system driver unless a window has started it already. False if it
// cannot start.
bool startBenchBitmaps();
// Matrix stack, glow table, models and horizon, built once.
void buildWorldOnce();
// Pushes the launcher's view transform of gCity, as the target reveal
// leaves it; the caller pops it.
void pushLauncherView();
