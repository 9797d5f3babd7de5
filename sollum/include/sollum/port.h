// port.h -- notification ports: the engine's channel for change events.
//
// A port's owner sends events (a 32-bit code and one pointer-sized datum);
// the listeners attached to the port hear them, oldest first. A listener is a
// callback with user data, or an object of the object model reached through
// the interface named by one of the port's translators. Ports are anonymous
// (held by their owner), global (found by name, created by whichever side
// comes first) or public (found by name; anybody may send on them).
//
// Everything here belongs to the main thread, except that an asynchronous
// port accepts sends from any thread: the events are queued and delivered on
// the main thread by PortProcessQueued, in the order they were sent.
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/export.h>
#include <sollum/list.h>

// Events the owner callback hears.
enum {
    PORT_OWNER_ATTACH = 1,
    PORT_OWNER_DETACH = 2,
};

typedef void (*PortOwnerFn)(void* ownerKey, void* portData, int32_t event, void* listenerKey);
typedef void (*PortCallbackFn)(void* user, void* portData, uint32_t code, void* data);
typedef void (*PortTranslateFn)(void* listenerIfc, void* portData, uint32_t code, void* data);
// Called once for each queued event of an asynchronous port after it was
// delivered or discarded.
typedef void (*PortReleaseFn)(void* data, uint32_t code);
typedef int (*PortEventTestFn)(void* testData, uint32_t code, void* data);
typedef void (*PortTickleFn)(void);

typedef struct PortTranslator
{
    ListNode link;
    const ZtGUID* guid;
    PortTranslateFn translate;
} PortTranslator;

typedef struct PortListener
{
    ListNode link;
    void* key;                  // the object, or the callback's user data
    void* ifc;                  // object listeners: the interface for the translator
    PortTranslator* translator; // object listeners only
    PortCallbackFn callback;    // callback listeners only
    uint32_t include;           // nonzero: heard only when the code shares a bit
    uint32_t exclude;           // nonzero: not heard when the code shares a bit
    int32_t disabled;           // hears nothing while nonzero
    int32_t removed;            // detached during a delivery; freed at its end
} PortListener;

typedef struct Port
{
    ListNode link; // in the global or public port list when named
    char* name;
    void* data;     // handed to listeners and to the owner callback
    void* ownerKey; // a send is delivered only with this key
    PortOwnerFn owner;
    ListHeader listeners;
    ListHeader translators;
    int32_t depth;          // deliveries running on this port
    int32_t removalPending; // a listener was detached during a delivery
    PortReleaseFn release;
    int32_t async;
} Port;

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API int PortsStartup(void);
SOLLUM_API void PortsShutdown(void);

// Anonymous ports
SOLLUM_API Port* PortCreate(void* portData, void* ownerKey, PortOwnerFn owner);
// Also discards the port's queued events (each with its release call).
SOLLUM_API void PortDestroy(Port* port);
SOLLUM_API void PortSetServer(Port* port, int enable, void* key);
SOLLUM_API void PortSetAsync(Port* port, PortReleaseFn release);
SOLLUM_API void PortAddTranslator(Port* port, const ZtGUID* guid, PortTranslateFn translate);
SOLLUM_API int PortAttach(Port* port, void* user, PortCallbackFn callback);
SOLLUM_API int PortAttachObject(Port* port, void* object);
SOLLUM_API void PortDetach(Port* port, void* key);
SOLLUM_API int PortDetachObject(Port* port, void* key);
SOLLUM_API void PortSetFilter(Port* port, void* key, uint32_t include, uint32_t exclude);
SOLLUM_API void PortDisable(Port* port, void* key);
SOLLUM_API void PortEnable(Port* port, void* key);
SOLLUM_API void PortNotify(Port* port, void* ownerKey, uint32_t code, void* data);
// Delivers at once, to the listener keyed clientKey or to all when it is null.
SOLLUM_API void PortNotifyClient(Port* port, void* ownerKey, void* clientKey, uint32_t code, void* data);
SOLLUM_API void PortAsyncClearEvent(Port* port, void* data);
SOLLUM_API void PortAsyncClearEvents(Port* port, PortEventTestFn test, void* testData);
SOLLUM_API void PortSetTickle(PortTickleFn tickle);
SOLLUM_API void PortProcessQueued(void);

// Every global port, then every public port
SOLLUM_API void PortAttachAll(void* object);
SOLLUM_API void PortDetachAll(void* object);

// Global ports
SOLLUM_API Port* GlobalPortAcquire(const char* name, void* portData, void* ownerKey, PortOwnerFn owner);
SOLLUM_API int GlobalPortAttach(const char* name, void* user, PortCallbackFn callback);
SOLLUM_API void GlobalPortDetach(const char* name, void* key);
SOLLUM_API void GlobalPortSetFilter(const char* name, void* key, uint32_t include, uint32_t exclude);
SOLLUM_API void GlobalPortDisable(const char* name, void* key);
SOLLUM_API void GlobalPortEnable(const char* name, void* key);

// Public ports
SOLLUM_API int PublicPortAttach(const char* name, void* user, PortCallbackFn callback);
SOLLUM_API void PublicPortNotify(const char* name, uint32_t code, void* data);
SOLLUM_API void PublicPortDetach(const char* name, void* key);
SOLLUM_API int PublicPortAddTranslator(const char* name, const ZtGUID* guid, PortTranslateFn translate);
SOLLUM_API void PublicPortSetFilter(const char* name, void* key, uint32_t include, uint32_t exclude);
SOLLUM_API void PublicPortSetAsync(const char* name, PortReleaseFn release);
SOLLUM_API void PublicPortDisable(const char* name, void* key);
SOLLUM_API void PublicPortEnable(const char* name, void* key);

// Query fallback for containers: a "port.listener" sub-object of outer whose
// data is port, for a null GUID or the port interface; null otherwise.
SOLLUM_API void* PortListenerIfc(void* outer, const ZtGUID* guid, Port* port);

SOLLUM_EXTERN_C_END
