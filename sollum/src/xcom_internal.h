// xcom_internal.h -- shared inside the object model and the GUID registry.
#pragma once

#include <ztcom.h>

// Name tables: zero-terminated names to one-word values, names compared byte
// for byte. A table keeps the callers' name pointers: the definers' literals
// for object types, the name entries' own copies for the GUID registry.
struct XcomNames;
typedef void (*XcomNamesVisitFn)(void* user, const char* name, void* value);

XcomNames* XcomNamesCreate();
void* XcomNamesFind(const XcomNames* names, const char* name);
// Adds a name that is not in the table yet.
void XcomNamesAdd(XcomNames* names, const char* name, void* value);
// In name order.
void XcomNamesEnumerate(XcomNames* names, XcomNamesVisitFn fn, void* user);
void XcomNamesDestroy(XcomNames* names);

// The GUID registry, made by the model's first start and freed by its last stop.
void XcomGuidRegistryCreate();
void XcomGuidRegistryDestroy();
// The table of the guidservice interface (slots 0 to 2 are written by
// XCOMAddInterface).
IZtGUIDServiceTable* XcomGuidServiceTable();

// The common operations written into slots 0 to 2 of every registered table.
ZTresult XcomQuery(void* self, const ZtGUID* guid, void** out) noexcept;
int32_t XcomAddRef(void* self) noexcept;
int32_t XcomRelease(void* self) noexcept;
