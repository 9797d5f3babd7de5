// pvedit_vmap.cpp -- vertex maps through an edit session: the map
// accessors as seen on the edited mesh, validation, and the rules by which
// new vertices carry values: interpolation along an edge (with morphs,
// absolute morphs and edge values), weighted averages over a face, and
// copies between vertices and polygons.
//
// Sections: Maps of the session, Accessors, Copies, Interpolation, Edge
// splits, Faces
#include <cstring>
#include <utility>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>

#include <quillon/meshinst.h>
#include <quillon/pvmathdisco.h>
#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>
#include <quillon/poly.h>

#include "pvedit_internal.h"

namespace {

constexpr int kMaxDim = 32;

bool IsContinuousOnly(VMap* map)
{
    return (VMapFlags(map) & VMAP_CONTINUOUS) != 0;
}

bool IsEdgeMap(VMap* map)
{
    return (VMapFlags(map) & VMAP_EDGE) != 0;
}

bool ZeroWhenMissing(VMap* map)
{
    return (VMapFlags(map) & VMAP_ZERO_MISSING) != 0;
}

int Dim(VMap* map)
{
    const int d = VMapDimension(map);
    return d < 0 ? 0 : (d > kMaxDim ? kMaxDim : d);
}

void Lerp(const float* a, const float* b, double t, int dim, float* out)
{
    for (int k = 0; k < dim; ++k)
        out[k] = PVEditLerp(a[k], b[k], t);
}

bool Writable(PolEdit* s)
{
    return s->mesh && s->base;
}

// The polygons around the vertex in its own mesh.
MeshPolygon** PolygonsAround(MeshVertex* vertex, int* count)
{
    *count = 0;
    MeshIC* ic = MeshICValidate(vertex->head.mesh);
    return ic ? MeshICPolygonList(ic, vertex, count) : nullptr;
}

// Whether a and b are neighbours in the polygon's vertex list (cyclically).
bool Neighbours(MeshPolygon* polygon, MeshVertex* a, MeshVertex* b)
{
    const int n = polygon->vertexCount;
    for (int i = 0; i < n; ++i) {
        MeshVertex* p = polygon->vertexList[i];
        MeshVertex* q = polygon->vertexList[(i + 1) % n];
        if ((p == a && q == b) || (p == b && q == a))
            return true;
    }
    return false;
}

// The continuous value, or null when a per-polygon value of a polygon
// around the vertex differs from it (maps that allow per-polygon values).
const float* SteadyValue(VMap* map, MeshVertex* vertex)
{
    const float* v = VMapGet(map, vertex);
    if (!v || IsContinuousOnly(map))
        return v;
    int n = 0;
    MeshPolygon** around = PolygonsAround(vertex, &n);
    for (int i = 0; i < n; ++i) {
        const float* pv = VMapPGet(map, vertex, around[i]);
        if (pv && !PVEditFVecEqual(pv, v, Dim(map)))
            return nullptr;
    }
    return v;
}

// The edge values of a-b given to both halves a-new and new-b.
void SplitEdgeValue(VMap* map, MeshVertex* vertex, MeshVertex* a, MeshVertex* b)
{
    float zero[kMaxDim] = {};
    float copy[kMaxDim];
    const int dim = Dim(map);
    for (int pass = 0; pass < 2; ++pass) {
        MeshVertex* from = pass == 0 ? a : b;
        MeshVertex* to = pass == 0 ? b : a;
        const float* v = VMapEGet(map, from, to);
        if (v) {
            memcpy(copy, v, dim * sizeof(float));
            VMapESet(map, from, vertex, copy);
            VMapESet(map, vertex, to, copy);
        } else if (ZeroWhenMissing(map)) {
            VMapESet(map, from, vertex, zero);
            VMapESet(map, vertex, to, zero);
        }
    }
}

} // namespace

// --- Maps of the session ---

VMap* PolEditLocalMap(PolEdit* s, VMap* map)
{
    if (!map || !s->mesh || VMapMesh(map) == s->mesh)
        return map;
    return VMapFindInst(s->mesh, map, 1);
}

