// pvmathquad.h -- UV and geometry quads: the small patches that painting and
// sculpting rasterise, cut from each polygon's display triangles.
//
// Triangles are paired in order (triangle 2k and the first corner of 2k + 1
// make quad k; an odd last triangle stands alone), except for polygon types
// with flag 0x2, whose every triangle is a quad. A quad of one triangle has
// its fourth corner equal to its third. UV quad k and geometry quad k of a
// polygon cover the same triangles.
//
// The quads are cached per polygon in the kinds "uvQuad" and "geoQuad" for
// the map they were asked with; a change the kind cares about, or a request
// with another map, frees them and the next request builds them again.
// Building belongs to one thread at a time.
#pragma once

#include <stdint.h>

#include <sollum/voxel.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct VMap VMap;

typedef struct MeshUVQuad
{
    float corner[4][2]; // u, then 1 - v
    float box[4];       // min u, min v, max u, max v (minima from 1, maxima from 0)
    struct MeshUVQuad* sub;
    int32_t subCount;
} MeshUVQuad;

typedef struct MeshGeoQuad
{
    float position[4][3];
    float normal[4][3];
    float tangentU[4][3]; // unit length when a map gave them
    float tangentV[4][3];
    float box[6]; // min x, y, z, max x, y, z
    struct MeshGeoQuad* sub;
    int32_t subCount;
} MeshGeoQuad;

// One polygon's UV quads (the value of the "uvQuad" slot).
typedef struct MeshUVQuadSet
{
    MeshUVQuad* quads;
    VMap* map;
    Mesh* mesh;
    int32_t count;
} MeshUVQuadSet;

// One polygon's geometry quads: those generated from the polygon, those
// read from its display buffers, and the voxel grid over the latter.
typedef struct MeshGeoQuadSet
{
    MeshGeoQuad* generated;
    MeshGeoQuad* display;
    SSubObj* elements;     // one per display quad: its box and the quad
    SSubObj** elementList; // the grid's null-terminated list
    USub* grid;
    VMap* map;
    Mesh* mesh;
    int32_t displayCount;
    int32_t generatedCount;
} MeshGeoQuadSet;

typedef struct XtraSlot MeshQuadData;

QUILLON_EXTERN_C_BEGIN

QUILLON_API MeshQuadData* MeshUVQuadValidate(Mesh* mesh);
// The polygon's UV quads for the map (by type and name in the polygon's
// mesh); quads at (0, 1) when the mesh has no such map.
QUILLON_API MeshUVQuad* MeshPolyUVQuads(MeshQuadData* data, MeshPolygon* polygon, VMap* uvMap, int* count);
QUILLON_API int MeshPolyUVQuadsByMesh(void);
QUILLON_API void MeshPolyUVQuadsFree(void);
// Gives the quad n x n bilinear sub-quads (kept when asked again with n).
QUILLON_API void ImageUVQuadSubdivide(MeshUVQuad* quad, int n);

QUILLON_API MeshQuadData* MeshGeoQuadValidate(Mesh* mesh);
// The polygon's geometry quads from its display buffers (fromDisplay) or
// generated from the polygon; grid (optional) receives the voxel grid over
// the display quads (each element's prim is its MeshGeoQuad).
QUILLON_API MeshGeoQuad* MeshPolyGeoQuads(MeshQuadData* data, MeshPolygon* polygon, VMap* map,
                                          int fromDisplay, int* count, USub** grid);
QUILLON_API void GeoQuadSubdivide(MeshGeoQuad* quad, int n);

QUILLON_EXTERN_C_END
