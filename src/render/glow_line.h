// Two-pixel anti-aliased additive lines into the 8-bit draw target. The
// response curve pulses with gFrameCounter.
#pragma once
#include <cstdint>
#include "render/line_pipeline.h"

extern int32_t gGlowTable[64][256];

void buildGlowTable();
int pulseRow(uint32_t frameCounter);
// Draws from p to q in gColourRamp; p and q are clamped in place.
void drawGlowLine(ScreenPoint& p, ScreenPoint& q);
