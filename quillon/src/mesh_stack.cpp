// mesh_stack.cpp -- mesh stacks (meshstack.h): the evaluation-stack type
// "meshStack", the level results kept in its cache, the filter object types
// "mstack.synth" (what a mesh stack answers when asked for a mesh filter),
// "mfilt.apply" and "mfilt.legacy", and MeshClone's users.
//
// Sections: filter objects; result entries; evaluation; definitions;
// exported.
#include <float.h>

#include <vector>

#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/evalstack.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/mt.h>
#include <sollum/port.h>
#include <sollum/xcom.h>
#include <sollum/zeze.h>

#include <quillon/meshcopy.h>
#include <quillon/meshstack.h>

#include "mesh_internal.h"

namespace {

ZT_CHECK_COMMON(MeshFilterTable);
ZT_CHECK_SLOT(MeshFilterTable, Type, 3);
ZT_CHECK_SLOT(MeshFilterTable, Modify, 4);
ZT_CHECK_SLOT(MeshFilterTable, Generate, 5);

// The bounding-box interface of "mfilt.apply".
struct MeshFilterBoxTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Bounds)(void* self, BBox* box); /* 3 */
};

ZT_CHECK_COMMON(MeshFilterBoxTable);
ZT_CHECK_SLOT(MeshFilterBoxTable, Bounds, 3);

int32_t s_stackPath = -1;

template <class Table>
const Table* TableOf(void* ifc)
{
    return *static_cast<const Table* const*>(ifc);
}

// --- Filter objects ---------------------------------------------------------------------

struct ApplyData
{
    Mesh* mesh;
    uint32_t flags; // MESHAPPLY_*
};

struct LegacyData
{
    const MeshFilterOps* ops;
    void* data;
    int32_t deformer;
};

MeshFilterTable s_applyFilter, s_legacyFilter, s_synthFilter;
IZtEvalFilterTable s_applyIdentity, s_legacyIdentity, s_synthIdentity;
MeshFilterBoxTable s_applyBox;

template <class T>
T* DataOf(void* self)
{
    return static_cast<T*>(XObjectPtr(self));
}

const char* TypeName(void*) noexcept
{
    return "meshStack";
}

// "mfilt.apply"
int32_t ApplyType(void* self) noexcept
{
    return (DataOf<ApplyData>(self)->flags & MESHAPPLY_BASE) ? MESHFILTER_RECORD | MESHFILTER_SHARED_BASE
                                                             : MESHFILTER_RECORD | MESHFILTER_MODIFIER;
}

ZTresult ApplyModify(void* self, void* mesh) noexcept
{
    return CkptBoundary([&] { MeshCopy(static_cast<Mesh*>(mesh), DataOf<ApplyData>(self)->mesh, 0); });
}

ZTresult ApplyGenerate(void* self, void** out) noexcept
{
    *out = DataOf<ApplyData>(self)->mesh;
    return ZTe_OK;
}

int32_t ApplyCompare(void* self, void* other) noexcept
{
    if (TableOf<IZtEvalFilterTable>(other) != &s_applyIdentity)
        return 0;
    const ApplyData* a = DataOf<ApplyData>(self);
    const ApplyData* b = DataOf<ApplyData>(other);
    return a->mesh == b->mesh && a->flags == b->flags ? 2 : 0;
}

