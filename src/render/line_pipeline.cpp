// Transforming, clipping and projecting 3D segments onto the glow lines.
#include "render/line_pipeline.h"

#include <climits>

#include "render/glow_line.h"
#include "render/matrix_stack.h"

void transformPoint(float x, float y, float z, float out[3]) {
    apply_matrix_f(gMatrixStack.top, x, y, z, &out[0], &out[1], &out[2]);
    out[1] *= 1.3333334f; // 4:3 screen: stretch y so the view pyramid is square
}

// Allegro's ftofix, except that a NaN (which it would convert with undefined
// behaviour) gives the value x86's conversion produces, 0x80000000; that lands
// left of/above the screen and is clamped or rejected like any far point.
static fixed toFixed(double v) {
    if (v != v)
        return INT_MIN;
    return ftofix(v);
}

namespace {

// The mode's screen constants, read once per line rather than per end.
struct Projection {
    double halfW, scaleX, halfH, scaleY;
};

inline Projection currentProjection() {
    const int halfW = SCREEN_W / 2;
    const int halfH = SCREEN_H / 2;
    return {double(halfW), double(halfW - 1), double(halfH), double(halfH - 1)};
}

// Double precision keeps the full 16.16 resolution: a float near 320 has
// only 15 fraction bits.
inline void project(const Projection& pr, const float v[3], ScreenPoint& out) {
    const double z = v[2];
    out.x = toFixed(v[0] / z * pr.scaleX + pr.halfW);
    out.y = toFixed(pr.halfH - v[1] / z * pr.scaleY);
}

struct Point3 {
    float x, y, z;
};

// One clip step: the end that lies beyond the plane moves to where the
// segment crosses it. side(P) > 0 means beyond; t = sa / (sa - sb).
Point3 lerp(const Point3& a, const Point3& b, double t) {
    return Point3{static_cast<float>((1.0 - t) * a.x + t * b.x),
                  static_cast<float>((1.0 - t) * a.y + t * b.y),
                  static_cast<float>((1.0 - t) * a.z + t * b.z)};
}

// The screen point of an end: its kept projection when clipping left it
// where it was, else the projection of where clipping moved it.
inline ScreenPoint endOnScreen(const Projection& pr, CameraPoint& end, bool moved,
                               const Point3& at) {
    ScreenPoint s;
    if (moved) {
        const float v[3] = {at.x, at.y, at.z};
        project(pr, v, s);
        return s;
    }
    if (!end.projected) {
        project(pr, end.v, end.screen);
        end.projected = true;
    }
    return end.screen;
}

} // namespace

void projectPoint(const float v[3], ScreenPoint& out) {
    project(currentProjection(), v, out);
}

void drawCameraLine(CameraPoint& ca, CameraPoint& cb) {
    Point3 a{ca.v[0], ca.v[1], ca.v[2]};
    Point3 b{cb.v[0], cb.v[1], cb.v[2]};

    if (a.z < 1.0f && b.z < 1.0f)
        return;
    if (a.y > a.z && b.y > b.z)
        return;
    if (a.x > a.z && b.x > b.z)
        return;
    if (a.y < -a.z && b.y < -b.z)
        return;
    if (a.x < -a.z && b.x < -b.z)
        return;

    bool aMoved = false, bMoved = false;
    if (a.z < 1.0f || b.z < 1.0f) {
        double t = (static_cast<double>(a.z) - 1.0) / (static_cast<double>(a.z) - b.z);
        Point3 p = lerp(a, b, t);
        if (a.z < 1.0f)
            a = p, aMoved = true;
        else
            b = p, bMoved = true;
    }
    if (a.x > a.z || b.x > b.z) {
        double sa = static_cast<double>(a.x) - a.z, sb = static_cast<double>(b.x) - b.z;
        Point3 p = lerp(a, b, sa / (sa - sb));
        if (a.x > a.z)
            a = p, aMoved = true;
        else
            b = p, bMoved = true;
    }
    if (a.x < -a.z || b.x < -b.z) {
        double sa = static_cast<double>(a.x) + a.z, sb = static_cast<double>(b.x) + b.z;
        Point3 p = lerp(a, b, sa / (sa - sb));
        if (a.x < -a.z)
            a = p, aMoved = true;
        else
            b = p, bMoved = true;
    }
    if (a.y > a.z || b.y > b.z) {
        double sa = static_cast<double>(a.y) - a.z, sb = static_cast<double>(b.y) - b.z;
        Point3 p = lerp(a, b, sa / (sa - sb));
        if (a.y > a.z)
            a = p, aMoved = true;
        else
            b = p, bMoved = true;
    }
    if (a.y < -a.z || b.y < -b.z) {
        double sa = static_cast<double>(a.y) + a.z, sb = static_cast<double>(b.y) + b.z;
        Point3 p = lerp(a, b, sa / (sa - sb));
        if (a.y < -a.z)
            a = p, aMoved = true;
        else
            b = p, bMoved = true;
    }

    // The rasterizer clamps its arguments in place: it gets copies.
    const Projection pr = currentProjection();
    ScreenPoint sa = endOnScreen(pr, ca, aMoved, a);
    ScreenPoint sb = endOnScreen(pr, cb, bMoved, b);
    drawGlowLine(sa, sb);
}

void drawLine3D(float x1, float y1, float z1, float x2, float y2, float z2) {
    CameraPoint a, b;
    transformPoint(x1, y1, z1, a.v);
    transformPoint(x2, y2, z2, b.v);
    a.projected = b.projected = false;
    drawCameraLine(a, b);
}

void drawLineBetween(const float a[3], const float b[3]) {
    drawLine3D(a[0], a[1], a[2], b[0], b[1], b[2]);
}

void drawLine2D(float x1, float y1, float x2, float y2) {
    drawLine3D(x1, y1, 0.0f, x2, y2, 0.0f);
}
