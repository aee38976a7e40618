// The four-lot city of known buildings.
#include "support/city_fixture.h"

#include "world/models.h"

// Replaces the city's tree with a root and four hand-placed lots; lotToWorld repeats the same
// layout, so a test can work out where a building's point lies.
void buildFourLotCity(City& city) {
    delete city.root;
    city.root = new CityNode;
    CityNode* lots = city.root->children = new CityNode[4];
    lots[0].model = getModel(ModelBox);
    lots[1].model = getModel(ModelBox);
    lots[1].isTarget = true;
    lots[2].model = getModel(ModelTower);
    city.target = &lots[1];
    city.targetX = 128 * 0.7f;
    city.targetZ = -128 * 0.7f;
    city.targetSize = 128 * 0.33333334f;
}

// With x = z = 0 and y = -1, lot 2 gives (-89.6, 0, 89.6).
void lotToWorld(int c, float x, float y, float z, float out[3]) {
    float s = 128 * 0.33333334f;
    float cx = (c & 1) ? 89.6f : -89.6f;
    float cz = (c & 2) ? 89.6f : -89.6f;
    out[0] = cx + x * s;
    out[1] = (y + 1) * s;
    out[2] = cz + z * s;
}
