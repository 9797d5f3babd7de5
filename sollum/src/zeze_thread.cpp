// zeze_thread.cpp -- the platform layer's execution half over POSIX threads:
// threads, locks, per-thread checkpoint storage and millisecond clocks.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/zeze.h>

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "zeze_internal.h"

SOLLUM_API __thread CkptStack* ckptThreadStack __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {
// The engine's thread function, installed by the thread layer (mt_thread.cpp).
void (*s_threadEntry)(void* argument) = nullptr;
} // namespace

void ZezeSetThreadEntry(void (*entry)(void* argument))
{
    s_threadEntry = entry;
}

void ZezeInstallCrashHandler();   // zeze_crash.cpp
void ZezeThreadSignalStack(bool); // zeze_crash.cpp

// The state a platform thread shares with its record. The thread itself holds
// one reference, so a record freed or awaited while its thread still runs
// leaves nothing dangling.
struct ZezeThreadCtl
{
    std::atomic<int> refs{2};
    std::mutex lock;
    std::condition_variable endedCv;
    bool ended = false;
    std::atomic<int> stopRequested{0};
    void* waitingOn = nullptr; // the signal the thread waits on, under `lock`
    ZezeThread* record;        // cleared when the record lets go
    void* argument;
    int priority;
};

namespace {

// How long a terminate waits for a thread to honour its stop request.
std::atomic<uint32_t> s_stopGraceMs{2000};

std::atomic<int> s_initialised{0};
std::atomic<pid_t> s_mainThread{0};
std::atomic<uint32_t> s_clocks[4];
std::atomic<uint32_t> s_clockOffset{0};
thread_local ZezeThreadCtl* tl_current = nullptr;

// Frees the thread's checkpoint storage when a thread that never went through
// the start routine ends.
struct CkptStorageReaper
{
    bool armed = false;
    ~CkptStorageReaper()
    {
        if (armed)
            ZezeCkptFree();
    }
};
thread_local CkptStorageReaper tl_reaper;

uint32_t CurrentThreadId()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

void ReleaseCtl(ZezeThreadCtl* ctl)
{
    if (ctl->refs.fetch_sub(1) == 1)
        delete ctl;
}

void* StartRoutine(void* raw)
{
    auto* ctl = static_cast<ZezeThreadCtl*>(raw);
    tl_current = ctl;
    {
        std::lock_guard<std::mutex> guard(ctl->lock);
        if (ctl->record)
            ctl->record->threadId = CurrentThreadId();
    }
    // Ordinary Linux threads share one scheduling priority; a thread's nice
    // value is its own, so "below normal" and "highest" move it. Raising it
    // needs a privilege the process may not have, which is then ignored.
    if (ctl->priority != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), ctl->priority < 0 ? 5 : -5);
    CkptInitialize();
    if (s_threadEntry)
        s_threadEntry(ctl->argument);
    ZezeCkptFree();
    {
        std::lock_guard<std::mutex> guard(ctl->lock);
        ctl->ended = true;
    }
    ctl->endedCv.notify_all();
    tl_current = nullptr;
    ReleaseCtl(ctl);
    return nullptr;
}

// Lets go of the record's reference to its thread and clears the handle.
void DropHandle(ZezeThread* t)
{
    ZezeThreadCtl* ctl = t->handle;
    t->handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(ctl->lock);
        ctl->record = nullptr;
    }
    ReleaseCtl(ctl);
}

void WakeSignalWait(ZezeThreadCtl* ctl);

// Sets the thread's stop request and wakes it from a signal wait.
void RequestStop(ZezeThread* t)
{
    if (!t->handle)
        return;
    t->handle->stopRequested.store(1);
    WakeSignalWait(t->handle);
}

// Linux has no safe forced kill. A terminate asks the thread to stop
// (OPALMT_STOP_REQUESTED answers 1 on it, a signal wait returns), waits a
// grace period, and lets go of a thread that overstays: it runs on, detached,
// until its function returns.
void Terminate(ZezeThread* t)
{
    if (!t->handle)
        return;
    ZezeThreadCtl* ctl = t->handle;
    RequestStop(t);
    bool ended;
    {
        std::unique_lock<std::mutex> guard(ctl->lock);
        ended = ctl->endedCv.wait_for(guard, std::chrono::milliseconds(s_stopGraceMs.load()),
                                      [&] { return ctl->ended; });
    }
    if (!ended)
        DBLprintf(1, "thread %u did not stop; left to end by itself\n", t->threadId);
    DropHandle(t);
}

