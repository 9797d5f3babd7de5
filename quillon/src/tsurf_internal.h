// tsurf_internal.h -- the records of triangle surfaces and groups and the
// functions the triangle-surface module's sources share: unchecked vertex
// and triangle access, resizing, vectors, the hit-test tree, the group's
// object, and the definitions each source adds at the module's start.
#pragma once

#include <stdint.h>

#include <sollum/boxtree.h>
#include <sollum/geombox.h>
#include <sollum/hash.h>
#include <sollum/list.h>
#include <sollum/ord.h>
#include <sollum/zone.h>

#include <quillon/tsurf.h>

#define TSURF_SOURCE "quillon/tsurf"
#define TSURF_OBJECT "trisurf"
#define TGROUP_OBJECT "trigroup"

// One named per-vertex vector.
struct TriVector
{
    AVBuffer* data;     // dimension floats per vertex
    AVBuffer* gradient; // 6 floats per vertex, 'TXUV' only, on request
    char* name;         // may be null
    uint32_t type;      // vertex-map type code
    int32_t dimension;
};

// A converted copy of one of the surface's buffers (chained through `link`).
struct TriConversion
{
    TriConversion* link;
    AVBuffer* source;
    AVBuffer* converted;
    int32_t kind;
};

struct TriTag
{
    ListNode node;
    uint32_t type;
    char* value;
};

// A hit-test tree element: the tree links it through its first word.
struct TriElement
{
    void* link;
    int32_t index;
};

struct TriSurf
{
    void* object;           // "trisurf", one reference held
    AVBuffer* triangles;    // 3 integers per triangle
    AVBuffer* edges;        // 2 integers per edge, on request
    OrdArray vectors;       // TriVector*, vector 0 the positions
    HashTable* conversions; // TriConversion
    ListHeader tags;        // TriTag, in order of first setting
    BBox bounds;
    BoxTree* tree;
    TriElement* elements; // one per triangle, with the tree
    int32_t numVrts;
    int32_t numTris;
    int32_t boundsValid;
    uint32_t changes; // counts resizes and position writes, for the group's bounds
};

struct TriGroup
{
    OrdArray surfaces; // TriSurf*, in order of addition
    AVBuffer* boxBuffer;
    BBox bounds;
    int32_t boundedVrts;
    void* object; // the owning "trigroup" object, or null
    // What the bounds were computed over: the surface count and the sum of
    // the surfaces' change counts.
    uint32_t boundCount;
    uint64_t boundChanges;
};

// The data of a "surfBin.triSurf" object: one surface of a group and the
// item's mesh bin for its tags (locked while the object lives).
struct TriBinData
{
    TriGroup* group;
    TriSurf* surface;
    MeshBin* bin;
};

inline TriVector* TriSurfVec(TriSurf* s, int32_t index)
{
    return static_cast<TriVector*>(s->vectors.items[index]);
}

// The system-memory data of a buffer.
float* TriSurfFloats(AVBuffer* buffer);
int32_t* TriSurfInts(AVBuffer* buffer);

// 1 when the triangle's three indices lie within the vertex count.
inline bool TriSurfTriangleValid(const TriSurf* s, const int32_t* t)
{
    return static_cast<uint32_t>(t[0]) < static_cast<uint32_t>(s->numVrts)
        && static_cast<uint32_t>(t[1]) < static_cast<uint32_t>(s->numVrts)
        && static_cast<uint32_t>(t[2]) < static_cast<uint32_t>(s->numVrts);
}

// Unchecked access for trusted callers: the vertex's values in the vector
// (clears the bounds and invalidates the tree), the triangle's indices
// (drops the edge list).
float* TriSurfVertexAccess(TriSurf* surface, int32_t vector, int32_t vertex);
int32_t* TriSurfTriangleAccess(TriSurf* surface, int32_t triangle);
// Resizes (negative counts are the caller's to refuse); raises.
void TriSurfSetSize(TriSurf* surface, int32_t vertices, int32_t triangles);
// Appends a vector of a registered type and answers its index; raises
// ZTe_INVALIDARG for an unregistered type.
int32_t TriSurfAddVector(TriSurf* surface, uint32_t type, const char* name);
// Removes every vector but the positions, newest first.
void TriSurfClearVectors(TriSurf* surface);
// Adds or repairs the 'NORM' vector.
void TriSurfComputeNormals(TriSurf* surface);
// The first vector of the type from index `from` on, or -1.
int32_t TriSurfFindVector(TriSurf* surface, uint32_t type, int32_t from);
// The hit-test tree, built when missing; raises ZTe_FAILED for a surface
// without triangles.
BoxTree* TriSurfTree(TriSurf* surface);
// The front box of the triangles wholly in front of the plane (point, axis):
// initialised by the first, grown by every other; 3 per triangle in front.
int TriSurfFrontBox(TriSurf* surface, const double* point, const double* axis, BBox* box);

// The "trisurf" object's interfaces (IZtTriangleSurface, IZtStringTag).
void TriSurfDefineObject(void);
// The "trigroup" object, the "tgroup" value type.
void TriGroupDefineObject(void);
void TriGroupDefineValueType(void);
// The "triSurf" item type and the item surface objects.
void TriSurfDefineItemType(void);
void TriSurfDefineSurfaceObjects(void);
// Mesh bins: the item's bin for the surface's tag set (null without an
// item), its lock value, and the query fallback of a bin object (its tags
// and its render element).
MeshBin* TriSurfBinOf(TriSurf* surface, CineItem* item);
void TriSurfBinLock(MeshBin* bin, int value);
void* TriSurfBinQuery(void* data, const ZtGUID* guid, void* self);
// Items made from other items: the "soup.triSurf" object type, and the
// "triSurf" package's event function.
void TriSurfDefineFromItem(void);
void TriSurfItemEvent(CineItem* item, void* local, int32_t event, void* from);
// The shared box-edge buffer, destroyed at the module's last stop.
void TriGroupFreeBoxEdges(void);
