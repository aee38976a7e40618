// The graphics mode and the bitmaps frames are drawn into.
#pragma once
#include <allegro.h>

extern BITMAP* gDrawTarget; // the bitmap the current frame is drawn into
extern BITMAP* gBackPage;
extern BITMAP* gFrontPage; // null in back-buffer mode

// The window's X class hint ("vorhalt", "Vorhalt"), which the desktop entry
// names in StartupWMClass. Allegro creates its window in allegro_init and
// takes the class only from a call made before that. Nothing where Allegro
// has no X11.
void nameGameWindow();
// The window's title, "Vorhalt!"; after allegro_init.
void titleGameWindow();

// The library calls whose other outcomes only a real desktop gives: a mode
// that fails, two video pages to flip, a message box that waits for the
// player. The game uses Allegro's; tests put stand-ins here.
struct DisplayLibrary {
    int (*setGfxMode)(int card, int width, int height, int virtualWidth, int virtualHeight);
    BITMAP* (*createVideoBitmap)(int width, int height);
    int (*showVideoBitmap)(BITMAP* page);
    void (*message)(const char* text);
};
extern DisplayLibrary gDisplayLibrary;

// When the connection to the display breaks (the X server went away), the
// process cannot go on and Allegro's own exit would hang or crash on it:
// lastWill runs (on whichever thread noticed), then the process ends with
// status 1. lastWill must not touch the display.
void watchDisplayLoss(void (*lastWill)());

bool setDisplayMode(int width, int height, bool fullScreen);
void destroyPages();
// For the displays' setDisplayMode: the frames of the mode just set are drawn
// into one memory page of the screen's size (replacing any pages).
bool makeMemoryPage();
void clearTarget();
void acquireTarget();
void releaseTarget();
void presentFrame();