void Start(ZezeThread* t)
{
    if (t->handle)
        return;
    auto* ctl = new (std::nothrow) ZezeThreadCtl;
    if (!ctl) {
        CkptRecover(ZTe_MT_FAIL);
        return;
    }
    ctl->record = t;
    ctl->argument = t->argument;
    ctl->priority = t->priority;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    t->handle = ctl;
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, StartRoutine, ctl);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        t->handle = nullptr;
        delete ctl;
        CkptRecover(ZTe_MT_FAIL);
        return;
    }
    (void)thread;
}

void Wait(ZezeThread* t)
{
    if (!t->handle)
        return;
    ZezeThreadCtl* ctl = t->handle;
    {
        std::unique_lock<std::mutex> guard(ctl->lock);
        ctl->endedCv.wait(guard, [&] { return ctl->ended; });
    }
    DropHandle(t);
}

std::atomic<int> s_processorOverride{0};

int ProcessorCount()
{
    if (const int forced = s_processorOverride.load(std::memory_order_relaxed); forced > 0)
        return forced;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// Locks -------------------------------------------------------------------

// Semaphores and signals are a counter or flag in one futex word: taking or
// giving without contention is a few atomic instructions and no system call;
// a thread that must wait sleeps in the kernel on the word. A waiter announces
// itself in `waiters` before it sleeps, and a giver reads `waiters` after it
// changed the word (both sequentially consistent), so either the giver sees
// the waiter and wakes it or the waiter's sleep sees the changed word and does
// not begin.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

void FutexWait(void* word, uint32_t expected)
{
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWake(void* word, int count)
{
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

struct Semaphore
{
    std::atomic<int> count;
    std::atomic<int> waiters{0};
    int maximum;
};

// An auto-reset flag. `seq` changes on every set and on every stop wake; it is
// the word waiters sleep on, so a wake between a waiter's last look and its
// sleep is never lost.
struct Signal
{
    std::atomic<int> set{0};
    std::atomic<uint32_t> seq{0};
    std::atomic<int> waiters{0};
};

int SemaphoreRelease(Semaphore* sem)
{
    int c = sem->count.load(std::memory_order_relaxed);
    do {
        if (c >= sem->maximum)
            return 0; // a release past the maximum is refused
    } while (
        !sem->count.compare_exchange_weak(c, c + 1, std::memory_order_seq_cst, std::memory_order_relaxed));
    if (sem->waiters.load(std::memory_order_seq_cst) > 0)
        FutexWake(&sem->count, 1);
    return 1;
}

// How often a waiter looks again before it sleeps: a semaphore used as a
// lock is held for a few instructions, far shorter than a sleep and a wake.
// Bounded, and only where another processor can give the count meanwhile.
int SpinRounds()
{
    static const int rounds = ProcessorCount() > 1 ? 100 : 0;
    return rounds;
}

bool SemaphoreTryTake(Semaphore* sem)
{
    int c = sem->count.load(std::memory_order_relaxed);
    while (c > 0) {
        if (sem->count.compare_exchange_weak(c, c - 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void SemaphoreWait(Semaphore* sem)
{
    for (int spin = SpinRounds(); spin > 0; --spin) {
        if (SemaphoreTryTake(sem))
            return;
        __builtin_ia32_pause();
    }
    while (!SemaphoreTryTake(sem)) {
        sem->waiters.fetch_add(1, std::memory_order_seq_cst);
        FutexWait(&sem->count, 0);
        sem->waiters.fetch_sub(1, std::memory_order_relaxed);
    }
}

void SignalSet(Signal* sig)
{
    sig->set.store(1, std::memory_order_seq_cst);
    sig->seq.fetch_add(1, std::memory_order_seq_cst);
    if (sig->waiters.load(std::memory_order_seq_cst) > 0)
        FutexWake(&sig->seq, 1);
}

// Wakes every waiter of the signal without setting it (a stop request).
void SignalWakeAll(Signal* sig)
{
    sig->seq.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(&sig->seq, INT32_MAX);
}

// Wakes the thread from the signal wait it is in, if any. The thread clears
// `waitingOn` under the control block's lock only after its wait ended, so
// the signal cannot go away while it is woken here.
void WakeSignalWait(ZezeThreadCtl* ctl)
{
    std::lock_guard<std::mutex> guard(ctl->lock);
    if (auto* sig = static_cast<Signal*>(ctl->waitingOn))
        SignalWakeAll(sig);
}

std::recursive_mutex& ThreadListLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::recursive_mutex& KillLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

bool ZezeWhileAttached(void (*fn)(void*), void* context)
{
    ZezeThreadCtl* ctl = tl_current;
    if (!ctl)
        return false;
    std::lock_guard<std::mutex> guard(ctl->lock);
    if (!ctl->record)
        return false;
    fn(context);
    return true;
}

void ZezeCkptFree()
{
    ZezeThreadSignalStack(false);
    free(ckptThreadStack);
    ckptThreadStack = nullptr;
}

extern "C" {

ZezeThread* OPALmt_AllocThread(void* argument, int priority)
{
    auto* t = static_cast<ZezeThread*>(calloc(1, sizeof(ZezeThread)));
    if (!t) {
        CkptRecover(ZTe_OUTOFMEMORY);
        return nullptr;
    }
    t->argument = argument;
    t->priority = priority == 0 ? -1 : (priority == 2 ? 2 : 0);
    return t;
}

void OPALmt_FreeThread(ZezeThread* thread)
{
    if (!thread)
        return;
    Terminate(thread);
    free(thread);
}

int OPALmt_ThreadOp(ZezeThread* thread, int op)
{
    switch (op) {
    case OPALMT_TERMINATE:
        Terminate(thread);
        return 0;
    case OPALMT_START:
        Start(thread);
        return 0;
    case OPALMT_RUNNING:
        if (!thread->handle)
            return 0;
        {
            std::lock_guard<std::mutex> guard(thread->handle->lock);
            return thread->handle->ended ? 0 : 1;
        }
    case OPALMT_WAIT:
        Wait(thread);
        return 0;
    case OPALMT_PROCESSORS:
        return ProcessorCount();
    case OPALMT_IS_CURRENT:
        return thread->handle && tl_current == thread->handle ? 1 : 0;
    case OPALMT_IS_MAIN:
        return s_mainThread.load() == static_cast<pid_t>(CurrentThreadId()) ? 1 : 0;
    case OPALMT_CURRENT_ID:
        return static_cast<int>(CurrentThreadId());
    case OPALMT_STOP_REQUESTED:
        return tl_current && tl_current->stopRequested.load() ? 1 : 0;
    case OPALMT_REQUEST_STOP:
        RequestStop(thread);
        return 0;
    default:
        return 0;
    }
}

void OPALmt_CriticalSection(void** handle, int op)
{
    switch (op) {
    case OPALCS_CREATE: {
        auto* cs = new (std::nothrow) std::recursive_mutex;
        *handle = cs;
        if (!cs)
            CkptRecover(ZTe_OUTOFMEMORY);
        break;
    }
    case OPALCS_DESTROY:
        delete static_cast<std::recursive_mutex*>(*handle);
        *handle = nullptr;
        break;
    case OPALCS_ENTER:
        static_cast<std::recursive_mutex*>(*handle)->lock();
        break;
    case OPALCS_LEAVE:
        static_cast<std::recursive_mutex*>(*handle)->unlock();
        break;
    case OPALCS_ENTER_THREADLIST:
        ThreadListLock().lock();
        break;
    case OPALCS_LEAVE_THREADLIST:
        ThreadListLock().unlock();
        break;
    case OPALCS_ENTER_KILL:
        KillLock().lock();
        break;
    case OPALCS_LEAVE_KILL:
        KillLock().unlock();
        break;
    default:
        break;
    }
}

int OPALmt_Semaphore(void** handle, int op, int maximum, int initial)
{
    switch (op) {
    case OPALSEM_CREATE: {
        Semaphore* sem = nullptr;
        if (maximum > 0 && initial >= 0 && initial <= maximum)
            sem = new (std::nothrow) Semaphore;
        *handle = sem;
        if (!sem) {
            CkptRecover(ZTe_FAILED);
            return 0;
        }
        sem->count.store(initial, std::memory_order_relaxed);
        sem->maximum = maximum;
        return 1;
    }
    case OPALSEM_CLOSE:
        delete static_cast<Semaphore*>(*handle);
        *handle = nullptr;
        return 1;
    case OPALSEM_RELEASE:
        return SemaphoreRelease(static_cast<Semaphore*>(*handle));
    case OPALSEM_WAIT:
        SemaphoreWait(static_cast<Semaphore*>(*handle));
        return 1;
    default:
        return 0;
    }
}

void OPALmt_Signal(void** handle, int op)
{
    switch (op) {
    case OPALSIG_CREATE:
        *handle = new (std::nothrow) Signal;
        break;
    case OPALSIG_CLOSE:
        delete static_cast<Signal*>(*handle);
        *handle = nullptr;
        break;
    case OPALSIG_SET:
        SignalSet(static_cast<Signal*>(*handle));
        break;
    case OPALSIG_WAIT: {
        auto* sig = static_cast<Signal*>(*handle);
        ZezeThreadCtl* self = tl_current;
        if (self) {
            std::lock_guard<std::mutex> guard(self->lock);
            self->waitingOn = sig;
        }
        // A thread asked to stop is not held: its wait returns unset (a set
        // that is there already is still taken, one waiter per set).
        for (;;) {
            const uint32_t seen = sig->seq.load(std::memory_order_seq_cst);
            if (sig->set.exchange(0, std::memory_order_acq_rel))
                break;
            if (self && self->stopRequested.load())
                break;
            sig->waiters.fetch_add(1, std::memory_order_seq_cst);
            FutexWait(&sig->seq, seen);
            sig->waiters.fetch_sub(1, std::memory_order_relaxed);
        }
        if (self) {
            std::lock_guard<std::mutex> guard(self->lock);
            self->waitingOn = nullptr;
        }
        break;
    }
    default:
        break;
    }
}

void* ZEZE_CkptInit(size_t size)
{
    if (s_initialised.exchange(1) == 0) {
        s_mainThread.store(static_cast<pid_t>(CurrentThreadId()));
        ZezeInstallCrashHandler();
    }
    void* block = calloc(1, size);
    if (!block) {
        fputs("Fatal Error: Could not allocate ckeckpoint stack!\n", stdout);
        fflush(stdout);
        exit(1);
    }
    if (ckptThreadStack) {
        DBLprintf(0, "Error - ckptStack being re-initilized\n");
        free(ckptThreadStack);
    } else {
        ZezeThreadSignalStack(true);
        if (!tl_current)
            tl_reaper.armed = true;
    }
    ckptThreadStack = static_cast<CkptStack*>(block);
    return block;
}

void* ZEZE_CkptData(void)
{
    return ckptThreadStack;
}

namespace {
uint32_t MonotonicMS()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

// A held clock stands at s_heldCount (plus the offset) until it is let go.
std::atomic<bool> s_clockHeld{false};
std::atomic<uint32_t> s_heldCount{0};
} // namespace

uint32_t ZEZE_MSCount(void)
{
    const uint32_t base = s_clockHeld.load(std::memory_order_acquire)
        ? s_heldCount.load(std::memory_order_relaxed)
        : MonotonicMS();
    return base + s_clockOffset.load(std::memory_order_relaxed);
}

void ZEZE_MSCountHold(int hold)
{
    if (hold) {
        if (!s_clockHeld.load(std::memory_order_relaxed)) {
            s_heldCount.store(MonotonicMS(), std::memory_order_relaxed);
            s_clockHeld.store(true, std::memory_order_release);
        }
    } else {
        s_clockHeld.store(false, std::memory_order_release);
    }
}

uint32_t ZEZE_ThreadStopGrace(uint32_t milliseconds)
{
    return s_stopGraceMs.exchange(milliseconds);
}

int ZEZE_ProcessorCountOverride(int count)
{
    return s_processorOverride.exchange(count > 0 ? count : 0);
}

void ZEZE_MSCountOffset(uint32_t offset)
{
    s_clockOffset.store(offset);
}

uint32_t ZEZE_MSTime(int slot, int set)
{
    if (slot < 0 || slot > 3)
        return 0;
    if (set) {
        s_clocks[slot].store(ZEZE_MSCount(), std::memory_order_relaxed);
        return 0;
    }
    return ZEZE_MSCount() - s_clocks[slot].load(std::memory_order_relaxed);
}

void MSSleep(uint32_t milliseconds)
{
    timespec ts;
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

int ZEZE_Sound(int, const void*)
{
    return 0;
}

} // extern "C"

int ZezeMainThreadState()
{
    const pid_t main = s_mainThread.load();
    if (main == 0)
        return -1;
    return main == static_cast<pid_t>(CurrentThreadId()) ? 1 : 0;
}
