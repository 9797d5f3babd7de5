// host_loader.cpp -- server lists (one cached instance per server of a class,
// the most recently successful first) and the recognition of files by the
// loader servers.
#include <string.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/loader.h>
#include <sollum/log.h>
#include <sollum/mt.h>
#include <sollum/xcom.h>
#include <sollum/zezefile.h>

#include "host_internal.h"

struct HostListEntry
{
    ListNode link;
    ServerRecord* server;
    void* instance;
    ZTresult result; // of making the instance
    void* data;
};

struct HostListRecord
{
    ServerClassRecord* klass;
    ListHeader entries;
    HostListGetDataFn getData;
    HostListFreeDataFn freeData;
    void* user;
};

namespace {

// Requests in progress, the innermost on top; guarded by the loader lock.
ZtLoadRequest* s_stack[LOADER_MAX_NESTING];
int s_depth;

HostListEntry* FindEntry(const HostListRecord* list, const ServerRecord* server)
{
    for (HostListEntry* e = ListFirst<HostListEntry>(&list->entries); e; e = ListNext(e))
        if (e->server == server)
            return e;
    return nullptr;
}

HostListEntry* AppendEntry(HostListRecord* list, ServerRecord* server)
{
    auto* e = static_cast<HostListEntry*>(StdAlloc(sizeof(HostListEntry)));
    e->server = server;
    PlugServerAddRef(server);
    AddTail(&list->entries, &e->link);
    e->result = ServerAllocateErr(server, &e->instance);
    return e;
}

// Calls the test for one entry: true when the scan ends.
bool Visit(HostListRecord* list, HostListEntry* e, HostListScanFn test, void* data)
{
    const int r = test(data, e->server, e->instance);
    if (r == 0)
        return false;
    if (r == 2) {
        Remove(&e->link);
        AddHead(&list->entries, &e->link);
    }
    return true;
}

void Scan(HostListRecord* list, HostListFilterFn filter, HostListScanFn test, void* data)
{
    ServerClassRecord* c = list->klass;
    for (uint32_t i = 0; i < c->servers.count; ++i)
        OrdAt<ServerRecord>(&c->servers, i)->flags |= SERVER_UNTRIED;
    for (HostListEntry* e = ListFirst<HostListEntry>(&list->entries); e;) {
        HostListEntry* next = ListNext(e);
        if (e->server->klass == c && !e->server->removed) {
            e->server->flags &= ~static_cast<uint32_t>(SERVER_UNTRIED);
            if (e->instance && (!filter || filter(data, e->server)) && Visit(list, e, test, data))
                return;
        }
        e = next;
    }
    for (uint32_t i = 0; i < c->servers.count; ++i) {
        ServerRecord* s = OrdAt<ServerRecord>(&c->servers, i);
        if (!(s->flags & SERVER_UNTRIED))
            continue;
        s->flags &= ~static_cast<uint32_t>(SERVER_UNTRIED);
        if (filter && !filter(data, s))
            continue;
        HostListEntry* e = AppendEntry(list, s);
        if (e->instance && Visit(list, e, test, data))
            return;
    }
}

// --- Recognition ----------------------------------------------------------------

int LoaderFilter(void* data, ServerRecord* server)
{
    auto* request = static_cast<ZtLoadRequest*>(data);
    const char* list = ServerGetInfoTag(server, "loader.classList");
    return HostAnyWord(list,
                       [&](const std::string& word) {
                           const ZtGUID* klass = GUIDClass(word.c_str());
                           if (!klass)
                               return false;
                           for (const ZtGUID* const* w = request->classes; *w; ++w)
                               if (*w == klass)
                                   return true;
                           return false;
                       })
        ? 1
        : 0;
}

// Pops the request and cleans the loader up, also when the callback raises.
struct CallbackScope
{
    ZtLoadRequest* request;
    IZtLoader* loader;
    ~CallbackScope()
    {
        --s_depth;
        loader->table->Cleanup(loader, request);
    }
};

int LoaderTest(void* data, ServerRecord* server, void* instance)
{
    auto* request = static_cast<ZtLoadRequest*>(data);
    auto* loader = static_cast<IZtLoader*>(instance);
    const bool log = g_host.scanLog != 0;
    uint32_t start = 0;
    if (log) {
        start = MSRuntime();
        DBprintf("DTBFileScanLog -   Testing file \"%s\" with server %s...", request->path, server->name);
    }
    request->result = loader->table->Recognize(instance, request);
    if (log)
        DBprintf("   %s; recognize took %d ms\n", ZT_FAILED(request->result) ? "Failed" : "Matched",
                 static_cast<int>(MSRuntime() - start));
    if (!ZT_FAILED(request->result)) {
        const ZtGUID* klass = GUIDClassPtr(request->klass);
        if (!klass)
            request->result = ZTe_OUTOFBOUNDS;
        else
            request->klass = klass;
        if (!request->format)
            request->format = server->name;
    }
    if (ZT_FAILED(request->result)) {
        loader->table->Cleanup(instance, request);
        return 0;
    }
    request->server = server;
    request->instance = instance;
    ZTresult r;
    {
        s_stack[s_depth++] = request;
        CallbackScope scope{request, loader};
        if (log) {
            DBprintf("DTBFileScanLog -   Tripping client callback for recognized file \"%s\"...",
                     request->path);
            start = MSRuntime();
        }
        r = request->callback(request->data, request);
        if (log)
            DBprintf("   Callback took %d ms\n", static_cast<int>(MSRuntime() - start));
        if (ZT_FAILED(r))
            request->result = r;
    }
    return ZT_FAILED(request->result) ? 1 : 2;
}

ZtLoadRequest* Innermost()
{
    return s_depth > 0 ? s_stack[s_depth - 1] : nullptr;
}

void FreeEntry(HostListRecord* list, HostListEntry* e)
{
    if (e->data && list->freeData)
        list->freeData(list->user, e->server, e->data);
    if (e->instance)
        ServerDelete(e->instance);
    PlugServerRelease(e->server);
    FreeHeap(e, sizeof(HostListEntry));
}

} // namespace

