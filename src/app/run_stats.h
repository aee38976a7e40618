// Optional pass counts for measuring the running game from outside (the
// update rate under load, for tools/measure_cpu.sh). Only the measurement
// variant (build/vorhalt_measure) opens them, and only when the environment
// variable VORHALT_STATS names a file; then, after every pass,
// that file holds the one line
//     <passes> <drawn> <seconds> <shots>
// passes completed (gFrameCounter), frames drawn, seconds since start-up on
// the monotonic clock, and screenshots taken (frames handed to the writer).
// The game never reads the file.
#pragma once

// Start-up: opens the file named by VORHALT_STATS, if any. False when the
// variable is unset or the file cannot be created (the game runs on).
bool openRunStats();
// End of a pass: rewrites the line in place (one write, no allocation).
void recordPass(bool drawn);
void closeRunStats();
