// pvedit_create.cpp -- vertices and polygons made through an edit session:
// new, lone and copied vertices, mid vertices on an edge and face vertices
// inside a polygon (with their map values carried), transformed vertices
// and transformed copies, and polygons from vertex lists (corner-corrected,
// quads, copies, renewed vertex lists).
//
// Sections: Vertices, Mid vertices, Face vertices, Transforms, Polygons
#include <cmath>
#include <cstring>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include <quillon/poly.h>
#include <quillon/pvmathedgegeom.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>

#include "pvedit_internal.h"

namespace {

constexpr int kMaxDim = 32;

void PopArm(void* vpos)
{
    VPosPop(static_cast<VPos*>(vpos));
}

// Pushes a level on the session's position source for the rest of the
// enclosing frame (popped on every way out).
VPosEntry* PushLevel(PolEdit* s)
{
    VPosEntry* entry = VPosPush(s->vpos);
    CkptArm1(1, PopArm, s->vpos);
    return entry;
}

void DefaultMidPos(void*, VPos* vpos, MeshVertex* a, MeshVertex* b, double t, double* out)
{
    double pa[3], pb[3];
    VPosPosition(vpos, a, pa);
    VPosPosition(vpos, b, pb);
    for (int k = 0; k < 3; ++k)
        out[k] = pa[k] + (pb[k] - pa[k]) * t;
}

void DefaultFacePos(void* data, VPos* vpos, MeshPolygon* polygon, const double* weights, double* out)
{
    const double scale = *static_cast<const double*>(data);
    out[0] = out[1] = out[2] = 0.0;
    for (int i = 0; i < polygon->vertexCount; ++i) {
        double p[3];
        VPosPosition(vpos, polygon->vertexList[i], p);
        const double w = (weights ? weights[i] : 1.0) * scale;
        for (int k = 0; k < 3; ++k)
            out[k] += w * p[k];
    }
}

bool Skipped(VMap* map)
{
    return VMapType(map) == VMAP_POSITION || (VMapFlags(map) & VMAP_EDGE);
}

// Each map of the session (reporting an index that gives none).
template <class Fn>
void ForEachCarriedMap(PolEdit* s, Fn&& fn)
{
    const int n = PolEditMapCount(s);
    for (int i = 0; i < n; ++i) {
        VMap* map = PolEditMapAt(s, i);
        if (!map) {
            DBfail(PVEDIT_SOURCE, __LINE__, "VMapByIndex failed!", nullptr);
            continue;
        }
        if (!Skipped(map))
            fn(map);
    }
}

MeshVertex* Mid(PolEdit* s, MeshVertex* existing, MeshVertex* a, MeshVertex* b, double t,
                PolEditMidCallbacks cb)
{
    if (!cb.pos)
        cb.pos = DefaultMidPos;
    return CkptInner<MeshVertex*>(nullptr, [&]() -> MeshVertex* {
        PushLevel(s);
        double p[3];
        cb.pos(cb.posData, s->vpos, a, b, t, p);
        MeshVertex* v = existing;
        if (v)
            MeshVertexSet(v->head.mesh, v, p);
        else
            v = PolEditVertexAt(s, p, nullptr);
        if (!v)
            return nullptr;
        PolEditVMapValidate(s);
        PolEditCarryMidMaps(s, v, a, b, t, cb, p);
        return v;
    });
}

} // namespace

// --- Vertices ---

MeshVertex* PolEditNewLoneVertex(PolEdit* s, const double* position)
{
    MeshVertex* v = MeshNewVertex(s->mesh, position);
    if (v)
        MeshMarkVertex(v, PVEDIT_MARK_NEW);
    return v;
}

MeshVertex* PolEditNewVertex(PolEdit* s, const double* position)
{
    return PolEditVertexAt(s, position, nullptr);
}

MeshVertex* PolEditCopyVertex(PolEdit* s, MeshVertex* source, const double* position)
{
    PolEditVMapValidate(s);
    bool merged = false;
    MeshVertex* v = PolEditVertexAt(s, position, &merged);
    if (!v || merged)
        return v;
    ForEachCarriedMap(s, [&](VMap* map) {
        if (const float* value = VMapGet(map, source)) {
            float copy[kMaxDim];
            memcpy(copy, value, sizeof(float) * VMapDimension(map));
            VMapSet(map, v, copy);
        }
    });
    return v;
}

