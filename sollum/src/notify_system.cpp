// notify_system.cpp -- notifiers: the registry of shared instances, the
// notifier service of "global", and notifier servers made from global ports.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/list.h>
#include <sollum/module.h>
#include <sollum/notify.h>
#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

namespace {

struct PortDesc
{
    ListNode link;
    const char* serverName;
    const char* portName;
    const char* clientInterface;
    NotifyDecodeFn decode;
    NotifyFreeStateFn freeState;
    NotifyEventTestFn test;
    NotifyClientFn call;
    ServerRecord* server;
};

struct PortNotifier
{
    PortDesc* desc;
    char* args;
    void* state;
    OrdArray clients;
    OrdArray interfaces;
};

ZtModuleCount s_module;
OrdArray s_instances; // notifier interfaces by (name, arguments)
OrdArray s_made;      // host instances whose notifier interface is another pointer
ListHeader s_descs;
const ZtGUID* s_notifierGuid;
const ZtGUID* s_serviceGuid;

inline const IZtNotifierTable* Table(void* n)
{
    return static_cast<const IZtNotifierTable*>(static_cast<ZtEntry*>(n)->table);
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

void ServerDeleteArm(void* instance)
{
    ServerDelete(instance);
}

const char* NameOf(void* n)
{
    const char* name = nullptr;
    return Table(n)->Name(n, &name) == ZTe_OK ? name : nullptr;
}

const char* ArgsOf(void* n)
{
    const char* args = nullptr;
    return Table(n)->Args(n, &args) == ZTe_OK ? args : nullptr;
}

struct Key
{
    const char* name;
    const char* args;
};

int CompareKeys(const char* n1, const char* a1, const char* n2, const char* a2)
{
    const int c = strcmp(n1 ? n1 : "", n2 ? n2 : "");
    return c ? c : strcmp(a1 ? a1 : "", a2 ? a2 : "");
}

int CompareKey(const void* key, const void* element)
{
    auto* k = static_cast<const Key*>(key);
    void* n = const_cast<void*>(element);
    return CompareKeys(k->name, k->args, NameOf(n), ArgsOf(n));
}

int CompareNotifiers(const void* a, const void* b)
{
    void* n = const_cast<void*>(a);
    Key k = {NameOf(n), ArgsOf(n)};
    return CompareKey(&k, b);
}

void* Find(const char* name, const char* args)
{
    Key k = {name, args};
    const int i = OrdSearch(&s_instances, &k, CompareKey);
    return i >= 0 ? s_instances.items[i] : nullptr;
}

// --- Port notifier instances --------------------------------------------------------

PortNotifier* Rec(void* self)
{
    auto* r = static_cast<PortNotifier*>(XObjectCast(self, "notifier.globalPort"));
    if (!r)
        CkptRecover(ZTe_INVALIDARG);
    return r;
}

void Listener(void* user, void* portData, uint32_t code, void* data)
{
    auto* r = static_cast<PortNotifier*>(user);
    if (!r->desc->test || !r->desc->test(r->state, portData, code, data))
        return;
    for (uint32_t i = 0; i < r->interfaces.count && r->desc->call; ++i)
        r->desc->call(r->state, r->interfaces.items[i]);
}

void DropState(PortNotifier* r)
{
    if (r->state && r->desc->freeState)
        r->desc->freeState(r->state);
    r->state = nullptr;
}

void FreeRec(PortNotifier* r)
{
    GlobalPortDetach(r->desc->portName, r);
    for (uint32_t i = 0; i < r->clients.count; ++i) {
        XObjectRelease(r->interfaces.items[i]);
        XObjectRelease(r->clients.items[i]);
    }
    OrdFree(&r->clients);
    OrdFree(&r->interfaces);
    DropState(r);
    StringFree(r->args);
    FreeHeap(r, sizeof(PortNotifier));
}

void PortNotifierRef(void* data, int flag)
{
    if (!flag)
        FreeRec(static_cast<PortNotifier*>(data));
}

void FreeRecArm(void* data)
{
    FreeRec(static_cast<PortNotifier*>(data));
}

ZTresult P_Name(void* self, const char** name) noexcept
{
    return CkptBoundary([&] {
        *name = Rec(self)->desc->serverName;
        return ZTe_OK;
    });
}

ZTresult P_SetArgs(void* self, const char* args) noexcept
{
    return CkptBoundary([&] {
        PortNotifier* r = Rec(self);
        char* copy = args ? StringCopy(args) : nullptr;
        StringFree(r->args);
        r->args = nullptr;
        DropState(r);
        r->args = copy;
        r->state = r->desc->decode ? r->desc->decode(copy) : nullptr;
        return ZTe_OK;
    });
}

ZTresult P_Args(void* self, const char** args) noexcept
{
    return CkptBoundary([&] {
        *args = Rec(self)->args;
        return ZTe_OK;
    });
}

ZTresult P_AddClient(void* self, void* client) noexcept
{
    return CkptBoundary([&] {
        PortNotifier* r = Rec(self);
        for (uint32_t i = 0; i < r->clients.count; ++i)
            if (r->clients.items[i] == client)
                return ZTe_INVALIDARG;
        OrdSetMax(&r->clients, r->clients.count + 1);
        OrdSetMax(&r->interfaces, r->interfaces.count + 1);
        void* ifc = XObjectMorph(client, GUIDLookup(r->desc->clientInterface));
        OrdAppend(&r->clients, XObjectAddRef(client));
        OrdAppend(&r->interfaces, ifc);
        return ZTe_OK;
    });
}

ZTresult P_RemoveClient(void* self, void* client) noexcept
{
    return CkptBoundary([&] {
        PortNotifier* r = Rec(self);
        for (uint32_t i = 0; i < r->clients.count; ++i) {
            if (r->clients.items[i] != client)
                continue;
            void* ifc = r->interfaces.items[i];
            OrdRemove(&r->clients, nullptr, i);
            OrdRemove(&r->interfaces, nullptr, i);
            XObjectRelease(ifc);
            XObjectRelease(client);
            return ZTe_OK;
        }
        return ZTe_NOTFOUND;
    });
}

IZtNotifierTable s_portTable = {nullptr,   nullptr, nullptr,     P_Name,
                                P_SetArgs, P_Args,  P_AddClient, P_RemoveClient};

void* CreatePortNotifier(void* data)
{
    auto* desc = static_cast<PortDesc*>(data);
    return CkptInner<void*>(nullptr, [&] {
        auto* r = static_cast<PortNotifier*>(StdAlloc(sizeof(PortNotifier)));
        r->desc = desc;
        // Armed before the attach, which may fail by raising: freeing the
        // record detaches it only where it was attached.
        CkptArm1(0, FreeRecArm, r);
        if (!GlobalPortAttach(desc->portName, r, Listener))
            CkptRecover(ZTe_FAILED);
        return XObjectAllocate("notifier.globalPort", r, s_notifierGuid);
    });
}

// --- The service on "global" -------------------------------------------------------

ZTresult V_ScriptQuery(void*, void** out) noexcept
{
    *out = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult V_Spawn(void*, const char* name, const char* args, void** out) noexcept
{
    *out = nullptr;
    if (!Find(name, args) && !HostLookupServer("notifier", name, 0))
        return ZTe_NOTFOUND;
    *out = NotifySysSpawn(name, args);
    return *out ? ZTe_OK : ZTe_FAILED;
}

ZTresult V_Count(void*, int32_t* count) noexcept
{
    *count = NotifySysCount();
    return ZTe_OK;
}

ZTresult V_ByIndex(void*, int32_t index, void** out) noexcept
{
    *out = NotifySysByIndex(index);
    return *out ? ZTe_OK : ZTe_OUTOFBOUNDS;
}

ZTresult V_NameByIndex(void*, int32_t index, const char** name) noexcept
{
    *name = nullptr;
    if (index < 0 || static_cast<uint32_t>(index) >= s_instances.count)
        return ZTe_OUTOFBOUNDS;
    *name = NameOf(s_instances.items[index]);
    return *name ? ZTe_OK : ZTe_FAILED;
}

ZTresult V_Lookup(void*, const char* name, const char* args, void** out) noexcept
{
    *out = NotifySysLookup(name, args);
    return *out ? ZTe_OK : ZTe_NOTFOUND;
}

IZtNotifyServiceTable s_serviceTable = {nullptr, nullptr,   nullptr,       V_ScriptQuery, V_Spawn,
                                        V_Count, V_ByIndex, V_NameByIndex, V_Lookup};

void FreeDescs()
{
    while (ListNode* n = RemHead(&s_descs)) {
        auto* d = reinterpret_cast<PortDesc*>(n);
        if (d->server)
            ServerRemove(d->server);
        FreeHeap(d, sizeof(PortDesc));
    }
}

void DeleteInstances()
{
    // An instance is its notifier interface, or else held in s_made.
    while (s_instances.count) {
        void* n = OrdPop(&s_instances);
        bool viaMade = false;
        for (uint32_t i = 0; i < s_made.count && !viaMade; ++i)
            viaMade = XObjectPtr(s_made.items[i]) && XObjectPtr(s_made.items[i]) == XObjectPtr(n);
        if (viaMade)
            XObjectRelease(n);
        else
            ServerDelete(n);
    }
    while (s_made.count)
        ServerDelete(OrdPop(&s_made));
    OrdFree(&s_instances);
    OrdFree(&s_made);
}

} // namespace

// --- Start and stop ---------------------------------------------------------------------

int NotifyStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(PortsStartup, PortsShutdown);
        ZtModuleRequire(HostStartup, HostShutdown);
        OrdInit(&s_instances);
        OrdInit(&s_made);
        NewList(&s_descs);
        CkptArm0(0, FreeDescs);
        s_notifierGuid = GUIDSetAlias("notifier", ZT_GUID_NOTIFIER);
        s_serviceGuid = GUIDLookup(ZT_GUID_NOTIFYSERVICE);
        if (!s_notifierGuid || !s_serviceGuid)
            CkptRecover(ZTe_STARTUP);
        // Defined once per life of the object model.
        if (!XCOMSetPacket("notifier.globalPort", 0, nullptr, nullptr)) {
            XCOMAddInterface("global", s_serviceGuid, &s_serviceTable);
            XCOMDefineObject("notifier.globalPort", PortNotifierRef);
            XCOMAddInterface("notifier.globalPort", s_notifierGuid, &s_portTable);
        }
    });
}

