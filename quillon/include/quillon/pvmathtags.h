// pvmathtags.h -- questions about a mesh as a whole: the sorted distinct
// values of a polygon tag type with their counts (the kind "tagLists"),
// dense element indices and connected parts ("elementID"), and the UV
// islands of a UV map ("uvPart"). Also the selection-set ('PICK') string
// functions.
//
// Making a tag list, computing parts and computing islands use mark bits as
// scratch (vertex 0x8 for parts) and belong to the thread that edits the
// mesh.
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct VMap VMap;
typedef struct OrdArray OrdArray;
typedef struct MeshTagLists MeshTagLists;
typedef struct MeshElementIndex MeshElementIndex;
typedef struct MeshUVPartMap MeshUVPartMap;
typedef struct AVBuffer AVBuffer;

QUILLON_EXTERN_C_BEGIN

// --- Tag lists: arrays of distinct values (const char*), sorted ------------------------

QUILLON_API MeshTagLists* MeshMPValidate(Mesh* mesh);
// Visible polygons only, unless the type's list was first made by an All form.
QUILLON_API const OrdArray* MeshPTagList(MeshTagLists* data, uint32_t type);
QUILLON_API const OrdArray* MeshMaterialList(MeshTagLists* data);
QUILLON_API const OrdArray* MeshPartList(MeshTagLists* data);
QUILLON_API const OrdArray* MeshSmoothingGroupList(MeshTagLists* data);
QUILLON_API const OrdArray* MeshPTagListAll(MeshTagLists* data, uint32_t type);
QUILLON_API const OrdArray* MeshMaterialListAll(MeshTagLists* data);
QUILLON_API const OrdArray* MeshPartListAll(MeshTagLists* data);
QUILLON_API const OrdArray* MeshSmoothingGroupListAll(MeshTagLists* data);
// The polygons with the value (null: all values of the type).
QUILLON_API int MeshTagCount(MeshTagLists* data, const char* value, uint32_t type);

// 1 when the name is the whole set list or one of its ";"-separated names.
QUILLON_API int PickPTagFindName(const char* sets, const char* name);
// The list without the name into out (which must hold the list): 1, or 0
// when the name is not there (out untouched).
QUILLON_API int PickPTagRemoveName(const char* sets, const char* name, char* out);

// --- Element indices and parts ----------------------------------------------------------

QUILLON_API MeshElementIndex* MeshIndexValidate(Mesh* mesh);
QUILLON_API int MeshVertexIndex(MeshElementIndex* data, MeshVertex* vertex);
QUILLON_API int MeshPolygonIndex(MeshElementIndex* data, MeshPolygon* polygon);
QUILLON_API int MeshVertexPart(MeshElementIndex* data, MeshVertex* vertex);
QUILLON_API int MeshPolygonPart(MeshElementIndex* data, MeshPolygon* polygon);
QUILLON_API int MeshElementPartCount(MeshElementIndex* data);

// --- UV islands ---------------------------------------------------------------------------

QUILLON_API MeshUVPartMap* MeshUVPartValidate(Mesh* mesh, VMap* map);
// The island number from 1; 0 without one.
QUILLON_API int MeshPolygonUVPart(MeshUVPartMap* part, MeshPolygon* polygon);
QUILLON_API int MeshUVPartCount(MeshUVPartMap* part);
// A new one-float buffer with the island number of each display vertex of
// the bin (owned by the caller), or null when the bin is not found.
QUILLON_API AVBuffer* MeshVBGenerateUVPartAVB(Mesh* mesh, void* bin, VMap* map);

QUILLON_EXTERN_C_END
