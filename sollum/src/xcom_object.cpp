// The object model: object types, interface registration, object blocks with
// their reference counts, the common operations of every interface table,
// instance merging, and the model's start and stop.
#include <string.h>

#include <atomic>

#include <sollum/btree.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>
#include <sollum/zeze.h>

#include "xcom_internal.h"

struct XCOMType;

namespace {

struct XCOMInterface
{
    XCOMType* type;
    const ZtGUID* guid;
    IZtUnknownTable* table;
};

} // namespace

struct XCOMType
{
    const char* name; // the definer's, not copied
    XCOMRefFn reference;
    XCOMContainerFn container;
    XCOMContainer2Fn container2;
    XCOMPacketCompareFn packetCompare;
    XCOMPacketFreeFn packetFree;
    size_t packetSize;
    void* lock;          // guards a count's last step, the live count and the merge map
    OrdArray interfaces; // XCOMInterface*, in registration order
    LMap* merge;         // data -> XObject, in merge order, or null
    int32_t live;        // objects of the type that exist
};

namespace {

// The object block: this header, one entry per interface, then the packet.
struct XObject
{
    XCOMType* type;
    void* data;
    void* master;
    int32_t count; // atomic (Count): see XcomRelease
};

static_assert(sizeof(XObject) == 4 * sizeof(void*), "the header is four words");

ZtModuleCount s_xcom;
StrHash* s_types;     // type name -> XCOMType (names not copied)
const ZtGUID* s_base; // the common base GUID's record

inline ZtEntry* Entries(XObject* obj)
{
    return reinterpret_cast<ZtEntry*>(obj + 1);
}

inline XObject* BlockOf(void* ifc)
{
    return static_cast<XObject*>(static_cast<ZtEntry*>(ifc)->object);
}

inline size_t BlockSize(const XCOMType* type)
{
    return sizeof(XObject) + type->interfaces.count * sizeof(ZtEntry) + type->packetSize;
}

// The reference count, always reached atomically.
inline std::atomic_ref<int32_t> Count(XObject* obj)
{
    return std::atomic_ref<int32_t>(obj->count);
}

inline bool SameGuid(const ZtGUID* a, const ZtGUID* b)
{
    return a && b && (a == b || memcmp(a, b, sizeof(ZtGUID)) == 0);
}

inline void Enter(XCOMType* type)
{
    OPALmt_CriticalSection(&type->lock, OPALCS_ENTER);
}

inline void Leave(XCOMType* type)
{
    OPALmt_CriticalSection(&type->lock, OPALCS_LEAVE);
}

void LeaveArm(void* type)
{
    Leave(static_cast<XCOMType*>(type));
}

XCOMType* FindType(const char* name)
{
    return s_types && name ? static_cast<XCOMType*>(StrHashLookup(s_types, name)) : nullptr;
}

// The merge order of two data values of a type.
int MergeCompare(const XCOMType* type, const void* a, const void* b)
{
    if (type->packetCompare)
        return type->packetCompare(a, b);
    if (type->packetSize)
        return memcmp(a, b, type->packetSize);
    return ComparePointers(a, b);
}

int CompareMergeKeys(void* type, const void* a, const void* b)
{
    return MergeCompare(static_cast<const XCOMType*>(type), a, b);
}

XObject* MergeFind(XCOMType* type, const void* data)
{
    void* found = nullptr;
    return LMapGet(type->merge, data, &found) ? static_cast<XObject*>(found) : nullptr;
}

void CallReference(XCOMType* type, void* data, int flag)
{
    if (!type->reference)
        return;
    CkptGuard(0, [&] {
        type->reference(data, flag);
        return 0;
    });
}

// What follows the last reference: the callback, the packet free and the block.
void Destroy(XCOMType* type, XObject* obj, size_t size)
{
    CallReference(type, obj->data, 0);
    if (type->packetFree) {
        CkptGuard(0, [&] {
            type->packetFree(obj->data);
            return 0;
        });
    }
    FreeHeap(obj, size);
}

// Gets the object for data (the merged one) or creates it, and adds the
// caller's reference while the type's lock is held, so that a last release
// on another thread cannot free a merged object between its lookup and the
// new reference. *oldCount receives the count before that reference.
XObject* GetOrCreate(XCOMType* type, void* data, void* master, int32_t* oldCount)
{
    Enter(type);
    return CkptInner<XObject*>(nullptr, [&] {
        CkptArm1(1, LeaveArm, type);
        if (type->merge) {
            // A find takes a reference only while the count is above zero
            // (a count reaches zero and leaves the map in one locked step).
            XObject* found = MergeFind(type, data);
            if (found && Count(found).load(std::memory_order_acquire) > 0) {
                found->master = master;
                *oldCount = Count(found).fetch_add(1, std::memory_order_relaxed);
                return found;
            }
        }
        const size_t size = BlockSize(type);
        auto* obj = static_cast<XObject*>(StdAlloc(size));
        CkptArm2PS(0, StdFreeArm, obj, size);
        obj->type = type;
        if (type->packetSize) {
            obj->data = reinterpret_cast<char*>(obj) + size - type->packetSize;
            memcpy(obj->data, data, type->packetSize);
        } else {
            obj->data = data;
        }
        obj->master = master;
        ZtEntry* entries = Entries(obj);
        for (uint32_t i = 0; i < type->interfaces.count; ++i) {
            entries[i].table = OrdAt<XCOMInterface>(&type->interfaces, i)->table;
            entries[i].object = obj;
        }
        if (type->merge && LMapSet(type->merge, obj->data, obj) < 0)
            CkptRecover(ZTe_OUTOFMEMORY);
        type->live++;
        Count(obj).store(1, std::memory_order_relaxed);
        *oldCount = 0;
        return obj;
    });
}

void* Allocate(const char* typeName, void* data, void* master, const ZtGUID* guid)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        XCOMType* type = FindType(typeName);
        if (!type)
            CkptRecover(ZTe_NOTFOUND);
        uint32_t index = 0;
        if (guid) {
            const uint32_t n = type->interfaces.count;
            while (index < n && !SameGuid(OrdAt<XCOMInterface>(&type->interfaces, index)->guid, guid))
                ++index;
            if (index == n)
                CkptRecover(ZTe_NOINTERFACE);
        } else if (type->interfaces.count == 0) {
            CkptRecover(ZTe_NOINTERFACE);
        }
        int32_t old = 0;
        XObject* obj = GetOrCreate(type, data, master, &old);
        if (old == 0)
            CallReference(type, obj->data, 1);
        return &Entries(obj)[index];
    });
}

