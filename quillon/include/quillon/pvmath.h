// pvmath.h -- mesh metadata: data computed from a mesh and kept with it
// until changes make it stale.
//
// A metadata kind is a named handler table with two masks: change bits that
// make the kind's data stale and change bits that delete it. A mesh's data
// for a kind is made by the first MeshMetaValidate, validated again with the
// change bits gathered since whenever it was marked stale, and freed with
// the mesh. The mesh's change reports reach the kinds through
// MeshMetaProcessChanges. Work on metadata is serialised by one lock.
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
    uintptr_t flags;
} MeshMetaHandlers;

QUILLON_EXTERN_C_BEGIN

// Defines a kind; the name and the handler table are kept, not copied.
QUILLON_API MeshMetaKind* MeshMetaDefine(const char* name, const MeshMetaHandlers* handlers,
                                         uint32_t changeMask, uint32_t deleteMask);
// The kind's valid data for the mesh, made and validated as needed; null
// when validation fails.
QUILLON_API void* MeshMetaValidate(MeshMetaKind* kind, Mesh* mesh);
// Applies one change report to the mesh's metadata.
QUILLON_API void MeshMetaProcessChanges(uint32_t bits, Mesh* mesh);

QUILLON_EXTERN_C_END
