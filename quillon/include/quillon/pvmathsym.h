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
//
// The process-wide symmetry setting (SymSettings) is what the modelling
// tools share: on or off, the mirror plane (axis . x = offset, the axis
// kept as given), the frame of a tool transform, and the side of the plane
// the user started on. UV editing has a setting of its own. The plane
// setters are undoable steps and work only where a step can be recorded
// (inside a command on the main thread). Per-mesh queries bring the mesh's
// MeshSym in line with the setting before they answer; the symmetric-safe
// readers give elements on the negative side the mirrored geometry of their
// counterparts (positions only on locked meshes).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/geomaxis.h>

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

// A tool transform, the 184 bytes of the tool packet "tool.xfrm": flags bit
// 0 the offset applies, bit 1 the matrix applies, bit 2 the inverse matrix
// is valid (otherwise the transpose of the matrix serves as its inverse).
typedef struct ToolXfrmPacket
{
    double offset[3];
    double matrix[9];  // row by row
    double inverse[9]; // row by row
    uint32_t flags;
    uint32_t reserved[3];
} ToolXfrmPacket;

#ifdef __cplusplus
static_assert(sizeof(ToolXfrmPacket) == 184, "the transform packet is 184 bytes");
static_assert(offsetof(ToolXfrmPacket, flags) == 168, "transform packet layout");
#endif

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
    ToolXfrmPacket xfrm;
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
// Apply: the matrix (bit 1) times the position, then the offset (bit 0).
// ApplyInverse: the offset subtracted, then the inverse (bit 2) or the
// transpose. Both answer 1 when bit 0 or bit 1 is set, else 0; the F forms
// take floats and compute in doubles. IsIdentity compares the offset and the
// matrix exactly (flags and inverse are not consulted); Identity clears the
// flags and the offset and sets both matrices to identity, answering 1.

QUILLON_API int TVXfrmIdentity(ToolXfrmPacket* xfrm);
QUILLON_API int TVXfrmIsIdentity(const ToolXfrmPacket* xfrm);
QUILLON_API int TVXfrmApply(const ToolXfrmPacket* xfrm, double* position);
QUILLON_API int TVXfrmApplyF(const ToolXfrmPacket* xfrm, float* position);
QUILLON_API int TVXfrmApplyInverse(const ToolXfrmPacket* xfrm, double* position);
QUILLON_API int TVXfrmApplyInverseF(const ToolXfrmPacket* xfrm, float* position);

// --- Symmetry tables -------------------------------------------------------------------

QUILLON_API MeshSym* MeshSMValidate(Mesh* mesh);
// Non-zero: 2 when nothing changed, else the rebuild's result (1).
QUILLON_API int MeshSymSetAxis(MeshSym* sym, const float* axis, float offset, const ToolXfrmPacket* xfrm);
QUILLON_API int MeshSymSetAxisByIndex(MeshSym* sym, int index, float offset, const ToolXfrmPacket* xfrm);
// 0 when the line p0-p1 is parallel to the axis or the index is not 0..2.
QUILLON_API int MeshSymSetAxisByPlane(MeshSym* sym, const float* p0, const float* p1, int index,
                                      const ToolXfrmPacket* xfrm);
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

// --- The process-wide setting -----------------------------------------------------

typedef struct SymSettings
{
    int32_t active;
    double axis[3]; // the plane's normal, as given
    float offset;
    int32_t baseSide; // -1 when the base point lies on the positive side, else +1
    int32_t useXfrm;
    ToolXfrmPacket xfrm;
} SymSettings;

typedef struct UVSymSettings
{
    int32_t active;
    int32_t axisIndex; // 0 U, 1 V
    float offset;
} UVSymSettings;

// Both settings back to their defaults (off, X through 0, U at 0.5); the
// library's start calls it.
QUILLON_API void SymResetSettings(void);
QUILLON_API const SymSettings* SymGetSettings(void);
QUILLON_API const UVSymSettings* UVSymGetSettings(void);

