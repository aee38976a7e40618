// The city quadtree over 256x256 grid units, its target and the launcher
// placement, drawing and missile collision.
#pragma once
#include "render/mesh.h"

enum {
    HitNone = 0,
    HitWrongBuilding = 1,
    HitTarget = 2,
};

struct City;

struct CityNode {
    Mesh* model = nullptr;        // not owned; null for empty lots and inner nodes
    CityNode* children = nullptr; // owned array of four, null for a leaf
    bool isTarget = false;

    CityNode() = default;
    ~CityNode();
    CityNode(const CityNode&) = delete;
    CityNode& operator=(const CityNode&) = delete;

    void buildNode(int depth, int n, float x0, float z0, float x1, float z1);
    bool chooseTarget(City& city, int depth, int n, float x0, float z0, float x1, float z1);
};

struct City {
    CityNode* root = nullptr;
    CityNode* target = nullptr;
    float targetX = 0;
    float targetZ = 0;
    float targetSize = 0;
    float launcherBearing = 0;
    float launcherRange = 0;

    City() = default;
    ~City();
    City(const City&) = delete;
    City& operator=(const City&) = delete;

    void generateCity(int cityNumber);
    // generateCity's target choice on the tree in root: chooseTarget
    // repeated a bounded number of times, then a fixed walk (see city.cpp).
    void pickTarget(int n);
    void drawCity();
    int testMissileStep(const float from[3], const float to[3]);
    void getLauncherPlacement(float& bearing, float& range) const;
    void translateToTarget() const;
    // Multiplies the launcher's view onto the current matrix: 5 above the
    // ground at the launcher range, looking level at the target.
    void applyLauncherView() const;
    float distanceToTarget(const float point[3]) const;
};

extern City gCity;

// Cell of child c (bit 0: high x half, bit 1: high z half).
void childBounds(int c, float x0, float z0, float x1, float z1, float out[4]);
// The game's random generator (world/random.h) cut to 15 bits.
int random15();
double randomFraction();
int randomBelow(int n);
// True when the closed segment a-b meets the convex mesh.
bool segmentHitsMesh(const Mesh* mesh, const float a[3], const float b[3]);
