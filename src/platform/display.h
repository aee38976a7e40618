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

bool setDisplayMode(int width, int height, bool fullScreen);
void destroyPages();
void clearTarget();
void acquireTarget();
void releaseTarget();
void presentFrame();
