// polycurve.h -- the curve ("curve", 'CURV') and Bezier ("bezier", 'BEZR')
// polygon types and their sampling settings.
//
// A curve polygon is a smooth spline through its vertices (pvmathspline.h);
// a Bezier polygon a chain of cubic segments of four vertices each, starting
// at vertices 0, 3, 6 ... while the start is below n - 2, the last vertex of
// a segment read modulo n (so 3k vertices close back to vertex 0). Both are
// drawn as lines sampled at fixed angle steps.
//
// Sampling has two settings (flag 0 and flag non-zero select setting 0 and
// setting 1): a maximum angle between samples, clamped to [0.15, 89]
// degrees, per mesh (in the type's metadata and in the mesh's levels record,
// poly.h) and as process-wide defaults for new meshes. A level stands for an
// angle: level 2 for 3 degrees, 1 for 5, others for 6; an angle of up to 3
// degrees for level 2, up to 5 for level 1, else level 0. The defaults are 6
// degrees for setting 0 and 5 for setting 1.
#pragma once

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/pvmathspline.h>

QUILLON_EXTERN_C_BEGIN

// The polygon's spline, kept by the type's metadata; null for a polygon of
// another type or with too few vertices.
QUILLON_API Spline* CURVSpline(Mesh* mesh, MeshPolygon* polygon);
QUILLON_API Spline* BEZRSpline(Mesh* mesh, MeshPolygon* polygon);

// The previous level; the level (clamped to 0..2) sets both angles of the
// mesh's levels record, not the metadata's own.
QUILLON_API int CURVSetLevel(Mesh* mesh, int level);
QUILLON_API int BEZRSetLevel(Mesh* mesh, int level);
QUILLON_API int CURVGetLevel(Mesh* mesh);
QUILLON_API int BEZRGetLevel(Mesh* mesh);
// Stores the clamped angle (radians) as both angles of the metadata and of
// the levels record; answers the previous angle of the selected setting.
QUILLON_API double CURVSetMaxAngle(Mesh* mesh, int flag, double angle);
QUILLON_API double BEZRSetMaxAngle(Mesh* mesh, int flag, double angle);
QUILLON_API double CURVGetMaxAngle(Mesh* mesh, int flag);
QUILLON_API double BEZRGetMaxAngle(Mesh* mesh, int flag);

// The defaults: the stored (clamped) angle; the level given.
QUILLON_API double CURVSetDefaultAngle(double angle, int flag);
QUILLON_API double BEZRSetDefaultAngle(double angle, int flag);
QUILLON_API double CURVGetDefaultAngle(int flag);
QUILLON_API double BEZRGetDefaultAngle(int flag);
QUILLON_API int CURVSetDefaultLevel(int level, int flag);
QUILLON_API int BEZRSetDefaultLevel(int level, int flag);
QUILLON_API int CURVGetDefaultLevel(int flag);
QUILLON_API int BEZRGetDefaultLevel(int flag);

QUILLON_EXTERN_C_END
