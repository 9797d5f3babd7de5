// worker_pool.cpp -- worker pools: a work list that any thread may fill,
// processed by a group of threads that sleep on their own signal when idle.
// Sections: Claims, Pool threads, Start and stop, the pool's calls.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/worker.h>

#include <atomic>
#include <cstring>
#include <new>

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

// A thread that found no work marks its claim idle; whoever clears the
// flag (a waker, or the thread when it finds work itself) owns that one
// wake. The count lets an add see at once that nobody sleeps.
void MarkIdle(RWorker* w, RWorkerClaim* c)
{
    if (!c->idle.exchange(1))
        w->idleCount.fetch_add(1);
}

bool ClearIdle(RWorker* w, RWorkerClaim* c)
{
    if (!c->idle.load(std::memory_order_relaxed) || !c->idle.exchange(0))
        return false;
    w->idleCount.fetch_sub(1);
    return true;
}

// Wakes up to `n` threads of a processing pool that found no work, so that
// adding one item costs one wake, not one per thread. Under the list mutex,
// or (pushed items) while the threads run for good.
void WakeIdle(RWorker* w, uint64_t n)
{
    if (!w->claims || !w->idleCount.load())
        return;
    for (int32_t i = 0; n && i < w->threadCount; ++i)
        if (ClearIdle(w, &w->claims[i])) {
            MTSignalSignal(w->signals[i]);
            --n;
        }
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
    RWorkerTakeIncoming(w);
    const int empty = w->items.count == 0;
    UnlockList(w);
    return empty;
}

int ThreadCount(int threads)
{
    int n = threads <= 0 ? MTSysNumProcessors() + threads : threads;
    return n < 1 ? 1 : n;
}

// --- Claims ---
// A pool thread claims a share of what is left at the end of the list (a
// share of the count per thread, down to one item) under one hold of the
// list mutex, and runs the claimed items last first with one atomic step
// each. Before each item it looks at the pause flag (a rendezvous waits only
// for items in progress) and at the pool's add count: items added since the
// claim are newer, so the unstarted ones go back below them and the thread
// claims again, keeping "last added, first taken". A thread that finds the
// list empty takes half of what another thread's claim has left.

enum class Taken {
    item,
    paused,
    none,
};

uint32_t ClaimShare(const RWorker* w, uint32_t count)
{
    uint32_t k = count / (2u * static_cast<uint32_t>(w->threadCount));
    if (k < 1)
        k = 1;
    return k > static_cast<uint32_t>(kClaimMax) ? static_cast<uint32_t>(kClaimMax) : k;
}

// Under the list mutex: puts a claim's unstarted items back into the list
// below its top `since` items (those added after the claim). When the list
// cannot grow to hold them, the claim keeps them; returns how many moved.
uint32_t ReturnItems(RWorker* w, RWorkerClaim* claim, uint64_t since)
{
    OrdArray* a = &w->items;
    const int32_t left = claim->left.exchange(0, std::memory_order_relaxed);
    if (left <= 0)
        return 0;
    const uint32_t k = static_cast<uint32_t>(left);
    OrdSetMax(a, a->count + k);
    if (a->capacity < a->count + k) {
        claim->left.store(left, std::memory_order_relaxed);
        return 0;
    }
    const uint32_t newer = since < a->count ? static_cast<uint32_t>(since) : a->count;
    const uint32_t at = a->count - newer;
    memmove(a->items + at + k, a->items + at, newer * sizeof(void*));
    memcpy(a->items + at, claim->items, k * sizeof(void*));
    a->count += k;
    return k;
}

// Under the list mutex, by the claim's owner: returns the unstarted items
// when items were added since the claim (unless `always`, only while newer
// items wait), so that the newer go first.
void GiveBack(RWorker* w, RWorkerClaim* own, bool always)
{
    RWorkerTakeIncoming(w);
    const uint64_t added = w->added.load(std::memory_order_relaxed);
    const uint64_t since = added - own->addedAt;
    own->addedAt = added;
    if (!w->items.count && !always)
        return; // the newer items are all taken: keep going
    const uint32_t k = ReturnItems(w, own, since);
    if (k && !always)
        WakeIdle(w, k); // threads that went idle meanwhile share them again
}

