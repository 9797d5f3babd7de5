// item_package.cpp -- packages: built-in definitions with their setters,
// the wrapper objects that serve them ("pwrap.package" and "pwrap.inst"),
// the add-channel object, the set-up of a package on first use, package
// slots on items with the calls on their instances, and adding and removing
// packages on items.
//
// Sections: definitions; the package wrapper; the instance wrapper; the
// add-channel object; object types; set-up; slots and instances; packages on
// items; accessors.
#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include "item_internal.h"

namespace {

// --- Definitions ------------------------------------------------------------------------------

} // namespace

CinePackageDef* CinePackageDefFind(const char* name)
{
    if (!g_cine.running) // the definitions exist only while the module runs
        return nullptr;
    if (!name)
        return g_cine.current;
    for (ListNode* n = g_cine.definitions.head; n->succ; n = n->succ) {
        auto* def = reinterpret_cast<CinePackageDef*>(n);
        if (strcmp(def->name, name) == 0) {
            g_cine.current = def;
            return def;
        }
    }
    return nullptr;
}

namespace {

CinePackageDef* FindDef(const char* name)
{
    return CinePackageDefFind(name);
}

// Runs set(def) on the named definition; ZTe_NOTFOUND when there is none.
template <class Set>
ZTresult WithDef(const char* name, Set&& set)
{
    CinePackageDef* def = FindDef(name);
    if (!def)
        return ZTe_NOTFOUND;
    return CkptInner<ZTresult>(ZTe_FAILED, [&] {
        set(def);
        return ZTe_OK;
    });
}

void AppendQuery(ListHeader* list, void* function, void* data, const ZtGUID* guid)
{
    auto* entry = static_cast<QueryFuncEntry*>(StdAlloc(sizeof(QueryFuncEntry)));
    entry->function = function;
    entry->guid = GUIDCannonical(guid);
    entry->data = data;
    AddTail(list, &entry->link);
}

QueryFuncEntry* FindQuery(ListHeader* list, const ZtGUID* guid)
{
    for (ListNode* n = list->head; n->succ; n = n->succ) {
        auto* entry = reinterpret_cast<QueryFuncEntry*>(n);
        if (GUIDCompare(entry->guid, guid) == 0)
            return entry;
    }
    return nullptr;
}

void FreeQueries(ListHeader* list)
{
    while (ListNode* n = RemHead(list))
        FreeHeap(n, sizeof(QueryFuncEntry));
}

// --- The package wrapper ---------------------------------------------------------------------

CinePackageDef* DefOf(void* self)
{
    return static_cast<CinePackageDef*>(XObjectPtr(self));
}

ZTresult Wrap_DefineChannels(void* self, void* addChannel) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CinePackageDef* def = DefOf(self);
        if (def->addChannels) {
            const ZTresult code = def->addChannels(def->addChannelsData, addChannel);
            return ZT_FAILED(code) ? code : ZTe_OK;
        }
        CineAddChannelCopyDefs(addChannel, &def->channels);
        return ZTe_OK;
    });
}

ZTresult Wrap_AttachItem(void* self, void** out) noexcept
{
    *out = nullptr;
    return CkptBoundary([&] {
        CinePackageDef* def = DefOf(self);
        auto* data = static_cast<PackageInstanceData*>(StdAlloc(sizeof(PackageInstanceData)));
        CkptArm2PS(0, StdFreeArm, data, sizeof(PackageInstanceData));
        data->def = def;
        if (def->localSize) {
            data->local = StdAlloc(def->localSize);
            CkptArm2PS(0, StdFreeArm, data->local, def->localSize);
        }
        *out = XObjectAllocate("pwrap.inst", data, g_cine.guidInstance);
        return ZTe_OK;
    });
}

