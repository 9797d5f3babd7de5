// pvedit_internal.h -- what the sources of the edit engine share: the
// assertion source name, relative comparisons, the session's vertex steps
// (the merge lookup, adoption of new vertices, base positions), the map
// walks and the module state (frozen meshes, the shared sort axis).
#pragma once

#include <stdint.h>

#include <sollum/list.h>
#include <sollum/mathvec.h>

#include <quillon/meshvmap.h>
#include <quillon/pvedit.h>

#define PVEDIT_SOURCE "quillon/pvedit"

// Relative equality of doubles (the rule of FCompare, on doubles).
inline bool PVEditDEqual(double a, double b)
{
    return DCompare(a, b) == 0;
}
inline bool PVEditDVecEqual(const double* a, const double* b)
{
    return PVEditDEqual(a[0], b[0]) && PVEditDEqual(a[1], b[1]) && PVEditDEqual(a[2], b[2]);
}
inline bool PVEditFVecEqual(const float* a, const float* b, int n)
{
    return FVecEqual(a, b, n) != 0;
}

// a + (b - a) t: the difference in single precision, the sum in double,
// stored as a float.
inline float PVEditLerp(float a, float b, double t)
{
    const float d = b - a;
    return static_cast<float>(static_cast<double>(a) + static_cast<double>(d) * t);
}

// The frozen meshes of the module (a list header, empty after the start).
ListHeader* PVEditFrozenList();
// The shared sort axis and the vertex comparison sorting by it, largest
// coordinate first.
void PVEditSetSortAxis(int axis);
int PVEditCompareVertices(const void* a, const void* b);
// The axis of the box's largest extent, ties to the later axis.
int PVEditMaxExtentAxis(MeshVertex** vertices, int count);

// The connected part number of the polygon in its mesh.
int PolEditPolygonPart(MeshPolygon* polygon);

// Whether the vertex belongs to the base mesh.
inline bool PolEditIsBase(const PolEdit* s, const MeshVertex* v)
{
    return s->base && v->head.mesh == s->base;
}
// The cached base position of a base vertex, else the stored position.
void PolEditBasePosF(PolEdit* s, MeshVertex* vertex, float* out);
// Stamps a vertex of the edited mesh with the session's part plus one.
void PolEditStamp(PolEdit* s, MeshVertex* vertex);
// The part stamp of a vertex (0: none).
int32_t PolEditStampOf(PolEdit* s, MeshVertex* vertex);
// Search mode 1: adds a new vertex to the table, the vertex list and the
// part stamps.
void PolEditAdopt(PolEdit* s, MeshVertex* vertex);
// The common vertex step: the merge lookup in search mode, else a new
// vertex at the position, marked and adopted. *merged tells which.
MeshVertex* PolEditVertexAt(PolEdit* s, const double* position, bool* merged);
// Clears the table and adds back the list's vertices that pass the test
// (and the instance-root rule unless the session is shared).
template <class Test>
void PolEditRebuildTable(PolEdit* s, Test&& test);
// Does the instance-root rule let the vertex into the table?
bool PolEditMayEnter(PolEdit* s, MeshVertex* vertex);

// The maps of the edited mesh, as instances on it.
int PolEditMapCount(PolEdit* s);
VMap* PolEditMapAt(PolEdit* s, int index);
// The map as seen on the edited mesh (its instance there, made when missing).
VMap* PolEditLocalMap(PolEdit* s, VMap* map);

// The edge-split interpolation of every map onto vertex (between a and b at t).
struct PolEditMidCallbacks
{
    PolEditMidPosFn pos;
    void* posData;
    PolEditIValFn ival;
    void* ivalData;
    PolEditVFunc vfunc;
    void* vfuncData;
};
void PolEditCarryMidMaps(PolEdit* s, MeshVertex* vertex, MeshVertex* a, MeshVertex* b, double t,
                         const PolEditMidCallbacks& cb, const double* basePosition);
// The face interpolation of every map onto vertex.
void PolEditCarryFaceMaps(PolEdit* s, MeshVertex* vertex, MeshPolygon* polygon, const double* weights,
                          PolEditFacePosFn fn, void* data, const double* basePosition);
// A face vertex made with an explicit position function (the slice's).
MeshVertex* PolEditFaceVertex(PolEdit* s, MeshPolygon* polygon, const double* weights, PolEditFacePosFn fn,
                              void* data);

template <class Test>
void PolEditRebuildTable(PolEdit* s, Test&& test)
{
    VerxTableClear(s->table);
    for (uint32_t i = 0; i < s->vertices.count; ++i) {
        auto* v = static_cast<MeshVertex*>(s->vertices.items[i]);
        if (test(v) && PolEditMayEnter(s, v))
            VerxTableAdd(s->table, v);
    }
}
