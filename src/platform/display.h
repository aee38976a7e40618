// The graphics mode and the bitmaps frames are drawn into.
#pragma once
#include <allegro.h>

extern BITMAP* gDrawTarget; // the bitmap the current frame is drawn into
extern BITMAP* gBackPage;
extern BITMAP* gFrontPage; // null in back-buffer mode

bool setDisplayMode(int width, int height, bool fullScreen);
void destroyPages();
void clearTarget();
void acquireTarget();
void releaseTarget();
void presentFrame();
