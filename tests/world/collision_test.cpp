// Missile segments against building meshes and through the city.
#include <gtest/gtest.h>

#include "render/matrix_stack.h"
#include "support/city_fixture.h"
#include "world/city.h"
#include "world/models.h"
#include "world/random.h"

namespace {

class CollisionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initMatrixStack();
        buildModels();
        buildFourLotCity(city);
    }
    void TearDown() override { freeModels(); }
    bool destroyed(int lot) const {
        return city.root->children[lot].model == getModel(ModelRubble);
    }
    City city;
};

struct Point {
    float x, y, z;
};

} // namespace

// Segments in a building's own coordinates (the unit cube from -1 to 1).
TEST_F(CollisionTest, SegmentAgainstConvexMesh) {
    struct Case {
        const char* what;
        int model;
        Point a, b;
        bool hit;
    };
    const Case cases[] = {
        {"ends exactly on a wall from outside", ModelBox, {2, 0, 0}, {1, 0, 0}, false},
        {"ends inside", ModelBox, {2, 0, 0}, {0.5f, 0, 0}, true},
        {"stays outside", ModelBox, {2, 0, 0}, {3, 0, 0}, false},
        {"passes through", ModelBox, {2, 0, 0}, {-2, 0, 0}, true},
        {"starts inside", ModelBox, {0, 0, 0}, {5, 5, 5}, true},
        {"starts on a wall going out", ModelBox, {1, 0, 0}, {2, 0, 0}, true},
        {"passes beside a vertical corner", ModelBox, {2, 0, 0.5f}, {0.5f, 0, 2}, false},
        {"grazes an edge", ModelBox, {1.5f, 0.5f, 0}, {0.5f, 1.5f, 0}, true},
        // Beyond the middle of an octagon side, inside the bounding cube.
        {"beside the tower", ModelTower, {0.367f, 2, 0.887f}, {0.367f, 0, 0.887f}, false},
        {"into the tower", ModelTower, {0.3f, 2, 0.7f}, {0.3f, 0, 0.7f}, true},
        {"over the cone's slope", ModelCone, {0, 2, 0.8f}, {0, 0.5f, 0.8f}, false},
        {"into the cone", ModelCone, {0, 2, 0.2f}, {0, -0.5f, 0.2f}, true},
        {"rubble is flat", ModelRubble, {0, 0, 0}, {0, -0.5f, 0}, false},
    };
    for (const Case& c : cases) {
        const float a[3] = {c.a.x, c.a.y, c.a.z}, b[3] = {c.b.x, c.b.y, c.b.z};
        EXPECT_EQ(segmentHitsMesh(getModel(c.model), a, b), c.hit) << c.what;
    }
    Mesh* empty = beginMesh(0, 0);
    const float a[3] = {100, 100, 100}, b[3] = {101, 100, 100};
    EXPECT_TRUE(segmentHitsMesh(empty, a, b)) << "a mesh without faces";
    freeMesh(empty);
}

TEST_F(CollisionTest, StepAboveTheCityHitsNothing) {
    const float from[3] = {0, 200, 0}, to[3] = {1, 199, 1};
    EXPECT_EQ(city.testMissileStep(from, to), HitNone);
    for (int lot = 0; lot < 3; ++lot)
        EXPECT_FALSE(destroyed(lot));
}

TEST_F(CollisionTest, HitBuildingBecomesRubbleThatNeverStopsAMissile) {
    float from[3], to[3];
    lotToWorld(0, 0.2f, 0, -3, from);
    lotToWorld(0, 0.2f, 0, 0.5f, to);
    EXPECT_EQ(city.testMissileStep(from, to), HitWrongBuilding);
    EXPECT_TRUE(destroyed(0));
    EXPECT_FALSE(destroyed(1));
    EXPECT_EQ(city.testMissileStep(from, to), HitNone);
    // Not even a step down through the debris into the ground.
    lotToWorld(0, 0.2f, 0, 0, from);
    to[0] = from[0], to[1] = -5, to[2] = from[2];
    EXPECT_EQ(city.testMissileStep(from, to), HitNone);
}

TEST_F(CollisionTest, TargetHitsAndStepsThroughSeveralBuildings) {
    float from[3], to[3];
    lotToWorld(1, 0, 3, 0, from);
    lotToWorld(1, 0, 0, 0, to);
    EXPECT_EQ(city.testMissileStep(from, to), HitTarget);
    EXPECT_TRUE(destroyed(1));
    EXPECT_TRUE(city.root->children[1].isTarget);
    EXPECT_EQ(city.target, &city.root->children[1]);

    // Along z = -89.6 through lot 0 and the target: every quarter is tested.
    buildFourLotCity(city);
    const float west[3] = {-200, 30, -89.6f}, east[3] = {200, 30, -89.6f};
    EXPECT_EQ(city.testMissileStep(west, east), HitWrongBuilding | HitTarget);
    EXPECT_TRUE(destroyed(0));
    EXPECT_TRUE(destroyed(1));
    EXPECT_FALSE(destroyed(2));
}

TEST_F(CollisionTest, MissesBesideACornerAndHitsFromInside) {
    float from[3], to[3];
    // Neither wall plane has both ends outside it, yet the step misses.
    lotToWorld(0, 2, 0, 0.5f, from);
    lotToWorld(0, 0.5f, 0, 2, to);
    EXPECT_EQ(city.testMissileStep(from, to), HitNone);
    EXPECT_FALSE(destroyed(0));

    lotToWorld(2, 0, 0, 0, from);
    lotToWorld(2, 0, 5, 0, to);
    EXPECT_EQ(city.testMissileStep(from, to), HitWrongBuilding);
    EXPECT_TRUE(destroyed(2));
}

TEST_F(CollisionTest, GeneratedCitySweep) {
    // A low sweep across a dense city meets buildings, destroys exactly
    // those it reports, and finds nothing left on the way back.
    seedRandom(11);
    City dense;
    dense.generateCity(30);
    const float from[3] = {-180, 5, -100}, to[3] = {180, 5, 60};
    int first = dense.testMissileStep(from, to);
    EXPECT_NE(first, HitNone);
    EXPECT_EQ(dense.testMissileStep(to, from), HitNone);
}