ZTresult NoTakeOver(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult ApplyBounds(void* self, BBox* box) noexcept
{
    return CkptBoundary([&] {
        const ApplyData* a = DataOf<ApplyData>(self);
        BBox own = {{DBL_MAX, DBL_MAX, DBL_MAX}, {-DBL_MAX, -DBL_MAX, -DBL_MAX}, {}, {}};
        auto grow = [&](MeshVertex* vertex) {
            if (const float* p = MeshVertexPosV(a->mesh, vertex)) {
                for (int k = 0; k < 3; ++k) {
                    own.min[k] = p[k] < own.min[k] ? p[k] : own.min[k];
                    own.max[k] = p[k] > own.max[k] ? p[k] : own.max[k];
                }
            }
        };
        if (MeshLocked(a->mesh))
            MeshEnumerateVrts(
                a->mesh, 0,
                [](MeshVertex* v, void* fn, void*) {
                    (*static_cast<decltype(grow)*>(fn))(v);
                    return 0;
                },
                &grow, nullptr, nullptr);
        else
            MeshForLiveVertices(a->mesh, 0, grow);
        if (a->flags & MESHAPPLY_BASE) {
            *box = own;
        } else {
            for (int k = 0; k < 3; ++k) {
                box->min[k] = own.min[k] < box->min[k] ? own.min[k] : box->min[k];
                box->max[k] = own.max[k] > box->max[k] ? own.max[k] : box->max[k];
            }
        }
        if (box->min[0] <= box->max[0])
            BBoxSetExtent(box);
    });
}

void ApplyRefs(void* data, int flag)
{
    if (flag)
        return;
    auto* a = static_cast<ApplyData*>(data);
    if (a->flags & (MESHAPPLY_OWNED | MESHAPPLY_CLONE))
        MeshDestroy(a->mesh);
    FreeHeap(a, sizeof(ApplyData));
}

// "mfilt.legacy"
int32_t LegacyType(void* self) noexcept
{
    const LegacyData* l = DataOf<LegacyData>(self);
    int32_t type = l->ops->modify ? MESHFILTER_MODIFIER
                                  : (l->ops->generateShared ? MESHFILTER_SHARED_BASE : MESHFILTER_BASE);
    return type | (l->deformer ? MESHFILTER_RECORD | MESHFILTER_DEFORM : MESHFILTER_RECORD);
}

ZTresult LegacyModify(void* self, void* mesh) noexcept
{
    return CkptBoundary([&] {
        const LegacyData* l = DataOf<LegacyData>(self);
        l->ops->modify(l->data, static_cast<Mesh*>(mesh), self);
    });
}

ZTresult LegacyGenerate(void* self, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        const LegacyData* l = DataOf<LegacyData>(self);
        *out = l->ops->generate ? l->ops->generate(l->data) : l->ops->generateShared(l->data);
    });
}

int32_t LegacyCompare(void* self, void* other) noexcept
{
    if (TableOf<IZtEvalFilterTable>(other) != &s_legacyIdentity)
        return 0;
    const LegacyData* a = DataOf<LegacyData>(self);
    const LegacyData* b = DataOf<LegacyData>(other);
    if (a->ops != b->ops)
        return 0;
    if (a->ops->same && a->ops->same(a->data, b->data))
        return 2;
    if (a->ops->compatible && a->ops->compatible(a->data, b->data))
        return 1;
    return 0;
}

ZTresult LegacyTakeOver(void* self, void* other) noexcept
{
    return CkptBoundary([&] {
        const LegacyData* l = DataOf<LegacyData>(self);
        if (l->ops->transfer && TableOf<IZtEvalFilterTable>(other) == &s_legacyIdentity)
            l->ops->transfer(l->data, DataOf<LegacyData>(other)->data);
    });
}

void LegacyRefs(void* data, int flag)
{
    if (flag)
        return;
    auto* l = static_cast<LegacyData*>(data);
    if (l->ops->free)
        l->ops->free(l->data);
    FreeHeap(l, sizeof(LegacyData));
}

// "mstack.synth": a stack seen as one filter.
int32_t SynthType(void*) noexcept
{
    return MESHFILTER_SHARED_BASE;
}

ZTresult SynthModify(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult SynthGenerate(void* self, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        Mesh* mesh = MeshStackEvaluate(static_cast<EvalStack*>(XObjectPtr(self)));
        *out = MeshToExport(mesh, 0);
    });
}

int32_t SynthCompare(void* self, void* other) noexcept
{
    return TableOf<IZtEvalFilterTable>(other) == &s_synthIdentity && XObjectPtr(self) == XObjectPtr(other)
        ? 2
        : 0;
}

void SynthRefs(void* data, int flag)
{
    if (!flag)
        EvalStackRelease(static_cast<EvalStack*>(data));
}

// A mesh stack asked for the mesh filter interface: its synthesised filter,
// holding a reference to the stack.
void* SynthFilter(void*, const ZtGUID* guid, EvalStack* stack)
{
    EvalStackAddRef(stack);
    void* filter = CkptInner<void*>(nullptr, [&] {
        CkptArm1(
            0, [](void* s) { EvalStackRelease(static_cast<EvalStack*>(s)); }, stack);
        return XObjectAllocate("mstack.synth", stack, guid);
    });
    return filter;
}

// --- Result entries ---------------------------------------------------------------------

struct ResultEntry
{
    CacheSlot* slot;
    Mesh* mesh;
    Mesh* source; // the lower level's mesh this result instances, or null
    int32_t owned;
};

