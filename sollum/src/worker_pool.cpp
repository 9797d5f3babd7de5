// worker_pool.cpp -- worker pools: a work list that any thread may fill,
// processed by a group of threads that sleep on their own signal when idle.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/worker.h>

#include <atomic>

#include "worker_internal.h"

namespace {

template <class T>
inline std::atomic_ref<T> Atomic(T& v)
{
    return std::atomic_ref<T>(v);
}

void SemSignalArm(void* semaphore)
{
    MTSemaphoreSignal(semaphore);
}

void SemDestroyArm(void* semaphore)
{
    MTDestroySemaphore(semaphore);
}

// Under the list mutex: wakes every thread of a processing pool.
void SignalAll(RWorker* w)
{
    for (int32_t i = 0; i < w->threadCount; ++i)
        MTSignalSignal(w->signals[i]);
}

void LockList(RWorker* w)
{
    MTSemaphoreWait(w->listMutex);
}

void UnlockList(RWorker* w)
{
    MTSemaphoreSignal(w->listMutex);
}

int ListEmpty(RWorker* w)
{
    LockList(w);
    const int empty = w->items.count == 0;
    UnlockList(w);
    return empty;
}

int ThreadCount(int threads)
{
    int n = threads <= 0 ? MTSysNumProcessors() + threads : threads;
    return n < 1 ? 1 : n;
}

// Each pool thread: take items from the end of the list until it is empty,
// then end (stop-when-empty) or sleep until more work arrives. A thread keeps
// its active count from one item to the next and gives it back when it finds
// no item, or when a rendezvous asks for it (the pause flag stops it before
// its next item), so the count costs nothing per item.
int32_t PoolLoop(MTThread*, void* argument)
{
    auto* w = static_cast<RWorker*>(argument);
    const int i = MTGroupGetThreadIndex(w->group); // found once
    void* signal = w->signals[i];
    void* result = nullptr;
    for (;;) {
        while (Atomic(w->pause).load() && !MTThreadStopRequested())
            MTSignalWait(signal);
        if (MTThreadStopRequested())
            break;
        MTSemaphoreWait(w->active);
        bool paused = false;
        for (;;) {
            LockList(w);
            bool taken = false;
            void* item = nullptr;
            // No new item starts while a rendezvous is in progress.
            paused = Atomic(w->pause).load() != 0;
            if (!paused && w->items.count) {
                item = OrdPop(&w->items);
                taken = true;
            }
            UnlockList(w);
            if (!taken)
                break;
            w->workFn(w, item, &result, w->user);
            if (w->completionFn) {
                LockList(w);
                w->completionFn(w, result, w->user);
                UnlockList(w);
            }
        }
        MTSemaphoreSignal(w->active);
        if (paused)
            continue; // a rendezvous holds the pool: wait for its end
        if (Atomic(w->stopWhenEmpty).load())
            break;
        if (!Atomic(w->pause).load())
            MTSignalWait(signal);
    }
    return 1;
}

// Frees what a start made: threads first, then the signals and semaphore
// they used.
void Teardown(RWorker* w)
{
    LockList(w);
    MTGroup* group = w->group;
    void** signals = w->signals;
    int32_t n = w->threadCount;
    void* active = w->active;
    w->group = nullptr;
    w->signals = nullptr;
    w->threadCount = 0;
    w->active = nullptr;
    UnlockList(w);
    MTGroupDestroy(group);
    if (signals) {
        for (int32_t i = 0; i < n; ++i)
            MTDestroySignal(signals[i]);
        FreeHeap(signals, static_cast<size_t>(n) * sizeof(void*));
    }
    MTDestroySemaphore(active);
}

void TeardownArm(void* w)
{
    Teardown(static_cast<RWorker*>(w));
}

struct Parts
{
    int n;
    MTGroup* group;
    void** signals;
    void* active;
};

void FreeParts(void* raw)
{
    auto* p = static_cast<Parts*>(raw);
    MTGroupDestroy(p->group);
    if (p->signals) {
        for (int i = 0; i < p->n; ++i)
            MTDestroySignal(p->signals[i]);
        FreeHeap(p->signals, static_cast<size_t>(p->n) * sizeof(void*));
    }
    MTDestroySemaphore(p->active);
}

void Start(RWorker* w, int threads, int keepAlive, int priority)
{
    CkptInnerVoid([&] {
        Parts p{ThreadCount(threads), nullptr, nullptr, nullptr};
        // Built aside first, so that a failure frees only what it made.
        CkptInnerVoid([&] {
            CkptArm1(0, FreeParts, &p);
            p.group = MTGroupCreate(priority);
            p.signals = static_cast<void**>(StdAlloc(static_cast<size_t>(p.n) * sizeof(void*)));
            for (int i = 0; i < p.n; ++i)
                p.signals[i] = MTCreateSignal();
            p.active = MTCreateSemaphore(p.n, p.n);
            MTGroupAddThreads(p.group, PoolLoop, w, p.n);
        });
        Atomic(w->stopWhenEmpty).store(keepAlive ? 0 : 1);
        Atomic(w->pause).store(0);
        LockList(w);
        w->group = p.group;
        w->signals = p.signals;
        w->threadCount = p.n;
        w->active = p.active;
        UnlockList(w);
        CkptArm1(0, TeardownArm, w);
        MTGroupRun(w->group);
    });
}

} // namespace