// Under the list mutex: claims a share of the list's end, or half of what
// the fullest other claim has left.
bool Claim(RWorker* w, RWorkerClaim* own, void** item)
{
    OrdArray* a = &w->items;
    RWorkerTakeIncoming(w);
    own->addedAt = w->added.load(std::memory_order_relaxed);
    if (a->count) {
        const uint32_t k = ClaimShare(w, a->count);
        a->count -= k;
        memcpy(own->items, a->items + a->count, k * sizeof(void*));
        *item = own->items[k - 1];
        own->left.store(static_cast<int32_t>(k - 1), std::memory_order_relaxed);
        ClearIdle(w, own);
        if (a->count)
            WakeIdle(w, 1); // more to share: one more thread, which may wake the next
        return true;
    }
    for (;;) {
        RWorkerClaim* most = nullptr;
        int32_t mostLeft = 0;
        for (int32_t t = 0; t < w->threadCount; ++t) {
            const int32_t left = w->claims[t].left.load(std::memory_order_relaxed);
            if (&w->claims[t] != own && left > mostLeft) {
                most = &w->claims[t];
                mostLeft = left;
            }
        }
        if (!most) {
            MarkIdle(w, own); // an add wakes it from here on
            // An item pushed before the flag was seen goes to this thread
            // (unless a waker took the flag first: then it comes round again).
            if (!w->incoming.load() || !ClearIdle(w, own))
                return false;
            RWorkerTakeIncoming(w);
            if (a->count)
                return Claim(w, own, item);
            MarkIdle(w, own); // no room for them: the next add tries again
            return false;
        }
        // The owner may start items meanwhile: what the step leaves is ours.
        const int32_t want = mostLeft > 1 ? mostLeft / 2 : 1;
        const int32_t top = most->left.fetch_sub(want, std::memory_order_relaxed);
        if (top <= 0)
            continue;
        const int32_t got = top < want ? top : want;
        memcpy(own->items, most->items + (top - got), static_cast<size_t>(got) * sizeof(void*));
        *item = own->items[got - 1];
        own->left.store(got - 1, std::memory_order_relaxed);
        ClearIdle(w, own);
        return true;
    }
}

// The next item for a pool thread holding its active count.
Taken NextItem(RWorker* w, RWorkerClaim* own, void** item)
{
    // No new item starts while a rendezvous is in progress.
    if (Atomic(w->pause).load())
        return Taken::paused;
    if (own->left.load(std::memory_order_relaxed) > 0
        && w->added.load(std::memory_order_relaxed) != own->addedAt) {
        LockList(w);
        GiveBack(w, own, false);
        UnlockList(w);
    }
    const int32_t left = own->left.fetch_sub(1, std::memory_order_relaxed);
    if (left > 0) {
        *item = own->items[left - 1];
        return Taken::item;
    }
    LockList(w);
    Taken taken = Taken::none;
    if (Atomic(w->pause).load())
        taken = Taken::paused;
    else if (Claim(w, own, item))
        taken = Taken::item;
    UnlockList(w);
    return taken;
}

// --- Pool threads ---

// A thread that found no work waits a few microseconds for an add to pick
// it (clearing its idle flag) before it sleeps: items that come one by one
// (jobs, say) then cost no sleep and wake, each a system call. Only where
// another processor can add.
bool WorkArrives(RWorker* w, const RWorkerClaim* own)
{
    static const int rounds = MTSysNumProcessors() > 1 ? 2000 : 0;
    for (int r = 0; r < rounds; ++r) {
        if (!own->idle.load(std::memory_order_acquire) || Atomic(w->pause).load()
            || Atomic(w->stopWhenEmpty).load() || w->incoming.load(std::memory_order_relaxed))
            return true;
        __builtin_ia32_pause();
    }
    return false;
}

