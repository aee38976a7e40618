// Building edge meshes and drawing the edges of their front faces.
#include "render/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/line_pipeline.h"
#include "render/matrix_stack.h"

Mesh* gCurrentMesh = nullptr;

namespace {

// Corners that several edges share are carried into camera space and
// projected once per drawMesh. The transform does not change while a mesh
// is drawn and the same input gives the same bits, so this changes no pixel.
// Which edge ends are the same corner (the same stored bits) is worked out
// once per mesh, at its first draw; edges never change after building.
struct MeshCorners {
    const Mesh* mesh;
    uint32_t edgeCount;             // when indexed: a mesh still growing is indexed again
    std::vector<uint32_t> ends;     // per edge: its start's corner, its end's corner
    std::vector<const float*> at;   // per corner: the first edge end with its bits
    std::vector<uint32_t> drawn;    // per corner: the draw that last transformed it
    std::vector<CameraPoint> point; // per corner: in camera space for that draw
};

// One entry per mesh drawn (the four models and the title model); searched
// from the front, where the last one drawn sits.
std::vector<MeshCorners> gMeshCorners;
uint32_t gDrawCount = 0;

bool sameBits(const float* a, const float* b) {
    return std::memcmp(a, b, 3 * sizeof(float)) == 0;
}

void indexCorners(const Mesh* mesh, MeshCorners& c) {
    c.mesh = mesh;
    c.edgeCount = mesh->edgeCount;
    c.ends.assign(2 * size_t(mesh->edgeCount), 0);
    c.at.clear();
    for (uint32_t e = 0; e < mesh->edgeCount; e++)
        for (int k = 0; k < 2; k++) {
            const float* p = k ? mesh->edges[e].end : mesh->edges[e].start;
            uint32_t i = 0;
            while (i < c.at.size() && !sameBits(c.at[i], p))
                i++;
            if (i == c.at.size())
                c.at.push_back(p);
            c.ends[2 * e + k] = i;
        }
    c.drawn.assign(c.at.size(), 0);
    c.point.resize(c.at.size());
}

MeshCorners& cornersOf(const Mesh* mesh) {
    size_t i = 0;
    while (i < gMeshCorners.size() && gMeshCorners[i].mesh != mesh)
        i++;
    if (i == gMeshCorners.size()) {
        gMeshCorners.emplace_back();
        indexCorners(mesh, gMeshCorners.back());
    } else if (gMeshCorners[i].edgeCount != mesh->edgeCount) {
        indexCorners(mesh, gMeshCorners[i]);
    }
    if (i != 0)
        std::swap(gMeshCorners[0], gMeshCorners[i]);
    return gMeshCorners[0];
}

void forgetCorners(const Mesh* mesh) {
    for (size_t i = 0; i < gMeshCorners.size(); i++)
        if (gMeshCorners[i].mesh == mesh) {
            gMeshCorners.erase(gMeshCorners.begin() + long(i));
            return;
        }
}

inline CameraPoint& cornerInView(MeshCorners& c, uint32_t i) {
    CameraPoint& p = c.point[i];
    if (c.drawn[i] != gDrawCount) {
        c.drawn[i] = gDrawCount;
        const float* at = c.at[i];
        transformPoint(at[0], at[1], at[2], p.v);
        p.projected = false;
    }
    return p;
}

} // namespace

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
    forgetCorners(mesh);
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
    MeshCorners& corners = cornersOf(mesh);
    if (++gDrawCount == 0) { // wrapped: no corner may pass for transformed
        for (MeshCorners& c : gMeshCorners)
            std::fill(c.drawn.begin(), c.drawn.end(), 0);
        gDrawCount = 1;
    }
    for (uint32_t i = mesh->edgeCount; i-- > 0;) {
        const MeshEdge& edge = mesh->edges[i];
        if (mesh->faces[edge.faceA].visible || mesh->faces[edge.faceB].visible) {
            setColour(edge.colour);
            drawCameraLine(cornerInView(corners, corners.ends[2 * i]),
                           cornerInView(corners, corners.ends[2 * i + 1]));
        }
    }
}
