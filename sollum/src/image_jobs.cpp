// image_jobs.cpp -- jobs of the image library over worker threads
// (painting and convolution). The pool opens no frame around a work item,
// so each job gets its own here; failures never cross threads: the first
// one is kept and raised by the caller once every job has ended.
#include <atomic>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/worker.h>

#include "image_internal.h"

namespace {

struct JobRun
{
    ImageJobFn fn;
    void* context;
    std::atomic<ZTresult> failure;
};

struct JobItem
{
    JobRun* run;
    int index;
};

void RunOne(JobRun* run, int index)
{
    const ZTresult code = CkptBoundary([&] { run->fn(run->context, index); });
    if (ZT_FAILED(code)) {
        ZTresult none = ZTe_OK;
        run->failure.compare_exchange_strong(none, code);
    }
}

// A run that failed before its threads took every item leaves none behind.
void ClearItems(void* pool)
{
    WorkListGetArray(RWorkerBatchGetWorkList(static_cast<RWorker*>(pool)))->count = 0;
}

void PoolWork(RWorker*, void* item, void**, void*)
{
    auto* it = static_cast<JobItem*>(item);
    RunOne(it->run, it->index);
}

} // namespace

RWorker* ImageJobPoolCreate(void)
{
    return RWorkerCreate(nullptr, PoolWork, nullptr);
}

void ImageRunJobs(RWorker* pool, int threads, int count, ImageJobFn fn, void* context)
{
    if (count <= 0)
        return;
    JobRun run{fn, context, {ZTe_OK}};
    if (!pool || threads <= 1) {
        for (int i = 0; i < count; ++i)
            RunOne(&run, i);
    } else {
        CkptInnerVoid([&] {
            const size_t bytes = static_cast<size_t>(count) * sizeof(JobItem);
            auto* items = static_cast<JobItem*>(StdAlloc(bytes));
            CkptArm2PS(1, StdFreeArm, items, bytes);
            CkptArm1(0, ClearItems, pool);
            // Room first, so that adding the items cannot fail half way.
            OrdSetMax(WorkListGetArray(RWorkerBatchGetWorkList(pool)), static_cast<uint32_t>(count));
            RWorkerBatchAddWorkBegin(pool);
            for (int i = 0; i < count; ++i) {
                items[i] = JobItem{&run, i};
                RWorkerBatchAddWork(pool, &items[i]);
            }
            RWorkerBatchAddWorkEnd(pool);
            RWorkerProcessWork(pool, threads);
        });
    }
    const ZTresult failure = run.failure.load();
    if (ZT_FAILED(failure))
        CkptRecover(failure);
}
