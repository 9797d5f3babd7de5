// mt_service.cpp -- the thread layer's objects: the threadservice interface
// of "global", mutex, critical section, thread group and thread slot
// objects, and thread jobs run on every processor.
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include <ztthread.h>

#include "mt_internal.h"

namespace {

const ZtGUID* s_guidService;
const ZtGUID* s_guidMutex;
const ZtGUID* s_guidGroup;
const ZtGUID* s_guidSlot;
const ZtGUID* s_guidClient;
const ZtGUID* s_guidWorkList;

// Data of a "threadgroup" object: the group, and the objects its threads
// call, each held by one reference until the threads are cleared.
struct GroupObject
{
    MTGroup* group;
    OrdArray held;
};

// Data of a "threadslot" object.
struct SlotObject
{
    MTSlot* slot;
    void* client; // its slot client interface, or null
};

inline const IZtThreadSlotClientTable* ClientTable(void* client)
{
    return static_cast<const IZtThreadSlotClientTable*>(static_cast<ZtEntry*>(client)->table);
}

inline const IZtThreadJobTable* JobTable(void* job)
{
    return static_cast<const IZtThreadJobTable*>(static_cast<ZtEntry*>(job)->table);
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

// Reference callbacks: act on the last release only.
void MutexRef(void* data, int flag)
{
    if (!flag)
        MTDestroySemaphore(data);
}

void SectionRef(void* data, int flag)
{
    if (!flag)
        MTDestroyCriticalSection(data);
}

void ClearGroupObject(GroupObject* g)
{
    MTGroupClear(g->group);
    for (uint32_t i = 0; i < g->held.count; ++i)
        XObjectRelease(g->held.items[i]);
    g->held.count = 0;
}

void GroupRef(void* data, int flag)
{
    if (flag)
        return;
    auto* g = static_cast<GroupObject*>(data);
    ClearGroupObject(g);
    MTGroupDestroy(g->group);
    OrdFree(&g->held);
    FreeHeap(g, sizeof(GroupObject));
}

void SlotRef(void* data, int flag)
{
    if (flag)
        return;
    auto* s = static_cast<SlotObject*>(data);
    MTSlotDestroy(s->slot);
    if (s->client)
        XObjectRelease(s->client);
    FreeHeap(s, sizeof(SlotObject));
}

// A slot value is freed through the client's slot 4.
void SlotFree(void* value, void* user)
{
    auto* s = static_cast<SlotObject*>(user);
    if (s->client)
        ClientTable(s->client)->Free(s->client, value);
}

// threadmutex ------------------------------------------------------------

ZTresult MutexEnter(void* self)
{
    MTSemaphoreWait(XObjectPtr(self));
    return ZTe_OK;
}

ZTresult MutexLeave(void* self)
{
    MTSemaphoreSignal(XObjectPtr(self));
    return ZTe_OK;
}

ZTresult SectionEnter(void* self)
{
    MTEnterCS(XObjectPtr(self));
    return ZTe_OK;
}

ZTresult SectionLeave(void* self)
{
    MTLeaveCS(XObjectPtr(self));
    return ZTe_OK;
}

IZtThreadMutexTable s_mutexTable = {nullptr, nullptr, nullptr, MutexEnter, MutexLeave};
IZtThreadMutexTable s_sectionTable = {nullptr, nullptr, nullptr, SectionEnter, SectionLeave};

// threadgroup ------------------------------------------------------------

inline GroupObject* GroupOf(void* self)
{
    return static_cast<GroupObject*>(XObjectPtr(self));
}

int32_t CallObject(MTThread*, void* object)
{
    reinterpret_cast<ZTresult (*)(void*)>(ZT_SLOT(object, 3))(object);
    return 1;
}

ZTresult GroupAddThread(void* self, void* object) noexcept
{
    return CkptBoundary([&] {
        GroupObject* g = GroupOf(self);
        XObjectAddRef(object);
        if (!OrdAppend(&g->held, object)) {
            XObjectRelease(object);
            CkptRecover(ZTe_OUTOFMEMORY);
        }
        MTGroupAddThreads(g->group, CallObject, object, 1);
        return ZTe_OK;
    });
}

int GroupCount(void* self)
{
    return MTGroupNumThreads(GroupOf(self)->group);
}

ZTresult GroupClear(void* self)
{
    ClearGroupObject(GroupOf(self));
    return ZTe_OK;
}

ZTresult GroupRun(void* self) noexcept
{
    return CkptBoundary([&] { MTGroupRun(GroupOf(self)->group); });
}

ZTresult GroupWait(void* self)
{
    MTGroupWait(GroupOf(self)->group);
    return ZTe_OK;
}

int GroupIsDone(void* self)
{
    return MTGroupRunning(GroupOf(self)->group) ? 0 : 1;
}

ZTresult GroupStop(void* self)
{
    MTGroupStop(GroupOf(self)->group);
    return ZTe_OK;
}

IZtThreadGroupTable s_groupTable = {nullptr,    nullptr,  nullptr,   GroupAddThread, GroupCount,
                                    GroupClear, GroupRun, GroupWait, GroupIsDone,    GroupStop};

// thread slots -----------------------------------------------------------

inline SlotObject* SlotOf(void* self)
{
    return static_cast<SlotObject*>(XObjectPtr(self));
}

ZTresult SlotSet(void* self, void* value)
{
    MTSlotSet(SlotOf(self)->slot, value);
    return ZTe_OK;
}

ZTresult SlotGet(void* self, void** out) noexcept
{
    return CkptBoundary([&] {
        SlotObject* s = SlotOf(self);
        void* value = MTSlotGet(s->slot);
        if (!value && s->client) {
            CkptMethod(ClientTable(s->client)->Make(s->client, &value));
            MTSlotSet(s->slot, value);
        }
        *out = value;
        return ZTe_OK;
    });
}

ZTresult SlotClear(void* self)
{
    // A plain value is dropped without its free function; a block is freed.
    MTSlotSet(SlotOf(self)->slot, nullptr);
    return ZTe_OK;
}

IZtThreadSlotTable s_slotTable = {nullptr, nullptr, nullptr, SlotSet, SlotGet, SlotClear};

// thread jobs ------------------------------------------------------------

struct JobContext
{
    void* job;
    void* perThread;
    void* mutex;
};

struct JobRun
{
    int n;
    JobContext* contexts;
};

int32_t JobThread(MTThread*, void* argument)
{
    auto* c = static_cast<JobContext*>(argument);
    while (!MTThreadStopRequested()) {
        const ZTresult step = JobTable(c->perThread)->Step(c->perThread);
        if (ZT_FAILED(step))
            return 0;
        if (step != 1)
            continue;
        MTSemaphoreWait(c->mutex);
        const ZTresult more = JobTable(c->job)->PieceDone(c->job, c->perThread, 0);
        MTSemaphoreSignal(c->mutex);
        if (ZT_FAILED(more) || more == 1)
            return 1;
    }
    return 0;
}

void FreeJobRun(void* raw)
{
    auto* r = static_cast<JobRun*>(raw);
    for (int i = 0; i < r->n; ++i)
        if (r->contexts[i].perThread)
            XObjectRelease(r->contexts[i].perThread);
    FreeHeap(r->contexts, static_cast<size_t>(r->n) * sizeof(JobContext));
}

void GroupDestroyArm(void* group)
{
    MTGroupDestroy(static_cast<MTGroup*>(group));
}

void SemaphoreDestroyArm(void* semaphore)
{
    MTDestroySemaphore(semaphore);
}

// threadservice ----------------------------------------------------------

ZTresult ServiceCreateMutex(void*, void** out) noexcept
{
    return CkptBoundary([&] {
        void* sem = MTCreateSemaphore(1, 1);
        CkptArm1(0, SemaphoreDestroyArm, sem);
        *out = XObjectAllocate("threadmutex", sem, s_guidMutex);
        return ZTe_OK;
    });
}

ZTresult ServiceCreateSection(void*, void** out) noexcept
{
    return CkptBoundary([&] {
        void* cs = MTCreateCriticalSectionForSure();
        CkptArm1(
            0, [](void* cs) { MTDestroyCriticalSection(cs); }, cs);
        *out = XObjectAllocate("criticalsection", cs, s_guidMutex);
        return ZTe_OK;
    });
}

ZTresult ServiceCreateGroup(void*, void** out) noexcept
{
    return CkptBoundary([&] {
        auto* g = static_cast<GroupObject*>(StdAlloc(sizeof(GroupObject)));
        CkptArm2PS(0, StdFreeArm, g, sizeof(GroupObject));
        g->group = MTGroupCreate(MT_PRIORITY_NORMAL);
        CkptArm1(0, GroupDestroyArm, g->group);
        *out = XObjectAllocate("threadgroup", g, s_guidGroup);
        return ZTe_OK;
    });
}

int ServiceNumProcessors(void*)
{
    return MTSysNumProcessors();
}

int ServiceIsMainThread(void*)
{
    return MTSysMainThread();
}

ZTresult ServiceCreateSlot(void*, uint32_t size, void* client, void** out) noexcept
{
    return CkptBoundary([&] {
        auto* s = static_cast<SlotObject*>(StdAlloc(sizeof(SlotObject)));
        CkptArm2PS(0, StdFreeArm, s, sizeof(SlotObject));
        if (size == 0 && client) {
            s->client = XObjectQuery(client, s_guidClient);
            if (s->client)
                CkptArm1(0, ReleaseArm, s->client);
        }
        s->slot = MTSlotCreate(size, SlotFree, s);
        if (!s->slot)
            CkptRecover(ZTe_OUTOFBOUNDS); // all 64 slots are in use
        CkptArm1(
            0, [](void* slot) { MTSlotDestroy(static_cast<MTSlot*>(slot)); }, s->slot);
        *out = XObjectAllocate("threadslot", s, s_guidSlot);
        return ZTe_OK;
    });
}

ZTresult ServiceProcessJob(void*, void* job) noexcept
{
    // Outside the frame's body: the frame's end-actions use it after the body returned.
    JobRun run{MTSysNumProcessors(), nullptr};
    return CkptBoundary([&] {
        void* mutex = MTCreateSemaphore(1, 1);
        CkptArm1(1, SemaphoreDestroyArm, mutex);
        run.contexts = static_cast<JobContext*>(StdAlloc(static_cast<size_t>(run.n) * sizeof(JobContext)));
        CkptArm1(1, FreeJobRun, &run);
        for (int i = 0; i < run.n; ++i) {
            run.contexts[i].job = job;
            run.contexts[i].mutex = mutex;
            CkptMethod(JobTable(job)->Spawn(job, &run.contexts[i].perThread));
        }
        // The threads go first when the frame ends, before what they use.
        MTGroup* group = MTGroupCreate(MT_PRIORITY_NORMAL);
        CkptArm1(1, GroupDestroyArm, group);
        for (int i = 0; i < run.n; ++i)
            MTGroupAddThreads(group, JobThread, &run.contexts[i], 1);
        MTGroupRun(group);
        MTGroupWait(group);
        return ZTe_OK;
    });
}

IZtThreadServiceTable s_serviceTable = {nullptr,
                                        nullptr,
                                        nullptr,
                                        ServiceCreateMutex,
                                        ServiceCreateSection,
                                        ServiceCreateGroup,
                                        ServiceNumProcessors,
                                        ServiceIsMainThread,
                                        ServiceCreateSlot,
                                        ServiceProcessJob};

const ZtGUID* Alias(const char* name, const char* text)
{
    const ZtGUID* guid = name ? GUIDSetAlias(name, text) : GUIDLookup(text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

} // namespace

void MTServiceStart()
{
    s_guidService = Alias("threadservice", ZT_GUID_THREADSERVICE);
    s_guidMutex = Alias("threadmutex", ZT_GUID_THREADMUTEX);
    s_guidGroup = Alias("threadgroup", ZT_GUID_THREADGROUP);
    s_guidWorkList = Alias("worklist", ZT_GUID_WORKLIST);
    Alias("threadjob", ZT_GUID_THREADJOB);
    s_guidSlot = Alias(nullptr, ZT_GUID_THREADSLOT);
    s_guidClient = Alias(nullptr, ZT_GUID_THREADSLOTCLIENT);

    XCOMAddInterface("global", s_guidService, &s_serviceTable);
    XCOMDefineObject("threadmutex", MutexRef);
    XCOMAddInterface("threadmutex", s_guidMutex, &s_mutexTable);
    XCOMDefineObject("criticalsection", SectionRef);
    XCOMAddInterface("criticalsection", s_guidMutex, &s_sectionTable);
    XCOMDefineObject("threadgroup", GroupRef);
    XCOMAddInterface("threadgroup", s_guidGroup, &s_groupTable);
    XCOMDefineObject("threadslot", SlotRef);
    XCOMAddInterface("threadslot", s_guidSlot, &s_slotTable);
    WorkListDefine(s_guidWorkList);
}
