// Start-up, the pass of the 50 Hz loop and its pacing, and shutdown.
#include "app/main_loop.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/game_pieces.h"
#include "app/run_stats.h"
#include "app/saved_state.h"
#include "app/screen_stack.h"
#include "app/state_keeper.h"
#include "platform/display.h"
#include "shots/shot_writer.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "render/glow_line.h"
#include "screens/title_screen.h"
#include "world/random.h"

std::atomic<int32_t> gTickCount{0};
std::atomic<bool> gQuitRequested{false};

// Runs on Allegro's timer thread: one atomic add, nothing else.
void onTimerTick() {
    gTickCount.fetch_add(1);
}

// Runs on the window thread: one atomic store, nothing else. The quit
// signals take the same way out (installQuitSignals).
void onCloseButton() {
    gQuitRequested.store(true);
}

static LoopState* gRunning = nullptr; // the loop's state while runGame runs

// The display or the window is gone and the process with it: keep what the
// player has, the state and every frame already taken (the writer needs no
// display).
static void saveBeforeDisplayLoss() {
    if (gRunning)
        saveState(gRunning->fullScreen, gRunning->highRes);
    finishScreenshots();
}

static Screen* createBottomScreen() {
    return new TitleScreen;
}

PacingDecision decidePacing(int32_t ticks, uint32_t frameCounter) {
    if (ticks >= 0 && ticks <= 4)
        return {5 * (4 - ticks), false};
    // Behind (or the count went negative): drop the backlog, and thin the
    // drawing only in alternate runs of 16 passes so the screen keeps moving.
    return {-1, (frameCounter & 16) == 0};
}

void pacePass(LoopState& s, void (*restFn)(unsigned int)) {
    PacingDecision d = decidePacing(gTickCount.load(), gFrameCounter);
    if (d.restMs >= 0) {
        restFn(unsigned(d.restMs));
        // Ticks that came in during the rest stay counted.
        gTickCount.fetch_sub(4);
    } else {
        gTickCount.store(0);
    }
    s.skipDraw = d.skipDraw;
}

bool applyDisplayMode(LoopState& s) {
    bool big = s.fullScreen && s.highRes;
    if (setDisplayMode(big ? 1024 : 640, big ? 768 : 480, s.fullScreen))
        return true;
    s.fullScreen = false;
    // A high resolution the display refused would be asked for again by
    // every Enter: the next one asks for 640x480 full screen instead.
    if (big)
        s.highRes = false;
    if (setDisplayMode(640, 480, false))
        return true;
    char text[256];
    snprintf(text, sizeof text, "Unable to set base %dx%d resolution - %s", 640, 480,
             allegro_error);
    gDisplayLibrary.message(text);
    gQuitRequested.store(true);
    return false;
}

Transition updateScreens(LoopState& s) {
    beginScreenUpdate();
    const Transition code = topScreen()->update();
    Transition applied = code;

    bool esc = key[KEY_ESC] != 0;
    if (esc && !s.prevEsc) {
        unwindToBottom();
        applied = TransPop;
    }
    s.prevEsc = esc;

    applyTransition(applied);
    return code;
}

bool runPassWork(LoopState& s) {
    if (!topScreen())
        return false;
    updateScreens(s);
    Screen* top = topScreen();
    if (!top)
        return false;

    if (!s.skipDraw) {
        // A hardware fill is faster on a target that is not yet acquired.
        if (gfx_capabilities & GFX_HW_FILL) {
            clearTarget();
            acquireTarget();
        } else {
            acquireTarget();
            clearTarget();
        }
        top->draw();
        releaseTarget();
        if (key[KEY_F12] || key[KEY_F1])
            takeScreenshot(gDrawTarget, s.palette);
        presentFrame();
    }

    bool f2 = key[KEY_F2] != 0;
    bool enter = key[KEY_ENTER] != 0;
    bool resolutionToggled = false;
    if (f2 && !s.prevF2 && s.fullScreen) {
        s.highRes = !s.highRes;
        resolutionToggled = true;
    }
    if ((enter && !s.prevEnter) || resolutionToggled) {
        if (!resolutionToggled)
            s.fullScreen = !s.fullScreen;
        applyDisplayMode(s);
        set_palette(s.palette);
    }
    s.prevEnter = enter;
    s.prevF2 = f2;
    return true;
}

bool runLoop(LoopState& s) {
    for (;;) {
        const bool drawing = !s.skipDraw;
        if (!runPassWork(s))
            return true;
        pacePass(s, rest);
        gFrameCounter++;
        recordPass(drawing);
        keepStateSaved(s.fullScreen, s.highRes);
        if (gQuitRequested.load())
            return false;
    }
}

void shutDown(LoopState& s, bool stackEmptied) {
    if (!stackEmptied)
        destroyAllScreens(); // no leave: the program is going away
    freeGamePieces();
    releaseSounds();
    destroyPages();
    saveState(s.fullScreen, s.highRes);
}

int runGame(const GameBuild& build) {
    // Allegro's start puts in handlers of its own that end the game without
    // saving (or abort it); a quit signal waits until they are replaced.
    holdQuitSignals();
    gRunning = nullptr;
    nameGameWindow();
    // Without a display Allegro 4 fails here and crashes in the next call,
    // so this is the one failure that stops the program.
    if (allegro_init() != 0) {
        releaseQuitSignals();
        fprintf(stderr,
                "vorhalt: cannot initialise Allegro: %s. A graphical display is needed (is "
                "DISPLAY set?)\n",
                allegro_error[0] ? allegro_error : "no system driver could start");
        return 1;
    }
    titleGameWindow();
    install_keyboard();
    install_timer();
    // Nothing to save yet: a signal now ends the game as it would any program.
    releaseQuitSignals();
    seedRandom(uint32_t(time(nullptr)));
    initScreenshots(build.installed ? ShotPlacePictures : ShotPlaceBeside);

    static LoopState s; // holds the palette; kept off the stack
    watchDisplayLoss(saveBeforeDisplayLoss);
    loadState(s.fullScreen, s.highRes);
    // From here on the game can save what it has read: a signal is a quit
    // request, and a display that goes away costs nothing.
    gRunning = &s;
    installQuitSignals(&gQuitRequested);
    applyDisplayMode(s);
    initSounds();
    buildGamePieces(s.palette);
    set_close_button_callback(onCloseButton);
    install_int_ex(onTimerTick, BPS_TO_TIMER(200));
    set_palette(s.palette);

    gFrameCounter = 0;
    gScreenStack.top = 0;
    gScreenStack.slots[0] = createBottomScreen();
    s.prevEsc = s.prevEnter = s.prevF2 = false;
    gTickCount.store(0);
    s.skipDraw = false;
    gScreenStack.slots[0]->enter();
    if (build.measured)
        openRunStats();

    bool stackEmptied = gQuitRequested.load() ? false : runLoop(s);
    shutDown(s, stackEmptied);
    // After state.dat, which is small and matters most: a long wait for the
    // recorded frames still queued (or a second signal cutting it short)
    // cannot cost it, and on a nearly full disk it gets the space first.
    finishScreenshots();
    closeRunStats();
    quitHandled(); // a Windows console close waits for the save
    return 0;
}
