// worker_internal.h -- the worker pool record, shared by the pool, its work
// list object and the shared job pool.
#pragma once

#include <stdint.h>

#include <atomic>

#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/worker.h>

// The most items a pool thread claims from the list at once.
constexpr int32_t kClaimMax = 64;

// One pool thread's claim: items taken from the end of the list in one hold
// of the list mutex, or pushed items its owner took, run last first by their
// owner. Only the owner writes `items` (under the list mutex, or under the
// claim's lock); another thread that finds the list empty takes unstarted
// items from it under the list mutex and the claim's lock. A slot is started by
// whoever moves `left` down past it, so each item runs exactly once. The
// idle and looking flags sit on a line of their own: adders read them while
// the owner steps `left`.
struct alignas(64) RWorkerClaim
{
    std::atomic<int32_t> left; // items[0 .. left-1] not started (may go below 0)
    std::atomic<int32_t> lock; // held to write or copy items, but for the owner's steps
    uint64_t addedAt;          // the pool's add count when claimed (list mutex)
    uint64_t stirAt;           // the pool's stir count when the last claim looked
    int32_t foundNothing;      // the last claim found nothing (owner only)
    void* items[kClaimMax];
    alignas(64) std::atomic<int32_t> idle; // asleep or about to sleep: set by its
                                           // thread, cleared by whoever takes it
                                           // (exchange), so one wake each
    std::atomic<int32_t> looking;          // awake and watching for new items
};

// An item that carries its own link, for adds that take no lock
// (RWorkerPushLinked): the link is the item's first field.
struct RWorkerLinked
{
    RWorkerLinked* next;
};

// Keeps fields that different threads write apart.
struct RWorkerLine
{
    char bytes[64];
};

struct RWorker
{
    OrdArray items;  // work items, taken from the end; first, so
                     // that the work list object's data is the array
    void* worklist;  // the work list object's interface (one reference)
    void* listMutex; // semaphore 1/1 guarding items
    RWorkerWorkFn workFn;
    RWorkerCompletionFn completionFn;
    void* user;
    MTGroup* group;                       // the running threads, null when idle
    void** signals;                       // one per thread
    int32_t threadCount;                  // threads (and signals) of the group
    void* active;                         // semaphore of threadCount counts
    int32_t batch;                        // between batch begin and end
    uint32_t batchStart;                  // the list's count at a batch's begin
    RWorkerClaim* claims;                 // one per thread, null when idle (list mutex)
    void* claimBlock;                     // their storage (claims is it, aligned)
    RWorkerLine pad1;                     // read before every item, written seldom:
    int32_t stopWhenEmpty;                // atomic access
    int32_t pause;                        // atomic access: a rendezvous is in progress
    std::atomic<int32_t> pushes;          // items have been pushed (set once)
    RWorkerLine pad2;                     // written when the list grows:
    std::atomic<uint64_t> added;          // items ever put into the list
    std::atomic<uint64_t> stirs;          // moves whenever the list or a claim
                                          // gains items, for threads
                                          // watching for work
    std::atomic<int32_t> idleCount;       // claims whose idle flag is set
    RWorkerLine pad3;                     // written by every push:
    std::atomic<RWorkerLinked*> incoming; // items added without the list mutex,
                                          // newest first, not yet in the list
    RWorkerLine pad4;
};

// Makes and releases the pool's work list object.
void WorkListAttach(RWorker* worker);
void WorkListDetach(RWorker* worker);

// Adds an item without taking the list mutex: it waits on a lock-free stack
// that pool threads take from before they look at the list (a lone item is
// run at once, several are moved into the list under the mutex, newest last),
// so the order stays last added, first taken. Wakes a sleeping thread only
// when no thread is awake to see the item. Only for a pool whose threads run
// keep-alive for the whole time items are pushed (the shared job pool), and
// that takes no other adds meanwhile; a pool's own calls (batch begin,
// process, set work list) see pushed items too.
void RWorkerPushLinked(RWorker* worker, RWorkerLinked* item);
// Under the list mutex: moves pushed items into the list.
void RWorkerTakeIncoming(RWorker* worker);
