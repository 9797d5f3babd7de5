// math.h -- the math module: start and stop, scratch buffers and rolling
// buffers.
//
// Scratch buffers come from one pool shared by all threads (one lock): a
// caller takes a buffer with TempAcquire, TempAcquireFast or TempStringCopy,
// uses it within one operation and hands it back with TempRelease. Blocks
// stay in the pool for reuse until the module's last stop.
//
// Rolling buffers need no release: each thread has its own ring of 64, taken
// in turn, and a buffer stays valid until 64 further RollBuf or RollBufCopy
// calls on the same thread have gone round. A slot that is too small is
// replaced by a block of the largest size asked of that ring so far (at
// least 128 bytes); its earlier contents are then lost.
//
// A failed allocation fails the caller's innermost checkpoint frame with
// ZTe_OUTOFMEMORY; with no frame open the functions answer null.
#pragma once

#include <stdint.h>

#include <sollum/export.h>

SOLLUM_EXTERN_C_BEGIN

// Reference-counted start and stop. The first start fills the sampling
// tables (mathsample.h); the last stop frees every scratch and rolling block
// and prints the pool statistics at debug level 3.
SOLLUM_API int VMathStartup(void);
SOLLUM_API void VMathShutdown(void);

// A scratch buffer of at least size bytes, its first size bytes zero. A size
// of 0 gives one shared static empty block.
SOLLUM_API void* TempAcquire(uint32_t size);
// The same without clearing.
SOLLUM_API void* TempAcquireFast(uint32_t size);
// A scratch copy of the text with its terminator.
SOLLUM_API char* TempStringCopy(const char* text);
// Hands a scratch buffer back; a pointer the pool never gave out is ignored.
SOLLUM_API void TempRelease(void* buffer);

// Introspection, for tests: the scratch buffers handed out and not yet
// handed back.
SOLLUM_API int TempBuffersInUse(void);

// The calling thread's next rolling buffer of at least size bytes.
SOLLUM_API void* RollBuf(uint32_t size);
// A rolling copy of the text with its terminator.
SOLLUM_API char* RollBufCopy(const char* text);

SOLLUM_EXTERN_C_END
