// host_module.cpp -- plug-in modules: the module list, loading a module when
// one of its servers is first needed, unloading idle modules, adding the
// servers of a module file; and the host's start and stop.
#include <string.h>

#include <deque>
#include <string>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/loader.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/nfile.h>
#include <sollum/path.h>
#include <sollum/port.h>
#include <sollum/xcom.h>

#include "host_internal.h"

namespace {

ZtModuleCount s_module;

void ReleaseInterface(void* ifc)
{
    if (ifc)
        reinterpret_cast<IZtUnknown*>(ifc)->table->Release(ifc);
}

// The recognition callback of a module file: the loaded object's module
// interface becomes the record's module.
ZTresult ModuleLoaded(void* data, ZtLoadRequest*)
{
    auto* m = static_cast<ModuleRecord*>(data);
    void* object = LoaderLoadObject();
    if (!object)
        return ZTe_FAILED;
    void* module = nullptr;
    const ZTresult code =
        reinterpret_cast<IZtUnknown*>(object)->table->Query(object, g_host.moduleGuid, &module);
    ReleaseInterface(object);
    if (ZT_FAILED(code) || !module)
        return ZT_FAILED(code) ? code : ZTe_NOINTERFACE;
    m->module = module;
    return ZTe_OK;
}

void UnloadIdle(ModuleRecord* m)
{
    if (m->module && m->live.count == 0 && !PlugModuleKeep(m))
        PlugModuleUnload(m);
}

void ClearCurrent()
{
    g_host.current = nullptr;
}

void FreeModule(ModuleRecord* m)
{
    while (m->live.count)
        ServerDelete(m->live.items[m->live.count - 1]);
    OrdFree(&m->live);
    PlugModuleUnload(m);
    if (m->context) {
        XObjectRelease(m->context);
        XObjectDelete("global", m);
    }
    StringFree(m->path);
    FreeHeap(m, sizeof(ModuleRecord));
}

void Teardown()
{
    if (!g_host.running)
        return;
    PlugDatabaseForget();
    PlugServiceRemove();
    PlugLoaderListDestroy();
    for (ModuleRecord* m = ListFirst<ModuleRecord>(&g_host.modules); m; m = ListNext(m))
        UnloadIdle(m);
    if (g_host.port) {
        PortNotify(g_host.port, &g_host.classes, HOSTEVENT_SHUTDOWN, nullptr);
        PortDestroy(g_host.port);
        g_host.port = nullptr;
    }
    while (ListNode* n = RemHead(&g_host.modules))
        FreeModule(reinterpret_cast<ModuleRecord*>(n));
    g_host.running = 0;
    PlugRegistryDestroy();
    if (g_host.lock)
        MTDestroyCriticalSection(g_host.lock);
    if (g_host.loaderLock)
        MTDestroyCriticalSection(g_host.loaderLock);
    g_host.lock = g_host.loaderLock = nullptr;
    g_host.username = nullptr;
    g_host.missing = nullptr;
    g_host.missingData = nullptr;
}

void RegisterGuids()
{
    g_host.serviceGuid = GUIDSetAlias("hostservice", ZT_GUID_HOSTSERVICE);
    g_host.moduleGuid = GUIDSetAlias("module", ZT_GUID_MODULE);
    g_host.loaderGuid = GUIDSetAlias("loader", ZT_GUID_LOADER);
    g_host.saverGuid = GUIDSetAlias("saver", ZT_GUID_SAVER);
    g_host.factoryGuid = GUIDSetAlias("factory", ZT_GUID_FACTORY);
    g_host.contextGuid = GUIDLookup(ZT_GUID_NEEDCONTEXT);
    g_host.tagsGuid = GUIDLookup(ZT_GUID_TAGDESCRIPTION);
    if (!g_host.serviceGuid || !g_host.moduleGuid || !g_host.loaderGuid || !g_host.saverGuid
        || !g_host.factoryGuid || !g_host.contextGuid || !g_host.tagsGuid)
        CkptRecover(ZTe_STARTUP);
    GUIDSetClass("module", "module");
}

} // namespace

