// Building the box, tower, cone and rubble meshes.
#include "world/models.h"

#include <cmath>

#include "render/matrix_stack.h"

namespace {

// Builds four shared meshes in model coordinates, where y = -1 is the ground, and hands them out
// by index. Each builder saves the matrix, starts from identity, adds faces and then edges that
// name their two adjoining faces by the order of adding, and restores the matrix. City nodes
// borrow these pointers, and the collision code recognises rubble by comparing them, so the meshes
// must outlive any use of the city.
Mesh* gModels[ModelCount] = {};

// Octagon vertices 0..8 with vertex 8 the same as vertex 0, so the shapes
// close exactly.
struct Octagon {
    float s[9];
    float c[9];
};

Octagon makeOctagon() {
    Octagon o;
    for (int k = 0; k < 8; ++k) {
        double theta = k * 2.0 * M_PI / 8.0;
        o.s[k] = static_cast<float>(std::sin(theta));
        o.c[k] = static_cast<float>(std::cos(theta));
    }
    o.s[8] = o.s[0];
    o.c[8] = o.c[0];
    return o;
}

Mesh* buildBox() {
    Mesh* m = beginMesh(6, 12);
    pushMatrix();
    loadIdentity();
    addCubeFaces();
    // Faces 0 and 2 are +x and +y, so their shared edge runs along z at x = 1, y = 1.
    addEdge(0, 2, 1, 1, -1, 1, 1, 1);
    addEdge(0, 3, 1, -1, -1, 1, -1, 1);
    addEdge(0, 4, 1, -1, 1, 1, 1, 1);
    addEdge(0, 5, 1, -1, -1, 1, 1, -1);
    addEdge(1, 2, -1, 1, -1, -1, 1, 1);
    addEdge(1, 3, -1, -1, -1, -1, -1, 1);
    addEdge(1, 4, -1, -1, 1, -1, 1, 1);
    addEdge(1, 5, -1, -1, -1, -1, 1, -1);
    addEdge(2, 4, -1, 1, 1, 1, 1, 1);
    addEdge(2, 5, -1, 1, -1, 1, 1, -1);
    addEdge(3, 4, -1, -1, 1, 1, -1, 1);
    addEdge(3, 5, -1, -1, -1, 1, -1, -1);
    popMatrix();
    return m;
}

Mesh* buildTower(const Octagon& o) {
    Mesh* m = beginMesh(10, 24);
    pushMatrix();
    loadIdentity();
    addFace(0, 1, 0, 0, 1, 0);
    addFace(0, -1, 0, 0, -1, 0);
    for (int k = 0; k < 8; ++k) {
        float s0 = o.s[k], c0 = o.c[k], s1 = o.s[k + 1], c1 = o.c[k + 1];
        // The normal is the side's base edge turned a quarter in the ground plane, pointing
        // outwards: for k = 0 about (0.29, 0, 0.71).
        addFace(c0 - c1, 0, s1 - s0, s0, -1, c0);
        addEdge(1, k + 2, s0, -1, c0, s1, -1, c1);
        addEdge(0, k + 2, s0, 1, c0, s1, 1, c1);
        // The upright at vertex k + 1 joins this side to the next; for k = 7 the remainder wraps
        // face 9 round to face 2.
        addEdge(k + 2, (k + 1) % 8 + 2, s1, -1, c1, s1, 1, c1);
    }
    popMatrix();
    return m;
}

Mesh* buildCone(const Octagon& o) {
    Mesh* m = beginMesh(9, 16);
    pushMatrix();
    loadIdentity();
    addFace(0, -1, 0, 0, -1, 0);
    for (int i = 1; i <= 8; ++i) {
        int k = i - 1;
        float s0 = o.s[k], c0 = o.c[k], s1 = o.s[k + 1], c1 = o.c[k + 1];
        float nx, ny, nz;
        // Crosses the slope from the apex (0, 1, 0) down to vertex k + 1 with the base edge, which
        // gives a normal facing outwards and up.
        cross_product_f(s1, -2, c1, s1 - s0, 0, c1 - c0, &nx, &ny, &nz);
        addFace(nx, ny, nz, s0, -1, c0);
        addEdge(0, i, s0, -1, c0, s1, -1, c1);
        addEdge(i, i % 8 + 1, s1, -1, c1, 0, 1, 0);
    }
    popMatrix();
    return m;
}

Mesh* buildRubble() {
    // Debris coordinates are whole numbers on a small grid; the transform
    // shrinks them onto the ground plane of the model cube.
    static const float Debris[8][4] = {
        {3, 15, 4, 8},   {4, 8, -3, 0},    {-2, 18, -8, 5},     {-8, 5, 1, -5},
        {1, -5, 16, -2}, {1, -5, -9, -16}, {-9, -16, -14, -12}, {-3, -9, 4, -18},
    };
    Mesh* m = beginMesh(1, 8);
    pushMatrix();
    loadIdentity();
    translate(0, -1, 0);
    scale(0.04f, 0.04f, 0.04f);
    addFace(0, 1, 0, 0, -1, 0);
    // Rubble has a single face, so every edge names face 0 on both sides.
    for (const auto& e : Debris)
        addEdge(0, 0, e[0], 0, e[1], e[2], 0, e[3]);
    popMatrix();
    return m;
}

} // namespace

// The order is fixed by buildBox, whose edges refer to these faces by index.
void addCubeFaces() {
    addFace(1, 0, 0, 1, 0, 0);
    addFace(-1, 0, 0, -1, 0, 0);
    addFace(0, 1, 0, 0, 1, 0);
    addFace(0, -1, 0, 0, -1, 0);
    addFace(0, 0, 1, 0, 0, 1);
    addFace(0, 0, -1, 0, 0, -1);
}

void buildModels() {
    // Every edge keeps the caller's ramp, so one mesh serves grey buildings
    // and the blinking target alike.
    setColour(ColourKeep);
    Octagon o = makeOctagon();
    gModels[ModelBox] = buildBox();
    gModels[ModelTower] = buildTower(o);
    gModels[ModelCone] = buildCone(o);
    gModels[ModelRubble] = buildRubble();
}

// Also null before buildModels and after freeModels.
Mesh* getModel(int index) {
    if (index < 0 || index >= ModelCount)
        return nullptr;
    return gModels[index];
}

void freeModels() {
    for (Mesh*& m : gModels) {
        freeMesh(m);
        m = nullptr;
    }
}
