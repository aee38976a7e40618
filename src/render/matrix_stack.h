// The one transform stack and the drawing colour. The operation called last
// acts on points first, as in a fixed-function pipeline.
#pragma once
#include <allegro.h>

constexpr int MatrixStackDepth = 25;

struct MatrixStack {
    MATRIX_f entries[MatrixStackDepth];
    MATRIX_f* top;
};

extern MatrixStack gMatrixStack;

enum {
    ColourGrey = 0,
    ColourRed = 64,
    ColourGreen = 128,
    ColourBlue = 192,
    ColourKeep = 255, // mesh edges: draw in whatever ramp is current
};

extern int gColourRamp; // ramp base ORed into every pixel drawn
extern int gEdgeColour; // colour recorded into mesh edges as they are added

void initMatrixStack();
void loadIdentity();
void pushMatrix();
void popMatrix();
void rotate(float degrees, float x, float y, float z);
void translate(float x, float y, float z);
void scale(float x, float y, float z);
void setColour(int c);
// Degrees to Allegro angle units (256 to a turn), in single precision.
float degreesToAngle(float degrees);

// Allegro's apply_matrix_f and matrix_mul_f, operation for operation in the
// library's order, so every result rounds exactly as the library's does;
// inline, they spare the hot paths a call each (and matrix_mul_f's copy of
// an operand that is also its output).
inline void applyMatrix(const MATRIX_f& m, float x, float y, float z, float out[3]) {
    for (int i = 0; i < 3; i++)
        out[i] = ((x * m.v[i][0] + y * m.v[i][1]) + z * m.v[i][2]) + m.t[i];
}

// out = m1 * m2: m1 acts on points first. out may be m1 or m2.
inline void multiplyMatrix(const MATRIX_f& m1, const MATRIX_f& m2, MATRIX_f& out) {
    const MATRIX_f a = m1, b = m2;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            out.v[i][j] = (a.v[0][j] * b.v[i][0] + a.v[1][j] * b.v[i][1]) + a.v[2][j] * b.v[i][2];
        out.t[i] = ((a.t[0] * b.v[i][0] + a.t[1] * b.v[i][1]) + a.t[2] * b.v[i][2]) + b.t[i];
    }
}