// ---------------------------------------------------------------------------
// Internal

ModuleRecord* PlugModuleFindOrMake(const char* path)
{
    return CkptInner<ModuleRecord*>(nullptr, [&] {
        std::string kept(path);
        if (*HostPathGet() && FileIsAbsolute(path)) {
            std::string relative(strlen(path) + 1, '\0');
            if (FileMakeRelative(relative.data(), path, HostPathGet()))
                kept = relative.c_str();
        }
        for (ModuleRecord* m = ListFirst<ModuleRecord>(&g_host.modules); m; m = ListNext(m))
            if (strcmp(m->path, kept.c_str()) == 0)
                return m;
        auto* m = static_cast<ModuleRecord*>(StdAlloc(sizeof(ModuleRecord)));
        CkptArm2PS(0, StdFreeArm, m, sizeof(ModuleRecord));
        m->path = StringCopy(kept.c_str());
        OrdInit(&m->live);
        AddHead(&g_host.modules, &m->link);
        return m;
    });
}

void PlugModuleLoad(ModuleRecord* m)
{
    int n = 0;
    for (ModuleRecord* r = ListFirst<ModuleRecord>(&g_host.modules); r; r = ListNext(r)) {
        ++r->age;
        ++n;
    }
    m->age = 0;
    if (m->module)
        return;
    if (g_host.threshold >= 0)
        for (ModuleRecord* r = ListFirst<ModuleRecord>(&g_host.modules); r; r = ListNext(r))
            if (r != m && r->age > n * g_host.threshold)
                UnloadIdle(r);
    CkptInnerVoid([&] {
        std::string full(strlen(m->path) + strlen(HostPathGet()) + 2, '\0');
        FilePathCompose(full.data(), m->path, HostPathGet());
        LoaderFind(full.c_str(), GUIDGetString(g_host.moduleGuid), ModuleLoaded, m, 0);
        if (!m->module) {
            DBLprintf(1, "could not load module %s\n", m->path);
            return;
        }
        void* need = nullptr;
        auto* unk = static_cast<IZtUnknown*>(m->module);
        if (unk->table->Query(m->module, g_host.contextGuid, &need) == ZTe_OK && need) {
            CkptArm1(1, ReleaseInterface, need);
            CkptArm1(0, PlugModuleUnloadArm, m);
            void* context = PlugModuleContext(m);
            CkptMethod(static_cast<IZtNeedContext*>(need)->table->SetContext(need, context));
        }
    });
}

void PlugModuleUnloadArm(void* m)
{
    PlugModuleUnload(static_cast<ModuleRecord*>(m));
}

void PlugModuleUnload(ModuleRecord* m)
{
    void* module = m->module;
    m->module = nullptr;
    ReleaseInterface(module);
}

int PlugModuleKeep(ModuleRecord* m)
{
    if (!m->module)
        return 0;
    auto* mod = static_cast<IZtModule*>(m->module);
    return mod->table->KeepLoaded(m->module) != 0;
}

void* PlugModuleContext(ModuleRecord* m)
{
    if (!m->context)
        m->context = XObjectAllocate("global", m, nullptr);
    return m->context;
}

// ---------------------------------------------------------------------------
// Start and stop

int HostStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        ZtModuleRequire(PortsStartup, PortsShutdown);
        ZtModuleRequire(ExoTypeStartup, ExoTypeShutdown);
        ZtModuleRequire(ConfigStartup, ConfigShutdown);
        CkptArm0(0, Teardown);
        g_host.lock = MTCreateCriticalSectionForSure();
        g_host.loaderLock = MTCreateCriticalSectionForSure();
        NewList(&g_host.modules);
        g_host.threshold = -1;
        g_host.current = nullptr;
        g_host.tagsOnly = 0;
        const char* folder = FileSystemPath(ZEZE_SYSPATH_MODULE);
        HostPathSet(folder ? folder : "");
        g_host.running = 1;
        PlugRegistryCreate();
        g_host.port = GlobalPortAcquire("plugin-database", &g_host.classes, &g_host.classes, nullptr);
        ZtGUID service;
        GUIDDecode(&service, ZT_GUID_HOSTSERVICE);
        const char* known = GUIDGetName(&service);
        const int fresh = !(known && strcmp(known, "hostservice") == 0);
        RegisterGuids();
        if (!ZEZE_InstallLoaders())
            CkptRecover(ZTe_STARTUP);
        PlugFileTypesInstall();
        PlugServiceInstall(fresh);
        PlugLoaderListCreate();
        PlugDatabaseDeclare();
        PlugValueTypesInstall();
        g_host.scanLog = DBtest("dtbFileScanLog");
    });
}

