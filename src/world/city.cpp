// Generating, drawing and hitting the city quadtree.
#include "world/city.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "render/frame_counter.h"
#include "render/matrix_stack.h"
#include "world/models.h"
#include "world/random.h"

City gCity;

namespace {

constexpr float RootLow = -128;
constexpr float RootHigh = 128;
constexpr float Third = 0.33333334f;

// chooseTarget fails only when every lot its shuffled search visits is
// empty; with four lots in five built that is practically never, but a city
// must always end with a target, so the search is given up after this many
// tries and a fixed walk decides instead.
constexpr int TargetSearchTries = 64;

float cellCentre(float low, float high) {
    return (low + high) * 0.7f;
}

float buildingScale(float low, float high) {
    return (high - low) * Third;
}

void markTarget(City& city, CityNode* node, float x0, float z0, float x1, float z1) {
    node->isTarget = true;
    city.target = node;
    city.targetX = cellCentre(x0, x1);
    city.targetZ = cellCentre(z0, z1);
    city.targetSize = buildingScale(x0, x1);
}

// First built lot in a depth-first walk (children 0..3). Sets out to its cell.
CityNode* firstBuiltLeaf(CityNode* node, const float cell[4], float out[4]) {
    if (!node->children) {
        if (!node->model)
            return nullptr;
        std::copy(cell, cell + 4, out);
        return node;
    }
    for (int c = 0; c < 4; ++c) {
        float b[4];
        childBounds(c, cell[0], cell[1], cell[2], cell[3], b);
        if (CityNode* found = firstBuiltLeaf(&node->children[c], b, out))
            return found;
    }
    return nullptr;
}

// The fallback when the search keeps missing: the first built lot of the
// quarters the search may use (2, 1, 0, never 3); if they hold no building,
// a box is put on the first lot of quarter 2 so the city still has a target.
void forceTarget(City& city) {
    CityNode* root = city.root;
    float cell[4];
    const int quarters[3] = {2, 1, 0};
    for (int q : quarters) {
        float b[4];
        childBounds(q, RootLow, RootLow, RootHigh, RootHigh, b);
        if (CityNode* leaf = firstBuiltLeaf(&root->children[q], b, cell)) {
            markTarget(city, leaf, cell[0], cell[1], cell[2], cell[3]);
            return;
        }
    }
    childBounds(2, RootLow, RootLow, RootHigh, RootHigh, cell);
    CityNode* node = &root->children[2];
    while (node->children) {
        float b[4];
        childBounds(0, cell[0], cell[1], cell[2], cell[3], b);
        std::copy(b, b + 4, cell);
        node = &node->children[0];
    }
    node->model = getModel(ModelBox);
    markTarget(city, node, cell[0], cell[1], cell[2], cell[3]);
}

void drawBuilding(Mesh* model, float x0, float z0, float x1, float z1) {
    float s = buildingScale(x0, x1);
    pushMatrix();
    translate(cellCentre(x0, x1), 0, cellCentre(z0, z1));
    scale(s, s, s);
    translate(0, 1, 0);
    drawMesh(model);
    popMatrix();
}

void drawNode(const CityNode* node, float x0, float z0, float x1, float z1) {
    if (node->model) {
        // The target is drawn last, in its own colour.
        if (!node->isTarget) {
            setColour(ColourGrey);
            drawBuilding(node->model, x0, z0, x1, z1);
        }
        return;
    }
    if (!node->children)
        return;
    for (int c = 3; c >= 0; --c) {
        float b[4];
        childBounds(c, x0, z0, x1, z1, b);
        drawNode(&node->children[c], b[0], b[1], b[2], b[3]);
    }
}

} // namespace

void childBounds(int c, float x0, float z0, float x1, float z1, float out[4]) {
    float mx = (x0 + x1) * 0.5f;
    float mz = (z0 + z1) * 0.5f;
    out[0] = (c & 1) ? mx : x0;
    out[2] = (c & 1) ? x1 : mx;
    out[1] = (c & 2) ? mz : z0;
    out[3] = (c & 2) ? z1 : mz;
}

int random15() {
    // The generator gives 31 bits; its top bits are the better ones, and the
    // seed still decides the whole sequence.
    return (nextRandom() >> 16) & 0x7FFF;
}

