// host_internal.h -- shared inside the plug-in host: the records of the
// server registry, the module list and the host's state.
#pragma once

#include <atomic>
#include <string>
#include <stdint.h>

#include <ztcom.h>
#include <zthost.h>

#include <sollum/btree.h>
#include <sollum/debug.h>
#include <sollum/host.h>
#include <sollum/list.h>
#include <sollum/mt.h>
#include <sollum/loader.h>
#include <sollum/ord.h>
#include <sollum/port.h>

struct ModuleRecord;

struct ServerClassRecord
{
    ZtGUID klass;         // the class GUID; its name is the class name
    const ZtGUID* guid;   // the registry's record of it
    OrdArray servers;     // ServerRecord*, by name (unsigned bytes)
    HostManageFn manager; // called for every server added
};

struct ServerTag
{
    ListNode link;
    char* name;
    char* value;
};

struct ServerRecord
{
    char* name;
    ServerClassRecord* klass;
    ListHeader tags;
    uint32_t flags;
    void* factory;        // IZtFactory of a factory server (one reference)
    ModuleRecord* module; // null for servers built into the program
    HostCreateFn create;
    void* data;
    // One reference for the registry and one per factory object that stands
    // for the server; the record is freed when the last goes.
    std::atomic<int32_t> refs;
    int32_t removed; // taken out of the registry
};

struct ModuleRecord
{
    ListNode link;
    char* path;    // relative to the default module folder when under it
    void* module;  // IZtModule while loaded
    OrdArray live; // instance interfaces made through the host
    int32_t age;   // module loads since this one was last loaded
    void* context; // its "global" object, once made
};

struct HostState
{
    int32_t running;
    OrdArray classes; // ServerClassRecord*, in GUID order
    ListHeader modules;
    LMap* instances;  // instance interface -> ServerRecord*
    void* lock;       // host lock (re-entrant)
    void* loaderLock; // recognitions
    Port* port;
    HostUsernameFn username;
    HostMissingFn missing;
    void* missingData;
    int32_t tagsOnly;      // an instance is being made only for its tags
    const char* folder;    // the default module folder, as long as it is (never null)
    int32_t threshold;     // idle modules unload after threshold x modules loads; -1 off
    ModuleRecord* current; // the module whose servers are being added
    HostListRecord* loaders;
    int32_t scanLog; // the "dtbFileScanLog" channel
    const ZtGUID* moduleGuid;
    const ZtGUID* loaderGuid;
    const ZtGUID* saverGuid;
    const ZtGUID* factoryGuid;
    const ZtGUID* serviceGuid;
    const ZtGUID* contextGuid;
    const ZtGUID* tagsGuid;
};

extern HostState g_host;

// True when fn(word) answers true for one of the blank-separated words of a
// tag's list (null: none).
template <class Fn>
bool HostAnyWord(const char* list, Fn&& fn)
{
    for (const char* p = list; p && *p;) {
        while (*p == ' ')
            ++p;
        size_t n = 0;
        while (p[n] && p[n] != ' ')
            ++n;
        if (n == 0)
            break;
        if (fn(std::string(p, n)))
            return true;
        p += n;
    }
    return false;
}

// The host lock (re-entrant) guards the registry and instance creation; the
// loader lock guards recognitions. Recognitions make instances and load
// modules, which take the host lock, while module loading recognises files:
// the host lock is always taken first, so the two are never taken in opposite
// orders. The test build checks the order on every acquisition.
struct HostLockDepth
{
    int32_t host;
    int32_t loader;
};
HostLockDepth& HostLockDepths();

struct HostLock
{
    HostLock()
    {
        ZT_ASSERT(HostLockDepths().loader == 0 || HostLockDepths().host > 0,
                  "the host lock is taken before the loader lock");
        MTEnterCS(g_host.lock);
        ++HostLockDepths().host;
    }
    ~HostLock()
    {
        --HostLockDepths().host;
        MTLeaveCS(g_host.lock);
    }
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;
};

struct LoaderLock
{
    HostLock host;
    LoaderLock()
    {
        MTEnterCS(g_host.loaderLock);
        ++HostLockDepths().loader;
    }
    ~LoaderLock()
    {
        --HostLockDepths().loader;
        MTLeaveCS(g_host.loaderLock);
    }
    LoaderLock(const LoaderLock&) = delete;
    LoaderLock& operator=(const LoaderLock&) = delete;
};
extern int g_hostKey; // the owner key of the host port

// --- Registry (host_server.cpp) ----------------------------------------------

// Finds or makes the class record of a GUID (announcing HOSTEVENT_CLASS).
ServerClassRecord* PlugClassFindOrMake(const ZtGUID* guid);
// The class record of a name, or null; looks the name up quietly.
ServerClassRecord* PlugClassFind(const char* className);
ServerRecord* PlugServerFind(ServerClassRecord* c, const char* name);
int PlugServerIndex(ServerClassRecord* c, const char* name);
// Adds or reuses a server record (see HostAddBuiltIn); null when a module
// server would replace a built-in one.
ServerRecord* PlugServerAdd(ServerClassRecord* c, const char* name, int builtIn);
// Sends the addition's event and calls the class manager when still due.
void PlugServerFinish(ServerRecord* s);
void PlugServerFreeTags(ServerRecord* s);
void PlugServerAppendTag(ServerRecord* s, const char* name, const char* value);
// Reads the tags of a factory server from a tags-only instance when needed.
void PlugServerReadTags(ServerRecord* s);
// Makes an instance; raises.
void* PlugAllocate(ServerRecord* s);
// Makes an instance with the tags-only marker set and releases it again.
void PlugAllocateTagsOnly(ServerRecord* s);
// Removes the server from its class and releases the registry's reference.
void PlugServerUnlink(ServerRecord* s, int announce);
void PlugSendEvent(uint32_t code, const char* className, const char* serverName);
const char* PlugClassName(const ServerClassRecord* c);
const char* PlugUserName(ServerRecord* s);
void PlugRegistryCreate();
void PlugRegistryDestroy();

// --- Modules (host_module.cpp) -------------------------------------------------

ModuleRecord* PlugModuleFindOrMake(const char* path);
// Loads the module when it is not loaded; the module stays null when it
// could not be loaded.
void PlugModuleLoad(ModuleRecord* m);
void PlugModuleUnload(ModuleRecord* m);
void PlugModuleUnloadArm(void* m);
int PlugModuleKeep(ModuleRecord* m);
void* PlugModuleContext(ModuleRecord* m);

// --- The plug-in database (host_database.cpp) ---------------------------------

// Declares the database and its sync function (applied at once when the
// configuration is valid).
void PlugDatabaseDeclare();
void PlugDatabaseForget();

// --- Lists and recognition (host_loader.cpp) -------------------------------------

void PlugLoaderListCreate();
void PlugLoaderListDestroy();

// --- Savers and file types (host_saver.cpp) -------------------------------------

void PlugFileTypesInstall();

// --- Host service (host_service.cpp) ---------------------------------------------

void PlugServiceInstall(int fresh);
void PlugValueTypesInstall();
void PlugServiceRemove();