// Each pool thread: take items from the end of the list until it is empty,
// then end (stop-when-empty) or sleep until more work arrives. A thread keeps
// its active count from one item to the next and gives it back when it finds
// no item, or when a rendezvous asks for it (the pause flag stops it before
// its next item), so the count costs nothing per item. Claimed items that a
// pause leaves unstarted stay in the claim, open to the other threads, and
// run after the rendezvous.
int32_t PoolLoop(MTThread*, void* argument)
{
    auto* w = static_cast<RWorker*>(argument);
    const int i = MTGroupGetThreadIndex(w->group); // found once
    void* signal = w->signals[i];
    RWorkerClaim* own = &w->claims[i];
    // Kept here: the record's line holding them changes with every claim.
    const RWorkerWorkFn workFn = w->workFn;
    const RWorkerCompletionFn completionFn = w->completionFn;
    void* const user = w->user;
    void* result = nullptr;
    for (;;) {
        while (Atomic(w->pause).load() && !MTThreadStopRequested())
            MTSignalWait(signal);
        if (MTThreadStopRequested())
            break;
        MTSemaphoreWait(w->active);
        Taken taken;
        void* item = nullptr;
        while ((taken = NextItem(w, own, &item)) == Taken::item) {
            workFn(w, item, &result, user);
            if (completionFn) {
                LockList(w);
                completionFn(w, result, user);
                UnlockList(w);
            }
        }
        MTSemaphoreSignal(w->active);
        if (taken == Taken::paused)
            continue; // a rendezvous holds the pool: wait for its end
        if (Atomic(w->stopWhenEmpty).load())
            break;
        if (!Atomic(w->pause).load() && !WorkArrives(w, own))
            MTSignalWait(signal);
    }
    // Stopped: what the claim still holds goes back to the list.
    LockList(w);
    GiveBack(w, own, true);
    UnlockList(w);
    return 1;
}

// --- Start and stop ---

// The claims of n threads sit in one block, aligned to cache lines so that
// one thread's steps do not disturb another's.
size_t ClaimBlockSize(int32_t n)
{
    return static_cast<size_t>(n) * sizeof(RWorkerClaim) + alignof(RWorkerClaim);
}

RWorkerClaim* ClaimsOf(void* block, int32_t n)
{
    const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + alignof(RWorkerClaim) - 1)
        & ~static_cast<uintptr_t>(alignof(RWorkerClaim) - 1);
    auto* claims = reinterpret_cast<RWorkerClaim*>(at);
    for (int32_t i = 0; i < n; ++i)
        new (&claims[i]) RWorkerClaim{};
    return claims;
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
    void* claimBlock = w->claimBlock;
    w->group = nullptr;
    w->signals = nullptr;
    w->threadCount = 0;
    w->active = nullptr;
    w->claims = nullptr;
    w->claimBlock = nullptr;
    UnlockList(w);
    MTGroupDestroy(group);
    if (claimBlock)
        FreeHeap(claimBlock, ClaimBlockSize(n));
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
    void* claimBlock;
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
    if (p->claimBlock)
        FreeHeap(p->claimBlock, ClaimBlockSize(p->n));
}

void Start(RWorker* w, int threads, int keepAlive, int priority)
{
    CkptInnerVoid([&] {
        Parts p{ThreadCount(threads), nullptr, nullptr, nullptr, nullptr};
        // Built aside first, so that a failure frees only what it made.
        CkptInnerVoid([&] {
            CkptArm1(0, FreeParts, &p);
            p.group = MTGroupCreate(priority);
            p.signals = static_cast<void**>(StdAlloc(static_cast<size_t>(p.n) * sizeof(void*)));
            for (int i = 0; i < p.n; ++i)
                p.signals[i] = MTCreateSignal();
            p.active = MTCreateSemaphore(p.n, p.n);
            p.claimBlock = StdAlloc(ClaimBlockSize(p.n));
            MTGroupAddThreads(p.group, PoolLoop, w, p.n);
        });
        Atomic(w->stopWhenEmpty).store(keepAlive ? 0 : 1);
        Atomic(w->pause).store(0);
        LockList(w);
        w->group = p.group;
        w->signals = p.signals;
        w->threadCount = p.n;
        w->active = p.active;
        w->claimBlock = p.claimBlock;
        w->claims = ClaimsOf(p.claimBlock, p.n);
        w->idleCount.store(0);
        UnlockList(w);
        CkptArm1(0, TeardownArm, w);
        MTGroupRun(w->group);
    });
}

} // namespace