// Undoable changes of active, the plane and useXfrm; nothing is recorded
// when all equal the current ones, and nothing changes outside a
// recordable undo state, for an index outside 0..2 or a degenerate plane.
QUILLON_API void SymSetAxis(int active, const float* axis, float offset, int useXfrm);
QUILLON_API void SymSetAxisByIndex(int active, int index, float offset, int useXfrm);
QUILLON_API void SymSetAxisByPlane(int active, const float* p0, const float* p1, int index, int useXfrm);
// At once, without undo; answers the previous value.
QUILLON_API int SymSetActive(int on);
QUILLON_API int SymActive(void);
// Writes the axis and offset; 0, 1 or 2 for a unit axis, else 3.
QUILLON_API int SymAxis(float* axis, float* offset);
// Null resets the transform to the identity; useXfrm is not touched.
QUILLON_API void SymSetXfrm(const ToolXfrmPacket* xfrm);
QUILLON_API int SymUseXfrm(void);
QUILLON_API void SymSetBase(const double* position);
// +1 when the base point is on the positive side, -1 otherwise; 1 while off.
QUILLON_API int SymBaseSide(void);
// The side of the position (no transform): absolute, or relative to the
// base side (+1 on the base's side); 0 while off.
QUILLON_API int SymTestSide(const double* position, int relative);
QUILLON_API int SymTestSideF(const float* position, int relative);
// The relative side, with the mirror image to out (through the transform);
// 0 with out untouched while off.
QUILLON_API int SymPosition(const double* position, double* out);
QUILLON_API int SymPositionF(const float* position, float* out);
// The foot on the plane to out (nothing while off).
QUILLON_API void SymCenterF(const float* position, float* out);

// An undoable change, recorded even when nothing changes.
QUILLON_API void UVSymSetAxis(int active, int index, float offset);
QUILLON_API int UVSymActive(void);
QUILLON_API int UVSymAxis(float* offset);
QUILLON_API int UVSymPosition(const double* uv, double* out);
QUILLON_API int UVSymPositionF(const float* uv, float* out);
QUILLON_API void UVSymCenterF(const float* uv, float* out);
QUILLON_API void UVSymSetBase(const double* uv);

// --- Counterparts through the setting ----------------------------------------------

QUILLON_API MeshVertex* SymVertex(Mesh* mesh, MeshVertex* vertex);
QUILLON_API MeshPolygon* SymPolygon(Mesh* mesh, MeshPolygon* polygon);
QUILLON_API MeshEdge* SymEdge(Mesh* mesh, MeshEdge* edge);

// --- Symmetric-safe geometry (a null mesh: the element's own) ----------------------

// The mirror vertex when its position replaced the plain one, else null.
QUILLON_API MeshVertex* SymSafeMeshVertexPos(Mesh* mesh, MeshVertex* vertex, double* out);
QUILLON_API MeshVertex* SymSafeMeshVertexPosF(Mesh* mesh, MeshVertex* vertex, float* out);
QUILLON_API MeshVertex* SymSafeMeshCornerPos(Mesh* mesh, MeshVertex* vertex, double* out);
QUILLON_API MeshVertex* SymSafeMeshCornerPosF(Mesh* mesh, MeshVertex* vertex, float* out);
QUILLON_API double* SymSafeEdgeVector(double* out, MeshVertex* a, MeshVertex* b);
QUILLON_API int SymSafePolygonGetNormal(Mesh* mesh, MeshPolygon* polygon, double* out);
QUILLON_API int SymSafePolygonAverageNormal(Mesh* mesh, MeshPolygon* polygon, double* out);
QUILLON_API int SymSafeVertexVirtualNormal(Mesh* mesh, MeshVertex* vertex, double* out);
QUILLON_API int SymSafePolygonVertexNormal(Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, double* out);
QUILLON_API int SymSafePolygonSetTestAxis(Mesh* mesh, MeshPolygon* polygon, AxisTest* test);

QUILLON_EXTERN_C_END
