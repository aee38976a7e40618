// A hand-made city of four 128-unit lots under the root, for tests that need
// buildings at known places. Needs buildModels.
#pragma once
#include "world/city.h"

// Lot 0 (low x, low z): grey box. Lot 1 (high x, low z): the target, a box.
// Lot 2 (low x, high z): tower. Lot 3: empty.
void buildFourLotCity(City& city);

// World position of a point given in the local model coordinates of the
// building on lot c of buildFourLotCity.
void lotToWorld(int c, float x, float y, float z, float out[3]);
