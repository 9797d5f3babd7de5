// pvmathquery.h -- picking queries on a mesh: the polygon a ray hits
// first, the polygon nearest to a point, and the vertex or corner record
// nearest to a plane or a line.
//
// The polygon queries walk the octree and test the triangles of each
// candidate. The main-thread forms take the triangles from the display
// buffers (building them on demand); the Thread forms tessellate each
// polygon themselves through a MeshPolyInfo and may run on many threads at
// once. They leave the mesh's change batch alone: a shared hold keeps the
// mesh's metadata steady while they run, and change processing and purges
// wait for it. Off the main thread they refuse a mesh in edit mode, and
// they need the octree valid (validated on the main thread).
//
// Polygons that are hidden (mark 0x8000), carry a mark of markMask, have
// fewer than three vertices, are no surface, or are drawn from the curve
// set (mark 0x800) are never found. Every output may be null.
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/polyvbuf.h>
#include <quillon/pvmathdisco.h>

typedef struct VMap VMap;

// Mode bits of a MeshPolyInfo.
enum {
    MESHPI_POSITIONS = 0x1,
    MESHPI_NORMALS = 0x2,
    MESHPI_TRIANGLES = 0x4,
    MESHPI_MAP = 0x8,
};

// One polygon at a time tessellated into buffers sized for the largest.
typedef struct MeshPolyInfo
{
    Mesh* mesh;
    VMap* map;
    PolyVBuf* generator;
    PolyVBDesc desc[4]; // triangles, positions, normals, map values
    int32_t descCount;
    uint32_t mode;
    uint32_t maxTriangles;
    uint32_t maxVertices;
    uint32_t totalTriangles;
} MeshPolyInfo;

// The arrays of one polygon, null where the mode bit is clear; valid until
// MeshPolyInfoFreeData.
typedef struct MeshPolyInfoData
{
    float* positions;
    float* normals;
    float* mapValues;
    uint32_t* triangles;
    int32_t triangleCount;
    int32_t vertexCount;
} MeshPolyInfoData;

QUILLON_EXTERN_C_BEGIN

QUILLON_API MeshPolyInfo* MeshPolyInfoCreate(Mesh* mesh, VMap* uvMap, uint32_t mode);
QUILLON_API MeshPolyInfoData* MeshPolyInfoGetData(MeshPolyInfo* info, MeshPolygon* polygon,
                                                  MeshPolyInfoData* out);
QUILLON_API void MeshPolyInfoFreeData(MeshPolyInfo* info, MeshPolyInfoData* data);
QUILLON_API void MeshPolyInfoDestroy(MeshPolyInfo* info);

// tables: 0x1 hidden, 0x2 visible. oneSided rejects triangles seen from
// behind; ray non-zero rejects hits behind the origin (zero: a line);
// scale (null: 1) scales the mesh about its origin. Without a distance
// output the walk may settle for a hit that is not the nearest.
QUILLON_API MeshPolygon* MeshHitTestByRay(Mesh* mesh, int tables, uint32_t markMask, int oneSided, int ray,
                                          const double* origin, const double* direction, const double* scale,
                                          double* distance, double* normal, VMap* uvMap, double* uv);
QUILLON_API MeshPolygon* MeshHitTestByRayThread(Mesh* mesh, int tables, uint32_t markMask, int oneSided,
                                                int ray, const double* origin, const double* direction,
                                                const double* scale, double* distance, double* normal,
                                                VMap* uvMap, double* uv);
// maxDistance > 0 bounds the search box (not the result); 0 searches all.
QUILLON_API MeshPolygon* MeshDistanceToPoint(Mesh* mesh, int tables, uint32_t markMask, const double* point,
                                             double maxDistance, double* distance, double* closest,
                                             double* normal, VMap* uvMap, double* uv);
QUILLON_API MeshPolygon* MeshDistanceToPointThread(Mesh* mesh, int tables, uint32_t markMask,
                                                   const double* point, double maxDistance, double* distance,
                                                   double* closest, double* normal, VMap* uvMap, double* uv);
// options 0x1: limit positions (UV positions for the corner query). Ties
// go to the nearer foot, then to the first visited.
QUILLON_API MeshVertex* MeshClosestVertexToPlane(Mesh* mesh, uint32_t markMode, uint32_t options,
                                                 const double* planePoint, const double* planeNormal,
                                                 double* distance, double* position);
QUILLON_API MeshVertex* MeshClosestVertexToLine(Mesh* mesh, uint32_t markMode, uint32_t options,
                                                const double* linePoint, const double* lineDirection,
                                                double* distance, double* position);
// marks: low 16 bits a record must have, high 16 bits it must not have.
QUILLON_API MeshDisco* MeshClosestDiscoToPlane(VMap* uvMap, uint32_t marks, uint32_t options,
                                               const double* planePoint, const double* planeNormal,
                                               double* distance, double* position);

QUILLON_EXTERN_C_END
