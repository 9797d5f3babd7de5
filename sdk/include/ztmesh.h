/*
 * ztmesh.h -- the mesh interfaces shared by the engine and plug-in modules:
 * the mesh object ("mesh.ro" read only, "mesh.rw" read and write) and its four
 * accessors, each standing on one element at a time: points ("acc.point"),
 * polygons ("acc.polygon", which also carries IZtStringTag for the polygon's
 * tags), edges ("acc.edge") and vertex maps ("acc.vmap").
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * - Elements are named by opaque pointer-sized IDs; Select moves an accessor
 *   to an element and the element operations work on that current element
 *   (ZTe_FAILED without one).
 * - An accessor has its mesh object's writability: on a read-only one every
 *   changing operation answers ZTe_NOACCESS and changes nothing.
 * - A mark mode is a 32-bit mask: the low 16 bits are marks an element must
 *   have, the high 16 bits marks it must not have; 0 matches every element.
 * - Positions given are three doubles, positions read three floats; normals
 *   three doubles; vertex-map values as many floats as the map's dimension.
 * - Enumerate takes an object offering IZtVisitor (ztcom.h) and optionally
 *   one offering IZtMonitor; a visitor failure stops the walk and is its
 *   result; a monitor failure after an element stops the point and polygon
 *   walks with ZTe_OK.
 */
#ifndef ZTMESH_H
#define ZTMESH_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_MESH "03E46627-54F2-5D6D-B8FA-6DE2455343E9"    /* "mesh" */
#define ZT_GUID_POINT "0BFC8BCB-1B93-586C-A7C6-1B35C3B0F575"   /* "point" */
#define ZT_GUID_POLYGON "F6847E83-6DD1-57F0-AE91-F5F593CDC072" /* "polygon" */
#define ZT_GUID_EDGE "847B2C55-9073-5557-838D-11B1AB8B0080"    /* "edge" */
#define ZT_GUID_MESHMAP "608BD730-70A3-5AB5-98A8-7F29FEC29F47" /* "meshmap" */

typedef void* ZtPointID;
typedef void* ZtPolygonID;
typedef void* ZtEdgeID;
typedef void* ZtMeshMapID;

/* Vertex-map flag bits (TestFlagBit0..2). */
#define ZT_MESHMAP_EDGE 2     /* bit 1: an edge map */
#define ZT_MESHMAP_EVALUATE 4 /* bit 2: points without a value still evaluate */

typedef struct IZtMeshTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*PointCount)(void* self, int32_t* count);   /* 3 */
    ZTresult (*PolygonCount)(void* self, int32_t* count); /* 4 */
    ZTresult (*EdgeCount)(void* self, int32_t* count);    /* 5: builds the edge list first */
    ZTresult (*MapCount)(void* self, int32_t* count);     /* 6 */
    /* 7: twelve doubles: minimum, maximum, extent, centre */
    ZTresult (*BoundingBox)(void* self, uint32_t mode, double* box);
    ZTresult (*MaxPointPolygons)(void* self, uint32_t mode, int32_t* count);   /* 8 */
    ZTresult (*MaxPolygonSize)(void* self, uint32_t mode, int32_t* count);     /* 9 */
    ZTresult (*PolyTagSetDefault)(void* self, uint32_t tag, const char* text); /* 10 */
    ZTresult (*PointAccessor)(void* self, void** accessor);                    /* 11 */
    ZTresult (*PolygonAccessor)(void* self, void** accessor);                  /* 12 */
    ZTresult (*EdgeAccessor)(void* self, void** accessor);                     /* 13 */
    ZTresult (*MeshMapAccessor)(void* self, void** accessor);                  /* 14 */
    ZTresult (*SetMeshEdits)(void* self, uint32_t flags);                      /* 15 */
    ZTresult (*SubdivGetLevel)(void* self, int32_t* level);                    /* 16 */
    ZTresult (*SubdivSetLevel)(void* self, int32_t level);                     /* 17 */
    ZTresult (*SubdivGetLinearUV)(void* self, int32_t* linear);                /* 18 */
    ZTresult (*SubdivSetLinearUV)(void* self, int32_t linear);                 /* 19 */
    ZTresult (*PatchGetBoundRule)(void* self, int32_t* rule);                  /* 20 */
    ZTresult (*PatchSetBoundRule)(void* self, int32_t rule);                   /* 21 */
} IZtMeshTable;

