// pvmathsym.h -- vertex position sources, tool transforms and the mesh
// symmetry tables.
//
// A VPos is a stack of position sources (base positions, a morph or spot
// map, or any other vertex map); readers take positions under its top
// entry. The stack grows as needed: every push gives a fresh entry and
// every pop drops it, so nested users never share an entry.
//
// A MeshSym (the kind "symmetry") pairs each vertex and polygon with its
// mirror image across a plane. It is rebuilt when positions change or the
// plane changes, and deleted when points or polygons come or go. The build
// leaves vertex and polygon mark 0x40 set on what it paired or found on
// the plane; it belongs to the thread that edits the mesh.
#pragma once

#include <stdint.h>

#include <quillon/export.h>
#include <quillon/mesh.h>
#include <quillon/pvmathedge.h>

typedef struct VMap VMap;
typedef struct Octree Octree;
typedef struct XtraSlot XtraSlot;

// A position function: the position of the vertex under the source's data
// into buffer (answered), or null when the vertex has no value.
typedef float* (*VPosFn)(void* data, MeshVertex* vertex, float* buffer);

typedef struct VPosEntry
{
    VPosFn fn;
    void* data; // a vertex map or null
} VPosEntry;

typedef struct VPos VPos;

// A tool transform: flags 0x1 offset, 0x2 matrix, 0x4 inverse stored.
typedef struct TVXfrm
{
    uint32_t flags;
    double offset[3];
    double matrix[9];  // row by row
    double inverse[9]; // row by row
} TVXfrm;

typedef struct MeshSym
{
    int32_t active;
    float offset;
    float axis[3];
    int32_t axisIndex; // 0..2 for a unit axis, else -1
    XtraSlot* vertexMirrors;
    XtraSlot* polygonMirrors;
    Mesh* mesh;
    VPos* positions;
    TVXfrm xfrm;
    int32_t xfrmInUse;
    Octree* buildOctree; // only during a build
} MeshSym;

QUILLON_EXTERN_C_BEGIN

// --- Position sources ------------------------------------------------------------------

// Null when the allocation fails (a frame outside gets the failure).
QUILLON_API VPos* VPosCreate(void);
QUILLON_API void VPosDestroy(VPos* vpos);
// A fresh top entry set to the base; valid until it is popped.
QUILLON_API VPosEntry* VPosPush(VPos* vpos);
// Drops the top entry unless it is the last.
QUILLON_API void VPosPop(VPos* vpos);
QUILLON_API int VPosDepth(const VPos* vpos);
QUILLON_API void VPosBase(VPos* vpos, VPosEntry* entry);
QUILLON_API void VPosMORF(VPos* vpos, VPosEntry* entry, VMap* map);
QUILLON_API void VPosSPOT(VPos* vpos, VPosEntry* entry, VMap* map);
QUILLON_API void VPosVMap(VPos* vpos, VPosEntry* entry, VMap* map);
QUILLON_API void VPosSetMorph(VPos* vpos, VMap* map);
QUILLON_API int VPosIsBase(VPos* vpos);
QUILLON_API int VPosDimension(VPos* vpos);
QUILLON_API void VPosPosition(VPos* vpos, MeshVertex* vertex, double* out);
QUILLON_API void VPosPositionF(VPos* vpos, MeshVertex* vertex, float* out);
// Valid until the next position request on the same VPos.
QUILLON_API const float* VPosPositionV(VPos* vpos, MeshVertex* vertex);
QUILLON_API const float* VPosPositionPV(VPos* vpos, MeshVertex* vertex, MeshPolygon* polygon);
QUILLON_API const VPosEntry* VPosTop(const VPos* vpos);

// --- Tool transforms -------------------------------------------------------------------

QUILLON_API void TVXfrmIdentity(TVXfrm* xfrm);
QUILLON_API int TVXfrmIsIdentity(const TVXfrm* xfrm);
QUILLON_API void TVXfrmApply(const TVXfrm* xfrm, double* position);
QUILLON_API void TVXfrmApplyF(const TVXfrm* xfrm, float* position);
QUILLON_API void TVXfrmApplyInverse(const TVXfrm* xfrm, double* position);

// --- Symmetry tables -------------------------------------------------------------------

QUILLON_API MeshSym* MeshSMValidate(Mesh* mesh);
// Non-zero: 2 when nothing changed, else the rebuild's result (1).
QUILLON_API int MeshSymSetAxis(MeshSym* sym, const float* axis, float offset, const TVXfrm* xfrm);
QUILLON_API int MeshSymSetAxisByIndex(MeshSym* sym, int index, float offset, const TVXfrm* xfrm);
// 0 when the line p0-p1 is parallel to the axis or the index is not 0..2.
QUILLON_API int MeshSymSetAxisByPlane(MeshSym* sym, const float* p0, const float* p1, int index,
                                      const TVXfrm* xfrm);
QUILLON_API int MeshSymSetActive(MeshSym* sym, int on);
QUILLON_API int MeshSymGetActive(MeshSym* sym);
// Side -1, 0 or 1; out gets the mirror image (position unchanged on the plane).
QUILLON_API int MeshSymPosition(MeshSym* sym, const double* position, double* out);
QUILLON_API int MeshSymPositionF(MeshSym* sym, const float* position, float* out);
// Side; out gets the foot on the plane.
QUILLON_API int MeshSymCenter(MeshSym* sym, const double* position, double* out);
QUILLON_API int MeshSymCenterF(MeshSym* sym, const float* position, float* out);
QUILLON_API MeshVertex* MeshSymVertex(MeshSym* sym, MeshVertex* vertex);
QUILLON_API MeshPolygon* MeshSymPolygon(MeshSym* sym, MeshPolygon* polygon);
QUILLON_API MeshEdge* MeshSymEdge(MeshSym* sym, MeshEdge* edge);

QUILLON_EXTERN_C_END
