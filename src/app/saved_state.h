// state.dat: five bytes, display flags then the highest city (little endian).
#pragma once
#include <cstdint>

extern int32_t gHighestCity;

// Reads "state.dat" in the current directory; missing parts keep the defaults.
void loadState(bool& fullScreen, bool& highRes);
// Writes "state.dat" atomically (a flushed temporary file renamed over it).
// Returns false when the file could not be replaced; the old one then stays.
bool saveState(bool fullScreen, bool highRes);