ZTresult Wrap_SupportsInterface(void* self, const ZtGUID* guid) noexcept
{
    CinePackageDef* def = DefOf(self);
    if (GUIDCompare(guid, g_cine.guidInstance) == 0)
        return ZTe_OK;
    if (def->interfaceTest && def->interfaceTest(nullptr, guid))
        return ZTe_OK;
    return FindQuery(&def->queryFuncs, guid) ? ZTe_OK : ZTe_FALSE;
}

ZTresult Wrap_AfterSceneLoad(void* self, void* scene) noexcept
{
    return CkptBoundary([&] {
        CinePackageDef* def = DefOf(self);
        if (def->postLoad)
            def->postLoad(static_cast<Cinema*>(XObjectPtr(scene)));
        return ZTe_OK;
    });
}

IZtPackageTable s_wrapTable = {nullptr,
                               nullptr,
                               nullptr,
                               Wrap_DefineChannels,
                               Wrap_AttachItem,
                               Wrap_SupportsInterface,
                               Wrap_AfterSceneLoad};

void* WrapQuery(void* data, const ZtGUID* guid, void* self)
{
    auto* def = static_cast<CinePackageDef*>(data);
    QueryFuncEntry* entry = FindQuery(&def->subObjectFuncs, guid);
    if (!entry)
        return nullptr;
    void* answer = reinterpret_cast<CinePackageSubObjectFn>(entry->function)(entry->data, def->name,
                                                                             def->typeCode, guid);
    if (answer)
        XObjectSetMaster(answer, self);
    return answer;
}

void* CreateWrapper(void* data)
{
    return XObjectAllocate("pwrap.package", data, g_cine.guidPackage);
}

// --- The instance wrapper ---------------------------------------------------------------------

PackageInstanceData* InstOf(void* self)
{
    return static_cast<PackageInstanceData*>(XObjectPtr(self));
}

// Calls the functions-table entry when there is one, else the local event.
template <class Entry>
void Dispatch(PackageInstanceData* d, Entry&& entry, int32_t event, void* arg)
{
    const CinePackageDef* def = d->def;
    if (def->funcs && entry(def->funcs))
        return;
    if (def->localEvent)
        def->localEvent(d->item, d->local, event, arg);
}

ZTresult Inst_Init(void* self, void* item, void* super) noexcept
{
    return CkptBoundary([&] {
        PackageInstanceData* d = InstOf(self);
        d->item = static_cast<CineItem*>(XObjectPtr(item));
        if (super)
            d->superInstance = static_cast<IZtPackageInstance*>(XObjectQuery(super, g_cine.guidInstance));
        if (d->def->attach)
            d->attached = d->def->attach(d->item);
        else if (d->def->attach2)
            d->attached = d->def->attach2(d->item, d->def->attachArg);
        XObjectSetMaster(self, item);
        if (d->attached)
            XObjectSetMaster(d->attached, item);
        Dispatch(
            d,
            [&](const CinePackageFuncs* f) {
                if (!f->init)
                    return false;
                f->init(d->item, d->local, super);
                return true;
            },
            CINEPKG_INIT, super);
        return ZTe_OK;
    });
}

void Inst_Cleanup(void* self) noexcept
{
    CkptBoundary([&] {
        PackageInstanceData* d = InstOf(self);
        Dispatch(
            d,
            [&](const CinePackageFuncs* f) {
                if (!f->cleanup)
                    return false;
                f->cleanup(d->item, d->local);
                return true;
            },
            CINEPKG_CLEANUP, nullptr);
    });
}

ZTresult Inst_Name(void* self, char* buffer, int32_t size) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        PackageInstanceData* d = InstOf(self);
        if (!d->def->synthName)
            return ZTe_NOTIMPL;
        const char* text = d->def->synthName(d->item);
        const size_t length = text ? strlen(text) : 0;
        if (size <= 0 || length >= static_cast<size_t>(size))
            return ZTe_TRUNCATED;
        memcpy(buffer, text ? text : "", length + 1);
        return ZTe_OK;
    });
}

