// pvmath_internal.h -- what the geometry library's sources share: the
// handler tables of the kinds each source serves, and the octree records
// that the walks read.
#pragma once

#include <stdint.h>
#include <string.h>

#include <quillon/pvmath.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathot.h>
#include <quillon/pvmathpoly.h>
#include <quillon/pvmathvb.h>

// The handler table of a kind that the source serves (null for the others),
// and the variable that keeps the kind. PVMathDefineKinds asks each in turn.
const MeshMetaHandlers* PVMathCacheHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathOctreeHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathEdgeHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathBoxHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathDiscoHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathSymHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathTagHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathQuadHandlers(const char* name, MeshMetaKind*** variable);

// The record of a and b in the table, or null; nothing is made.
MeshEdge* PVMathEdgeFind(MeshEdgeTable* table, MeshVertex* a, MeshVertex* b);
// The table's hash of records, for walks with a cursor of their own.
HashTable* PVMathEdgeHash(MeshEdgeTable* table);
// Raised whenever records of some table may have been freed (a table made,
// validated, completed, emptied or destroyed).
uint64_t PVMathEdgeGeneration(void);

// The metadata lock: serialises every creation, validation, refresh,
// invalidation and deletion of metadata, and the sorting of octree tables.
void PVMathLock(void);
void PVMathUnlock(void);

// Holds the metadata lock for a scope.
struct PVMathLockScope
{
    PVMathLockScope() { PVMathLock(); }
    ~PVMathLockScope() { PVMathUnlock(); }
    PVMathLockScope(const PVMathLockScope&) = delete;
    PVMathLockScope& operator=(const PVMathLockScope&) = delete;
};

// The shared hold of queries that run on many threads; change processing
// and purges wait until no thread holds it. Nests on one thread.
void PVMathHoldShared(void);
void PVMathReleaseShared(void);

struct PVMathSharedHold
{
    PVMathSharedHold() { PVMathHoldShared(); }
    ~PVMathSharedHold() { PVMathReleaseShared(); }
    PVMathSharedHold(const PVMathSharedHold&) = delete;
    PVMathSharedHold& operator=(const PVMathSharedHold&) = delete;
};

// The mesh-bin function table installed by MeshSetBinFunctions, or null.
const void* PVMathBinTable(void);

// The first corner's unit normal (P1 - P0) x (PL - P0) from float positions;
// false for fewer than three vertices or a degenerate corner.
bool PVMathFirstCornerNormal(Mesh* mesh, MeshVertex* const* list, int count, double* normal);
// The best ear corner of the context's list, as VertexGoodPoint chooses it.
int PVMathBestEar(const EarTestContext* context);

// The sample meshes open with the library's start; the close destroys them.
void PVMathSamplesOpen(void);
void PVMathSamplesClose(void);

// The unit normal of the plane through p0 and p1 that contains the unit
// axis of the index (0..2), and its offset; false when p1 - p0 runs along it.
bool PVMathPlaneThrough(const float* p0, const float* p1, int index, float* normal, float* offset);

// The installed subdivision hooks (never null).
const PolySubdivHooks* PVMathSubdivHooks(void);

// --- The octree and its display buffers ---

// The "octtree" kind, and the bin of a key in a bin table (null when none).
MeshMetaKind* PVMathOctreeKind(void);
MeshOTBin* PVMathFindBin(HashTable* table, void* key);
// Every entry of the bin, a cell's own list before its children.
void PVMathWalkBin(MeshOTBin* bin, void (*fn)(void* data, MeshOTEntry* entry), void* data);
// Each cell's box becomes the union of its children's and its entries'
// boxes; false for a cell with nothing below it.
bool PVMathCellBoxes(MeshOTCell* cell);
// A new bin's display fields; freeing a bin's buffers (descriptors,
// generators and counts stay); destroying all of them with the bin.
void PVMathVBBinInit(MeshOTBin* bin);
void PVMathVBBinFree(MeshOTBin* bin);
void PVMathVBBinDestroy(MeshOTBin* bin);
// At the start of every octree validation: the refresh builds made anew
// over the current polygon type settings.
void PVMathVBRecreateRefresh(MeshOT* ot);
// Rewrites the visible bins' vertex buffers in place after point moves
// (all polygons, or those with mark 0x4); nothing unless display is wanted.
void PVMathVBRefresh(MeshOT* ot);
void PVMathVBRefreshMarked(MeshOT* ot, Mesh* mesh);
// Frees every bin's display buffers and clears the display marks.
void PVMathVBFreeAll(MeshOT* ot);
// Every entry of the bin, a cell's own list before its children (children
// in order): fn (entry).
template <class Fn>
void PVMathWalkCells(MeshOTCell* cell, Fn& fn)
{
    for (MeshOTEntry* e = cell->list; e; e = e->next)
        fn(e);
    for (MeshOTCell* child : cell->children)
        if (child)
            PVMathWalkCells(child, fn);
}

