// tsurf_render.cpp -- render elements of "triSurf" items: one element per
// mesh bin of an item's surfaces ("tsurf.element", tableau surface and
// instance) kept in a per-tableau cache of render records, the item's
// tableau source (elements and instances), and the one-surface element of
// a bin object ("tsurf.surfElement").
//
// Sections: records, element interfaces, sampling, building, module.
#include <string.h>

#include <ztsurface.h>

#include <sollum/btree.h>
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>
#include <sollum/xtra.h>

#include <quillon/meshvmap.h>
#include <quillon/tblx.h>
#include <quillon/xfrm.h>

#include "tsurf_internal.h"
#include "tsurf_render_internal.h"

namespace {

// --- records --------------------------------------------------------------------------

constexpr const char* kElementObject = "tsurf.element";
constexpr const char* kSurfElementObject = "tsurf.surfElement";
constexpr uint32_t kTXUV = 0x54585556u;
constexpr uint32_t kNORM = 0x4e4f524du;
constexpr int32_t kChanDissolve = 20;

struct RenderRecord;

// A vector the element's surfaces hold (entry 0 stands for the positions).
struct ElementVector
{
    uint32_t type;
    char* name;
};

struct RenderElement
{
    RenderRecord* record; // null for a one-surface element
    MeshBin* bin;
    OrdArray surfaces; // TriSurf*
    OrdArray vectors;  // ElementVector*, entry 0 null
    void* vertex;      // IZtTableauVertex, one reference, or null
    int32_t segmentKind;
    int32_t fur;
    int32_t furLayer;
    void* object; // the element's object (not held)
};

struct RenderRecord
{
    TxCon* context;
    CineItem* item;
    OrdArray elements; // RenderElement*, sorted by (bin, fur, layer)
    double startMatrix[9];
    double endMatrix[9];
    double startPosition[3];
    double endPosition[3];
    float dissolve;
};

// The per-tableau cache: item -> render record.
struct RenderCache
{
    Tableau* tableau;
    LMap* records;
};

XtraSlot* s_slot;
const ZtGUID* s_vertexGuid;
const ZtGUID* s_soupGuid;

void Release(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

void ElementFree(void* data)
{
    auto* e = static_cast<RenderElement*>(data);
    if (e->record)
        OrdRemoveElt(&e->record->elements, e);
    OrdFree(&e->surfaces);
    for (uint32_t i = 0; i < e->vectors.count; ++i) {
        auto* v = static_cast<ElementVector*>(e->vectors.items[i]);
        if (v) {
            StringFree(v->name);
            FreeHeap(v, sizeof(ElementVector));
        }
    }
    OrdFree(&e->vectors);
    Release(e->vertex);
    FreeHeap(e, sizeof(RenderElement));
}

void RecordFree(void* value, void*)
{
    auto* r = static_cast<RenderRecord*>(value);
    for (uint32_t i = 0; i < r->elements.count; ++i)
        static_cast<RenderElement*>(r->elements.items[i])->record = nullptr;
    OrdFree(&r->elements);
    FreeHeap(r, sizeof(RenderRecord));
}

void OnTableauEvent(void* user, void*, uint32_t code, void* data)
{
    if (code == TABLEAU_EVENT_DROPKIND && data && *static_cast<const int*>(data) == 0)
        LMapClear(static_cast<RenderCache*>(user)->records);
}

void CacheFree(void* value, void*)
{
    auto* cache = static_cast<RenderCache*>(value);
    LMapClear(cache->records);
    PortDetach(TableauEventPort(cache->tableau), cache);
    LMapDestroy(cache->records);
    FreeHeap(cache, sizeof(RenderCache));
}

RenderCache* CacheOf(Tableau* tableau)
{
    auto* cache = static_cast<RenderCache*>(XtraGet(s_slot, tableau));
    if (cache)
        return cache;
    return CkptInner<RenderCache*>(nullptr, [&] {
        auto* c = static_cast<RenderCache*>(StdAlloc(sizeof(RenderCache)));
        CkptArm2PS(0, StdFreeArm, c, sizeof(RenderCache));
        c->tableau = tableau;
        c->records = LMapCreate(16);
        CkptArm1(0, [](void* m) { LMapDestroy(static_cast<LMap*>(m)); }, c->records);
        LMapSetFree(c->records, RecordFree, nullptr);
        if (!PortAttach(TableauEventPort(tableau), c, OnTableauEvent))
            CkptRecover(ZTe_OUTOFMEMORY);
        XtraSet(s_slot, tableau, c);
        return c;
    });
}

RenderElement* ElementOf(void* self)
{
    return static_cast<RenderElement*>(XObjectPtr(self));
}

// Does the element hold a vector of this type and name?
bool HasVector(const RenderElement* e, uint32_t type, const char* name)
{
    for (uint32_t i = 1; i < e->vectors.count; ++i) {
        auto* v = static_cast<ElementVector*>(e->vectors.items[i]);
        if (v->type == type && strcmp(v->name ? v->name : "", name ? name : "") == 0)
            return true;
    }
    return false;
}

// Appends the surface and the vectors 1 onward it has that the element lacks.
void AddSurface(RenderElement* e, TriSurf* surface)
{
    CkptInnerVoid([&] {
    if (!OrdAppend(&e->surfaces, surface))
        CkptRecover(ZTe_OUTOFMEMORY);
    for (int32_t i = 1; i < TriSurfNumVectors(surface); ++i) {
        const uint32_t type = TriSurfVecType(surface, i);
        const char* name = TriSurfVecName(surface, i);
        if (HasVector(e, type, name))
            continue;
        auto* v = static_cast<ElementVector*>(StdAlloc(sizeof(ElementVector)));
        CkptArm2PS(0, StdFreeArm, v, sizeof(ElementVector));
        v->type = type;
        v->name = name ? StringCopy(name) : nullptr;
        if (!OrdAppend(&e->vectors, v)) {
            StringFree(v->name);
            CkptRecover(ZTe_OUTOFMEMORY);
        }
    }
    });
}

// A new element record with its empty first vector entry; freed on a
// failure until its object owns it (owned set).
struct NewElementHold
{
    RenderElement* element;
    bool owned;
};

void FreeUnowned(void* p)
{
    auto* hold = static_cast<NewElementHold*>(p);
    if (hold->element && !hold->owned)
        ElementFree(hold->element);
}

RenderElement* NewElement(NewElementHold* hold, RenderRecord* record, MeshBin* bin, int32_t kind)
{
    auto* e = static_cast<RenderElement*>(StdAlloc(sizeof(RenderElement)));
    hold->element = e;
    CkptArm1(0, FreeUnowned, hold);
    e->record = record;
    e->bin = bin;
    e->segmentKind = kind;
    if (!OrdAppend(&e->vectors, nullptr))
        CkptRecover(ZTe_OUTOFMEMORY);
    return e;
}

// --- element interfaces ------------------------------------------------------------------

// Does a vector of the element count as a feature of this type?
bool Matches(uint32_t featureType, const ElementVector* v)
{
    return v->type == featureType || (featureType == TABLEAU_FEATURE_DPDU && v->type == kTXUV);
}

ZTresult Elt_Bound(void* self, float* box) noexcept
{
    return CkptBoundary([&] {
        RenderElement* e = ElementOf(self);
        bool any = false;
        for (int i = 0; i < 6; ++i)
            box[i] = 0.0f;
        for (uint32_t s = 0; s < e->surfaces.count; ++s) {
            auto* surface = static_cast<TriSurf*>(e->surfaces.items[s]);
            if (TriSurfNumVrts(surface) == 0)
                continue;
            const BBox* b = TriSurfBound(surface);
            for (int k = 0; k < 3; ++k) {
                const float lo = static_cast<float>(b->min[k]);
                const float hi = static_cast<float>(b->max[k]);
                box[k] = any ? (lo < box[k] ? lo : box[k]) : lo;
                box[k + 3] = any ? (hi > box[k + 3] ? hi : box[k + 3]) : hi;
            }
            any = true;
        }
    });
}

uint32_t Elt_CountFeatures(void* self, uint32_t type) noexcept
{
    if (type == TABLEAU_FEATURE_VRT)
        return 4;
    const RenderElement* e = ElementOf(self);
    uint32_t n = 0;
    for (uint32_t i = 1; i < e->vectors.count; ++i)
        n += Matches(type, static_cast<ElementVector*>(e->vectors.items[i])) ? 1 : 0;
    return n;
}

ZTresult Elt_FeatureName(void* self, uint32_t type, uint32_t index, const char** name) noexcept
{
    static const char* const kStandard[4] = {"pos", "opos", "vel", "norm"};
    if (type == TABLEAU_FEATURE_VRT) {
        if (index >= 4)
            return ZTe_OUTOFBOUNDS;
        *name = kStandard[index];
        return ZTe_OK;
    }
    const RenderElement* e = ElementOf(self);
    uint32_t n = 0;
    for (uint32_t i = 1; i < e->vectors.count; ++i) {
        auto* v = static_cast<ElementVector*>(e->vectors.items[i]);
        if (Matches(type, v) && n++ == index) {
            *name = v->name;
            return ZTe_OK;
        }
    }
    return ZTe_OUTOFBOUNDS;
}

// The surface's vector of that type and name, or -1.
int32_t FindVector(TriSurf* surface, uint32_t type, const char* name)
{
    for (int32_t i = 1; i < TriSurfNumVectors(surface); ++i) {
        const char* n = TriSurfVecName(surface, i);
        if (TriSurfVecType(surface, i) == type && strcmp(n ? n : "", name ? name : "") == 0)
            return i;
    }
    return -1;
}

ZTresult Elt_SetVertex(void* self, void* vertex) noexcept
{
    return CkptBoundary([&] {
        RenderElement* e = ElementOf(self);
        auto* v = static_cast<IZtTableauVertex*>(XObjectMorph(vertex, s_vertexGuid));
        Release(e->vertex);
        e->vertex = v;
        const uint32_t count = v->table->Count(v);
        for (uint32_t f = 0; f < count; ++f) {
            uint32_t type = 0;
            const char* name = nullptr;
            if (ZT_FAILED(v->table->ByIndex(v, f, &type, &name, nullptr)) || type != TABLEAU_FEATURE_DPDU)
                continue;
            for (uint32_t s = 0; s < e->surfaces.count; ++s) {
                auto* surface = static_cast<TriSurf*>(e->surfaces.items[s]);
                const int32_t uv = FindVector(surface, kTXUV, name);
                if (uv >= 0)
                    TriSurfVecGradient(surface, uv);
            }
        }
    });
}

ZTresult Elt_Margin(void*, void** out) noexcept
{
    if (out)
        *out = nullptr;
    return ZTe_OK;
}

ZTresult Elt_Properties(void*, void*) noexcept
{
    return ZTe_OK;
}

void StoreTransforms(RenderRecord* r)
{
    CineEval* start = TxConGetEvalStart(r->context);
    CineEval* end = TxConGetEvalEnd(r->context);
    if (start) {
        CinemaEvaluate(start);
        XfrmWorldTransform3Off(start, r->item, r->startMatrix, r->startPosition);
    }
    if (end) {
        CinemaEvaluate(end);
        XfrmWorldTransform3Off(end, r->item, r->endMatrix, r->endPosition);
    }
}

ZTresult Elt_Transform(void* self, int32_t end, double* position, double* matrix) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        RenderRecord* r = ElementOf(self)->record;
        if (!r)
            return ZTe_NOTFOUND;
        StoreTransforms(r);
        memcpy(position, end ? r->endPosition : r->startPosition, 3 * sizeof(double));
        memcpy(matrix, end ? r->endMatrix : r->startMatrix, 9 * sizeof(double));
        return ZTe_OK;
    });
}

