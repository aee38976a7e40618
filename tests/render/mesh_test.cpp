// Which edges of a mesh are drawn from where.
#include "render/mesh.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display.h"
#include "render/line_pipeline.h"
#include "render/matrix_stack.h"
#include "support/draw_target.h"

namespace {

// Unit cube centred on the origin. Face f is axis f/2, sign + for even f:
// 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z. Each of the 12 edges joins two faces
// on different axes.
struct CubeEdge {
    int faceA, faceB;
    float start[3], end[3];
};

std::vector<CubeEdge> cubeEdges() {
    std::vector<CubeEdge> edges;
    for (int fa = 0; fa < 6; ++fa)
        for (int fb = fa + 1; fb < 6; ++fb) {
            int ia = fa / 2, ib = fb / 2;
            if (ia == ib)
                continue;
            int k = 3 - ia - ib;
            CubeEdge e{fa, fb, {}, {}};
            e.start[ia] = e.end[ia] = fa % 2 ? -0.5f : 0.5f;
            e.start[ib] = e.end[ib] = fb % 2 ? -0.5f : 0.5f;
            e.start[k] = -0.5f;
            e.end[k] = 0.5f;
            edges.push_back(e);
        }
    return edges;
}

Mesh* buildCube() {
    std::vector<CubeEdge> edges = cubeEdges();
    Mesh* mesh = beginMesh(6, static_cast<int>(edges.size()));
    for (int f = 0; f < 6; ++f) {
        float n[3] = {0, 0, 0};
        n[f / 2] = f % 2 ? -1.0f : 1.0f;
        addFace(n[0], n[1], n[2], n[0] * 0.5f, n[1] * 0.5f, n[2] * 0.5f);
    }
    for (const CubeEdge& e : edges)
        addEdge(e.faceA, e.faceB, e.start[0], e.start[1], e.start[2], e.end[0], e.end[1], e.end[2]);
    return mesh;
}

TEST(MeshBuild, AddFaceNormalisesAndKeepsThePoint) {
    struct Case {
        float n[3], p[3];
        float normal[3], distance;
    } cases[] = {
        {{0, 2, 0}, {0, 1, 0}, {0, 1, 0}, 1.0f},
        {{1, 1, 0}, {1, 0, 0}, {0.70710678f, 0.70710678f, 0}, 0.70710678f},
        {{0, 0, -3}, {4, 5, 2}, {0, 0, -1}, -2.0f},
    };
    initMatrixStack();
    translate(5.0f, 0.0f, 0.0f); // faces ignore the transform
    Mesh* mesh = beginMesh(3, 0);
    EXPECT_EQ(gCurrentMesh, mesh);
    for (const Case& c : cases)
        addFace(c.n[0], c.n[1], c.n[2], c.p[0], c.p[1], c.p[2]);
    ASSERT_EQ(mesh->faceCount, 3u);
    EXPECT_EQ(mesh->edgeCount, 0u);
    for (int i = 0; i < 3; ++i) {
        const MeshFace& f = mesh->faces[i];
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(f.normal[k], cases[i].normal[k]) << "face " << i;
            EXPECT_EQ(f.point[k], cases[i].p[k]) << "face " << i;
        }
        EXPECT_FLOAT_EQ(f.distance, cases[i].distance) << "face " << i;
    }
    freeMesh(mesh);
    freeMesh(nullptr);
}

TEST(MeshBuild, AddEdgeStoresTransformedEndsAndTheEdgeColour) {
    initMatrixStack();
    translate(5.0f, 0.0f, 0.0f);
    setColour(ColourBlue);
    Mesh* mesh = beginMesh(1, 2);
    addEdge(0, 0, 0, 0, 0, 1, 0, 0);
    setColour(ColourKeep);
    scale(1.0f, 2.0f, 1.0f);
    addEdge(0, 0, 0, 1, 0, 0, 0, 3);
    ASSERT_EQ(mesh->edgeCount, 2u);
    const MeshEdge& a = mesh->edges[0];
    EXPECT_EQ(a.colour, ColourBlue);
    EXPECT_EQ(a.start[0], 5.0f);
    EXPECT_EQ(a.end[0], 6.0f);
    const MeshEdge& b = mesh->edges[1];
    EXPECT_EQ(b.colour, ColourKeep);
    EXPECT_EQ(b.start[0], 5.0f);
    EXPECT_EQ(b.start[1], 2.0f);
    EXPECT_EQ(b.end[2], 3.0f);
    freeMesh(mesh);
}

