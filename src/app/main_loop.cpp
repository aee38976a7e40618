#include "app/main_loop.h"

std::atomic<int32_t> gTickCount{0};
uint32_t gFrameCounter = 0;
std::atomic<bool> gQuitRequested{false};

// Runs on Allegro's timer thread: one atomic add, nothing else.
void onTimerTick() {
    gTickCount.fetch_add(1);
}

// Runs on the window thread: one atomic store, nothing else.
void onCloseButton() {
    gQuitRequested.store(true);
}
