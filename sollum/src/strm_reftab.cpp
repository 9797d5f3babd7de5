// Reference tables: pointers and identifiers in two hashes, and the
// deferred links resolved at the end of a load.
#include <sollum/reftab.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/ord.h>
#include <sollum/zone.h>

namespace {

struct IdRec;

struct PtrRec
{
    void* link; // hash chain
    void* pointer;
    IdRec* id;
    int32_t sequence;
};

struct IdRec
{
    void* link; // hash chain
    int32_t id;
    PtrRec* pointer;
};

struct Deferred
{
    int32_t id;
    void* arg1;
    void* arg2;
    RefTabResolveFn fn;
};

uint32_t HashPtrRec(const void* element)
{
    return HashPointerIndex(static_cast<const PtrRec*>(element)->pointer);
}

uint32_t HashIdRec(const void* element)
{
    return static_cast<uint32_t>(static_cast<const IdRec*>(element)->id);
}

void StoreIntoSlot(void* slot, void*, void* pointer)
{
    *static_cast<void**>(slot) = pointer;
}

} // namespace

struct RefTab
{
    HashTable* pointers;
    HashTable* ids;
    BZZone* pointerZone;
    BZZone* idZone;
    BZZone* deferZone;
    OrdArray deferred;
    int32_t pointerCount;
    RefTabTrackFn track;
    void* trackUser;
};

namespace {

PtrRec* FindPointer(RefTab* t, const void* pointer)
{
    for (auto* r = static_cast<PtrRec*>(HashLookup(t->pointers, HashPointerIndex(pointer))); r;
         r = static_cast<PtrRec*>(r->link))
        if (r->pointer == pointer)
            return r;
    return nullptr;
}

IdRec* FindId(RefTab* t, int32_t id)
{
    for (auto* r = static_cast<IdRec*>(HashLookup(t->ids, static_cast<uint32_t>(id))); r;
         r = static_cast<IdRec*>(r->link))
        if (r->id == id)
            return r;
    return nullptr;
}

PtrRec* AddPointer(RefTab* t, void* pointer)
{
    if (PtrRec* r = FindPointer(t, pointer))
        return r;
    auto* r = static_cast<PtrRec*>(BZAlloc(t->pointerZone));
    r->link = nullptr;
    r->pointer = pointer;
    r->id = nullptr;
    r->sequence = t->pointerCount;
    HashAdd(t->pointers, r);
    t->pointerCount++;
    if (t->track)
        t->track(t->trackUser, pointer);
    return r;
}

IdRec* AddId(RefTab* t, int32_t id)
{
    if (IdRec* r = FindId(t, id))
        return r;
    auto* r = static_cast<IdRec*>(BZAlloc(t->idZone));
    r->link = nullptr;
    r->id = id;
    r->pointer = nullptr;
    HashAdd(t->ids, r);
    return r;
}

void Associate(RefTab* t, void* pointer, int32_t id)
{
    PtrRec* p = AddPointer(t, pointer);
    IdRec* i = AddId(t, id);
    if (!p->id && !i->pointer) {
        p->id = i;
        i->pointer = p;
    } else if (p->id != i || i->pointer != p) {
        CkptRecover(ZTe_REF_DUPLICATE);
    }
}

void Defer(RefTab* t, int32_t id, RefTabResolveFn fn, void* arg1, void* arg2)
{
    auto* d = static_cast<Deferred*>(BZAlloc(t->deferZone));
    d->id = id;
    d->fn = fn;
    d->arg1 = arg1;
    d->arg2 = arg2;
    OrdAppend(&t->deferred, d);
}

} // namespace

RefTab* RefTabCreate(void)
{
    return CkptInner<RefTab*>(nullptr, [] {
        auto* t = static_cast<RefTab*>(StdAlloc(sizeof(RefTab)));
        CkptArm1(
            0, [](void* p) { RefTabDestroy(static_cast<RefTab*>(p)); }, t);
        t->pointers = HashCreate(HashPtrRec);
        t->ids = HashCreate(HashIdRec);
        t->pointerZone = BZCreate(sizeof(PtrRec));
        t->idZone = BZCreate(sizeof(IdRec));
        t->deferZone = BZCreate(sizeof(Deferred));
        return t;
    });
}