int32_t Inst_DuplicateType(void* self) noexcept
{
    int32_t type = 0;
    CkptBoundary([&] {
        PackageInstanceData* d = InstOf(self);
        const CinePackageDef* def = d->def;
        if (def->funcs && def->funcs->duplicateType)
            type = def->funcs->duplicateType(d->item, d->local);
        else if (def->localQuery)
            type = def->localQuery(d->item, d->local, CINEPKG_DUPLICATE_TYPE, nullptr);
    });
    return type;
}

ZTresult Inst_AcceptsParent(void* self, void* parent) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        PackageInstanceData* d = InstOf(self);
        const CinePackageDef* def = d->def;
        const int32_t* types = nullptr;
        if (def->funcs && def->funcs->parentTypes)
            types = def->funcs->parentTypes(d->item, d->local);
        else if (def->localQuery)
            def->localQuery(d->item, d->local, CINEPKG_PARENT_TYPES, &types);
        if (!types)
            return ZTe_OK;
        auto* item = static_cast<CineItem*>(XObjectPtr(parent));
        return item && CineItemTestTypes(item, types) ? ZTe_OK : ZTe_FALSE;
    });
}

ZTresult Inst_Added(void* self, void* from) noexcept
{
    return CkptBoundary([&] {
        PackageInstanceData* d = InstOf(self);
        auto* source = static_cast<CineItem*>(from ? XObjectPtr(from) : nullptr);
        Dispatch(
            d,
            [&](const CinePackageFuncs* f) {
                if (!f->added)
                    return false;
                f->added(d->item, d->local, source);
                return true;
            },
            CINEPKG_ADDED, source);
        return ZTe_OK;
    });
}

// The notices without an argument: deferred add, deferred complete, removing.
template <void (*CinePackageFuncs::*Field)(CineItem*, void*), int32_t Event>
ZTresult Inst_Simple(void* self) noexcept
{
    return CkptBoundary([&] {
        PackageInstanceData* d = InstOf(self);
        Dispatch(
            d,
            [&](const CinePackageFuncs* f) {
                if (!(f->*Field))
                    return false;
                (f->*Field)(d->item, d->local);
                return true;
            },
            Event, nullptr);
        return ZTe_OK;
    });
}

void Inst_Removing(void* self) noexcept
{
    Inst_Simple<&CinePackageFuncs::removing, CINEPKG_REMOVING>(self);
}

IZtPackageInstanceTable s_instTable = {
    nullptr,
    nullptr,
    nullptr,
    Inst_Init,
    Inst_Cleanup,
    Inst_Name,
    Inst_DuplicateType,
    Inst_AcceptsParent,
    Inst_Added,
    Inst_Simple<&CinePackageFuncs::addedDeferred, CINEPKG_ADDED_DEFERRED>,
    Inst_Simple<&CinePackageFuncs::deferredComplete, CINEPKG_DEFERRED_COMPLETE>,
    Inst_Removing};

void* InstQuery(void* data, const ZtGUID* guid, void*)
{
    auto* d = static_cast<PackageInstanceData*>(data);
    if (d->attached && d->def->interfaceTest && d->def->interfaceTest(d->local, guid))
        return XObjectQuery(d->attached, guid);
    if (QueryFuncEntry* entry = FindQuery(&d->def->queryFuncs, guid))
        return reinterpret_cast<CinePackageQueryFn>(entry->function)(d->item, entry->data, guid);
    return nullptr;
}

void InstFree(void* data)
{
    auto* d = static_cast<PackageInstanceData*>(data);
    if (d->local)
        FreeHeap(d->local, d->def->localSize);
    if (d->superInstance)
        XObjectRelease(d->superInstance);
    if (d->attached)
        XObjectRelease(d->attached);
    FreeHeap(d, sizeof(PackageInstanceData));
}

// --- Slots and instances ----------------------------------------------------------------------------

IZtPackageInstance* Instance(PackageSlot* slot)
{
    return static_cast<IZtPackageInstance*>(slot->instance);
}

