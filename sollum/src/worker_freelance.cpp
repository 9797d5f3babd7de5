// worker_freelance.cpp -- the shared pool of fire-and-forget jobs, job sets,
// and the one-shot parallel loop over an array.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/mt.h>
#include <sollum/worker.h>

#include <mutex>

#include "mt_internal.h"

struct FreelanceJob
{
    ListNode link; // on its set's list while the job is pending
    FreelanceSet* set;
    void* user;
    FreelanceFn fn;
    FreelanceFn done;
    int32_t noDone;
    int32_t inSet; // added with a set (a job added without one never gets one)
};

// A set is freed when its owner destroyed it and no job runner still holds it.
struct FreelanceSet
{
    ListHeader jobs; // pending jobs
    void* mutex;     // semaphore 1/1: the done functions of a set run one at a time
    int32_t refs;    // the owner's, one per pending job, one per runner using it
};

namespace {

std::mutex s_poolLock; // the shared pool's creation
RWorker* s_pool = nullptr;
// Guards every job's set field, the sets' job lists and their reference
// counts, so that a runner never reaches a set that its owner freed.
std::mutex s_jobLock;

void ReleaseSet(FreelanceSet* set)
{
    bool last;
    {
        std::lock_guard<std::mutex> guard(s_jobLock);
        last = --set->refs == 0;
    }
    if (last) {
        MTDestroySemaphore(set->mutex);
        FreeHeap(set, sizeof(FreelanceSet));
    }
}

void RunJob(RWorker*, void* item, void**, void*)
{
    auto* job = static_cast<FreelanceJob*>(item);
    // A failure inside the job ends the job; its done function is not called.
    const int ok = CkptGuard(0, [&] {
        job->fn(job->user);
        return 1;
    });
    FreelanceSet* set = nullptr;
    if (job->inSet) {
        std::lock_guard<std::mutex> guard(s_jobLock);
        set = job->set;
        if (set)
            set->refs++;
    }
    if (set)
        MTSemaphoreWait(set->mutex);
    if (ok && job->done && !job->noDone)
        CkptGuard(0, [&] {
            job->done(job->user);
            return 1;
        });
    if (job->inSet) {
        std::lock_guard<std::mutex> guard(s_jobLock);
        if (job->set) {
            Remove(&job->link);
            job->set->refs--; // the pending job's reference; the runner's remains
            job->set = nullptr;
        }
    }
    if (set) {
        MTSemaphoreSignal(set->mutex);
        ReleaseSet(set);
    }
    FreeHeap(job, sizeof(FreelanceJob));
}

void DestroyPoolArm(void* pool)
{
    RWorkerDestroy(static_cast<RWorker*>(pool));
    s_pool = nullptr;
}

RWorker* SharedPool()
{
    std::lock_guard<std::mutex> guard(s_poolLock);
    if (s_pool)
        return s_pool;
    return CkptInner<RWorker*>(nullptr, [] {
        s_pool = RWorkerCreate(nullptr, RunJob, nullptr);
        CkptArm1(0, DestroyPoolArm, s_pool);
        RWorkerProcessWorkAsync(s_pool, -1, 1, MT_PRIORITY_LOW);
        return s_pool;
    });
}

void UnlinkJobArm(void* raw)
{
    auto* job = static_cast<FreelanceJob*>(raw);
    std::lock_guard<std::mutex> guard(s_jobLock);
    if (job->set) {
        Remove(&job->link);
        job->set->refs--;
        job->set = nullptr;
    }
}

} // namespace

void FreelanceReset()
{
    std::lock_guard<std::mutex> guard(s_poolLock);
    s_pool = nullptr;
}

void FreelanceShutdown()
{
    RWorker* pool;
    {
        std::lock_guard<std::mutex> guard(s_poolLock);
        pool = s_pool;
        s_pool = nullptr;
    }
    RWorkerDestroy(pool); // the pending jobs run first
}

extern "C" {

FreelanceSet* FreelanceCreate(void)
{
    return CkptInner<FreelanceSet*>(nullptr, [] {
        auto* set = static_cast<FreelanceSet*>(StdAlloc(sizeof(FreelanceSet)));
        CkptArm2PS(0, StdFreeArm, set, sizeof(FreelanceSet));
        NewList(&set->jobs);
        set->refs = 1;
        set->mutex = MTCreateSemaphore(1, 1);
        return set;
    });
}

int FreelanceAddJob(FreelanceSet* set, void* user, FreelanceFn fn, FreelanceFn done, int noDone)
{
    return CkptInner(0, [&] {
        RWorker* pool = SharedPool();
        auto* job = static_cast<FreelanceJob*>(StdAlloc(sizeof(FreelanceJob)));
        CkptArm2PS(0, StdFreeArm, job, sizeof(FreelanceJob));
        job->user = user;
        job->fn = fn;
        job->done = done;
        job->noDone = noDone;
        if (set) {
            std::lock_guard<std::mutex> guard(s_jobLock);
            job->inSet = 1;
            job->set = set;
            set->refs++;
            AddTail(&set->jobs, &job->link);
        }
        CkptArm1(0, UnlinkJobArm, job);
        RWorkerAddWork(pool, job);
        return 1;
    });
}

void FreelanceDestroy(FreelanceSet* set)
{
    if (!set)
        return;
    {
        std::lock_guard<std::mutex> guard(s_jobLock);
        while (ListNode* n = RemHead(&set->jobs)) {
            reinterpret_cast<FreelanceJob*>(n)->set = nullptr;
            set->refs--;
        }
    }
    ReleaseSet(set);
}

} // extern "C"
