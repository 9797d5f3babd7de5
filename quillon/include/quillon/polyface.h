// polyface.h -- the face polygon type ("face", 'FACE'): the ordinary flat
// polygon, triangulated for drawing and given smoothed vertex normals.
//
// Triangle lists and vertex normals are kept per mesh in the type's
// metadata ("face") and computed when first asked for. A vertex's normal on
// a polygon blends the polygon's normal with its neighbours' by the
// smoothing parameters of the polygon's material, which the material
// callbacks answer (the mesh items install them; without them every
// polygon is flat). A mesh's normal map ('NORM'), when it has one, gives the
// normals it holds values for.
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>

// The smoothing of a polygon's material: amount 0 is flat, 1 the full
// average of the normals within the angle whose cosine is minCosine.
typedef struct FACESmoothing
{
    double amount;
    double minCosine;
} FACESmoothing;

// The material data of a mesh, made when the mesh's face metadata is.
typedef void* (*FACEMaterialCreateFn)(Mesh* mesh, void* unused);
typedef void (*FACEMaterialFreeFn)(void* data);
// The polygon's smoothing; null counts as flat.
typedef const FACESmoothing* (*FACESmoothingFn)(void* data, Mesh* mesh, MeshPolygon* polygon);

QUILLON_EXTERN_C_BEGIN

// Installs the material callbacks (null removes them). Meshes whose face
// metadata exists keep the data made by the callbacks they were made with.
QUILLON_API void FACESetMaterials(FACEMaterialCreateFn create, FACEMaterialFreeFn free,
                                  FACESmoothingFn smoothing);
// For a face polygon of 3 or more vertices: makes its triangle list valid
// and computes its vertex normals. Answers 1.
QUILLON_API int FACEPolyValidate(Mesh* mesh, MeshPolygon* polygon);
// The vertex's normal on the face polygon: the normal map's value when it
// has one, else the smoothed normal. 0 (out untouched) for other polygons.
QUILLON_API int FACEVertexNormal(Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, float* out);
// The same without the normal map.
QUILLON_API int FACEComputeVertexNormal(Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, float* out);
// Reports MESH_CHANGE_VIRTUAL | MESH_CHANGE_POLYTYPE on the mesh when it has
// face polygons, which refreshes its normals; a null mesh does this for
// every mesh.
QUILLON_API void FACESmoothInvalidate(Mesh* mesh);

QUILLON_EXTERN_C_END
