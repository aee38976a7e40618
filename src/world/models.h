// The four building shapes, built once at start-up.
#pragma once
#include "render/mesh.h"

enum ModelId {
    ModelBox = 0,
    ModelTower = 1,
    ModelCone = 2,
    ModelRubble = 3,
    ModelCount = 4,
};

// Adds the six faces of the cube from -1 to 1 to the mesh being built: face
// f lies on axis f / 2, on the positive side for even f (the box and the
// title screen's parcel share them).
void addCubeFaces();

void buildModels();
Mesh* getModel(int index); // null above ModelRubble
void freeModels();
