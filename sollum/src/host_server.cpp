// host_server.cpp -- the server registry of the plug-in host: classes,
// servers and their tags, lookups and scans, instance creation under the
// host lock, and the announcements on the host port.
//
// Sections: internal; exported.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/mt.h>
#include <sollum/xcom.h>

#include "host_internal.h"

HostState g_host;
int g_hostKey;

namespace {

int CompareClass(const void* key, const void* element)
{
    return GUIDCompare(static_cast<const ZtGUID*>(key),
                       &static_cast<const ServerClassRecord*>(element)->klass);
}

int CompareServer(const void* key, const void* element)
{
    return strcmp(static_cast<const char*>(key), static_cast<const ServerRecord*>(element)->name);
}

int CompareServers(const void* a, const void* b)
{
    return strcmp(static_cast<const ServerRecord*>(a)->name, static_cast<const ServerRecord*>(b)->name);
}

ServerTag* FindTag(const ServerRecord* s, const char* name)
{
    for (ServerTag* t = ListFirst<ServerTag>(&s->tags); t; t = ListNext(t))
        if (strcmp(t->name, name) == 0)
            return t;
    return nullptr;
}

void FreeTag(ServerTag* t)
{
    StringFree(t->name);
    StringFree(t->value);
    FreeHeap(t, sizeof(ServerTag));
}

void ReleaseInterface(void* ifc)
{
    if (ifc)
        reinterpret_cast<IZtUnknown*>(ifc)->table->Release(ifc);
}

void FreeServer(ServerRecord* s)
{
    PlugServerFreeTags(s);
    ReleaseInterface(s->factory);
    StringFree(s->name);
    s->~ServerRecord();
    FreeHeap(s, sizeof(ServerRecord));
}

// Replaces the server's tags by those the instance describes.
void TagsFromInstance(ServerRecord* s, void* instance)
{
    IZtUnknown* unk = static_cast<IZtUnknown*>(instance);
    void* described = nullptr;
    if (unk->table->Query(instance, g_host.tagsGuid, &described) != ZTe_OK || !described) {
        PlugServerFreeTags(s);
        return;
    }
    CkptArm1(1, ReleaseInterface, described);
    auto* tags = static_cast<IZtTagDescription*>(described);
    PlugServerFreeTags(s);
    const int32_t count = tags->table->Count(described);
    for (int32_t i = 0; i < count; ++i) {
        ZtTagEntry entry = {};
        CkptMethod(tags->table->Describe(described, i, &entry));
        if (entry.name && entry.value)
            PlugServerAppendTag(s, entry.name, entry.value);
    }
}

void UnsetInstanceArm(void* instance)
{
    HostLock lock;
    LMapUnset(g_host.instances, instance);
}

void RemoveLiveArm(void* module, void* instance)
{
    OrdRemoveElt(&static_cast<ModuleRecord*>(module)->live, instance);
}

struct FlagRestore
{
    ServerRecord* s;
    ~FlagRestore() { s->flags &= ~static_cast<uint32_t>(SERVER_LOADING); }
};

struct TagsOnlyMark
{
    TagsOnlyMark() { ++g_host.tagsOnly; }
    ~TagsOnlyMark() { --g_host.tagsOnly; }
};

} // namespace

HostLockDepth& HostLockDepths()
{
    thread_local HostLockDepth depths{};
    return depths;
}

// ---------------------------------------------------------------------------
// Internal

const char* PlugClassName(const ServerClassRecord* c)
{
    const char* name = GUIDGetName(c->guid);
    return name ? name : GUIDGetString(c->guid);
}

void PlugSendEvent(uint32_t code, const char* className, const char* serverName)
{
    if (!g_host.port)
        return;
    // The class name, a zero byte and the server name, cut to fit the buffer.
    char buffer[HOST_EVENT_SIZE];
    size_t at = 0;
    const char* parts[2] = {className ? className : "", serverName ? serverName : ""};
    for (const char* part : parts) {
        const size_t room = sizeof(buffer) - at - 1;
        size_t n = strlen(part);
        if (n > room)
            n = room;
        memcpy(buffer + at, part, n);
        at += n;
        buffer[at] = 0;
        if (at < sizeof(buffer) - 1)
            ++at;
    }
    buffer[sizeof(buffer) - 1] = 0;
    PortNotify(g_host.port, &g_host.classes, code, buffer);
}

