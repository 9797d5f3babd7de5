// mbin.h -- mesh bins: the sets of polygons of one mesh, or of the surfaces
// of one surface item, that are shaded alike.
//
// A bin stands for one set of polygon tags. Until the shader tree decides
// which of its groups a tag set passes, two polygons share a bin when their
// material ('MATR') and part ('PART') tags are equal (a missing tag counts
// as the mesh's default tag, else as empty). Bins of a mesh hang on its
// instance root and are filled by the polygon octree's binning pass, whose
// bin table MBinStartup installs; bins of a surface item are made by the
// lookups below. A bin lives as long as its mesh or item; its address is
// stable, and a bin that got no polygon in the last pass stays but is left
// out of the bin list.
//
// Bins are made and enumerated on the main thread; their accessors only
// read and may run on render threads.
#pragma once

#include <stdint.h>

#include <sollum/ord.h>

#include <quillon/cinema.h>
#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct MeshBin MeshBin;

// A bin's smoothing: amount and cosine limit.
typedef struct MeshBinSmooth
{
    double amount;
    double cosLimit;
} MeshBinSmooth;

typedef void (*MeshBinEnumFn)(void* data, MeshBin* bin);

#define MBIN_TAG_MATERIAL 0x4d415452u // 'MATR'
#define MBIN_TAG_PART 0x50415254u     // 'PART'
#define MBIN_TAG_PICK 0x5049434bu     // 'PICK'

QUILLON_EXTERN_C_BEGIN

// Counted start and stop; the first start installs the octree's bin table
// and defines the "mesh.bin" object type. Starts the scene database and the
// mesh geometry.
QUILLON_API int MBinStartup(void);
QUILLON_API void MBinShutdown(void);

// --- Bins of surface items ----------------------------------------------------------

// The item's bin for the tags an IZtStringTag interface gives (null: no
// tags), made when missing.
QUILLON_API MeshBin* MeshBinLookup(CineItem* item, void* tags);
// The same for any object that answers IZtStringTag (raises when it does not).
QUILLON_API MeshBin* MeshBinLookupObj(CineItem* item, void* object);

// --- Bins of meshes -----------------------------------------------------------------

// The bins that got polygons in the mesh's last binning pass (validate:
// validate the octree first), in the order they were made.
QUILLON_API void MeshBinEnumerate(Mesh* mesh, MeshBinEnumFn fn, void* data, int validate);
// The same for a preview's sample mesh.
QUILLON_API void PreviewMeshBinEnumerate(Mesh* mesh, MeshBinEnumFn fn, void* data, int validate);
// The mesh's bin list (null when the mesh was never binned) and its length.
QUILLON_API OrdArray* MeshBinList(Mesh* mesh);
QUILLON_API int MeshNumBins(Mesh* mesh);
// The bin of a polygon of the item's mesh (the item may be null); null
// when the polygon's mesh was never binned.
QUILLON_API MeshBin* MeshBinFromPol(CineItem* item, MeshPolygon* polygon);

// --- A bin --------------------------------------------------------------------------

QUILLON_API Mesh* MeshBinGetMesh(MeshBin* bin);
QUILLON_API CineItem* MeshBinGetItem(MeshBin* bin);
// The bin's tag texts (null when the tag set has none).
QUILLON_API const char* MeshBinMaterialPTag(MeshBin* bin);
QUILLON_API const char* MeshBinPartPTag(MeshBin* bin);
QUILLON_API const char* MeshBinPickPTag(MeshBin* bin);
// Polygons binned in the last pass.
QUILLON_API int MeshBinNumPol(MeshBin* bin);
// A "mesh.bin" object answering IZtStringTag with the bin's tags, one reference.
QUILLON_API void* MeshBinAcquireTags(MeshBin* bin);
// A value kept for clients (1 while a surface object holds the bin).
QUILLON_API void MeshBinSetLock(MeshBin* bin, int32_t value);
QUILLON_API int32_t MeshBinGetLock(MeshBin* bin);
// Nonzero when a layer of the bin's shader tree is a fur material: 0 until
// there is a shader tree.
QUILLON_API int MeshBinIsFurry(MeshBin* bin, int flag);
// The bin's smoothing, or null when the shader tree gives none (always, for now).
QUILLON_API const MeshBinSmooth* MeshBinSmoothing(MeshBin* bin, int flag);

QUILLON_EXTERN_C_END
