// mt.h -- engine threads over the platform layer: thread records with their
// argument lists and per-thread slot values, groups of threads, critical
// sections, semaphores and signals, the kill lock, 64 thread slots, and the
// millisecond clocks.
//
// Stopping a thread is cooperative: MTThreadStop asks the thread to stop
// (MTThreadStopRequested answers 1 on it, and a wait on a signal returns),
// waits a grace period, and lets go of a thread that overstays; no thread is
// ever cancelled. A thread that was let go keeps its record and slot values
// until its function returns.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/zeze.h>

typedef struct MTThread MTThread;
typedef struct MTGroup MTGroup;
typedef struct MTSlot MTSlot;
typedef int32_t (*MTThreadFn)(MTThread* thread, void* argument);
// Frees a slot value: fn(value, user).
typedef void (*MTSlotFreeFn)(void* value, void* user);

enum {
    MT_PRIORITY_LOW = 0,
    MT_PRIORITY_NORMAL = 1,
    MT_PRIORITY_HIGH = 2,
};

#define MT_NUM_SLOTS 64
// Room TimerElapsed needs in its buffer.
#define MT_TIMER_TEXT 16

SOLLUM_EXTERN_C_BEGIN

// Start and stop, reference counted.
SOLLUM_API int MTStartup(void);
SOLLUM_API void MTShutdown(void);

// Thread records
SOLLUM_API MTThread* MTThreadCreate(MTThreadFn fn, void* argument, int priority);
// 0 when started; nonzero when the thread already runs (nothing happens then).
SOLLUM_API int MTThreadRun(MTThread* thread);
SOLLUM_API int MTThreadRunning(MTThread* thread);
SOLLUM_API int32_t MTThreadWait(MTThread* thread);
SOLLUM_API int32_t MTThreadExitCode(MTThread* thread);
// Asks the thread to stop under the kill lock, waits for it (a grace period)
// and frees its slot values; the record stays.
SOLLUM_API void MTThreadStop(MTThread* thread);
SOLLUM_API void MTThreadDestroy(MTThread* thread);
SOLLUM_API void MTThreadSetArgs(MTThread* thread, int n, ...);
SOLLUM_API int MTThreadArgCount(MTThread* thread);
SOLLUM_API int32_t MTThreadGetArg(MTThread* thread, int index);
// 1 when a stop has been asked of the calling thread.
SOLLUM_API int MTThreadStopRequested(void);
// Run by the platform layer on the new thread: calls the thread's function.
SOLLUM_API void ExecuteThread(void* thread);

// The system
SOLLUM_API int MTSysMainThread(void);
SOLLUM_API int MTSysNumProcessors(void);
// The calling thread's record (the main thread's once MTStartup ran; null on
// threads the engine did not make).
SOLLUM_API MTThread* MTSysGetThreadID(void);
// The calling thread's numeric system id.
SOLLUM_API uint32_t MTSysThreadId(void);
SOLLUM_API void MTEnterGlobalCS(void);
SOLLUM_API void MTLeaveGlobalCS(void);
SOLLUM_API void MTKillProtect(void);
SOLLUM_API void MTKillUnprotect(void);

// Groups
SOLLUM_API MTGroup* MTGroupCreate(int priority);
SOLLUM_API int MTGroupAddThreads(MTGroup* group, MTThreadFn fn, void* argument, int n);
SOLLUM_API void MTGroupRun(MTGroup* group);
SOLLUM_API void MTGroupWait(MTGroup* group);
SOLLUM_API int MTGroupRunning(MTGroup* group);
SOLLUM_API int MTGroupNumThreads(MTGroup* group);
SOLLUM_API MTThread* MTGroupGetThread(MTGroup* group, int index);
SOLLUM_API int MTGroupGetThreadIndex(MTGroup* group);
SOLLUM_API void MTGroupStop(MTGroup* group);
SOLLUM_API void MTGroupClear(MTGroup* group);
SOLLUM_API void MTGroupDestroy(MTGroup* group);
SOLLUM_API void MTGroupWTF(void);

// Locks and signals
SOLLUM_API void* MTCreateCriticalSection(void);
SOLLUM_API void* MTCreateCriticalSectionForSure(void);
SOLLUM_API void MTEnterCS(void* cs);
SOLLUM_API void MTLeaveCS(void* cs);
SOLLUM_API void MTDestroyCriticalSection(void* cs);
SOLLUM_API void* MTCreateSemaphore(int maximum, int initial);
SOLLUM_API void MTSemaphoreWait(void* semaphore);
SOLLUM_API void MTSemaphoreSignal(void* semaphore);
SOLLUM_API void MTDestroySemaphore(void* semaphore);
SOLLUM_API void* MTCreateSignal(void);
// Returns when the signal is set, or at once on a thread asked to stop.
SOLLUM_API void MTSignalWait(void* signal);
SOLLUM_API void MTSignalSignal(void* signal);
SOLLUM_API void MTDestroySignal(void* signal);

// Thread slots: per-thread values. size 0 makes a plain value slot; otherwise
// each thread's first get allocates a zero-filled block of that size.
SOLLUM_API MTSlot* MTSlotCreate(uint32_t size, MTSlotFreeFn freeFn, void* user);
SOLLUM_API void* MTSlotGet(MTSlot* slot);
SOLLUM_API void MTSlotSet(MTSlot* slot, void* value);
SOLLUM_API void MTSlotDestroy(MTSlot* slot);

// Clocks: clock 0 (MSTimeReset/MSTime), clock 1 (Timer*), clock 2 (MSRuntime).
SOLLUM_API void MSTimeReset(void);
SOLLUM_API uint32_t MSTime(void);
SOLLUM_API uint32_t MSRuntime(void);
SOLLUM_API void TimerStart(void);
SOLLUM_API uint32_t TimerEnd(void);
SOLLUM_API uint32_t TimerMS(void);
// Writes the stored time as seconds with two decimals ("%2u.%02u") into
// buffer, which holds at least MT_TIMER_TEXT bytes; returns buffer.
SOLLUM_API char* TimerElapsed(char* buffer);
// Iterations per second for n iterations in the stored time; -1 when it is 0.
SOLLUM_API int32_t TimerIterations(int32_t n);

SOLLUM_EXTERN_C_END