ServerClassRecord* PlugClassFindOrMake(const ZtGUID* guid)
{
    return CkptInner<ServerClassRecord*>(nullptr, [&] {
        guid = GUIDCannonical(guid);
        if (!guid)
            CkptRecover(ZTe_INVALIDARG);
        ServerClassRecord* c = nullptr;
        {
            HostLock lock;
            const int i = OrdSearch(&g_host.classes, guid, CompareClass);
            if (i >= 0) {
                c = OrdAt<ServerClassRecord>(&g_host.classes, static_cast<uint32_t>(i));
            } else {
                c = static_cast<ServerClassRecord*>(StdAlloc(sizeof(ServerClassRecord)));
                CkptArm2PS(0, StdFreeArm, c, sizeof(ServerClassRecord));
                c->klass = *guid;
                c->guid = guid;
                OrdInit(&c->servers);
                OrdInsertX(&g_host.classes, c, static_cast<uint32_t>(-i - 1));
                DBSprintf("plugin", "added class  <%s>\n", PlugClassName(c));
            }
        }
        PlugSendEvent(HOSTEVENT_CLASS, PlugClassName(c), nullptr);
        return c;
    });
}

ServerClassRecord* PlugClassFind(const char* className)
{
    if (!className || !g_host.running)
        return nullptr;
    const ZtGUID* guid = GUIDLookup(className);
    if (!guid)
        return nullptr;
    HostLock lock;
    const int i = OrdSearch(&g_host.classes, guid, CompareClass);
    return i >= 0 ? OrdAt<ServerClassRecord>(&g_host.classes, static_cast<uint32_t>(i)) : nullptr;
}

ServerRecord* PlugServerFind(ServerClassRecord* c, const char* name)
{
    if (!c || !name)
        return nullptr;
    const int i = OrdSearch(&c->servers, name, CompareServer);
    return i >= 0 ? OrdAt<ServerRecord>(&c->servers, static_cast<uint32_t>(i)) : nullptr;
}

int PlugServerIndex(ServerClassRecord* c, const char* name)
{
    if (!c || !name)
        return -1;
    const int i = OrdSearch(&c->servers, name, CompareServer);
    return i >= 0 ? i : -1;
}

ServerRecord* PlugServerAdd(ServerClassRecord* c, const char* name, int builtIn)
{
    return CkptInner<ServerRecord*>(nullptr, [&]() -> ServerRecord* {
        if (ServerRecord* s = PlugServerFind(c, name)) {
            if (!builtIn && !s->module) {
                DBLprintf(1, "attempt to replace built-in server %s:%s\n", PlugClassName(c), name);
                return nullptr;
            }
            PlugServerFreeTags(s);
            ReleaseInterface(s->factory);
            s->factory = nullptr;
            s->create = nullptr;
            s->data = nullptr;
            s->module = nullptr;
            s->flags = 0;
            return s;
        }
        auto* s = static_cast<ServerRecord*>(StdAlloc(sizeof(ServerRecord)));
        CkptArm2PS(0, StdFreeArm, s, sizeof(ServerRecord));
        new (s) ServerRecord();
        s->name = StringCopy(name);
        CkptArm1(0, StringFreeArm, s->name);
        s->klass = c;
        NewList(&s->tags);
        s->refs.store(1);
        OrdInsert(&c->servers, s, CompareServers);
        s->flags = SERVER_NEW;
        DBSprintf("plugin", "added server <%s:%s>\n", PlugClassName(c), name);
        return s;
    });
}

void PlugServerFinish(ServerRecord* s)
{
    if (!(s->flags & SERVER_NEW))
        return;
    PlugSendEvent(HOSTEVENT_ADDED, PlugClassName(s->klass), s->name);
    if (s->klass->manager)
        s->klass->manager(s);
    s->flags &= ~static_cast<uint32_t>(SERVER_NEW);
}

void PlugServerFreeTags(ServerRecord* s)
{
    while (ListNode* n = RemHead(&s->tags))
        FreeTag(reinterpret_cast<ServerTag*>(n));
}

void PlugServerAppendTag(ServerRecord* s, const char* name, const char* value)
{
    CkptInnerVoid([&] {
        auto* t = static_cast<ServerTag*>(StdAlloc(sizeof(ServerTag)));
        CkptArm2PS(0, StdFreeArm, t, sizeof(ServerTag));
        t->name = StringCopy(name);
        CkptArm1(0, StringFreeArm, t->name);
        t->value = StringCopy(value);
        AddTail(&s->tags, &t->link);
    });
}