ZTresult Elt_Sample(void* self, const float* box, float scale, void* soup) noexcept;

IZtTableauSurfaceTable s_surfaceTable = {nullptr,       nullptr,    nullptr,       Elt_Bound, Elt_CountFeatures,
                                         Elt_FeatureName, Elt_SetVertex, Elt_Sample, Elt_Margin};
IZtTableauInstanceTable s_instanceTable = {nullptr, nullptr, nullptr, Elt_Properties, Elt_Transform};

// --- sampling -----------------------------------------------------------------------------

// A feature of the vertex description other than ' vrt', and what it reads
// of the surface being sampled.
struct Slot
{
    uint32_t type;
    const char* name;
    uint32_t offset;
    int32_t dimension;
    const float* data; // null: zeros
};

void Raise(ZTresult code)
{
    if (ZT_FAILED(code))
        CkptRecover(code);
}

void SampleSurface(TriSurf* surface, uint32_t id, int32_t kind, IZtTriangleSoup* soup, Slot* slots,
                   uint32_t slotCount, float* vertex, uint32_t size)
{
    if (soup->table->BeginSegment(soup, id, static_cast<uint32_t>(kind)) != ZTe_OK)
        return;
    for (uint32_t k = 0; k < slotCount; ++k) {
        Slot& slot = slots[k];
        slot.data = nullptr;
        if (slot.type == TABLEAU_FEATURE_DPDU) {
            const int32_t uv = FindVector(surface, kTXUV, slot.name);
            AVBuffer* gradient = uv >= 0 ? TriSurfVecGradient(surface, uv) : nullptr;
            slot.data = gradient ? TriSurfFloats(gradient) : nullptr;
        } else {
            const int32_t index = FindVector(surface, slot.type, slot.name);
            slot.data = index >= 0 ? TriSurfFloats(TriSurfVector(surface, index)) : nullptr;
        }
    }
    const int32_t normals = TriSurfFindVector(surface, kNORM, 1);
    const float* normal = normals >= 0 ? TriSurfFloats(TriSurfVector(surface, normals)) : nullptr;
    const float* positions = TriSurfFloats(TriSurfVector(surface, 0));
    const int32_t count = TriSurfNumVrts(surface);
    memset(vertex, 0, size * sizeof(float));
    vertex[7] = 1.0f; // (0, 1, 0) without normals
    for (int32_t i = 0; i < count; ++i) {
        memcpy(vertex, positions + 3 * i, 3 * sizeof(float));
        memcpy(vertex + 3, positions + 3 * i, 3 * sizeof(float));
        if (normal)
            memcpy(vertex + 6, normal + 3 * i, 3 * sizeof(float));
        for (uint32_t k = 0; k < slotCount; ++k) {
            const Slot& slot = slots[k];
            if (slot.offset + static_cast<uint32_t>(slot.dimension) > size)
                continue;
            if (slot.data)
                memcpy(vertex + slot.offset, slot.data + static_cast<size_t>(slot.dimension) * i,
                       slot.dimension * sizeof(float));
            else
                memset(vertex + slot.offset, 0, slot.dimension * sizeof(float));
        }
        uint32_t index = 0;
        Raise(soup->table->EmitVertex(soup, vertex, &index));
    }
    const int32_t* t = TriSurfInts(TriSurfTriList(surface));
    const int32_t triangles = TriSurfNumTris(surface);
    for (int32_t j = 0; j < triangles; ++j, t += 3) {
        if (!TriSurfTriangleValid(surface, t))
            continue;
        Raise(soup->table->EmitTriangle(soup, static_cast<uint32_t>(t[0]), static_cast<uint32_t>(t[1]),
                                        static_cast<uint32_t>(t[2])));
    }
}