double randomFraction() {
    // The float nearest 1/32767 (exactly 32769 / 2^30), as the generator's
    // scaling has always used.
    return random15() * static_cast<double>(1.0f / 32767.0f);
}

int randomBelow(int n) {
    int r = static_cast<int>(randomFraction() * n);
    return r == n ? n - 1 : r;
}

CityNode::~CityNode() {
    delete[] children;
}

void CityNode::buildNode(int depth, int n, float x0, float z0, float x1, float z1) {
    bool split = depth < 4;
    if (!split) {
        // Drawn at every deep node, even where the depth limit forbids a
        // split, so the sequence of draws does not depend on the limit.
        int r = randomBelow(n);
        split = r > 2 && depth < std::min((n >> 2) + 4, 5);
    }
    if (split) {
        children = new CityNode[4];
        for (int c = 3; c >= 0; --c) {
            float b[4];
            childBounds(c, x0, z0, x1, z1, b);
            children[c].buildNode(depth + 1, n, b[0], b[1], b[2], b[3]);
        }
        return;
    }
    if (randomBelow(5) != 0)
        model = getModel(randomBelow(3));
}

bool CityNode::chooseTarget(City& city, int depth, int n, float x0, float z0, float x1, float z1) {
    if (children) {
        int order[4] = {0, 1, 2, 3};
        if (depth > 1) {
            for (int k = 0; k < 3; ++k) {
                int i = randomBelow(4);
                int j = randomBelow(4);
                std::swap(order[i], order[j]);
            }
        }
        // Only three of the four quarters are tried; at the root that keeps
        // the target out of quarter 3.
        for (int k = 2; k >= 0; --k) {
            float b[4];
            childBounds(order[k], x0, z0, x1, z1, b);
            if (children[order[k]].chooseTarget(city, depth + 1, n, b[0], b[1], b[2], b[3]))
                return true;
        }
        return false;
    }
    if (!model)
        return false;
    markTarget(city, this, x0, z0, x1, z1);
    return true;
}

City::~City() {
    delete root;
}

void City::pickTarget(int n) {
    for (int tries = 0; tries < TargetSearchTries; ++tries) {
        if (root->chooseTarget(*this, 1, n, RootLow, RootLow, RootHigh, RootHigh))
            return;
    }
    forceTarget(*this);
}

void City::generateCity(int cityNumber) {
    int n = cityNumber;
    delete root;
    target = nullptr;
    root = new CityNode;
    root->buildNode(1, n, RootLow, RootLow, RootHigh, RootHigh);
    pickTarget(n);

    int level = n / 5;
    if (level <= 0)
        launcherBearing = static_cast<float>(90 + randomBelow(90));
    else if (level <= 2)
        launcherBearing = static_cast<float>(randomBelow(180));
    else if (level <= 4)
        launcherBearing = static_cast<float>(randomBelow(360));
    else if (level <= 6)
        launcherBearing = static_cast<float>(180 + randomBelow(180));
    else
        launcherBearing = static_cast<float>(270 + randomBelow(90));
    launcherRange = static_cast<float>(25.0 * (n + 12 + n * randomFraction()));
}

void City::drawCity() {
    if (!root)
        return;
    drawNode(root, RootLow, RootLow, RootHigh, RootHigh);
    if (!target)
        return;
    setColour((gFrameCounter & 4) ? ColourRed : ColourGreen);
    pushMatrix();
    translate(targetX, 0, targetZ);
    scale(targetSize, targetSize, targetSize);
    translate(0, 1, 0);
    drawMesh(target->model);
    popMatrix();
}

void City::getLauncherPlacement(float& bearing, float& range) const {
    bearing = launcherBearing;
    range = launcherRange;
}

void City::translateToTarget() const {
    translate(-targetX, 0, -targetZ);
}

void City::applyLauncherView() const {
    translate(0, -5, launcherRange);
    rotate(launcherBearing, 0, 1, 0);
    translateToTarget();
}

float City::distanceToTarget(const float point[3]) const {
    float dx = point[0] - targetX;
    float dz = point[2] - targetZ;
    return std::sqrt(dx * dx + dz * dz);
}
