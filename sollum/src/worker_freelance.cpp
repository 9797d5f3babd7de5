// worker_freelance.cpp -- the shared pool of fire-and-forget jobs and job
// sets. Sections: Job records, Running a job, the calls.
//
// A job without a set is added without a lock: its record comes from the
// adding thread's own stock (refilled at once from the records that finished
// jobs gave back, or a new block of them), and it goes onto the pool's
// lock-free stack of pushed items. Pool threads give records back in
// batches, so that the stack of given-back records is not one more line
// that every job writes.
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

// One cache line each, so that filling one record does not touch another.
struct alignas(64) FreelanceJob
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
// Records come in blocks that live until the thread layer shuts down. Pool
// threads give finished jobs' records back onto one lock-free stack, a batch
// at a time; a thread that adds jobs takes that whole stack at once into its
// own stock (taking all at once cannot meet a record that left and came
// back, as taking one could). The generation moves at shutdown, when the
// blocks go: a thread's stock and batch from before are dropped unread.

constexpr int kBlockJobs = 256;
constexpr int kGiveBackBatch = 32; // records a pool thread gathers before it gives them back

struct JobBlock
{
    void* storage; // the allocation (the block is aligned in it)
    JobBlock* next;
    FreelanceJob jobs[kBlockJobs];
};

constexpr size_t kBlockStorage = sizeof(JobBlock) + alignof(JobBlock);

std::atomic<RWorkerLinked*> s_givenBack{nullptr};
std::mutex s_blockLock; // the list of blocks
JobBlock* s_blocks = nullptr;
std::atomic<uint32_t> s_generation{0};

// A thread's records: its stock (adding jobs) and the batch it is giving
// back (running jobs), with the generation they belong to. The batch is an
// array, so that a finished job does not write its record (a line the
// adding thread wrote last) until the batch goes back, all at once.
struct ThreadRecords
{
    RWorkerLinked* stock;
    uint32_t generation;
    int32_t givenCount;
    RWorkerLinked* given[kGiveBackBatch];
};
thread_local ThreadRecords t_records{};

ThreadRecords& Records()
{
    ThreadRecords& r = t_records;
    const uint32_t generation = s_generation.load(std::memory_order_acquire);
    if (r.generation != generation) {
        r.stock = nullptr;
        r.givenCount = 0;
        r.generation = generation;
    }
    return r;
}

// A record from this thread's stock, or null when it and the stack of
// given-back records are empty.
FreelanceJob* StockRecord()
{
    ThreadRecords& r = Records();
    if (!r.stock && s_givenBack.load(std::memory_order_relaxed))
        r.stock = s_givenBack.exchange(nullptr, std::memory_order_acquire);
    RWorkerLinked* l = r.stock;
    if (!l)
        return nullptr;
    r.stock = l->next;
    if (r.stock)
        __builtin_prefetch(r.stock, 1); // the next add writes it: fetch it for writing now
    return new (l) FreelanceJob{};
}

// A record, making a new block of them when none is at hand (a failed
// allocation fails the caller's frame).
FreelanceJob* NewRecord()
{
    if (FreelanceJob* job = StockRecord())
        return job;
    void* storage = StdAlloc(kBlockStorage);
    const uintptr_t at = (reinterpret_cast<uintptr_t>(storage) + alignof(JobBlock) - 1)
        & ~static_cast<uintptr_t>(alignof(JobBlock) - 1);
    auto* block = new (reinterpret_cast<void*>(at)) JobBlock;
    block->storage = storage;
    {
        std::lock_guard<std::mutex> guard(s_blockLock);
        block->next = s_blocks;
        s_blocks = block;
    }
    ThreadRecords& r = Records();
    for (int i = kBlockJobs - 1; i >= 1; --i) {
        block->jobs[i].pushed.next = r.stock;
        r.stock = &block->jobs[i].pushed;
    }
    return new (&block->jobs[0]) FreelanceJob{};
}

// Gathers a finished job's record into this thread's batch; a full batch
// is linked and goes onto the stack of given-back records in one step.
void GiveBackRecord(FreelanceJob* job)
{
    ThreadRecords& r = Records();
    r.given[r.givenCount++] = &job->pushed;
    if (r.givenCount < kGiveBackBatch)
        return;
    for (int i = 0; i + 1 < kGiveBackBatch; ++i)
        r.given[i]->next = r.given[i + 1];
    RWorkerLinked* last = r.given[kGiveBackBatch - 1];
    RWorkerLinked* head = s_givenBack.load(std::memory_order_relaxed);
    do
        last->next = head;
    while (!s_givenBack.compare_exchange_weak(head, r.given[0], std::memory_order_release, std::memory_order_relaxed));
    r.givenCount = 0;
}

// At shutdown, once no job runs: every block goes.
void FreeRecords()
{
    std::lock_guard<std::mutex> guard(s_blockLock);
    s_givenBack.store(nullptr);
    s_generation.fetch_add(1, std::memory_order_release); // every stock goes
    while (JobBlock* block = s_blocks) {
        s_blocks = block->next;
        FreeHeap(block->storage, kBlockStorage);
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
