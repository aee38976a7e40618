// The building meshes' faces and edges.
#include <cmath>

#include <gtest/gtest.h>

#include "render/matrix_stack.h"
#include "world/models.h"

namespace {

class ModelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initMatrixStack();
        buildModels();
    }
    void TearDown() override { freeModels(); }
};

float planeDistance(const MeshFace& f, const float p[3]) {
    return f.normal[0] * p[0] + f.normal[1] * p[1] + f.normal[2] * p[2] - f.distance;
}

struct ModelCase {
    int id;
    uint32_t faces;
    uint32_t edges;
};

} // namespace

// Every edge lies on both faces it names, every vertex is inside or on every
// face plane (outward normals of a convex solid), and every edge keeps the
// caller's ramp.
TEST_F(ModelsTest, EdgesLieOnTheirFacesOfAConvexSolid) {
    const ModelCase cases[] = {
        {ModelBox, 6, 12}, {ModelTower, 10, 24}, {ModelCone, 9, 16}, {ModelRubble, 1, 8}};
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.id);
        const Mesh* m = getModel(c.id);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->faceCount, c.faces);
        ASSERT_EQ(m->edgeCount, c.edges);
        for (uint32_t e = 0; e < m->edgeCount; ++e) {
            const MeshEdge& edge = m->edges[e];
            SCOPED_TRACE(e);
            EXPECT_EQ(edge.colour, ColourKeep);
            ASSERT_GE(edge.faceA, 0);
            ASSERT_LT(edge.faceA, static_cast<int>(m->faceCount));
            ASSERT_GE(edge.faceB, 0);
            ASSERT_LT(edge.faceB, static_cast<int>(m->faceCount));
            // Only the flat rubble has edges of a single face.
            EXPECT_EQ(edge.faceA == edge.faceB, c.id == ModelRubble);
            for (int f : {edge.faceA, edge.faceB}) {
                EXPECT_NEAR(planeDistance(m->faces[f], edge.start), 0, 1e-5);
                EXPECT_NEAR(planeDistance(m->faces[f], edge.end), 0, 1e-5);
            }
            for (uint32_t f = 0; f < m->faceCount; ++f) {
                EXPECT_LE(planeDistance(m->faces[f], edge.start), 1e-5);
                EXPECT_LE(planeDistance(m->faces[f], edge.end), 1e-5);
            }
        }
    }
}

TEST_F(ModelsTest, BuildingsFillTheUnitCubeAndRubbleLiesOnItsFloor) {
    for (int id : {ModelBox, ModelTower, ModelCone, ModelRubble}) {
        SCOPED_TRACE(id);
        const Mesh* m = getModel(id);
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (uint32_t e = 0; e < m->edgeCount; ++e) {
            for (const float* p : {m->edges[e].start, m->edges[e].end}) {
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::fmin(lo[k], p[k]);
                    hi[k] = std::fmax(hi[k], p[k]);
                }
            }
        }
        if (id == ModelRubble) {
            EXPECT_FLOAT_EQ(lo[0], -0.56f);
            EXPECT_FLOAT_EQ(hi[0], 0.64f);
            EXPECT_FLOAT_EQ(lo[1], -1);
            EXPECT_FLOAT_EQ(hi[1], -1);
            EXPECT_FLOAT_EQ(lo[2], -0.72f);
            EXPECT_FLOAT_EQ(hi[2], 0.72f);
            // Seen only from above.
            EXPECT_FLOAT_EQ(m->faces[0].normal[1], 1);
        } else {
            for (int k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(lo[k], -1);
                EXPECT_FLOAT_EQ(hi[k], 1);
            }
        }
    }
}

TEST_F(ModelsTest, TowerAndConeFollowTheirOctagon) {
    const Mesh* tower = getModel(ModelTower);
    // The last vertical edge closes the ring between the last side and the first.
    EXPECT_EQ(tower->edges[23].faceA, 9);
    EXPECT_EQ(tower->edges[23].faceB, 2);
    // Side normals point through the middle of each side, at 22.5 + 45k degrees.
    for (int k = 0; k < 8; ++k) {
        double a = (k * 45 + 22.5) * M_PI / 180;
        EXPECT_NEAR(tower->faces[k + 2].normal[0], std::sin(a), 1e-6);
        EXPECT_NEAR(tower->faces[k + 2].normal[2], std::cos(a), 1e-6);
    }
    const Mesh* cone = getModel(ModelCone);
    for (int i = 1; i <= 8; ++i)
        EXPECT_GT(cone->faces[i].normal[1], 0) << "cone side " << i << " faces upwards";
    EXPECT_EQ(cone->edges[15].faceA, 8);
    EXPECT_EQ(cone->edges[15].faceB, 1);
}

TEST_F(ModelsTest, LookupAndRelease) {
    EXPECT_NE(getModel(ModelRubble), nullptr);
    EXPECT_EQ(getModel(4), nullptr);
    EXPECT_EQ(getModel(1000), nullptr);
    EXPECT_EQ(getModel(-1), nullptr);
    // Building leaves the edge colour at ColourKeep for whoever builds next.
    EXPECT_EQ(gEdgeColour, ColourKeep);
    freeModels();
    for (int id = 0; id < ModelCount; ++id)
        EXPECT_EQ(getModel(id), nullptr);
    buildModels(); // for TearDown
}
