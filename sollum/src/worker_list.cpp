// worker_list.cpp -- the one-shot parallel loop over an ordered array, and
// the pool's work list object.
#include <sollum/ckpt.h>
#include <sollum/mt.h>
#include <sollum/worker.h>
#include <sollum/xcom.h>

#include <ztthread.h>

#include "mt_internal.h"
#include "worker_internal.h"

namespace {

struct LoopContext
{
    MTWorklistFn fn;
    OrdArray* array;
    int n;
    void* user;
    MTGroup* group;
};

int32_t LoopThread(MTThread*, void* argument)
{
    auto* c = static_cast<LoopContext*>(argument);
    const int i = MTGroupGetThreadIndex(c->group);
    if (i < 0)
        return 0;
    // The count is read afresh for every item.
    for (uint32_t k = static_cast<uint32_t>(i); k < c->array->count; k += static_cast<uint32_t>(c->n))
        c->fn(c->array->items[k], c->user);
    return 1;
}

void GroupDestroyArm(void* group)
{
    MTGroupDestroy(static_cast<MTGroup*>(group));
}

} // namespace

namespace {

const ZtGUID* s_guidWorkList;

inline OrdArray* ArrayOf(void* self)
{
    return static_cast<OrdArray*>(XObjectPtr(self));
}

// The last release frees the array's storage.
void WorkListRef(void* data, int flag)
{
    if (!flag)
        OrdFree(static_cast<OrdArray*>(data));
}

int WorkListHasWork(void* self)
{
    return ArrayOf(self)->count ? 1 : 0;
}

void* WorkListNext(void* self)
{
    return OrdPop(ArrayOf(self));
}

ZTresult WorkListReserved(void*)
{
    return ZTe_NOTIMPL;
}

ZTresult WorkListClear(void* self)
{
    ArrayOf(self)->count = 0;
    return ZTe_OK;
}

IZtWorkListTable s_workListTable = {nullptr,      nullptr,          nullptr,      WorkListHasWork,
                                    WorkListNext, WorkListReserved, WorkListClear};

} // namespace

void WorkListDefine(const ZtGUID* guid)
{
    s_guidWorkList = guid;
    XCOMDefineObject("worklist.array", WorkListRef);
    XCOMAddInterface("worklist.array", guid, &s_workListTable);
}

// The object's data is the pool record, whose first field is the array.
void WorkListAttach(RWorker* worker)
{
    worker->worklist = XObjectAllocate("worklist.array", worker, s_guidWorkList);
}

void WorkListDetach(RWorker* worker)
{
    if (worker->worklist)
        XObjectRelease(worker->worklist);
    worker->worklist = nullptr;
}

extern "C" {

void* RWorkerBatchGetWorkList(RWorker* worker)
{
    return worker->worklist;
}

OrdArray* WorkListGetArray(void* worklist)
{
    return ArrayOf(worklist);
}

void RWorkerSetWorkList(RWorker* worker, void* worklist)
{
    MTSemaphoreWait(worker->listMutex);
    if (worklist)
        XObjectAddRef(worklist);
    void* old = worker->worklist;
    worker->worklist = worklist;
    RWorkerTakeIncoming(worker);
    worker->items.count = 0;
    // Items the threads claimed and have not started go with the list.
    for (int32_t t = 0; worker->claims && t < worker->threadCount; ++t)
        worker->claims[t].left.store(0, std::memory_order_relaxed);
    if (old)
        XObjectRelease(old); // the pool held one reference to it
    MTSemaphoreSignal(worker->listMutex);
}

void MTProcessWorklist(MTWorklistFn fn, OrdArray* array, int threads, void* user)
{
    CkptInnerVoid([&] {
        int n = threads <= 0 ? MTSysNumProcessors() + threads : threads;
        if (n < 1)
            n = 1;
        LoopContext c{fn, array, n, user, nullptr};
        c.group = MTGroupCreate(MT_PRIORITY_HIGH);
        CkptArm1(1, GroupDestroyArm, c.group);
        MTGroupAddThreads(c.group, LoopThread, &c, n);
        MTGroupRun(c.group);
        MTGroupWait(c.group);
    });
}

} // extern "C"
