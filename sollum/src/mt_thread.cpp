// mt_thread.cpp -- engine thread records over the platform layer, system
// queries and the millisecond clocks.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mt.h>

#include "zeze_internal.h"

struct MTThread
{
    MTThreadFn fn;
    void* argument;
    ZezeThread* platform;
    int32_t exitCode;
};

extern "C" {

MTThread* MTThreadCreate(MTThreadFn fn, void* argument, int priority)
{
    return CkptInner<MTThread*>(nullptr, [&] {
        auto* t = static_cast<MTThread*>(StdAlloc(sizeof(MTThread)));
        CkptArm2PS(0, StdFreeArm, t, sizeof(MTThread));
        t->fn = fn;
        t->argument = argument;
        t->platform = OPALmt_AllocThread(t, priority);
        return t;
    });
}

int MTThreadRun(MTThread* thread)
{
    if (OPALmt_ThreadOp(thread->platform, OPALMT_RUNNING))
        return 1;
    thread->exitCode = 0;
    OPALmt_ThreadOp(thread->platform, OPALMT_START);
    return 0;
}

int MTThreadRunning(MTThread* thread)
{
    return OPALmt_ThreadOp(thread->platform, OPALMT_RUNNING);
}

int32_t MTThreadWait(MTThread* thread)
{
    OPALmt_ThreadOp(thread->platform, OPALMT_WAIT);
    return thread->exitCode;
}

int32_t MTThreadExitCode(MTThread* thread)
{
    return thread->exitCode;
}

void MTThreadDestroy(MTThread* thread)
{
    if (!thread)
        return;
    OPALmt_FreeThread(thread->platform);
    FreeHeap(thread, sizeof(MTThread));
}

void ExecuteThread(void* raw)
{
    // The record is read and written only while the thread is attached to it:
    // a terminate that lets the thread go may free it at any time after.
    struct Run
    {
        MTThread* thread;
        MTThreadFn fn;
        void* argument;
        int32_t code;
    } run{static_cast<MTThread*>(raw), nullptr, nullptr, 0};
    ZezeWhileAttached([](void* r) {
        auto* run = static_cast<Run*>(r);
        run->fn = run->thread->fn;
        run->argument = run->thread->argument;
    }, &run);
    if (!run.fn)
        return;
    // A thread's function is a boundary: a failure it does not catch itself
    // ends the function, never the thread's caller.
    run.code = CkptGuard<int32_t>(-1, [&] { return run.fn(run.thread, run.argument); });
    ZezeWhileAttached([](void* r) {
        auto* run = static_cast<Run*>(r);
        run->thread->exitCode = run->code;
    }, &run);
}

int MTSysMainThread(void)
{
    return OPALmt_ThreadOp(nullptr, OPALMT_IS_MAIN);
}

int MTSysNumProcessors(void)
{
    return OPALmt_ThreadOp(nullptr, OPALMT_PROCESSORS);
}

uint32_t MTSysThreadId(void)
{
    return static_cast<uint32_t>(OPALmt_ThreadOp(nullptr, OPALMT_CURRENT_ID));
}

void MSTimeReset(void)
{
    ZEZE_MSTime(0, 1);
}

uint32_t MSTime(void)
{
    return ZEZE_MSTime(0, 0);
}

uint32_t MSRuntime(void)
{
    return ZEZE_MSTime(2, 0);
}

} // extern "C"
