// tsurf_group.cpp -- triangle groups: the list of surfaces that together form
// one shape, its bounds and box drawing buffer, ray hit tests and
// triangle enumeration over its surfaces; the "trigroup" object
// (IZtTriangleGroup) and the "tgroup" value type that stores a group in an
// item channel.
//
// Sections: Group records, Bounds and box buffer, Hit tests and
// enumeration, The "trigroup" object, The "tgroup" value type.
#include <math.h>
#include <string.h>

#include <zttrisurf.h>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "tsurf_internal.h"

namespace {

AVBuffer* s_boxEdges; // the twelve edges of every group's box, kept until the module stops

// --- Group records -------------------------------------------------------------------

// Frees what the group owns; the owning object (if any) is not touched.
void FreeGroup(TriGroup* g)
{
    for (uint32_t i = 0; i < g->surfaces.count; ++i)
        TriSurfDestroy(static_cast<TriSurf*>(g->surfaces.items[i]));
    OrdFree(&g->surfaces);
    AVBDestroy(g->boxBuffer);
    FreeHeap(g, sizeof(TriGroup));
}

// --- Bounds and box buffer -----------------------------------------------------------

// The bounds over every surface with vertices, computed again whenever a
// surface was added, resized or had vertices written since the last time.
void Refresh(TriGroup* g)
{
    uint64_t changes = 0;
    for (uint32_t i = 0; i < g->surfaces.count; ++i)
        changes += static_cast<TriSurf*>(g->surfaces.items[i])->changes;
    if (g->boundCount == g->surfaces.count && g->boundChanges == changes)
        return;
    memset(&g->bounds, 0, sizeof(BBox));
    g->boundedVrts = 0;
    for (uint32_t i = 0; i < g->surfaces.count; ++i) {
        auto* s = static_cast<TriSurf*>(g->surfaces.items[i]);
        if (s->numVrts <= 0)
            continue;
        const BBox* b = TriSurfBound(s);
        if (g->boundedVrts == 0)
            BBoxCopy(&g->bounds, b);
        else
            BBoxUnifon(&g->bounds, b);
        g->boundedVrts += s->numVrts;
    }
    BBoxSetExtent(&g->bounds);
    g->boundCount = g->surfaces.count;
    g->boundChanges = changes;
    if (g->boxBuffer)
        BBoxVertexAVB(&g->bounds, g->boxBuffer, TRISURF_AVB_DISPLAY);
}

// --- Hit tests and enumeration -------------------------------------------------------

int HitTest(TriGroup* g, int cull, int forward, const double* origin, const double* direction, TriSurf** surface,
            int32_t* triangle, double* distance, double* u, double* v, double* normal, TriGroupFilterFn filter,
            void* data)
{
    TriSurf* best = nullptr;
    int32_t bt = 0;
    double bd = 0.0, bu = 0.0, bv = 0.0, bn[3] = {0.0, 0.0, 0.0};
    for (uint32_t i = 0; i < g->surfaces.count; ++i) {
        auto* s = static_cast<TriSurf*>(g->surfaces.items[i]);
        if (filter && !filter(data, s))
            continue;
        int32_t t = 0;
        double d = 0.0, su = 0.0, sv = 0.0, n[3];
        if (!TriSurfHitTestByRay(s, cull, forward, origin, direction, &t, &d, &su, &sv, n))
            continue;
        if (best && !(fabs(d) < fabs(bd)))
            continue;
        best = s;
        bt = t;
        bd = d;
        bu = su;
        bv = sv;
        memcpy(bn, n, sizeof(bn));
    }
    if (!best)
        return 0;
    if (surface)
        *surface = best;
    if (triangle)
        *triangle = bt;
    if (distance)
        *distance = bd;
    if (u)
        *u = bu;
    if (v)
        *v = bv;
    if (normal)
        memcpy(normal, bn, sizeof(bn));
    return 1;
}

struct EnumWalk
{
    TriSurf* surface;
    TriGroupBoxTestFn test;
    TriGroupTriangleFn fn;
    void* data;
};

int EnumBox(void* user, const float* min, const float* max)
{
    auto* w = static_cast<EnumWalk*>(user);
    return w->test(w->data, min, max);
}

int EnumVisit(void* user, void* element)
{
    auto* w = static_cast<EnumWalk*>(user);
    TriSurf* s = w->surface;
    const int32_t index = static_cast<TriElement*>(element)->index;
    const int32_t* t = TriSurfInts(s->triangles) + static_cast<ptrdiff_t>(index) * 3;
    if (!TriSurfTriangleValid(s, t))
        return 0;
    const float* p = TriSurfFloats(TriSurfVec(s, 0)->data);
    return w->fn(w->data, s, index, p + 3 * t[0], p + 3 * t[1], p + 3 * t[2]);
}

// --- The "trigroup" object -------------------------------------------------------------

TriGroup* GroupOf(void* self)
{
    return static_cast<TriGroup*>(XObjectPtr(self));
}

// An owned group goes with the last release of its object; an object made
// over a group without one owns nothing.
void GroupReference(void* data, int flag)
{
    auto* g = static_cast<TriGroup*>(data);
    if (flag == 0 && g && g->object)
        FreeGroup(g);
}

ZTresult AddSurface(void* self, void** surface) noexcept
{
    if (surface)
        *surface = nullptr;
    return CkptBoundary([&] {
        TriSurf* s = TriGroupAddSurf(GroupOf(self));
        if (surface)
            *surface = TriSurfToExport(s);
    });
}

ZTresult SurfaceByIndex(void* self, uint32_t index, void** surface) noexcept
{
    TriGroup* g = GroupOf(self);
    if (surface)
        *surface = nullptr;
    if (index >= g->surfaces.count)
        return ZTe_OUTOFBOUNDS;
    if (surface)
        *surface = TriSurfToExport(static_cast<TriSurf*>(g->surfaces.items[index]));
    return ZTe_OK;
}

IZtTriangleGroupTable s_group = {nullptr, nullptr, nullptr, AddSurface, SurfaceByIndex};

// --- The "tgroup" value type -------------------------------------------------------------
//
// A value is one word: a reference to a "trigroup" object. Copies share the
// group.

void* ValueAlloc(ExoType*)
{
    return CkptInner<void*>(nullptr, [&] {
        auto** word = static_cast<void**>(StdAlloc(sizeof(void*)));
        CkptArm2PS(0, StdFreeArm, word, sizeof(void*));
        TriGroup* g = TriGroupCreate();
        CkptArm1(0, [](void* group) { TriGroupDestroy(static_cast<TriGroup*>(group)); }, g);
        void* object = XObjectAllocate(TGROUP_OBJECT, g, GUIDLookup(ZT_GUID_TRIANGLEGROUP));
        g->object = object;
        *word = object;
        return static_cast<void*>(word);
    });
}

void ValueFree(ExoType*, void* value)
{
    if (!value)
        return;
    auto** word = static_cast<void**>(value);
    if (*word)
        XObjectRelease(*word);
    FreeHeap(word, sizeof(void*));
}

intptr_t ValueQuery(ExoType*, void* value, int32_t op, void*)
{
    void* object = value ? *static_cast<void**>(value) : nullptr;
    if (!object)
        return 0;
    if (op == EXOOP_RAW)
        return reinterpret_cast<intptr_t>(XObjectPtr(object));
    if (op == EXOOP_OBJECT)
        return reinterpret_cast<intptr_t>(XObjectAddRef(object));
    return 0;
}

intptr_t ValueModify(ExoType*, void* value, int32_t op, void* arg)
{
    auto** word = static_cast<void**>(value);
    if (op != EXOOP_COPY && op != EXOOP_RAW)
        return -1;
    if (!word || !arg)
        return 0;
    void* object = nullptr;
    if (op == EXOOP_COPY) {
        object = *static_cast<void**>(arg);
        if (object)
            XObjectAddRef(object);
    } else {
        object = CkptGuard<void*>(nullptr, [&] { return TriGroupToExport(static_cast<TriGroup*>(arg)); });
        if (!object)
            return 0;
    }
    if (*word)
        XObjectRelease(*word);
    *word = object;
    return 1;
}

ExoType s_valueType = {"tgroup", 0, sizeof(void*), ValueAlloc, ValueFree, ValueQuery, ValueModify};

} // namespace

