// The pass counter: passes completed since start-up. The main loop counts
// it; the glow's pulse and the target's blinking are timed by it.
#pragma once
#include <cstdint>

extern uint32_t gFrameCounter;