ZTresult Elt_Sample(void* self, const float*, float, void* soupObject) noexcept
{
    RenderElement* e = ElementOf(self);
    if (!e->vertex)
        return ZTe_INVALIDARG;
    struct Scratch
    {
        Slot* slots = nullptr;
        size_t slotsSize = 0;
        uint32_t slotCount = 0;
        float* vertex = nullptr;
        uint32_t size = 0;
    } scratch;
    const ZTresult code = CkptBoundary([&] {
        auto* soup = static_cast<IZtTriangleSoup*>(XObjectMorph(soupObject, s_soupGuid));
        CkptArm1(1, Release, soup);
        auto* v = static_cast<IZtTableauVertex*>(e->vertex);
        const uint32_t features = v->table->Count(v);
        scratch.slotsSize = (features + 1) * sizeof(Slot);
        scratch.slots = static_cast<Slot*>(StdAlloc(scratch.slotsSize));
        for (uint32_t f = 0; f < features; ++f) {
            Slot slot{};
            if (ZT_FAILED(v->table->ByIndex(v, f, &slot.type, &slot.name, &slot.offset)) ||
                slot.type == TABLEAU_FEATURE_VRT)
                continue;
            slot.dimension = slot.type == TABLEAU_FEATURE_DPDU ? 6 : VMapTypeDimension(slot.type);
            if (slot.dimension <= 0)
                continue;
            scratch.slots[scratch.slotCount++] = slot;
        }
        scratch.size = v->table->Size(v);
        if (scratch.size < 12)
            scratch.size = 12;
        scratch.vertex = static_cast<float*>(StdAlloc(scratch.size * sizeof(float)));
        for (uint32_t s = 0; s < e->surfaces.count; ++s)
            SampleSurface(static_cast<TriSurf*>(e->surfaces.items[s]), s, e->segmentKind, soup, scratch.slots,
                          scratch.slotCount, scratch.vertex, scratch.size);
    });
    if (scratch.slots)
        FreeHeap(scratch.slots, scratch.slotsSize);
    if (scratch.vertex)
        FreeHeap(scratch.vertex, scratch.size * sizeof(float));
    return code;
}

