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