void PlugServerReadTags(ServerRecord* s)
{
    if (!s || !s->factory || (s->flags & SERVER_TAGSREAD) || s->removed)
        return;
    CkptGuard(0, [&] {
        PlugAllocateTagsOnly(s);
        return 1;
    });
}

void PlugAllocateTagsOnly(ServerRecord* s)
{
    TagsOnlyMark mark;
    void* instance = PlugAllocate(s);
    ServerDelete(instance);
}

void* PlugAllocate(ServerRecord* s)
{
    return CkptInner<void*>(nullptr, [&] {
        if (!s || s->removed)
            CkptRecover(ZTe_NOTFOUND);
        HostLock lock;
        if (s->flags & SERVER_LOADING)
            CkptRecover(ZTe_PLUGIN_LOAD);
        void* instance = nullptr;
        if (!s->factory && !s->module) {
            if (!s->create)
                CkptRecover(ZTe_FAILED);
            instance = s->create(s->data);
            if (!instance)
                CkptRecover(ZTe_FAILED);
            CkptArm1(0, ReleaseInterface, instance);
        } else {
            if (s->factory) {
                auto* f = static_cast<IZtFactory*>(s->factory);
                CkptMethod(f->table->Spawn(s->factory, &instance));
                if (!instance)
                    CkptRecover(ZTe_FAILED);
                CkptArm1(0, ReleaseInterface, instance);
            } else {
                ModuleRecord* m = s->module;
                {
                    s->flags |= SERVER_LOADING;
                    FlagRestore restore{s};
                    PlugModuleLoad(m);
                }
                if (!m->module)
                    CkptRecover(ZTe_PLUGIN_LOAD);
                auto* mod = static_cast<IZtModule*>(m->module);
                CkptMethod(mod->table->Generate(m->module, s->name, s->klass->guid, &instance));
                if (!instance)
                    CkptRecover(ZTe_FAILED);
                CkptArm1(0, ReleaseInterface, instance);
                void* context = nullptr;
                auto* unk = static_cast<IZtUnknown*>(instance);
                if (unk->table->Query(instance, g_host.contextGuid, &context) == ZTe_OK && context) {
                    CkptArm1(1, ReleaseInterface, context);
                    auto* need = static_cast<IZtNeedContext*>(context);
                    CkptMethod(need->table->SetContext(context, PlugModuleContext(m)));
                }
            }
            if (!(s->flags & SERVER_TAGSREAD)) {
                CkptInnerVoid([&] { TagsFromInstance(s, instance); });
                s->flags |= SERVER_TAGSREAD;
            }
        }
        LMapSet(g_host.instances, instance, s);
        CkptArm1(0, UnsetInstanceArm, instance);
        if (s->module) {
            OrdAppend(&s->module->live, instance);
            CkptArm2(0, RemoveLiveArm, s->module, instance);
        }
        PlugServerAddRef(s); // the instance map's reference
        DBSprintf("plugin", "ALLOC %s:%s\n", PlugClassName(s->klass), s->name);
        return instance;
    });
}

void PlugServerAddRef(ServerRecord* s)
{
    s->refs.fetch_add(1);
}

void PlugServerRelease(ServerRecord* s)
{
    if (s->refs.fetch_sub(1) == 1)
        FreeServer(s);
}

void PlugServerUnlink(ServerRecord* s, int announce)
{
    if (s->removed)
        return;
    const char* className = PlugClassName(s->klass);
    if (announce) {
        DBSprintf("plugin", "removed server <%s:%s>\n", className, s->name);
        PlugSendEvent(HOSTEVENT_REMOVED, className, s->name);
    }
    {
        HostLock lock;
        OrdRemoveElt(&s->klass->servers, s);
        s->removed = 1;
    }
    PlugServerRelease(s);
}

const char* PlugUserName(ServerRecord* s)
{
    PlugServerReadTags(s);
    ServerTag* t = FindTag(s, "server.username");
    if (!t || !t->value)
        return s->name;
    return g_host.username ? g_host.username(t->value) : t->value;
}

void PlugRegistryCreate()
{
    OrdInit(&g_host.classes);
    g_host.instances = LMapCreate(32);
    if (!g_host.instances)
        CkptRecover(ZTe_OUTOFMEMORY);
}

