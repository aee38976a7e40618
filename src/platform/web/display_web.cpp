// The browser's display: the mode is the page canvas's size, frames are
// drawn into one memory page and handed to the page whole.
#include "platform/display.h"

#include "app/main_loop.h"
#include "platform/web/allegro/timer_replay.h"
#include "platform/web/host.h"

// A page keeps its canvas until the tab closes, which ends everything at
// once: there is no display to lose.
void watchDisplayLoss(void (*)()) {}

void nameGameWindow() {}

void titleGameWindow() {
    set_window_title("Vorhalt!");
}

bool setDisplayMode(int width, int height, bool fullScreen) {
    destroyPages();
    int card = fullScreen ? GFX_AUTODETECT : GFX_AUTODETECT_WINDOWED;
    if (gDisplayLibrary.setGfxMode(card, width, height, 0, 0) != 0)
        return false;
    return makeMemoryPage();
}

// The page draws the frame on its canvas before the game next sleeps; the
// clock has moved on by the time it took to draw.
void presentFrame() {
    if (gBackPage && screen)
        hostPresent(gBackPage->line[0], gBackPage->w, gBackPage->h, gFrameCounter);
    replayTimerTicks();
}
