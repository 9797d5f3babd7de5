// worker_freelance.cpp -- the shared pool of fire-and-forget jobs and job
// sets. Sections: Job records, Running a job, the calls.
//
// A job without a set is added without a lock: its record comes from the
// adding thread's own stock (refilled at once from the records that finished
// jobs gave back, or a new block of them), and it goes onto the pool's
// lock-free stack of pushed items.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/mt.h>
#include <sollum/worker.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>

#include "mt_internal.h"
#include "worker_internal.h"

struct FreelanceJob
{
    RWorkerLinked pushed; // first: the job is the pool's item; also the link
                          // of a record given back
    ListNode link;        // on its set's list while the job is pending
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
std::atomic<RWorker*> s_pool{nullptr};
// Guards every job's set field, the sets' job lists and their reference
// counts, so that a runner never reaches a set that its owner freed.
std::mutex s_jobLock;

// --- Job records ---
// Records come in blocks that live until the thread layer shuts down. A
// finished job gives its record back onto one lock-free stack; a thread that
// adds jobs takes that whole stack at once into its own stock (taking all at
// once cannot meet a record that left and came back, as taking one could).
// The generation moves at shutdown, when the blocks go: a thread's stock from
// before is dropped unread.

constexpr int kBlockJobs = 256;

struct JobBlock
{
    JobBlock* next;
    FreelanceJob jobs[kBlockJobs];
};

std::atomic<RWorkerLinked*> s_givenBack{nullptr};
std::mutex s_blockLock; // the list of blocks
JobBlock* s_blocks = nullptr;
std::atomic<uint32_t> s_generation{0};
thread_local RWorkerLinked* t_stock = nullptr;
thread_local uint32_t t_generation = 0;

// A record from this thread's stock, or null when it and the stack of
// given-back records are empty.
FreelanceJob* StockRecord()
{
    const uint32_t generation = s_generation.load(std::memory_order_acquire);
    if (t_generation != generation) {
        t_stock = nullptr;
        t_generation = generation;
    }
    if (!t_stock && s_givenBack.load(std::memory_order_relaxed))
        t_stock = s_givenBack.exchange(nullptr, std::memory_order_acquire);
    RWorkerLinked* l = t_stock;
    if (!l)
        return nullptr;
    t_stock = l->next;
    return new (l) FreelanceJob{};
}

// A record, making a new block of them when none is at hand (a failed
// allocation fails the caller's frame).
FreelanceJob* NewRecord()
{
    if (FreelanceJob* job = StockRecord())
        return job;
    auto* block = static_cast<JobBlock*>(StdAlloc(sizeof(JobBlock)));
    {
        std::lock_guard<std::mutex> guard(s_blockLock);
        block->next = s_blocks;
        s_blocks = block;
    }
    for (int i = kBlockJobs - 1; i >= 1; --i) {
        block->jobs[i].pushed.next = t_stock;
        t_stock = &block->jobs[i].pushed;
    }
    return new (&block->jobs[0]) FreelanceJob{};
}

void GiveBackRecord(FreelanceJob* job)
{
    RWorkerLinked* l = &job->pushed;
    RWorkerLinked* head = s_givenBack.load(std::memory_order_relaxed);
    do
        l->next = head;
    while (!s_givenBack.compare_exchange_weak(head, l, std::memory_order_release, std::memory_order_relaxed));
}

// At shutdown, once no job runs: every block goes.
void FreeRecords()
{
    std::lock_guard<std::mutex> guard(s_blockLock);
    s_givenBack.store(nullptr);
    s_generation.fetch_add(1, std::memory_order_release); // every stock goes
    while (JobBlock* block = s_blocks) {
        s_blocks = block->next;
        FreeHeap(block, sizeof(JobBlock));
    }
}

// --- Running a job ---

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
    GiveBackRecord(job);
}

void DestroyPoolArm(void* pool)
{
    RWorkerDestroy(static_cast<RWorker*>(pool));
    s_pool = nullptr;
}

RWorker* SharedPool()
{
    std::lock_guard<std::mutex> guard(s_poolLock);
    if (RWorker* pool = s_pool.load())
        return pool;
    return CkptInner<RWorker*>(nullptr, [] {
        RWorker* pool = RWorkerCreate(nullptr, RunJob, nullptr);
        CkptArm1(0, DestroyPoolArm, pool);
        RWorkerProcessWorkAsync(pool, -1, 1, MT_PRIORITY_LOW);
        s_pool.store(pool, std::memory_order_release);
        return pool;
    });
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
        pool = s_pool.exchange(nullptr);
    }
    RWorkerDestroy(pool); // the pending jobs run first
    FreeRecords();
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
    RWorker* pool = s_pool.load(std::memory_order_acquire);
    FreelanceJob* job = pool ? StockRecord() : nullptr;
    if (!job) {
        // The first job, or no record at hand: these may allocate, so in a
        // frame. Nothing after them can fail.
        const int made = CkptInner(0, [&] {
            pool = SharedPool();
            job = NewRecord();
            return 1;
        });
        if (!made)
            return 0;
    }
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
    RWorkerPushLinked(pool, &job->pushed);
    return 1;
}

void FreelanceDestroy(FreelanceSet* set)
{
    if (!set)
        return;
    {
        std::lock_guard<std::mutex> guard(s_jobLock);
        while (ListNode* n = RemHead(&set->jobs)) {
            auto* job =
                reinterpret_cast<FreelanceJob*>(reinterpret_cast<char*>(n) - offsetof(FreelanceJob, link));
            job->set = nullptr;
            set->refs--;
        }
    }
    ReleaseSet(set);
}

} // extern "C"
