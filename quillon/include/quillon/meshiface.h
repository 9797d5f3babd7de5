// meshiface.h -- meshes seen by plug-ins: the IZtMesh interface of the
// "mesh.ro" and "mesh.rw" objects, the accessors "acc.point",
// "acc.polygon" (with IZtStringTag), "acc.edge" and "acc.vmap" (ztmesh.h),
// and the "meshservice" interface of the object "global".
//
// Every method answers a result code and never lets a failure escape.
// Changing methods of an accessor or mesh object without write access
// answer ZTe_NOACCESS (the polygon accessor's New, NewProto, Remove,
// AddEdge and contour methods answer ZTe_FAILED). An element's ID is its
// record pointer.
//
// Edges are the records of the mesh's edge table (pvmathedge.h): an edge's
// ID is its MeshEdge, its marks are the record's mark word, and the edge
// count, the edge accessor's walk and the read interface's edge by index
// and next edge fill the table first. Until the element index metadata
// exists, indexes are list positions, and a polygon's edge list makes a
// contour only when it chains into one closed loop. The subdivision
// settings are those of ptch.h.
#pragma once

#include <stdint.h>

#include <ztmesh.h>

#include <sollum/geombox.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/meshvmap.h>

// --- The engine's own interfaces of "mesh.ro" and "mesh.rw" ------------------------
//
// MeshReadIfc (first interface of both, MeshToExport) and MeshWriteIfc
// ("mesh.rw" only). Records are filled through the caller's pointers; the
// lists they point into stay valid until the next call on the object. The
// next-edge cursor is the calling thread's edge iteration (MeshIterateEdges),
// so one such walk runs at a time on a thread.

#define MESH_GUID_READ "8F3BB23D-7046-5AC3-A8E4-658C8B2C0BA3"
#define MESH_GUID_WRITE "A62A12D1-18C8-5788-B513-6042240F9FE0"

typedef struct MeshEdgeInfo
{
    void* edge; // null: none (next edge: start over)
    MeshVertex* vertex1;
    MeshVertex* vertex2;
    int32_t index1;
    int32_t index2;
    MeshPolygon* const* polygons;
    int32_t polygonCount;
} MeshEdgeInfo;

typedef struct MeshVertexInfo
{
    MeshVertex* vertex;
    MeshPolygon* const* polygons;
    int32_t polygonCount;
    float position[3];
} MeshVertexInfo;

typedef struct MeshPolygonInfo
{
    MeshPolygon* polygon;
    const char* typeName;
    MeshVertex* const* vertices;
    int32_t vertexCount;
    uint32_t sysFlags;
} MeshPolygonInfo;

typedef struct MeshMapInfo
{
    VMap* map;
    uint32_t type;
    const char* name;
    int32_t dimension;
} MeshMapInfo;

