// host.h -- the plug-in host: the server registry, plug-in modules and the
// plug-in database, and the host's start and stop.
//
// A server is a named object maker of a class ("loader", "saver", "command"
// ...) described by string tags. It makes its instances through a creation
// function (built in), a factory object, or the plug-in module that provides
// it, loaded when the first instance is needed:
//
//   HostStartup();
//   ServerRecord* s = HostAddBuiltIn("loader", "$thing", ThingCreate, nullptr);
//   HostAddTag(s, "loader.classList", "image");
//   void* loader = ServerAllocate(s);       // raises on failure
//   ServerDelete(loader);
//
// Servers are added, tagged and removed on the main thread; instances are
// made from any thread under the host lock.
#pragma once

#include <stdint.h>

#include <ztcom.h>
#include <zthost.h>

#include <sollum/export.h>

typedef struct ServerClassRecord ServerClassRecord;
typedef struct ServerRecord ServerRecord;

typedef void* (*HostCreateFn)(void* data);
typedef void (*HostManageFn)(ServerRecord* server);
typedef const char* (*HostUsernameFn)(const char* text);
typedef int (*HostMissingFn)(void* data, const char* className, const char* serverName);
typedef void (*HostClassScanFn)(void* data, ServerClassRecord* serverClass);
typedef void (*HostServerScanFn)(void* data, ServerRecord* server);

// Server flags.
enum {
    SERVER_UNCONFIRMED = 0x01, // not confirmed by the plug-in database's current synchronisation
    SERVER_NEW = 0x02,         // added; its announcement and class manager are still due
    SERVER_TAGSREAD = 0x04,    // the tags come from an instance
    SERVER_UNTRIED = 0x08,     // not yet tried in the current list scan
    SERVER_LOADING = 0x10,     // its module is being loaded
    SERVER_DIRECT = 0x40,      // its plug-in database entry is applied always
};

// Events of the host port "plugin-database" (data: the class name, a zero
// byte and the server name, at most HOST_EVENT_SIZE bytes in all).
enum {
    HOSTEVENT_CLASS = 0x20000,
    HOSTEVENT_ADDED = 0x20001,
    HOSTEVENT_TAG = 0x20003,
    HOSTEVENT_REMOVED = 0x20004,
    HOSTEVENT_SHUTDOWN = 0x40000, // data null
    HOSTEVENT_PRESAVE = 0x40001,  // data: the path
    HOSTEVENT_POSTSAVE = 0x40002, // data: the path
};
#define HOST_EVENT_SIZE 512
#define HOST_PATH_SIZE 512

SOLLUM_EXTERN_C_BEGIN

// --- Start and stop --------------------------------------------------------

SOLLUM_API int HostStartup(void);
SOLLUM_API void HostShutdown(void);
// Releases every loaded module and forgets the module list; for a process
// that ends right after.
SOLLUM_API void HostFastShutdown(void);

// --- Servers -----------------------------------------------------------------

SOLLUM_API ServerRecord* HostAddBuiltIn(const char* className, const char* serverName, HostCreateFn create,
                                        void* data);
// A server made by a factory object (IZtFactory); the registry keeps one
// reference. Failures raise into the caller's frame.
SOLLUM_API ServerRecord* HostAddFactory(void* factory);
// 1, or 0 when value is null (nothing changes).
SOLLUM_API int HostAddTag(ServerRecord* server, const char* tag, const char* value);
SOLLUM_API ServerRecord* HostLookupServer(const char* className, const char* serverName, int ask);
SOLLUM_API int HostTestServer(const char* className, const char* serverName);
SOLLUM_API int HostNumServers(const char* className);
SOLLUM_API ServerRecord* ServerByIndex(const char* className, int index);
SOLLUM_API int ServerGetIndex(const char* className, const char* serverName);
SOLLUM_API void HostScanServers(HostClassScanFn classFn, HostServerScanFn serverFn, void* data);
SOLLUM_API const char* HostClassName(const ServerClassRecord* serverClass);
SOLLUM_API const char* ServerName(const ServerRecord* server);
SOLLUM_API const char* ServerClass(const ServerRecord* server);
SOLLUM_API const char* ServerModule(const ServerRecord* server);
SOLLUM_API uint32_t ServerFlags(const ServerRecord* server);
SOLLUM_API const char* ServerUserName(ServerRecord* server);
SOLLUM_API const char* ServerGetInfoTag(ServerRecord* server, const char* tag);
SOLLUM_API int ServerTagCount(ServerRecord* server);
SOLLUM_API const char* ServerTagByIndex(ServerRecord* server, int index, const char** name);
SOLLUM_API void HostManageClass(const char* className, HostManageFn manager);
SOLLUM_API void HostSetUsernameFunc(HostUsernameFn fn);
SOLLUM_API void HostMissingFunc(HostMissingFn fn, void* data);
SOLLUM_API void HostExcludeServers(void);
// A new reference to the "global" object's interface for the GUID.
SOLLUM_API void* GlobalService(const ZtGUID* guid);

// --- Instances ---------------------------------------------------------------

// Raises the failure into the caller's frame (null without one).
SOLLUM_API void* ServerAllocate(ServerRecord* server);
// Never raises: the code, the instance (null on failure) through out.
SOLLUM_API ZTresult ServerAllocateErr(ServerRecord* server, void** out);
// Releases an instance made through the host; others are left alone.
SOLLUM_API void ServerDelete(void* instance);
// Takes the server out of the registry. Factory objects that still refer to
// it keep its record until they are released.
SOLLUM_API void ServerRemove(ServerRecord* server);
// A reference on a server record, for code outside the host that keeps one
// (a command table entry, a log registration): the record outlives its
// removal from the registry until the last reference goes.
SOLLUM_API void PlugServerAddRef(ServerRecord* server);
SOLLUM_API void PlugServerRelease(ServerRecord* server);

// --- Modules -----------------------------------------------------------------

// Adds or refreshes the servers of one module file: the number added, -1 when
// the module cannot be loaded, -2 when it is loaded and busy, -3 when no
// record can be made.
SOLLUM_API int HostAddModule(const char* path, HostManageFn serverFn, int direct);
SOLLUM_API void HostFlush(void);
SOLLUM_API void HostAutoFlush(int threshold);
SOLLUM_API void HostPathSet(const char* folder);
SOLLUM_API const char* HostPathGet(void);

SOLLUM_EXTERN_C_END
