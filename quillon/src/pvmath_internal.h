// pvmath_internal.h -- what the geometry library's sources share: the
// handler tables of the kinds each source serves, and the octree records
// that the walks read.
#pragma once

#include <stdint.h>

#include <quillon/pvmath.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathot.h>
#include <quillon/pvmathpoly.h>

// The handler table of a kind that the source serves (null for the others),
// and the variable that keeps the kind. PVMathDefineKinds asks each in turn.
const MeshMetaHandlers* PVMathCacheHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathOctreeHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathEdgeHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathBoxHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathDiscoHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathSymHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathTagHandlers(const char* name, MeshMetaKind*** variable);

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
// The "meshes" notification drops the scratch of MeshVBGetPolyVrts; the
// library's last stop frees all display state.
void PVMathVBForgetScratch(void);
void PVMathVBShutdown(void);
