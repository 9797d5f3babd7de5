// polytext.h -- the text polygon type: a polygon that sets a line of text
// in an outline font.
//
// The polygon carries its string in its 'TEXT' tag, the font id in its
// 'FONT' tag and justification letters in its 'JUST' tag (B, M, T vertical;
// L, C, R horizontal; F flips the triangles). Its first three vertices place
// the text: V0 is the origin, V1 - V0 the reading direction and V2 - V0 the
// up direction; |V2 - V0| is the height (glyphs are in 1/1000 of it) and
// |V1 - V0| - |V2 - V0| the extra advance after every character.
//
// The glyph outlines are built once per polygon and kept on the root mesh
// until the font, the text, the flip letter or the curve angle changes;
// placement and justification are applied on every access. A polygon without
// a 'TEXT' or 'FONT' tag, or whose font does not load, has no outlines:
// every function below then answers 0.
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/poly.h>

typedef struct VMap VMap;

// A straight glyph segment in model space; `more` is 0 on the first segment
// of a contour.
typedef void (*TextLineFn)(void* data, const double* start, const double* end, int more, int character);
// A cubic glyph segment in model space.
typedef void (*TextCurveFn)(void* data, const double* p0, const double* p1, const double* p2,
                            const double* p3, int more, int character);
// One outline face: count points, 3 floats each, in model space.
typedef void (*TextFaceFn)(void* data, MeshPolygon* polygon, int count, const float* positions,
                           int character);

typedef struct TextPolyInfo
{
    const char* fontName;
    const char* fontCacheName;
    const char* text;
    double origin[3];
    double up[3];      // unit length
    double reading[3]; // unit length
    double spacing;
    double height;
    int32_t vertical;   // 0 top, 1 middle, 2 baseline
    int32_t horizontal; // 0 left, 1 centre, 2 right
    int32_t flip;
} TextPolyInfo;

QUILLON_EXTERN_C_BEGIN

// The type record, for the registry.
QUILLON_API PolyType* TEXTPolyType(void);
// Walks the glyph outlines in model space (without justification); answers
// the number of characters.
QUILLON_API int TEXTScanGlyphs(Mesh* mesh, MeshPolygon* polygon, TextLineFn line, TextCurveFn curve,
                               void* data);
QUILLON_API int TEXTGetPolyInfo(Mesh* mesh, MeshPolygon* polygon, TextPolyInfo* info);
// The text's box as if left and baseline justified: (min X, min Y),
// (max X, min Y), (max X, max Y), (min X, max Y) in model space.
QUILLON_API int TEXTGetCorners(Mesh* mesh, MeshPolygon* polygon, float* c0, float* c1, float* c2, float* c3);
// The same box laid out in the UV space of a vertex map, placed by the map's
// values at V0, V1 and V2.
QUILLON_API int TEXTGetUVCorners(Mesh* mesh, VMap* map, MeshPolygon* polygon, float* c0, float* c1, float* c2,
                                 float* c3);
// Builds the outlines again and hands every face to fn, its points in
// reverse order starting at a convex corner.
QUILLON_API int TEXTFreeze(Mesh* mesh, MeshPolygon* polygon, TextFaceFn fn, void* data);

QUILLON_EXTERN_C_END
