// Poses read back, inverted, moved and applied.
#include "render/pose.h"

#include <cmath>

#include <gtest/gtest.h>

#include "render/matrix_stack.h"

namespace {

// Checks Pose, whose four rows are right, up, forward and position, against the matrix stack it is
// read from and applied to. Each test starts from a freshly initialised stack, takes a pose from
// the top matrix or writes one by hand, runs pose operations and compares rows or transformed
// points. In a row the first three elements may differ by a tolerance, but the fourth must match
// exactly.
void expectRow(const float* row, float x, float y, float z, float w, float tol = 1e-6f) {
    EXPECT_NEAR(row[0], x, tol);
    EXPECT_NEAR(row[1], y, tol);
    EXPECT_NEAR(row[2], z, tol);
    EXPECT_EQ(row[3], w);
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class PoseTest : public ::testing::Test {
  protected:
    void SetUp() override { initMatrixStack(); }
};

TEST_F(PoseTest, FromMatrixMapsColumnsToRows) {
    Pose p;
    poseFromMatrix(&p);
    expectRow(p.right, 1, 0, 0, 0);
    expectRow(p.up, 0, 1, 0, 0);
    expectRow(p.forward, 0, 0, 1, 0);
    expectRow(p.position, 0, 0, 0, 1);

    // The rotation acts in the already translated local space, so the position row stays (1, 2, 3)
    // and only the axes turn.
    translate(1.0f, 2.0f, 3.0f);
    rotate(90.0f, 0.0f, 1.0f, 0.0f); // local x now points along world +z
    poseFromMatrix(&p);
    expectRow(p.right, 0, 0, 1, 0);
    expectRow(p.up, 0, 1, 0, 0);
    expectRow(p.forward, -1, 0, 0, 0);
    expectRow(p.position, 1, 2, 3, 1);
}

TEST_F(PoseTest, InvertOfPureTranslationNegatesPosition) {
    Pose p = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    invertPose(&p);
    expectRow(p.right, 1, 0, 0, 0);
    expectRow(p.up, 0, 1, 0, 0);
    expectRow(p.forward, 0, 0, 1, 0);
    expectRow(p.position, -1, -2, -3, 1);
}

TEST_F(PoseTest, InvertTransposesAndKeepsFourthElements) {
    // Rows deliberately carry odd fourth elements: invertPose leaves them.
    Pose p = {{0, 0, -1, 7}, {0, 1, 0, 8}, {1, 0, 0, 9}, {10, 0, 0, 5}};
    // invertPose works in place, so the copy keeps p intact as the source for viewFromPose below.
    Pose twice = p;
    invertPose(&twice);
    expectRow(twice.right, 0, 0, 1, 7);
    expectRow(twice.up, 0, 1, 0, 8);
    expectRow(twice.forward, -1, 0, 0, 9);
    // The new position is minus the old one measured along the old axes: (10, 0, 0) has dot
    // products 0, 0 and 10 with right, up and forward, giving (0, 0, -10).
    expectRow(twice.position, 0, 0, -10, 5);
    invertPose(&twice);
    expectRow(twice.right, 0, 0, -1, 7);
    expectRow(twice.position, 10, 0, 0, 5);

    Pose v;
    // Same inverse, but the fourth elements come out as 0 and 1 where invertPose kept 7, 9 and 5.
    viewFromPose(&p, &v);
    expectRow(v.right, 0, 0, 1, 0);
    expectRow(v.forward, -1, 0, 0, 0);
    expectRow(v.position, 0, 0, -10, 1);
    expectRow(p.position, 10, 0, 0, 5); // source untouched
}

TEST_F(PoseTest, ViewFromPoseMakesTheCameraSpace) {
    rotate(90.0f, 0.0f, 1.0f, 0.0f);
    Pose camera;
    poseFromMatrix(&camera);
    camera.position[0] = 10.0f;

    Pose view;
    viewFromPose(&camera, &view);
    // The camera's own turn is still on the stack and would otherwise be combined with the view.
    loadIdentity();
    multPose(&view);

    float out[3];
    apply_matrix_f(gMatrixStack.top, 10.0f, 0.0f, 0.0f, &out[0], &out[1], &out[2]);
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    EXPECT_NEAR(out[1], 0.0f, 1e-5f);
    EXPECT_NEAR(out[2], 0.0f, 1e-5f);
    const float* f = camera.forward;
    // Forward is (-1, 0, 0) after the turn, so this is the point (9, 0, 0), one unit ahead of the
    // camera.
    apply_matrix_f(gMatrixStack.top, 10.0f + f[0], f[1], f[2], &out[0], &out[1], &out[2]);
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    EXPECT_NEAR(out[1], 0.0f, 1e-5f);
    EXPECT_NEAR(out[2], 1.0f, 1e-5f);
}

TEST_F(PoseTest, MultPoseComposesLikeTranslateAndRotate) {
    translate(4.0f, -1.0f, 2.0f);
    rotate(30.0f, 1.0f, 1.0f, 0.0f);
    Pose p;
    poseFromMatrix(&p);
    const MATRIX_f expected = *gMatrixStack.top;

    translate(3.0f, 0.0f, 0.0f); // an outer transform that multPose must keep
    const MATRIX_f outer = *gMatrixStack.top;
    MATRIX_f want;
    // The pose acts on a point first and the matrix already on the stack second; the comparison
    // below is exact, without a tolerance.
    matrix_mul_f(&expected, &outer, &want);
    multPose(&p);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(gMatrixStack.top->v[i][j], want.v[i][j]);
        EXPECT_EQ(gMatrixStack.top->t[i], want.t[i]);
    }

    // The local point (0, 0, 1) lands at position + forward.
    loadIdentity();
    multPose(&p);
    float out[3];
    apply_matrix_f(gMatrixStack.top, 0.0f, 0.0f, 1.0f, &out[0], &out[1], &out[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], p.position[i] + p.forward[i], 1e-5f);
}

TEST_F(PoseTest, RotatePoseTurnsAxesOnly) {
    Pose p = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
    rotatePose(&p, 90.0f, 0.0f, 1.0f, 0.0f);
    expectRow(p.right, 0, 0, 1, 0);
    expectRow(p.forward, -1, 0, 0, 0);
    expectRow(p.position, 5, 6, 7, 1);

    // Tilting about its own right axis, repeatedly, stays orthonormal.
    for (int i = 0; i < 50; ++i) {
        float axis[3] = {p.right[0], p.right[1], p.right[2]};
        rotatePose(&p, 7.3f, axis[0], axis[1], axis[2]);
        rotatePose(&p, -3.1f, 0.0f, 1.0f, 0.0f);
    }
    const float* axes[3] = {p.right, p.up, p.forward};
    // A dot product of 1 with itself and 0 with the others means unit, perpendicular axes; the
    // tolerance leaves room for rounding gathered over 100 turns.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(dot3(axes[i], axes[j]), i == j ? 1.0f : 0.0f, 1e-4f);
    expectRow(p.position, 5, 6, 7, 1);

    float v[3] = {1, 0, 0};
    // Same sense as the pose turns: +x goes to +z about y, and to -y about z.
    rotateVector(v, 90.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(v[0], 0.0f, 1e-6f);
    EXPECT_NEAR(v[1], -1.0f, 1e-6f);
}

} // namespace
