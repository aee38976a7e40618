// The ground grid and the skyline around the camera.
#include "world/ground.h"

#include <cmath>

#include "render/line_pipeline.h"
#include "render/matrix_stack.h"
#include "render/pose.h"
#include "render/stroke_font.h"
#include "world/city.h"

float* gHorizonData = nullptr;
float gHorizonAngle = 0;

namespace {

// Skyline outlines as (angle in hundredths of pi, height in tenths of a
// unit); a pair with angle -1 ends an outline, an empty outline the table.
// The fractional heights put a point exactly on another outline's segment.
const float SkylineTable[] = {
    0,   0,          4,   10, 13,  18,         27, 9, 41, 6, -1, 0, //
    32,  7.928571f,  42,  9,  55,  16,         -1, 0,               //
    38,  5,          48,  8,  55,  16,         69, 2, -1, 0,        //
    67,  4,          77,  14, 86,  0,          -1, 0,               //
    94,  0,          105, 18, 119, 7,          -1, 0,               //
    98,  6.5454545f, 103, 10, 105, 18,         -1, 0,               //
    112, 13,         117, 15, 137, 0,          -1, 0,               //
    116, 9.357142f,  117, 15, -1,  0,                               //
    152, 0,          166, 16, 176, 1.9285715f, -1, 0,               //
    175, 1,          189, 14, 196, 0,          -1, 0,               //
    172, 7.5571427f, 177, 12, 181, 6.571429f,  -1, 0,               //
    175, 3.3357143f, 177, 7,  177, 12,         -1, 0,               //
    -1,  0,
};

constexpr float GridStep = 100;
constexpr int GridDots = 20;

} // namespace

void buildHorizon() {
    int groups = 0, points = 0;
    for (const float* p = SkylineTable; *p >= 0; ++groups) {
        for (; *p >= 0; p += 2)
            ++points;
        p += 2;
    }
    delete[] gHorizonData;
    gHorizonData = new float[groups + 3 * points + 1];
    float* out = gHorizonData;
    for (const float* p = SkylineTable; *p >= 0; p += 2) {
        float* count = out++;
        *count = 0;
        for (; *p >= 0; p += 2) {
            double a = p[0] * 0.01 * M_PI;
            *out++ = static_cast<float>(std::sin(a) * 10);
            *out++ = static_cast<float>(p[1] * 0.1);
            *out++ = static_cast<float>(std::cos(a) * 10);
            *count += 1;
        }
    }
    *out = 0;
}

void freeHorizon() {
    delete[] gHorizonData;
    gHorizonData = nullptr;
}

void chooseHorizonAngle() {
    gHorizonAngle = static_cast<float>(randomFraction() * 360);
}

namespace {

// The eye's position in the world, from the camera transform on the stack.
void cameraPosition(float pos[3]) {
    Pose camera;
    poseFromMatrix(&camera);
    invertPose(&camera);
    for (int k = 0; k < 3; ++k)
        pos[k] = camera.position[k];
}

// fmod keeps the sign of v, so the snap goes towards zero on both sides.
float snapToGrid(float v) {
    return v - std::fmod(v, GridStep);
}

// Whether the dot that drawText(AlignCentre, ".") would draw under transform
// m certainly lies outside the view, so that drawLine3D would reject it. The
// dot is the glyph point (0.5, 0), which the text's centring and narrowing
// put at (0.5 * 0.8 - 0.5, -0.5, 0). Worked out directly in double, with a
// margin far above the float rounding of the exact path (a few parts in ten
// million of the magnitudes involved), so a dot is skipped only where the
// exact path would draw nothing of it either. Most of the 400 dots lie
// behind or beside the camera; this spares them the text machinery.
bool dotOutOfView(const MATRIX_f& m) {
    const double gx = 0.5 * double(0.8f) - 0.5, gy = -0.5;
    double c[3], magnitude = 0;
    for (int i = 0; i < 3; i++) {
        c[i] = gx * m.v[i][0] + gy * m.v[i][1] + m.t[i];
        magnitude += std::fabs(gx * m.v[i][0]) + std::fabs(gy * m.v[i][1]) + std::fabs(m.t[i]);
    }
    const double stretch = double(1.3333334f);
    c[1] *= stretch;
    magnitude *= stretch;
    // Non-finite or huge: leave it to the exact path. (A dot whose exact
    // position is NaN draws nothing either way.)
    if (!(magnitude < 1e30))
        return false;
    const double margin = 1e-4 * magnitude + 1e-3;
    const double x = c[0], y = c[1], z = c[2];
    return z < 1 - margin || y > z + margin || x > z + margin || y < -z - margin || x < -z - margin;
}

} // namespace

void groundGridCorner(float corner[2]) {
    float eye[3];
    cameraPosition(eye);
    corner[0] = snapToGrid(eye[0]);
    corner[1] = snapToGrid(eye[2]);
}

void drawGround() {
    float eye[3];
    cameraPosition(eye);
    float corner[2] = {snapToGrid(eye[0]), snapToGrid(eye[2])};
    setColour(ColourBlue);

    pushMatrix();
    translate(corner[0] - GridStep * GridDots / 2, 0, corner[1] - GridStep * GridDots / 2);
    for (int i = 0; i < GridDots; ++i) {
        for (int j = 0; j < GridDots; ++j) {
            if (!dotOutOfView(*gMatrixStack.top))
                drawText(AlignCentre, ".");
            translate(0, 0, GridStep);
        }
        translate(GridStep, 0, -GridStep * GridDots);
    }
    popMatrix();

    if (!gHorizonData)
        return;
    // Drawn around the eye, height included, so the skyline stays put on
    // screen while the camera moves.
    pushMatrix();
    translate(eye[0], eye[1], eye[2]);
    rotate(gHorizonAngle, 0, 1, 0);
    for (const float* g = gHorizonData; *g != 0;) {
        int n = static_cast<int>(*g);
        const float* pts = g + 1;
        for (int k = 0; k + 1 < n; ++k)
            drawLineBetween(pts + 3 * k, pts + 3 * k + 3);
        g = pts + 3 * n;
    }
    popMatrix();
}