void NotifyShutdown(void)
{
    ZtModuleStop(s_module, [] {
        DeleteInstances();
        FreeDescs();
        HostShutdown();
        PortsShutdown();
    });
}

// --- Registry -------------------------------------------------------------------------------

void* NotifySysSpawn(const char* name, const char* args)
{
    if (!s_module.count)
        return nullptr;
    if (void* n = Find(name, args))
        return XObjectAddRef(n);
    return CkptGuard<void*>(nullptr, [&] {
        ServerRecord* server = HostLookupServer("notifier", name, 0);
        if (!server)
            CkptRecover(ZTe_NOTFOUND);
        void* instance = ServerAllocate(server);
        if (!instance)
            CkptRecover(ZTe_FAILED);
        CkptArm1(0, ServerDeleteArm, instance);
        void* n = XObjectMorph(instance, s_notifierGuid);
        const bool same = n == instance;
        if (same)
            XObjectRelease(n); // the instance's own reference stands for it
        else
            CkptArm1(0, ReleaseArm, n);
        CkptMethod(Table(n)->SetArgs(n, args));
        OrdSetMax(&s_instances, s_instances.count + 1);
        OrdSetMax(&s_made, s_made.count + 1);
        OrdInsert(&s_instances, n, CompareNotifiers);
        if (!same)
            OrdAppend(&s_made, instance);
        return XObjectAddRef(n);
    });
}

