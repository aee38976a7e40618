// Shared set-up of the benchmarks: the long-lived pieces start-up builds and
// the launcher's view of the current city. Their window (drawing reads
// SCREEN_W/SCREEN_H) is the tests' (support/allegro_env.h).
#pragma once
#include "support/allegro_env.h" // openTestWindow

// The long-lived pieces (app/game_pieces.h), built once.
void buildWorldOnce();
// Pushes the launcher's view transform of gCity, as the target reveal
// leaves it; the caller pops it.
void pushLauncherView();