typedef struct IZtPointTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Spawn)(void* self, void** accessor);                                 /* 3 */
    ZTresult (*Enumerate)(void* self, uint32_t mode, void* visitor, void* monitor); /* 4 */
    ZTresult (*TestMarks)(void* self, uint32_t mode);     /* 5: ZTe_OK / ZTe_FALSE */
    ZTresult (*SetMarks)(void* self, uint32_t mode);      /* 6 */
    ZTresult (*Select)(void* self, ZtPointID point);      /* 7: ZTe_INVALIDARG for null */
    ZTresult (*SelectByIndex)(void* self, int32_t index); /* 8: ZTe_INVALIDARG */
    ZTresult (*SelectPolygonVertex)(void* self, ZtPolygonID polygon, int32_t index); /* 9 */
    ZtPointID (*ID)(void* self);                                                     /* 10 */
    ZTresult (*Index)(void* self, int32_t* index);                                   /* 11 */
    ZTresult (*Pos)(void* self, float* position);                                    /* 12 */
    ZTresult (*Normal)(void* self, ZtPolygonID polygon, double* normal);             /* 13 */
    ZTresult (*MapValue)(void* self, ZtMeshMapID map, float* values);                /* 14: ZTe_FALSE */
    ZTresult (*MapEvaluate)(void* self, ZtMeshMapID map, float* values);             /* 15 */
    ZTresult (*PolygonCount)(void* self, int32_t* count);                            /* 16 */
    ZTresult (*PolygonByIndex)(void* self, int32_t index, ZtPolygonID* polygon);     /* 17 */
    ZTresult (*New)(void* self, const double* position, ZtPointID* point);           /* 18 */
    ZTresult (*Copy)(void* self, ZtPointID* point);                                  /* 19 */
    ZTresult (*Remove)(void* self);                                                  /* 20 */
    ZTresult (*SetPos)(void* self, const double* position);                          /* 21 */
    ZTresult (*SetMapValue)(void* self, ZtMeshMapID map, const float* values);       /* 22 */
    ZTresult (*ClearMapValue)(void* self, ZtMeshMapID map);                          /* 23 */
} IZtPointTable;

typedef struct IZtPolygonTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Spawn)(void* self, void** accessor);                                 /* 3 */
    ZTresult (*Enumerate)(void* self, uint32_t mode, void* visitor, void* monitor); /* 4 */
    ZTresult (*TestMarks)(void* self, uint32_t mode);                               /* 5 */
    ZTresult (*SetMarks)(void* self, uint32_t mode);                                /* 6 */
    ZTresult (*Select)(void* self, ZtPolygonID polygon);                    /* 7: ZTe_FAILED for null */
    ZTresult (*SelectByIndex)(void* self, int32_t index);                   /* 8 */
    ZtPolygonID (*ID)(void* self);                                          /* 9 */
    ZTresult (*Index)(void* self, int32_t* index);                          /* 10 */
    ZTresult (*Type)(void* self, uint32_t* type);                           /* 11 */
    ZTresult (*VertexCount)(void* self, int32_t* count);                    /* 12 */
    ZTresult (*VertexByIndex)(void* self, int32_t index, ZtPointID* point); /* 13 */
    ZTresult (*FirstIsControlEndpoint)(void* self);                         /* 14 */
    ZTresult (*LastIsControlEndpoint)(void* self);                          /* 15 */
    ZTresult (*Normal)(void* self, double* normal);                         /* 16 */
    ZTresult (*MapValue)(void* self, ZtMeshMapID map, ZtPointID point, float* values);    /* 17 */
    ZTresult (*MapEvaluate)(void* self, ZtMeshMapID map, ZtPointID point, float* values); /* 18 */
    ZTresult (*New)(void* self, uint32_t type, const ZtPointID* points, int32_t count, int32_t reverse,
                    ZtPolygonID* polygon); /* 19 */
    ZTresult (*NewProto)(void* self, uint32_t type, const ZtPointID* points, int32_t count, int32_t reverse,
                         ZtPolygonID* polygon);                                                     /* 20 */
    ZTresult (*Remove)(void* self);                                                                 /* 21 */
    ZTresult (*SetFirstIsControlEndpoint)(void* self, int32_t flag);                                /* 22 */
    ZTresult (*SetLastIsControlEndpoint)(void* self, int32_t flag);                                 /* 23 */
    ZTresult (*SetVertexList)(void* self, const ZtPointID* points, int32_t count, int32_t reverse); /* 24 */
    ZTresult (*SetMapValue)(void* self, ZtPointID point, ZtMeshMapID map, const float* values);     /* 25 */
    ZTresult (*ClearMapValue)(void* self, ZtPointID point, ZtMeshMapID map);                        /* 26 */
    ZTresult (*ClearEdges)(void* self);                                                             /* 27 */
    ZTresult (*AddEdge)(void* self, ZtPointID a, ZtPointID b);                                      /* 28 */
    ZTresult (*BuildFromEdges)(void* self, uint32_t type, ZtPolygonID* polygon);                    /* 29 */
    ZTresult (*BuildFromEdgesInto)(void* self, ZtPolygonID* polygon);                               /* 30 */
} IZtPolygonTable;

