// zeze_internal.h -- what the platform layer shares with the rest of sollum.
#pragma once

#include <stdint.h>

// The calling thread's checkpoint storage (null until ZEZE_CkptInit).
extern thread_local void* zezeCkptData __attribute__((tls_model("initial-exec")));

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
