// The four 64-level colour ramps of the palette.
#include "platform/palette.h"

// An index is 64 times the ramp plus the level: 128 + 63 = 191 is the brightest green. Levels end
// at 63 because Allegro's components have six bits.
void buildPalette(PALETTE pal) {
    for (int i = 63; i >= 0; i--) {
        pal[i].r = i;
        pal[i].g = i;
        pal[i].b = i;
        pal[i].filler = 0;
        pal[64 + i].r = i;
        pal[64 + i].g = 0;
        pal[64 + i].b = 0;
        pal[64 + i].filler = 0;
        pal[128 + i].r = 0;
        pal[128 + i].g = i;
        pal[128 + i].b = 0;
        pal[128 + i].filler = 0;
        pal[192 + i].r = 0;
        pal[192 + i].g = 0;
        pal[192 + i].b = i;
        pal[192 + i].filler = 0;
    }
}
