/*
 * Sets the graphics mode and brings each finished frame to the screen. Drawing goes to
 * gDrawTarget, which setDisplayMode and presentFrame keep equal to gBackPage; it must point at a
 * bitmap before the target functions are called. A non-null gFrontPage means two video pages to
 * flip, otherwise the single memory page is copied.
 */
#include "platform/display.h"

BITMAP* gDrawTarget = nullptr;
BITMAP* gBackPage = nullptr;
BITMAP* gFrontPage = nullptr;

bool setDisplayMode(int width, int height, bool fullScreen) {
    destroyPages();
    int card = fullScreen ? GFX_AUTODETECT : GFX_AUTODETECT_WINDOWED;
    if (set_gfx_mode(card, width, height, 0, 0) != 0)
        return false;

    gBackPage = create_video_bitmap(SCREEN_W, SCREEN_H);
    gFrontPage = create_video_bitmap(SCREEN_W, SCREEN_H);
    if (gBackPage && gFrontPage) {
        clear_bitmap(gBackPage);
        clear_bitmap(gFrontPage);
        gDrawTarget = gBackPage;
        return true;
    }

    // Fewer than two video pages: draw into memory and copy each frame out.
    destroyPages();
    gBackPage = create_bitmap(SCREEN_W, SCREEN_H);
    if (!gBackPage)
        return false;
    clear_bitmap(gBackPage);
    gDrawTarget = gBackPage;
    return true;
}

void destroyPages() {
    if (gBackPage)
        destroy_bitmap(gBackPage);
    if (gFrontPage)
        destroy_bitmap(gFrontPage);
    // Nulls let the fallback in setDisplayMode call this again without a double free.
    gBackPage = nullptr;
    gFrontPage = nullptr;
}

void clearTarget() {
    clear_bitmap(gDrawTarget);
}

void acquireTarget() {
    acquire_bitmap(gDrawTarget);
}

void releaseTarget() {
    release_bitmap(gDrawTarget);
}

void presentFrame() {
    if (gFrontPage) {
        show_video_bitmap(gBackPage);
        BITMAP* shown = gBackPage;
        // The page shown until now takes the next frame, so it still holds an older picture until
        // cleared.
        gBackPage = gFrontPage;
        gFrontPage = shown;
        gDrawTarget = gBackPage;
    } else if (gBackPage && screen) {
        blit(gBackPage, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    }
    // With no pages (tests drawing into a bitmap of their own) there is
    // nothing to show.
}