void RefTabDestroy(RefTab* t)
{
    if (!t)
        return;
    if (t->pointers)
        HashDestroy(t->pointers);
    if (t->ids)
        HashDestroy(t->ids);
    if (t->pointerZone)
        BZDestroy(t->pointerZone);
    if (t->idZone)
        BZDestroy(t->idZone);
    if (t->deferZone)
        BZDestroy(t->deferZone);
    OrdFree(&t->deferred);
    FreeHeap(t, sizeof(RefTab));
}

void RefTabClear(RefTab* t)
{
    // The records stay in their zones until the table is destroyed.
    HashClear(t->pointers);
    HashClear(t->ids);
    t->deferred.count = 0;
    t->pointerCount = 0;
}

int RefTabAddPointer(RefTab* t, void* pointer)
{
    return CkptInner(0, [&] {
        AddPointer(t, pointer);
        return 1;
    });
}

int RefTabAddID(RefTab* t, int32_t id)
{
    return CkptInner(0, [&] {
        AddId(t, id);
        return 1;
    });
}

int RefTabTestPointer(RefTab* t, void* pointer)
{
    return FindPointer(t, pointer) ? 1 : 0;
}

int RefTabTestID(RefTab* t, int32_t id)
{
    return FindId(t, id) ? 1 : 0;
}

void* RefTabGetPointer(RefTab* t, int32_t id)
{
    const IdRec* r = FindId(t, id);
    return r && r->pointer ? r->pointer->pointer : nullptr;
}

int32_t RefTabGetID(RefTab* t, void* pointer)
{
    const PtrRec* r = FindPointer(t, pointer);
    return r && r->id ? r->id->id : -1;
}

int RefTabAssociate(RefTab* t, void* pointer, int32_t id)
{
    return CkptInner(0, [&] {
        Associate(t, pointer, id);
        return 1;
    });
}

void RefTabAssignAuto(RefTab* t, int32_t base)
{
    CkptInnerVoid([&] {
        const OrdArray* all = HashAsArray(t->pointers);
        for (uint32_t i = 0; i < all->count; ++i) {
            const auto* r = static_cast<PtrRec*>(all->items[i]);
            Associate(t, r->pointer, base + r->sequence);
        }
    });
}

int RefTabTrackFunc(RefTab* t, RefTabTrackFn fn, void* user)
{
    t->track = fn;
    t->trackUser = user;
    int result = 0;
    const int n = RefTabPointerCount(t);
    for (int i = 0; i < n && fn; ++i)
        result = fn(user, RefTabPointerByIndex(t, i));
    return result;
}

int RefTabPointerCount(RefTab* t)
{
    return HashNumEntries(t->pointers);
}

void* RefTabPointerByIndex(RefTab* t, int index)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        const OrdArray* all = HashAsArray(t->pointers);
        if (index < 0 || static_cast<uint32_t>(index) >= all->count)
            return nullptr;
        return static_cast<PtrRec*>(all->items[index])->pointer;
    });
}

int RefTabDeferPointer(RefTab* t, int32_t id, void** slot)
{
    return CkptInner(0, [&] {
        Defer(t, id, StoreIntoSlot, slot, nullptr);
        return 1;
    });
}

int RefTabDeferResolve(RefTab* t, int32_t id, RefTabResolveFn fn, void* arg1, void* arg2)
{
    return CkptInner(0, [&] {
        Defer(t, id, fn, arg1, arg2);
        return 1;
    });
}

void RefTabResolve(RefTab* t)
{
    CkptInnerVoid([&] {
        for (uint32_t i = 0; i < t->deferred.count; ++i) {
            const auto* d = static_cast<Deferred*>(t->deferred.items[i]);
            const IdRec* r = FindId(t, d->id);
            if (!r) {
                DBfail("strm", __LINE__, "reference to an unknown ID", "");
                CkptRecover(ZTe_REF_BADID);
            }
            if (!r->pointer) {
                DBfail("strm", __LINE__, "reference to an ID without a pointer", "");
                CkptRecover(ZTe_REF_BADPTR);
            }
            d->fn(d->arg1, d->arg2, r->pointer->pointer);
        }
        t->deferred.count = 0;
    });
}
