// Poses read from the matrix stack, inverted, combined and rotated.
#include "render/pose.h"

#include "render/matrix_stack.h"

// Each pose row is one column of the 3x3 part.
static void matrixFromPose(const Pose* p, MATRIX_f* m) {
    const float* axes[3] = {p->right, p->up, p->forward};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            m->v[row][col] = axes[col][row];
    for (int i = 0; i < 3; ++i)
        m->t[i] = p->position[i];
}

// The top matrix is only read, not popped, so the caller still has to balance its own push, as
// placeLauncher does.
void poseFromMatrix(Pose* out) {
    const MATRIX_f* m = gMatrixStack.top;
    float* axes[3] = {out->right, out->up, out->forward};
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row)
            axes[col][row] = m->v[row][col];
        axes[col][3] = 0.0f;
    }
    for (int i = 0; i < 3; ++i)
        out->position[i] = m->t[i];
    out->position[3] = 1.0f;
}

// In Allegro's multiplication order the pose acts on a point first and the transform already on
// the stack second.
void multPose(const Pose* p) {
    MATRIX_f m;
    matrixFromPose(p, &m);
    matrix_mul_f(&m, gMatrixStack.top, gMatrixStack.top);
}

static float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static void swapFloats(float& a, float& b) {
    float t = a;
    a = b;
    b = t;
}

// Inverts by transposing the axes, which is right only while they are perpendicular and of unit
// length. The position is worked out first, because it needs the axes as they were before the
// swaps. With unturned axes, position (0, 5, 0) becomes (0, -5, 0).
void invertPose(Pose* p) {
    float t[3] = {p->position[0], p->position[1], p->position[2]};
    p->position[0] = -dot3(t, p->right);
    p->position[1] = -dot3(t, p->up);
    p->position[2] = -dot3(t, p->forward);
    swapFloats(p->right[1], p->up[0]);
    swapFloats(p->right[2], p->forward[0]);
    swapFloats(p->up[2], p->forward[1]);
}

void viewFromPose(const Pose* p, Pose* out) {
    *out = *p;
    invertPose(out);
    // invertPose leaves the fourth floats alone, so they still hold whatever the source pose had.
    out->right[3] = 0.0f;
    out->up[3] = 0.0f;
    out->forward[3] = 0.0f;
    out->position[3] = 1.0f;
}

static void rotateWith(const MATRIX_f& r, float v[3]) {
    apply_matrix_f(&r, v[0], v[1], v[2], &v[0], &v[1], &v[2]);
}

// The axis comes by value and the matrix is built before any row turns, so a caller may pass the
// pose's own right. Position is untouched: the pose turns on the spot.
void rotatePose(Pose* p, float degrees, float x, float y, float z) {
    MATRIX_f r;
    get_vector_rotation_matrix_f(&r, x, y, z, degreesToAngle(degrees));
    rotateWith(r, p->right);
    rotateWith(r, p->up);
    rotateWith(r, p->forward);
}

void rotateVector(float v[3], float degrees, float x, float y, float z) {
    MATRIX_f r;
    get_vector_rotation_matrix_f(&r, x, y, z, degreesToAngle(degrees));
    rotateWith(r, v);
}
