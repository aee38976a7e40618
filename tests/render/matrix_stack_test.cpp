#include "render/matrix_stack.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

void applyTop(float x, float y, float z, float out[3]) {
    apply_matrix_f(gMatrixStack.top, x, y, z, &out[0], &out[1], &out[2]);
}

bool sameBits(const MATRIX_f& a, const MATRIX_f& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class MatrixStackTest : public ::testing::Test {
  protected:
    void SetUp() override { initMatrixStack(); }
};

TEST_F(MatrixStackTest, InitGivesIdentityAtTheBase) {
    EXPECT_EQ(gMatrixStack.top, &gMatrixStack.entries[0]);
    EXPECT_TRUE(sameBits(*gMatrixStack.top, identity_matrix_f));
}

TEST_F(MatrixStackTest, PopRestoresTheOuterTransformBitForBit) {
    translate(1.5f, -2.0f, 3.25f);
    rotate(33.0f, 0.3f, 1.0f, -0.2f);
    const MATRIX_f outer = *gMatrixStack.top;

    pushMatrix();
    EXPECT_EQ(gMatrixStack.top, &gMatrixStack.entries[1]);
    EXPECT_TRUE(sameBits(*gMatrixStack.top, outer));
    rotate(71.0f, 1.0f, 0.0f, 0.0f);
    scale(3.0f, 0.5f, 2.0f);
    translate(-7.0f, 0.1f, 9.0f);
    pushMatrix();
    loadIdentity();
    EXPECT_TRUE(sameBits(*gMatrixStack.top, identity_matrix_f));
    popMatrix();
    EXPECT_FALSE(sameBits(*gMatrixStack.top, outer));
    popMatrix();

    EXPECT_EQ(gMatrixStack.top, &gMatrixStack.entries[0]);
    EXPECT_TRUE(sameBits(*gMatrixStack.top, outer));
}

// The transform called last acts on the point first.
TEST_F(MatrixStackTest, CompositionAppliesTheLastOperationFirst) {
    float p[3];
    translate(1.0f, 0.0f, 0.0f);
    scale(2.0f, 2.0f, 2.0f);
    applyTop(1.0f, 0.0f, 0.0f, p);
    EXPECT_FLOAT_EQ(p[0], 3.0f);
    EXPECT_FLOAT_EQ(p[1], 0.0f);
    EXPECT_FLOAT_EQ(p[2], 0.0f);

    loadIdentity();
    translate(10.0f, 0.0f, 0.0f);
    rotate(90.0f, 0.0f, 1.0f, 0.0f);
    scale(2.0f, 1.0f, 1.0f);
    applyTop(1.0f, 0.0f, 0.0f, p); // scaled to (2,0,0), turned to (0,0,2), moved
    EXPECT_NEAR(p[0], 10.0f, 1e-5f);
    EXPECT_NEAR(p[1], 0.0f, 1e-5f);
    EXPECT_NEAR(p[2], 2.0f, 1e-5f);
}

TEST_F(MatrixStackTest, RotationSenseFollowsAllegro) {
    struct Case {
        float ax, ay, az; // axis
        float px, py, pz; // point turned by +90 degrees
        float ex, ey, ez; // where it lands
    } cases[] = {
        {0, 1, 0, 1, 0, 0, 0, 0, 1},  // about +y, +x turns towards +z
        {0, 0, 1, 1, 0, 0, 0, -1, 0}, // about +z, +x turns towards -y
        {1, 0, 0, 0, 1, 0, 0, 0, -1}, // about +x, +y turns towards -z
    };
    for (const Case& c : cases) {
        loadIdentity();
        rotate(90.0f, c.ax, c.ay, c.az);
        float p[3];
        applyTop(c.px, c.py, c.pz, p);
        EXPECT_NEAR(p[0], c.ex, 1e-6f);
        EXPECT_NEAR(p[1], c.ey, 1e-6f);
        EXPECT_NEAR(p[2], c.ez, 1e-6f);
    }

    loadIdentity();
    rotate(360.0f, 0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(gMatrixStack.top->v[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
        EXPECT_EQ(gMatrixStack.top->t[i], 0.0f);
    }
}

TEST(DegreesToAngle, ConvertsInSinglePrecisionWithAFloatFactor) {
    EXPECT_EQ(degreesToAngle(90.0f), 64.0f);
    EXPECT_EQ(degreesToAngle(360.0f), 256.0f);
    // 65 degrees tells the float factor 1/180 apart from an exact division
    // (which gives 46.2222214).
    EXPECT_EQ(degreesToAngle(65.0f), 46.2222252f);
}

TEST(SetColour, KeepChangesOnlyTheEdgeColour) {
    setColour(ColourRed);
    EXPECT_EQ(gColourRamp, 64);
    EXPECT_EQ(gEdgeColour, 64);
    setColour(ColourKeep);
    EXPECT_EQ(gColourRamp, 64);
    EXPECT_EQ(gEdgeColour, 255);
    setColour(ColourGreen);
    EXPECT_EQ(gColourRamp, 128);
    EXPECT_EQ(gEdgeColour, 128);
}

} // namespace