void EntryFree(void* data)
{
    auto* entry = static_cast<ResultEntry*>(data);
    if (entry->source) {
        MTEnterCS(g_mesh.listLock);
        PortDetach(MeshEventPort(entry->source), entry);
        MTLeaveCS(g_mesh.listLock);
    }
    if (entry->owned && entry->mesh)
        MeshDestroy(entry->mesh);
    FreeHeap(entry, sizeof(ResultEntry));
}

void EntryFreeArm(void* data)
{
    EntryFree(data);
}

// The mesh below went away or got locked: the level must be rebuilt.
void OnLowerEvent(void* user, void*, uint32_t code, void*)
{
    if (code != MESH_NOTIFY_LOCKED && code != MESH_NOTIFY_DESTROYED)
        return;
    auto* entry = static_cast<ResultEntry*>(user);
    if (CacheSlotData(entry->slot) == entry)
        CacheSlotPurge(entry->slot);
}

ResultEntry* NewEntry(CacheSlot* slot, Mesh* mesh, bool owned)
{
    auto* entry = static_cast<ResultEntry*>(StdAlloc(sizeof(ResultEntry)));
    entry->slot = slot;
    entry->mesh = mesh;
    entry->owned = owned;
    return entry;
}

// --- Evaluation -------------------------------------------------------------------------

void* FilterOf(EvalStack* level)
{
    return level ? EvalStackPath(level, s_stackPath) : nullptr;
}

ResultEntry* CachedEntry(EvalStack* level)
{
    CacheSlot* slot = EvalStackFilterCache(level);
    if (!slot || EvalStackFilterCacheIsStale(level))
        return nullptr;
    return static_cast<ResultEntry*>(CacheSlotGetData(slot));
}

// Makes the level's slot hold its result, locked against eviction.
void EvaluateLevel(EvalStack* level)
{
    if (CachedEntry(level)) {
        CacheSlotSetLock(EvalStackFilterCache(level), 1);
        return;
    }
    CkptInnerVoid([&] {
        MTEnterCS(g_mesh.listLock);
        CkptArm1(1, MTLeaveCS, g_mesh.listLock);
        if (CachedEntry(level)) {
            CacheSlotSetLock(EvalStackFilterCache(level), 1);
            return;
        }
        void* filter = FilterOf(level);
        const MeshFilterTable* table = TableOf<MeshFilterTable>(filter);
        const int32_t type = table->Type(filter);
        const bool record = (type & MESHFILTER_RECORD) != 0;
        uint32_t start = ZEZE_MSCount();
        ResultEntry* entry = nullptr;
        CacheSlot* slot = nullptr;
        CacheSlot* lowerSlot = nullptr;
        const int kind = type & MESHFILTER_KIND_MASK;
        if (kind == MESHFILTER_BASE || kind == MESHFILTER_SHARED_BASE) {
            void* out = nullptr;
            CkptRecover(table->Generate(filter, &out));
            Mesh* mesh = static_cast<Mesh*>(out);
            if (!record) {
                CkptArm1(
                    1, [](void* o) { XObjectRelease(o); }, out);
                mesh = MeshObjectMesh(out);
            }
            if (!mesh)
                CkptRecover(ZTe_FAILED);
            slot = EvalStackAddCache(level);
            entry = NewEntry(slot, mesh, kind == MESHFILTER_BASE);
            CkptArm1(0, EntryFreeArm, entry);
        } else {
            EvalStack* below = EvalStackSource(level);
            if (FilterOf(below)) {
                EvaluateLevel(below);
                lowerSlot = EvalStackFilterCache(below);
                CkptArm2PI(
                    0, [](void* s, int lock) { CacheSlotSetLock(static_cast<CacheSlot*>(s), lock); },
                    lowerSlot, 0);
                auto* lower = static_cast<ResultEntry*>(CacheSlotData(lowerSlot));
                slot = EvalStackAddCache(level);
                entry = static_cast<ResultEntry*>(CacheSlotData(slot));
                if (!entry) {
                    entry = NewEntry(slot, nullptr, true);
                    CkptArm1(0, EntryFreeArm, entry);
                    entry->mesh = MeshInstCreate(lower->mesh, 0);
                    if (type & MESHFILTER_DEFORM)
                        entry->mesh->flags |= MESHF_DEFORM;
                    PortAttach(MeshEventPort(lower->mesh), entry, OnLowerEvent);
                    entry->source = lower->mesh;
                }
            } else {
                slot = EvalStackAddCache(level);
                entry = NewEntry(slot, nullptr, true);
                CkptArm1(0, EntryFreeArm, entry);
                entry->mesh = MeshCreate();
            }
            start = ZEZE_MSCount();
            if (record) {
                CkptRecover(table->Modify(filter, entry->mesh));
            } else {
                void* object = MeshToExport(entry->mesh, 1);
                CkptArm1(
                    1, [](void* o) { XObjectRelease(o); }, object);
                CkptRecover(table->Modify(filter, object));
            }
        }
        const auto cost = static_cast<int32_t>(ZEZE_MSCount() - start);
        CacheSlotSetLock(slot, 1);
        if (lowerSlot)
            CacheSlotSetLock(lowerSlot, 0);
        if (CacheSlotData(slot) != entry)
            CacheSlotSetData(slot, entry, cost, static_cast<uint32_t>(MeshSizeOf(entry->mesh) + 4),
                             EntryFree);
        if (EvalStackFilterCacheIsStale(level))
            EvalStackFilterRefreshCache(level, cost);
    });
}

