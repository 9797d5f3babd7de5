// Notification ports: listeners, delivery, the asynchronous event queue, the
// global and public port lists and the object-model faces.
//
// Sections: object-model faces; start and stop; anonymous ports; all ports;
// global ports; public ports.
#include <sollum/port.h>

#include <string.h>

#include <atomic>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/xcom.h>
#include <sollum/zeze.h>

namespace {

struct PortEvent
{
    ListNode link;
    Port* port;
    uint32_t code;
    void* data;
};

ZtModuleCount s_ports;
ListHeader s_global;
ListHeader s_public;
ListHeader s_queue;
void* s_queueLock; // semaphore of count 1, maximum 1
std::atomic<PortTickleFn> s_tickle{nullptr};
const ZtGUID* s_portGuid;

// The owner key of public ports.
void* PublicKey()
{
    return &s_public;
}

void QueueLock()
{
    OPALmt_Semaphore(&s_queueLock, OPALSEM_WAIT, 0, 0);
}

void QueueUnlock()
{
    OPALmt_Semaphore(&s_queueLock, OPALSEM_RELEASE, 0, 0);
}

PortListener* FindListener(Port* port, void* key)
{
    for (auto* l = ListFirst<PortListener>(&port->listeners); l; l = ListNext(l))
        if (l->key == key && !l->removed)
            return l;
    return nullptr;
}

void FreeListener(PortListener* l)
{
    Remove(&l->link);
    if (l->translator) {
        XObjectRelease(l->ifc);
        XObjectRelease(l->key);
    }
    FreeHeap(l, sizeof(PortListener));
}

// Takes the listener off the port, or marks it when a delivery runs.
void DropListener(Port* port, PortListener* l)
{
    if (port->depth != 0) {
        l->removed = 1;
        port->removalPending = 1;
        return;
    }
    FreeListener(l);
}

void Sweep(Port* port)
{
    port->removalPending = 0;
    PortListener* l = ListFirst<PortListener>(&port->listeners);
    while (l) {
        PortListener* next = ListNext(l);
        if (l->removed)
            FreeListener(l);
        l = next;
    }
}

// Keeps a port's delivery depth, also when a listener's failure unwinds
// through the delivery; the outermost delivery frees detached listeners.
struct DeliveryScope
{
    Port* port;
    explicit DeliveryScope(Port* p)
        : port(p)
    {
        port->depth++;
    }
    ~DeliveryScope()
    {
        if (--port->depth == 0 && port->removalPending)
            Sweep(port);
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
};

inline bool Hears(const PortListener* l, uint32_t code)
{
    if (l->disabled || l->removed)
        return false;
    if (l->exclude && (l->exclude & code))
        return false;
    if (l->include && !(l->include & code))
        return false;
    return true;
}

inline void Call(Port* port, PortListener* l, uint32_t code, void* data)
{
    if (l->translator)
        l->translator->translate(l->ifc, port->data, code, data);
    else
        l->callback(l->key, port->data, code, data);
}

// One call per listener that hears the code. The successor is read after the
// call, so a listener attached meanwhile (at the tail) hears this event too.
void Deliver(Port* port, void* clientKey, uint32_t code, void* data)
{
    DeliveryScope scope(port);
    // Listeners attached during the delivery hear this event too.
    for (PortListener* l = ListFirst<PortListener>(&port->listeners); l; l = ListNext(l)) {
        if (clientKey && l->key != clientKey)
            continue;
        if (Hears(l, code))
            Call(port, l, code, data);
    }
}

void ReleaseIfcArm(void* ifc)
{
    XObjectRelease(ifc);
}

int AttachListener(Port* port, void* key, PortCallbackFn callback, PortTranslator* translator, void* ifc)
{
    if (PortListener* old = FindListener(port, key))
        DropListener(port, old); // no detach event for a re-attach
    const int ok = CkptInner(0, [&] {
        if (translator) {
            XObjectAddRef(key);
            CkptArm1(0, ReleaseIfcArm, key);
            XObjectAddRef(ifc);
            CkptArm1(0, ReleaseIfcArm, ifc);
        }
        auto* l = static_cast<PortListener*>(StdAlloc(sizeof(PortListener)));
        l->key = key;
        l->ifc = translator ? ifc : nullptr;
        l->translator = translator;
        l->callback = translator ? nullptr : callback;
        AddTail(&port->listeners, &l->link);
        return 1;
    });
    if (ok && port->owner)
        port->owner(port->ownerKey, port->data, PORT_OWNER_ATTACH, key);
    return ok;
}

void FreePort(Port* port)
{
    if (port->name) {
        Remove(&port->link);
        StringFree(port->name);
    }
    while (auto* l = ListFirst<PortListener>(&port->listeners))
        FreeListener(l);
    while (ListNode* t = RemHead(&port->translators))
        FreeHeap(t, sizeof(PortTranslator));
    FreeHeap(port, sizeof(Port));
}

Port* FindPort(const ListHeader* list, const char* name)
{
    if (!name)
        return nullptr;
    for (auto* p = ListFirst<Port>(list); p; p = ListNext(p))
        if (strcmp(p->name, name) == 0)
            return p;
    return nullptr;
}

Port* MakeNamedPort(ListHeader* list, const char* name)
{
    return CkptInner<Port*>(nullptr, [&] {
        Port* port = PortCreate(nullptr, nullptr, nullptr);
        CkptArm1(
            0, [](void* p) { FreePort(static_cast<Port*>(p)); }, port);
        port->name = StringCopy(name);
        AddTail(list, &port->link);
        return port;
    });
}

Port* FindOrMake(ListHeader* list, const char* name)
{
    Port* port = FindPort(list, name);
    return port ? port : MakeNamedPort(list, name);
}

// Takes the events of one port (all ports when port is null) off the queue
// into out, those for which keep answers false.
template <class Test>
void TakeEvents(Port* port, ListHeader* out, Test&& test)
{
    NewList(out);
    QueueLock();
    for (PortEvent* e : ListItems<PortEvent>(&s_queue)) {
        if ((!port || e->port == port) && test(e)) {
            Remove(&e->link);
            AddTail(out, &e->link);
        }
    }
    QueueUnlock();
}

// Release calls happen after the queue lock is let go, so that a release
// callback may itself send on an asynchronous port.
void ReleaseEvents(ListHeader* events, bool callRelease)
{
    while (ListNode* n = RemHead(events)) {
        auto* e = reinterpret_cast<PortEvent*>(n);
        if (callRelease && e->port->release)
            e->port->release(e->data, e->code);
        FreeHeap(e, sizeof(PortEvent));
    }
}

// --- Object-model faces ---------------------------------------------------

ZTresult ServiceReserved(void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult ServiceAttachAll(void*, void* object) noexcept
{
    return CkptBoundary([&] {
        PortAttachAll(object);
        return ZTe_OK;
    });
}

ZTresult ServiceDetachAll(void*, void* object) noexcept
{
    return CkptBoundary([&] {
        PortDetachAll(object);
        return ZTe_OK;
    });
}

ZTresult ListenerAttach(void* self, void* object) noexcept
{
    return CkptBoundary([&] {
        PortAttachObject(static_cast<Port*>(XObjectPtr(self)), object);
        return ZTe_OK;
    });
}

ZTresult ListenerDetach(void* self, void* object) noexcept
{
    return CkptBoundary([&] {
        return PortDetachObject(static_cast<Port*>(XObjectPtr(self)), object) ? ZTe_OK : ZTe_NOTFOUND;
    });
}

IZtPortServiceTable s_serviceTable = {nullptr,         nullptr,          nullptr,
                                      ServiceReserved, ServiceAttachAll, ServiceDetachAll};
IZtPortTable s_portTable = {nullptr, nullptr, nullptr, ListenerAttach, ListenerDetach};

void DestroyQueueLock()
{
    OPALmt_Semaphore(&s_queueLock, OPALSEM_CLOSE, 0, 0);
}

void FreeAllPorts()
{
    ListHeader events;
    TakeEvents(nullptr, &events, [](PortEvent*) { return true; });
    ReleaseEvents(&events, false);
    while (auto* p = ListFirst<Port>(&s_global))
        FreePort(p);
    while (auto* p = ListFirst<Port>(&s_public)) {
        DBprintf("Public port %s unfreed\n", p->name);
        FreePort(p);
    }
}

} // namespace

// --- Start and stop ------------------------------------------------------------

int PortsStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    const int ok = ZtModuleStart(s_ports, [] {
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        NewList(&s_global);
        NewList(&s_public);
        NewList(&s_queue);
        OPALmt_Semaphore(&s_queueLock, OPALSEM_CREATE, 1, 1);
        CkptArm0(0, DestroyQueueLock);
        const ZtGUID* service = GUIDSetAlias("portservice", ZT_GUID_PORTSERVICE);
        s_portGuid = GUIDSetAlias("port", ZT_GUID_PORT);
        if (!service || !s_portGuid)
            CkptRecover(ZTe_STARTUP);
        XCOMAddInterface("global", service, &s_serviceTable);
        XCOMDefineObject("port.listener", nullptr);
        XCOMAddInterface("port.listener", s_portGuid, &s_portTable);
    });
    if (!ok)
        CkptRecover(CkptLatchCode());
    return ok;
}

void PortsShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_ports, [] {
        FreeAllPorts();
        DestroyQueueLock();
        s_tickle = nullptr;
        XCOMShutdown();
    });
}

