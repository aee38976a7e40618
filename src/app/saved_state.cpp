// Loading and saving the five bytes of state.dat.
#include "app/saved_state.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/system.h"

// Carries the display flags and gHighestCity from one run to the next through one small file.
// loadState fills the caller's flags and the global; encodeState packs them in the same layout for
// saveState. Load before saving, or the defaults replace the stored city.
int32_t gHighestCity = 1;

static const char StateFile[] = "state.dat";

void loadState(bool& fullScreen, bool& highRes) {
    unsigned char bytes[5];
    size_t length = 0;
    if (!readSmallFile(StateFile, bytes, sizeof bytes, &length))
        return;
    // A first byte above 3 leaves both flags as the caller set them, but the city is still read.
    if (length >= 1 && (bytes[0] & ~3) == 0) {
        fullScreen = (bytes[0] & 1) != 0;
        highRes = (bytes[0] & 2) != 0;
    }
    if (length == 5) {
        uint32_t value = 0;
        // Lowest byte first: 44, 1, 0, 0 gives 44 + 256 = 300.
        for (int i = 0; i < 4; i++)
            value |= uint32_t(bytes[1 + i]) << (8 * i);
        gHighestCity = int32_t(value);
    }
}

void encodeState(bool fullScreen, bool highRes, unsigned char bytes[StateFileSize]) {
    bytes[0] = (fullScreen ? 1 : 0) | (highRes ? 2 : 0);
    uint32_t city = uint32_t(gHighestCity);
    for (int i = 0; i < 4; i++)
        bytes[1 + i] = (city >> (8 * i)) & 0xff;
}

bool saveState(bool fullScreen, bool highRes) {
    // Shutdown and the display-loss handler (another thread) may both save.
    static std::mutex saving;
    std::lock_guard<std::mutex> lock(saving);
    unsigned char bytes[StateFileSize];
    encodeState(fullScreen, highRes, bytes);
    FileWrite result = replaceFile(StateFile, bytes, sizeof bytes);
    // Said once: the display-loss handler may save again after shutdown did.
    static bool lastFailed = false;
    if (result == FileWrite::Failed && !lastFailed)
        fprintf(stderr, "vorhalt: state.dat not saved (%s)\n", strerror(errno));
    // A file left alone keeps the flag as it was; a successful write clears it, so the next
    // failure is reported again.
    if (result != FileWrite::LeftAlone)
        lastFailed = result == FileWrite::Failed;
    return result == FileWrite::Replaced || result == FileWrite::InPlace;
}