// --- Definitions ------------------------------------------------------------------------

void DefineFilterType(const char* name, XCOMRefFn refs, MeshFilterTable* filter, IZtEvalFilterTable* identity)
{
    if (XCOMSetPacket(name, 0, nullptr, nullptr))
        return; // defined in an earlier life of this module
    XCOMDefineObject(name, refs);
    XCOMAddInterface(name, MeshGuid(MESH_GUID_FILTER), filter);
    XCOMAddInterface(name, MeshGuid(EVAL_GUID_FILTER), identity);
    if (filter == &s_applyFilter)
        XCOMAddInterface(name, MeshGuid(MESH_GUID_FILTERBOX), &s_applyBox);
}

void SetFilter(MeshFilterTable* t, int32_t (*type)(void*), ZTresult (*modify)(void*, void*),
               ZTresult (*generate)(void*, void**))
{
    t->Type = type;
    t->Modify = modify;
    t->Generate = generate;
}

void SetIdentity(IZtEvalFilterTable* t, int32_t (*compare)(void*, void*), ZTresult (*takeOver)(void*, void*))
{
    t->TypeName = TypeName;
    t->Compare = compare;
    t->TakeOver = takeOver;
}

template <class T>
T* NewData()
{
    return static_cast<T*>(StdAlloc(sizeof(T)));
}

} // namespace

void MeshStackDefine(void)
{
    const ZtGUID* guid = MeshGuid(MESH_GUID_FILTER);
    s_stackPath = EvalStackTypeAddPath("meshStack", guid);
    EvalStackTypeAddQuery("meshStack", guid, SynthFilter, nullptr);
}

void MeshStackObjectsDefine(void)
{
    SetFilter(&s_applyFilter, ApplyType, ApplyModify, ApplyGenerate);
    SetFilter(&s_legacyFilter, LegacyType, LegacyModify, LegacyGenerate);
    SetFilter(&s_synthFilter, SynthType, SynthModify, SynthGenerate);
    SetIdentity(&s_applyIdentity, ApplyCompare, NoTakeOver);
    SetIdentity(&s_legacyIdentity, LegacyCompare, LegacyTakeOver);
    SetIdentity(&s_synthIdentity, SynthCompare, NoTakeOver);
    s_applyBox.Bounds = ApplyBounds;
    DefineFilterType("mstack.synth", SynthRefs, &s_synthFilter, &s_synthIdentity);
    DefineFilterType("mfilt.apply", ApplyRefs, &s_applyFilter, &s_applyIdentity);
    DefineFilterType("mfilt.legacy", LegacyRefs, &s_legacyFilter, &s_legacyIdentity);
}

// --- Exported ---------------------------------------------------------------------------

