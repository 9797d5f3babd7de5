// pvmath_meta.cpp -- the mesh metadata cache: kinds, per-mesh entries, change
// processing, invalidation and purges.
//
// Sections: kinds (definition, ordered list, the library's kinds, freeing);
// module start and stop; requests (resolution
// through instances, the lock-free fast path, creation and validation);
// changes (delete, refresh, polygon-type refresh, stale marks);
// invalidation and purge; the mesh-bin table.
//
// A kind lives in a list ordered by ascending priority (equal priorities keep
// their definition order). Each kind owns an extra-data slot of the 'MESH'
// container whose value on a mesh is that mesh's entry. A kind defined again
// with the same name and handler table is the kind defined before, so that a
// definer can stop and start while the mesh module stays up.
//
// Threads: every creation, validation, refresh, invalidation and deletion
// takes one recursive metadata lock. The fast path of MeshMetaValidate reads
// an entry without it: the valid word is published with release after the
// data and read with acquire.
#include <string.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/port.h>
#include <sollum/xtra.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/poly.h>
#include <quillon/pvmathsym.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

struct MeshMetaKind
{
    ListNode node;
    int32_t priority;
    const MeshMetaHandlers* handlers;
    const char* name;
    uint32_t changeMask;
    uint32_t deleteMask;
    uint32_t pendingInvalidation; // bits of one MeshMetaInvalidate visit
    XtraSlot* slot;               // the mesh's MeshMetaEntry
};

struct MeshMetaEntry
{
    void* data;
    int32_t valid;    // read and written atomically
    uint32_t pending; // change bits gathered since the last validation
    DBTimerRecord timer;
};

namespace {

// Change bits that refresh a valid entry at once instead of marking it stale.
constexpr uint32_t kRefreshBit = 0x80;
constexpr uint32_t kPolyTypeChange = 0x100;
constexpr uint32_t kNotifyMeta = 0x140000;
constexpr uintptr_t kPurgeInvalidates = 0x1;

ListHeader s_kinds;
std::recursive_mutex s_lock; // serialises all work on metadata

// The hold of the queries that run on many threads: they share it, and
// change processing and purges take it alone, so metadata stays steady
// under a query. A thread that already holds it (either way) nests.
std::shared_mutex s_hold;
thread_local int t_holds = 0;

struct ExclusiveHold
{
    bool held = false;
    ExclusiveHold()
    {
        if (t_holds++ == 0) {
            s_hold.lock();
            held = true;
        }
    }
    ~ExclusiveHold()
    {
        --t_holds;
        if (held)
            s_hold.unlock();
    }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
};
const void* s_binFunctions;

DBTimerRecord s_createTimer;
DBTimerRecord s_instCreateTimer;
DBTimerRecord s_deleteTimer;

int32_t LoadValid(MeshMetaEntry* entry)
{
    return std::atomic_ref<int32_t>(entry->valid).load(std::memory_order_acquire);
}

void StoreValid(MeshMetaEntry* entry, int32_t valid)
{
    std::atomic_ref<int32_t>(entry->valid).store(valid, std::memory_order_release);
}

unsigned long Addr(const Mesh* mesh)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mesh));
}

void EntryFree(void* value, void* user)
{
    auto* entry = static_cast<MeshMetaEntry*>(value);
    auto* kind = static_cast<MeshMetaKind*>(user);
    if (entry->data)
        kind->handlers->destroy(entry->data);
    entry->data = nullptr;
}

void FreeKindArm(void* kind)
{
    FreeHeap(kind, sizeof(MeshMetaKind));
}

void FreeSlotArm(void* slot)
{
    XtraFree(static_cast<XtraSlot*>(slot));
}

// An instance shares its source's data while it differs in nothing the kind
// depends on.
Mesh* Resolve(const MeshMetaKind* kind, Mesh* mesh)
{
    while (mesh->source && !(mesh->delta & (kind->changeMask | kind->deleteMask)))
        mesh = mesh->source;
    return mesh;
}

bool LockRefuses(Mesh* mesh, const MeshMetaKind* kind)
{
    return MeshMetaTestLock(mesh, kind->name) != 0;
}

MeshMetaEntry* Peek(const MeshMetaKind* kind, Mesh* mesh)
{
    if (!mesh->xconArray)
        return nullptr;
    return static_cast<MeshMetaEntry*>(XtraFastGet(kind->slot, mesh));
}