// --- Packages on items ---------------------------------------------------------------------------

PackageSlot* SlotOf(CineItem* item, CinePackage* package)
{
    for (ListNode* n = item->packages.slots.head; n->succ; n = n->succ)
        if (reinterpret_cast<PackageSlot*>(n)->package == package)
            return reinterpret_cast<PackageSlot*>(n);
    return nullptr;
}

int32_t ItemChannels(CineItem* item)
{
    return CineItemChannelCount(item);
}

void DropView(CineItem* item)
{
    CineItemDropChannelView(item);
}

// The undoable addition of one package to one item: code 1 puts the slot at
// the head of the list, code 0 takes it out.
struct AddStep
{
    CineItem* item;
    CinePackage* package;
    PackageSlot* slot;
};

// One application of a package change on an item, between the events of
// a group of changes: code 1 does it, 0 undoes it.
template <class Change>
void ApplyPackageChange(CineItem* item, int32_t code, Change&& change)
{
    Cinema* scene = CineItemContext(item);
    Cinema_OutEvent(scene, CINEV_BEGIN, scene);
    change();
    UndoNewCode(code ? 0 : 1);
    DropView(item);
    Cinema_OutEvent(scene, CINEV_ITEM_PACKAGE, item);
    Cinema_OutEvent(scene, CINEV_END, scene);
}

void AddAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<AddStep*>(data);
    ApplyPackageChange(step->item, code, [&] {
        if (!code) {
            Remove(&step->slot->link);
            return;
        }
        if (!step->slot) {
            PackageSlot* slot = CinePackageSlotMake(step->package);
            CkptArm2PI(
                0, [](void* s, int) { CinePackageSlotDestroy(static_cast<PackageSlot*>(s), false); }, slot,
                0);
            CkptMethod(CineInstanceInit(slot, step->item, nullptr));
            step->slot = slot;
        }
        AddHead(&step->item->packages.slots, &step->slot->link);
    });
}

void AddFree(void* data, int32_t code)
{
    auto* step = static_cast<AddStep*>(data);
    if (code == 1 && step->slot)
        CinePackageSlotDestroy(step->slot, true);
    FreeHeap(step, sizeof(AddStep));
}

void AddOne(CineItem* item, CinePackage* package)
{
    if (SlotOf(item, package))
        return;
    const int32_t before = ItemChannels(item);
    auto* step = static_cast<AddStep*>(StdAlloc(sizeof(AddStep)));
    step->item = item;
    step->package = package;
    UndoApplyPending(1, AddAction, step, AddFree);
    const auto users = static_cast<int32_t>(item->packages.userChannels.count);
    if (users) {
        const int32_t n = CinePackageChannels(package);
        CineShiftEvent shift = {item, before - users, ItemChannels(item), n};
        Cinema_OutEvent(CineItemContext(item), CINEV_CHANNEL_SHIFT, &shift);
    }
}

// The undoable removal: code 1 takes the slot out, code 0 puts it back after
// its old neighbour.
struct RemStep
{
    CineItem* item;
    PackageSlot* slot;
    ListNode* before;
};

void RemAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<RemStep*>(data);
    ApplyPackageChange(step->item, code, [&] {
        ListHeader* slots = &step->item->packages.slots;
        if (code) {
            step->before = step->slot->link.pred;
            Remove(&step->slot->link);
        } else {
            Insert(slots, &step->slot->link,
                   step->before == reinterpret_cast<ListNode*>(slots) ? nullptr : step->before);
        }
    });
}

void RemFree(void* data, int32_t code)
{
    auto* step = static_cast<RemStep*>(data);
    if (code == 0)
        CinePackageSlotDestroy(step->slot, false);
    FreeHeap(step, sizeof(RemStep));
}