int PolEditMapCount(PolEdit* s)
{
    return s->mesh ? VMapCount(s->mesh, 0) : 0;
}

VMap* PolEditMapAt(PolEdit* s, int index)
{
    return PolEditLocalMap(s, VMapByIndex(s->mesh, 0, index));
}

void PolEditVMapValidate(PolEdit* s)
{
    if (!s->mapsInvalid)
        return;
    if (s->mesh) {
        const int n = VMapCount(s->mesh, 0);
        for (int i = 0; i < n; ++i) {
            VMap* map = VMapByIndex(s->mesh, 0, i);
            if (map && VMapType(map) != VMAP_POSITION && VMapMesh(map) != s->mesh)
                VMapFindInst(s->mesh, map, 1);
        }
    }
    s->mapsInvalid = 0;
}

// --- Accessors ---

void PolEditVMapSet(PolEdit* s, VMap* map, MeshVertex* vertex, const float* value)
{
    if (!Writable(s))
        return;
    map = PolEditLocalMap(s, map);
    if (value)
        VMapSet(map, vertex, value);
    else
        VMapUnset(map, vertex);
}

const float* PolEditVMapGet(PolEdit* s, VMap* map, MeshVertex* vertex)
{
    return VMapGet(PolEditLocalMap(s, map), vertex);
}

void PolEditVMapPSet(PolEdit* s, VMap* map, MeshVertex* vertex, MeshPolygon* polygon, const float* value)
{
    if (!Writable(s))
        return;
    map = PolEditLocalMap(s, map);
    if (value)
        VMapPSet(map, vertex, polygon, value);
    else
        VMapPUnset(map, vertex, polygon);
}

const float* PolEditVMapPGet(PolEdit* s, VMap* map, MeshVertex* vertex, MeshPolygon* polygon)
{
    return VMapPGet(PolEditLocalMap(s, map), vertex, polygon);
}

void PolEditVMapESet(PolEdit* s, VMap* map, MeshVertex* vertex, MeshVertex* other, const float* value)
{
    if (!Writable(s))
        return;
    map = PolEditLocalMap(s, map);
    if (value)
        VMapESet(map, vertex, other, value);
    else
        VMapEUnset(map, vertex, other);
}

const float* PolEditVMapEGet(PolEdit* s, VMap* map, MeshVertex* vertex, MeshVertex* other)
{
    return VMapEGet(PolEditLocalMap(s, map), vertex, other);
}

void PolEditVMapAssign(PolEdit* s, VMap* map, MeshVertex* vertex, MeshPolygon* polygon, const float* value)
{
    if (!Writable(s))
        return;
    map = PolEditLocalMap(s, map);
    if (value)
        VMapAssign(map, vertex, polygon, value);
    else
        VMapPUnset(map, vertex, polygon);
}

const float* PolEditVMapEval(PolEdit* s, VMap* map, MeshVertex* vertex, MeshPolygon* polygon)
{
    return VMapEval(PolEditLocalMap(s, map), vertex, polygon);
}

void PolEditVMapMergeDiscos(PolEdit* s, VMap* map, MeshVertex* vertex)
{
    MeshDiscoMergeValues(vertex, PolEditLocalMap(s, map));
}

// --- Copies ---

void PolEditVMapMerge(PolEdit* s, MeshVertex* vertex, MeshVertex* source)
{
    PolEditVMapValidate(s);
    VMapMerge(vertex, source);
}

void PolEditVMapPCopy(PolEdit* s, MeshVertex* vertex, MeshPolygon* polygon, MeshVertex* source,
                      MeshPolygon* sourcePolygon)
{
    PolEditVMapValidate(s);
    const int n = PolEditMapCount(s);
    for (int i = 0; i < n; ++i) {
        VMap* map = PolEditMapAt(s, i);
        if (!map || (VMapFlags(map) & (VMAP_CONTINUOUS | VMAP_EDGE)))
            continue;
        if (const float* v = VMapEval(map, source, sourcePolygon)) {
            float copy[kMaxDim];
            memcpy(copy, v, Dim(map) * sizeof(float));
            VMapAssign(map, vertex, polygon, copy);
        }
    }
}

