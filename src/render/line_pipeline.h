// 3D segments: transform by the matrix stack, clip to the view pyramid,
// project to 16.16 screen points, hand to the glow rasterizer.
#pragma once
#include <allegro.h>

struct ScreenPoint {
    fixed x;
    fixed y;
};

void drawLine3D(float x1, float y1, float z1, float x2, float y2, float z2);
void drawLineBetween(const float a[3], const float b[3]);
void drawLine2D(float x1, float y1, float x2, float y2);
void transformPoint(float x, float y, float z, float out[3]);
void projectPoint(const float v[3], ScreenPoint& out);
