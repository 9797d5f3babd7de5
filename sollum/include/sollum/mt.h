// mt.h -- engine threads over the platform layer, and the millisecond clocks.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/zeze.h>

typedef struct MTThread MTThread;
typedef int32_t (*MTThreadFn)(MTThread* thread, void* argument);

enum {
    MT_PRIORITY_LOW = 0,
    MT_PRIORITY_NORMAL = 1,
    MT_PRIORITY_HIGH = 2,
};

SOLLUM_EXTERN_C_BEGIN

// Thread records
SOLLUM_API MTThread* MTThreadCreate(MTThreadFn fn, void* argument, int priority);
SOLLUM_API int MTThreadRun(MTThread* thread);
SOLLUM_API int MTThreadRunning(MTThread* thread);
SOLLUM_API int32_t MTThreadWait(MTThread* thread);
SOLLUM_API int32_t MTThreadExitCode(MTThread* thread);
SOLLUM_API void MTThreadDestroy(MTThread* thread);
// Run by the platform layer on the new thread: calls the thread's function.
SOLLUM_API void ExecuteThread(void* thread);

// The system
SOLLUM_API int MTSysMainThread(void);
SOLLUM_API int MTSysNumProcessors(void);
SOLLUM_API uint32_t MTSysThreadId(void);

// Clocks: clock 0 (MSTimeReset/MSTime), clock 1 (Timer*), clock 2 (MSRuntime).
SOLLUM_API void MSTimeReset(void);
SOLLUM_API uint32_t MSTime(void);
SOLLUM_API uint32_t MSRuntime(void);

SOLLUM_EXTERN_C_END
