// 3D segments: transform by the matrix stack, clip to the view pyramid,
// project to 16.16 screen points, hand to the glow rasterizer.
#pragma once
#include <allegro.h>

struct ScreenPoint {
    fixed x;
    fixed y;
};

// An end point already carried into camera space by transformPoint, with
// its projection kept once it has been computed: edges of a mesh share their
// corners, so each corner is transformed and projected once per drawMesh.
struct CameraPoint {
    float v[3];
    bool projected; // screen holds projectPoint(v)
    ScreenPoint screen;
};

void drawLine3D(float x1, float y1, float z1, float x2, float y2, float z2);
// drawLine3D's rejection, clipping, projection and rasterizing, for ends in
// camera space. An end that is not clipped uses (and fills in) its kept
// projection; a and b may be the same point.
void drawCameraLine(CameraPoint& a, CameraPoint& b);
void drawLineBetween(const float a[3], const float b[3]);
void drawLine2D(float x1, float y1, float x2, float y2);
void transformPoint(float x, float y, float z, float out[3]);
void projectPoint(const float v[3], ScreenPoint& out);