void RWorkerTakeIncoming(RWorker* w)
{
    if (!w->incoming.load(std::memory_order_relaxed))
        return;
    RWorkerLinked* chain = w->incoming.exchange(nullptr, std::memory_order_acquire);
    uint32_t n = 0;
    for (RWorkerLinked* l = chain; l; l = l->next)
        ++n;
    OrdArray* a = &w->items;
    CkptGuard(0, [&] {
        OrdSetMax(a, a->count + n);
        return 1;
    });
    if (a->capacity < a->count + n) {
        // No room: they wait on the stack, below anything pushed meanwhile.
        RWorkerLinked* tail = chain;
        while (tail->next)
            tail = tail->next;
        RWorkerLinked* head = w->incoming.load(std::memory_order_relaxed);
        do
            tail->next = head;
        while (!w->incoming.compare_exchange_weak(head, chain));
        return;
    }
    // The chain is newest first; the newest goes to the end, taken first.
    uint32_t at = a->count + n;
    for (RWorkerLinked* l = chain; l; l = l->next)
        a->items[--at] = l;
    a->count += n;
}

void RWorkerPushLinked(RWorker* w, RWorkerLinked* item)
{
    w->added.fetch_add(1);
    RWorkerLinked* head = w->incoming.load(std::memory_order_relaxed);
    do
        item->next = head;
    while (!w->incoming.compare_exchange_weak(head, item));
    // Either this sees the idle count of a thread that is about to sleep, or
    // that thread sees the item (both sides are sequentially consistent).
    WakeIdle(w, 1);
}

extern "C" {

RWorker* RWorkerCreate(void* user, RWorkerWorkFn workFn, RWorkerCompletionFn completionFn)
{
    return CkptInner<RWorker*>(nullptr, [&] {
        auto* w = new (StdAlloc(sizeof(RWorker))) RWorker{};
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
        worker->added.fetch_add(1);
        WakeIdle(worker, 1);
    });
}

void RWorkerBatchAddWorkBegin(RWorker* worker)
{
    LockList(worker);
    worker->batch = 1;
    // The caller may edit the array: every unstarted item goes back into it.
    RWorkerTakeIncoming(worker);
    const uint64_t added = worker->added.load(std::memory_order_relaxed);
    for (int32_t t = 0; worker->claims && t < worker->threadCount; ++t)
        ReturnItems(worker, &worker->claims[t], added - worker->claims[t].addedAt);
    worker->batchStart = worker->items.count;
}

void RWorkerBatchAddWork(RWorker* worker, void* item)
{
    OrdArray* a = &worker->items;
    if (a->items && a->count < a->capacity)
        a->items[a->count++] = item; // the common case, without a call
    else if (!OrdAppend(a, item))
        CkptRecover(ZTe_OUTOFMEMORY);
}

void RWorkerBatchAddWorkEnd(RWorker* worker)
{
    worker->batch = 0;
    if (worker->items.count > worker->batchStart)
        worker->added.fetch_add(worker->items.count - worker->batchStart);
    WakeIdle(worker, worker->items.count);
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
    worker->~RWorker();
    OrdFree(&worker->items);
    FreeHeap(worker, sizeof(RWorker));
}

int RWorkerWaitForWork(void)
{
    return -1;
}

} // extern "C"
