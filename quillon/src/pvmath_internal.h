// pvmath_internal.h -- what the geometry library's sources share: the
// handler tables of the kinds each source serves, and the octree records
// that the walks read.
#pragma once

#include <stdint.h>

#include <quillon/pvmath.h>

// The handler table of a kind that the source serves (null for the others),
// and the variable that keeps the kind. PVMathDefineKinds asks each in turn.
const MeshMetaHandlers* PVMathCacheHandlers(const char* name, MeshMetaKind*** variable);
const MeshMetaHandlers* PVMathOctreeHandlers(const char* name, MeshMetaKind*** variable);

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
