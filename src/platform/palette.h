// Four ramps of 64 levels: grey, red, green, blue.
#pragma once
#include <allegro.h>

void buildPalette(PALETTE pal);