typedef struct MeshReadTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Bounds)(void* self, BBox* box);                                                        /* 3 */
    int32_t (*VertexCount)(void* self);                                                               /* 4 */
    int32_t (*PolygonCount)(void* self);                                                              /* 5 */
    int32_t (*EdgeCount)(void* self);                                                                 /* 6 */
    ZTresult (*EdgeByIndex)(void* self, int32_t index, MeshEdgeInfo* info);                           /* 7 */
    ZTresult (*NextEdge)(void* self, MeshEdgeInfo* info);                                             /* 8 */
    ZTresult (*EdgeVector)(void* self, const MeshEdgeInfo* info, double* out);                        /* 9 */
    ZTresult (*EdgeMidpoint)(void* self, const MeshEdgeInfo* info, float* out);                       /* 10 */
    ZTresult (*EdgeInfo)(void* self, void* edge, MeshEdgeInfo* info);                                 /* 11 */
    ZTresult (*EdgeBetween)(void* self, MeshVertex* a, MeshVertex* b, MeshEdgeInfo* info);            /* 12 */
    int32_t (*VertexEdges)(void* self, MeshVertex* vertex, void* const** edges);                      /* 13 */
    int32_t (*PolygonEdges)(void* self, MeshPolygon* polygon, void* const** edges);                   /* 14 */
    int32_t (*MapCount)(void* self, uint32_t type);                                                   /* 15 */
    ZTresult (*VertexByIndex)(void* self, int32_t index, MeshVertexInfo* info);                       /* 16 */
    ZTresult (*VertexPosition)(void* self, int32_t index, float* position);                           /* 17 */
    ZTresult (*PolygonByIndex)(void* self, int32_t index, MeshPolygonInfo* info);                     /* 18 */
    ZTresult (*PolygonNormal)(void* self, MeshPolygon* polygon, double* normal);                      /* 19 */
    ZTresult (*VertexNormal)(void* self, MeshVertex* vertex, double* normal);                         /* 20 */
    ZTresult (*PolygonCentroid)(void* self, MeshPolygon* polygon, double* centroid);                  /* 21 */
    int32_t (*TagCount)(void* self, MeshPolygon* polygon);                                            /* 22 */
    const char* (*TagByIndex)(void* self, MeshPolygon* polygon, int32_t index, uint32_t* type);       /* 23 */
    const char* (*TagByType)(void* self, MeshPolygon* polygon, uint32_t type);                        /* 24 */
    int32_t (*MaterialCount)(void* self);                                                             /* 25 */
    const char* (*MaterialByIndex)(void* self, int32_t index);                                        /* 26 */
    int32_t (*PartCount)(void* self);                                                                 /* 27 */
    const char* (*PartByIndex)(void* self, int32_t index);                                            /* 28 */
    ZTresult (*VertexPolygon)(void* self, MeshVertex* vertex, int32_t index, MeshPolygonInfo* info);  /* 29 */
    ZTresult (*PolygonVertex)(void* self, MeshPolygon* polygon, int32_t index, MeshVertexInfo* info); /* 30 */
    ZTresult (*MapByIndex)(void* self, const uint32_t* types, int32_t index, MeshMapInfo* info);      /* 31 */
    ZTresult (*MapByName)(void* self, const char* name, uint32_t type, MeshMapInfo* info);            /* 32 */
    const char* (*MapName)(void* self, VMap* map);                                                    /* 33 */
    ZTresult (*VertexValue)(void* self, VMap* map, MeshVertex* vertex, float* values);                /* 34 */
    ZTresult (*PolygonValue)(void* self, VMap* map, MeshVertex* vertex, MeshPolygon* polygon, float* values,
                             int32_t* perPolygon);                                         /* 35 */
    ZTresult (*FirstConvexCorner)(void* self, MeshPolygon* polygon, int32_t* answer);      /* 36 */
    ZTresult (*EdgeValue)(void* self, VMap* map, const MeshEdgeInfo* info, float* values); /* 37 */
    ZTresult (*RayHit)(void* self, const double* origin, const double* direction,
                       MeshPolygonInfo* info);                 /* 38 */
    int32_t (*VertexIndex)(void* self, MeshVertex* vertex);    /* 39 */
    int32_t (*PolygonIndex)(void* self, MeshPolygon* polygon); /* 40 */
} MeshReadTable;

typedef struct MeshWriteTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*NewVertex)(void* self, MeshVertexInfo* info);                               /* 3 */
    ZTresult (*NewPolygon)(void* self, MeshPolygonInfo* info);                             /* 4 */
    ZTresult (*SetPosition)(void* self, MeshVertex* vertex, const double* position);       /* 5 */
    ZTresult (*SetTag)(void* self, MeshPolygon* polygon, uint32_t type, const char* text); /* 6 */
    ZTresult (*SetDefaultTag)(void* self, uint32_t type, const char* text);                /* 7 */
    ZTresult (*CopyTags)(void* self, MeshPolygon* from, MeshPolygon* to);                  /* 8 */
    ZTresult (*ClearTags)(void* self, MeshPolygon* polygon);                               /* 9 */
    ZTresult (*MoveVertex)(void* self, MeshVertex* vertex, const double* offset);          /* 10 */
    ZTresult (*FindMap)(void* self, uint32_t type, const char* name, MeshMapInfo* info);   /* 11 */
    ZTresult (*SetValue)(void* self, VMap* map, MeshVertex* vertex, const float* values);  /* 12 */
    ZTresult (*AssignValue)(void* self, VMap* map, MeshPolygon* polygon, MeshVertex* vertex,
                            const float* values);                                                   /* 13 */
    ZTresult (*SetEdgeValue)(void* self, VMap* map, const MeshEdgeInfo* info, const float* values); /* 14 */
} MeshWriteTable;

QUILLON_EXTERN_C_BEGIN

// Counted start and stop of the plug-in interfaces (and the mesh module).
QUILLON_API int IZtMeshStartup(void);
QUILLON_API void IZtMeshShutdown(void);

// A "mesh.rw" (writable non-zero) or "mesh.ro" object of the mesh as its
// IZtMesh interface, with one reference for the caller.
QUILLON_API void* MeshToExportNEW(Mesh* mesh, int writable);
// A new writable polygon accessor of the mesh with no current polygon.
QUILLON_API void* PolyAccessAlloc(Mesh* mesh);
// The change bits that SDK edit bits stand for.
QUILLON_API uint32_t MeshSDKChangeMask(uint32_t sdkBits);

QUILLON_EXTERN_C_END