bool RemOne(CineItem* item, CinePackage* package)
{
    PackageSlot* slot = SlotOf(item, package);
    if (!slot)
        return false;
    // The type's own package and its super types' are the item's for good.
    for (ListNode* n = &item->packages.own->link; n->succ; n = n->succ)
        if (n == &slot->link)
            return false;
    const int32_t start = CineItemPackageStartIndex(item, package);
    const int32_t n = CinePackageChannels(package);
    const int32_t before = ItemChannels(item);
    for (int32_t k = start; k < start + n; ++k)
        CineActionPurgeChannel(item, k);
    auto* step = static_cast<RemStep*>(StdAlloc(sizeof(RemStep)));
    step->item = item;
    step->slot = slot;
    UndoApplyPending(1, RemAction, step, RemFree);
    if (before > start + n) {
        CineShiftEvent shift = {item, start + n, before, -n};
        Cinema_OutEvent(CineItemContext(item), CINEV_CHANNEL_SHIFT, &shift);
    }
    return true;
}

} // namespace

// --- Object types, definitions and records (library-wide) -------------------------------------

void CinePackageObjectsDefine(void)
{
    CineDefineObjectOnce("pwrap.package", nullptr, [] {
        XCOMAddInterface("pwrap.package", g_cine.guidPackage, &s_wrapTable);
        XCOMSetContainer2("pwrap.package", WrapQuery);
    });
    CineDefineObjectOnce("pwrap.inst", InstFree, [] {
        XCOMAddInterface("pwrap.inst", g_cine.guidInstance, &s_instTable);
        XCOMSetContainer2("pwrap.inst", InstQuery);
    });
    CineAddChannelDefine();
}

void CinePackageDefsFree(void)
{
    while (ListNode* n = RemHead(&g_cine.definitions)) {
        auto* def = reinterpret_cast<CinePackageDef*>(n);
        if (def->server) {
            ServerRemove(def->server);
            PlugServerRelease(def->server);
        }
        CineChannelDefsFree(&def->channels);
        FreeQueries(&def->queryFuncs);
        FreeQueries(&def->subObjectFuncs);
        StringFree(def->name);
        FreeHeap(def, sizeof(CinePackageDef));
    }
    g_cine.current = nullptr;
    g_cine.synthFallback = nullptr;
}

int32_t CinePackageChannels(CinePackage* package)
{
    return static_cast<int32_t>(package->channels.count);
}

// --- Set-up -------------------------------------------------------------------------------------

IZtPackage* CinePackageSetUp(CinePackage* package)
{
    if (package->setUp)
        return package->ifc;
    const int32_t type = CinePackageResolve(package);
    if (type == -2)
        return nullptr;
    if (package->superPackage && !CinePackageSetUp(package->superPackage))
        return nullptr;
    const int ok = CkptGuard(0, [&] {
        package->setUp = 1;
        void* object = ServerAllocate(package->server);
        if (!object)
            CkptRecover(ZTe_FAILED);
        CkptArm1(0, ServerDelete, object);
        auto* ifc = static_cast<IZtPackage*>(XObjectQuery(object, g_cine.guidPackage));
        if (!ifc)
            CkptRecover(ZTe_NOINTERFACE);
        CkptArm1(
            0, [](void* i) { XObjectRelease(i); }, ifc);
        void* adder = CineAddChannelCreate(nullptr, package, &package->channels);
        CkptArm1(
            1, [](void* a) { XObjectRelease(a); }, adder);
        CkptMethod(ifc->table->DefineChannels(ifc, adder));
        CkptMethod(CineAddChannelEnd(adder));
        PortAttachAll(object);
        package->serverObject = object;
        package->ifc = ifc;
        CineTypeListsInvalidateAll();
        return 1;
    });
    if (!ok) {
        DBLprintf(1, "failed to add package %s\n", package->name);
        package->serverObject = nullptr;
        package->ifc = nullptr;
    }
    return package->ifc;
}

// --- Slots and instances ----------------------------------------------------------------------

