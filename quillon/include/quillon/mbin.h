// mbin.h -- mesh bins: the sets of polygons of one mesh, or of the surfaces
// of one surface item, that the same shader-tree groups select.
//
// A bin's key is the list of groups (of the render item's "binStack") whose
// tests a polygon's material ('MATR'), part ('PART') and selection-set
// ('PICK') tags and the set's item pass, in the order of the shader tree;
// polygons that pass the same groups share a bin, and polygons that no
// group tests land in the bin with the empty key. The key is a
// length-counted list of group indexes, so any number of groups fits.
//
// Bins of a mesh hang on its instance root and are filled by the polygon
// octree's binning pass through the bin table MBinStartup installs; bins
// of a surface item are made by the lookups below. A bin that got no
// polygon in a pass is destroyed at its end; "mbinPort" reports bins made
// (event 0), going (1) and changed (2, after every pass), with the bin.
//
// Bins are made, enumerated and re-binned on the main thread; their
// accessors only read and may run on render threads.
#pragma once

#include <stdint.h>

#include <sollum/ord.h>

#include <quillon/action.h>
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

typedef struct MeshBinSet MeshBinSet;
typedef void (*MeshBinEnumFn)(void* data, MeshBin* bin);
// A layer walk's visitor: nonzero ends the walk.
typedef int (*MeshBinLayerFn)(void* data, CineItem* layer);

#define MBIN_TAG_MATERIAL 0x4d415452u // 'MATR'
#define MBIN_TAG_PART 0x50415254u     // 'PART'
#define MBIN_TAG_PICK 0x5049434bu     // 'PICK'

// "mbinPort" events; data: the bin.
enum {
    MBIN_EVENT_CREATE = 0,
    MBIN_EVENT_DESTROY = 1,
    MBIN_EVENT_CHANGED = 2,
};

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
// The last bin (of the sets of the item, any item when null, with a render
// item) to which the polygon belongs; an instance stands for its source.
QUILLON_API MeshBin* MeshBinFromPol(CineItem* item, MeshPolygon* polygon);
// Whether the polygon belongs to the bin: its tags pass the groups of the
// bin's key exactly as binning decides them, and the item (when given)
// passes the bin's mask objects.
QUILLON_API int MeshBinTestPol(MeshBin* bin, MeshPolygon* polygon, CineItem* item);
// Every bin of the sets of the item (any when null) in the scene (any when
// null) that have an item and a render item.
QUILLON_API void MeshBinEnumerateItem(Cinema* scene, CineItem* item, MeshBinEnumFn fn, void* data, int validate);
// Stores the item being binned (forgotten when it is removed) and answers it.
QUILLON_API CineItem* MeshBinningSetItem(CineItem* item);
// 1 when the mesh, or its instance root, is the bin's mesh.
QUILLON_API int MeshBinIsCompatible(MeshBin* bin, Mesh* mesh);

// --- Mask objects ---------------------------------------------------------------------

// Whether the item passes the bin's mask objects: the set's item and a bin
// without mask objects pass; else a member of an enabled one passes, and
// none fails only while some mask object is enabled.
QUILLON_API int MeshBinTestObject(MeshBin* bin, CineItem* item);
// 1 when the item is a member of any mask object (enabled or not).
QUILLON_API int MeshBinHasMaskObject(MeshBin* bin, CineItem* item);
// 1 when the group item is one of the groups the bin passed.
QUILLON_API int MeshBinHasMaskItem(MeshBin* bin, CineItem* groupItem);
// The member test: an item group holds its links in "itemGroups" and the
// members of its child groups, a group locator its descendants, anything
// else only itself.
QUILLON_API int ShadeMaskTestObject(CineItem* object, CineItem* item);

// --- Shading action ---------------------------------------------------------------------

// Makes the action of the scene at the time the one the shader tree is
// evaluated against for binning; the current action changes nothing.
// Moving between a scene and its sub-scenes re-bins the scene.
QUILLON_API void ShadeSetAction(Cinema* scene, CineAction* action, double time);
// Detaches from the action when it is the current one.
QUILLON_API void ShadeClearAction(CineAction* action);

// --- A bin --------------------------------------------------------------------------

QUILLON_API Mesh* MeshBinGetMesh(MeshBin* bin);
QUILLON_API CineItem* MeshBinGetItem(MeshBin* bin);
// The bin's tag texts (null when the tag set has none).
QUILLON_API const char* MeshBinMaterialPTag(MeshBin* bin);
QUILLON_API const char* MeshBinPartPTag(MeshBin* bin);
QUILLON_API const char* MeshBinPickPTag(MeshBin* bin);
// Polygons binned in the last pass.
QUILLON_API int MeshBinNumPol(MeshBin* bin);
// The number of mask objects of the groups the bin passed.
QUILLON_API int MeshBinNumObject(MeshBin* bin);
// Flags kept for clients.
QUILLON_API uint32_t MeshBinFlagsGet(MeshBin* bin);
QUILLON_API void MeshBinFlagsSet(MeshBin* bin, uint32_t flags);
// A "mesh.bin" object answering IZtStringTag with the bin's tags, one reference.
QUILLON_API void* MeshBinAcquireTags(MeshBin* bin);
// A value kept for clients (1 while a surface object holds the bin).
QUILLON_API void MeshBinSetLock(MeshBin* bin, int32_t value);
QUILLON_API int32_t MeshBinGetLock(MeshBin* bin);
// The bin's smoothing, or null when the shader tree gives none.
QUILLON_API const MeshBinSmooth* MeshBinSmoothing(MeshBin* bin, int flag);