void PolEditVMapPECopy(PolEdit* s, MeshPolygon* polygon, MeshPolygon* source, int reversed)
{
    PolEditVMapValidate(s);
    const int n = polygon->vertexCount;
    const int sn = source->vertexCount;
    const bool keepsFirst = polygon->type && (polygon->type->flags & POLYTYPE_SURFACE);
    auto indexOf = [&](MeshVertex* v) {
        for (int i = 0; i < n; ++i)
            if (polygon->vertexList[i] == v)
                return i;
        return -1;
    };
    auto sourceAt = [&](int i) -> MeshVertex* {
        const int k = reversed ? (n - i) % n : i;
        return k >= 0 && k < sn ? source->vertexList[k] : nullptr;
    };
    std::vector<std::pair<MeshVertex*, MeshVertex*>> edges;
    PolygonEnumerateEdges(
        polygon,
        [](MeshPolygon*, MeshVertex* p, MeshVertex* q, void* user) {
            static_cast<std::vector<std::pair<MeshVertex*, MeshVertex*>>*>(user)->emplace_back(p, q);
            return 0;
        },
        &edges);
    const int maps = PolEditMapCount(s);
    for (int m = 0; m < maps; ++m) {
        VMap* map = PolEditMapAt(s, m);
        if (!map || IsContinuousOnly(map))
            continue;
        const int dim = Dim(map);
        float copy[kMaxDim];
        if (IsEdgeMap(map)) {
            for (const auto& [p, q] : edges) {
                const int i = indexOf(p), j = indexOf(q);
                MeshVertex* a = i < 0 ? nullptr : sourceAt(i);
                MeshVertex* b = j < 0 ? nullptr : sourceAt(j);
                if (!a || !b)
                    continue;
                if (const float* v = VMapEGet(map, a, b)) {
                    memcpy(copy, v, dim * sizeof(float));
                    VMapESet(map, p, q, copy);
                }
                if (const float* v = VMapEGet(map, b, a)) {
                    memcpy(copy, v, dim * sizeof(float));
                    VMapESet(map, q, p, copy);
                }
            }
            continue;
        }
        for (int k = 0; k < sn; ++k) {
            int target = k;
            if (reversed && n > 2)
                target = keepsFirst ? (n - k) % n : n - 1 - k;
            if (target < 0 || target >= n)
                continue;
            if (const float* v = VMapPGet(map, source->vertexList[k], source)) {
                memcpy(copy, v, dim * sizeof(float));
                VMapPSet(map, polygon->vertexList[target], polygon, copy);
            }
        }
    }
}

// --- Interpolation ---

void PolEditLerpVMaps(PolEdit* s, MeshVertex* vertex, MeshVertex* a, MeshVertex* b, double t)
{
    const int maps = PolEditMapCount(s);
    for (int m = 0; m < maps; ++m) {
        VMap* map = PolEditMapAt(s, m);
        if (!map)
            continue;
        const uint32_t type = VMapType(map);
        if (type == VMAP_POSITION || type == VMAP_MORPH || type == VMAP_SPOT)
            continue;
        if (IsEdgeMap(map)) {
            SplitEdgeValue(map, vertex, a, b);
            continue;
        }
        const int dim = Dim(map);
        if (dim == 0)
            continue;
        float cont[kMaxDim];
        bool hasCont = false;
        const float* va = VMapGet(map, a);
        const float* vb = VMapGet(map, b);
        if (va && vb) {
            Lerp(va, vb, t, dim, cont);
            VMapSet(map, vertex, cont);
            hasCont = true;
        } else if (ZeroWhenMissing(map)) {
            memset(cont, 0, sizeof(cont));
            VMapSet(map, vertex, cont);
            hasCont = true;
        }
        int n = 0;
        MeshPolygon** around = PolygonsAround(a, &n);
        for (int i = 0; i < n; ++i) {
            const float* pa = VMapEval(map, a, around[i]);
            const float* pb = VMapEval(map, b, around[i]);
            if (!pa || !pb)
                continue;
            float r[kMaxDim];
            Lerp(pa, pb, t, dim, r);
            if (!hasCont) {
                memcpy(cont, r, sizeof(float) * dim);
                VMapSet(map, vertex, cont);
                hasCont = true;
            } else if (!PVEditFVecEqual(r, cont, dim))
                VMapPSet(map, vertex, around[i], r);
        }
    }
}