MeshVertex* PolEditCopyVrtOfPol(PolEdit* s, MeshVertex* source, MeshPolygon* polygon, const double* position)
{
    PolEditVMapValidate(s);
    bool merged = false;
    MeshVertex* v = PolEditVertexAt(s, position, &merged);
    if (!v || merged)
        return v;
    int around = 0;
    MeshPolygon** polygons = nullptr;
    if (!polygon && s->base)
        if (MeshIC* ic = MeshICValidate(s->base))
            polygons = MeshICPolygonList(ic, source, &around);
    ForEachCarriedMap(s, [&](VMap* map) {
        float copy[kMaxDim];
        const size_t bytes = sizeof(float) * VMapDimension(map);
        if (polygon) {
            if (const float* value = VMapEval(map, source, polygon)) {
                memcpy(copy, value, bytes);
                VMapAssign(map, v, polygon, copy);
            }
            return;
        }
        if (const float* value = VMapGet(map, source); value && !VMapGet(map, v)) {
            memcpy(copy, value, bytes);
            VMapSet(map, v, copy);
        }
        for (int i = 0; i < around; ++i)
            if (const float* value = VMapPGet(map, source, polygons[i])) {
                memcpy(copy, value, bytes);
                VMapPSet(map, v, polygons[i], copy);
            }
    });
    return v;
}

// --- Mid vertices ---

void PolEditSetMidVertex(PolEdit* s, MeshVertex* vertex, MeshVertex* a, MeshVertex* b, double t,
                         PolEditMidPosFn fn, void* data)
{
    Mid(s, vertex, a, b, t, PolEditMidCallbacks{fn, data, nullptr, nullptr, nullptr, nullptr});
}

MeshVertex* PolEditAddMidVertex(PolEdit* s, MeshVertex* a, MeshVertex* b, double t, PolEditMidPosFn fn,
                                void* data)
{
    return Mid(s, nullptr, a, b, t, PolEditMidCallbacks{fn, data, nullptr, nullptr, nullptr, nullptr});
}

MeshVertex* PolEditAddMidVertexIVal(PolEdit* s, MeshVertex* a, MeshVertex* b, double t, PolEditMidPosFn fn,
                                    void* data, PolEditIValFn ival, void* ivalData)
{
    return Mid(s, nullptr, a, b, t, PolEditMidCallbacks{fn, data, ival, ivalData, nullptr, nullptr});
}

MeshVertex* PolEditAddMidVertexVFunc(PolEdit* s, MeshVertex* a, MeshVertex* b, double t, PolEditMidPosFn fn,
                                     void* data, PolEditVFunc vfunc, void* vfuncData)
{
    return Mid(s, nullptr, a, b, t, PolEditMidCallbacks{fn, data, nullptr, nullptr, vfunc, vfuncData});
}

// --- Face vertices ---

MeshVertex* PolEditFaceVertex(PolEdit* s, MeshPolygon* polygon, const double* weights, PolEditFacePosFn fn,
                              void* data)
{
    const int n = polygon->vertexCount;
    double total = 0.0;
    for (int i = 0; i < n; ++i)
        total += weights ? weights[i] : 1.0;
    // Weights that sum to nothing cannot place the vertex: take them as equal.
    if (weights && !(std::fabs(total) > 0.0)) {
        weights = nullptr;
        total = n;
    }
    double scale = total != 0.0 ? 1.0 / total : 0.0;
    if (!fn) {
        fn = DefaultFacePos;
        data = &scale;
    }
    return CkptInner<MeshVertex*>(nullptr, [&]() -> MeshVertex* {
        PushLevel(s);
        double p[3];
        fn(data, s->vpos, polygon, weights, p);
        MeshVertex* v = PolEditVertexAt(s, p, nullptr);
        if (!v || total == 0.0)
            return v;
        PolEditVMapValidate(s);
        PolEditCarryFaceMaps(s, v, polygon, weights, fn, data, p);
        return v;
    });
}

MeshVertex* PolEditAddFaceVertex(PolEdit* s, MeshPolygon* polygon, const double* weights, PolEditFacePosFn fn,
                                 void* data)
{
    return PolEditFaceVertex(s, polygon, weights, fn, data);
}

// --- Transforms ---

