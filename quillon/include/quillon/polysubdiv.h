// polysubdiv.h -- the per-mesh settings of the subdivision, patch,
// spline-patch and multiresolution polygon types.
//
// They live in the mesh's levels record (poly.h: PolyTypeLevels, shared by
// a root and its instances) until those types compute geometry of their
// own; setting 0 of each level pair is the one read and written here.
// Setters answer the previous value and report nothing. A mesh whose levels
// record cannot be made answers 0 and stores nothing.
#pragma once

#include <quillon/export.h>
#include <quillon/mesh.h>

QUILLON_EXTERN_C_BEGIN

QUILLON_API int SUBDGetLevel(Mesh* mesh);
QUILLON_API int SUBDSetLevel(Mesh* mesh, int level);
QUILLON_API int PTCHGetLevel(Mesh* mesh);
QUILLON_API int PTCHSetLevel(Mesh* mesh, int level);
QUILLON_API int SPCHGetLevel(Mesh* mesh);
QUILLON_API int SPCHSetLevel(Mesh* mesh, int level);
QUILLON_API int SUBDGetLinearUV(Mesh* mesh);
QUILLON_API int SUBDSetLinearUV(Mesh* mesh, int flag);
QUILLON_API int PSUBGetCurrentLevel(Mesh* mesh);
QUILLON_API int PSUBSetCurrentLevel(Mesh* mesh, int level);
QUILLON_API int PSUBGetBoundRule(Mesh* mesh);
QUILLON_API int PSUBSetBoundRule(Mesh* mesh, int rule);
QUILLON_API int PSUBGetMultiReso(Mesh* mesh);
QUILLON_API int PSUBSetMultiReso(Mesh* mesh, int flag);
// Copies the multiresolution data of source to target: nothing yet, as no
// mesh carries such data.
QUILLON_API void PSUBCopyMesh(Mesh* target, Mesh* source);

QUILLON_EXTERN_C_END
