// reftab.h -- reference tables: object links as numbers and back.
//
// Saving: every object that others point to gets an identifier
// (RefTabAddPointer, then RefTabAssignAuto or RefTabAssociate) and links
// are written as RefTabGetID. Loading: each object announces its identifier
// as it is created (RefTabAssociate); links to objects not yet created are
// deferred (RefTabDeferPointer, RefTabDeferResolve) and resolved at the end
// in the order they were recorded (RefTabResolve).
//
// Failures raise in the caller's checkpoint frame: ZTe_REF_DUPLICATE for a
// pointer or identifier that already has another partner, ZTe_REF_BADID and
// ZTe_REF_BADPTR for a deferred identifier that is unknown or has no pointer.
// A table belongs to one thread at a time.
#pragma once

#include <stdint.h>

#include <sollum/export.h>

typedef struct RefTab RefTab;

// Called for every pointer the table learns; answers a result.
typedef int (*RefTabTrackFn)(void* user, void* pointer);
// Called by RefTabResolve with the deferred arguments and the pointer.
typedef void (*RefTabResolveFn)(void* arg1, void* arg2, void* pointer);

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API RefTab* RefTabCreate(void);
SOLLUM_API void RefTabDestroy(RefTab* table);
// Empties both directions and the deferred list; the next sequence number is 0.
SOLLUM_API void RefTabClear(RefTab* table);

SOLLUM_API int RefTabAddPointer(RefTab* table, void* pointer);
SOLLUM_API int RefTabAddID(RefTab* table, int32_t id);
SOLLUM_API int RefTabTestPointer(RefTab* table, void* pointer);
SOLLUM_API int RefTabTestID(RefTab* table, int32_t id);
// Null when the identifier is unknown or has no pointer.
SOLLUM_API void* RefTabGetPointer(RefTab* table, int32_t id);
// -1 when the pointer is unknown or has no identifier.
SOLLUM_API int32_t RefTabGetID(RefTab* table, void* pointer);
SOLLUM_API int RefTabAssociate(RefTab* table, void* pointer, int32_t id);
// Associates every pointer with base plus its sequence number (the order
// in which the pointers were added, from 0).
SOLLUM_API void RefTabAssignAuto(RefTab* table, int32_t base);
// Sets the tracking function and calls it at once for every pointer known;
// answers the last call's result (0 for an empty table).
SOLLUM_API int RefTabTrackFunc(RefTab* table, RefTabTrackFn fn, void* user);
SOLLUM_API int RefTabPointerCount(RefTab* table);
// The pointer at index in the table's own order (not the order of addition).
SOLLUM_API void* RefTabPointerByIndex(RefTab* table, int index);
SOLLUM_API int RefTabDeferPointer(RefTab* table, int32_t id, void** slot);
SOLLUM_API int RefTabDeferResolve(RefTab* table, int32_t id, RefTabResolveFn fn, void* arg1, void* arg2);
SOLLUM_API void RefTabResolve(RefTab* table);

SOLLUM_EXTERN_C_END