PackageSlot* CinePackageSlotMake(CinePackage* package)
{
    return CkptInner<PackageSlot*>(nullptr, [&] {
        IZtPackage* ifc = CinePackageSetUp(package);
        if (!ifc)
            CkptRecover(ZTe_NOTAVAILABLE);
        auto* slot = static_cast<PackageSlot*>(StdAlloc(sizeof(PackageSlot)));
        CkptArm2PS(0, StdFreeArm, slot, sizeof(PackageSlot));
        slot->package = package;
        CkptMethod(ifc->table->AttachItem(ifc, &slot->attached));
        if (slot->attached)
            slot->instance = XObjectQuery(slot->attached, g_cine.guidInstance);
        package->useCount++;
        return slot;
    });
}

void CinePackageSlotDestroy(PackageSlot* slot, bool cleanup)
{
    if (!slot)
        return;
    if (cleanup)
        CineInstanceNotify(slot, PKGI_CLEANUP, nullptr);
    slot->package->useCount--;
    if (slot->instance)
        XObjectRelease(slot->instance);
    if (slot->attached)
        XObjectRelease(slot->attached);
    FreeHeap(slot, sizeof(PackageSlot));
}

ZTresult CineInstanceInit(PackageSlot* slot, CineItem* item, void* superObject)
{
    IZtPackageInstance* inst = Instance(slot);
    if (!inst)
        return ZTe_OK;
    const ZTresult code = inst->table->InstanceInit(inst, item->object, superObject);
    return code == ZTe_NOTIMPL ? ZTe_OK : code;
}

ZTresult CineInstanceNotify(PackageSlot* slot, int method, CineItem* from)
{
    IZtPackageInstance* inst = Instance(slot);
    if (!inst)
        return ZTe_OK;
    ZTresult code = ZTe_OK;
    switch (method) {
    case PKGI_CLEANUP:
        inst->table->InstanceCleanup(inst);
        break;
    case PKGI_ADDED:
        code = inst->table->ItemAdded(inst, from ? from->object : nullptr);
        break;
    case PKGI_ADDED_DEFERRED:
        code = inst->table->ItemAddedDeferred(inst);
        break;
    case PKGI_DEFERRED_COMPLETE:
        code = inst->table->DeferredComplete(inst);
        break;
    default:
        inst->table->ItemRemoving(inst);
        break;
    }
    return code == ZTe_NOTIMPL ? ZTe_OK : code;
}

std::string CinePackageInstanceName(CineItem* item)
{
    PackageSlot* own = item->packages.own;
    IZtPackageInstance* inst = own ? Instance(own) : nullptr;
    if (!inst)
        return std::string();
    // Asked again with a larger buffer while the name does not fit.
    for (int32_t size = ZT_PACKAGE_NAME_BUFFER; size <= (1 << 20); size *= 4) {
        std::string buffer(static_cast<size_t>(size), '\0');
        const ZTresult code = inst->table->InstanceName(inst, buffer.data(), size);
        if (code == ZTe_TRUNCATED)
            continue;
        if (code != ZTe_OK)
            return std::string();
        buffer.resize(strnlen(buffer.c_str(), static_cast<size_t>(size)));
        return buffer;
    }
    return std::string();
}

PackageInstanceData* CinePackageInstanceData(void* instance)
{
    if (!instance || static_cast<ZtEntry*>(instance)->table != &s_instTable)
        return nullptr;
    return InstOf(instance);
}

namespace {

// Runs a package change over the item's instance family, whose members always
// carry the same packages: 0 for an item type's package (items carry those by
// their type) or a refused family, else 1 when the change held for every member.
template <class Change>
int ChangeFamily(CineItem* item, CinePackage* package, Change&& change)
{
    if (CinePackageResolve(package) > 0)
        return 0;
    OrdArray family = {};
    return CkptInner(0, [&] {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &family);
        if (!CineItemFamily(item, &family))
            return 0;
        return change(&family) ? 1 : 0;
    });
}

} // namespace