typedef struct IZtEdgeTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Spawn)(void* self, void** accessor);                                 /* 3 */
    ZTresult (*Enumerate)(void* self, uint32_t mode, void* visitor, void* monitor); /* 4: no monitor */
    ZTresult (*TestMarks)(void* self, uint32_t mode);                               /* 5 */
    ZTresult (*SetMarks)(void* self, uint32_t mode);                                /* 6 */
    ZTresult (*Select)(void* self, ZtEdgeID edge);                                  /* 7 */
    ZTresult (*SelectEndpoints)(void* self, ZtPointID a, ZtPointID b);              /* 8: ZTe_NOTFOUND */
    ZtEdgeID (*ID)(void* self);                                                     /* 9 */
    ZTresult (*Endpoints)(void* self, ZtPointID* a, ZtPointID* b);                  /* 10 */
    ZTresult (*MapValue)(void* self, ZtMeshMapID map,
                         float* values); /* 11: ZTe_INVALIDARG unless an edge map */
    ZTresult (*MapEvaluate)(void* self, ZtMeshMapID map, float* values);       /* 12 */
    ZTresult (*SetMapValue)(void* self, ZtMeshMapID map, const float* values); /* 13 */
    ZTresult (*ClearMapValue)(void* self, ZtMeshMapID map);                    /* 14 */
} IZtEdgeTable;

typedef struct IZtMeshMapTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Spawn)(void* self, void** accessor); /* 3 */
    ZTresult (*Enumerate)(void* self, uint32_t unused, void* visitor,
                          void* monitor);                                  /* 4: the filter's maps */
    ZTresult (*Select)(void* self, ZtMeshMapID map);                       /* 5: ZTe_INVALIDARG */
    ZTresult (*SelectByName)(void* self, uint32_t type, const char* name); /* 6: 0 the filter's type */
    ZTresult (*FilterByType)(void* self, uint32_t type);                   /* 7: 0 every type */
    ZtMeshMapID (*ID)(void* self);                                         /* 8 */
    ZTresult (*Name)(void* self, const char** name);                       /* 9 */
    ZTresult (*Type)(void* self, uint32_t* type);                          /* 10 */
    ZTresult (*Dimension)(void* self, int32_t* dimension);                 /* 11 */
    ZTresult (*TestFlagBit1)(void* self);                                  /* 12 */
    ZTresult (*TestFlagBit0)(void* self);                                  /* 13 */
    ZTresult (*TestFlagBit2)(void* self);                                  /* 14 */
    ZTresult (*New)(void* self, uint32_t type, const char* name, ZtMeshMapID* map); /* 15: finds or makes */
    ZTresult (*Remove)(void* self);                                                 /* 16 */
    ZTresult (*Clear)(void* self);                                                  /* 17 */
} IZtMeshMapTable;

