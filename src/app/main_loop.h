// Start-up, the fixed 50 Hz loop and shutdown.
#pragma once
#include <atomic>
#include <cstdint>
#include <allegro.h>

#include "app/screen_stack.h"
#include "render/frame_counter.h" // gFrameCounter, counted by the loop

extern std::atomic<int32_t> gTickCount;  // 200 Hz ticks not yet consumed
extern std::atomic<bool> gQuitRequested; // close button, quit signal or no display mode

void onTimerTick();
void onCloseButton();

// What the end of a pass does with the pending ticks.
struct PacingDecision {
    int restMs;    // milliseconds to rest, or -1 when the backlog is dropped
    bool skipDraw; // the next pass does not draw
};
PacingDecision decidePacing(int32_t ticks, uint32_t frameCounter);

// Everything the loop keeps between passes.
struct LoopState {
    bool fullScreen = false;
    bool highRes = false;
    PALETTE palette;
    bool prevEsc = false, prevEnter = false, prevF2 = false;
    bool skipDraw = false;
};

// Applies the remembered display mode with the 640x480 window fallback.
// Returns false when not even the fallback could be set (gQuitRequested is
// then set).
bool applyDisplayMode(LoopState& s);
// The screens' half of a pass (the top screen must exist): its update, a
// fresh Escape press unwinding to the bottom screen, the transition. Returns
// the code the update returned. The tests' screen driver runs it too.
Transition updateScreens(LoopState& s);
// One pass without the pacing sleep: updateScreens, then draw, screenshot,
// present, display keys. Returns false when the stack emptied.
bool runPassWork(LoopState& s);
// The end of a pass: sleep out the rest of the 20 ms through restFn (Allegro's
// rest in the game) or drop the backlog, and set the skip-draw flag.
void pacePass(LoopState& s, void (*restFn)(unsigned int));
// Passes until the stack empties (true) or a quit is requested (false).
bool runLoop(LoopState& s);
// Everything after the loop: the screens left (without leave when the loop
// ended through a quit request), the long-lived pieces, the pages, state.dat.
void shutDown(LoopState& s, bool stackEmptied);
// What differs between the programs built from these sources; the game
// itself plays the same in all of them.
struct GameBuild {
    // Installed for players (not run from the source tree).
    bool installed = false;
    // The measurement variant: reads VORHALT_STATS (see run_stats.h). The
    // players' executable takes no environment variable.
    bool measured = false;
};
// The whole program: start-up, loop, shutdown. Returns the exit status.
int runGame(const GameBuild& build);
