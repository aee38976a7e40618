// Edge meshes: faces known by their planes, edges drawn only when one of
// their two faces turns towards the eye.
#pragma once
#include <cstdint>

struct MeshFace {
    float normal[3];
    float distance;
    float point[3];
    uint8_t visible;
};

struct MeshEdge {
    int faceA;
    int faceB;
    float start[3];
    float end[3];
    int colour;
};

struct Mesh {
    MeshFace* faces;
    MeshEdge* edges;
    uint32_t edgeCount;
    uint32_t faceCount;
};

extern Mesh* gCurrentMesh;

Mesh* beginMesh(int faceCapacity, int edgeCapacity);
void addFace(float nx, float ny, float nz, float px, float py, float pz);
void addEdge(int faceA, int faceB, float x1, float y1, float z1, float x2, float y2, float z2);
void freeMesh(Mesh* mesh);
float faceFacesViewer(const MeshFace& face);
void drawMesh(Mesh* mesh);