class MeshDrawTest : public DrawTargetTest {
  protected:
    // Draws the cube edges listed in `wanted` into a second bitmap under the
    // current transform and compares it with what drawMesh drew.
    void expectOnlyEdges(Mesh* mesh, const std::vector<int>& wanted) {
        drawMesh(mesh);
        BITMAP* expected = create_bitmap_ex(8, 640, 480);
        clear_bitmap(expected);
        gDrawTarget = expected;
        std::vector<CubeEdge> edges = cubeEdges();
        for (int i : wanted)
            drawLineBetween(edges[i].start, edges[i].end);
        gDrawTarget = target;
        EXPECT_GT(countLit(expected), 0);
        EXPECT_EQ(countDifferences(target, expected), 0);
        destroy_bitmap(expected);
    }

    // Indices of the cube edges that border at least one face in `faces`.
    static std::vector<int> edgesOf(std::initializer_list<int> faces) {
        std::vector<int> out;
        std::vector<CubeEdge> edges = cubeEdges();
        for (size_t i = 0; i < edges.size(); ++i)
            for (int f : faces)
                if (edges[i].faceA == f || edges[i].faceB == f) {
                    out.push_back(static_cast<int>(i));
                    break;
                }
        return out;
    }
};

TEST_F(MeshDrawTest, CubeFaceOnDrawsTheFourFrontEdges) {
    Mesh* cube = buildCube();
    translate(0.0f, 0.0f, 5.0f);
    std::vector<int> front = edgesOf({5});
    ASSERT_EQ(front.size(), 4u);
    expectOnlyEdges(cube, front);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(cube->faces[f].visible, f == 5 ? 1 : 0) << "face " << f;
    freeMesh(cube);
}

TEST_F(MeshDrawTest, TurnedCubeDrawsNineEdges) {
    Mesh* cube = buildCube();
    translate(0.0f, 0.0f, 5.0f);
    rotate(30.0f, 0.0f, 1.0f, 0.0f);
    rotate(20.0f, 1.0f, 0.0f, 0.0f);
    // -x, +y and -z turn towards the eye.
    std::vector<int> seen = edgesOf({1, 2, 5});
    ASSERT_EQ(seen.size(), 9u);
    expectOnlyEdges(cube, seen);
    freeMesh(cube);
}

TEST_F(MeshDrawTest, SingleFaceEdgeFollowsItsFace) {
    Mesh* mesh = beginMesh(1, 1);
    addFace(0, 0, -1, 0, 0, 0);
    addEdge(0, 0, -1, 0, 0, 1, 0, 0);
    translate(0.0f, 0.0f, 5.0f);
    drawMesh(mesh);
    EXPECT_GT(countLit(target), 0);
    clear_bitmap(target);
    rotate(180.0f, 0.0f, 1.0f, 0.0f); // now facing away
    drawMesh(mesh);
    EXPECT_EQ(countLit(target), 0);
    freeMesh(mesh);
}

// Edges are drawn from last to first, so a lower index paints shared pixels
// last, and a ColourKeep edge inherits the ramp left by the one before it.
TEST_F(MeshDrawTest, EdgeColoursApplyFromLastEdgeToFirst) {
    setColour(ColourKeep);
    Mesh* mesh = beginMesh(1, 3);
    addFace(0, 0, -1, 0, 0, 0);
    addEdge(0, 0, 0, -1, 0, 0, 1, 0); // keep: vertical through the centre
    setColour(ColourRed);
    addEdge(0, 0, -1, 0, 0, 1, 0, 0); // red, horizontal
    setColour(ColourGreen);
    addEdge(0, 0, -1, 0.5f, 0, 1, 0.5f, 0); // green, drawn first
    setColour(ColourBlue);
    translate(0.0f, 0.0f, 5.0f);
    drawMesh(mesh);
    EXPECT_EQ(gColourRamp, ColourRed);
    EXPECT_EQ(gEdgeColour, ColourKeep);

    // Centre pixel: crossed by the red line and then the keep line.
    EXPECT_EQ(target->line[240][320] & 0xC0, ColourRed);
    // Far along the keep line, away from the crossing: red inherited.
    EXPECT_EQ(target->line[240 - 40][320] & 0xC0, ColourRed);
    // The green line away from the keep line stays green.
    EXPECT_EQ(target->line[240 - 32][260] & 0xC0, ColourGreen);
    freeMesh(mesh);
}

