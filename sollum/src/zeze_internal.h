// zeze_internal.h -- what the platform layer shares with the rest of sollum.
#pragma once

#include <stdint.h>

#include <zthost.h>

// The calling thread's checkpoint storage is ckptThreadStack (sollum/ckpt.h),
// null until ZEZE_CkptInit.

// Frees the calling thread's checkpoint storage and its signal stack.
void ZezeCkptFree();

// Writes raw text to standard output and the debug log file without taking
// any lock; for the crash handler.
void DBCrashWrite(const char* text);

// Runs fn(context) while the calling thread's platform record is still
// attached to it, under the lock that a terminate takes to let go of the
// thread; answers whether it ran. A thread that was let go must not touch
// the records its owner has freed since.
bool ZezeWhileAttached(void (*fn)(void*), void* context);

// 1 on the main thread (the first thread that opened a checkpoint stack), 0
// on another thread, -1 while there is no main thread yet.
int ZezeMainThreadState();

// Sets the function that every platform thread runs with the argument of its
// record (the thread layer's ExecuteThread, installed when the library loads).
void ZezeSetThreadEntry(void (*entry)(void* argument));

// Module files (zeze_module.cpp). 1 when the file is an ELF shared object of
// this machine's kind.
int ZezeIsModuleFile(const char* path);
// Opens a module's shared object and finds its entry; null (with a debug
// line) when it does not open or has no entry.
void* ZezeModuleOpen(const char* path, ZtModuleCreateFn* entry);
// Closes a library that ZezeModuleOpen opened; null is ignored.
void ZezeModuleClose(void* library);