// Creates (when needed) and validates the entry of exactly this mesh.
void* ValidateHere(MeshMetaKind* kind, Mesh* mesh, DBTimerRecord* createTimer, const char* createText,
                   const char* validateText)
{
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    return CkptInner<void*>(nullptr, [&]() -> void* {
        auto* entry = static_cast<MeshMetaEntry*>(XtraGet(kind->slot, mesh));
        if (!LoadValid(entry)) {
            if (!entry->data) {
                DBtimer(createTimer, DBTIMER_START, nullptr);
                entry->data = kind->handlers->create(mesh);
                entry->pending = kind->changeMask;
                DBtimer(createTimer, DBTIMER_STOP | DBTIMER_SHARE, createText, kind->name, Addr(mesh));
            }
            DBtimer(&entry->timer, DBTIMER_START, nullptr);
            const uint32_t bits = entry->pending & ~kRefreshBit;
            entry->pending = 0;
            // A failed validation leaves the entry stale with its bits, so
            // that the next request does the same work again.
            const int valid = CkptFrame([&] { return kind->handlers->validate(entry->data, mesh, bits); },
                                        [&] {
                                            entry->pending |= bits;
                                            CkptPropagate();
                                            return 0;
                                        });
            StoreValid(entry, valid);
            DBtimer(&entry->timer, DBTIMER_STOP, validateText, kind->name, Addr(mesh));
        }
        return LoadValid(entry) ? entry->data : nullptr;
    });
}

void MarkStale(MeshMetaKind* kind, MeshMetaEntry* entry, Mesh* mesh, uint32_t bits)
{
    if (kind->handlers->invalidate)
        kind->handlers->invalidate(entry->data, mesh);
    StoreValid(entry, 0);
    entry->pending |= bits;
}

int InvalidateVisit(void* data, Mesh* mesh)
{
    auto* kind = static_cast<MeshMetaKind*>(data);
    if (LockRefuses(mesh, kind))
        return 0;
    if (MeshMetaEntry* entry = Peek(kind, mesh)) {
        MeshChangeEvent(mesh, kNotifyMeta);
        MarkStale(kind, entry, mesh, kind->pendingInvalidation);
    }
    return 0;
}

void InvalidateFamily(MeshMetaKind* kind, Mesh* mesh, int32_t bits)
{
    if (bits < 0)
        mesh = MeshInstRoot(mesh);
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    CkptInnerVoid([&] {
        const uint32_t mark = bits > 0 ? static_cast<uint32_t>(bits) : 0xFFFFFFFFu;
        kind->pendingInvalidation = mark & kind->changeMask;
        MeshEnumMeshInst(mesh, InvalidateVisit, kind);
    });
}

// The library's kinds in their order of definition. Kinds whose data is not
// built yet keep an empty block that is always valid.
struct KindRow
{
    const char* name;
    uint32_t changeMask;
    uint32_t deleteMask;
    int32_t priority;
};

constexpr KindRow kKindRows[] = {
    {"octtree", 0x1fe7, 0, -1},  {"bbAVB", 0x63, 0, 0},       {"dpdu", 0xe3b, 0, 200},
    {"pntPos", 0xa3, 0, 500},    {"uvQuad", 0x38b, 0, 100},   {"geoQuad", 0x1a3, 0, 100},
    {"geoNormal", 0xa3, 0, 100}, {"pntNormal", 0xa3, 0, 100}, {"tagLists", 0x46, 0, 0},
    {"elementID", 0x3, 0, 0},    {"uvPart", 0x20b, 0, 0},     {"interconnect", 0x3, 0, 0},
    {"edges", 0x43, 0, 0},       {"discos", 0x3, 0, 0},       {"symmetry", 0x20, 0x3, 0},
};
constexpr int kKindCount = static_cast<int>(sizeof kKindRows / sizeof kKindRows[0]);

MeshMetaKind* s_rowKinds[kKindCount];

void* EmptyCreate(Mesh*)
{
    return StdAlloc(sizeof(uintptr_t));
}
void EmptyDestroy(void* data)
{
    FreeHeap(data, sizeof(uintptr_t));
}
int EmptyValidate(void*, Mesh*, uint32_t)
{
    return 1;
}
const MeshMetaHandlers kEmptyHandlers = {EmptyCreate, EmptyDestroy, EmptyValidate, nullptr, 0};

// --- Module start and stop ---

ZtModuleCount s_module;
// The client key of the "meshes" listener.
int s_meshesKey;

void OnMeshes(void*, void*, uint32_t, void*)
{
    PVMathVBForgetScratch();
}

void StopPolyTypes(void)
{
    PolyTypeShutdown();
}

void DetachMeshes(void)
{
    GlobalPortDetach("meshes", &s_meshesKey);
}

} // namespace

