// pvmathdisco.h -- corner records ("discos"): one record per vertex as used
// by one polygon, with a mark word for UV selection and tools, kept by the
// metadata kind "discos"; and the merging and splitting of a vertex's
// per-polygon map values.
//
// The table holds either every corner (after MeshDiscoAllocate) or the
// corners asked about so far (lazy mode, switched on by every validation
// that finds the table incomplete and off only by MeshDiscoAllocate). A
// lazy validation keeps the records of live corners with their marks and
// drops those of corners that are gone; a full build drops every mark.
// Callers must not keep record pointers across a validation.
//
// Test words pass a record whose marks carry every bit of the low 16 bits
// and none of the high 16; mark words clear the high 16 bits, then set the
// low 16. A map argument (or null) limits the corners to those with a value
// in the map. Tables carry no lock: one thread at a time per mesh.
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/pvmathedge.h>

typedef struct VMap VMap;

typedef struct MeshDisco
{
    struct MeshDisco* next; // the hash chain
    MeshVertex* vertex;
    MeshPolygon* polygon;
    uint16_t marks;
} MeshDisco;

typedef struct HashTable HashTable;

typedef struct MeshDiscoTable
{
    HashTable* records;
    Mesh* mesh;
    int32_t complete; // every corner has a record since the last validation
} MeshDiscoTable;

typedef int (*MeshDiscoVisitFn)(MeshDisco* disco, void* a, void* b);

QUILLON_EXTERN_C_BEGIN

QUILLON_API MeshDiscoTable* MeshDiscoValidate(Mesh* mesh);
QUILLON_API MeshDiscoTable* MeshDiscoAllocate(Mesh* mesh);
// The corner's record, made when missing; null when the map has no value
// for the corner (the record stays made).
QUILLON_API MeshDisco* MeshGetDisco(MeshDiscoTable* table, VMap* map, MeshVertex* vertex,
                                    MeshPolygon* polygon);
QUILLON_API const float* MeshEvalDisco(MeshDiscoTable* table, VMap* map, MeshDisco* disco);
QUILLON_API int MeshEnumerateDiscos(MeshDiscoTable* table, uint32_t test, VMap* map, MeshDiscoVisitFn fn,
                                    void* a, void* b);
QUILLON_API void MeshMarkDisco(MeshDisco* disco, uint32_t mark);
QUILLON_API void MeshMarkDiscos(MeshDiscoTable* table, uint32_t test, uint32_t mark, VMap* map,
                                MeshDiscoVisitFn fn, void* a, void* b);
// 1 when the record passes the test word.
QUILLON_API int MeshDiscoTest(const MeshDisco* disco, uint32_t test);

QUILLON_API void MeshMarkDiscosOfPols(MeshDiscoTable* table, uint32_t test, uint32_t mark,
                                      const uint32_t* types, VMap* map);
QUILLON_API void MeshMarkDiscosOfPol(MeshDiscoTable* table, MeshPolygon* polygon, uint32_t mark, VMap* map);
QUILLON_API void MeshMarkDiscosOfVrt(MeshDiscoTable* table, MeshVertex* vertex, uint32_t mark, VMap* map);
QUILLON_API void MeshMarkDiscosOfEdge(MeshDiscoTable* table, MeshEdge* edge, uint32_t mark, VMap* map);
QUILLON_API int MeshTestDiscosOfPol(MeshDiscoTable* table, MeshPolygon* polygon, uint32_t test);
QUILLON_API int MeshTestDiscosOfVrt(MeshDiscoTable* table, MeshVertex* vertex, uint32_t test);
QUILLON_API int MeshTestDiscosOfEdge(MeshDiscoTable* table, MeshEdge* edge, uint32_t test);

// Self-validating forms (the element's mesh).
QUILLON_API int MeshDiscoVertexTestAll(MeshVertex* vertex, uint32_t test);
QUILLON_API int MeshDiscoVertexTestAny(MeshVertex* vertex, uint32_t test);
// Start and end corner of the edge in each of its polygons.
QUILLON_API int MeshDiscoEdgeTestAll(MeshEdge* edge, uint32_t startTest, uint32_t endTest);
QUILLON_API int MeshDiscoEdgeTestAny(MeshEdge* edge, uint32_t startTest, uint32_t endTest);
QUILLON_API void MeshDiscoEdgeMarkAll(MeshEdge* edge, uint32_t startMark, uint32_t endMark,
                                      uint32_t polygonMark);
// The polygon's corner edge from the corner at the position to the next.
QUILLON_API int MeshDiscoEdgeTest(MeshPolygon* polygon, int position, uint32_t startTest, uint32_t endTest);
QUILLON_API int MeshDiscoEdgeTestByEdge(MeshPolygon* polygon, MeshEdge* edge, uint32_t startTest,
                                        uint32_t endTest);
QUILLON_API void MeshDiscoEdgeMark(MeshPolygon* polygon, int position, uint32_t startMark, uint32_t endMark);

// Folds equal per-polygon values into the continuous value; gives the
// polygons with a bit of the mask their own copy of it. Both leave maps
// whose type has flag 0x1 or 0x2 alone.
QUILLON_API void MeshDiscoMergeValues(MeshVertex* vertex, VMap* map);
QUILLON_API void MeshDiscoUnMergeValues(MeshVertex* vertex, VMap* map, uint32_t polygonMask);

QUILLON_EXTERN_C_END
