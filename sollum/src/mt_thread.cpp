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
    auto* thread = static_cast<MTThread*>(raw);
    // A thread's function is a boundary: a failure it does not catch itself
    // ends the function, never the thread's caller.
    struct Result
    {
        MTThread* thread;
        int32_t code;
    } result{thread, CkptGuard<int32_t>(-1, [&] { return thread->fn(thread, thread->argument); })};
    // The record may have been freed by a terminate that let this thread go.
    ZezeWhileAttached([](void* r) {
        auto* res = static_cast<Result*>(r);
        res->thread->exitCode = res->code;
    }, &result);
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
