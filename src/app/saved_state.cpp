#include "app/saved_state.h"

#include <cstdio>

#include "platform/system.h"

int32_t gHighestCity = 1;

static const char StateFile[] = "state.dat";

void loadState(bool& fullScreen, bool& highRes) {
    FILE* f = fopen(StateFile, "rb");
    if (!f)
        return;
    int flags = fgetc(f);
    if (flags != EOF && (flags & ~3) == 0) {
        fullScreen = (flags & 1) != 0;
        highRes = (flags & 2) != 0;
    }
    uint32_t value = 0;
    bool complete = true;
    for (int i = 0; i < 4; i++) {
        int c = fgetc(f);
        if (c == EOF) {
            complete = false;
            break;
        }
        value |= uint32_t(c) << (8 * i);
    }
    if (complete)
        gHighestCity = int32_t(value);
    fclose(f);
}

// Replaced, never rewritten in place, so a failed or interrupted write never
// costs the player the old file.
bool saveState(bool fullScreen, bool highRes) {
    unsigned char bytes[5];
    bytes[0] = (fullScreen ? 1 : 0) | (highRes ? 2 : 0);
    uint32_t city = uint32_t(gHighestCity);
    for (int i = 0; i < 4; i++)
        bytes[1 + i] = (city >> (8 * i)) & 0xff;
    return replaceFile(StateFile, bytes, sizeof bytes);
}