extern "C" {

// --- Definitions -----------------------------------------------------------------------------------

int CinePackageDefine(const char* name)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!name || !g_cine.running)
        return 0;
    return CkptInner(0, [&] {
        auto* def = static_cast<CinePackageDef*>(StdAlloc(sizeof(CinePackageDef)));
        CkptArm2PS(0, StdFreeArm, def, sizeof(CinePackageDef));
        def->name = StringCopy(name);
        CkptArm1(0, StringFreeArm, def->name);
        def->typeCode = -1;
        NewList(&def->queryFuncs);
        NewList(&def->subObjectFuncs);
        AddTail(&g_cine.definitions, &def->link);
        CkptArm1(
            0, [](void* d) { Remove(&static_cast<CinePackageDef*>(d)->link); }, def);
        g_cine.current = def;
        CkptArm0(0, [] { g_cine.current = nullptr; });
        ServerRecord* server = HostAddBuiltIn("package", name, CreateWrapper, def);
        if (!server)
            CkptRecover(ZTe_FAILED);
        PlugServerAddRef(server);
        CkptArm1(
            0,
            [](void* r) {
                ServerRemove(static_cast<ServerRecord*>(r));
                PlugServerRelease(static_cast<ServerRecord*>(r));
            },
            server);
        def->server = server;
        HostAddTag(server, "internal.wrapper", name);
        return 1;
    });
}

ZTresult CinePackageAddChanFunc(const char* name, CinePackageAddChanFn fn, void* data)
{
    return WithDef(name, [&](CinePackageDef* def) {
        def->addChannels = fn;
        def->addChannelsData = data;
    });
}

ZTresult CinePackageAttachFunc(const char* name, CinePackageAttachFn fn, CinePackageIfcTestFn test)
{
    return WithDef(name, [&](CinePackageDef* def) {
        def->attach = fn;
        def->interfaceTest = test;
    });
}

ZTresult CinePackageAttachFunc2(const char* name, CinePackageAttach2Fn fn, CinePackageIfcTestFn test,
                                void* arg)
{
    return WithDef(name, [&](CinePackageDef* def) {
        def->attach2 = fn;
        def->interfaceTest = test;
        def->attachArg = arg;
    });
}

ZTresult CinePackageAddQueryFunc(const char* name, CinePackageQueryFn fn, void* data, const ZtGUID* guid)
{
    return WithDef(name, [&](CinePackageDef* def) {
        AppendQuery(&def->queryFuncs, reinterpret_cast<void*>(fn), data, guid);
    });
}

ZTresult CinePackageSubObjectFunc(const char* name, CinePackageSubObjectFn fn, void* data, const ZtGUID* guid)
{
    return WithDef(name, [&](CinePackageDef* def) {
        AppendQuery(&def->subObjectFuncs, reinterpret_cast<void*>(fn), data, guid);
    });
}

ZTresult CinePackageSynthNameFunc(const char* name, CinePackageSynthFn fn)
{
    if (!name) {
        g_cine.synthFallback = fn;
        return ZTe_OK;
    }
    return WithDef(name, [&](CinePackageDef* def) { def->synthName = fn; });
}

ZTresult CinePackagePostLoadFunc(const char* name, CinePackagePostLoadFn fn)
{
    return WithDef(name, [&](CinePackageDef* def) { def->postLoad = fn; });
}

ZTresult CinePackageSetFuncs(const char* name, const CinePackageFuncs* funcs)
{
    return WithDef(name, [&](CinePackageDef* def) { def->funcs = funcs; });
}

ZTresult CinePackageSetLocal(const char* name, CinePackageLocalQueryFn query, CinePackageLocalEventFn event,
                             uint32_t size)
{
    return WithDef(name, [&](CinePackageDef* def) {
        def->localQuery = query;
        def->localEvent = event;
        def->localSize = size;
    });
}

// --- Package records ---------------------------------------------------------------------------------

