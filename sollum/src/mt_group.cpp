// mt_group.cpp -- groups of threads started and awaited together, and the
// thin lock handles over the platform layer.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mt.h>
#include <sollum/ord.h>

struct MTGroup
{
    OrdArray threads; // MTThread records
    int32_t priority; // given to threads added to the group
};

namespace {

inline MTThread* At(MTGroup* group, uint32_t i)
{
    return OrdAt<MTThread>(&group->threads, i);
}

void GroupClearArm(void* group)
{
    MTGroupClear(static_cast<MTGroup*>(group));
}

} // namespace

extern "C" {

MTGroup* MTGroupCreate(int priority)
{
    // Inside a frame of its own, so that a failed allocation answers null
    // even where no frame is open.
    return CkptInner<MTGroup*>(nullptr, [&] {
        auto* group = static_cast<MTGroup*>(StdAlloc(sizeof(MTGroup)));
        group->priority = priority;
        return group;
    });
}

int MTGroupAddThreads(MTGroup* group, MTThreadFn fn, void* argument, int n)
{
    return CkptInner(0, [&] {
        // A failure destroys every thread of the group before it passes on.
        CkptArm1(0, GroupClearArm, group);
        if (n > 0)
            OrdSetMax(&group->threads, group->threads.count + static_cast<uint32_t>(n));
        for (int i = 0; i < n; ++i) {
            MTThread* t = MTThreadCreate(fn, argument, group->priority);
            if (!OrdAppend(&group->threads, t)) {
                MTThreadDestroy(t);
                CkptRecover(ZTe_OUTOFMEMORY);
            }
        }
        return 1;
    });
}

void MTGroupRun(MTGroup* group)
{
    for (uint32_t i = 0; i < group->threads.count; ++i)
        if (!MTThreadRunning(At(group, i)))
            MTThreadRun(At(group, i));
}

void MTGroupWait(MTGroup* group)
{
    for (uint32_t i = 0; i < group->threads.count; ++i)
        MTThreadWait(At(group, i));
}

int MTGroupRunning(MTGroup* group)
{
    for (uint32_t i = 0; i < group->threads.count; ++i)
        if (MTThreadRunning(At(group, i)))
            return 1;
    return 0;
}

int MTGroupNumThreads(MTGroup* group)
{
    return static_cast<int>(group->threads.count);
}

MTThread* MTGroupGetThread(MTGroup* group, int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= group->threads.count)
        return nullptr;
    return At(group, static_cast<uint32_t>(index));
}

int MTGroupGetThreadIndex(MTGroup* group)
{
    // A thread of the group that asks runs, so it is found without asking
    // the others whether they run (which their starter may be changing).
    MTThread* self = MTSysGetThreadID();
    if (!group || !self)
        return -1;
    for (uint32_t i = 0; i < group->threads.count; ++i)
        if (At(group, i) == self)
            return static_cast<int>(i);
    return -1;
}

void MTGroupStop(MTGroup* group)
{
    for (uint32_t i = 0; i < group->threads.count; ++i)
        MTThreadStop(At(group, i));
}

void MTGroupClear(MTGroup* group)
{
    for (uint32_t i = 0; i < group->threads.count; ++i)
        MTThreadDestroy(At(group, i));
    group->threads.count = 0;
}

void MTGroupDestroy(MTGroup* group)
{
    if (!group)
        return;
    MTGroupClear(group);
    OrdFree(&group->threads);
    FreeHeap(group, sizeof(MTGroup));
}

void MTGroupWTF(void) {}

// Locks and signals ------------------------------------------------------

void* MTCreateCriticalSection(void)
{
    void* cs = nullptr;
    OPALmt_CriticalSection(&cs, OPALCS_CREATE);
    return cs;
}

void* MTCreateCriticalSectionForSure(void)
{
    return CkptInner<void*>(nullptr, [] {
        void* cs = nullptr;
        OPALmt_CriticalSection(&cs, OPALCS_CREATE);
        return cs;
    });
}

void MTEnterCS(void* cs)
{
    OPALmt_CriticalSection(&cs, OPALCS_ENTER);
}

void MTLeaveCS(void* cs)
{
    OPALmt_CriticalSection(&cs, OPALCS_LEAVE);
}

void MTDestroyCriticalSection(void* cs)
{
    if (cs)
        OPALmt_CriticalSection(&cs, OPALCS_DESTROY);
}

void* MTCreateSemaphore(int maximum, int initial)
{
    void* sem = nullptr;
    OPALmt_Semaphore(&sem, OPALSEM_CREATE, maximum, initial);
    return sem;
}

void MTSemaphoreWait(void* semaphore)
{
    OPALmt_Semaphore(&semaphore, OPALSEM_WAIT, 0, 0);
}

void MTSemaphoreSignal(void* semaphore)
{
    OPALmt_Semaphore(&semaphore, OPALSEM_RELEASE, 0, 0);
}

void MTDestroySemaphore(void* semaphore)
{
    if (semaphore)
        OPALmt_Semaphore(&semaphore, OPALSEM_CLOSE, 0, 0);
}

void* MTCreateSignal(void)
{
    void* sig = nullptr;
    OPALmt_Signal(&sig, OPALSIG_CREATE);
    return sig;
}

void MTSignalWait(void* signal)
{
    OPALmt_Signal(&signal, OPALSIG_WAIT);
}

void MTSignalSignal(void* signal)
{
    OPALmt_Signal(&signal, OPALSIG_SET);
}

void MTDestroySignal(void* signal)
{
    if (signal)
        OPALmt_Signal(&signal, OPALSIG_CLOSE);
}

} // extern "C"