void PolEditNewXfrmPosVFunc(PolEdit* s, MeshVertex* vertex, PolEditXfrmFn fn, void* data, PolEditXfrmValueFn value,
                            PolEditXfrmValueFn store, void* valueData)
{
    if (!fn)
        return;
    CkptInnerVoid([&] {
        VPosEntry* entry = PushLevel(s);
        Mesh* mesh = vertex->head.mesh;
        float t[3], p[3];
        VPosPositionF(s->vpos, vertex, t);
        fn(data, s->vpos, vertex, t);
        VPosPositionF(s->vpos, vertex, p);
        PolEditVMapValidate(s);
        const int n = PolEditMapCount(s);
        for (int i = 0; i < n; ++i) {
            VMap* map = PolEditMapAt(s, i);
            if (!map)
                continue;
            const uint32_t type = VMapType(map);
            if (type == VMAP_MORPH) {
                VPosMORF(s->vpos, entry, map);
                float m[3], mm[3];
                VPosPositionF(s->vpos, vertex, m);
                memcpy(mm, m, sizeof(m));
                fn(data, s->vpos, vertex, mm);
                VPosBase(s->vpos, entry);
                const float before[3] = {m[0] - p[0], m[1] - p[1], m[2] - p[2]};
                const float after[3] = {mm[0] - t[0], mm[1] - t[1], mm[2] - t[2]};
                if (!PVEditFVecEqual(before, after, 3))
                    VMapSet(map, vertex, after);
            } else if (type == VMAP_SPOT) {
                VPosSPOT(s->vpos, entry, map);
                float m[3];
                VPosPositionF(s->vpos, vertex, m);
                fn(data, s->vpos, vertex, m);
                VPosBase(s->vpos, entry);
                if (!PVEditFVecEqual(m, t, 3))
                    VMapSet(map, vertex, m);
            }
        }
        if (!PVEditFVecEqual(t, p, 3))
            MeshVertexSetF(mesh, vertex, t);
        if (!value)
            return;
        for (int i = 0; i < n; ++i) {
            VMap* map = PolEditMapAt(s, i);
            if (!map)
                continue;
            const uint32_t type = VMapType(map);
            if (type == VMAP_MORPH || type == VMAP_POSITION || type == VMAP_SPOT || (VMapFlags(map) & VMAP_EDGE))
                continue;
            const int dim = VMapDimension(map) > kMaxDim ? kMaxDim : VMapDimension(map);
            VPosVMap(s->vpos, entry, map);
            auto pass = [&](MeshPolygon* polygon, const float* old) {
                float copy[kMaxDim];
                memcpy(copy, old, sizeof(float) * dim);
                value(valueData, s->vpos, map, vertex, polygon, copy);
                if (PVEditFVecEqual(copy, old, dim))
                    return;
                if (store)
                    store(valueData, s->vpos, map, vertex, polygon, copy);
                else if (polygon)
                    VMapPSet(map, vertex, polygon, copy);
                else
                    VMapSet(map, vertex, copy);
            };
            if (!(VMapFlags(map) & VMAP_CONTINUOUS)) {
                int count = 0;
                MeshIC* ic = MeshICValidate(mesh);
                MeshPolygon** around = ic ? MeshICPolygonList(ic, vertex, &count) : nullptr;
                for (int k = 0; k < count; ++k)
                    if (const float* old = VMapPGet(map, vertex, around[k]))
                        pass(around[k], old);
            }
            if (const float* old = VMapGet(map, vertex))
                pass(nullptr, old);
            VPosBase(s->vpos, entry);
        }
    });
}

void PolEditNewXfrmPos(PolEdit* s, MeshVertex* vertex, PolEditXfrmFn fn, void* data)
{
    PolEditNewXfrmPosVFunc(s, vertex, fn, data, nullptr, nullptr, nullptr);
}

