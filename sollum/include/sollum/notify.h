// notify.h -- notifiers: servers of class "notifier" that tell their client
// objects that something they show or depend on may have changed.
//
// An instance is spawned by server name and argument text; instances with the
// same name and arguments are shared and stay in the registry until the last
// NotifyShutdown. NotifierFromGlobalPort turns a global port into a notifier
// server whose instances listen on the port and call their clients when the
// event test says so. Main thread only.
#pragma once

#include <stdint.h>

#include <ztlog.h>

#include <sollum/export.h>

// Decodes an argument text into a state (may be null).
typedef void* (*NotifyDecodeFn)(const char* args);
typedef void (*NotifyFreeStateFn)(void* state);
// Nonzero when the clients must hear about the event.
typedef int (*NotifyEventTestFn)(void* state, void* portData, uint32_t code, void* data);
typedef ZTresult (*NotifyClientFn)(void* state, void* client);

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API int NotifyStartup(void);
SOLLUM_API void NotifyShutdown(void);

// The notifier interface of an instance, with one reference for the caller.
SOLLUM_API void* NotifySysSpawn(const char* name, const char* args);
SOLLUM_API void* NotifySysLookup(const char* name, const char* args);
SOLLUM_API int32_t NotifySysCount(void);
SOLLUM_API void* NotifySysByIndex(int32_t index);

SOLLUM_API const char* NotifierName(void* notifier);
SOLLUM_API const char* NotifyNotifier(void* notifier);
SOLLUM_API const char* NotifierArgs(void* notifier);
SOLLUM_API ZTresult NotifierSetArgs(void* notifier, const char* args);
SOLLUM_API ZTresult NotifierAddClient(void* notifier, void* client);
SOLLUM_API ZTresult NotifierRemoveClient(void* notifier, void* client);

// The strings and functions are kept, not copied. clientInterface is a GUID
// name or GUID text.
SOLLUM_API void NotifierFromGlobalPort(const char* serverName, const char* portName,
                                       const char* clientInterface, NotifyDecodeFn decode,
                                       NotifyFreeStateFn freeState, NotifyEventTestFn test,
                                       NotifyClientFn call);

SOLLUM_EXTERN_C_END