// --- Edge splits ---

namespace {

// Reads the position through the morph (or spot) map on the top level of
// the position source, then sets the level back to the base.
void MorphedPosition(PolEdit* s, VMap* map, bool spot, const PolEditMidCallbacks& cb, MeshVertex* a, MeshVertex* b,
                     double t, double* out)
{
    VPosEntry* entry = const_cast<VPosEntry*>(VPosTop(s->vpos));
    if (spot)
        VPosSPOT(s->vpos, entry, map);
    else
        VPosMORF(s->vpos, entry, map);
    cb.pos(cb.posData, s->vpos, a, b, t, out);
    VPosBase(s->vpos, entry);
}

void StoreMorph(VMap* map, MeshVertex* vertex, bool spot, const double* morphed, const double* base)
{
    if (PVEditDVecEqual(morphed, base))
        return;
    float value[3];
    for (int k = 0; k < 3; ++k)
        value[k] = static_cast<float>(spot ? morphed[k] : morphed[k] - base[k]);
    VMapSet(map, vertex, value);
}

} // namespace

void PolEditCarryMidMaps(PolEdit* s, MeshVertex* vertex, MeshVertex* a, MeshVertex* b, double t,
                         const PolEditMidCallbacks& cb, const double* basePosition)
{
    const int maps = PolEditMapCount(s);
    for (int m = 0; m < maps; ++m) {
        VMap* map = PolEditMapAt(s, m);
        if (!map)
            continue;
        const uint32_t type = VMapType(map);
        if (type == VMAP_POSITION)
            continue;
        if (type == VMAP_MORPH || type == VMAP_SPOT) {
            double morphed[3];
            MorphedPosition(s, map, type == VMAP_SPOT, cb, a, b, t, morphed);
            StoreMorph(map, vertex, type == VMAP_SPOT, morphed, basePosition);
            continue;
        }
        if (IsEdgeMap(map)) {
            SplitEdgeValue(map, vertex, a, b);
            continue;
        }
        const int dim = Dim(map);
        if (dim == 0)
            continue;
        auto adjust = [&](MeshPolygon* polygon, float* value) {
            if (!cb.vfunc)
                return;
            VPosEntry* entry = VPosPush(s->vpos);
            VPosVMap(s->vpos, entry, map);
            cb.vfunc(cb.vfuncData, s->vpos, map, a, b, polygon, t, value);
            VPosPop(s->vpos);
        };
        if (PolEditIsBase(s, a) && PolEditIsBase(s, b)) {
            float cont[kMaxDim];
            bool hasCont = false;
            const float* va = SteadyValue(map, a);
            const float* vb = SteadyValue(map, b);
            if (va && vb) {
                float ca[kMaxDim], cbv[kMaxDim];
                memcpy(ca, va, dim * sizeof(float));
                memcpy(cbv, vb, dim * sizeof(float));
                Lerp(ca, cbv, t, dim, cont);
                VMapSet(map, vertex, cont);
                hasCont = true;
                if (cb.ival)
                    cb.ival(cb.ivalData, ca, cbv, map, nullptr);
            } else if (ZeroWhenMissing(map)) {
                memset(cont, 0, sizeof(cont));
                VMapSet(map, vertex, cont);
                hasCont = true;
            }
            int n = 0;
            MeshPolygon** around = PolygonsAround(a, &n);
            for (int i = 0; i < n; ++i) {
                MeshPolygon* polygon = around[i];
                if (!Neighbours(polygon, a, b))
                    continue;
                const float* pa = VMapEval(map, a, polygon);
                const float* pb = VMapEval(map, b, polygon);
                if (!pa || !pb)
                    continue;
                float ca[kMaxDim], cbv[kMaxDim], r[kMaxDim];
                memcpy(ca, pa, dim * sizeof(float));
                memcpy(cbv, pb, dim * sizeof(float));
                Lerp(ca, cbv, t, dim, r);
                adjust(polygon, r);
                if (!hasCont) {
                    memcpy(cont, r, dim * sizeof(float));
                    VMapSet(map, vertex, cont);
                    hasCont = true;
                    if (cb.ival)
                        cb.ival(cb.ivalData, ca, cbv, map, nullptr);
                } else if (!PVEditFVecEqual(r, cont, dim)) {
                    VMapPSet(map, vertex, polygon, r);
                    if (cb.ival)
                        cb.ival(cb.ivalData, ca, cbv, map, polygon);
                }
            }
            continue;
        }
        // An edit across mesh layers: the values for the session's polygon.
        const float* pa = VMapEval(map, a, s->polygon);
        const float* pb = VMapEval(map, b, s->polygon);
        if (pa && pb) {
            float ca[kMaxDim], cbv[kMaxDim], r[kMaxDim];
            memcpy(ca, pa, dim * sizeof(float));
            memcpy(cbv, pb, dim * sizeof(float));
            Lerp(ca, cbv, t, dim, r);
            adjust(s->polygon, r);
            VMapAssign(map, vertex, s->polygon, r);
            if (cb.ival) {
                const bool perPolygon = s->polygon && VMapPGet(map, vertex, s->polygon);
                cb.ival(cb.ivalData, ca, cbv, map, perPolygon ? s->polygon : nullptr);
            }
        } else if (ZeroWhenMissing(map)) {
            const float zero[kMaxDim] = {};
            VMapAssign(map, vertex, s->polygon, zero);
        }
    }
}

