// imesh_proxy.cpp -- mesh items in the render snapshot: the per-tableau
// cache of proxies, building a proxy (the item's mesh stacks at the shutter
// times, its placement, one element per bin and kind with its bounds), the
// "imesh.proxy" object that adds its elements to a tableau when a region
// they overlap is asked for, instances placed by "meshInst" items
// ("inst.instance") and the tableau sources of "mesh" and "meshInst".
//
// Sections: Cache, Building, Instances, The proxy object, Tableau sources.
#include <string.h>

#include <ztcom.h>
#include <ztscene.h>
#include <zttableau.h>

#include <sollum/btree.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/port.h>
#include <sollum/xcom.h>
#include <sollum/xtra.h>

#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>
#include <quillon/mbin.h>
#include <quillon/meshinst.h>
#include <quillon/meshstack.h>
#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/polyface.h>
#include <quillon/pvmathot.h>
#include <quillon/pvmathvb.h>
#include <quillon/tblx.h>
#include <quillon/xfrm.h>

#include "imesh_internal.h"

namespace {

constexpr const char* kInstanceType = "inst.instance";
constexpr const char* kTableauType = "tableau";
constexpr uint32_t kObjectMap = ZT_ID4('r', 'O', 'B', 'J');
constexpr int kVisiblePolygons = 14;
constexpr uint32_t kInstanceChanges = 0x20 | 0x100;

// --- Cache -------------------------------------------------------------------------------

// Per tableau: item -> its "imesh.proxy" object (one reference each).
struct ProxyCache
{
    Tableau* tableau;
    LMap* proxies;
};

XtraSlot* s_slot;

void ReleaseValue(void* value, void*)
{
    IMeshRelease(value);
}

void OnTableauEvent(void* user, void*, uint32_t code, void* data)
{
    if (code == TABLEAU_EVENT_DROPKIND && data && *static_cast<const int*>(data) == 0)
        LMapClear(static_cast<ProxyCache*>(user)->proxies);
}

void CacheFree(void* value, void*)
{
    auto* cache = static_cast<ProxyCache*>(value);
    PortDetach(TableauEventPort(cache->tableau), cache);
    LMapDestroy(cache->proxies);
    FreeHeap(cache, sizeof(ProxyCache));
}

ProxyCache* CacheOf(Tableau* tableau)
{
    if (auto* cache = static_cast<ProxyCache*>(XtraGet(s_slot, tableau)))
        return cache;
    return CkptInner<ProxyCache*>(nullptr, [&] {
        auto* c = static_cast<ProxyCache*>(StdAlloc(sizeof(ProxyCache)));
        CkptArm2PS(0, StdFreeArm, c, sizeof(ProxyCache));
        c->tableau = tableau;
        c->proxies = LMapCreate(16);
        if (!c->proxies)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm1(0, [](void* m) { LMapDestroy(static_cast<LMap*>(m)); }, c->proxies);
        LMapSetFree(c->proxies, ReleaseValue, nullptr);
        if (!PortAttach(TableauEventPort(tableau), c, OnTableauEvent))
            CkptRecover(ZTe_OUTOFMEMORY);
        XtraSet(s_slot, tableau, c);
        return c;
    });
}

// --- Building ------------------------------------------------------------------------------

Mesh* Evaluated(EvalStack* stack)
{
    return stack ? MeshStackEvaluate(stack) : nullptr;
}

// The mesh the elements' polygons belong to, and the one their bins refer to.
Mesh* ElementMesh(IMeshProxy* p)
{
    return p->sampleMesh ? p->sampleMesh : Evaluated(p->startStack);
}

Mesh* BinningMesh(IMeshProxy* p)
{
    if (p->basisStack)
        return Evaluated(p->basisStack);
    return ElementMesh(p);
}

struct BinScan
{
    bool polygons;
    bool curves;
};

int ScanPolygon(void* data, MeshPolygon* polygon)
{
    auto* scan = static_cast<BinScan*>(data);
    scan->polygons = true;
    if (polygon->type && (polygon->type->flags & POLYTYPE_CURVE)) {
        scan->curves = true;
        return 0;
    }
    return 1;
}

IMeshElement* NewElement(IMeshProxy* p, MeshBin* bin, void* shader, int kind, int shaderKind)
{
    p->elements.reserve(p->elements.size() + 1); // room first: the element goes in whole
    auto* e = new IMeshElement();
    e->proxy = p;
    e->bin = bin;
    e->shader = XObjectAddRef(shader);
    e->kind = kind;
    e->shaderKind = shaderKind;
    e->index = static_cast<int>(p->elements.size());
    p->elements.push_back(e);
    return e;
}

// The elements of one bin: a surface element, and a strand element when the
// item renders curves and the bin has some. (Fur layers come with the fur
// materials of the shader tree: no bin is furry before it.)
void BinElements(IMeshProxy* p, MeshBin* bin)
{
    auto* con = static_cast<TxCon*>(p->context);
    Mesh* binMesh = MeshBinGetMesh(bin);
    MeshOT* ot = binMesh ? MeshOTValidatePCount(binMesh, nullptr) : nullptr;
    if (!ot)
        return;
    BinScan scan = {false, false};
    MeshOTEnumerateMBin(ot, kVisiblePolygons, bin, ScanPolygon, &scan);
    if (!scan.polygons)
        return;
    if (void* shader = TxConLookupShaderNoInst(con, p->item, bin, 1, 0, p->dissolve))
        NewElement(p, bin, shader, IMESH_KIND_SURFACE, 1);
    if (p->curves && scan.curves)
        if (void* shader = TxConLookupShaderNoInst(con, p->item, bin, 2, 0, p->dissolve))
            NewElement(p, bin, shader, IMESH_KIND_STRANDS, 0);
}

void BinVisit(void* data, MeshBin* bin)
{
    BinElements(static_cast<IMeshProxy*>(data), bin);
}

// The box moved into world space by the matrix and offset.
BBox Placed(const BBox& local, const double* matrix, const double* offset)
{
    BBox box = local;
    BBoxTransform(&box, matrix);
    BBoxOffset(&box, offset);
    BBoxSetExtent(&box);
    return box;
}

void Unite(BBox* into, const BBox& box, bool first)
{
    if (first)
        *into = box;
    else
        BBoxUnifon(into, &box);
    BBoxSetExtent(into);
}

void Bounds(IMeshProxy* p)
{
    Mesh* mesh = ElementMesh(p);
    Mesh* endMesh = Evaluated(p->endStack);
    bool first = true;
    for (IMeshElement* e : p->elements) {
        IMeshElementBoundOn(e, mesh, &e->localBound);
        e->worldBound = Placed(e->localBound, p->startMatrix, p->startOffset);
        if (p->motion) {
            BBox end = e->localBound;
            if (endMesh) {
                BBox moved;
                IMeshElementBoundOn(e, endMesh, &moved);
                Unite(&end, moved, false);
            }
            Unite(&e->worldBound, Placed(end, p->endMatrix, p->endOffset), false);
        }
        Unite(&p->localBound, e->localBound, first);
        Unite(&p->worldBound, e->worldBound, first);
        first = false;
    }
}

void ProxyFreeData(void* data)
{
    IMeshProxyFree(static_cast<IMeshProxy*>(data));
}

void ProxyFreeArm(void* data)
{
    IMeshProxyFree(static_cast<IMeshProxy*>(data));
}

// A "mesh" item's meshes: its stack at the shutter start (and end, when it
// deforms and moves) and the stack below its deformers.
void ItemStacks(IMeshProxy* p, CineEval* start, CineEval* end)
{
    auto* stack = static_cast<EvalStack*>(CineEvalChannelVal(start, p->item, IMESH_CHAN_MESH));
    if (!stack)
        return;
    p->startStack = MeshStackCopy(stack);
    Mesh* mesh = Evaluated(p->startStack);
    if (mesh && MeshStackHasDeform(p->startStack)) {
        if (!VMapByIndex(mesh, kObjectMap, 0))
            if (EvalStack* basis = MeshStackBasis(p->startStack)) {
                p->basisStack = MeshStackCopy(basis);
                Evaluated(p->basisStack);
            }
        if (p->motion && end)
            if (auto* moved = static_cast<EvalStack*>(CineEvalChannelVal(end, p->item, IMESH_CHAN_MESH))) {
                p->endStack = MeshStackCopy(moved);
                Evaluated(p->endStack);
            }
    }
    if (mesh && !p->draft) {
        uint32_t delta = MeshInstDelta(mesh);
        if (delta == 0xFFFFFFFFu)
            delta = 0x20;
        if (!(delta & kInstanceChanges))
            MeshChangeEvent(mesh, 0x100);
    }
}

// The proxy's record filled: flags, meshes, placement, elements, bounds.
void Fill(IMeshProxy* p, TxCon* con, CineItem* item, int shown, ProxyCache* cache)
{
    p->item = item;
    p->context = con;
    p->shown = shown ? true : TxConFilterItem(con, item) != 0;
    float duration = 0.0f;
    TableauGetTime(cache->tableau, &duration);
    p->motion = duration != 0.0f;
    double matrix[9];
    Mesh* sample = TxConSampleMesh(con, matrix);
    p->preview = sample != nullptr;
    CineEval* start = TxConGetEvalStart(con);
    CineEval* end = p->motion ? TxConGetEvalEnd(con) : nullptr;
    if (start) {
        CinemaEvaluate(start);
        if (end)
            CinemaEvaluate(end);
        if (CineItemTestType(item, IMESH_TYPE_MESH)) {
            p->curves = CineEvalChannelInt(start, item, IMESH_CHAN_CURVES) != 0;
            p->radius = static_cast<float>(CineEvalChannel(start, item, IMESH_CHAN_RADIUS));
        }
        if (CineItemTestType(item, ILOC_TYPE_LOCATOR)) {
            const double dissolve = CineEvalChannel(start, item, ILOC_CHAN_DISSOLVE);
            p->dissolve = static_cast<float>(dissolve < 0.0 ? 0.0 : dissolve > 1.0 ? 1.0 : dissolve);
        }
    }
    if (p->dissolve == 1.0f)
        p->shown = false;
    if (CineItemTestType(item, IMESH_TYPE_MESH)) {
        if (start)
            ItemStacks(p, start, end);
    } else {
        p->sampleMesh = sample;
        memcpy(p->sampleMatrix, matrix, sizeof matrix);
    }
    IMeshProxyTransforms(p);
    Mesh* mesh = ElementMesh(p);
    Mesh* binning = BinningMesh(p);
    if (mesh && binning) {
        MeshBBValidate(mesh);
        if (p->sampleMesh)
            PreviewMeshBinEnumerate(binning, BinVisit, p, 1);
        else
            MeshBinEnumerate(binning, BinVisit, p, 1);
        Bounds(p);
    }
}

IMeshProxy* Build(TxCon* con, CineItem* item, int shown, ProxyCache* cache)
{
    return CkptInner<IMeshProxy*>(nullptr, [&] {
        auto* p = new IMeshProxy();
        void* object = CkptInner<void*>(nullptr, [&] {
            CkptArm1(0, ProxyFreeArm, p);
            Fill(p, con, item, shown, cache);
            return XObjectAllocate(IMESH_PROXY_TYPE, p, nullptr);
        });
        // The object owns the record; the cache keeps its creation reference.
        CkptArm1(0, IMeshRelease, object);
        p->object = object;
        TxConAddElement(con, object, nullptr);
        if (LMapSet(cache->proxies, item, object) < 0)
            CkptRecover(ZTe_OUTOFMEMORY);
        return p;
    });
}

// --- Instances -------------------------------------------------------------------------------

void FreeInstanceArm(void* data)
{
    auto* instance = static_cast<IMeshInstance*>(data);
    for (void* shader : instance->shaders)
        IMeshRelease(shader);
    IMeshRelease(instance->instance);
    delete instance;
}

// An instance of the source's elements, placed by the instance object.
void AddInstance(TxCon* con, CineItem* source, void* instance)
{
    IMeshProxy* p = IMeshProxyGet(con, source, 0);
    if (!p)
        return;
    float dissolve = 0.0f;
    CineItem* instanceItem = TxConGetInstanceData(con, nullptr, &dissolve);
    CkptInnerVoid([&] {
        auto* record = new IMeshInstance();
        CkptArm1(0, FreeInstanceArm, record);
        record->item = instanceItem;
        record->dissolve = dissolve;
        record->instance = XObjectQuery(instance, GUIDLookup(ZT_GUID_TABLEAUINSTANCE));
        if (!record->instance)
            CkptRecover(ZTe_NOINTERFACE);
        const auto* t = IMeshTableOf<IZtTableauInstanceTable>(record->instance);
        CkptMethod(t->InstanceTransform(record->instance, 0, record->startOffset, record->startMatrix));
        CkptMethod(t->InstanceTransform(record->instance, 1, record->endOffset, record->endMatrix));
        Unite(&p->worldBound, Placed(p->localBound, record->startMatrix, record->startOffset), false);
        Unite(&p->worldBound, Placed(p->localBound, record->endMatrix, record->endOffset), false);
        record->shaders.resize(p->elements.size(), nullptr);
        for (IMeshElement* e : p->elements) {
            void* shader = TxConLookupShader(con, instanceItem, static_cast<MeshBin*>(e->bin), e->shaderKind,
                                             e->layer, dissolve);
            if (!shader && !p->shown)
                shader = e->shader;
            record->shaders[static_cast<size_t>(e->index)] = shader ? XObjectAddRef(shader) : nullptr;
        }
        p->instances.reserve(p->instances.size() + 1);
        p->instances.push_back(record);
    });
}

// "inst.instance": an instance item's world placement at the shutter times.
struct InstanceData
{
    CineItem* item;
    TxCon* context;
};

ZTresult I_Properties(void*, void*) noexcept
{
    return ZTe_OK;
}

ZTresult I_Transform(void* self, int32_t end, double* position, double* matrix) noexcept
{
    return CkptBoundary([&] {
        auto* d = static_cast<InstanceData*>(XObjectPtr(self));
        for (int i = 0; i < 9; ++i)
            matrix[i] = (i % 4 == 0) ? 1.0 : 0.0;
        memset(position, 0, 3 * sizeof(double));
        CineEval* eval = end == 1 ? TxConGetEvalEnd(d->context) : TxConGetEvalStart(d->context);
        if (!eval)
            return;
        CinemaEvaluate(eval);
        XfrmWorldTransform3Off(eval, d->item, matrix, position);
    });
}

IZtTableauInstanceTable s_instance;

// --- The proxy object -----------------------------------------------------------------------

IMeshProxy* ProxyOf(void* self)
{
    return static_cast<IMeshProxy*>(XObjectPtr(self));
}

ZTresult X_Bound(void* self, float* box) noexcept
{
    const IMeshProxy* p = ProxyOf(self);
    for (int k = 0; k < 3; ++k) {
        box[k] = static_cast<float>(p->worldBound.min[k]);
        box[k + 3] = static_cast<float>(p->worldBound.max[k]);
    }
    return ZTe_OK;
}

ZTresult X_Ok(void*) noexcept
{
    return ZTe_OK;
}

ZTresult X_OutOfBounds(void*) noexcept
{
    return ZTe_OUTOFBOUNDS;
}

ZTresult X_NotImpl(void*) noexcept
{
    return ZTe_NOTIMPL;
}

bool Overlaps(const BBox& bound, const float* box)
{
    BBox b = {};
    BBoxInitF(&b, box);
    BBoxExpandF(&b, box + 3);
    BBoxSetExtent(&b);
    return BBoxOverlap(&bound, &b) != 0;
}

int ValidateFace(void* data, MeshPolygon* polygon)
{
    if (polygon->type && PolyTypeGetID(polygon->type) == POLY_FACE)
        FACEPolyValidate(static_cast<Mesh*>(data), polygon);
    return 1;
}

// The meshes' polygon types, and every face polygon, made ready to render.
void ValidateForRender(IMeshProxy* p)
{
    for (Mesh* mesh : {ElementMesh(p), Evaluated(p->endStack), Evaluated(p->basisStack)}) {
        if (!mesh)
            continue;
        PolyTypeValidate(mesh);
        if (MeshOT* ot = MeshOTValidatePCount(mesh, nullptr))
            MeshOTEnumerateFlat(ot, kVisiblePolygons, nullptr, ValidateFace, mesh);
    }
    p->validated = true;
}

// The record behind a "tableau" object.
Tableau* TableauOfObject(void* object)
{
    if (!object || !XObjectIsType(object, kTableauType))
        return nullptr;
    return static_cast<Tableau*>(XObjectCast(object, kTableauType));
}

void AddToTableau(IMeshProxy* p, Tableau* t, IMeshElement* e)
{
    CkptInnerVoid([&] {
        void* object = XObjectAllocate(IMESH_SURFACE_TYPE, e, nullptr);
        CkptArm1(1, IMeshRelease, object);
        void* shader = e->shader;
        if (!p->shown) {
            shader = HideShaderAllocate(e->bin);
            CkptArm1(1, IMeshRelease, shader);
        }
        TableauAddElement(t, object, shader);
        e->flags |= IMESH_ELT_ADDED;
        CkptArm1(1, [](void* tableau) { TableauSetInstanceItem(static_cast<Tableau*>(tableau), nullptr); }, t);
        for (IMeshInstance* instance : p->instances) {
            TableauSetInstanceItem(t, instance->item);
            TableauAddInstance(t, object, instance->instance, instance->shaders[static_cast<size_t>(e->index)]);
        }
        TableauSetInstanceItem(t, nullptr);
        if (e->companion)
            TableauAddElement(t, e->companion, shader);
    });
}

ZTresult X_Populate(void* self, const float* box, void* tableau) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        IMeshProxy* p = ProxyOf(self);
        if (p->complete || !box || !Overlaps(p->worldBound, box))
            return ZTe_OK;
        Tableau* t = TableauOfObject(tableau);
        if (!t)
            return ZTe_INVALIDARG;
        if (!p->validated)
            ValidateForRender(p);
        bool complete = true;
        for (IMeshElement* e : p->elements) {
            if (e->flags & IMESH_ELT_ADDED)
                continue;
            if (Overlaps(e->worldBound, box))
                AddToTableau(p, t, e);
            else
                complete = false;
        }
        p->complete = complete;
        return ZTe_OK;
    });
}