void* NotifySysLookup(const char* name, const char* args)
{
    void* n = s_module.count ? Find(name, args) : nullptr;
    return n ? XObjectAddRef(n) : nullptr;
}

int32_t NotifySysCount(void)
{
    return static_cast<int32_t>(s_instances.count);
}

void* NotifySysByIndex(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= s_instances.count)
        return nullptr;
    return XObjectAddRef(s_instances.items[index]);
}

const char* NotifierName(void* notifier)
{
    return notifier ? NameOf(notifier) : nullptr;
}

const char* NotifyNotifier(void* notifier)
{
    return NotifierName(notifier);
}

const char* NotifierArgs(void* notifier)
{
    return notifier ? ArgsOf(notifier) : nullptr;
}

ZTresult NotifierSetArgs(void* notifier, const char* args)
{
    if (!notifier)
        return ZTe_INVALIDARG;
    // The arguments are part of the registry's sort key: the instance leaves
    // the registry while they change and goes back in its new place.
    int at = -1;
    for (uint32_t i = 0; i < s_instances.count; ++i)
        if (s_instances.items[i] == notifier)
            at = static_cast<int>(i);
    if (at >= 0)
        OrdRemove(&s_instances, nullptr, static_cast<uint32_t>(at));
    const ZTresult code = Table(notifier)->SetArgs(notifier, args);
    if (at >= 0)
        OrdInsert(&s_instances, notifier, CompareNotifiers); // the slot just freed is still there
    return code;
}

ZTresult NotifierAddClient(void* notifier, void* client)
{
    return notifier ? Table(notifier)->AddClient(notifier, client) : ZTe_INVALIDARG;
}

ZTresult NotifierRemoveClient(void* notifier, void* client)
{
    return notifier ? Table(notifier)->RemoveClient(notifier, client) : ZTe_INVALIDARG;
}

void NotifierFromGlobalPort(const char* serverName, const char* portName, const char* clientInterface,
                            NotifyDecodeFn decode, NotifyFreeStateFn freeState, NotifyEventTestFn test,
                            NotifyClientFn call)
{
    if (!s_module.count)
        return;
    CkptInnerVoid([&] {
        auto* d = static_cast<PortDesc*>(StdAlloc(sizeof(PortDesc)));
        d->serverName = serverName;
        d->portName = portName;
        d->clientInterface = clientInterface;
        d->decode = decode;
        d->freeState = freeState;
        d->test = test;
        d->call = call;
        AddTail(&s_descs, &d->link);
        d->server = HostAddBuiltIn("notifier", serverName, CreatePortNotifier, d);
    });
}
