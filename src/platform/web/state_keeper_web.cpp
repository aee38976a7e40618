// The browser's state keeper: a save for every change of the five bytes.
#include "app/state_keeper.h"

#include <cstring>

#include "app/saved_state.h"
#include "platform/web/host.h"

void keepStateSaved(bool fullScreen, bool highRes) {
    // The bytes of the first pass (the loaded state) or of the last save.
    // A failed save is not repeated for the same bytes: storage that refused
    // once (no IndexedDB, no quota left) would refuse every pass.
    static bool known = false;
    static unsigned char onDisk[StateFileSize];
    unsigned char now[StateFileSize];
    encodeState(fullScreen, highRes, now);
    if (!known) {
        std::memcpy(onDisk, now, sizeof now);
        known = true;
        return;
    }
    if (std::memcmp(onDisk, now, sizeof now) != 0) {
        std::memcpy(onDisk, now, sizeof now);
        // Without storage (refused, or none in this browser) the player
        // would otherwise learn it only at the next visit.
        static bool told = false;
        if (!saveState(fullScreen, highRes) && !told) {
            told = true;
            hostMessage(
                "This browser keeps nothing for this page, so your highest city and display "
                "mode are forgotten when it closes.");
        }
    }
}