/* ---- The mesh service of the object "global" -------------------------------
 * Mark names for ModeCompose: "hide" 0x8000, "halo" 0x4000, "lock" 0x2000,
 * "select" 0x1000, "user0" 0x80 ... "user7" 0x1 (or numbers), separated by
 * blanks; the mode is the set bits or'ed with the clear bits shifted left
 * by 16. The map-type tests answer ZTe_OK / ZTe_FALSE, ZTe_NOTFOUND for a
 * type that is not registered. */

#define ZT_GUID_MESHSERVICE "64F2A8A2-C789-5E3E-8B7E-90F0BF43E513" /* "meshservice" */

typedef struct IZtMeshServiceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*ScriptQuery)(void* self, void** out); /* 3: ZTe_NOTIMPL */
    ZTresult (*ModeCompose)(void* self, const char* setNames, const char* clearNames, uint32_t* mode); /* 4 */
    ZTresult (*VMapLookupType)(void* self, const char* name, uint32_t* type); /* 5: ZTe_NOTFOUND */
    ZTresult (*VMapLookupName)(void* self, uint32_t type, const char** name); /* 6: ZTe_NOTFOUND */
    ZTresult (*VMapDimension)(void* self, uint32_t type, int32_t* dimension); /* 7: ZTe_NOTFOUND */
    ZTresult (*VMapIsEdgeMap)(void* self, uint32_t type);                     /* 8: flag 2 */
    ZTresult (*VMapIsContinuous)(void* self, uint32_t type);                  /* 9: flag 1 */
    ZTresult (*VMapZeroDefault)(void* self, uint32_t type);                   /* 10: flag 4 */
} IZtMeshServiceTable;

ZT_INTERFACE_POINTER(IZtMeshService);
ZT_INTERFACE_POINTER(IZtMesh);
ZT_INTERFACE_POINTER(IZtPoint);
ZT_INTERFACE_POINTER(IZtPolygon);
ZT_INTERFACE_POINTER(IZtEdge);
ZT_INTERFACE_POINTER(IZtMeshMap);

ZT_CHECK_COMMON(IZtMeshTable);
ZT_CHECK_SLOT(IZtMeshTable, PointCount, 3);
ZT_CHECK_SLOT(IZtMeshTable, PolygonCount, 4);
ZT_CHECK_SLOT(IZtMeshTable, EdgeCount, 5);
ZT_CHECK_SLOT(IZtMeshTable, MapCount, 6);
ZT_CHECK_SLOT(IZtMeshTable, BoundingBox, 7);
ZT_CHECK_SLOT(IZtMeshTable, MaxPointPolygons, 8);
ZT_CHECK_SLOT(IZtMeshTable, MaxPolygonSize, 9);
ZT_CHECK_SLOT(IZtMeshTable, PolyTagSetDefault, 10);
ZT_CHECK_SLOT(IZtMeshTable, PointAccessor, 11);
ZT_CHECK_SLOT(IZtMeshTable, PolygonAccessor, 12);
ZT_CHECK_SLOT(IZtMeshTable, EdgeAccessor, 13);
ZT_CHECK_SLOT(IZtMeshTable, MeshMapAccessor, 14);
ZT_CHECK_SLOT(IZtMeshTable, SetMeshEdits, 15);
ZT_CHECK_SLOT(IZtMeshTable, SubdivGetLevel, 16);
ZT_CHECK_SLOT(IZtMeshTable, SubdivSetLevel, 17);
ZT_CHECK_SLOT(IZtMeshTable, SubdivGetLinearUV, 18);
ZT_CHECK_SLOT(IZtMeshTable, SubdivSetLinearUV, 19);
ZT_CHECK_SLOT(IZtMeshTable, PatchGetBoundRule, 20);
ZT_CHECK_SLOT(IZtMeshTable, PatchSetBoundRule, 21);
ZT_STATIC_ASSERT(sizeof(IZtMeshTable) == ZT_SLOT_OFFSET(22), "mesh has 22 slots");