// The tableau proxy interface of "imesh.proxy" (alias "tableauProxy").
IZtTableauProxyTable s_proxy;

// --- Tableau sources --------------------------------------------------------------------------

// "mesh" entry 0: the item's proxy, shaded whatever the context's filter says.
void MeshElements(void*, CineItem* item, TxCon* con)
{
    IMeshProxyGet(con, item, 1);
}

// "mesh" entry 2: an instance of the item's elements.
void MeshInstance(void*, CineItem* item, TxCon* con, void* instance)
{
    AddInstance(con, item, instance);
}

// Does the polygon carry every non-empty tag of the tag object?
bool TagsMatch(MeshPolygon* polygon, void* tags)
{
    const auto* t = IMeshTableOf<IZtStringTagTable>(tags);
    int32_t count = 0;
    if (t->Count(tags, &count) != ZTe_OK)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t type = 0;
        const char* text = nullptr;
        if (t->ByIndex(tags, i, &type, &text) != ZTe_OK || !text || !*text)
            continue;
        const char* own = PTagGet(polygon, type);
        if (!own || strcmp(own, text) != 0)
            return false;
    }
    return true;
}

} // namespace

// "mesh" entry 5: the item's curves of a tag set as one strand element.
void* IMeshTaggedStrands(CineItem* item, void* context, void* tags)
{
    auto* con = static_cast<TxCon*>(context);
    return CkptInner<void*>(nullptr, [&] {
        Mesh* mesh = IMeshGetEvalMesh(item, TxConGetEvalStart(con));
        void* object = IMeshElementCreate(item, con, mesh, nullptr, true);
        CkptArm1(0, IMeshRelease, object);
        IMeshElement* e = IMeshElementOf(object);
        for (int i = 0; e && mesh && tags && i < MeshNumPols(mesh); ++i) {
            MeshPolygon* polygon = MeshPolByIndex(mesh, i);
            if (!polygon || !polygon->type || !(polygon->type->flags & POLYTYPE_CURVE) || !TagsMatch(polygon, tags))
                continue;
            DBprintf("[IMeshTableauSurf] adding curve: surf = %p, pol = %p\n", object, static_cast<void*>(polygon));
            e->polygons.push_back(polygon);
        }
        return object;
    });
}

