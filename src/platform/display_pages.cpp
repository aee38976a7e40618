// The pages frames are drawn into and the library calls behind them, the
// same for every display.
#include "platform/display.h"

static void showMessage(const char* text) {
    // The fixed format keeps a percent sign in text from being read as a conversion.
    allegro_message("%s", text);
}

DisplayLibrary gDisplayLibrary = {set_gfx_mode, create_video_bitmap, show_video_bitmap,
                                  showMessage};

BITMAP* gDrawTarget = nullptr;
BITMAP* gBackPage = nullptr;
BITMAP* gFrontPage = nullptr;

void destroyPages() {
    if (gBackPage)
        destroy_bitmap(gBackPage);
    if (gFrontPage)
        destroy_bitmap(gFrontPage);
    // With both null a repeated call does nothing.
    gBackPage = nullptr;
    gFrontPage = nullptr;
}

bool makeMemoryPage() {
    // Also drops a lone video page when only one could be made; gFrontPage stays null, which makes
    // presentFrame copy instead of flip.
    destroyPages();
    gBackPage = create_bitmap(SCREEN_W, SCREEN_H);
    if (!gBackPage)
        return false;
    clear_bitmap(gBackPage);
    gDrawTarget = gBackPage;
    return true;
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
