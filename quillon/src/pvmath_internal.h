// pvmath_internal.h -- what the geometry library's sources share: the
// handler tables of the kinds each source serves, and the octree records
// that the walks read.
#pragma once

#include <stdint.h>

#include <quillon/pvmath.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathpoly.h>

// The handler table of a kind that the source serves (null for the others),
// and the variable that keeps the kind. PVMathDefineKinds asks each in turn.
const MeshMetaHandlers* PVMathCacheHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathOctreeHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathEdgeHandlers(const char* name, MeshMetaKind*** variable);

// The record of a and b in the table, or null; nothing is made.
MeshEdge* PVMathEdgeFind(MeshEdgeTable* table, MeshVertex* a, MeshVertex* b);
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

// The installed subdivision hooks (never null).
const PolySubdivHooks* PVMathSubdivHooks(void);
