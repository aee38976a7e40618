// The pass counter's one definition.
#include "render/frame_counter.h"

uint32_t gFrameCounter = 0;