ZT_CHECK_COMMON(IZtPointTable);
ZT_CHECK_SLOT(IZtPointTable, Spawn, 3);
ZT_CHECK_SLOT(IZtPointTable, Enumerate, 4);
ZT_CHECK_SLOT(IZtPointTable, TestMarks, 5);
ZT_CHECK_SLOT(IZtPointTable, SetMarks, 6);
ZT_CHECK_SLOT(IZtPointTable, Select, 7);
ZT_CHECK_SLOT(IZtPointTable, SelectByIndex, 8);
ZT_CHECK_SLOT(IZtPointTable, SelectPolygonVertex, 9);
ZT_CHECK_SLOT(IZtPointTable, ID, 10);
ZT_CHECK_SLOT(IZtPointTable, Index, 11);
ZT_CHECK_SLOT(IZtPointTable, Pos, 12);
ZT_CHECK_SLOT(IZtPointTable, Normal, 13);
ZT_CHECK_SLOT(IZtPointTable, MapValue, 14);
ZT_CHECK_SLOT(IZtPointTable, MapEvaluate, 15);
ZT_CHECK_SLOT(IZtPointTable, PolygonCount, 16);
ZT_CHECK_SLOT(IZtPointTable, PolygonByIndex, 17);
ZT_CHECK_SLOT(IZtPointTable, New, 18);
ZT_CHECK_SLOT(IZtPointTable, Copy, 19);
ZT_CHECK_SLOT(IZtPointTable, Remove, 20);
ZT_CHECK_SLOT(IZtPointTable, SetPos, 21);
ZT_CHECK_SLOT(IZtPointTable, SetMapValue, 22);
ZT_CHECK_SLOT(IZtPointTable, ClearMapValue, 23);
ZT_STATIC_ASSERT(sizeof(IZtPointTable) == ZT_SLOT_OFFSET(24), "point has 24 slots");

ZT_CHECK_COMMON(IZtPolygonTable);
ZT_CHECK_SLOT(IZtPolygonTable, Spawn, 3);
ZT_CHECK_SLOT(IZtPolygonTable, Enumerate, 4);
ZT_CHECK_SLOT(IZtPolygonTable, TestMarks, 5);
ZT_CHECK_SLOT(IZtPolygonTable, SetMarks, 6);
ZT_CHECK_SLOT(IZtPolygonTable, Select, 7);
ZT_CHECK_SLOT(IZtPolygonTable, SelectByIndex, 8);
ZT_CHECK_SLOT(IZtPolygonTable, ID, 9);
ZT_CHECK_SLOT(IZtPolygonTable, Index, 10);
ZT_CHECK_SLOT(IZtPolygonTable, Type, 11);
ZT_CHECK_SLOT(IZtPolygonTable, VertexCount, 12);
ZT_CHECK_SLOT(IZtPolygonTable, VertexByIndex, 13);
ZT_CHECK_SLOT(IZtPolygonTable, FirstIsControlEndpoint, 14);
ZT_CHECK_SLOT(IZtPolygonTable, LastIsControlEndpoint, 15);
ZT_CHECK_SLOT(IZtPolygonTable, Normal, 16);
ZT_CHECK_SLOT(IZtPolygonTable, MapValue, 17);
ZT_CHECK_SLOT(IZtPolygonTable, MapEvaluate, 18);
ZT_CHECK_SLOT(IZtPolygonTable, New, 19);
ZT_CHECK_SLOT(IZtPolygonTable, NewProto, 20);
ZT_CHECK_SLOT(IZtPolygonTable, Remove, 21);
ZT_CHECK_SLOT(IZtPolygonTable, SetFirstIsControlEndpoint, 22);
ZT_CHECK_SLOT(IZtPolygonTable, SetLastIsControlEndpoint, 23);
ZT_CHECK_SLOT(IZtPolygonTable, SetVertexList, 24);
ZT_CHECK_SLOT(IZtPolygonTable, SetMapValue, 25);
ZT_CHECK_SLOT(IZtPolygonTable, ClearMapValue, 26);
ZT_CHECK_SLOT(IZtPolygonTable, ClearEdges, 27);
ZT_CHECK_SLOT(IZtPolygonTable, AddEdge, 28);
ZT_CHECK_SLOT(IZtPolygonTable, BuildFromEdges, 29);
ZT_CHECK_SLOT(IZtPolygonTable, BuildFromEdgesInto, 30);
ZT_STATIC_ASSERT(sizeof(IZtPolygonTable) == ZT_SLOT_OFFSET(31), "polygon has 31 slots");

