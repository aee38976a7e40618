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

void buildModels();
Mesh* getModel(int index); // null above ModelRubble
void freeModels();
