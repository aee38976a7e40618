#include "render/mesh.h"

#include <cmath>

#include "render/line_pipeline.h"
#include "render/matrix_stack.h"

Mesh* gCurrentMesh = nullptr;

Mesh* beginMesh(int faceCapacity, int edgeCapacity) {
    Mesh* mesh = new Mesh;
    mesh->faces = new MeshFace[faceCapacity > 0 ? faceCapacity : 0];
    mesh->edges = new MeshEdge[edgeCapacity > 0 ? edgeCapacity : 0];
    mesh->edgeCount = 0;
    mesh->faceCount = 0;
    gCurrentMesh = mesh;
    return mesh;
}

void addFace(float nx, float ny, float nz, float px, float py, float pz) {
    MeshFace& face = gCurrentMesh->faces[gCurrentMesh->faceCount++];
    float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    face.normal[0] = nx / length;
    face.normal[1] = ny / length;
    face.normal[2] = nz / length;
    face.point[0] = px;
    face.point[1] = py;
    face.point[2] = pz;
    face.distance = face.normal[0] * px + face.normal[1] * py + face.normal[2] * pz;
    face.visible = 0;
}

void addEdge(int faceA, int faceB, float x1, float y1, float z1, float x2, float y2, float z2) {
    MeshEdge& edge = gCurrentMesh->edges[gCurrentMesh->edgeCount++];
    edge.faceA = faceA;
    edge.faceB = faceB;
    edge.colour = gEdgeColour;
    const MATRIX_f* m = gMatrixStack.top;
    apply_matrix_f(m, x1, y1, z1, &edge.start[0], &edge.start[1], &edge.start[2]);
    apply_matrix_f(m, x2, y2, z2, &edge.end[0], &edge.end[1], &edge.end[2]);
}

void freeMesh(Mesh* mesh) {
    if (!mesh)
        return;
    delete[] mesh->edges;
    delete[] mesh->faces;
    delete mesh;
}

float faceFacesViewer(const MeshFace& face) {
    const MATRIX_f* m = gMatrixStack.top;
    float rn[3];
    for (int i = 0; i < 3; ++i)
        rn[i] =
            m->v[i][0] * face.normal[0] + m->v[i][1] * face.normal[1] + m->v[i][2] * face.normal[2];
    float tp[3];
    apply_matrix_f(m, face.point[0], face.point[1], face.point[2], &tp[0], &tp[1], &tp[2]);
    return -(rn[0] * tp[0] + rn[1] * tp[1] + rn[2] * tp[2]);
}

void drawMesh(Mesh* mesh) {
    for (uint32_t i = mesh->faceCount; i-- > 0;) {
        MeshFace& face = mesh->faces[i];
        face.visible = faceFacesViewer(face) > 0.0f ? 1 : 0;
    }
    for (uint32_t i = mesh->edgeCount; i-- > 0;) {
        const MeshEdge& edge = mesh->edges[i];
        if (mesh->faces[edge.faceA].visible || mesh->faces[edge.faceB].visible) {
            setColour(edge.colour);
            drawLineBetween(edge.start, edge.end);
        }
    }
}