void PVMathDefineKinds(void)
{
    for (int i = 0; i < kKindCount; ++i) {
        const KindRow& row = kKindRows[i];
        MeshMetaKind** variable = &s_rowKinds[i];
        const MeshMetaHandlers* handlers = PVMathGeomHandlers(row.name, &variable);
        if (!handlers)
            handlers = PVMathCacheHandlers(row.name, &variable);
        if (!handlers)
            handlers = PVMathOctreeHandlers(row.name, &variable);
        if (!handlers)
            handlers = PVMathEdgeHandlers(row.name, &variable);
        if (!handlers)
            handlers = PVMathBoxHandlers(row.name, &variable);
        if (!handlers)
            handlers = PVMathDiscoHandlers(row.name, &variable);
        if (!handlers)
            handlers = PVMathSymHandlers(row.name, &variable);
        if (!handlers)
            handlers = PVMathTagHandlers(row.name, &variable);
        if (!handlers)
            handlers = PVMathQuadHandlers(row.name, &variable);
        if (!handlers)
            handlers = &kEmptyHandlers;
        *variable = MeshMetaDefinePri(row.name, handlers, row.changeMask, row.deleteMask, row.priority);
    }
}

void PVMathHoldShared(void)
{
    if (t_holds++ == 0)
        s_hold.lock_shared();
}

void PVMathReleaseShared(void)
{
    if (--t_holds == 0)
        s_hold.unlock_shared();
}

void PVMathLock(void)
{
    s_lock.lock();
}

void PVMathUnlock(void)
{
    s_lock.unlock();
}

const void* PVMathBinTable(void)
{
    return s_binFunctions;
}

void MeshMetaFreeKinds(void)
{
    if (!s_kinds.head)
        return;
    while (ListNode* n = RemHead(&s_kinds)) {
        auto* kind = reinterpret_cast<MeshMetaKind*>(n);
        XtraFree(kind->slot);
        FreeHeap(kind, sizeof(MeshMetaKind));
    }
    s_kinds = ListHeader{};
}