void FreeType(XCOMType* type)
{
    for (uint32_t i = 0; i < type->interfaces.count; ++i)
        FreeHeap(OrdAt<XCOMInterface>(&type->interfaces, i), sizeof(XCOMInterface));
    OrdFree(&type->interfaces);
    if (type->merge)
        LMapDestroy(type->merge);
    if (type->lock)
        OPALmt_CriticalSection(&type->lock, OPALCS_DESTROY);
    FreeHeap(type, sizeof(XCOMType));
}

void ReportAndFreeType(void*, const char*, void* value)
{
    auto* type = static_cast<XCOMType*>(value);
    if (type->live != 0)
        DBLprintf(1, "unreleased objects: %-20s (%d)\n", type->name, type->live);
    FreeType(type);
}

void Teardown()
{
    if (s_types) {
        StrHashEnumerate(s_types, ReportAndFreeType, nullptr);
        StrHashDestroy(s_types);
        s_types = nullptr;
    }
    XcomGuidRegistryDestroy();
    s_base = nullptr;
}

} // namespace

// --- The common operations (slots 0 to 2 of every table) --------------------

ZTresult XcomQuery(void* self, const ZtGUID* guid, void** out) noexcept
{
    XObject* obj = BlockOf(self);
    XCOMType* type = obj->type;
    ZtEntry* entries = Entries(obj);
    for (uint32_t i = 0; i < type->interfaces.count; ++i) {
        if (SameGuid(OrdAt<XCOMInterface>(&type->interfaces, i)->guid, guid)) {
            XcomAddRef(&entries[i]);
            *out = &entries[i];
            return ZTe_OK;
        }
    }
    // The containers hand out their own reference.
    if (type->container2) {
        void* found = nullptr;
        const ZTresult code = CkptBoundary([&] { found = type->container2(obj->data, guid, self); });
        if (ZT_FAILED(code))
            return code;
        if (found) {
            *out = found;
            return ZTe_OK;
        }
    }
    if (type->container) {
        void* found = nullptr;
        const ZTresult code = CkptBoundary([&] { found = type->container(obj->data, guid); });
        if (ZT_FAILED(code))
            return code;
        if (found) {
            *out = found;
            return ZTe_OK;
        }
    }
    if (void* master = obj->master)
        return static_cast<IZtUnknown*>(master)->table->Query(master, guid, out);
    if (SameGuid(guid, s_base)) {
        XcomAddRef(&entries[0]);
        *out = &entries[0];
        return ZTe_OK;
    }
    return ZTe_NOINTERFACE;
}

