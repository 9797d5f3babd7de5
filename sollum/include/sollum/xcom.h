// xcom.h -- the object model: named object types with interfaces registered
// under GUIDs, and reference-counted objects used through interface pointers.
//
// The binary layout (GUIDs, interface entries, the common slots 0 to 2) is
// the plug-in contract of <ztcom.h>. A module defines its types in its start
// function, after XCOMStartup:
//
//   XCOMDefineObject("thing", nullptr);
//   XCOMAddInterface("thing", GUIDLookup("thingservice"), &s_thingTable);
//   void* ifc = XObjectAllocate("thing", data, nullptr);   // entry 0, count 1
//   XObjectRelease(ifc);
//
// The interfaces of a type must be complete before its first object exists.
// Objects are created, queried, referenced and released from any thread; the
// definitions and settings happen in start functions on the main thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztcom.h>

#include <sollum/export.h>

// fn(data, flag): flag 1 when an object's count goes from 0 to 1, flag 0 on
// its last release.
typedef void (*XCOMRefFn)(void* data, int flag);
// Query fallbacks: an interface pointer (carrying its own reference) or null.
typedef void* (*XCOMContainerFn)(void* data, const ZtGUID* guid);
typedef void* (*XCOMContainer2Fn)(void* data, const ZtGUID* guid, void* self);
// Merge order of two data values: negative, zero or positive.
typedef int (*XCOMPacketCompareFn)(const void* a, const void* b);
// Called with the object's data after its last release.
typedef void (*XCOMPacketFreeFn)(void* data);

SOLLUM_EXTERN_C_BEGIN

// Reference-counted start and stop of the model. The first start makes the
// type table, the GUID registry and the type "global" with its guidservice
// interface; the last stop logs "unreleased objects" per type and frees them.
SOLLUM_API int XCOMStartup(void);
SOLLUM_API void XCOMShutdown(void);

// The name is kept, not copied. A redefinition is logged and ignored.
SOLLUM_API int XCOMDefineObject(const char* name, XCOMRefFn referenceCallback);
// Appends an interface; writes the common operations into slots 0 to 2 of
// table, which must start with the common slots (ZT_COMMON_SLOTS).
SOLLUM_API int XCOMAddInterface(const char* typeName, const ZtGUID* guid, void* table);
// size 0: objects keep the data pointer given at creation; otherwise each
// object carries its own copy of size bytes.
SOLLUM_API int XCOMSetPacket(const char* typeName, size_t size, XCOMPacketCompareFn compare,
                             XCOMPacketFreeFn free);
SOLLUM_API int XCOMSetContainer(const char* typeName, XCOMContainerFn fn);
SOLLUM_API int XCOMSetContainer2(const char* typeName, XCOMContainer2Fn fn);
// Merging on: at most one object per distinct data value.
SOLLUM_API void XCOMMergeInst(const char* typeName, int on);

// The object for data (the merged one, or a new one) through its interface
// for guid (entry 0 when guid is null), with one reference for the caller.
// An undefined type fails with ZTe_NOTFOUND, a GUID the type does not offer
// with ZTe_NOINTERFACE; both raise into the caller's frame (null without one).
SOLLUM_API void* XObjectAllocate(const char* typeName, void* data, const ZtGUID* guid);
SOLLUM_API void* XObjectSubAllocate(const char* typeName, void* data, void* master, const ZtGUID* guid);
SOLLUM_API void XObjectSetMaster(void* ifc, void* master);
// The object's data; null when ifc is not an interface of this model.
SOLLUM_API void* XObjectPtr(void* ifc);
SOLLUM_API void* XObjectCast(void* ifc, const char* typeName);
// 1 when ifc is an interface of an object of the type named typeName.
SOLLUM_API int XObjectIsType(void* ifc, const char* typeName);
SOLLUM_API void* XObjectAddRef(void* ifc);
SOLLUM_API int XObjectRelease(void* ifc);
// Null when the object has no such interface (or is null); other failures
// raise.
SOLLUM_API void* XObjectQuery(void* ifc, const ZtGUID* guid);
// As XObjectQuery, but a missing interface, or a null object
// (ZTe_INVALIDARG), fails the caller's frame too.
SOLLUM_API void* XObjectMorph(void* ifc, const ZtGUID* guid);
// Destroys the merged object for data whatever its count.
SOLLUM_API void XObjectDelete(const char* typeName, void* data);

SOLLUM_EXTERN_C_END
