// cmds2_notify.cpp -- command notifiers: the notifier definitions and their
// "notifier.command" instances, the event clients ("commandevent.internal"),
// how a built-in command attaches clients to its notifiers, and the
// container update notifier ("notifier.containerUpdate").
//
// Sections: records; notifier objects; event clients; commands and their
// clients; the container update notifier; exported.
#include <stdio.h>
#include <string.h>

#include <vantor/cmds2notify.h>

#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/notify.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"

namespace {

// --- Records ------------------------------------------------------------------------------

struct NotifierDef
{
    char* name;
    CmdNotifierDefFn fn;
    ServerRecord* server; // one reference held
};

struct NotifierRecord
{
    NotifierDef* def;
    char* args;
    OrdArray clients; // client objects, one reference each (a client may sit twice)
    void* userData;
};

struct EventClient
{
    void* userData;
    CmdEventClientFn fn;
    char* name;
};

struct NotifyState
{
    OrdArray defs;    // NotifierDef*, in definition order
    OrdArray clients; // EventClient*, every live client
    const ZtGUID* notifierGuid;
};

NotifyState s_notify;

ZTresult N_Name(void* self, const char** name) noexcept;
ZTresult N_SetArgs(void* self, const char* args) noexcept;
ZTresult N_Args(void* self, const char** args) noexcept;
ZTresult N_AddClient(void* self, void* client) noexcept;
ZTresult N_RemoveClient(void* self, void* client) noexcept;

IZtNotifierTable s_notifierTable = {nullptr,   nullptr, nullptr,     N_Name,
                                    N_SetArgs, N_Args,  N_AddClient, N_RemoveClient};

ZTresult E_Event(void* self, uint32_t flags) noexcept;

IZtCommandEventTable s_eventTable = {nullptr, nullptr, nullptr, E_Event};

NotifierRecord* NotifierOf(void* notifier)
{
    if (!notifier || static_cast<const ZtEntry*>(notifier)->table != &s_notifierTable)
        return nullptr;
    return static_cast<NotifierRecord*>(XObjectPtr(notifier));
}

// --- Notifier objects -------------------------------------------------------------------------

void FreeNotifierRecord(NotifierRecord* rec)
{
    for (uint32_t i = 0; i < rec->clients.count; ++i)
        CmdRelease(rec->clients.items[i]);
    OrdFree(&rec->clients);
    StringFree(rec->args);
    FreeHeap(rec, sizeof(NotifierRecord));
}

void FreeNotifierRecordArm(void* rec)
{
    FreeNotifierRecord(static_cast<NotifierRecord*>(rec));
}

void NotifierReference(void* data, int flag)
{
    if (flag)
        return;
    auto* rec = static_cast<NotifierRecord*>(data);
    if (rec->def && rec->def->fn)
        CkptGuard(0, [&] {
            rec->def->fn(nullptr, rec->userData, 2);
            return 0;
        });
    FreeNotifierRecord(rec);
}

// The host's create function of every "notifier.command" server.
void* NotifierCreate(void* data)
{
    auto* def = static_cast<NotifierDef*>(data);
    auto* rec = CkptInner<NotifierRecord*>(nullptr, [&] {
        auto* r = static_cast<NotifierRecord*>(StdAlloc(sizeof(NotifierRecord)));
        r->def = def;
        return r;
    });
    if (!rec)
        return nullptr;
    void* object = CkptInner<void*>(nullptr, [&] {
        CkptArm1(0, FreeNotifierRecordArm, rec);
        return XObjectAllocate("notifier.command", rec, s_notify.notifierGuid);
    });
    if (object && def->fn)
        rec->userData = def->fn(object, nullptr, 1);
    return object;
}

ZTresult N_Name(void* self, const char** name) noexcept
{
    if (name)
        *name = static_cast<NotifierRecord*>(XObjectPtr(self))->def->name;
    return ZTe_OK;
}

ZTresult N_SetArgs(void* self, const char* args) noexcept
{
    return CkptBoundary([&] {
        auto* rec = static_cast<NotifierRecord*>(XObjectPtr(self));
        char* copy = args ? StringCopy(args) : nullptr;
        StringFree(rec->args);
        rec->args = copy;
        if (rec->def->fn)
            rec->def->fn(self, rec->userData, 3);
    });
}

ZTresult N_Args(void* self, const char** args) noexcept
{
    if (args)
        *args = static_cast<NotifierRecord*>(XObjectPtr(self))->args;
    return ZTe_OK;
}

ZTresult N_AddClient(void* self, void* client) noexcept
{
    if (!client)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        auto* rec = static_cast<NotifierRecord*>(XObjectPtr(self));
        OrdAppend(&rec->clients, client);
        XObjectAddRef(client);
    });
}

