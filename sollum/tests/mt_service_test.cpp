// The thread service as a plug-in sees it: "global" reached through raw table
// slots only, and objects the plug-in implements itself (a thread group's
// callee, a thread slot client, a thread job) handed to the engine.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <sollum/mt.h>
#include <sollum/worker.h>
#include <sollum/xcom.h>

#include <ztthread.h>

namespace {

// What a plug-in would carry: the GUIDs as values.
const ZtGUID kThreadService = {0x399905EEu, 0xF36A, 0x5206, {0x91, 0x66, 0x90, 0x8A, 0xB1, 0x96, 0x61, 0x6A}};
const ZtGUID kSlotClient = {0x8122BE6Bu, 0x87F4, 0x54A2, {0xAF, 0xE9, 0xB6, 0x3B, 0x94, 0xBF, 0xFE, 0xA3}};
const ZtGUID kThreadJob = {0xB746F613u, 0xE096, 0x5548, {0xBD, 0x55, 0x9C, 0xB3, 0x52, 0xF4, 0xC1, 0xF5}};

template <class Table>
const Table* T(void* ifc)
{
    return static_cast<const Table*>(static_cast<ZtEntry*>(ifc)->table);
}

int32_t Release(void* ifc)
{
    return reinterpret_cast<ZtReleaseFn>(ZT_SLOT(ifc, 2))(ifc);
}

// An object made by the plug-in: the entry first, then its own state.
struct Guest
{
    ZtEntry entry;
    const ZtGUID* guid;
    std::atomic<int> refs{1};
    std::atomic<int> calls{0};
    void* ifc() { return &entry; }
};

inline Guest* GuestOf(void* self)
{
    return reinterpret_cast<Guest*>(self);
}

ZTresult GuestQuery(void* self, const ZtGUID* guid, void** out)
{
    if (memcmp(guid, GuestOf(self)->guid, sizeof(ZtGUID)) != 0)
        return ZTe_NOINTERFACE;
    GuestOf(self)->refs++;
    *out = self;
    return ZTe_OK;
}

int32_t GuestAddRef(void* self)
{
    return ++GuestOf(self)->refs;
}

int32_t GuestRelease(void* self)
{
    return --GuestOf(self)->refs;
}

class Service : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MTStartup(), 1);
        global = XObjectAllocate("global", &application, nullptr);
        ASSERT_NE(global, nullptr);
        ASSERT_EQ(reinterpret_cast<ZtQueryFn>(ZT_SLOT(global, 0))(global, &kThreadService, &service), ZTe_OK);
        ts = T<IZtThreadServiceTable>(service);
    }
    // Also after a set-up that failed halfway (the sweeps).
    void TearDown() override
    {
        if (service)
            Release(service);
        if (global)
            XObjectRelease(global);
        MTShutdown();
    }
    int application = 0;
    void* global = nullptr;
    void* service = nullptr;
    const IZtThreadServiceTable* ts = nullptr;
};

TEST_F(Service, AnswersAsTheEngineDoes)
{
    EXPECT_EQ(ts->NumProcessors(service), MTSysNumProcessors());
    EXPECT_EQ(ts->IsMainThread(service), 1);
    int fromThread = -1;
    std::thread([&] { fromThread = ts->IsMainThread(service); }).join();
    EXPECT_EQ(fromThread, 0);
}

TEST_F(Service, MutexesAndCriticalSections)
{
    void* mutex = nullptr;
    ASSERT_EQ(ts->CreateMutex(service, &mutex), ZTe_OK);
    const auto* m = T<IZtThreadMutexTable>(mutex);
    std::atomic<int> order{0};
    m->Enter(mutex);
    std::thread other([&] {
        m->Enter(mutex);
        order = order.load() * 10 + 2;
        m->Leave(mutex);
    });
    MSSleep(10);
    order = 1;
    m->Leave(mutex);
    other.join();
    EXPECT_EQ(order.load(), 12);
    EXPECT_EQ(Release(mutex), 0);

    void* cs = nullptr;
    ASSERT_EQ(ts->CreateCriticalSection(service, &cs), ZTe_OK);
    const auto* c = T<IZtThreadMutexTable>(cs);
    c->Enter(cs);
    c->Enter(cs); // recursive
    c->Leave(cs);
    c->Leave(cs);
    EXPECT_EQ(Release(cs), 0);
}

ZTresult GuestCall(void* self)
{
    GuestOf(self)->calls++;
    return ZTe_OK;
}

struct CalleeTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Call)(void*);
} s_callee = {GuestQuery, GuestAddRef, GuestRelease, GuestCall};