// --- The shader tree of a bin ---------------------------------------------------------

// The group scan of a walk over the shader tree: Init starts it (answers the
// bin's set), SetNode names the group being visited, and the key is read
// forward once, so a walk that names every group it meets in tree order
// finds exactly the groups the bin passed. Current and SetCurrent save and
// restore the position around a nested walk.
QUILLON_API MeshBinSet* MeshBinScanInit(MeshBin* bin);
QUILLON_API MeshBinSet* MeshBinScanSetNode(MeshBin* bin, CineItem* groupItem);
QUILLON_API uint32_t MeshBinScanCurrent(MeshBin* bin);
QUILLON_API void MeshBinScanSetCurrent(MeshBin* bin, uint32_t position);
// Finds the named group in the key from the scan position on: 1 and the
// position after it, or 0 with the position kept.
QUILLON_API int MeshBinScanFind(MeshBin* bin);
// Whether the group whose textureMask interface is mask applies to the bin
// for the item and surface kind (0: any): a preview bin (no item, no render
// item) passes every group; an item that is no member of the group's mask
// object, or another surface kind of the group, fails; else the scan finds
// the group named last with MeshBinScanSetNode.
QUILLON_API int MeshBinTestMask(MeshBin* bin, void* mask, CineItem* item, int surfaceKind);

// The layers under the render item that apply to the bin (groups it did
// not pass and groups left without layers are pruned), or null; count
// receives their number.
QUILLON_API CineItem* const* MeshBinRootLayers(MeshBin* bin, int* count);
// Calls fn for every layer that applies to the bin for the item (null: any
// item), in tree order; a group restricted to an object the item is not a
// member of is skipped with its layers.
QUILLON_API void MeshBinEnumerateLayers(MeshBin* bin, CineItem* item, MeshBinLayerFn fn, void* data);
// 1 when the layer's parent (a locator or mask object resolved to its
// layer first) is the render item, or a group the bin passed whose mask
// object is the item (any item when null).
QUILLON_API int MeshBinTestItem(MeshBin* bin, CineItem* item, CineItem* layer);
// 1 when the layer's parent is the render item or a group the bin passed.
QUILLON_API int MeshBinLayerApplies(MeshBin* bin, CineItem* layer);
// 1 when the walk for the item reaches the output; a bin without mask
// objects takes every output.
QUILLON_API int RenderOutputTestBinItem(CineItem* output, MeshBin* bin, CineItem* item);
// Whether a layer of the bin displaces it (flag 0x2000 and the effect
// "displace" or "vectorDisplace") or makes it furry (flag 0x10000): the
// cached answer; while not known, 0 without compute, else computed and kept.
QUILLON_API int MeshBinIsDisplaced(MeshBin* bin, int compute);
QUILLON_API int MeshBinIsFurry(MeshBin* bin, int compute);
QUILLON_API void MeshBinFurSetAmplitude(MeshBin* bin, double amplitude);
QUILLON_API double MeshBinFurAmplitude(MeshBin* bin);
// The polygon census of a bin (the callbacks of MeshOTEnumerateMBinCull
// with an int word as data): the word ends 0 without polygons, 1 with
// polygons, 3 once a curve is met (its cell's walk then stops).
QUILLON_API int MBinCensusCell(void* census, uint32_t cell);
QUILLON_API int MBinCensusPolygon(void* census, MeshPolygon* polygon);

// --- Display data -------------------------------------------------------------------

// The vertex-buffer signature: the wrapping sum of the identifiers of the
// polygons binned in the pass. Reset (before a pass) keeps a nonzero sum as
// the saved one, clears it and answers the old sum; IsValid answers 1 (and
// keeps it) when the new sum is nonzero and equals the saved one, else the
// last answer.
QUILLON_API uint32_t MeshBinAVBReset(MeshBin* bin);
QUILLON_API int MeshBinAVBIsValid(MeshBin* bin);
QUILLON_API uint32_t MeshBinSignature(MeshBin* bin);
// Texture-coordinate data of the display and its valid flag.
QUILLON_API void MeshBinSetTCData(MeshBin* bin, void* data);
QUILLON_API void* MeshBinTCData(MeshBin* bin, int* valid);
// "Surf(" with the unique names of the bin's groups, separated by '\',
// and ")"; the text belongs to the bin until the next call.
QUILLON_API const char* MeshBinSynthName(MeshBin* bin);
// While displacement is shown, reports change mask 32 on the bin's mesh,
// or without a bin on the mesh of every bin of the layer's scene (any
// scene without a layer) that the layer applies to or whose layers are not
// known yet.
QUILLON_API void MeshBinDispInvalidate(MeshBin* bin, void* ignored, CineItem* layer);

QUILLON_EXTERN_C_END
