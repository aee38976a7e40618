#include "render/matrix_stack.h"

MatrixStack gMatrixStack;
int gColourRamp = ColourGrey;
int gEdgeColour = ColourGrey;

float degreesToAngle(float degrees) {
    // Kept in single precision, with 1/180 rounded to a float first, so every
    // angle matches the game's historic rounding.
    return degrees * 128.0f * (1.0f / 180.0f);
}

void initMatrixStack() {
    gMatrixStack.entries[0] = identity_matrix_f;
    gMatrixStack.top = &gMatrixStack.entries[0];
}

void loadIdentity() {
    *gMatrixStack.top = identity_matrix_f;
}

void pushMatrix() {
    gMatrixStack.top[1] = gMatrixStack.top[0];
    ++gMatrixStack.top;
}

void popMatrix() {
    --gMatrixStack.top;
}

// m first operand: the newest transform acts on points before the old top.
static inline void composeOntoTop(const MATRIX_f& m) {
    multiplyMatrix(m, *gMatrixStack.top, *gMatrixStack.top);
}

void rotate(float degrees, float x, float y, float z) {
    MATRIX_f m;
    get_vector_rotation_matrix_f(&m, x, y, z, degreesToAngle(degrees));
    composeOntoTop(m);
}

// Built as get_translation_matrix_f and get_scaling_matrix_f build them; the
// compiler drops only the multiplications by 1, which are exact, and keeps
// those by 0 (they decide signed zeros and spread infinities as NaN).
static constexpr MATRIX_f Identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};

void translate(float x, float y, float z) {
    MATRIX_f m = Identity;
    m.t[0] = x;
    m.t[1] = y;
    m.t[2] = z;
    composeOntoTop(m);
}

void scale(float x, float y, float z) {
    MATRIX_f m = Identity;
    m.v[0][0] = x;
    m.v[1][1] = y;
    m.v[2][2] = z;
    composeOntoTop(m);
}

void setColour(int c) {
    gEdgeColour = c;
    if (c != ColourKeep)
        gColourRamp = c;
}
