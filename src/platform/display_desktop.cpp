// Display modes, presenting and noticing the display's loss (the pages: display_pages.cpp).
#include "platform/display.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xlib.h>
#include <unistd.h>

#include "platform/exit_now.h"
#endif

namespace {
void (*gLastWill)() = nullptr;

#ifdef ALLEGRO_WITH_XWINDOWS
// Once, whichever thread and whichever way first finds the display gone.
[[noreturn]] void displayLost() {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;)
            pause(); // the first one saves and ends the process
    }
    if (gLastWill)
        gLastWill();
    fputs("vorhalt: the display went away\n", stderr);
    exitNow(1);
}

// Xlib calls this when the server connection is gone; if it returned, Xlib
// would exit and Allegro's exit handler would talk to the dead server.
int onDisplayConnectionLost(Display*) {
    displayLost();
}

// An error of a request on a live connection: the game's window destroyed
// by another client, typically. Xlib's own handler would print the request
// and exit for any error, without the state; this one ends the game too,
// but as a lost display.
int onDisplayError(Display*, XErrorEvent*) {
    displayLost();
}
#endif
} // namespace

void watchDisplayLoss(void (*lastWill)()) {
    gLastWill = lastWill;
#ifdef ALLEGRO_WITH_XWINDOWS
    XSetIOErrorHandler(onDisplayConnectionLost);
    XSetErrorHandler(onDisplayError);
#endif
}

#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#endif

void nameGameWindow() {
#ifdef ALLEGRO_WITH_XWINDOWS
    xwin_set_window_name("vorhalt", "Vorhalt");
#endif
}

void titleGameWindow() {
    set_window_title("Vorhalt!");
}

namespace {

// Back-buffer mode copies each frame to the screen, and Allegro turns every
// copied pixel from 8 to 32 bits for the X server: at 1024x768 that costs
// more than drawing the frame. Most of a frame is black, though. What is on
// the screen is remembered as, per row, the columns between the first and
// the last lit pixel of the frame last shown; a new frame can differ from
// the screen only within its own lit columns and those, so only they are
// copied, and the screen ends up exactly as after a full copy.
struct RowSpan {
    int first, last; // lit columns; first > last for a dark row
};

std::vector<RowSpan> gShown;     // per row, what the screen shows
bool gScreenKnown = false;       // gShown describes the screen
std::vector<RowSpan> gFrameRows; // per row, the frame being presented

// Set on Allegro's display-switch thread when the game's display comes back
// (a window regaining the focus, a full-screen mode switched back in): a
// driver may have lost the picture meanwhile, so the next frame is copied
// whole.
std::atomic<bool> gScreenMayBeLost{false};

void onDisplaySwitchIn() {
    gScreenMayBeLost.store(true);
}

inline bool zeroAt(const unsigned char* p) {
    uint64_t w[4];
    std::memcpy(w, p, sizeof w);
    return (w[0] | w[1] | w[2] | w[3]) == 0;
}

std::vector<unsigned char> gDarkRow; // zeros, one row long

// The lit columns of one row of 8-bit pixels. Most rows are dark; the C
// library's memcmp tells those at its full speed.
RowSpan litColumns(const unsigned char* row, int width) {
    if (gDarkRow.size() < size_t(width))
        gDarkRow.assign(size_t(width), 0);
    if (std::memcmp(row, gDarkRow.data(), size_t(width)) == 0)
        return {width, -1};
    int first = 0;
    while (first + 32 <= width && zeroAt(row + first))
        first += 32;
    while (row[first] == 0)
        first++;
    int last = width - 1;
    while (last - 31 > first && zeroAt(row + last - 31))
        last -= 32;
    while (row[last] == 0)
        last--;
    return {first, last};
}

// Copies the rows that may differ from the screen, in runs of neighbouring
// rows; a short dark gap joins two runs, since every copy is a request to
// the X server of its own.
void presentChangedRows(BITMAP* frame) {
    const int w = frame->w, h = frame->h;
    const int joinGap = 8;
    gFrameRows.resize(size_t(h));
    for (int y = 0; y < h; y++)
        gFrameRows[size_t(y)] = litColumns(frame->line[y], w);

    int runStart = -1, runEnd = -1, runFirst = w, runLast = -1;
    auto copyRun = [&] {
        if (runStart >= 0)
            blit(frame, screen, runFirst, runStart, runFirst, runStart, runLast - runFirst + 1,
                 runEnd - runStart + 1);
    };
    for (int y = 0; y < h; y++) {
        const RowSpan now = gFrameRows[size_t(y)], shown = gShown[size_t(y)];
        const int first = now.first < shown.first ? now.first : shown.first;
        const int last = now.last > shown.last ? now.last : shown.last;
        if (first > last)
            continue; // dark on the screen and in the frame
        if (runStart >= 0 && y - runEnd > joinGap) {
            copyRun();
            runStart = -1;
        }
        if (runStart < 0) {
            runStart = y;
            runFirst = first;
            runLast = last;
        }
        runEnd = y;
        runFirst = first < runFirst ? first : runFirst;
        runLast = last > runLast ? last : runLast;
    }
    copyRun();
    gShown.swap(gFrameRows);
}

} // namespace

bool setDisplayMode(int width, int height, bool fullScreen) {
    destroyPages();
    gScreenKnown = false; // a new screen: the first frame is copied whole
    int card = fullScreen ? GFX_AUTODETECT : GFX_AUTODETECT_WINDOWED;
    if (gDisplayLibrary.setGfxMode(card, width, height, 0, 0) != 0)
        return false;
    remove_display_switch_callback(onDisplaySwitchIn); // never twice in the list
    set_display_switch_callback(SWITCH_IN, onDisplaySwitchIn);

    gBackPage = gDisplayLibrary.createVideoBitmap(SCREEN_W, SCREEN_H);
    gFrontPage = gDisplayLibrary.createVideoBitmap(SCREEN_W, SCREEN_H);

    if (gBackPage && gFrontPage) {
        clear_bitmap(gBackPage);
        clear_bitmap(gFrontPage);
        gDrawTarget = gBackPage;
        return true;
    }

    // Fewer than two video pages: draw into memory and copy each frame out.
    return makeMemoryPage();
}

void presentFrame() {
    if (gFrontPage) {
        gDisplayLibrary.showVideoBitmap(gBackPage);
        BITMAP* shown = gBackPage;
        gBackPage = gFrontPage;
        gFrontPage = shown;
        gDrawTarget = gBackPage;
    } else if (gBackPage && screen) {
        const bool lost = gScreenMayBeLost.exchange(false);
        if (gScreenKnown && !lost && gBackPage->w == SCREEN_W && gBackPage->h == SCREEN_H) {
            presentChangedRows(gBackPage);
        } else {
            blit(gBackPage, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
            gShown.resize(size_t(gBackPage->h));
            for (int y = 0; y < gBackPage->h; y++)
                gShown[size_t(y)] = litColumns(gBackPage->line[y], gBackPage->w);
            gScreenKnown = gBackPage->w == SCREEN_W && gBackPage->h == SCREEN_H;
        }
    }
    // With no pages (tests drawing into a bitmap of their own) there is
    // nothing to show.
}