TEST_F(Service, ThreadGroupsCallTheirObjects)
{
    void* group = nullptr;
    ASSERT_EQ(ts->CreateGroup(service, &group), ZTe_OK);
    const auto* g = T<IZtThreadGroupTable>(group);
    Guest callee{{&s_callee, nullptr}, &kThreadJob};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g->AddThread(group, callee.ifc()), ZTe_OK);
    EXPECT_EQ(g->Count(group), 3);
    EXPECT_EQ(callee.refs.load(), 4) << "each thread holds the object";
    EXPECT_EQ(g->IsDone(group), 1);
    EXPECT_EQ(g->Run(group), ZTe_OK);
    EXPECT_EQ(g->Wait(group), ZTe_OK);
    EXPECT_EQ(g->IsDone(group), 1);
    EXPECT_EQ(callee.calls.load(), 3);
    EXPECT_EQ(g->Stop(group), ZTe_OK);
    EXPECT_EQ(g->Clear(group), ZTe_OK);
    EXPECT_EQ(g->Count(group), 0);
    EXPECT_EQ(callee.refs.load(), 1);
    g->AddThread(group, callee.ifc());
    EXPECT_EQ(Release(group), 0);
    EXPECT_EQ(callee.refs.load(), 1) << "the last release lets go of it";
}

// A thread slot client: makes numbered values and records the freed ones.
struct Client
{
    Guest guest;
    std::atomic<intptr_t> next{1};
    std::mutex lock{};
    std::vector<intptr_t> freed{};
};

ZTresult ClientMake(void* self, void** out)
{
    auto* c = reinterpret_cast<Client*>(self);
    *out = reinterpret_cast<void*>(c->next++);
    return ZTe_OK;
}

ZTresult ClientFree(void* self, void* value)
{
    auto* c = reinterpret_cast<Client*>(self);
    std::lock_guard<std::mutex> guard(c->lock);
    c->freed.push_back(reinterpret_cast<intptr_t>(value));
    return ZTe_OK;
}

IZtThreadSlotClientTable s_client = {GuestQuery, GuestAddRef, GuestRelease, ClientMake, ClientFree};

TEST_F(Service, ThreadSlotsMakeValuesThroughTheirClient)
{
    Client client{{{&s_client, nullptr}, &kSlotClient}};
    void* slot = nullptr;
    // A test stopped early (the sweeps) lets its slot go before the client.
    struct ReleaseOnExit
    {
        void*& slot;
        ~ReleaseOnExit()
        {
            if (slot && ::testing::Test::HasFatalFailure())
                Release(slot);
        }
    } releaseOnExit{slot};
    ASSERT_EQ(ts->CreateSlot(service, 0, client.guest.ifc(), &slot), ZTe_OK);
    EXPECT_EQ(client.guest.refs.load(), 2) << "the slot holds its client";
    const auto* s = T<IZtThreadSlotTable>(slot);
    void* mine = nullptr;
    ASSERT_EQ(s->Get(slot, &mine), ZTe_OK);
    EXPECT_EQ(reinterpret_cast<intptr_t>(mine), 1);
    void* again = nullptr;
    s->Get(slot, &again);
    EXPECT_EQ(again, mine);

    void* theirs = nullptr;
    void* io[2] = {slot, nullptr};
    MTThread* t = MTThreadCreate(
        [](MTThread*, void* arg) -> int32_t {
            auto** io = static_cast<void**>(arg);
            return T<IZtThreadSlotTable>(io[0])->Get(io[0], &io[1]);
        },
        io, MT_PRIORITY_NORMAL);
    ASSERT_NE(t, nullptr);
    MTThreadRun(t);
    EXPECT_EQ(MTThreadWait(t), ZTe_OK);
    MTThreadDestroy(t);
    theirs = io[1];
    EXPECT_EQ(reinterpret_cast<intptr_t>(theirs), 2);
    EXPECT_EQ(client.freed, (std::vector<intptr_t>{2})) << "freed when its thread ended";

    s->Clear(slot); // a plain value is dropped without the client
    EXPECT_EQ(client.freed.size(), 1u);
    s->Get(slot, &mine);
    EXPECT_EQ(reinterpret_cast<intptr_t>(mine), 3);
    EXPECT_EQ(Release(std::exchange(slot, nullptr)), 0);
    EXPECT_EQ(client.freed, (std::vector<intptr_t>{2, 3}));
    EXPECT_EQ(client.guest.refs.load(), 1);

    // A block slot needs no client.
    ASSERT_EQ(ts->CreateSlot(service, 32, nullptr, &slot), ZTe_OK);
    void* block = nullptr;
    T<IZtThreadSlotTable>(slot)->Get(slot, &block);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<char*>(block)[31], 0);
    EXPECT_EQ(Release(std::exchange(slot, nullptr)), 0);
}