// Counts are atomic: an add-reference, and a release that does not reach
// zero, take no lock. Only the last release takes the type's lock, so that the
// count reaching zero and the object leaving the merge map stay one step for
// a lookup (which takes its reference under the same lock).
int32_t XcomAddRef(void* self) noexcept
{
    XObject* obj = BlockOf(self);
    const int32_t old = Count(obj).fetch_add(1, std::memory_order_relaxed);
    if (old == 0)
        CallReference(obj->type, obj->data, 1);
    return old + 1;
}

int32_t XcomRelease(void* self) noexcept
{
    XObject* obj = BlockOf(self);
    int32_t c = Count(obj).load(std::memory_order_relaxed);
    while (c > 1) {
        if (Count(obj).compare_exchange_weak(c, c - 1, std::memory_order_release, std::memory_order_relaxed))
            return c - 1;
    }
    XCOMType* type = obj->type;
    Enter(type);
    const int32_t left = Count(obj).fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        type->live--;
        if (type->merge)
            LMapUnset(type->merge, obj->data);
    }
    Leave(type);
    if (left != 0)
        return left;
    Destroy(type, obj, BlockSize(type));
    return 0;
}

// --- Definition ---------------------------------------------------------------

int XCOMDefineObject(const char* name, XCOMRefFn referenceCallback)
{
    // Before the object model starts (or after a start that failed) there
    // is no type table to define in.
    if (!s_types) {
        DBfail("xcom", __LINE__, "object model not started: ", name ? name : "");
        return 0;
    }
    if (FindType(name)) {
        DBfail("xcom", 1340, "redefinition of object type: ", name);
        return 1;
    }
    return CkptInner(0, [&] {
        auto* type = static_cast<XCOMType*>(StdAlloc(sizeof(XCOMType)));
        CkptArm2PS(0, StdFreeArm, type, sizeof(XCOMType));
        type->name = name;
        type->reference = referenceCallback;
        OPALmt_CriticalSection(&type->lock, OPALCS_CREATE);
        CkptArm1(
            0, [](void* lock) { OPALmt_CriticalSection(&lock, OPALCS_DESTROY); }, type->lock);
        StrHashAdd(s_types, name, type, 0);
        return 1;
    });
}

int XCOMAddInterface(const char* typeName, const ZtGUID* guid, void* table)
{
    XCOMType* type = FindType(typeName);
    if (!type || !table)
        return 0;
    return CkptInner(0, [&] {
        auto* ifc = static_cast<XCOMInterface*>(StdAlloc(sizeof(XCOMInterface)));
        CkptArm2PS(0, StdFreeArm, ifc, sizeof(XCOMInterface));
        ifc->type = type;
        ifc->guid = guid;
        ifc->table = static_cast<IZtUnknownTable*>(table);
        if (!OrdAppend(&type->interfaces, ifc))
            CkptRecover(ZTe_OUTOFMEMORY);
        ifc->table->Query = XcomQuery;
        ifc->table->AddRef = XcomAddRef;
        ifc->table->Release = XcomRelease;
        return 1;
    });
}

int XCOMSetPacket(const char* typeName, size_t size, XCOMPacketCompareFn compare, XCOMPacketFreeFn free)
{
    XCOMType* type = FindType(typeName);
    if (!type)
        return 0;
    type->packetSize = size;
    type->packetCompare = compare;
    type->packetFree = free;
    return 1;
}

int XCOMSetContainer(const char* typeName, XCOMContainerFn fn)
{
    XCOMType* type = FindType(typeName);
    if (!type)
        return 0;
    type->container = fn;
    return 1;
}

int XCOMSetContainer2(const char* typeName, XCOMContainer2Fn fn)
{
    XCOMType* type = FindType(typeName);
    if (!type)
        return 0;
    type->container2 = fn;
    return 1;
}

void XCOMMergeInst(const char* typeName, int on)
{
    XCOMType* type = FindType(typeName);
    if (!type)
        return;
    if (on && !type->merge) {
        CkptInnerVoid([&] {
            LMap* map = LMapCreate(4);
            CkptArm1(
                0, [](void* m) { LMapDestroy(static_cast<LMap*>(m)); }, map);
            LMapSetCompare(map, CompareMergeKeys, type);
            type->merge = map;
        });
    } else if (!on && type->merge) {
        LMapDestroy(type->merge);
        type->merge = nullptr;
    }
}

