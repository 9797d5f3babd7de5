// worker_internal.h -- the worker pool record, shared by the pool and its
// work list object.
#pragma once

#include <stdint.h>

#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/worker.h>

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
};

// Makes and releases the pool's work list object.
void WorkListAttach(RWorker* worker);
void WorkListDetach(RWorker* worker);