// --- Faces ---

void PolEditCarryFaceMaps(PolEdit* s, MeshVertex* vertex, MeshPolygon* polygon, const double* weights,
                          PolEditFacePosFn fn, void* data, const double* basePosition)
{
    const int n = polygon->vertexCount;
    double total = 0.0;
    for (int i = 0; i < n; ++i)
        total += weights ? weights[i] : 1.0;
    const int maps = PolEditMapCount(s);
    for (int m = 0; m < maps; ++m) {
        VMap* map = PolEditMapAt(s, m);
        if (!map)
            continue;
        const uint32_t type = VMapType(map);
        if (type == VMAP_POSITION || IsEdgeMap(map))
            continue;
        if (type == VMAP_MORPH || type == VMAP_SPOT) {
            VPosEntry* entry = const_cast<VPosEntry*>(VPosTop(s->vpos));
            if (type == VMAP_SPOT)
                VPosSPOT(s->vpos, entry, map);
            else
                VPosMORF(s->vpos, entry, map);
            double morphed[3];
            fn(data, s->vpos, polygon, weights, morphed);
            VPosBase(s->vpos, entry);
            StoreMorph(map, vertex, type == VMAP_SPOT, morphed, basePosition);
            continue;
        }
        const int dim = Dim(map);
        if (dim == 0)
            continue;
        float sum[kMaxDim] = {};
        bool complete = true;
        for (int i = 0; i < n && complete; ++i) {
            const float* v = VMapEval(map, polygon->vertexList[i], polygon);
            if (!v) {
                complete = false;
                break;
            }
            const double w = (weights ? weights[i] : 1.0) / total;
            for (int k = 0; k < dim; ++k)
                sum[k] = static_cast<float>(static_cast<double>(sum[k]) + static_cast<double>(v[k]) * w);
        }
        if (complete)
            VMapSet(map, vertex, sum);
    }
}