template <class Fn>
void PVMathWalkEntries(MeshOTBin* bin, Fn&& fn)
{
    if (bin->root)
        PVMathWalkCells(bin->root, fn);
}

// Destroys a buffer or a generator, if any, and clears the pointer.
inline void PVMathDestroy(AVBuffer*& buffer)
{
    if (buffer)
        AVBDestroy(buffer);
    buffer = nullptr;
}

inline void PVMathDestroy(PolyVBuf*& generator)
{
    if (generator)
        PolyVBufDestroy(generator);
    generator = nullptr;
}

// Copies count elements of a buffer from `first` into out.
template <class T>
void PVMathReadBuffer(AVBuffer* buffer, int first, int count, int components, T* out)
{
    AVBUpdateBegin(buffer, 2);
    if (const void* in = AVBGrab(buffer, first, count)) {
        memcpy(out, in, sizeof(T) * static_cast<size_t>(components) * static_cast<size_t>(count));
        AVBDrop(buffer);
    }
    AVBUpdateEnd(buffer);
}

// Display state shared by the display sources.
const MeshBinDisplayHooks* PVMathVBHooks(void);
MeshVBDispFn PVMathVBDispFunc(void);
MeshVBUVProjectFn PVMathVBProjectFunc(void);
MeshVBUVTransformFn PVMathVBTransformFunc(void);
int PVMathVBBinDisplaced(void* binKey);
// A copy of a system buffer's contents in another definition (null for a
// buffer without system data).
AVBuffer* PVMathVBCopyBuffer(AVBuffer* source, int definition);
// Generates the polygon through a refresh build whose n descriptors are
// placed at the vertex start; their running counts are kept.
void PVMathVBRegenerate(PolyVBuf* refresh, PolyVBDesc* descs, int n, MeshPolygon* polygon, int32_t start);
// The buffer of the bin's main descriptor of the kind in set 0 (null when
// missing or, for positions, empty).
AVBuffer* PVMathVBMainBuffer(MeshOTBin* bin, int kind);
// The UV derivative lookup of vertex buffers (kind 8, six floats): dP/du
// and dP/dv of the vertex in the polygon for the map, zeros when none.
struct PVMathDerivSource
{
    MeshUVDerivData* derivatives;
    VMap* map;
    float value[6];
};
const float* PVMathDerivValue(void* source, MeshVertex* vertex, MeshPolygon* polygon);
// The octree entry of a polygon, or null.
MeshOTEntry* PVMathVBEntry(MeshOT* ot, MeshPolygon* polygon);

// Buffer variants, texture sections and UV clients (pvmath_vbvariant.cpp,
// pvmath_texcoord.cpp, pvmath_uvclient.cpp):
// - a bin's variant and texture buffers go (full builds, freeing, the bin's end);
void PVMathVariantsFree(MeshOTBin* bin);
// - the point buffers and the UV clients' buffers go (MeshVBFreeAVBs,
//   polygon type changes); the destruction of the octree frees the clients;
void PVMathVariantsFreeShared(MeshOT* ot);
void PVMathVariantsDestroy(MeshOT* ot);
// - a full build of the visible table: the UV clients' buffers go unless
//   they were refreshed in place;
void PVMathUVClientsDrop(MeshOT* ot);
// - after point moves: cage, guide and flat normals rewritten in place (one
//   entry, or every entry of the bin when null);
void PVMathVariantsRefresh(MeshOT* ot, MeshOTBin* bin, MeshOTEntry* entry);
// - a change reached the octree: positions or UV values (bits 0x20, 0x200)
//   or an interactive refresh (0x80, marked elements).
void PVMathVBChanged(MeshOT* ot, Mesh* mesh, uint32_t bits);
// Texture sections: freeing, refreshing one bin's coordinates after UV
// edits, and the displacement refresh.
void PVMathTexFree(MeshOTBin* bin);
// The bin's end: its UV map name goes too.
void PVMathTexDestroy(MeshOTBin* bin);
void PVMathTexRefreshCoords(MeshOT* ot, MeshOTBin* bin, Mesh* mesh);
void PVMathTexDisplace(MeshOT* ot, MeshOTBin* bin, int all);
void PVMathUVClientsRefresh(MeshOT* ot, Mesh* mesh, int marked);
void PVMathUVClientsDestroy(MeshOT* ot);

// The "meshes" notification drops the scratch of MeshVBGetPolyVrts; the
// library's last stop frees all display state.
void PVMathVBForgetScratch(void);
void PVMathVBShutdown(void);
