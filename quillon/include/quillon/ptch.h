// ptch.h -- the subdivision polygon types: subdivision cages ("subdiv",
// 'SUBD'), spline patches ("spatch", 'SPCH'), the legacy patch record
// ("patch", 'PTCH', built but not registered: the registry answers 'PTCH'
// and "patch" with the subdivision type) and the multiresolution type
// ("psubdiv", 'PSUB').
//
// A subdivision polygon of 3 to 255 vertices is drawn as a smooth surface:
// one weighted Catmull-Clark step with creases (edge weights from the
// mesh's 'SUBV' map "Subdivision"), turned into a biquadratic patch per
// corner quad and sampled at the mesh's level. Levels live per root mesh in
// its PolyTypeLevels record; the setters send the change event 0x140000
// before and 0x100 (0x103 when the multiresolution levels moved too) after.
// Queries answer 0 when the surface has no data for what they are asked.
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/poly.h>
#include <quillon/psub.h>

typedef struct VMap VMap;
typedef struct PolyVBuf PolyVBuf;

// The SUBD mesh interface, on the object types "mesh.ro" and "mesh.rw".
#define SUBD_MESH_INTERFACE "D72D2AF0-565E-5452-83F2-FE76B3829825"

QUILLON_EXTERN_C_BEGIN

// --- Type records ----------------------------------------------------------------------

// The records, filled on each call; the registry calls the first, second and
// fourth at its start. SUBDPolyType also registers the SUBD mesh interface
// (null when that fails).
QUILLON_API PolyType* SUBDPolyType(void);
QUILLON_API PolyType* SPCHPolyType(void);
QUILLON_API PolyType* PTCHPolyType(void);
QUILLON_API PolyType* PSUBPolyType(void);

// --- Levels ------------------------------------------------------------------------------

// Stores the level clamped to 1..24 and answers the level as passed.
QUILLON_API int SUBDSetLevel(Mesh* mesh, int level);
QUILLON_API int SUBDGetLevel(Mesh* mesh);
QUILLON_API void SUBDSetLinearUV(Mesh* mesh, int flag);
QUILLON_API int SUBDGetLinearUV(Mesh* mesh);
// Defaults of new meshes: which 0 the draw level, else the freeze level.
QUILLON_API int SUBDSetDefaultLevel(int value, int which);
QUILLON_API int SUBDGetDefaultLevel(int which);
// Patch and spline patch levels, clamped to 1..4095 and answered clamped.
QUILLON_API int PTCHSetLevel(Mesh* mesh, int level);
QUILLON_API int PTCHGetLevel(Mesh* mesh);
QUILLON_API int PTCHSetDefaultLevel(int value, int which);
QUILLON_API int PTCHGetDefaultLevel(int which);
QUILLON_API int SPCHSetLevel(Mesh* mesh, int level);
QUILLON_API int SPCHGetLevel(Mesh* mesh);
QUILLON_API int SPCHSetDefaultLevel(int value, int which);
QUILLON_API int SPCHGetDefaultLevel(int which);

// --- Subdivision queries ---------------------------------------------------------------

// The vertex's limit point: 1, or 0 (out untouched) when no subdivision
// polygon uses it.
QUILLON_API int SUBDGetCorner(Mesh* mesh, MeshVertex* vertex, float* out);
// The limit value of a polygon corner: the position (map null) or the UV
// (third component 0) of a map whose UVs were solved.
QUILLON_API int SUBDGetUVCorner(Mesh* mesh, VMap* map, MeshPolygon* polygon, int corner, float* out);
// The unit limit normal at a corner of a subdivision polygon.
QUILLON_API int SUBDCornerNormal(Mesh* mesh, MeshPolygon* polygon, int corner, float* out);
// The limit curve of edge `edge` (corner edge to edge + 1): seven points,
// two cubic halves sharing the middle one (21 floats).
QUILLON_API int SUBDGetEdgeBezier(Mesh* mesh, MeshPolygon* polygon, int edge, float* out);
QUILLON_API int SUBDGetUVEdgeBezier(Mesh* mesh, VMap* map, MeshPolygon* polygon, int edge, float* out);
// The number of subdivision polygons of the mesh's surface.
QUILLON_API int SUBDGetTotal(Mesh* mesh);
// Builds the UV layer of a 'TXUV' map when it has none; non-zero when it
// exists afterwards.
QUILLON_API int SUBDSolveUVs(Mesh* mesh, VMap* map);

// The subdivision state of a vertex-buffer build draws at this level (the
// mesh's level again uses the shared tables).
QUILLON_API void SUBDVBufSetLevel(PolyVBuf* buffer, int level);
// Averages the drawn normals of a subdivision polygon's outline with its
// neighbours' (the buffer holds the polygon's surface normals from start).
QUILLON_API void SUBDVBufSmoothEdge(PolyVBuf* buffer, MeshPolygon* polygon, void* normals, int start);

// --- Legacy patches ----------------------------------------------------------------------

// The old evaluator is gone: both log so and answer 0; the first writes the
// vertex's plain position.
QUILLON_API int PTCHGetCorner(Mesh* mesh, MeshVertex* vertex, float* out);
QUILLON_API int PTCHGetEdgeBezier(Mesh* mesh, MeshPolygon* polygon, int edge, float* out);

QUILLON_EXTERN_C_END