// drawMesh transforms and projects each shared corner once per draw; the
// picture must be that of drawing every edge with a visible face as its own
// line. Covers views that clip through the near plane and the sides, one
// mesh drawn under many transforms in turn, corners that differ only in the
// sign of a zero, a zero-length edge, a mesh that grows after being drawn,
// and a freed mesh whose address comes back for a different one.
class MeshCornerTest : public MeshDrawTest {
  protected:
    void expectAsSeparateLines(Mesh* mesh, const char* what) {
        clear_bitmap(target);
        drawMesh(mesh);
        BITMAP* expected = create_bitmap_ex(8, 640, 480);
        clear_bitmap(expected);
        gDrawTarget = expected;
        for (uint32_t i = mesh->edgeCount; i-- > 0;) {
            const MeshEdge& e = mesh->edges[i];
            if (faceFacesViewer(mesh->faces[e.faceA]) > 0 ||
                faceFacesViewer(mesh->faces[e.faceB]) > 0)
                drawLineBetween(e.start, e.end);
        }
        gDrawTarget = target;
        EXPECT_EQ(countDifferences(target, expected), 0) << what;
        lit_ += countLit(expected);
        destroy_bitmap(expected);
    }
    int lit_ = 0;
};

TEST_F(MeshCornerTest, SharedCornersDrawAsSeparateLines) {
    Mesh* cube = buildCube();
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f), offset(-1.5f, 1.5f);
    const MATRIX_f base = *gMatrixStack.top;
    for (int n = 0; n < 60; ++n) {
        *gMatrixStack.top = base;
        // From well in front to straddling the eye: near and side clipping.
        translate(offset(rng), offset(rng), n < 30 ? 3.0f + offset(rng) : 0.6f * offset(rng));
        rotate(angle(rng), 0.3f, 1.0f, 0.2f);
        rotate(angle(rng), 1.0f, 0.0f, 0.4f);
        scale(1.0f + n % 3, 1.0f, 1.0f);
        expectAsSeparateLines(cube, "turned cube");
    }
    EXPECT_GT(lit_, 0);
    freeMesh(cube);

    // Signed zeros are different corners; a zero-length edge is a dot.
    Mesh* odd = beginMesh(1, 5);
    addFace(0, 0, -1, 0, 0, 0);
    addEdge(0, 0, 0.0f, 0, 0, 1, 1, 0);
    addEdge(0, 0, -0.0f, 0, 0, -1, 1, 0);
    addEdge(0, 0, 0.5f, -0.5f, 0, 0.5f, -0.5f, 0);
    *gMatrixStack.top = base;
    translate(0.0f, 0.0f, 4.0f);
    expectAsSeparateLines(odd, "signed zeros and a dot");
    addEdge(0, 0, -1, -1, 0, 0.0f, 0, 0); // grown after a draw
    expectAsSeparateLines(odd, "grown mesh");
    freeMesh(odd);

    // The allocator often hands the freed mesh's memory to the next one.
    // Same counts as the freed one, other corners.
    Mesh* next = beginMesh(1, 5);
    addFace(0, 0, -1, 0, 0, 0);
    addEdge(0, 0, -1, 1, 0, 1, -1, 0);
    addEdge(0, 0, 1, 1, 0, -1, -1, 0);
    addEdge(0, 0, 1, 1, 0, 1, -1, 0);
    addEdge(0, 0, -1, 1, 0, -1, -1, 0);
    expectAsSeparateLines(next, "a new mesh where an old one was");
    freeMesh(next);
}

} // namespace