// --- building -----------------------------------------------------------------------------

int CompareElements(const void* a, const void* b)
{
    auto* x = static_cast<const RenderElement*>(a);
    auto* y = static_cast<const RenderElement*>(b);
    const uintptr_t bx = reinterpret_cast<uintptr_t>(x->bin), by = reinterpret_cast<uintptr_t>(y->bin);
    if (bx != by)
        return bx < by ? -1 : 1;
    if (x->fur != y->fur)
        return x->fur < y->fur ? -1 : 1;
    return x->furLayer < y->furLayer ? -1 : (x->furLayer > y->furLayer ? 1 : 0);
}

RenderElement* FindElement(RenderRecord* r, MeshBin* bin, int32_t fur, int32_t layer)
{
    for (uint32_t i = 0; i < r->elements.count; ++i) {
        auto* e = static_cast<RenderElement*>(r->elements.items[i]);
        if (e->bin == bin && e->fur == fur && e->furLayer == layer)
            return e;
    }
    return nullptr;
}

// Makes an element of the record, its object, and hands it to the context
// with the shader.
void CreateElement(RenderRecord* r, MeshBin* bin, void* shader, int32_t kind, int32_t fur, int32_t layer)
{
    NewElementHold hold{nullptr, false};
    CkptInnerVoid([&] {
        RenderElement* e = NewElement(&hold, r, bin, kind);
        e->fur = fur;
        e->furLayer = layer;
        void* object = XObjectAllocate(kElementObject, e, nullptr);
        // From here the object owns the element.
        hold.owned = true;
        CkptArm1(1, Release, object);
        e->object = object;
        if (!OrdAppend(&r->elements, e))
            CkptRecover(ZTe_OUTOFMEMORY);
        TxConAddElement(r->context, object, shader);
    });
}

