// Numbered BMP screenshots beside the executable.
#pragma once
#include <allegro.h>

constexpr int ScreenshotPathSize = 512;

// Saves gDrawTarget as the first free shot%04d.bmp (shot9999.bmp is reused).
void takeScreenshot(const PALETTE pal);
// The path the next screenshot would take, built into a buffer of size bytes.
// Returns false when the directory part does not fit.
bool nextScreenshotPath(char* buffer, int size);
// The same naming in a given directory ("" is the current one).
bool nextScreenshotPathIn(const char* directory, char* buffer, int size);
