// Numbered BMP screenshots, written by a background writer so that holding
// F1/F12 records every drawn frame without slowing the game. shot_writer.cpp
// is the desktop's (a thread and a bounded queue); the browser's is
// platform/web/shot_writer_web.cpp.
#pragma once
#include <allegro.h>

enum ScreenshotPlace {
    ShotPlaceBeside,   // beside the executable: the game run from its source tree
    ShotPlacePictures, // the player's pictures directory: the installed game
};

// Chooses where shots go (beside the executable until this is called).
// Start-up calls it once; it waits for the shots already queued.
void initScreenshots(ScreenshotPlace place);
// Copies the frame (the one about to be shown; 8-bit only) and queues it;
// the writer saves it as the first free shot%04d.bmp (shot9999.bmp is
// reused). Waits only when 64 MB of frames are already queued.
void takeScreenshot(BITMAP* frame, const PALETTE pal);
// Writes every queued frame and stops the writer. Shutdown calls it; a later
// takeScreenshot starts the writer again.
void finishScreenshots();
// Frames queued since start-up (for the measurement variant's pass counts).
unsigned long screenshotsTaken();