void PlugRegistryDestroy()
{
    if (g_host.instances)
        LMapDestroy(g_host.instances);
    g_host.instances = nullptr;
    for (uint32_t i = 0; i < g_host.classes.count; ++i) {
        auto* c = OrdAt<ServerClassRecord>(&g_host.classes, i);
        while (c->servers.count) {
            auto* s = static_cast<ServerRecord*>(OrdPop(&c->servers));
            s->removed = 1;
            PlugServerRelease(s);
        }
        OrdFree(&c->servers);
        FreeHeap(c, sizeof(ServerClassRecord));
    }
    OrdFree(&g_host.classes);
}

// ---------------------------------------------------------------------------
// Exported

ServerRecord* HostAddBuiltIn(const char* className, const char* serverName, HostCreateFn create, void* data)
{
    if (!g_host.running || !className || !serverName)
        return nullptr;
    return CkptInner<ServerRecord*>(nullptr, [&]() -> ServerRecord* {
        const ZtGUID* guid = GUIDLookup(className);
        if (!guid)
            CkptRecover(ZTe_NOTFOUND);
        ServerClassRecord* c = PlugClassFindOrMake(guid);
        ServerRecord* s = PlugServerAdd(c, serverName, 1);
        if (!s)
            return nullptr;
        s->module = nullptr;
        s->flags &= ~static_cast<uint32_t>(SERVER_TAGSREAD);
        s->create = create;
        s->data = data;
        PlugServerFinish(s);
        return s;
    });
}

ServerRecord* HostAddFactory(void* factory)
{
    if (!g_host.running || !factory)
        return nullptr;
    void* f = nullptr;
    return CkptInner<ServerRecord*>(nullptr, [&]() -> ServerRecord* {
        auto* unk = static_cast<IZtUnknown*>(factory);
        CkptMethod(unk->table->Query(factory, g_host.factoryGuid, &f));
        if (!f)
            CkptRecover(ZTe_NOINTERFACE);
        CkptArm1(0, ReleaseInterface, f);
        auto* fi = static_cast<IZtFactory*>(f);
        ZtGUID klass = {};
        const char* name = nullptr;
        CkptMethod(fi->table->Class(f, &klass));
        CkptMethod(fi->table->Name(f, &name));
        if (!name)
            CkptRecover(ZTe_FAILED);
        ServerClassRecord* c = PlugClassFindOrMake(&klass);
        ServerRecord* s = PlugServerAdd(c, name, 1);
        if (!s)
            CkptRecover(ZTe_FAILED);
        s->module = nullptr;
        s->factory = f;
        s->flags &= ~static_cast<uint32_t>(SERVER_TAGSREAD);
        PlugServerFinish(s);
        return s;
    });
}

int HostAddTag(ServerRecord* server, const char* tag, const char* value)
{
    if (!server || !tag || !value)
        return 0;
    return CkptInner(0, [&] {
        if (ServerTag* t = FindTag(server, tag)) {
            StringSwap(&t->value, value);
        } else {
            PlugServerAppendTag(server, tag, value);
        }
        PlugSendEvent(HOSTEVENT_TAG, PlugClassName(server->klass), server->name);
        return 1;
    });
}

ServerRecord* HostLookupServer(const char* className, const char* serverName, int ask)
{
    if (!g_host.running)
        return nullptr;
    for (;;) {
        ServerRecord* s = PlugServerFind(PlugClassFind(className), serverName);
        if (s)
            return s;
        if (ask && g_host.missing && g_host.missing(g_host.missingData, className, serverName))
            continue;
        DBLprintf(1, "can't find %s:%s -- no such server\n", className ? className : "",
                  serverName ? serverName : "");
        return nullptr;
    }
}

int HostTestServer(const char* className, const char* serverName)
{
    return PlugServerFind(PlugClassFind(className), serverName) ? 1 : 0;
}

int HostNumServers(const char* className)
{
    ServerClassRecord* c = PlugClassFind(className);
    return c ? static_cast<int>(c->servers.count) : 0;
}

ServerRecord* ServerByIndex(const char* className, int index)
{
    ServerClassRecord* c = PlugClassFind(className);
    if (!c || index < 0 || static_cast<uint32_t>(index) >= c->servers.count)
        return nullptr;
    return OrdAt<ServerRecord>(&c->servers, static_cast<uint32_t>(index));
}

