// evalstack.h -- evaluation stacks: computations described as chains of
// filters, each applied on top of the stack below it.
//
// Filter nodes form one tree per stack type: stacks whose filters compare
// identical from the bottom up share their nodes and the cached result of
// each node (a slot of the cache named after the type). A node no stack uses
// any more but whose result is cached waits in a limbo, so that a rebuilt
// stack with an identical or compatible filter picks the result up again;
// EvalStackPurge drops what waited too long.
//
// Everything structural runs under the caches' critical section
// (CacheStartup starts the evaluation stacks). A stack itself is used by one
// thread at a time.
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <sollum/cache.h>
#include <sollum/export.h>

typedef struct EvalStack EvalStack;
typedef struct EvalStackType EvalStackType;

#define EVAL_GUID_FILTER "F02AFF09-2CBC-5E80-A646-EB822DEDA4C9"
#define EVAL_GUID_STACK "FD1AA844-8DFF-54A8-B8FD-97C7FB78B83D"

// The interface every filter implements.
typedef struct IZtEvalFilterTable
{
    ZT_COMMON_SLOTS;
    /* 3: the name of the stack type the filter belongs to */
    const char* (*TypeName)(void* self);
    /* 4: 2 when identical to the other filter, 1 when compatible (its cached
     *    result can be refreshed), anything else when different */
    int32_t (*Compare)(void* self, void* other);
    /* 5: called on a reused node's filter with the filter that matched it */
    ZTresult (*TakeOver)(void* self, void* filter);
} IZtEvalFilterTable;

ZT_CHECK_COMMON(IZtEvalFilterTable);
ZT_CHECK_SLOT(IZtEvalFilterTable, TypeName, 3);
ZT_CHECK_SLOT(IZtEvalFilterTable, Compare, 4);
ZT_CHECK_SLOT(IZtEvalFilterTable, TakeOver, 5);

// The interface of "eval.stack" objects.
typedef struct IZtEvalStackTable
{
    ZT_COMMON_SLOTS;
    const char* (*TypeName)(void* self);             /* 3 */
    ZTresult (*Reserved)(void* self);                /* 4: ZTe_NOTIMPL */
    ZTresult (*AddFilter)(void* self, void* filter); /* 5: the caller keeps its reference */
} IZtEvalStackTable;

ZT_CHECK_COMMON(IZtEvalStackTable);
ZT_CHECK_SLOT(IZtEvalStackTable, TypeName, 3);
ZT_CHECK_SLOT(IZtEvalStackTable, Reserved, 4);
ZT_CHECK_SLOT(IZtEvalStackTable, AddFilter, 5);

// An object for an interface an "eval.stack" object lacks, with its own
// reference; null when the provider has none.
typedef void* (*EvalProviderFn)(void* user, const ZtGUID* guid, EvalStack* stack);

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API EvalStack* EvalStackCreate(void);
// The name is kept, not copied.
SOLLUM_API EvalStackType* EvalStackSetType(EvalStack* stack, const char* typeName);
SOLLUM_API int32_t EvalStackTypeAddPath(const char* typeName, const ZtGUID* guid);
SOLLUM_API void EvalStackTypeAddQuery(const char* typeName, const ZtGUID* guid, EvalProviderFn fn,
                                      void* user);
// Takes over the caller's reference to the filter object. A null filter (or
// stack) fails the caller's frame with ZTe_INVALIDARG.
SOLLUM_API void EvalStackAddFilter(EvalStack* stack, void* filter);
SOLLUM_API EvalStack* EvalStackAddRef(EvalStack* stack);
SOLLUM_API int32_t EvalStackRelease(EvalStack* stack);
SOLLUM_API EvalStack* EvalStackCopy(EvalStack* stack);
SOLLUM_API EvalStack* EvalStackSource(EvalStack* stack);
SOLLUM_API void* EvalStackPath(EvalStack* stack, int32_t index);
SOLLUM_API void* EvalStackToExport(EvalStack* stack);
SOLLUM_API CacheSlot* EvalStackAddCache(EvalStack* stack);
SOLLUM_API CacheSlot* EvalStackFilterCache(EvalStack* stack);
SOLLUM_API CacheSlot* EvalStackFilterRefCache(EvalStack* stack, CacheSlot* slot);
SOLLUM_API int EvalStackFilterCacheIsStale(EvalStack* stack);
SOLLUM_API void EvalStackFilterRefreshCache(EvalStack* stack, int32_t callerValue);
SOLLUM_API void EvalStackPurge(void);
SOLLUM_API void EvalStackPurgeImmediate(void);
// Statistics for tests: the nodes waiting in limbo, and the number of stack
// positions using the top node.
SOLLUM_API int32_t EvalStackLimboCount(void);
SOLLUM_API int32_t EvalStackTopRefs(EvalStack* stack);

SOLLUM_EXTERN_C_END
