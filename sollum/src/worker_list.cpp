// worker_list.cpp -- the one-shot parallel loop over an ordered array, and
// the pool's work list object.
#include <sollum/ckpt.h>
#include <sollum/mt.h>
#include <sollum/worker.h>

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

void WorkListAttach(RWorker*) {}
void WorkListDetach(RWorker*) {}

extern "C" {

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