// ---------------------------------------------------------------------------
// Internal

void PlugLoaderListCreate()
{
    g_host.loaders = HostListCreate("loader");
    if (!g_host.loaders)
        CkptRecover(ZTe_STARTUP);
}

void PlugLoaderListDestroy()
{
    HostListDestroy(g_host.loaders);
    g_host.loaders = nullptr;
}

// ---------------------------------------------------------------------------
// Server lists

HostListRecord* HostListCreate(const char* className)
{
    if (!g_host.running || !className)
        return nullptr;
    return CkptInner<HostListRecord*>(nullptr, [&] {
        const ZtGUID* guid = GUIDLookup(className);
        if (!guid)
            CkptRecover(ZTe_NOTFOUND);
        ServerClassRecord* c = PlugClassFindOrMake(guid);
        auto* list = static_cast<HostListRecord*>(StdAlloc(sizeof(HostListRecord)));
        list->klass = c;
        NewList(&list->entries);
        return list;
    });
}

void HostListDestroy(HostListRecord* list)
{
    if (!list)
        return;
    while (ListNode* n = RemHead(&list->entries))
        FreeEntry(list, reinterpret_cast<HostListEntry*>(n));
    FreeHeap(list, sizeof(HostListRecord));
}

void* HostListFind(HostListRecord* list, ServerRecord* server)
{
    if (!list || !server)
        return nullptr;
    return CkptInner<void*>(nullptr, [&] {
        HostListEntry* e = FindEntry(list, server);
        if (!e)
            e = AppendEntry(list, server);
        if (ZT_FAILED(e->result))
            CkptRecover(e->result);
        return e->instance;
    });
}

void* HostListLookup(HostListRecord* list, const char* serverName, int ask)
{
    if (!list)
        return nullptr;
    ServerRecord* s = HostLookupServer(PlugClassName(list->klass), serverName, ask);
    return s ? HostListFind(list, s) : nullptr;
}

void HostListScan(HostListRecord* list, HostListScanFn fn, void* data)
{
    HostListTScan(list, nullptr, fn, data);
}

void HostListTScan(HostListRecord* list, HostListFilterFn filter, HostListScanFn test, void* data)
{
    if (!list || !test)
        return;
    CkptInnerVoid([&] { Scan(list, filter, test, data); });
}

