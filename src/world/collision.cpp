// Missile steps against the city: a quadtree walk that discards whole cells
// by their box, then an exact segment test against the few convex buildings
// left.
#include "world/city.h"
#include "world/models.h"

namespace {

constexpr float Third = 0.33333334f;
constexpr float GridToWorld = 1.4f;

float planeDistance(const MeshFace& f, const float p[3]) {
    return f.normal[0] * p[0] + f.normal[1] * p[1] + f.normal[2] * p[2] - f.distance;
}

int testNode(CityNode* node, Mesh* rubble, const float p[3], const float q[3], float x0, float z0,
             float x1, float z1) {
    float wx0 = GridToWorld * x0, wx1 = GridToWorld * x1;
    float wz0 = GridToWorld * z0, wz1 = GridToWorld * z1;
    // The tallest building the cell can hold; nothing reaches below ground
    // level here, the flight screen handles that.
    float h = (z1 - z0) * 2 * Third;
    if ((wx0 > p[0] && wx0 > q[0]) || (wx1 < p[0] && wx1 < q[0]) || (wz0 > p[2] && wz0 > q[2]) ||
        (wz1 < p[2] && wz1 < q[2]) || (h < p[1] && h < q[1]))
        return HitNone;

    if (node->children) {
        // Every quarter is tested: one step may bring down several buildings.
        int hits = HitNone;
        for (int c = 3; c >= 0; --c) {
            float b[4];
            childBounds(c, x0, z0, x1, z1, b);
            hits |= testNode(&node->children[c], rubble, p, q, b[0], b[1], b[2], b[3]);
        }
        return hits;
    }
    if (!node->model || node->model == rubble)
        return HitNone;

    float s = (x1 - x0) * Third;
    float cx = (x0 + x1) * 0.7f, cz = (z0 + z1) * 0.7f;
    float a[3] = {(p[0] - cx) / s, p[1] / s - 1, (p[2] - cz) / s};
    float b[3] = {(q[0] - cx) / s, q[1] / s - 1, (q[2] - cz) / s};
    if (!segmentHitsMesh(node->model, a, b))
        return HitNone;
    node->model = rubble;
    return node->isTarget ? HitTarget : HitWrongBuilding;
}

} // namespace

int City::testMissileStep(const float from[3], const float to[3]) {
    if (!root)
        return HitNone;
    return testNode(root, getModel(ModelRubble), from, to, -128, -128, 128, 128);
}

bool segmentHitsMesh(const Mesh* mesh, const float a[3], const float b[3]) {
    int count = static_cast<int>(mesh->faceCount);
    bool startInside = true;
    for (int i = count - 1; i >= 0; --i) {
        float da = planeDistance(mesh->faces[i], a);
        if (da <= 0)
            continue;
        startInside = false;
        float db = planeDistance(mesh->faces[i], b);
        if (db > 0)
            return false;
        // An end exactly on the plane does not cross it.
        if (db == 0)
            continue;
        float t = da / (da - db);
        float x[3];
        for (int k = 0; k < 3; ++k)
            x[k] = (1 - t) * a[k] + t * b[k];
        bool onSolid = true;
        for (int j = 0; j < count && onSolid; ++j) {
            if (j != i && planeDistance(mesh->faces[j], x) > 0)
                onSolid = false;
        }
        if (onSolid)
            return true;
    }
    // A mesh without faces, like a start point inside every plane, counts
    // as a hit.
    return startInside;
}