// --- Anonymous ports -------------------------------------------------------------

Port* PortCreate(void* portData, void* ownerKey, PortOwnerFn owner)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<Port*>(nullptr, [&] {
        auto* port = static_cast<Port*>(StdAlloc(sizeof(Port)));
        port->data = portData;
        port->ownerKey = ownerKey;
        port->owner = owner;
        NewList(&port->listeners);
        NewList(&port->translators);
        return port;
    });
}

void PortDestroy(Port* port)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!port)
        return;
    if (port->async && s_queueLock) {
        // Events still queued for the port would reach freed memory.
        ListHeader events;
        TakeEvents(port, &events, [](PortEvent*) { return true; });
        ReleaseEvents(&events, true);
    }
    FreePort(port);
}

void PortSetServer(Port* port, int enable, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    port->ownerKey = enable ? key : nullptr;
}

void PortSetAsync(Port* port, PortReleaseFn release)
{
    ZT_ASSERT_MAIN_THREAD();
    port->async = 1;
    port->release = release;
}

void PortAddTranslator(Port* port, const ZtGUID* guid, PortTranslateFn translate)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] {
        auto* t = static_cast<PortTranslator*>(StdAlloc(sizeof(PortTranslator)));
        t->guid = guid;
        t->translate = translate;
        AddTail(&port->translators, &t->link);
    });
}