TEST_F(Service, NoSlotLeftIsAFailure)
{
    std::vector<MTSlot*> taken;
    while (MTSlot* s = MTSlotCreate(0, nullptr, nullptr))
        taken.push_back(s);
    Client client{{{&s_client, nullptr}, &kSlotClient}};
    void* slot = reinterpret_cast<void*>(1);
    EXPECT_EQ(ts->CreateSlot(service, 0, client.guest.ifc(), &slot), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(slot, reinterpret_cast<void*>(1)) << "no object is handed out";
    EXPECT_EQ(client.guest.refs.load(), 1) << "the client is let go again";
    for (MTSlot* s : taken)
        MTSlotDestroy(s);
}

// A thread job: every per-thread job does pieces of `stepsPerPiece` steps;
// the job hands out pieces until `pieces` are done.
struct Job
{
    Guest guest;
    int stepsPerPiece;
    int pieces;
    int failAtSpawn = -1;
    std::atomic<int> spawned{0};
    std::atomic<int> steps{0};
    int given = 0; // under the job's mutex
    int done = 0;  // under the job's mutex
    std::mutex lock{};
    std::vector<Guest*> perThread{};
    std::atomic<int> concurrentDone{0};
    std::atomic<int> overlap{0};
};

struct Piece
{
    Guest guest;
    Job* job;
    int left;
};

ZTresult PieceStep(void* self)
{
    auto* p = reinterpret_cast<Piece*>(self);
    p->job->steps++;
    return --p->left == 0 ? 1 : ZTe_OK;
}

ZTresult JobSpawn(void* self, void** out);

ZTresult JobPieceDone(void* self, void* perThread, int)
{
    auto* j = reinterpret_cast<Job*>(self);
    if (j->concurrentDone.fetch_add(1) != 0)
        j->overlap++;
    j->done++;
    ZTresult r = 1;
    if (j->given < j->pieces) {
        j->given++;
        reinterpret_cast<Piece*>(perThread)->left = j->stepsPerPiece;
        r = ZTe_OK;
    }
    j->concurrentDone--;
    return r;
}

IZtThreadJobTable s_job = {GuestQuery, GuestAddRef, GuestRelease, nullptr, JobSpawn, JobPieceDone};
IZtThreadJobTable s_piece = {GuestQuery, GuestAddRef, GuestRelease, PieceStep, nullptr, nullptr};

ZTresult JobSpawn(void* self, void** out)
{
    auto* j = reinterpret_cast<Job*>(self);
    if (j->spawned.load() == j->failAtSpawn)
        return ZTe_ABORT;
    j->spawned++;
    auto* p = new Piece{{{&s_piece, nullptr}, &kThreadJob}, j, 0};
    std::lock_guard<std::mutex> guard(j->lock);
    if (j->given < j->pieces) {
        j->given++;
        p->left = j->stepsPerPiece;
    } else {
        p->left = 1; // nothing to do: reports done at once
    }
    j->perThread.push_back(&p->guest);
    *out = p->guest.ifc();
    return ZTe_OK;
}

void FreePieces(Job& j)
{
    for (Guest* g : j.perThread)
        delete reinterpret_cast<Piece*>(g);
}

TEST_F(Service, ThreadJobsRunOnEveryProcessorUntilNoWorkIsLeft)
{
    Job job{{{&s_job, nullptr}, &kThreadJob}, 3, 20};
    ASSERT_EQ(ts->ProcessJob(service, job.guest.ifc()), ZTe_OK);
    const int n = MTSysNumProcessors();
    EXPECT_EQ(job.spawned.load(), n);
    EXPECT_EQ(job.given, 20);
    EXPECT_EQ(job.overlap.load(), 0) << "piece reports are serialised";
    const int idle = n > 20 ? n - 20 : 0; // threads that found nothing to do
    EXPECT_EQ(job.steps.load(), 20 * 3 + idle);
    for (Guest* g : job.perThread)
        EXPECT_EQ(g->refs.load(), 0) << "every per-thread job is released";
    FreePieces(job);

    Job failing{{{&s_job, nullptr}, &kThreadJob}, 1, 4};
    failing.failAtSpawn = n > 1 ? 1 : 0;
    EXPECT_EQ(ts->ProcessJob(service, failing.guest.ifc()), ZTe_ABORT);
    EXPECT_EQ(failing.steps.load(), 0) << "nothing ran";
    for (Guest* g : failing.perThread)
        EXPECT_EQ(g->refs.load(), 0);
    FreePieces(failing);
}

void Nothing(RWorker*, void*, void**, void*) {}

TEST_F(Service, WorkListObjectsShowThePoolsItems)
{
    RWorker* w = RWorkerCreate(nullptr, Nothing, nullptr);
    ASSERT_NE(w, nullptr);
    void* list = RWorkerBatchGetWorkList(w);
    ASSERT_NE(list, nullptr);
    const auto* l = T<IZtWorkListTable>(list);
    EXPECT_EQ(l->HasWork(list), 0);
    RWorkerAddWork(w, reinterpret_cast<void*>(5));
    RWorkerAddWork(w, reinterpret_cast<void*>(6));
    EXPECT_EQ(WorkListGetArray(list)->count, 2u);
    EXPECT_EQ(l->HasWork(list), 1);
    EXPECT_EQ(l->Next(list), reinterpret_cast<void*>(6));
    EXPECT_EQ(l->Reserved(list), ZTe_NOTIMPL);
    EXPECT_EQ(l->Clear(list), ZTe_OK);
    EXPECT_EQ(l->HasWork(list), 0);
    RWorkerBatchAddWorkBegin(w);
    OrdAppend(WorkListGetArray(RWorkerBatchGetWorkList(w)), reinterpret_cast<void*>(7));
    RWorkerBatchAddWorkEnd(w);
    EXPECT_EQ(l->Next(list), reinterpret_cast<void*>(7));
    RWorkerDestroy(w);
}

} // namespace