namespace {

void* MeshStrands(CineItem* item, TxCon* con, void* tags)
{
    return IMeshTaggedStrands(item, con, tags);
}

// "meshInst" entry 0: an instance of the source's elements, placed by the item.
void InstElements(void*, CineItem* item, TxCon* con)
{
    CineItem* source = IInstGetSource(item);
    if (!source)
        return;
    InstanceData data = {item, con};
    TxConInstanceDesc desc = {};
    for (int i = 0; i < 9; i += 4)
        desc.startMatrix[i] = desc.endMatrix[i] = 1.0;
    if (CineEval* frame = TxConGetEvalFrame(con))
        desc.dissolve = CineEvalChannel(frame, item, ILOC_CHAN_DISSOLVE);
    CkptInnerVoid([&] {
        desc.object = XObjectAllocate(kInstanceType, &data, nullptr);
        CkptArm1(1, IMeshRelease, desc.object);
        TxConAddInstanceItem(con, item, source, &desc);
    });
}

const TableauSourceFuncs kMeshSource = {MeshElements, nullptr, MeshInstance, nullptr, nullptr, MeshStrands};
const TableauSourceFuncs kInstSource = {InstElements, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace

void IMeshDefineProxyObjects()
{
    if (XCOMSetPacket(IMESH_PROXY_TYPE, 0, nullptr, ProxyFreeData))
        return; // an earlier life of the module defined them
    s_proxy = {nullptr, nullptr, nullptr, X_Bound, X_Ok, X_OutOfBounds, X_NotImpl, X_Populate};
    s_instance = {nullptr, nullptr, nullptr, I_Properties, I_Transform};
    const ZtGUID* proxy = GUIDLookup("tableauProxy");
    const ZtGUID* instance = GUIDLookup(ZT_GUID_TABLEAUINSTANCE);
    if (!proxy || !instance)
        CkptRecover(ZTe_STARTUP);
    XCOMDefineObject(IMESH_PROXY_TYPE, nullptr);
    XCOMSetPacket(IMESH_PROXY_TYPE, 0, nullptr, ProxyFreeData);
    XCOMAddInterface(IMESH_PROXY_TYPE, proxy, &s_proxy);
    XCOMDefineObject(kInstanceType, nullptr);
    XCOMSetPacket(kInstanceType, sizeof(InstanceData), nullptr, nullptr);
    XCOMAddInterface(kInstanceType, instance, &s_instance);
}

void IMeshProxyStart()
{
    s_slot = XtraAlloc(TABLEAU_CONTAINER, nullptr, 0, CacheFree, nullptr);
    if (!s_slot)
        CkptRecover(ZTe_OUTOFMEMORY);
    CkptArm0(0, IMeshProxyStop);
}

void IMeshProxyStop()
{
    if (s_slot)
        XtraFree(s_slot);
    s_slot = nullptr;
}

void IMeshDefineTableauSources()
{
    CkptMethod(TableauItemPackage("mesh", &kMeshSource, nullptr));
    CkptMethod(TableauItemPackage("meshInst", &kInstSource, nullptr));
}

IMeshProxy* IMeshProxyGet(void* context, CineItem* item, int shown)
{
    auto* con = static_cast<TxCon*>(context);
    Tableau* tableau = con ? TxConGetTableau(con) : nullptr;
    if (!tableau || !item) {
        CkptRecover(ZTe_NOTFOUND);
        return nullptr;
    }
    ProxyCache* cache = CacheOf(tableau);
    void* found = nullptr;
    if (LMapGet(cache->proxies, item, &found) > 0 && found)
        return ProxyOf(found);
    return Build(con, item, shown, cache);
}

extern "C" void* MeshProxyAllocate(TxCon* context, CineItem* item)
{
    IMeshProxy* p = IMeshProxyGet(context, item, 1);
    return p ? p->object : nullptr;
}