int PortAttach(Port* port, void* user, PortCallbackFn callback)
{
    ZT_ASSERT_MAIN_THREAD();
    return AttachListener(port, user, callback, nullptr, nullptr);
}

int PortAttachObject(Port* port, void* object)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!object)
        return 0;
    return CkptInner(0, [&] {
        void* ifc = nullptr;
        PortTranslator* t;
        for (t = ListFirst<PortTranslator>(&port->translators); t; t = ListNext(t)) {
            ifc = XObjectQuery(object, t->guid);
            if (ifc)
                break;
        }
        if (!ifc)
            return 0;
        CkptArm1(1, ReleaseIfcArm, ifc); // the listener takes its own reference
        return AttachListener(port, object, nullptr, t, ifc);
    });
}

void PortDetach(Port* port, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    PortDetachObject(port, key);
}

int PortDetachObject(Port* port, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    PortListener* l = FindListener(port, key);
    if (!l)
        return 0;
    if (port->owner)
        port->owner(port->ownerKey, port->data, PORT_OWNER_DETACH, key);
    // The owner callback may have detached it already.
    if (!l->removed && FindListener(port, key) == l)
        DropListener(port, l);
    return 1;
}

void PortSetFilter(Port* port, void* key, uint32_t include, uint32_t exclude)
{
    ZT_ASSERT_MAIN_THREAD();
    if (PortListener* l = FindListener(port, key)) {
        l->include = include;
        l->exclude = exclude;
    }
}

void PortDisable(Port* port, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    if (PortListener* l = FindListener(port, key))
        l->disabled++;
}

void PortEnable(Port* port, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    if (PortListener* l = FindListener(port, key))
        l->disabled--;
}

void PortNotify(Port* port, void* ownerKey, uint32_t code, void* data)
{
    if (!port || ownerKey != port->ownerKey)
        return;
    if (!port->async) {
        ZT_ASSERT_MAIN_THREAD();
        Deliver(port, nullptr, code, data);
        return;
    }
    CkptInnerVoid([&] {
        auto* e = static_cast<PortEvent*>(StdAlloc(sizeof(PortEvent)));
        e->port = port;
        e->code = code;
        e->data = data;
        QueueLock();
        AddTail(&s_queue, &e->link);
        QueueUnlock();
    });
    if (PortTickleFn tickle = s_tickle.load())
        tickle();
}

void PortNotifyClient(Port* port, void* ownerKey, void* clientKey, uint32_t code, void* data)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!port || ownerKey != port->ownerKey)
        return;
    Deliver(port, clientKey, code, data);
}

void PortAsyncClearEvent(Port* port, void* data)
{
    ListHeader events;
    TakeEvents(port, &events, [&](PortEvent* e) { return e->data == data; });
    ReleaseEvents(&events, true);
}

void PortAsyncClearEvents(Port* port, PortEventTestFn test, void* testData)
{
    ListHeader events;
    TakeEvents(port, &events, [&](PortEvent* e) { return test(testData, e->code, e->data) != 0; });
    ReleaseEvents(&events, true);
}

void PortSetTickle(PortTickleFn tickle)
{
    ZT_ASSERT_MAIN_THREAD();
    s_tickle = tickle;
}

