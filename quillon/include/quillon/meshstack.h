// meshstack.h -- mesh stacks: chains of filters that together produce one
// mesh, each level's result kept in the "meshStack" cache.
//
// A filter either makes a mesh (a base) or modifies the mesh of the levels
// below it. A modifier works on an uncounted instance of the lower level's
// mesh (meshinst.h), so it costs only what it changes and the lower level
// stays valid in the cache. A level's result is dropped when the mesh below
// it is destroyed or gets its first counted instance, and rebuilt on the
// next evaluation.
//
// Filters are objects with the mesh filter interface (MeshFilterTable);
// "record style" filters (type bit MESHFILTER_RECORD) pass Mesh records
// where the others pass "mesh.ro"/"mesh.rw" objects. Evaluation runs under
// the cache system's critical section (which is also the mesh-list lock):
// evaluations on different threads are serialised.
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/evalstack.h>
#include <sollum/geombox.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

#define MESH_GUID_FILTER "EC56639A-5738-5525-BD7A-8A805B9A85D2"
#define MESH_GUID_FILTERBOX "F99CF8DB-327F-5987-8D84-7F8532E08D0C"

// Filter type words
enum {
    MESHFILTER_MODIFIER = 1,
    MESHFILTER_BASE = 2,        // the stack owns the mesh it makes
    MESHFILTER_SHARED_BASE = 3, // the mesh stays the filter's
    MESHFILTER_KIND_MASK = 0xFF,
    MESHFILTER_RECORD = 0x1000, // modify and generate pass Mesh records
    MESHFILTER_DEFORM = 0x2000, // the result instance is a deform instance
};

// Flags of MeshStackApplyMesh and of "mfilt.apply" filters
enum {
    MESHAPPLY_OWNED = 1, // the filter destroys the mesh with its last release
    MESHAPPLY_CLONE = 2, // the filter holds (and owns) a clone of the mesh
    MESHAPPLY_BASE = 4,  // a base (shared) rather than a copy into the mesh below
};

// The mesh filter interface (the path interface of "meshStack").
typedef struct MeshFilterTable
{
    ZT_COMMON_SLOTS;
    int32_t (*Type)(void* self);                      /* 3: the filter type word */
    ZTresult (*Modify)(void* self, void* mesh);       /* 4 */
    ZTresult (*Generate)(void* self, void** outMesh); /* 5 */
} MeshFilterTable;

// The operations of a filter made by MeshStackAddFilter, filled by the
// caller; unused entries are null.
typedef struct MeshFilterOps
{
    void (*free)(void* data); // the filter's last release
    void* reserved;
    int (*same)(void* data, void* otherData);
    int (*compatible)(void* data, void* otherData);
    void (*transfer)(void* data, void* otherData);
    void (*modify)(void* data, Mesh* mesh, void* filter); // a modifier
    Mesh* (*generate)(void* data);                        // a base: the stack owns the mesh
    Mesh* (*generateShared)(void* data);                  // a base: the filter keeps the mesh
} MeshFilterOps;

QUILLON_EXTERN_C_BEGIN

QUILLON_API EvalStack* MeshStackCreate(void);
QUILLON_API EvalStack* MeshStackCopy(EvalStack* stack);
QUILLON_API void MeshStackDestroy(EvalStack* stack);
// Adds a filter of the operations on top of the stack; 1.
QUILLON_API int MeshStackAddFilter(EvalStack* stack, const MeshFilterOps* ops, void* data, int deformer);
// Adds any object with the mesh filter interface, taking over the caller's
// reference; 1.
QUILLON_API int MeshStackAddFilter2(EvalStack* stack, void* filter);
// Adds an "mfilt.apply" filter of the mesh (MESHAPPLY_* flags); 1.
QUILLON_API int MeshStackApplyMesh(EvalStack* stack, Mesh* mesh, uint32_t flags);
// 0; transforms are not stack filters.
QUILLON_API int MeshStackAddXform(void);
// The mesh of the top level, evaluating what is not cached. The cache owns
// it: read it, do not keep it across evaluations. A stack without a filter
// fails with ZTe_INVALIDARG.
QUILLON_API Mesh* MeshStackEvaluate(EvalStack* stack);
// The mesh a filter object generates.
QUILLON_API Mesh* MeshStackEvaluateObj(void* filter);
QUILLON_API int MeshStackHasDeform(EvalStack* stack);
// The highest level whose filter type is exactly MESHFILTER_SHARED_BASE.
QUILLON_API EvalStack* MeshStackBasis(EvalStack* stack);
// Fills box with the bounds of the stack's result: levels from the bottom
// up, each "mfilt.apply" level extending (or, as a base, replacing) it.
QUILLON_API void MeshStackBBoxEvaluate(EvalStack* stack, BBox* box);

QUILLON_EXTERN_C_END