ZTresult N_RemoveClient(void* self, void* client) noexcept
{
    auto* rec = static_cast<NotifierRecord*>(XObjectPtr(self));
    for (uint32_t i = 0; i < rec->clients.count; ++i)
        if (rec->clients.items[i] == client) {
            OrdRemove(&rec->clients, nullptr, i);
            CmdRelease(client);
            return ZTe_OK;
        }
    return ZTe_NOTFOUND;
}

// Calls every client of a notifier record with the flags, over a copy of
// the list (a client may detach itself while it hears the event).
void Fire(NotifierRecord* rec, uint32_t flags)
{
    const uint32_t n = rec->clients.count;
    if (!n)
        return;
    CkptGuard(0, [&] {
        OrdArray held;
        OrdInit(&held);
        CkptArm1(
            0, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &held);
        OrdSetMax(&held, n);
        for (uint32_t i = 0; i < n; ++i) {
            OrdAppend(&held, rec->clients.items[i]);
            XObjectAddRef(rec->clients.items[i]);
        }
        for (uint32_t i = 0; i < held.count; ++i) {
            if (void* e = CmdQueryIfc(held.items[i], g_cmdGuids.commandEvent)) {
                static_cast<const IZtCommandEventTable*>(static_cast<ZtEntry*>(e)->table)->Event(e, flags);
                CmdRelease(e);
            }
        }
        for (uint32_t i = 0; i < held.count; ++i)
            CmdRelease(held.items[i]);
        OrdFree(&held);
        return 0;
    });
}

// --- Event clients -----------------------------------------------------------------------------

void EventClientReference(void* data, int flag)
{
    if (flag)
        return;
    auto* c = static_cast<EventClient*>(data);
    OrdRemoveElt(&s_notify.clients, c);
    StringFree(c->name);
    FreeHeap(c, sizeof(EventClient));
}

ZTresult E_Event(void* self, uint32_t flags) noexcept
{
    auto* c = static_cast<EventClient*>(XObjectPtr(self));
    if (c->fn)
        CkptBoundary([&] { c->fn(c->userData, flags, self); });
    return ZTe_OK;
}

// --- The container update notifier ------------------------------------------------------------

struct ContainerWatch
{
    void* notifier;
    void* container;
};

void ContainerEvent(void* user, void*, uint32_t code, void* data)
{
    auto* w = static_cast<ContainerWatch*>(user);
    if (data && data == w->container)
        CmdNotify(w->notifier, code | 0x6u);
}

void* ContainerUpdateFn(void* notifier, void* userData, int32_t code)
{
    auto* w = static_cast<ContainerWatch*>(userData);
    if (code == 1) {
        w = static_cast<ContainerWatch*>(StdAlloc(sizeof(ContainerWatch)));
        w->notifier = notifier;
        GlobalPortAttach("commandcontainer.internal", w, ContainerEvent);
        return w;
    }
    if (!w)
        return nullptr;
    if (code == 3) {
        const char* args = nullptr;
        N_Args(notifier, &args);
        void* address = nullptr;
        if (args && sscanf(args, "%p", &address) == 1)
            w->container = address;
        else
            w->container = nullptr;
    } else if (code == 2) {
        GlobalPortDetach("commandcontainer.internal", w);
        FreeHeap(w, sizeof(ContainerWatch));
        return nullptr;
    }
    return w;
}

void FreeDef(NotifierDef* d)
{
    if (d->server) {
        ServerRemove(d->server);
        PlugServerRelease(d->server);
    }
    StringFree(d->name);
    FreeHeap(d, sizeof(NotifierDef));
}

} // namespace

// --- Module -----------------------------------------------------------------------------------

