// pvmathsample.h -- small services of the geometry library: named sample
// meshes for previews, the display's displacement switch, and the colouring
// of UV distortion into a vertex map.
//
// Sample meshes belong to the library from AddSampleMesh until its last
// stop, which destroys them; names are kept as given, not copied. All of
// this runs on the main thread.
#pragma once

#include <quillon/export.h>
#include <quillon/mesh.h>

typedef struct VMap VMap;

QUILLON_EXTERN_C_BEGIN

// Marks the mesh as a preview mesh and keeps it; answers the new count, -1
// before PVMathStartup or on failure.
QUILLON_API int AddSampleMesh(Mesh* mesh, const char* name);
QUILLON_API int SampleMeshCount(void);
QUILLON_API Mesh* SampleMeshByIndex(int index);
QUILLON_API const char* SampleMeshName(int index);
// The first sample mesh of exactly that name, or null.
QUILLON_API Mesh* SampleMeshLookup(const char* name);

// The shading model's refresh of displaced bins (a null bin and item:
// every bin with displacement; it reports 0x20 on each displaced mesh).
typedef void (*MeshBinDispFn)(void* bin, void* item);

// Installs the refresh (null: none); answers the one it replaces.
QUILLON_API MeshBinDispFn MeshSetBinDispInvalidate(MeshBinDispFn fn);
// Switching displacement on makes every displaced bin refresh; off reports
// nothing. On at first.
QUILLON_API void GLSetDisplacement(int flag);
QUILLON_API int GLDisplacement(void);

// Colours each visible surface polygon's corners by how much the UV map
// stretches it against the mesh's average: grey-green when even, towards red
// where it takes less UV room than its share, towards blue where it takes
// more ('RGBA' maps get the measure as alpha). 0 done, 1 when the mesh's 3D
// or UV area is zero (nothing changed), -1 for maps of the wrong types.
QUILLON_API int VMapSetUVDistotionColor(Mesh* mesh, VMap* uv, VMap* colour);

QUILLON_EXTERN_C_END