void PortProcessQueued(void)
{
    ZT_ASSERT_MAIN_THREAD();
    // Released and freed after delivery, also when a listener's failure
    // unwinds through it.
    struct Taken
    {
        PortEvent* e;
        ~Taken()
        {
            if (e->port->release)
                e->port->release(e->data, e->code);
            FreeHeap(e, sizeof(PortEvent));
        }
    };
    for (;;) {
        QueueLock();
        ListNode* n = RemHead(&s_queue);
        QueueUnlock();
        if (!n)
            return;
        Taken taken{reinterpret_cast<PortEvent*>(n)};
        Deliver(taken.e->port, nullptr, taken.e->code, taken.e->data);
    }
}

// --- All ports -------------------------------------------------------------------

void PortAttachAll(void* object)
{
    ZT_ASSERT_MAIN_THREAD();
    for (auto* p = ListFirst<Port>(&s_global); p; p = ListNext(p))
        PortAttachObject(p, object);
    for (auto* p = ListFirst<Port>(&s_public); p; p = ListNext(p))
        PortAttachObject(p, object);
}

void PortDetachAll(void* object)
{
    ZT_ASSERT_MAIN_THREAD();
    for (auto* p = ListFirst<Port>(&s_global); p; p = ListNext(p))
        PortDetach(p, object);
    for (auto* p = ListFirst<Port>(&s_public); p; p = ListNext(p))
        PortDetach(p, object);
}

// --- Global ports ------------------------------------------------------------------

Port* GlobalPortAcquire(const char* name, void* portData, void* ownerKey, PortOwnerFn owner)
{
    ZT_ASSERT_MAIN_THREAD();
    Port* port = FindOrMake(&s_global, name);
    if (!port)
        return nullptr;
    port->data = portData;
    port->ownerKey = ownerKey;
    port->owner = owner;
    if (owner)
        for (auto* l = ListFirst<PortListener>(&port->listeners); l; l = ListNext(l))
            if (!l->removed)
                owner(ownerKey, portData, PORT_OWNER_ATTACH, l->key);
    return port;
}

int GlobalPortAttach(const char* name, void* user, PortCallbackFn callback)
{
    ZT_ASSERT_MAIN_THREAD();
    Port* port = FindOrMake(&s_global, name);
    return port ? PortAttach(port, user, callback) : 0;
}

void GlobalPortDetach(const char* name, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    if (Port* port = FindPort(&s_global, name))
        PortDetach(port, key);
}

void GlobalPortSetFilter(const char* name, void* key, uint32_t include, uint32_t exclude)
{
    ZT_ASSERT_MAIN_THREAD();
    if (Port* port = FindPort(&s_global, name))
        PortSetFilter(port, key, include, exclude);
}

void GlobalPortDisable(const char* name, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    if (Port* port = FindPort(&s_global, name))
        PortDisable(port, key);
}

void GlobalPortEnable(const char* name, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    if (Port* port = FindPort(&s_global, name))
        PortEnable(port, key);
}

// --- Public ports -------------------------------------------------------------------

int PublicPortAttach(const char* name, void* user, PortCallbackFn callback)
{
    ZT_ASSERT_MAIN_THREAD();
    Port* port = FindOrMake(&s_public, name);
    if (!port || !PortAttach(port, user, callback))
        return 0;
    if (!port->ownerKey)
        port->ownerKey = PublicKey();
    return 1;
}

void PublicPortNotify(const char* name, uint32_t code, void* data)
{
    if (Port* port = FindPort(&s_public, name))
        PortNotify(port, PublicKey(), code, data);
}

void PublicPortDetach(const char* name, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    Port* port = FindPort(&s_public, name);
    if (!port)
        return;
    PortDetach(port, key);
    if (ListIsEmpty(&port->listeners))
        PortDestroy(port);
}

int PublicPortAddTranslator(const char* name, const ZtGUID* guid, PortTranslateFn translate)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner(0, [&] {
        Port* port = FindOrMake(&s_public, name);
        PortAddTranslator(port, guid, translate);
        return 1;
    });
}

void PublicPortSetFilter(const char* name, void* key, uint32_t include, uint32_t exclude)
{
    ZT_ASSERT_MAIN_THREAD();
    if (Port* port = FindPort(&s_public, name))
        PortSetFilter(port, key, include, exclude);
}

void PublicPortSetAsync(const char* name, PortReleaseFn release)
{
    ZT_ASSERT_MAIN_THREAD();
    if (Port* port = FindPort(&s_public, name))
        PortSetAsync(port, release);
}

void PublicPortDisable(const char* name, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    if (Port* port = FindPort(&s_public, name))
        PortDisable(port, key);
}

void PublicPortEnable(const char* name, void* key)
{
    ZT_ASSERT_MAIN_THREAD();
    if (Port* port = FindPort(&s_public, name))
        PortEnable(port, key);
}

void* PortListenerIfc(void* outer, const ZtGUID* guid, Port* port)
{
    if (guid && GUIDCompare(guid, s_portGuid) != 0)
        return nullptr;
    return XObjectSubAllocate("port.listener", port, outer, s_portGuid);
}