void HostShutdown(void)
{
    ZtModuleStop(s_module, [] {
        Teardown();
        ConfigShutdown();
        ExoTypeShutdown();
        PortsShutdown();
        XCOMShutdown();
    });
}

void HostFastShutdown(void)
{
    if (!g_host.running)
        return;
    for (ModuleRecord* m = ListFirst<ModuleRecord>(&g_host.modules); m; m = ListNext(m))
        PlugModuleUnload(m);
    NewList(&g_host.modules);
}

// ---------------------------------------------------------------------------
// Modules

int HostAddModule(const char* path, HostManageFn serverFn, int direct)
{
    if (!g_host.running || !path)
        return -3;
    ModuleRecord* m = CkptGuard<ModuleRecord*>(nullptr, [&] { return PlugModuleFindOrMake(path); });
    if (!m)
        return -3;
    if (m->module) {
        if (m->live.count || PlugModuleKeep(m))
            return -2;
        PlugModuleUnload(m);
    }
    return CkptInner(-1, [&] {
        PlugModuleLoad(m);
        if (!m->module)
            return -1;
        g_host.current = m;
        CkptArm0(1, ClearCurrent);
        int count = 0;
        void* described = nullptr;
        auto* unk = static_cast<IZtUnknown*>(m->module);
        if (unk->table->Query(m->module, g_host.tagsGuid, &described) == ZTe_OK && described) {
            CkptArm1(1, ReleaseInterface, described);
            auto* tags = static_cast<IZtTagDescription*>(described);
            const int32_t n = tags->table->Count(described);
            for (int32_t i = 0; i < n; ++i) {
                ZtTagEntry entry = {};
                CkptMethod(tags->table->Describe(described, i, &entry));
                if (!entry.name || strcmp(entry.name, "server") != 0 || !entry.value || !entry.klass)
                    continue;
                ServerClassRecord* c = PlugClassFindOrMake(entry.klass);
                ServerRecord* s = PlugServerAdd(c, entry.value, 0);
                if (!s)
                    continue;
                s->module = m;
                s->flags &= ~static_cast<uint32_t>(SERVER_TAGSREAD);
                if (direct)
                    s->flags |= SERVER_DIRECT;
                PlugAllocateTagsOnly(s);
                if (serverFn)
                    serverFn(s);
                ++count;
                PlugServerFinish(s);
            }
        }
        ClearCurrent();
        if (m->module && m->live.count == 0 && !PlugModuleKeep(m))
            PlugModuleUnload(m);
        return count;
    });
}

void HostFlush(void)
{
    if (!g_host.running)
        return;
    for (ModuleRecord* m = ListFirst<ModuleRecord>(&g_host.modules); m; m = ListNext(m))
        UnloadIdle(m);
}

void HostAutoFlush(int threshold)
{
    g_host.threshold = threshold;
}

void HostPathSet(const char* folder)
{
    if (!folder)
        folder = "";
    if (strcmp(HostPathGet(), folder) == 0)
        return;
    // Every folder set is kept whole, and kept: a path handed out before
    // never dangles.
    static std::deque<std::string> s_folders;
    CkptInnerVoid([&] {
        s_folders.emplace_back(folder);
        g_host.folder = s_folders.back().c_str();
    });
}

const char* HostPathGet(void)
{
    return g_host.folder ? g_host.folder : "";
}
