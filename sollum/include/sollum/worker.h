// worker.h -- worker pools, the shared job pool and the parallel loop.
//
// A pool (RWorker) keeps a work list that any thread may fill. Processing
// starts one thread per processor (by default) that take items from the end
// of the list until it is empty, either while the caller waits
// (RWorkerProcessWork) or in the background (RWorkerProcessWorkAsync).
// Items are taken last added first: a thread claims a share of the list's
// end at once (a thread that runs dry takes over what another claimed, and
// items added meanwhile still go first). Between batch begin and end the
// array holds every item not yet started. Idle threads sleep; each added
// item wakes one.
//
// Thread counts: a count of 0 or less is added to the processor count (0 is
// one thread per processor, -1 one fewer), and at least one thread runs.
//
// The pool opens no checkpoint frame around a work item: a work function
// that can fail opens its own. The process, wait and destroy calls are made
// by one controlling thread per pool, never by the pool's own threads.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/ord.h>

typedef struct RWorker RWorker;
typedef struct FreelanceSet FreelanceSet;

// fn(worker, item, out, user): out is the calling thread's result word, handed
// to the completion function.
typedef void (*RWorkerWorkFn)(RWorker* worker, void* item, void** out, void* user);
// fn(worker, result, user): called after each item, one at a time.
typedef void (*RWorkerCompletionFn)(RWorker* worker, void* result, void* user);
typedef void (*RWorkerRendezvousFn)(void* user);
typedef void (*FreelanceFn)(void* user);
typedef void (*MTWorklistFn)(void* item, void* user);

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API RWorker* RWorkerCreate(void* user, RWorkerWorkFn workFn, RWorkerCompletionFn completionFn);
SOLLUM_API void RWorkerAddWork(RWorker* worker, void* item);
SOLLUM_API void RWorkerBatchAddWorkBegin(RWorker* worker);
SOLLUM_API void RWorkerBatchAddWork(RWorker* worker, void* item);
SOLLUM_API void RWorkerBatchAddWorkEnd(RWorker* worker);
// The pool's work list object (its worklist interface; the pool keeps the
// reference) and the ordered array behind a work list object.
SOLLUM_API void* RWorkerBatchGetWorkList(RWorker* worker);
SOLLUM_API OrdArray* WorkListGetArray(void* worklist);
// Replaces the work list object (the pool's reference moves to the new one)
// and empties the array.
SOLLUM_API void RWorkerSetWorkList(RWorker* worker, void* worklist);
// 0 when the list was empty, else 1 once every item is done.
SOLLUM_API int RWorkerProcessWork(RWorker* worker, int threads);
// 1 when threads were started. keepAlive 1 keeps them waiting for more work
// until RWorkerWaitCompletion or RWorkerDestroy.
SOLLUM_API int RWorkerProcessWorkAsync(RWorker* worker, int threads, int keepAlive, int priority);
// 0 once the pool's threads have ended and are cleaned up, 1 while they still
// run after the wait; a negative time waits without limit.
SOLLUM_API int RWorkerWaitCompletion(RWorker* worker, int milliseconds);
// The calling thread's index among the pool's threads, -1 outside.
SOLLUM_API int RWorkerWorkerIndex(RWorker* worker);
// Called from a work function: runs fn(user) while every other thread of the
// pool is idle or waiting in a rendezvous.
SOLLUM_API void RWorkerRendezvous(RWorker* worker, RWorkerRendezvousFn fn, void* user);
SOLLUM_API void RWorkerDestroy(RWorker* worker);
SOLLUM_API int RWorkerWaitForWork(void);

// The shared job pool: fire-and-forget jobs on one thread per processor but
// one, at below-normal priority.
SOLLUM_API FreelanceSet* FreelanceCreate(void);
// Runs fn(user), then done(user) unless noDone; with a set, the done
// functions of one set run one at a time.
SOLLUM_API int FreelanceAddJob(FreelanceSet* set, void* user, FreelanceFn fn, FreelanceFn done, int noDone);
// Detaches the set's pending jobs (they still run, done functions included).
SOLLUM_API void FreelanceDestroy(FreelanceSet* set);

// Calls fn(item, user) for every item of array on threads threads (the
// processor count for 0); thread i takes items i, i + n, i + 2n, ...
SOLLUM_API void MTProcessWorklist(MTWorklistFn fn, OrdArray* array, int threads, void* user);

SOLLUM_EXTERN_C_END