ZT_CHECK_COMMON(IZtEdgeTable);
ZT_CHECK_SLOT(IZtEdgeTable, Spawn, 3);
ZT_CHECK_SLOT(IZtEdgeTable, Enumerate, 4);
ZT_CHECK_SLOT(IZtEdgeTable, TestMarks, 5);
ZT_CHECK_SLOT(IZtEdgeTable, SetMarks, 6);
ZT_CHECK_SLOT(IZtEdgeTable, Select, 7);
ZT_CHECK_SLOT(IZtEdgeTable, SelectEndpoints, 8);
ZT_CHECK_SLOT(IZtEdgeTable, ID, 9);
ZT_CHECK_SLOT(IZtEdgeTable, Endpoints, 10);
ZT_CHECK_SLOT(IZtEdgeTable, MapValue, 11);
ZT_CHECK_SLOT(IZtEdgeTable, MapEvaluate, 12);
ZT_CHECK_SLOT(IZtEdgeTable, SetMapValue, 13);
ZT_CHECK_SLOT(IZtEdgeTable, ClearMapValue, 14);
ZT_STATIC_ASSERT(sizeof(IZtEdgeTable) == ZT_SLOT_OFFSET(15), "edge has 15 slots");

ZT_CHECK_COMMON(IZtMeshMapTable);
ZT_CHECK_SLOT(IZtMeshMapTable, Spawn, 3);
ZT_CHECK_SLOT(IZtMeshMapTable, Enumerate, 4);
ZT_CHECK_SLOT(IZtMeshMapTable, Select, 5);
ZT_CHECK_SLOT(IZtMeshMapTable, SelectByName, 6);
ZT_CHECK_SLOT(IZtMeshMapTable, FilterByType, 7);
ZT_CHECK_SLOT(IZtMeshMapTable, ID, 8);
ZT_CHECK_SLOT(IZtMeshMapTable, Name, 9);
ZT_CHECK_SLOT(IZtMeshMapTable, Type, 10);
ZT_CHECK_SLOT(IZtMeshMapTable, Dimension, 11);
ZT_CHECK_SLOT(IZtMeshMapTable, TestFlagBit1, 12);
ZT_CHECK_SLOT(IZtMeshMapTable, TestFlagBit0, 13);
ZT_CHECK_SLOT(IZtMeshMapTable, TestFlagBit2, 14);
ZT_CHECK_SLOT(IZtMeshMapTable, New, 15);
ZT_CHECK_SLOT(IZtMeshMapTable, Remove, 16);
ZT_CHECK_SLOT(IZtMeshMapTable, Clear, 17);
ZT_STATIC_ASSERT(sizeof(IZtMeshMapTable) == ZT_SLOT_OFFSET(18), "meshmap has 18 slots");

ZT_CHECK_COMMON(IZtMeshServiceTable);
ZT_CHECK_SLOT(IZtMeshServiceTable, ScriptQuery, 3);
ZT_CHECK_SLOT(IZtMeshServiceTable, ModeCompose, 4);
ZT_CHECK_SLOT(IZtMeshServiceTable, VMapLookupType, 5);
ZT_CHECK_SLOT(IZtMeshServiceTable, VMapLookupName, 6);
ZT_CHECK_SLOT(IZtMeshServiceTable, VMapDimension, 7);
ZT_CHECK_SLOT(IZtMeshServiceTable, VMapIsEdgeMap, 8);
ZT_CHECK_SLOT(IZtMeshServiceTable, VMapIsContinuous, 9);
ZT_CHECK_SLOT(IZtMeshServiceTable, VMapZeroDefault, 10);
ZT_STATIC_ASSERT(sizeof(IZtMeshServiceTable) == ZT_SLOT_OFFSET(11), "meshservice has 11 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTMESH_H */