// --- Objects ----------------------------------------------------------------

void* XObjectAllocate(const char* typeName, void* data, const ZtGUID* guid)
{
    return Allocate(typeName, data, nullptr, guid);
}

void* XObjectSubAllocate(const char* typeName, void* data, void* master, const ZtGUID* guid)
{
    return Allocate(typeName, data, master, guid);
}

void XObjectSetMaster(void* ifc, void* master)
{
    if (ifc && static_cast<IZtUnknown*>(ifc)->table->Query == XcomQuery)
        BlockOf(ifc)->master = master;
}

void* XObjectPtr(void* ifc)
{
    // Only entries made by the model carry an object block in their second
    // word; any other interface's second word belongs to someone else.
    if (!ifc || static_cast<IZtUnknown*>(ifc)->table->Query != XcomQuery)
        return nullptr;
    return BlockOf(ifc)->data;
}

void* XObjectCast(void* ifc, const char*)
{
    return XObjectPtr(ifc);
}

int XObjectIsType(void* ifc, const char* typeName)
{
    if (!XObjectPtr(ifc) || !typeName)
        return 0;
    const XCOMType* type = BlockOf(ifc)->type;
    return type && type->name && strcmp(type->name, typeName) == 0 ? 1 : 0;
}

// A null object (a make that failed) is let be: AddRef answers null,
// Release 0, as Query does.
void* XObjectAddRef(void* ifc)
{
    if (!ifc)
        return nullptr;
    static_cast<IZtUnknown*>(ifc)->table->AddRef(ifc);
    return ifc;
}

int XObjectRelease(void* ifc)
{
    if (!ifc)
        return 0;
    return static_cast<IZtUnknown*>(ifc)->table->Release(ifc);
}

void* XObjectQuery(void* ifc, const ZtGUID* guid)
{
    if (!ifc)
        return nullptr;
    void* out = nullptr;
    const ZTresult code = static_cast<IZtUnknown*>(ifc)->table->Query(ifc, guid, &out);
    if (code == ZTe_NOINTERFACE)
        return nullptr;
    if (ZT_FAILED(code)) {
        CkptRecover(code);
        return nullptr;
    }
    return out;
}

void* XObjectMorph(void* ifc, const ZtGUID* guid)
{
    // A null object (the answer of a create that failed) has no interface.
    if (!ifc) {
        CkptRecover(ZTe_INVALIDARG);
        return nullptr;
    }
    void* out = nullptr;
    const ZTresult code = static_cast<IZtUnknown*>(ifc)->table->Query(ifc, guid, &out);
    if (ZT_FAILED(code)) {
        CkptRecover(code);
        return nullptr;
    }
    return out;
}

void XObjectDelete(const char* typeName, void* data)
{
    XCOMType* type = FindType(typeName);
    if (!type || !type->merge)
        return;
    // Found, counted out and removed in one locked step, so that no other
    // lookup or release can reach the object afterwards through the map.
    Enter(type);
    XObject* obj = MergeFind(type, data);
    int32_t count = 0;
    if (obj) {
        count = Count(obj).exchange(0, std::memory_order_acq_rel);
        type->live--;
        LMapUnset(type->merge, obj->data);
    }
    Leave(type);
    if (!obj)
        return;
    DBLprintf(1, "xobject %s:%p delete with count=%d\n", type->name, static_cast<void*>(Entries(obj)), count);
    Destroy(type, obj, BlockSize(type));
}

// --- The model --------------------------------------------------------------

int XCOMStartup(void)
{
    const int ok = ZtModuleStart(s_xcom, [] {
        CkptArm0(0, Teardown);
        s_types = StrHashCreate(0);
        XcomGuidRegistryCreate();
        s_base = GUIDLookup(ZT_GUID_UNKNOWN);
        if (!s_base)
            CkptRecover(ZTe_STARTUP);
        XCOMDefineObject("global", nullptr);
        const ZtGUID* service = GUIDSetAlias("guidservice", ZT_GUID_GUIDSERVICE);
        if (!service)
            CkptRecover(ZTe_STARTUP);
        XCOMAddInterface("global", service, XcomGuidServiceTable());
        XCOMMergeInst("global", 1);
    });
    if (!ok)
        CkptRecover(CkptLatchCode());
    return ok;
}

void XCOMShutdown(void)
{
    ZtModuleStop(s_xcom, [] { Teardown(); });
}