RenderRecord* BuildRecord(TxCon* con, CineItem* item, int instance)
{
    Tableau* tableau = TxConGetTableau(con);
    if (!tableau)
        CkptRecover(ZTe_NOTFOUND);
    RenderCache* cache = CacheOf(tableau);
    void* found = nullptr;
    if (LMapGet(cache->records, item, &found) > 0 && found)
        return static_cast<RenderRecord*>(found);
    OrdArray met{}; // bins met in this build
    return CkptInner<RenderRecord*>(nullptr, [&] {
        CkptArm1(1, [](void* p) { OrdFree(static_cast<OrdArray*>(p)); }, &met);
        const int shown = instance ? TxConFilterItem(con, item) : 1;
        auto* r = static_cast<RenderRecord*>(StdAlloc(sizeof(RenderRecord)));
        CkptArm1(0, [](void* p) { RecordFree(p, nullptr); }, r);
        r->context = con;
        r->item = item;
        for (int i = 0; i < 9; i += 4)
            r->startMatrix[i] = r->endMatrix[i] = 1.0;
        StoreTransforms(r);
        if (CineEval* start = TxConGetEvalStart(con))
            r->dissolve = static_cast<float>(CineEvalChannel(start, item, kChanDissolve));

        CineAction* action = nullptr;
        TxConGetAction(con, &action);
        TriGroup* group = TriGroupFromItem(item, action);
        const int32_t count = group ? TriGroupCount(group) : 0;
        for (int32_t s = 0; s < count; ++s) {
            TriSurf* surface = TriGroupByIndex(group, s);
            void* object = TriSurfToExport(surface);
            MeshBin* bin = CkptInner<MeshBin*>(nullptr, [&] {
                CkptArm1(1, Release, object);
                return MeshBinLookupObj(item, object);
            });
            if (OrdLookup(&met, bin, nullptr) < 0) {
                // Fur layers come with the shading model's fur materials:
                // no bin is furry before it, so a bin has its base element only.
                void* shader = (shown && !MeshBinIsFurry(bin, 0))
                                   ? TxConLookupShaderNoInst(con, item, bin, 1, 0, r->dissolve)
                                   : nullptr;
                void* hide = nullptr;
                if (!shown) {
                    hide = HideShaderAllocate(bin);
                    CkptArm1(1, Release, hide);
                    shader = hide;
                }
                CreateElement(r, bin, shader, 3, 0, 0);
                OrdSort(&r->elements, CompareElements);
                if (!OrdAppend(&met, bin))
                    CkptRecover(ZTe_OUTOFMEMORY);
            }
            for (int32_t layer = -1;; ++layer) {
                RenderElement* e = layer < 0 ? FindElement(r, bin, 0, 0) : FindElement(r, bin, 1, layer);
                if (!e)
                    break;
                AddSurface(e, surface);
            }
        }
        if (LMapSet(cache->records, item, r) < 0)
            CkptRecover(ZTe_OUTOFMEMORY);
        return r;
    });
}

