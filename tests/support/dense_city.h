// City 30 from a fixed seed, and the frame with the most lines the game
// draws in it: shared by the golden frames and tools/web/frame_timing.
#pragma once
#include "app/screen_stack.h"

// City 30 from seed 7, the launcher placed as the target reveal places it.
void denseCity();
// The dense city seen by a missile just outside a building's corner, looking
// across it: its edges cross the near plane and every side of the view.
Screen* flightAtACorner();