// --- Module definitions --------------------------------------------------------------------

void TriGroupDefineObject(void)
{
    if (XCOMSetPacket(TGROUP_OBJECT, 0, nullptr, nullptr))
        return;
    if (!XCOMDefineObject(TGROUP_OBJECT, GroupReference)
        || !XCOMAddInterface(TGROUP_OBJECT, GUIDLookup(ZT_GUID_TRIANGLEGROUP), &s_group))
        CkptRecover(ZTe_FAILED);
}

void TriGroupDefineValueType(void)
{
    // Defined once per life of the value types.
    if (s_valueType.code && ExoTypeLookup(s_valueType.code, nullptr) == &s_valueType)
        return;
    if (!ExoTypeDefine(&s_valueType))
        CkptRecover(ZTe_FAILED);
}

void TriGroupFreeBoxEdges(void)
{
    AVBDestroy(s_boxEdges);
    s_boxEdges = nullptr;
}

// --- Exported functions ----------------------------------------------------------------------

extern "C" {

TriGroup* TriGroupCreate(void)
{
    return static_cast<TriGroup*>(StdAlloc(sizeof(TriGroup)));
}

void TriGroupDestroy(TriGroup* g)
{
    if (g)
        FreeGroup(g);
}

void* TriGroupToExport(TriGroup* g)
{
    if (g->object)
        return XObjectAddRef(g->object);
    return XObjectAllocate(TGROUP_OBJECT, g, GUIDLookup(ZT_GUID_TRIANGLEGROUP));
}

TriSurf* TriGroupAddSurf(TriGroup* g)
{
    return CkptInner<TriSurf*>(nullptr, [&] {
        OrdSetMax(&g->surfaces, g->surfaces.count + 1);
        TriSurf* s = TriSurfCreate();
        OrdAppend(&g->surfaces, s);
        return s;
    });
}

int32_t TriGroupCount(TriGroup* g)
{
    return static_cast<int32_t>(g->surfaces.count);
}

TriSurf* TriGroupByIndex(TriGroup* g, int32_t index)
{
    return static_cast<TriSurf*>(g->surfaces.items[index]);
}

int32_t TriGroupBound(TriGroup* g, BBox* box)
{
    Refresh(g);
    if (box)
        *box = g->bounds;
    return g->boundedVrts;
}

AVBuffer* TriGroupBoxAVB(TriGroup* g, AVBuffer** edges)
{
    return CkptInner<AVBuffer*>(nullptr, [&] {
        if (edges) {
            if (!s_boxEdges)
                s_boxEdges = BBoxEdgeAVB(TRISURF_AVB_DISPLAY);
            *edges = s_boxEdges;
        }
        Refresh(g);
        if (!g->boxBuffer)
            g->boxBuffer = BBoxVertexAVB(&g->bounds, nullptr, TRISURF_AVB_DISPLAY);
        return g->boxBuffer;
    });
}

TriGroup* TriGroupFromItem(CineItem* item, CineAction* action)
{
    return static_cast<TriGroup*>(CineActionValueCust(action, item, TRISURF_CHAN_SURF));
}

TriGroup* TriGroupFromEval(CineItem* item, CineEval* evaluation)
{
    auto** word = static_cast<void**>(CineEvalChannelVal(evaluation, item, TRISURF_CHAN_SURF));
    return word && *word ? static_cast<TriGroup*>(XObjectPtr(*word)) : nullptr;
}

int TriGroupHitTestByRay(TriGroup* g, int cull, int forward, const double* origin, const double* direction,
                         TriSurf** surface, int32_t* triangle, double* distance, double* u, double* v, double* normal)
{
    return HitTest(g, cull, forward, origin, direction, surface, triangle, distance, u, v, normal, nullptr,
                   nullptr);
}

int TriGroupHitTestByRayF(TriGroup* g, int cull, int forward, const double* origin, const double* direction,
                          TriSurf** surface, int32_t* triangle, double* distance, double* u, double* v,
                          double* normal, TriGroupFilterFn filter, void* data)
{
    return HitTest(g, cull, forward, origin, direction, surface, triangle, distance, u, v, normal, filter, data);
}

int TriGroupEnumerate(TriGroup* g, TriGroupBoxTestFn test, TriGroupTriangleFn fn, void* data)
{
    for (uint32_t i = 0; i < g->surfaces.count; ++i) {
        EnumWalk w = {static_cast<TriSurf*>(g->surfaces.items[i]), test, fn, data};
        BoxTree* tree = TriSurfTree(w.surface);
        if (!tree)
            return 0;
        if (const int r = BoxTreeEnumerate(tree, &w, test ? EnumBox : nullptr, EnumVisit))
            return r;
    }
    return 0;
}

} // extern "C"