// Tableau package entry 0: the item's elements.
void AddElements(void*, CineItem* item, TxCon* con)
{
    BuildRecord(con, item, 0);
}

// Tableau package entry 2: an instance of the item's elements.
void AddInstance(void*, CineItem* item, TxCon* con, void* instance)
{
    RenderRecord* r = BuildRecord(con, item, 1);
    float dissolve = 0.0f;
    CineItem* instanceItem = TxConGetInstanceData(con, nullptr, &dissolve);
    for (uint32_t i = 0; i < r->elements.count; ++i) {
        auto* e = static_cast<RenderElement*>(r->elements.items[i]);
        void* shader = TxConLookupShader(con, instanceItem, e->bin, e->fur ? 2 : 1, e->fur ? e->furLayer : 0,
                                         dissolve);
        TxConAddInstance(con, e->object, instance, shader);
    }
}

const TableauSourceFuncs kSource = {AddElements, nullptr, AddInstance, nullptr, nullptr, nullptr};

} // namespace

// --- module -------------------------------------------------------------------------------

void TriSurfRenderStartup(void)
{
    s_vertexGuid = GUIDLookup(ZT_GUID_TABLEAUVERTEX);
    s_soupGuid = GUIDLookup(ZT_GUID_TRIANGLESOUP);
    if (!XCOMSetPacket(kElementObject, 0, nullptr, ElementFree)) {
        XCOMDefineObject(kElementObject, nullptr);
        XCOMSetPacket(kElementObject, 0, nullptr, ElementFree);
        XCOMAddInterface(kElementObject, GUIDLookup(ZT_GUID_TABLEAUSURFACE), &s_surfaceTable);
        XCOMAddInterface(kElementObject, GUIDLookup(ZT_GUID_TABLEAUINSTANCE), &s_instanceTable);
        XCOMDefineObject(kSurfElementObject, nullptr);
        XCOMSetPacket(kSurfElementObject, 0, nullptr, ElementFree);
        XCOMAddInterface(kSurfElementObject, GUIDLookup(ZT_GUID_TABLEAUSURFACE), &s_surfaceTable);
    }
    s_slot = XtraAlloc(TABLEAU_CONTAINER, nullptr, 0, CacheFree, nullptr);
    CkptArm0(0, [] {
        XtraFree(s_slot);
        s_slot = nullptr;
    });
    const ZTresult code = TableauItemPackage("triSurf", &kSource, nullptr);
    if (ZT_FAILED(code))
        CkptRecover(code);
}

void TriSurfRenderShutdown(void)
{
    XtraFree(s_slot);
    s_slot = nullptr;
}

void* TriSurfSurfElement(TriSurf* surface, MeshBin* bin)
{
    NewElementHold hold{nullptr, false};
    return CkptInner<void*>(nullptr, [&] {
        RenderElement* e = NewElement(&hold, nullptr, bin, 3);
        AddSurface(e, surface);
        void* object = XObjectAllocate(kSurfElementObject, e, nullptr);
        hold.owned = true;
        e->object = object;
        return object;
    });
}