extern "C" {

EvalStack* MeshStackCreate(void)
{
    return CkptInner<EvalStack*>(nullptr, [&] {
        EvalStack* stack = EvalStackCreate();
        CkptArm1(
            0, [](void* s) { EvalStackRelease(static_cast<EvalStack*>(s)); }, stack);
        EvalStackSetType(stack, "meshStack");
        return stack;
    });
}

EvalStack* MeshStackCopy(EvalStack* stack)
{
    return EvalStackAddRef(stack);
}

void MeshStackDestroy(EvalStack* stack)
{
    EvalStackRelease(stack);
}

int MeshStackAddFilter(EvalStack* stack, const MeshFilterOps* ops, void* data, int deformer)
{
    return CkptInner(0, [&] {
        // The object owns its data once made: adding releases it on failure.
        void* filter = CkptInner<void*>(nullptr, [&] {
            auto* legacy = NewData<LegacyData>();
            CkptArm2PS(0, StdFreeArm, legacy, sizeof(LegacyData));
            legacy->ops = ops;
            legacy->data = data;
            legacy->deformer = deformer != 0;
            return XObjectAllocate("mfilt.legacy", legacy, nullptr);
        });
        EvalStackAddFilter(stack, filter);
        return 1;
    });
}

int MeshStackAddFilter2(EvalStack* stack, void* filter)
{
    return CkptInner(0, [&] {
        EvalStackAddFilter(stack, filter);
        return 1;
    });
}

int MeshStackApplyMesh(EvalStack* stack, Mesh* mesh, uint32_t flags)
{
    return CkptInner(0, [&] {
        // The object owns its data once made: adding releases it on failure.
        void* filter = CkptInner<void*>(nullptr, [&] {
            auto* apply = NewData<ApplyData>();
            CkptArm2PS(0, StdFreeArm, apply, sizeof(ApplyData));
            apply->flags = flags;
            apply->mesh = (flags & MESHAPPLY_CLONE) ? MeshClone(mesh) : mesh;
            if (flags & MESHAPPLY_CLONE)
                CkptArm1(
                    0, [](void* m) { MeshDestroy(static_cast<Mesh*>(m)); }, apply->mesh);
            return XObjectAllocate("mfilt.apply", apply, nullptr);
        });
        EvalStackAddFilter(stack, filter);
        return 1;
    });
}

int MeshStackAddXform(void)
{
    return 0;
}

Mesh* MeshStackEvaluate(EvalStack* stack)
{
    return CkptInner<Mesh*>(nullptr, [&] {
        if (!FilterOf(stack))
            CkptRecover(ZTe_INVALIDARG);
        EvaluateLevel(stack);
        CacheSlot* slot = EvalStackFilterCache(stack);
        auto* entry = static_cast<ResultEntry*>(CacheSlotData(slot));
        CacheSlotSetLock(slot, 0);
        if (!entry)
            CkptRecover(ZTe_FAILED);
        if (entry->slot != slot)
            DBprintf("MeshStackEvaluate: bad mesh cache sot = %p\n", static_cast<void*>(slot));
        return entry->mesh;
    });
}

Mesh* MeshStackEvaluateObj(void* filter)
{
    return CkptInner<Mesh*>(nullptr, [&] {
        void* ifc = XObjectMorph(filter, MeshGuid(MESH_GUID_FILTER));
        CkptArm1(
            1, [](void* o) { XObjectRelease(o); }, ifc);
        const MeshFilterTable* table = TableOf<MeshFilterTable>(ifc);
        const int32_t type = table->Type(ifc);
        void* out = nullptr;
        CkptRecover(table->Generate(ifc, &out));
        if (type & MESHFILTER_RECORD)
            return static_cast<Mesh*>(out);
        CkptArm1(
            1, [](void* o) { XObjectRelease(o); }, out);
        return MeshObjectMesh(out);
    });
}

int MeshStackHasDeform(EvalStack* stack)
{
    for (EvalStack* level = stack; FilterOf(level); level = EvalStackSource(level)) {
        void* filter = FilterOf(level);
        if (TableOf<MeshFilterTable>(filter)->Type(filter) & MESHFILTER_DEFORM)
            return 1;
    }
    return 0;
}

EvalStack* MeshStackBasis(EvalStack* stack)
{
    for (EvalStack* level = stack; FilterOf(level); level = EvalStackSource(level)) {
        void* filter = FilterOf(level);
        if (TableOf<MeshFilterTable>(filter)->Type(filter) == MESHFILTER_SHARED_BASE)
            return level;
    }
    return nullptr;
}

void MeshStackBBoxEvaluate(EvalStack* stack, BBox* box)
{
    *box = {{DBL_MAX, DBL_MAX, DBL_MAX}, {-DBL_MAX, -DBL_MAX, -DBL_MAX}, {}, {}};
    std::vector<EvalStack*> levels;
    for (EvalStack* level = stack; FilterOf(level); level = EvalStackSource(level))
        levels.push_back(level);
    for (size_t n = levels.size(); n-- > 0;) {
        void* bounds = XObjectQuery(FilterOf(levels[n]), MeshGuid(MESH_GUID_FILTERBOX));
        if (!bounds)
            continue;
        TableOf<MeshFilterBoxTable>(bounds)->Bounds(bounds, box);
        XObjectRelease(bounds);
    }
}

} // extern "C"