int ServerGetIndex(const char* className, const char* serverName)
{
    return PlugServerIndex(PlugClassFind(className), serverName);
}

void HostScanServers(HostClassScanFn classFn, HostServerScanFn serverFn, void* data)
{
    if (!g_host.running)
        return;
    for (uint32_t i = 0; i < g_host.classes.count; ++i) {
        auto* c = OrdAt<ServerClassRecord>(&g_host.classes, i);
        if (classFn)
            classFn(data, c);
        if (serverFn)
            for (uint32_t j = 0; j < c->servers.count; ++j)
                serverFn(data, OrdAt<ServerRecord>(&c->servers, j));
    }
}

const char* HostClassName(const ServerClassRecord* serverClass)
{
    return serverClass ? PlugClassName(serverClass) : nullptr;
}

const char* ServerName(const ServerRecord* server)
{
    return server ? server->name : nullptr;
}

const char* ServerClass(const ServerRecord* server)
{
    return server ? PlugClassName(server->klass) : nullptr;
}

const char* ServerModule(const ServerRecord* server)
{
    return server && server->module ? server->module->path : nullptr;
}

uint32_t ServerFlags(const ServerRecord* server)
{
    return server ? server->flags : 0;
}

const char* ServerUserName(ServerRecord* server)
{
    return server ? PlugUserName(server) : nullptr;
}

const char* ServerGetInfoTag(ServerRecord* server, const char* tag)
{
    if (!server || !tag)
        return nullptr;
    PlugServerReadTags(server);
    ServerTag* t = FindTag(server, tag);
    return t ? t->value : nullptr;
}

int ServerTagCount(ServerRecord* server)
{
    if (!server)
        return 0;
    PlugServerReadTags(server);
    return EListCount(&server->tags);
}

const char* ServerTagByIndex(ServerRecord* server, int index, const char** name)
{
    if (!server || index < 0)
        return nullptr;
    PlugServerReadTags(server);
    int i = 0;
    for (ServerTag* t = ListFirst<ServerTag>(&server->tags); t; t = ListNext(t), ++i)
        if (i == index) {
            if (name)
                *name = t->name;
            return t->value;
        }
    return nullptr;
}

void HostManageClass(const char* className, HostManageFn manager)
{
    if (!g_host.running || !className)
        return;
    CkptInnerVoid([&] {
        const ZtGUID* guid = GUIDLookup(className);
        if (!guid)
            CkptRecover(ZTe_NOTFOUND);
        ServerClassRecord* c = PlugClassFindOrMake(guid);
        c->manager = manager;
        if (manager)
            for (uint32_t i = 0; i < c->servers.count; ++i)
                manager(OrdAt<ServerRecord>(&c->servers, i));
    });
}

void HostSetUsernameFunc(HostUsernameFn fn)
{
    g_host.username = fn;
}

void HostMissingFunc(HostMissingFn fn, void* data)
{
    g_host.missing = fn;
    g_host.missingData = data;
}

void HostExcludeServers(void) {}

void* GlobalService(const ZtGUID* guid)
{
    return XObjectAllocate("global", nullptr, guid);
}

void* ServerAllocate(ServerRecord* server)
{
    return PlugAllocate(server);
}

ZTresult ServerAllocateErr(ServerRecord* server, void** out)
{
    void* instance = nullptr;
    const ZTresult code = CkptBoundary([&] {
        instance = PlugAllocate(server);
        return ZTe_OK;
    });
    if (out)
        *out = ZT_FAILED(code) ? nullptr : instance;
    return code;
}

void ServerDelete(void* instance)
{
    if (!instance || !g_host.running || !g_host.instances)
        return;
    ServerRecord* s = nullptr;
    {
        HostLock lock;
        void* found = nullptr;
        if (!LMapGet(g_host.instances, instance, &found) || !found)
            return;
        s = static_cast<ServerRecord*>(found);
        LMapUnset(g_host.instances, instance);
        if (s->module)
            OrdRemoveElt(&s->module->live, instance);
    }
    DBSprintf("plugin", "DELETE %s:%s\n", PlugClassName(s->klass), s->name);
    ReleaseInterface(instance);
    PlugServerRelease(s);
}

void ServerRemove(ServerRecord* server)
{
    if (!server || !g_host.running)
        return;
    PlugServerUnlink(server, 1);
}
