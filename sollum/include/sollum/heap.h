// heap.h -- heap blocks, engine strings and low-memory clients.
//
// Blocks come zero-filled and carry no header: the owner passes the size back
// when it frees a block. A failed allocation logs "allocation failed (%ld
// bytes)" and fails the caller's innermost checkpoint frame with
// ZTe_OUTOFMEMORY instead of returning null.
#pragma once

#include <stddef.h>

#include <sollum/export.h>

typedef void (*RipcordClientFn)(void);
// Test hook: asked before every system allocation of the heap functions; a
// non-zero answer makes that allocation fail.
typedef int (*StdAllocFailHook)(size_t size);

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API void* StdAlloc(size_t size);
SOLLUM_API void* AllocHeap(size_t size);
SOLLUM_API void FreeHeap(void* block, size_t size);
SOLLUM_API void StdFreeArm(void* block, size_t size);
SOLLUM_API void* StdRealloc(void* block, size_t oldSize, size_t newSize);

SOLLUM_API char* StringCopy(const char* text);
SOLLUM_API void StringFree(char* text);
SOLLUM_API void StringFreeArm(void* text);
SOLLUM_API void StringSwap(char** slot, const char* text);

SOLLUM_API void RipcordArmCleanup(size_t size);
SOLLUM_API void RipcordAddClient(RipcordClientFn fn);
SOLLUM_API int RipcordFlushCaches(int mode);

// Introspection, for tests and statistics.
SOLLUM_API unsigned long StdFreedBytes(void);
SOLLUM_API int RipcordLowMemory(void);

#if GLISTEN_FAULT_INJECTION
// Test build only (the release build has no hooks). A test's own hook, and
// the allocation sweep's hook, which is asked first and is not touched by
// tests that set their own. Each answers the hook it replaces.
SOLLUM_API StdAllocFailHook StdSetAllocFailHook(StdAllocFailHook hook);
SOLLUM_API StdAllocFailHook StdSetAllocSweepHook(StdAllocFailHook hook);
#endif

SOLLUM_EXTERN_C_END