extern "C" {

RWorker* RWorkerCreate(void* user, RWorkerWorkFn workFn, RWorkerCompletionFn completionFn)
{
    return CkptInner<RWorker*>(nullptr, [&] {
        auto* w = static_cast<RWorker*>(StdAlloc(sizeof(RWorker)));
        CkptArm2PS(0, StdFreeArm, w, sizeof(RWorker));
        w->user = user;
        w->workFn = workFn;
        w->completionFn = completionFn;
        w->listMutex = MTCreateSemaphore(1, 1);
        if (!w->listMutex)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm1(0, SemDestroyArm, w->listMutex);
        WorkListAttach(w);
        return w;
    });
}

void RWorkerAddWork(RWorker* worker, void* item)
{
    CkptInnerVoid([&] {
        LockList(worker);
        CkptArm1(1, SemSignalArm, worker->listMutex);
        if (!OrdAppend(&worker->items, item))
            CkptRecover(ZTe_OUTOFMEMORY);
        SignalAll(worker);
    });
}

void RWorkerBatchAddWorkBegin(RWorker* worker)
{
    LockList(worker);
    worker->batch = 1;
}

void RWorkerBatchAddWork(RWorker* worker, void* item)
{
    if (!OrdAppend(&worker->items, item))
        CkptRecover(ZTe_OUTOFMEMORY);
}

void RWorkerBatchAddWorkEnd(RWorker* worker)
{
    worker->batch = 0;
    SignalAll(worker);
    UnlockList(worker);
}

int RWorkerProcessWork(RWorker* worker, int threads)
{
    if (ListEmpty(worker))
        return 0;
    Start(worker, threads, 0, MT_PRIORITY_NORMAL);
    if (!worker->group)
        return 0; // the start failed with no frame to take the failure
    RWorkerWaitCompletion(worker, -1);
    return 1;
}

int RWorkerProcessWorkAsync(RWorker* worker, int threads, int keepAlive, int priority)
{
    if (!keepAlive && ListEmpty(worker))
        return 0;
    Start(worker, threads, keepAlive, priority);
    return worker->group ? 1 : 0;
}

int RWorkerWaitCompletion(RWorker* worker, int milliseconds)
{
    if (!worker->group)
        return 0;
    if (MTGroupRunning(worker->group)) {
        Atomic(worker->stopWhenEmpty).store(1);
        LockList(worker);
        SignalAll(worker);
        UnlockList(worker);
        if (milliseconds == 0)
            return 1;
        if (milliseconds > 0) {
            MSSleep(static_cast<uint32_t>(milliseconds));
            if (MTGroupRunning(worker->group))
                return 1;
        } else {
            MTGroupWait(worker->group);
        }
    }
    Teardown(worker);
    return 0;
}

int RWorkerWorkerIndex(RWorker* worker)
{
    if (!worker->group)
        return -1;
    return MTGroupGetThreadIndex(worker->group);
}

void RWorkerRendezvous(RWorker* worker, RWorkerRendezvousFn fn, void* user)
{
    RWorker* w = worker;
    const int i = w->group ? MTGroupGetThreadIndex(w->group) : -1;
    if (i < 0) {
        fn(user); // not a pool thread: nothing to wait for
        return;
    }
    void* signal = w->signals[i];
    for (;;) {
        LockList(w);
        const bool leader = !Atomic(w->pause).load();
        if (leader)
            Atomic(w->pause).store(1);
        UnlockList(w);
        if (leader)
            break;
        // Another thread leads: stand aside until it is done.
        MTSemaphoreSignal(w->active);
        MTSignalWait(signal);
        MTSemaphoreWait(w->active);
    }
    // Every other thread gives its count back when it is idle or parked here.
    const int others = w->threadCount - 1;
    for (int k = 0; k < others; ++k)
        MTSemaphoreWait(w->active);
    fn(user);
    LockList(w);
    Atomic(w->pause).store(0);
    UnlockList(w);
    for (int k = 0; k < others; ++k)
        MTSemaphoreSignal(w->active);
    LockList(w);
    SignalAll(w);
    UnlockList(w);
}

void RWorkerDestroy(RWorker* worker)
{
    if (!worker)
        return;
    RWorkerWaitCompletion(worker, -1);
    MTDestroySemaphore(worker->listMutex);
    WorkListDetach(worker);
    OrdFree(&worker->items);
    FreeHeap(worker, sizeof(RWorker));
}

int RWorkerWaitForWork(void)
{
    return -1;
}

} // extern "C"
