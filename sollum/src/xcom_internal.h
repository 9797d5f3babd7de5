// xcom_internal.h -- shared inside the object model and the GUID registry.
#pragma once

#include <ztcom.h>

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
