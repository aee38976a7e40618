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

void projectPoint(const float v[3], ScreenPoint& out) {
    // Double precision keeps the full 16.16 resolution: a float near 320 has
    // only 15 fraction bits.
    const int halfW = SCREEN_W / 2;
    const int halfH = SCREEN_H / 2;
    double z = v[2];
    out.x = toFixed(v[0] / z * (halfW - 1) + halfW);
    out.y = toFixed(halfH - v[1] / z * (halfH - 1));
}

namespace {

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

} // namespace

void drawLine3D(float x1, float y1, float z1, float x2, float y2, float z2) {
    float ta[3], tb[3];
    transformPoint(x1, y1, z1, ta);
    transformPoint(x2, y2, z2, tb);
    Point3 a{ta[0], ta[1], ta[2]};
    Point3 b{tb[0], tb[1], tb[2]};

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

    if (a.z < 1.0f || b.z < 1.0f) {
        double t = (static_cast<double>(a.z) - 1.0) / (static_cast<double>(a.z) - b.z);
        Point3 p = lerp(a, b, t);
        if (a.z < 1.0f)
            a = p;
        else
            b = p;
    }
    if (a.x > a.z || b.x > b.z) {
        double sa = static_cast<double>(a.x) - a.z, sb = static_cast<double>(b.x) - b.z;
        Point3 p = lerp(a, b, sa / (sa - sb));
        if (a.x > a.z)
            a = p;
        else
            b = p;
    }
    if (a.x < -a.z || b.x < -b.z) {
        double sa = static_cast<double>(a.x) + a.z, sb = static_cast<double>(b.x) + b.z;
        Point3 p = lerp(a, b, sa / (sa - sb));
        if (a.x < -a.z)
            a = p;
        else
            b = p;
    }
    if (a.y > a.z || b.y > b.z) {
        double sa = static_cast<double>(a.y) - a.z, sb = static_cast<double>(b.y) - b.z;
        Point3 p = lerp(a, b, sa / (sa - sb));
        if (a.y > a.z)
            a = p;
        else
            b = p;
    }
    if (a.y < -a.z || b.y < -b.z) {
        double sa = static_cast<double>(a.y) + a.z, sb = static_cast<double>(b.y) + b.z;
        Point3 p = lerp(a, b, sa / (sa - sb));
        if (a.y < -a.z)
            a = p;
        else
            b = p;
    }

    const float va[3] = {a.x, a.y, a.z};
    const float vb[3] = {b.x, b.y, b.z};
    ScreenPoint sa, sb;
    projectPoint(va, sa);
    projectPoint(vb, sb);
    drawGlowLine(sa, sb);
}

void drawLineBetween(const float a[3], const float b[3]) {
    drawLine3D(a[0], a[1], a[2], b[0], b[1], b[2]);
}

void drawLine2D(float x1, float y1, float x2, float y2) {
    drawLine3D(x1, y1, 0.0f, x2, y2, 0.0f);
}