CinePackage* CinePackageFind(const char* name)
{
    if (!name || !g_cine.packageNames)
        return nullptr;
    return static_cast<CinePackage*>(StrHashLookup(g_cine.packageNames, name));
}

const char* CinePackageName(CinePackage* package)
{
    return package->name;
}

ChannelDef* Package_ChanLookup(CinePackage* package, const char* channel)
{
    if (!CinePackageSetUp(package) || !channel)
        return nullptr;
    for (uint32_t i = 0; i < package->channels.count; ++i) {
        auto* def = OrdAt<ChannelDef>(&package->channels, i);
        if (strcmp(def->name, channel) == 0)
            return def;
    }
    return nullptr;
}

int CineItemPackageChannelCount(CinePackage* package)
{
    return static_cast<int>(package->channels.count);
}

const void* CineItemPackageChannelHints(CinePackage* package, const char* channel)
{
    ChannelDef* def = Package_ChanLookup(package, channel);
    return def ? def->hints : nullptr;
}

int32_t CinePackageUseCount(CinePackage* package)
{
    return package->useCount;
}

// --- Packages on items ---------------------------------------------------------------------------------

int CineItemAddPackage(CineItem* item, CinePackage* package)
{
    ZT_ASSERT_MAIN_THREAD();
    return ChangeFamily(item, package, [&](OrdArray* family) {
        for (uint32_t i = 0; i < family->count; ++i)
            AddOne(OrdAt<CineItem>(family, i), package);
        return true;
    });
}

int CineItemRemPackage(CineItem* item, CinePackage* package)
{
    ZT_ASSERT_MAIN_THREAD();
    return ChangeFamily(item, package, [&](OrdArray* family) {
        bool all = true;
        for (uint32_t i = 0; i < family->count; ++i)
            all = RemOne(OrdAt<CineItem>(family, i), package) && all;
        return all;
    });
}

int CineItemTestPackage(CineItem* item, CinePackage* package)
{
    return SlotOf(item, package) ? 1 : 0;
}

int CineItemPackageStartIndex(CineItem* item, CinePackage* package)
{
    int32_t start = 0;
    for (ListNode* n = item->packages.slots.tailpred; n->pred; n = n->pred) {
        auto* slot = reinterpret_cast<PackageSlot*>(n);
        if (slot->package == package)
            return start;
        start += CinePackageChannels(slot->package);
    }
    return start;
}

int CineItemPackageCount(CineItem* item)
{
    int n = 0;
    for (ListNode* node = item->packages.slots.head; node->succ && node != &item->packages.own->link;
         node = node->succ)
        ++n;
    return n;
}

CinePackage* CineItemPackageByIndex(CineItem* item, int index)
{
    int i = 0;
    for (ListNode* n = item->packages.slots.head; n->succ && n != &item->packages.own->link; n = n->succ, ++i)
        if (i == index)
            return reinterpret_cast<PackageSlot*>(n)->package;
    return nullptr;
}

void* CineItemPackageObject(CineItem* item, CinePackage* package)
{
    PackageSlot* slot = SlotOf(item, package);
    return slot ? slot->attached : nullptr;
}

void* CineItemPackageLocal(CineItem* item, CinePackage* package)
{
    PackageSlot* slot = SlotOf(item, package);
    PackageInstanceData* data = slot ? CinePackageInstanceData(slot->instance) : nullptr;
    return data ? data->local : nullptr;
}

int CineItemCommonChannels(CineItem* a, CineItem* b)
{
    int n = 0;
    ListNode* x = a->packages.slots.tailpred;
    ListNode* y = b->packages.slots.tailpred;
    for (; x->pred && y->pred; x = x->pred, y = y->pred) {
        auto* sx = reinterpret_cast<PackageSlot*>(x);
        if (sx->package != reinterpret_cast<PackageSlot*>(y)->package)
            break;
        n += CinePackageChannels(sx->package);
    }
    return n;
}

} // extern "C"
