// The transform stack's operations and their order.
#include "render/matrix_stack.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

// Sends a point through the current transform, the rotation and scale part first and the
// translation added after it.
void applyTop(float x, float y, float z, float out[3]) {
    apply_matrix_f(gMatrixStack.top, x, y, z, &out[0], &out[1], &out[2]);
}

// Compares bytes, which is stricter than ==: 0.0 and -0.0 differ. MATRIX_f is twelve floats, so no
// padding can disturb the result.
bool sameBits(const MATRIX_f& a, const MATRIX_f& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class MatrixStackTest : public ::testing::Test {
  protected:
    // The stack is global, so without this a test would start from the transform the previous one
    // left.
    void SetUp() override { initMatrixStack(); }
};

TEST_F(MatrixStackTest, InitGivesIdentityAtTheBase) {
    EXPECT_EQ(gMatrixStack.top, &gMatrixStack.entries[0]);
    EXPECT_TRUE(sameBits(*gMatrixStack.top, identity_matrix_f));
}

TEST_F(MatrixStackTest, PopRestoresTheOuterTransformBitForBit) {
    translate(1.5f, -2.0f, 3.25f);
    rotate(33.0f, 0.3f, 1.0f, -0.2f);
    // A copy and not a pointer, because it has to outlast the changes made to the stack below.
    const MATRIX_f outer = *gMatrixStack.top;

    // The new entry starts as a copy of the outer transform, so what follows builds on it while
    // entry 0 stays as it was.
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
    // One pop returns to the first pushed level, which still holds its own rotation, scale and
    // translation; the second pop brings back the outer transform.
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
    // Scaling first gives 2, then moving gives 3. The opposite order would give (1 + 1) * 2 = 4.
    applyTop(1.0f, 0.0f, 0.0f, p);
    EXPECT_FLOAT_EQ(p[0], 3.0f);
    EXPECT_FLOAT_EQ(p[1], 0.0f);
    EXPECT_FLOAT_EQ(p[2], 0.0f);

    loadIdentity();
    translate(10.0f, 0.0f, 0.0f);
    rotate(90.0f, 0.0f, 1.0f, 0.0f);
    scale(2.0f, 1.0f, 1.0f);
    applyTop(1.0f, 0.0f, 0.0f, p); // scaled to (2,0,0), turned to (0,0,2), moved
    // Compared with a tolerance, since the sine and cosine of the quarter turn need not come out
    // as exactly 1 and 0.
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
        // Rotations multiply onto the top matrix, so without the reset every case would also carry
        // the turns before it.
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
        // The translation is exact where the rotation part is not: turning about the origin has
        // only zeros to combine here.
        EXPECT_EQ(gMatrixStack.top->t[i], 0.0f);
    }
}

// Every stack operation must give the bits of Allegro's own composition, or
// pixels would move. Matrices mix ordinary values of many sizes with signed
// zeros, infinities and NaN, where a reordered or dropped operation would show.
class StackMath : public ::testing::Test {
  protected:
    // Mixes special values with ordinary ones whose exponents are spread over forty powers of two,
    // so that a changed order of additions shows in the rounding.
    float value() {
        const float specials[] = {0.0f,
                                  -0.0f,
                                  1.0f,
                                  -1.0f,
                                  std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN()};
        int pick = int(rng_() % 16);
        // Zeros and ones are taken whenever picked, 4 times in 16. Infinity and NaN pass one time
        // in four, together 1 in 32: a NaN spreads through the product, and with too many of them
        // most comparisons would show nothing.
        if (pick < 6 && (pick < 4 || rng_() % 4 == 0))
            return specials[pick];
        float mantissa = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_);
        return std::ldexp(mantissa, int(rng_() % 40) - 20);
    }
    MATRIX_f matrix() {
        MATRIX_f m;
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++)
                m.v[i][j] = value();
            m.t[i] = value();
        }
        return m;
    }
    // Equal bits, or NaN in both (which NaN comes out is of no consequence).
    static bool same(float a, float b) {
        return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
    }
    // Goes element by element and not over the whole struct, since two NaNs with different bits
    // must count as equal.
    static bool same(const MATRIX_f& a, const MATRIX_f& b) {
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++)
                if (!same(a.v[i][j], b.v[i][j]))
                    return false;
            if (!same(a.t[i], b.t[i]))
                return false;
        }
        return true;
    }
    // A fixed seed, so the case number in a failure message leads to the same matrices on the next
    // run.
    std::mt19937 rng_{20240611};
};

TEST_F(StackMath, OperationsMatchAllegro) {
    // This fixture does not reset the stack itself, and the loop writes through the top pointer,
    // which must be valid first.
    initMatrixStack();
    for (int n = 0; n < 20000; n++) {
        const MATRIX_f start = matrix();
        float x = value(), y = value(), z = value();
        MATRIX_f op, expected;

        *gMatrixStack.top = start;
        translate(x, y, z);
        get_translation_matrix_f(&op, x, y, z);
        // matrix_mul_f gives the transform that applies its first argument and then its second, so
        // the new operation acts on the point before the old transform. Floating-point products
        // depend on this order down to the last bit.
        matrix_mul_f(&op, &start, &expected);
        ASSERT_TRUE(same(*gMatrixStack.top, expected)) << "translate, case " << n;

        *gMatrixStack.top = start;
        scale(x, y, z);
        get_scaling_matrix_f(&op, x, y, z);
        matrix_mul_f(&op, &start, &expected);
        ASSERT_TRUE(same(*gMatrixStack.top, expected)) << "scale, case " << n;

        // Goes two full turns either way, so angles outside a single circle are covered as well.
        // The axis reuses x, y and z and may be zero, infinite or NaN.
        const float degrees = std::uniform_real_distribution<float>(-720.0f, 720.0f)(rng_);
        *gMatrixStack.top = start;
        rotate(degrees, x, y, z);
        // The angle goes through degreesToAngle here too, so a mismatch points to the matrix work
        // and not to the conversion.
        get_vector_rotation_matrix_f(&op, x, y, z, degreesToAngle(degrees));
        matrix_mul_f(&op, &start, &expected);
        ASSERT_TRUE(same(*gMatrixStack.top, expected)) << "rotate, case " << n;
    }
}

TEST(DegreesToAngle, ConvertsInSinglePrecisionWithAFloatFactor) {
    // Allegro divides the circle into 256 parts, so a quarter turn is 64.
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
    // Keeping leaves the ramp for glow lines at red, 64, while the edge colour takes the marker
    // 255 itself.
    setColour(ColourKeep);
    EXPECT_EQ(gColourRamp, 64);
    EXPECT_EQ(gEdgeColour, 255);
    // An ordinary colour after the marker sets both again, so the marker does not stick.
    setColour(ColourGreen);
    EXPECT_EQ(gColourRamp, 128);
    EXPECT_EQ(gEdgeColour, 128);
}

} // namespace
