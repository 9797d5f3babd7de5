// imap.h -- input maps: so far their counted start and the contexts that
// tell the maps which mode the user works in.
//
// A context is a name and a test; the maps ask the test whether the context
// applies (0 with a level when active, 1 when not) when they re-evaluate,
// which modules request with IMRefreshContexts. The maps themselves (their
// events, regions and groups) are not built yet: this family keeps the
// contexts and counts the refresh requests. Main thread only.
#pragma once

#include <stdint.h>

#include <vantor/export.h>

// (data, context name, level out) -> 0 active (level set), 1 not active.
typedef int32_t (*IMContextTestFn)(void* data, const char* context, int32_t* level);

VANTOR_EXTERN_C_BEGIN

VANTOR_API int InputMapStartup(void);
VANTOR_API void InputMapShutdown(void);
// Defines (or redefines) a context; data is handed to the test.
VANTOR_API void IMDefineContext(const char* name, void* data, IMContextTestFn test);
VANTOR_API void IMRefreshContexts(void);
// How many re-evaluations were requested since the process began.
VANTOR_API uint32_t IMRefreshCount(void);
// Runs a context's test: 0 active (with its level), 1 not active, -1 no such context.
VANTOR_API int32_t IMTestContext(const char* name, int32_t* level);

VANTOR_EXTERN_C_END
