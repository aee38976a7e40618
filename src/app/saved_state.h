// state.dat: five bytes, display flags then the highest city (little endian).
#pragma once
#include <cstdint>

extern int32_t gHighestCity;

constexpr int StateFileSize = 5;
// The file's bytes for this display mode and gHighestCity.
void encodeState(bool fullScreen, bool highRes, unsigned char bytes[StateFileSize]);

// Reads "state.dat" in the current directory; missing parts keep the
// defaults, and so does anything but a regular file.
void loadState(bool& fullScreen, bool& highRes);
// Writes "state.dat" without ever tearing it (see replaceFile). Returns false
// when it was not written: a failure (its cause goes to stderr, though not
// for a failure right after another), or a file left alone because it is not a regular file or the
// player may not read or write it.
bool saveState(bool fullScreen, bool highRes);
