// worker_internal.h -- the worker pool record, shared by the pool and its
// work list object.
#pragma once

#include <stdint.h>

#include <atomic>

#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/worker.h>

// The most items a pool thread claims from the list at once.
constexpr int32_t kClaimMax = 64;

// One pool thread's claim: items taken from the end of the list in one hold
// of the list mutex and run last first by their owner. Only the owner writes
// `items` (under the list mutex); another thread that finds the list empty
// takes unstarted items from it under the list mutex. A slot is started by
// whoever moves `left` down past it, so each item runs exactly once.
struct alignas(64) RWorkerClaim
{
    std::atomic<int32_t> left; // items[0 .. left-1] not started (may go below 0)
    uint64_t addedAt;          // the pool's add count when claimed (list mutex)
    std::atomic<int32_t> idle; // found no work and may sleep (set and cleared
                               // under the list mutex)
    void* items[kClaimMax];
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
    MTGroup* group;        // the running threads, null when idle
    void** signals;        // one per thread
    int32_t threadCount;   // threads (and signals) of the group
    void* active;          // semaphore of threadCount counts
    int32_t batch;         // between batch begin and end
    int32_t stopWhenEmpty; // atomic access
    int32_t pause;         // atomic access: a rendezvous is in progress
    RWorkerClaim* claims;  // one per thread, null when idle (list mutex)
    void* claimBlock;      // their storage (claims is it, aligned)
    uint64_t added;        // items ever added; written under the list mutex,
                           // read atomically by threads holding a claim
    uint32_t batchStart;   // the list's count at a batch's begin
};

// Makes and releases the pool's work list object.
void WorkListAttach(RWorker* worker);
void WorkListDetach(RWorker* worker);
