// watch.h -- watch items: catch pointer-sized words that change unexpectedly.
//
// A developer registers the address of a word under a name; WatchVerifyAll
// compares every registered word with the value it had when registered. The
// list is process-wide and not locked: register, remove and check from one
// thread.
#pragma once

#include <sollum/export.h>

SOLLUM_EXTERN_C_BEGIN

// With a name (kept, not copied), watches the pointer-sized word at address
// (the same address may be watched more than once). With a null name, removes
// the newest watch of that address; an address not watched is ignored.
SOLLUM_API void WatchSetItem(const void* address, const char* name);
// 1 when every watched word holds its registered value; otherwise 0, and each
// changed word is reported at debug level 1 (at every check).
SOLLUM_API int WatchVerifyAll(void);

SOLLUM_EXTERN_C_END
