// loader.h -- server lists and loader recognition.
//
// A server list keeps one instance per server of a class, made on first need
// and kept; scans ask the server that answered last first. Recognition offers
// a file to the loaders whose "loader.classList" names a wanted class; the
// first that recognises it hands it to the caller's callback, which loads it:
//
//   ZTresult Loaded(void* data, ZtLoadRequest* request)
//   {
//       *(void**)data = LoaderLoadObject();
//       return *(void**)data ? ZTe_OK : ZTe_FAILED;
//   }
//   void* object = nullptr;
//   LoaderFind(path, "image", Loaded, &object, 0);
#pragma once

#include <stdint.h>

#include <zthost.h>

#include <sollum/export.h>
#include <sollum/host.h>

typedef struct HostListRecord HostListRecord;

// Scan functions: 0 goes on, 2 stops and moves the server to the front,
// anything else stops.
typedef int (*HostListScanFn)(void* data, ServerRecord* server, void* instance);
typedef int (*HostListFilterFn)(void* data, ServerRecord* server);
typedef void* (*HostListGetDataFn)(void* user, ServerRecord* server);
typedef void (*HostListFreeDataFn)(void* user, ServerRecord* server, void* data);

// Nested recognitions (a loader's callback recognising another file).
#define LOADER_MAX_NESTING 8

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API HostListRecord* HostListCreate(const char* className);
SOLLUM_API void HostListDestroy(HostListRecord* list);
// The server's instance; a server whose instance failed raises that failure.
SOLLUM_API void* HostListFind(HostListRecord* list, ServerRecord* server);
SOLLUM_API void* HostListLookup(HostListRecord* list, const char* serverName, int ask);
SOLLUM_API void HostListScan(HostListRecord* list, HostListScanFn fn, void* data);
SOLLUM_API void HostListTScan(HostListRecord* list, HostListFilterFn filter, HostListScanFn test, void* data);
SOLLUM_API void HostListSetData(HostListRecord* list, HostListGetDataFn getData, HostListFreeDataFn freeData,
                                void* user);
SOLLUM_API void* HostListGetData(HostListRecord* list, ServerRecord* server);

// 1 when the search ended with a non-negative result, else 0.
SOLLUM_API int LoaderFind(const char* path, const char* className, ZtLoadCallbackFn callback, void* data,
                          uint32_t flags);
// LoaderFind with a progress monitor for the loader: an object that may offer
// IZtMonitor (or null), handed to the loader in the request's monitor field.
SOLLUM_API int LoaderFindWithMonitor(const char* path, const char* className, ZtLoadCallbackFn callback,
                                     void* data, uint32_t flags, void* monitor);
SOLLUM_API int LoaderFindAny(const char* path, const char* const* classNames, ZtLoadCallbackFn callback,
                             void* data, uint32_t flags);
// Inside a recognition callback only.
SOLLUM_API void* LoaderLoadObject(void);
SOLLUM_API ZTresult LoaderLoadData(void* destination);
SOLLUM_API const char* LoaderFormat(void);

// The platform's module loader, the built-in loader "$ZEZE" of modules
// (class "module"): 1, or 0 when it could not be added.
SOLLUM_API int ZEZE_InstallLoaders(void);

SOLLUM_EXTERN_C_END
