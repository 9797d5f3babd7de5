// mt_thread.cpp -- engine thread records over the platform layer: the thread
// list, thread slots, the kill lock, system queries and the millisecond clocks.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include <stdarg.h>
#include <stdio.h>

#include <atomic>

#include "mt_internal.h"
#include "zeze_internal.h"

// A thread record. Its owner holds one reference; a thread running on it
// holds another from MTThreadRun until its function has returned and its slot
// values are freed, so a thread that a stop let go still finds its record.
struct MTThread
{
    ListNode link; // on the thread list
    MTThreadFn fn;
    void* argument;
    OrdArray args;        // extra 32-bit values (MTThreadSetArgs)
    ZezeThread* platform; // null once the owner destroyed the record
    void* slots[MT_NUM_SLOTS];
    int32_t priority;
    int32_t exitCode; // atomic access
    int32_t refs;     // atomic access
    int32_t onList;
};

struct MTSlot
{
    uint32_t size; // 0 for a plain value slot
    MTSlotFreeFn freeFn;
    void* user;
    int32_t index;
    int32_t inUse;
};

namespace {

MTThread s_main;
MTSlot s_slots[MT_NUM_SLOTS];
ListHeader s_threads;
bool s_listReady = false; // under the thread-list lock
ZtModuleCount s_module;
std::atomic<uint32_t> s_timerMS{0};

template <class T>
inline std::atomic_ref<T> Atomic(T& v)
{
    return std::atomic_ref<T>(v);
}

struct ListLock
{
    ListLock() { OPALmt_CriticalSection(nullptr, OPALCS_ENTER_THREADLIST); }
    ~ListLock() { OPALmt_CriticalSection(nullptr, OPALCS_LEAVE_THREADLIST); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

// Under the thread-list lock: the list with the main thread's record on it,
// and the slot descriptors numbered.
void EnsureList()
{
    if (s_listReady)
        return;
    NewList(&s_threads);
    for (int i = 0; i < MT_NUM_SLOTS; ++i)
        s_slots[i].index = i;
    AddTail(&s_threads, &s_main.link);
    s_main.onList = 1;
    s_listReady = true;
}

// The calling thread's record: its own for threads made here, the main
// thread's static record on the main thread, null on other threads.
MTThread* CurrentRecord()
{
    if (auto* t = static_cast<MTThread*>(CkptGetThreadData()))
        return t;
    return MTSysMainThread() ? &s_main : nullptr;
}

// Frees one thread's value of a slot: the free function, then the block.
void FreeValue(MTThread* t, MTSlot* slot)
{
    void* value = Atomic(t->slots[slot->index]).exchange(nullptr);
    if (!value)
        return;
    if (slot->freeFn)
        slot->freeFn(value, slot->user);
    if (slot->size)
        FreeHeap(value, slot->size);
}

// Frees every slot value of a thread, in index order.
void FreeSlotValues(MTThread* t)
{
    ListLock lock;
    for (MTSlot& slot : s_slots)
        if (slot.inUse)
            FreeValue(t, &slot);
}

void ReleaseRecord(MTThread* t)
{
    if (Atomic(t->refs).fetch_sub(1) != 1)
        return;
    {
        ListLock lock;
        if (t->onList)
            Remove(&t->link);
    }
    OrdFree(&t->args);
    FreeHeap(t, sizeof(MTThread));
}

void ReleaseArm(void* t)
{
    ReleaseRecord(static_cast<MTThread*>(t));
}

} // namespace

extern "C" {

int MTStartup(void)
{
    return ZtModuleStart(s_module, [] {
        {
            ListLock lock;
            EnsureList();
            for (MTSlot& slot : s_slots)
                slot.inUse = 0;
        }
        FreelanceReset();
        CkptSetThreadData(&s_main);
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        MTServiceStart();
    });
}

void MTShutdown(void)
{
    ZtModuleStop(s_module, [] {
        FreelanceShutdown();
        FreeSlotValues(&s_main);
        XCOMShutdown();
    });
}

MTThread* MTThreadCreate(MTThreadFn fn, void* argument, int priority)
{
    return CkptInner<MTThread*>(nullptr, [&] {
        auto* t = static_cast<MTThread*>(StdAlloc(sizeof(MTThread)));
        CkptArm2PS(0, StdFreeArm, t, sizeof(MTThread));
        t->fn = fn;
        t->argument = argument;
        t->priority = priority;
        t->refs = 1;
        t->platform = OPALmt_AllocThread(t, priority);
        ListLock lock;
        EnsureList();
        AddTail(&s_threads, &t->link);
        t->onList = 1;
        return t;
    });
}

int MTThreadRun(MTThread* thread)
{
    // A thread that a stop let go still runs on this record.
    if (OPALmt_ThreadOp(thread->platform, OPALMT_RUNNING) || Atomic(thread->refs).load() > 1)
        return 1;
    Atomic(thread->exitCode).store(0);
    // A start that fails raises into the caller's frame; with none, -1.
    return CkptInner(-1, [&] {
        Atomic(thread->refs).fetch_add(1); // the running thread's reference
        CkptArm1(0, ReleaseArm, thread);
        OPALmt_ThreadOp(thread->platform, OPALMT_START);
        return 0;
    });
}

int MTThreadRunning(MTThread* thread)
{
    return OPALmt_ThreadOp(thread->platform, OPALMT_RUNNING);
}

int32_t MTThreadWait(MTThread* thread)
{
    OPALmt_ThreadOp(thread->platform, OPALMT_WAIT);
    return Atomic(thread->exitCode).load();
}

int32_t MTThreadExitCode(MTThread* thread)
{
    return Atomic(thread->exitCode).load();
}

void MTThreadStop(MTThread* thread)
{
    if (!thread || thread == &s_main)
        return;
    // The request waits for a thread inside MTKillProtect to leave it; the
    // grace wait happens outside the kill lock, so that a thread that enters
    // protection on its way out is not held up.
    OPALmt_CriticalSection(nullptr, OPALCS_ENTER_KILL);
    OPALmt_ThreadOp(thread->platform, OPALMT_REQUEST_STOP);
    OPALmt_CriticalSection(nullptr, OPALCS_LEAVE_KILL);
    OPALmt_ThreadOp(thread->platform, OPALMT_TERMINATE);
    // A thread that ended has freed its own values already; one that was let
    // go still uses them and frees them when its function returns.
    if (Atomic(thread->refs).load() == 1)
        FreeSlotValues(thread);
}

void MTThreadDestroy(MTThread* thread)
{
    if (!thread || thread == &s_main)
        return;
    MTThreadStop(thread);
    OPALmt_FreeThread(thread->platform);
    thread->platform = nullptr;
    ReleaseRecord(thread);
}

void MTThreadSetArgs(MTThread* thread, int n, ...)
{
    thread->args.count = 0;
    va_list ap;
    va_start(ap, n);
    for (int i = 0; i < n; ++i)
        OrdAppend(&thread->args, reinterpret_cast<void*>(static_cast<intptr_t>(va_arg(ap, int32_t))));
    va_end(ap);
}

int MTThreadArgCount(MTThread* thread)
{
    return static_cast<int>(thread->args.count);
}

int32_t MTThreadGetArg(MTThread* thread, int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= thread->args.count)
        return 0;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(thread->args.items[index]));
}

int MTThreadStopRequested(void)
{
    return OPALmt_ThreadOp(nullptr, OPALMT_STOP_REQUESTED);
}

void ExecuteThread(void* raw)
{
    // The owner's fields (function, argument, exit code) are read and written
    // only while the thread is attached to its record: once a stop let go of
    // the thread, its owner may run the record again. The reference taken by
    // MTThreadRun keeps the record itself, and its slot values, alive.
    struct Run
    {
        MTThread* thread;
        MTThreadFn fn;
        void* argument;
        int32_t code;
    } run{static_cast<MTThread*>(raw), nullptr, nullptr, 0};
    ZezeWhileAttached(
        [](void* r) {
            auto* run = static_cast<Run*>(r);
            run->fn = run->thread->fn;
            run->argument = run->thread->argument;
        },
        &run);
    if (run.fn) {
        CkptSetThreadData(run.thread);
        // A thread's function is a boundary: a failure it does not catch
        // itself ends the function, never the thread's caller.
        run.code = CkptGuard<int32_t>(-1, [&] { return run.fn(run.thread, run.argument); });
        ZezeWhileAttached(
            [](void* r) {
                auto* run = static_cast<Run*>(r);
                Atomic(run->thread->exitCode).store(run->code);
            },
            &run);
        FreeSlotValues(run.thread);
        CkptSetThreadData(nullptr);
    }
    ReleaseRecord(run.thread);
}

namespace {
// Platform threads run ExecuteThread; installed before any thread can start.
struct ThreadEntryInstall
{
    ThreadEntryInstall() { ZezeSetThreadEntry(ExecuteThread); }
} s_threadEntryInstall;
} // namespace

int MTSysMainThread(void)
{
    return OPALmt_ThreadOp(nullptr, OPALMT_IS_MAIN);
}

int MTSysNumProcessors(void)
{
    return OPALmt_ThreadOp(nullptr, OPALMT_PROCESSORS);
}

MTThread* MTSysGetThreadID(void)
{
    return static_cast<MTThread*>(CkptGetThreadData());
}

uint32_t MTSysThreadId(void)
{
    return static_cast<uint32_t>(OPALmt_ThreadOp(nullptr, OPALMT_CURRENT_ID));
}

void MTEnterGlobalCS(void)
{
    OPALmt_CriticalSection(nullptr, OPALCS_ENTER_THREADLIST);
}

void MTLeaveGlobalCS(void)
{
    OPALmt_CriticalSection(nullptr, OPALCS_LEAVE_THREADLIST);
}

void MTKillProtect(void)
{
    OPALmt_CriticalSection(nullptr, OPALCS_ENTER_KILL);
}

void MTKillUnprotect(void)
{
    OPALmt_CriticalSection(nullptr, OPALCS_LEAVE_KILL);
}

// Slots ------------------------------------------------------------------

MTSlot* MTSlotCreate(uint32_t size, MTSlotFreeFn freeFn, void* user)
{
    ListLock lock;
    EnsureList();
    for (MTSlot& slot : s_slots) {
        if (slot.inUse)
            continue;
        slot.size = size;
        slot.freeFn = freeFn;
        slot.user = user;
        slot.inUse = 1;
        return &slot;
    }
    return nullptr;
}

void* MTSlotGet(MTSlot* slot)
{
    MTThread* t = CurrentRecord();
    if (!t || !slot)
        return nullptr;
    void* value = Atomic(t->slots[slot->index]).load();
    if (!value && slot->size) {
        value = StdAlloc(slot->size);
        Atomic(t->slots[slot->index]).store(value);
    }
    return value;
}

void MTSlotSet(MTSlot* slot, void* value)
{
    MTThread* t = CurrentRecord();
    if (!t || !slot)
        return;
    if (!slot->size) {
        Atomic(t->slots[slot->index]).store(value);
        return;
    }
    if (value) {
        DBprintf("can't set allocated slots directly\n");
        return;
    }
    FreeValue(t, slot);
}

void MTSlotDestroy(MTSlot* slot)
{
    if (!slot)
        return;
    ListLock lock;
    EnsureList();
    for (MTThread* t : ListItems<MTThread>(&s_threads))
        FreeValue(t, slot);
    slot->inUse = 0;
    slot->size = 0;
    slot->freeFn = nullptr;
    slot->user = nullptr;
}

// Clocks -----------------------------------------------------------------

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

void TimerStart(void)
{
    ZEZE_MSTime(1, 1);
}

uint32_t TimerEnd(void)
{
    const uint32_t ms = ZEZE_MSTime(1, 0);
    s_timerMS.store(ms);
    return ms;
}

uint32_t TimerMS(void)
{
    return s_timerMS.load();
}

char* TimerElapsed(char* buffer)
{
    const uint32_t ms = s_timerMS.load();
    snprintf(buffer, MT_TIMER_TEXT, "%2u.%02u", ms / 1000, ms / 10 - (ms / 1000) * 100);
    return buffer;
}

int32_t TimerIterations(int32_t n)
{
    const uint32_t ms = s_timerMS.load();
    if (ms == 0)
        return -1;
    // In 64 bits, so that neither a large count overflows nor a short time
    // divides by zero.
    const int64_t rate = static_cast<int64_t>(n) * 1000 / static_cast<int64_t>(ms);
    if (rate > INT32_MAX)
        return INT32_MAX;
    if (rate < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(rate);
}

} // extern "C"
