// zeze.h -- the platform layer, execution half: threads, locks, per-thread
// checkpoint storage, the crash handler and millisecond clocks.
//
// Everything above it (checkpoints, threads, worker pools) calls these
// operations instead of the operating system directly.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sollum/export.h>

typedef struct ZezeThreadCtl ZezeThreadCtl;

// A platform thread record, made by OPALmt_AllocThread.
typedef struct ZezeThread
{
    void* argument;        // the engine's thread record, handed to ExecuteThread
    ZezeThreadCtl* handle; // set while a thread exists
    uint32_t threadId;     // id of the started thread
    int32_t priority;      // -1 below normal, 0 normal, 2 highest
} ZezeThread;

// OPALmt_ThreadOp operations
enum {
    OPALMT_TERMINATE = 0,
    OPALMT_START = 1,
    OPALMT_RUNNING = 2,
    OPALMT_WAIT = 3,
    OPALMT_PROCESSORS = 4,
    OPALMT_IS_CURRENT = 5,
    OPALMT_IS_MAIN = 6,
    OPALMT_CURRENT_ID = 7,
    OPALMT_STOP_REQUESTED = 8, // has a stop been asked of the calling thread
    OPALMT_REQUEST_STOP = 9,   // ask the thread to stop and wake its signal wait; no waiting
};

// Lock operations
enum {
    OPALCS_CREATE = 0,
    OPALCS_DESTROY = 1,
    OPALCS_ENTER = 2,
    OPALCS_LEAVE = 3,
    OPALCS_ENTER_THREADLIST = 4,
    OPALCS_LEAVE_THREADLIST = 5,
    OPALCS_ENTER_KILL = 6,
    OPALCS_LEAVE_KILL = 7,
};
enum {
    OPALSEM_CREATE = 0,
    OPALSEM_CLOSE = 1,
    OPALSEM_RELEASE = 2,
    OPALSEM_WAIT = 3,
};
enum {
    OPALSIG_CREATE = 0,
    OPALSIG_CLOSE = 1,
    OPALSIG_SET = 2,
    OPALSIG_WAIT = 3,
};

SOLLUM_EXTERN_C_BEGIN

// Threads
SOLLUM_API ZezeThread* OPALmt_AllocThread(void* argument, int priority);
SOLLUM_API void OPALmt_FreeThread(ZezeThread* thread);
SOLLUM_API int OPALmt_ThreadOp(ZezeThread* thread, int op);

// Locks. Each takes the address of the caller's handle variable.
SOLLUM_API void OPALmt_CriticalSection(void** handle, int op);
SOLLUM_API int OPALmt_Semaphore(void** handle, int op, int maximum, int initial);
SOLLUM_API void OPALmt_Signal(void** handle, int op);

// How long a terminate waits for the thread to end (2000 ms at start);
// returns the previous value.
SOLLUM_API uint32_t ZEZE_ThreadStopGrace(uint32_t milliseconds);

// Checkpoint storage
SOLLUM_API void* ZEZE_CkptInit(size_t size);
SOLLUM_API void* ZEZE_CkptData(void);

// Time
SOLLUM_API uint32_t ZEZE_MSTime(int slot, int set);
SOLLUM_API void MSSleep(uint32_t milliseconds);
// The platform's millisecond count (wraps as unsigned 32-bit).
SOLLUM_API uint32_t ZEZE_MSCount(void);
// Test hook: an offset added to the millisecond count.
SOLLUM_API void ZEZE_MSCountOffset(uint32_t offset);
// Test hook: a nonzero hold stops the millisecond count where it stands (only
// the offset moves it), so tests of timers do not depend on how fast they
// run; 0 lets it run with the real clock again.
SOLLUM_API void ZEZE_MSCountHold(int hold);
// Test hook: the processor count every reader of it sees (MTSysNumProcessors,
// worker pools, the thread service) when above 0; 0 goes back to the machine's
// own count. Answers the override it replaced.
SOLLUM_API int ZEZE_ProcessorCountOverride(int count);

// The sound operation: does nothing and answers 0.
SOLLUM_API int ZEZE_Sound(int command, const void* data);

// The name of a processor-fault code in the crash report.
SOLLUM_API const char* ZEZE_ExceptionName(uint32_t code);
// The fault code that a signal stands for (0 when it stands for none).
SOLLUM_API uint32_t ZEZE_SignalToException(int signo, int siCode);

SOLLUM_EXTERN_C_END