void Cmds2NotifyInstall()
{
    s_notify.notifierGuid = GUIDSetAlias("notifier", ZT_GUID_NOTIFIER);
    if (!s_notify.notifierGuid)
        CkptRecover(ZTe_STARTUP);
    if (!XCOMSetPacket("notifier.command", 0, nullptr, nullptr)) {
        XCOMDefineObject("notifier.command", NotifierReference);
        XCOMAddInterface("notifier.command", s_notify.notifierGuid, &s_notifierTable);
    }
    if (!XCOMSetPacket("commandevent.internal", 0, nullptr, nullptr)) {
        XCOMDefineObject("commandevent.internal", EventClientReference);
        XCOMAddInterface("commandevent.internal", g_cmdGuids.commandEvent, &s_eventTable);
    }
    CmdDefineNotifierInternal("notifier.containerUpdate", ContainerUpdateFn);
}

void CmdNotifyFreeDefinitions()
{
    while (s_notify.defs.count)
        FreeDef(static_cast<NotifierDef*>(OrdPop(&s_notify.defs)));
    OrdFree(&s_notify.defs);
}

void CmdNotifyReportClients()
{
    for (uint32_t i = 0; i < s_notify.clients.count; ++i) {
        auto* c = static_cast<EventClient*>(s_notify.clients.items[i]);
        DBLprintf(1, "CmdSysShutdown():  \"%s\" NICD data not released!\n", c->name ? c->name : "");
    }
    // The records stay with their objects; the list forgets them.
    OrdFree(&s_notify.clients);
}

// --- Commands and their clients ---------------------------------------------------------------

namespace {

bool HasExtra(CmdInstance* rec, const char* name, const char* args)
{
    for (uint32_t i = 0; i < rec->extraNames.count; ++i) {
        if (strcmp(static_cast<const char*>(rec->extraNames.items[i]), name) != 0)
            continue;
        const char* had = static_cast<const char*>(rec->extraArgs.items[i]);
        if (!had || (args && strcmp(had, args) == 0))
            return true;
    }
    return false;
}

// The notifiers of the definition, spawned the first time.
void SpawnDefinitionNotifiers(CmdInstance* rec)
{
    CmdDefinition* def = rec->def;
    if (rec->notifiersMade)
        return;
    for (uint32_t i = 0; i < def->notifierNames.count; ++i) {
        const char* name = static_cast<const char*>(def->notifierNames.items[i]);
        auto argFn = reinterpret_cast<CmdNotifierArgFn>(def->notifierArgFns.items[i]);
        const char* args = argFn ? argFn(rec->self, name) : nullptr;
        OrdSetMax(&rec->notifiers, rec->notifiers.count + 1); // the append below cannot fail
        if (void* n = NotifySysSpawn(name, args))
            OrdAppend(&rec->notifiers, n);
    }
    rec->notifiersMade = 1;
}

// The extra notifiers an argument's value hints name.
void SpawnExtraNotifiers(CmdInstance* rec, int32_t index)
{
    void* help = CmdQueryIfc(rec->self, g_cmdGuids.uiHelp);
    if (!help)
        return;
    void* hints = nullptr;
    const ZTresult code = UIHelpTable(help)->ValueHints(help, index, &hints);
    CmdRelease(help);
    if (ZT_FAILED(code) || !hints)
        return;
    CkptArm1(1, CmdReleaseArm, hints);
    int32_t count = 0;
    if (ZT_FAILED(ValueHintsTable(hints)->NotifierCount(hints, &count)))
        count = 0;
    for (int32_t k = 0; k < count; ++k) {
        const char* name = nullptr;
        const char* args = nullptr;
        if (ZT_FAILED(ValueHintsTable(hints)->Notifier(hints, &name, &args)) || !name)
            continue;
        if (HasExtra(rec, name, args))
            continue;
        void* n = NotifySysSpawn(name, args);
        if (!n)
            continue;
        CkptInnerVoid([&] {
            CkptArm1(0, CmdReleaseArm, n);
            char* nameCopy = StringCopy(name);
            CkptArm1(0, StringFreeArm, nameCopy);
            char* argsCopy = args ? StringCopy(args) : nullptr;
            CkptArm1(0, StringFreeArm, argsCopy);
            OrdSetMax(&rec->extraNotifiers, rec->extraNotifiers.count + 1);
            OrdSetMax(&rec->extraNames, rec->extraNames.count + 1);
            OrdSetMax(&rec->extraArgs, rec->extraArgs.count + 1);
            // Nothing below fails: the three arrays have room.
            OrdAppend(&rec->extraNotifiers, n);
            OrdAppend(&rec->extraNames, nameCopy);
            OrdAppend(&rec->extraArgs, argsCopy);
        });
    }
}

void RemoveFromAll(CmdInstance* rec, void* client)
{
    for (uint32_t i = 0; i < rec->notifiers.count; ++i)
        NotifierRemoveClient(rec->notifiers.items[i], client);
    for (uint32_t i = 0; i < rec->extraNotifiers.count; ++i)
        NotifierRemoveClient(rec->extraNotifiers.items[i], client);
}

} // namespace