extern "C" {

int PVMathStartup(void)
{
    return ZtModuleStart(s_module, [] {
        DBLprintf(3, "PVMATH: Per-polygon bounding boxes enabled\n");
        ZtModuleRequire(MeshStartup, MeshShutdown);
        ZtModuleRequire(PolyTypeStartup, StopPolyTypes);
        if (!GlobalPortAttach("meshes", &s_meshesKey, OnMeshes))
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm0(0, DetachMeshes);
        PVMathSamplesOpen();
        SymResetSettings();
    });
}

void PVMathShutdown(void)
{
    ZtModuleStop(s_module, [] {
        PVMathSamplesClose();
        PVMathVBShutdown();
        DetachMeshes();
        PolyTypeShutdown();
        MeshShutdown();
    });
}

MeshMetaKind* MeshMetaKindNext(MeshMetaKind* kind)
{
    if (!s_kinds.head)
        return nullptr;
    ListNode* n = kind ? kind->node.succ : s_kinds.head;
    return n && n->succ ? reinterpret_cast<MeshMetaKind*>(n) : nullptr;
}

const char* MeshMetaKindName(MeshMetaKind* kind)
{
    return kind->name;
}

MeshMetaKind* MeshMetaDefinePri(const char* name, const MeshMetaHandlers* handlers, uint32_t changeMask,
                                uint32_t deleteMask, int32_t priority)
{
    if (!s_kinds.head)
        NewList(&s_kinds);
    for (ListNode* n = s_kinds.head; n->succ; n = n->succ) {
        auto* kind = reinterpret_cast<MeshMetaKind*>(n);
        if (kind->handlers == handlers && strcmp(kind->name, name) == 0)
            return kind;
    }
    return CkptInner<MeshMetaKind*>(nullptr, [&] {
        auto* kind = static_cast<MeshMetaKind*>(StdAlloc(sizeof(MeshMetaKind)));
        CkptArm1(0, FreeKindArm, kind);
        kind->handlers = handlers;
        kind->name = name;
        kind->changeMask = changeMask;
        kind->deleteMask = deleteMask;
        kind->priority = priority;
        kind->slot = XtraAlloc(ZT_ID4('M', 'E', 'S', 'H'), nullptr, sizeof(MeshMetaEntry), EntryFree, kind);
        CkptArm1(0, FreeSlotArm, kind->slot);
        ListNode* before = s_kinds.head;
        while (before->succ && reinterpret_cast<MeshMetaKind*>(before)->priority <= priority)
            before = before->succ;
        Insert(&s_kinds, &kind->node, before == s_kinds.head ? nullptr : before->pred);
        return kind;
    });
}

MeshMetaKind* MeshMetaDefine(const char* name, const MeshMetaHandlers* handlers, uint32_t changeMask,
                             uint32_t deleteMask)
{
    return MeshMetaDefinePri(name, handlers, changeMask, deleteMask, 0);
}

void* MeshMetaValidate(MeshMetaKind* kind, Mesh* mesh)
{
    mesh = Resolve(kind, mesh);
    if (MeshMetaEntry* entry = Peek(kind, mesh); entry && LoadValid(entry))
        return entry->data;
    return ValidateHere(kind, mesh, &s_createTimer, "md create: %s/%lx", "md validate: %s/%lx");
}

void* MeshMetaInstValidate(MeshMetaKind* kind, Mesh* mesh)
{
    return ValidateHere(kind, mesh, &s_instCreateTimer, "md inst create: %s/%lx", "md inst validate: %s/%lx");
}

void* MeshMetaRetrieve(MeshMetaKind* kind, Mesh* mesh, uint32_t* pending)
{
    MeshMetaEntry* entry = Peek(kind, Resolve(kind, mesh));
    if (pending)
        *pending = entry ? entry->pending : 0;
    return entry ? entry->data : nullptr;
}

int MeshMetaTestValid(MeshMetaKind* kind, Mesh* mesh)
{
    MeshMetaEntry* entry = Peek(kind, Resolve(kind, mesh));
    return entry && entry->data && LoadValid(entry) ? 1 : 0;
}

void MeshMetaProcessChanges(uint32_t bits, Mesh* mesh)
{
    if (!s_kinds.head || !mesh->xconArray)
        return;
    ExclusiveHold hold;
    CkptInnerVoid([&] {
        MeshChangeEvent(mesh, kNotifyMeta);
        std::lock_guard<std::recursive_mutex> guard(s_lock);
        for (ListNode* n = s_kinds.tailpred; n->pred; n = n->pred) {
            auto* kind = reinterpret_cast<MeshMetaKind*>(n);
            MeshMetaEntry* entry = Peek(kind, mesh);
            if (!entry)
                continue;
            if (bits & kind->deleteMask) {
                DBtimer(&s_deleteTimer, DBTIMER_START, nullptr);
                XtraSet(kind->slot, mesh, nullptr);
                DBtimer(&s_deleteTimer, DBTIMER_STOP | DBTIMER_SHARE, "md delete %s/%lx", kind->name,
                        Addr(mesh));
                continue;
            }
            const uint32_t relevant = bits & kind->changeMask;
            if (!(relevant & ~kRefreshBit) || LockRefuses(mesh, kind))
                continue;
            const char* refresh = nullptr;
            if ((bits & kRefreshBit) && (kind->changeMask & kRefreshBit) && LoadValid(entry))
                refresh = "md refresh: %s/%lx";
            else if (bits == kPolyTypeChange && LoadValid(entry))
                refresh = "md polytype: %s/%lx";
            if (refresh) {
                DBtimer(&entry->timer, DBTIMER_START, nullptr);
                // A refresh cut short by a failure leaves the entry stale.
                const int valid =
                    CkptFrame([&] { return kind->handlers->validate(entry->data, mesh, relevant); },
                              [&] {
                                  StoreValid(entry, 0);
                                  entry->pending |= relevant & ~kRefreshBit;
                                  CkptPropagate();
                                  return 0;
                              });
                StoreValid(entry, valid);
                DBtimer(&entry->timer, DBTIMER_STOP, refresh, kind->name, Addr(mesh));
                continue;
            }
            MarkStale(kind, entry, mesh, relevant & ~kRefreshBit);
        }
    });
}

void MeshMetaInvalidate(MeshMetaKind* kind, Mesh* mesh, int32_t bits)
{
    InvalidateFamily(kind, mesh, bits);
}

int MeshMetaPurgeExcept(Mesh* mesh, MeshMetaKind* spared)
{
    if (!s_kinds.head)
        return 0;
    ExclusiveHold hold;
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    return CkptInner<int>(0, [&] {
        int deleted = 0;
        for (ListNode* n = s_kinds.head; n->succ; n = n->succ) {
            auto* kind = reinterpret_cast<MeshMetaKind*>(n);
            if (kind == spared || !Peek(kind, mesh))
                continue;
            if (kind->handlers->flags & kPurgeInvalidates) {
                InvalidateFamily(kind, mesh, 0);
                continue;
            }
            if (!deleted)
                MeshChangeEvent(mesh, kNotifyMeta);
            deleted = 1;
            XtraSet(kind->slot, mesh, nullptr);
        }
        return deleted;
    });
}

int MeshPurgeMetaData(Mesh* mesh)
{
    return MeshMetaPurgeExcept(mesh, nullptr);
}

const void* MeshSetBinFunctions(const void* table)
{
    s_binFunctions = table;
    return table;
}

} // extern "C"
