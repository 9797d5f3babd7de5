// pvmath.h -- the mesh metadata cache: data computed from a mesh and kept
// with it until changes make it stale.
//
// A metadata kind is a named handler table with a priority and two masks:
// change bits that make the kind's data stale and change bits that delete
// it. A mesh's data for a kind is made by the first MeshMetaValidate,
// validated again with the change bits gathered since whenever it was marked
// stale, and freed with the mesh. An instance shares its source's data while
// its delta misses both masks. The mesh's change reports reach the kinds
// through MeshMetaProcessChanges, from the highest priority to the lowest;
// 0x80 refreshes valid data of kinds whose mask has it, and exactly 0x100
// refreshes valid data instead of marking it stale. Work on metadata is
// serialised by one recursive lock; valid data is read without it.
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct MeshMetaKind MeshMetaKind;

typedef struct MeshMetaHandlers
{
    void* (*create)(Mesh* mesh);
    void (*destroy)(void* data);
    // Brings the data up to date for the change bits; non-zero when valid.
    int (*validate)(void* data, Mesh* mesh, uint32_t bits);
    void (*invalidate)(void* data, Mesh* mesh); // optional
    // Bit 0: a purge marks the data stale instead of deleting it.
    uintptr_t flags;
} MeshMetaHandlers;

QUILLON_EXTERN_C_BEGIN

// Counted start and stop of the geometry library; the start also starts the
// mesh module and the polygon types. 1 on success, 0 on failure.
QUILLON_API int PVMathStartup(void);
QUILLON_API void PVMathShutdown(void);

// The kind list in ascending priority: null gives the first kind; null after
// the last.
QUILLON_API MeshMetaKind* MeshMetaKindNext(MeshMetaKind* kind);
QUILLON_API const char* MeshMetaKindName(MeshMetaKind* kind);

// Defines a kind; the name and the handler table are kept, not copied.
QUILLON_API MeshMetaKind* MeshMetaDefine(const char* name, const MeshMetaHandlers* handlers,
                                         uint32_t changeMask, uint32_t deleteMask);
// The same with a priority (MeshMetaDefine uses 0); equal priorities keep
// the order of definition.
QUILLON_API MeshMetaKind* MeshMetaDefinePri(const char* name, const MeshMetaHandlers* handlers,
                                            uint32_t changeMask, uint32_t deleteMask, int32_t priority);
// The kind's valid data for the mesh (or the instance source it shares),
// made and validated as needed; null when validation answers 0 or fails.
QUILLON_API void* MeshMetaValidate(MeshMetaKind* kind, Mesh* mesh);
// The same on exactly this mesh, never its source.
QUILLON_API void* MeshMetaInstValidate(MeshMetaKind* kind, Mesh* mesh);
// The data as it stands, valid or not, without making anything; pending (when
// not null) receives the bits gathered since the last validation.
QUILLON_API void* MeshMetaRetrieve(MeshMetaKind* kind, Mesh* mesh, uint32_t* pending);
// 1 when the mesh (or the source it shares) has valid data for the kind.
QUILLON_API int MeshMetaTestValid(MeshMetaKind* kind, Mesh* mesh);
// Applies one change report to the mesh's metadata.
QUILLON_API void MeshMetaProcessChanges(uint32_t bits, Mesh* mesh);
// Marks the kind stale on the mesh and every instance below it: bits > 0 are
// the bits to mark (within the change mask), 0 the whole change mask, and a
// negative value the whole mask from the root of the instance chain.
QUILLON_API void MeshMetaInvalidate(MeshMetaKind* kind, Mesh* mesh, int32_t bits);
// Deletes all metadata of the mesh (kinds with handler flag 1 are marked
// stale instead); 1 when something was deleted.
QUILLON_API int MeshPurgeMetaData(Mesh* mesh);
// The same, sparing one kind (null spares none).
QUILLON_API int MeshMetaPurgeExcept(Mesh* mesh, MeshMetaKind* spared);
// Stores the mesh-bin function table of the shading model; answers it.
QUILLON_API const void* MeshSetBinFunctions(const void* table);

QUILLON_EXTERN_C_END