void HostListSetData(HostListRecord* list, HostListGetDataFn getData, HostListFreeDataFn freeData, void* user)
{
    if (!list)
        return;
    list->getData = getData;
    list->freeData = freeData;
    list->user = user;
}

void* HostListGetData(HostListRecord* list, ServerRecord* server)
{
    HostListEntry* e = list ? FindEntry(list, server) : nullptr;
    if (!e)
        return nullptr;
    if (!e->data && list->getData)
        e->data = list->getData(list->user, server);
    return e->data;
}

// ---------------------------------------------------------------------------
// Recognition

namespace {

int FindLoaders(const char* path, const char* const* classNames, ZtLoadCallbackFn callback, void* data,
                uint32_t flags, void* monitor)
{
    if (!g_host.running || !path || !classNames)
        return 0;
    return CkptInner(0, [&] {
        std::vector<const ZtGUID*> classes;
        for (const char* const* n = classNames; *n; ++n) {
            const ZtGUID* klass = GUIDClass(*n);
            if (!klass) {
                DBfail("plug", 3294, "Loading, no class:", *n ? *n : "");
                continue;
            }
            classes.push_back(klass);
        }
        classes.push_back(nullptr);
        // The path as long as it is: the system's own limit is the only one.
        std::string local(strlen(path) + 1, '\0');
        FileStringToLocal(path, local.data(), local.size());
        ZtLoadRequest request = {};
        request.path = local.c_str();
        request.classes = classes.data();
        request.monitor = monitor;
        request.flags = flags;
        request.callback = callback;
        request.data = data;
        // No loader tested leaves this: a file no loader takes is not loaded.
        request.result = ZTe_NOTFOUND;
        LoaderLock lock;
        if (s_depth >= LOADER_MAX_NESTING) {
            DBLprintf(1, "recognition of %s refused: %d recognitions are in progress\n", local.c_str(),
                      s_depth);
            return 0;
        }
        s_stack[s_depth] = nullptr;
        HostListTScan(g_host.loaders, LoaderFilter, LoaderTest, &request);
        request.instance = nullptr;
        return ZT_FAILED(request.result) ? 0 : 1;
    });
}

} // namespace

int LoaderFind(const char* path, const char* className, ZtLoadCallbackFn callback, void* data, uint32_t flags)
{
    return LoaderFindWithMonitor(path, className, callback, data, flags, nullptr);
}

int LoaderFindWithMonitor(const char* path, const char* className, ZtLoadCallbackFn callback, void* data,
                          uint32_t flags, void* monitor)
{
    const char* names[2] = {className, nullptr};
    return FindLoaders(path, names, callback, data, flags, monitor);
}

int LoaderFindAny(const char* path, const char* const* classNames, ZtLoadCallbackFn callback, void* data,
                  uint32_t flags)
{
    return FindLoaders(path, classNames, callback, data, flags, nullptr);
}

void* LoaderLoadObject(void)
{
    ZtLoadRequest* request = Innermost();
    if (!request || !request->instance)
        return nullptr;
    auto* loader = static_cast<IZtLoader*>(request->instance);
    void* object = nullptr;
    request->result = loader->table->LoadObject(request->instance, request, &object);
    if (ZT_FAILED(request->result) || !object) {
        if (!ZT_FAILED(request->result))
            request->result = ZTe_FAILED;
        // On the log subsystem "Plug-in" when the log runs and has it.
        if (LogSubSystem* log = LogSubSystemLookup("Plug-in")) {
            LogMessage(log, 2, "Plug-in not found..... ID = %s", request->path);
            XObjectRelease(log);
        }
        return nullptr;
    }
    return object;
}

ZTresult LoaderLoadData(void* destination)
{
    ZtLoadRequest* request = Innermost();
    if (!request || !request->instance)
        return ZTe_FAILED;
    auto* loader = static_cast<IZtLoader*>(request->instance);
    const ZTresult r = loader->table->LoadInto
        ? loader->table->LoadInto(request->instance, request, destination)
        : ZTe_NOTIMPL;
    request->result = r;
    if (ZT_FAILED(r))
        CkptRecover(r);
    return r;
}

const char* LoaderFormat(void)
{
    ZtLoadRequest* request = Innermost();
    return request ? request->format : nullptr;
}