ZTresult CmdsiAttachClient(CmdInstance* rec, int32_t index, void* client)
{
    if (!client)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        SpawnDefinitionNotifiers(rec);
        if (index != -1)
            SpawnExtraNotifiers(rec, index);
        OrdAppend(&rec->clients, client);
        XObjectAddRef(client);
        for (uint32_t i = 0; i < rec->notifiers.count; ++i)
            NotifierAddClient(rec->notifiers.items[i], client);
        for (uint32_t i = 0; i < rec->extraNotifiers.count; ++i)
            NotifierAddClient(rec->extraNotifiers.items[i], client);
    });
}

ZTresult CmdsiDetachClient(CmdInstance* rec, void* client)
{
    for (uint32_t i = 0; i < rec->clients.count; ++i)
        if (rec->clients.items[i] == client) {
            RemoveFromAll(rec, client);
            OrdRemove(&rec->clients, nullptr, i);
            CmdRelease(client);
            return ZTe_OK;
        }
    return ZTe_OK; // a client the command does not hold is ignored
}

void CmdsiDropClients(CmdInstance* rec)
{
    while (rec->clients.count) {
        void* client = OrdPop(&rec->clients);
        RemoveFromAll(rec, client);
        CmdRelease(client);
    }
    OrdFree(&rec->clients);
}

// --- Exported ---------------------------------------------------------------------------------

void* CmdDefineNotifierInternal(const char* name, CmdNotifierDefFn fn)
{
    if (!name)
        return nullptr;
    if (ServerRecord* s = HostLookupServer("notifier", name, 0))
        return s;
    return CkptGuard<void*>(nullptr, [&]() -> void* {
        auto* d = static_cast<NotifierDef*>(StdAlloc(sizeof(NotifierDef)));
        CkptArm1(
            0, [](void* p) { FreeDef(static_cast<NotifierDef*>(p)); }, d);
        d->name = StringCopy(name);
        d->fn = fn;
        ServerRecord* s = HostAddBuiltIn("notifier", name, NotifierCreate, d);
        if (!s)
            CkptRecover(ZTe_FAILED);
        PlugServerAddRef(s);
        d->server = s;
        OrdAppend(&s_notify.defs, d);
        return s;
    });
}

void CmdDefineNotifier(const char* name, CmdNotifierDefFn fn, CmdNotifierArgFn args)
{
    CmdDefineNotifierInternal(name, fn);
    CmdDefineAddExistingNotifier(name, args);
}

void CmdDefineAddExistingNotifier(const char* name, CmdNotifierArgFn args)
{
    CmdDefinition* def = CmdsiCurrentDefinition();
    if (!def || !name)
        return;
    CkptGuard(0, [&] {
        char* copy = StringCopy(name);
        CkptArm1(0, StringFreeArm, copy);
        OrdSetMax(&def->notifierArgFns, def->notifierArgFns.count + 1);
        OrdAppend(&def->notifierNames, copy);
        OrdAppend(&def->notifierArgFns, reinterpret_cast<void*>(args));
        return 0;
    });
}

void CmdNotify(void* notifier, uint32_t flags)
{
    ZT_ASSERT_MAIN_THREAD();
    if (NotifierRecord* rec = NotifierOf(notifier))
        Fire(rec, flags);
}

void* CommandNotify_CreateClientObject(const char* name, void* userData, CmdEventClientFn fn)
{
    return CkptGuard<void*>(nullptr, [&] {
        auto* c = static_cast<EventClient*>(StdAlloc(sizeof(EventClient)));
        CkptArm2PS(0, StdFreeArm, c, sizeof(EventClient));
        c->name = StringCopy(name);
        CkptArm1(0, StringFreeArm, c->name);
        c->userData = userData;
        c->fn = fn;
        OrdSetMax(&s_notify.clients, s_notify.clients.count + 1);
        void* object = XObjectAllocate("commandevent.internal", c, g_cmdGuids.commandEvent);
        OrdAppend(&s_notify.clients, c);
        return object;
    });
}