MeshVertex* PolEditAddXfrmVertex(PolEdit* s, MeshVertex* vertex, PolEditXfrmFn fn, void* data, int weld,
                                 double tolerance)
{
    auto transformed = [&](float* p, float* t) {
        CkptInnerVoid([&] {
            PushLevel(s);
            VPosPositionF(s->vpos, vertex, p);
            memcpy(t, p, 3 * sizeof(float));
            if (fn)
                fn(data, s->vpos, vertex, t);
        });
    };
    float p[3], t[3];
    if (weld && fn) {
        transformed(p, t);
        bool close = true;
        for (int k = 0; k < 3; ++k)
            if (tolerance > 0.0 ? !(std::fabs(static_cast<double>(t[k]) - p[k]) < tolerance) : FCompare(t[k], p[k]))
                close = false;
        if (close) {
            const float mid[3] = {(p[0] + t[0]) * 0.5f, (p[1] + t[1]) * 0.5f, (p[2] + t[2]) * 0.5f};
            MeshVertexSetF(vertex->head.mesh, vertex, mid);
            return vertex;
        }
    }
    if (s->searchMode) {
        transformed(p, t);
        if (MeshVertex* found = PolEditFindVertex(s, t))
            return found;
    }
    float from[3];
    PolEditBasePosF(s, vertex, from);
    const double at[3] = {from[0], from[1], from[2]};
    MeshVertex* v = MeshNewVertex(s->mesh, at);
    if (!v)
        return nullptr;
    MeshMarkVertex(v, PVEDIT_MARK_NEW);
    PolEditVMapValidate(s);
    VMapMerge(v, vertex);
    PolEditNewXfrmPos(s, v, fn, data);
    PolEditAdopt(s, v);
    return v;
}

// --- Polygons ---

namespace {

MeshVertex** TempList(int count)
{
    auto** list = static_cast<MeshVertex**>(StdAlloc(sizeof(MeshVertex*) * (count > 0 ? count : 1)));
    CkptArm2PS(1, FreeHeap, list, sizeof(MeshVertex*) * (count > 0 ? count : 1));
    return list;
}

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

MeshPolygon* PolEditMakePolygon(PolEdit* s, MeshPolygon* prototype, int count, MeshVertex** list, int flip)
{
    return CkptInner<MeshPolygon*>(nullptr, [&]() -> MeshPolygon* {
        double normal[3];
        if (count < 4 || !prototype || !prototype->type || PolyTypeGetID(prototype->type) != POLY_FACE
            || !PolygonGetNormal(prototype, normal, nullptr))
            return PolEditNewPolygon(s, prototype, count, list, flip);
        double corner[3];
        if (TriangleNormal(corner, list[0], list[1], list[count - 1]) && Dot(corner, normal) > 0.0)
            return PolEditNewPolygon(s, prototype, count, list, flip);
        for (int i = 1; i < count; ++i) {
            if (!TriangleNormal(corner, list[i], list[(i + 1) % count], list[i - 1]) || Dot(corner, normal) < 0.0)
                continue;
            MeshVertex** rotated = TempList(count);
            for (int k = 0; k < count; ++k)
                rotated[k] = list[(i + k) % count];
            return PolEditNewPolygon(s, prototype, count, rotated, flip);
        }
        return PolEditNewPolygon(s, prototype, count, list, flip);
    });
}

MeshPolygon* PolEditNewQuad(PolEdit* s, MeshPolygon* prototype, MeshVertex* a, MeshVertex* b, MeshVertex* c,
                            MeshVertex* d)
{
    MeshVertex* in[4] = {a, b, c, d};
    MeshVertex* list[4];
    int count = 0;
    for (MeshVertex* v : in) {
        if (!v || (count && (v == list[count - 1] || v == list[0])))
            continue;
        list[count++] = v;
    }
    if (!count)
        return nullptr;
    return PolEditNewPolygon(s, prototype, count, list, 0);
}

MeshPolygon* PolEditCopyPolygon(PolEdit* s, Mesh* source, MeshPolygon* polygon, int flip)
{
    return CkptInner<MeshPolygon*>(nullptr, [&]() -> MeshPolygon* {
        const int count = polygon->vertexCount;
        MeshVertex** list = TempList(count);
        for (int i = 0; i < count; ++i) {
            double p[3];
            MeshVertexPos(source, polygon->vertexList[i], p);
            list[i] = PolEditNewVertex(s, p);
        }
        return PolEditNewPolygon(s, polygon, count, list, flip);
    });
}

MeshPolygon* PolEditRenewVList(PolEdit* s, MeshPolygon* polygon, MeshVertex** list, int count, int reverse)
{
    if (count < 0 || count > MESH_MAX_POLYGON_VERTICES)
        return nullptr;
    MeshPolygon* local = MeshEditPolygon(s->mesh, polygon);
    if (!local)
        return nullptr;
    if (local->vertexCount != count) {
        MeshVertex** fresh = MeshAllocVList(count);
        MeshFreeVList(local->vertexList, local->vertexCount);
        local->vertexList = fresh;
        local->vertexCount = static_cast<uint16_t>(count);
    }
    for (int k = 0; k < count; ++k)
        local->vertexList[k] = reverse ? list[(count - k) % count] : list[k];
    return local;
}
