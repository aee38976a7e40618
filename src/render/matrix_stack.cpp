// The transform stack, its operations and the drawing colour.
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
static void composeOntoTop(const MATRIX_f& m) {
    matrix_mul_f(&m, gMatrixStack.top, gMatrixStack.top);
}

void rotate(float degrees, float x, float y, float z) {
    MATRIX_f m;
    get_vector_rotation_matrix_f(&m, x, y, z, degreesToAngle(degrees));
    composeOntoTop(m);
}

void translate(float x, float y, float z) {
    MATRIX_f m;
    get_translation_matrix_f(&m, x, y, z);
    composeOntoTop(m);
}

void scale(float x, float y, float z) {
    MATRIX_f m;
    get_scaling_matrix_f(&m, x, y, z);
    composeOntoTop(m);
}

void setColour(int c) {
    gEdgeColour = c;
    if (c != ColourKeep)
        gColourRamp = c;
}
