// worker_pool.cpp -- worker pools: a work list that any thread may fill,
// processed by a group of threads that sleep on their own signal when idle.
// Sections: Claims, Pool threads, Start and stop, the pool's calls.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/worker.h>

#include <sched.h>

#include <atomic>
#include <cstring>
#include <new>

#include "worker_internal.h"

namespace {

void PlaceChain(RWorker* w, RWorkerLinked* chain, uint32_t n);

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

// Whether a thread is awake and watching for new items (other than `self`).
bool AnyLooking(const RWorker* w, const RWorkerClaim* self)
{
    for (int32_t i = 0; i < w->threadCount; ++i)
        if (&w->claims[i] != self && w->claims[i].looking.load())
            return true;
    return false;
}

// Wakes one sleeping thread unless a thread is awake to see new work: a
// thread that watches for items and finds some leaves its watch, so it wakes
// the next one only when it was the last watching. While the threads run for
// good; the idle count is read first, so that with nobody asleep this looks
// at one word that seldom changes.
void WakeOneUnlessLooking(RWorker* w, const RWorkerClaim* self)
{
    if (w->idleCount.load() && !AnyLooking(w, self))
        WakeIdle(w, 1);
}

// The list or a claim gained items that other threads may take (under the
// list mutex, or by a claim's owner adding pushed items to its claim).
void Stir(RWorker* w)
{
    w->stirs.fetch_add(1);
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

// A claim's lock: held by whoever writes or copies its items other than
// its owner's own steps (a thief, a give-back, the owner adding pushed
// items). Held for a copy of at most a claim's items.
class ClaimGuard
{
public:
    explicit ClaimGuard(RWorkerClaim* claim) : m_claim(claim)
    {
        for (int spin = 0; m_claim->lock.exchange(1, std::memory_order_acquire);)
            while (m_claim->lock.load(std::memory_order_relaxed)) {
                if (++spin % 128 == 0)
                    sched_yield(); // the holder was descheduled
                else
                    __builtin_ia32_pause();
            }
    }
    ~ClaimGuard() { m_claim->lock.store(0, std::memory_order_release); }
    ClaimGuard(const ClaimGuard&) = delete;
    ClaimGuard& operator=(const ClaimGuard&) = delete;

private:
    RWorkerClaim* m_claim;
};

// A pool that takes pushed items claims at most half a claim from the list,
// so that the chains of pushed items that keep coming while the adder runs
// ahead fit on top for a while before the claim must go back.
uint32_t ClaimShare(const RWorker* w, uint32_t count)
{
    uint32_t k = count / (2u * static_cast<uint32_t>(w->threadCount));
    if (k < 1)
        k = 1;
    const uint32_t most = w->pushes.load(std::memory_order_relaxed) ? kClaimMax / 2 : kClaimMax;
    return k > most ? most : k;
}

// Under the list mutex: puts a claim's unstarted items back into the list
// below its top `since` items (those added after the claim). When the list
// cannot grow to hold them, the claim keeps them; returns how many moved.
uint32_t ReturnItems(RWorker* w, RWorkerClaim* claim, uint64_t since)
{
    OrdArray* a = &w->items;
    ClaimGuard guard(claim);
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
// when items were added to the list since the claim (unless `always`, only
// while newer items wait), so that the newer go first. Pushed items come
// above them afterwards, in the next look.
void GiveBack(RWorker* w, RWorkerClaim* own, bool always)
{
    const uint64_t added = w->added.load(std::memory_order_relaxed);
    const uint64_t since = added - own->addedAt;
    own->addedAt = added;
    if (!w->items.count && !always)
        return; // the newer items are all taken: keep going
    const uint32_t k = ReturnItems(w, own, since);
    if (k)
        Stir(w);
    if (k && !always)
        WakeIdle(w, k); // threads that went idle meanwhile share them again
}

// Under the list mutex: claims a share of the list's end, or half of what
// the fullest other claim has left.
bool Claim(RWorker* w, RWorkerClaim* own, void** item)
{
    OrdArray* a = &w->items;
    // A claim that finds nothing keeps the stir count from before its look:
    // items an owner adds to its claim afterwards move it.
    own->stirAt = w->stirs.load();
    own->foundNothing = 0;
    // Pushed items are the caller's to take before it locks; they come into
    // the list here only when it is empty (walking them holds the mutex).
    if (!a->count)
        RWorkerTakeIncoming(w);
    own->addedAt = w->added.load(std::memory_order_relaxed);
    if (a->count) {
        const uint32_t k = ClaimShare(w, a->count);
        a->count -= k;
        memcpy(own->items, a->items + a->count, k * sizeof(void*));
        *item = own->items[k - 1];
        own->left.store(static_cast<int32_t>(k - 1), std::memory_order_relaxed);
        if (a->count) {
            Stir(w);        // more to share: watching threads come for it,
            WakeIdle(w, 1); // and one more sleeping thread, which may wake the next
        }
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
            own->foundNothing = 1;
            return false; // any add since the look moved the stir count or the pushed stack
        }
        // The owner may start items meanwhile: what the step leaves is ours.
        const int32_t want = mostLeft > 1 ? mostLeft / 2 : 1;
        int32_t got, behind;
        {
            ClaimGuard guard(most);
            const int32_t top = most->left.fetch_sub(want, std::memory_order_relaxed);
            if (top <= 0)
                continue;
            got = top < want ? top : want;
            behind = top - got;
            memcpy(own->items, most->items + (top - got), static_cast<size_t>(got) * sizeof(void*));
        }
        *item = own->items[got - 1];
        own->left.store(got - 1, std::memory_order_relaxed);
        if (got > 1 || behind > 0) {
            // Items wait in claims whose owners may be held by a long item:
            // one more thread comes to share them, and wakes the next.
            Stir(w);
            WakeIdle(w, 1);
        }
        return true;
    }
}

// The claimed item below `left`, asking for the next one's memory (an
// item that points at its record, as a job does, then finds it at hand; a
// prefetch of any other value does nothing).
inline void* TakeClaimed(RWorkerClaim* own, int32_t left)
{
    if (left > 1)
        __builtin_prefetch(own->items[left - 2]);
    return own->items[left - 1];
}

// The number of items in a chain of pushed items. Counted before the list
// mutex is taken: the walk brings the items' lines to this thread, so that
// placing them under the mutex does not wait for them.
uint32_t ChainLength(const RWorkerLinked* chain)
{
    uint32_t n = 0;
    for (; chain; chain = chain->next)
        ++n;
    return n;
}

// By the claim's owner, when nothing was added to the list since its claim
// (or it gave back what is older than that): puts a chain of `n` pushed
// items (newest first) on top of its unstarted claimed items, which are
// older, when they fit. Under the claim's lock only: the thread that walked
// the chain runs its items with their lines at hand, and other threads
// share them as they share any claim.
bool TakeChain(RWorker* w, RWorkerClaim* own, RWorkerLinked* chain, uint32_t n)
{
    {
        ClaimGuard guard(own);
        int32_t left = own->left.load(std::memory_order_relaxed);
        if (left < 0)
            left = 0;
        if (n > static_cast<uint32_t>(kClaimMax - left))
            return false;
        uint32_t at = static_cast<uint32_t>(left) + n;
        for (RWorkerLinked* l = chain; l; l = l->next)
            own->items[--at] = l;
        own->left.store(left + static_cast<int32_t>(n), std::memory_order_relaxed);
    }
    own->addedAt = w->added.load(std::memory_order_relaxed); // the list holds only older items
    Stir(w);                      // watching threads may share them,
    WakeOneUnlessLooking(w, own); // or one sleeping thread
    return true;
}

// The next item for a pool thread holding its active count.
Taken NextItem(RWorker* w, RWorkerClaim* own, void** item)
{
    // No new item starts while a rendezvous is in progress.
    if (Atomic(w->pause).load())
        return Taken::paused;
    // Pushed items are newer than everything in the list and the claims: a
    // lone one is this thread's at once, without the list mutex; several go
    // on top of its claim, or, when they do not fit, into the list above its
    // unstarted items.
    RWorkerLinked* chain = nullptr;
    uint32_t pushed = 0;
    if (w->incoming.load(std::memory_order_relaxed)) {
        chain = w->incoming.exchange(nullptr, std::memory_order_acquire);
        if (chain && !chain->next) {
            *item = chain;
            return Taken::item;
        }
        pushed = ChainLength(chain);
        if ((own->left.load(std::memory_order_relaxed) <= 0
             || w->added.load(std::memory_order_relaxed) == own->addedAt)
            && TakeChain(w, own, chain, pushed)) {
            chain = nullptr;
            pushed = 0;
        }
    }
    if (!chain
        && (own->left.load(std::memory_order_relaxed) <= 0
            || w->added.load(std::memory_order_relaxed) == own->addedAt)) {
        const int32_t left = own->left.fetch_sub(1, std::memory_order_relaxed);
        if (left > 0) {
            *item = TakeClaimed(own, left);
            return Taken::item;
        }
        // Nothing gained since a claim found nothing (the pushed items this
        // thread saw went to another): the claim would find nothing again.
        if (own->foundNothing && w->stirs.load() == own->stirAt)
            return Taken::none;
    }
    LockList(w);
    Taken taken = Taken::none;
    if (Atomic(w->pause).load()) {
        PlaceChain(w, chain, pushed);
        taken = Taken::paused;
    } else {
        // Newer items came: the unstarted ones go below them.
        if (own->left.load(std::memory_order_relaxed) > 0
            && w->added.load(std::memory_order_relaxed) != own->addedAt)
            GiveBack(w, own, false);
        if (chain && !TakeChain(w, own, chain, pushed)) {
            PlaceChain(w, chain, pushed);
            if (own->left.load(std::memory_order_relaxed) > 0)
                GiveBack(w, own, false);
        }
        const int32_t left = own->left.fetch_sub(1, std::memory_order_relaxed);
        if (left > 0) {
            *item = TakeClaimed(own, left);
            taken = Taken::item;
        } else if (Claim(w, own, item)) {
            taken = Taken::item;
        }
    }
    UnlockList(w);
    return taken;
}

// --- Pool threads ---

// A thread of a keep-alive pool that found no work watches a few
// microseconds for more (pushed items, or a stir of the list) before it
// sleeps, still holding its active count: items that come one by one (jobs,
// say) then cost no sleep and wake, each a system call, and no step of the
// shared active count. A pause or stop ends the watch. Only where another
// processor can add. While a thread watches, adders wake nobody; one that
// finds work and was the last watching wakes a sleeping thread to take its
// place.
bool LookForWork(RWorker* w, RWorkerClaim* own)
{
    static const int rounds = MTSysNumProcessors() > 1 ? 2000 : 0;
    if (!rounds || Atomic(w->stopWhenEmpty).load())
        return false;
    own->looking.store(1);
    bool found = false;
    for (int r = 0; r < rounds && !found; ++r) {
        if (w->incoming.load(std::memory_order_relaxed)
            || w->stirs.load(std::memory_order_relaxed) != own->stirAt)
            found = true;
        else if (Atomic(w->pause).load(std::memory_order_relaxed)
                 || Atomic(w->stopWhenEmpty).load(std::memory_order_relaxed))
            break;
        else
            __builtin_ia32_pause();
    }
    own->looking.store(0);
    if (found)
        WakeOneUnlessLooking(w, own);
    return found;
}

// Sleeps until an add wakes the thread (clearing its idle flag) or a pause
// or stop sets its signal. The flag and count are set first and the work
// looked at afterwards, while an adder adds first and looks at the count
// afterwards (all sequentially consistent): one of the two sees the other,
// so no wake is lost.
void SleepUntilWork(RWorker* w, RWorkerClaim* own, void* signal)
{
    MarkIdle(w, own);
    if (!w->incoming.load() && w->stirs.load() == own->stirAt && !Atomic(w->pause).load()
        && !Atomic(w->stopWhenEmpty).load())
        MTSignalWait(signal);
    ClearIdle(w, own); // a set signal left by a waker that came late costs one round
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
        do {
            while ((taken = NextItem(w, own, &item)) == Taken::item) {
                workFn(w, item, &result, user);
                if (completionFn) {
                    LockList(w);
                    completionFn(w, result, user);
                    UnlockList(w);
                }
            }
        } while (taken == Taken::none && LookForWork(w, own));
        MTSemaphoreSignal(w->active);
        if (taken == Taken::paused)
            continue; // a rendezvous holds the pool: wait for its end
        if (Atomic(w->stopWhenEmpty).load())
            break;
        SleepUntilWork(w, own, signal);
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

namespace {

// Under the list mutex: puts a chain of `n` pushed items (newest first) at
// the list's end, newest last.
void PlaceChain(RWorker* w, RWorkerLinked* chain, uint32_t n)
{
    if (!chain)
        return;
    OrdArray* a = &w->items;
    CkptGuard(0, [&] {
        OrdSetMax(a, a->count + n);
        return 1;
    });
    if (a->capacity < a->count + n) {
        // No room: they wait on the stack for the next look.
        RWorkerLinked* tail = chain;
        while (tail->next)
            tail = tail->next;
        RWorkerLinked* head = w->incoming.load(std::memory_order_relaxed);
        do
            tail->next = head;
        while (!w->incoming.compare_exchange_weak(head, chain));
        return;
    }
    uint32_t at = a->count + n;
    for (RWorkerLinked* l = chain; l; l = l->next)
        a->items[--at] = l;
    a->count += n;
    w->added.fetch_add(n);
    Stir(w);
}

} // namespace

void RWorkerTakeIncoming(RWorker* w)
{
    if (w->incoming.load(std::memory_order_relaxed)) {
        RWorkerLinked* chain = w->incoming.exchange(nullptr, std::memory_order_acquire);
        PlaceChain(w, chain, ChainLength(chain));
    }
}

void RWorkerPushLinked(RWorker* w, RWorkerLinked* item)
{
    if (!w->pushes.load(std::memory_order_relaxed))
        w->pushes.store(1, std::memory_order_relaxed);
    RWorkerLinked* head = w->incoming.load(std::memory_order_relaxed);
    do
        item->next = head;
    while (!w->incoming.compare_exchange_weak(head, item));
    // Either this sees the idle count of a thread about to sleep, or that
    // thread sees the item (both sides are sequentially consistent); a
    // thread still watching sees it too.
    WakeOneUnlessLooking(w, nullptr);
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
        Stir(worker);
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
    Stir(worker);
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
