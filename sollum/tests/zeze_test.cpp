// The platform layer: threads, locks, clocks, checkpoint storage and the
// crash handler.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/mt.h>
#include <sollum/zeze.h>

#include "capture.h"

namespace {

struct Probe
{
    std::atomic<int> go{0};
    std::atomic<int> isCurrent{-1};
    std::atomic<int> isMain{-1};
    std::atomic<int> level{-2};
    MTThread* self = nullptr;
};

int32_t ProbeThread(MTThread*, void* arg)
{
    auto* p = static_cast<Probe*>(arg);
    p->isMain = MTSysMainThread();
    p->level = CkptLevel(); // the thread has its own checkpoint stack
    while (!p->go.load())
        MSSleep(1);
    return 17;
}

TEST(Zeze, ThreadsStartWaitAndAnswerIdentity)
{
    Probe p;
    MTThread* t = MTThreadCreate(ProbeThread, &p, MT_PRIORITY_NORMAL);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(MTThreadRunning(t), 0);
    EXPECT_EQ(MTThreadRun(t), 0);
    EXPECT_EQ(MTThreadRunning(t), 1);
    EXPECT_EQ(MTThreadRun(t), 1) << "starting a running thread does nothing";
    p.go = 1;
    EXPECT_EQ(MTThreadWait(t), 17);
    EXPECT_EQ(MTThreadRunning(t), 0);
    EXPECT_EQ(p.isMain.load(), 0);
    EXPECT_EQ(p.level.load(), 0) << "its own stack, with the thread's boundary frame open";
    EXPECT_EQ(MTSysMainThread(), 1);
    EXPECT_NE(MTSysThreadId(), 0u);
    // A finished thread can run again.
    p.go = 1;
    EXPECT_EQ(MTThreadRun(t), 0);
    EXPECT_EQ(MTThreadWait(t), 17);
    MTThreadDestroy(t);
}

TEST(Zeze, PlatformRecordOperations)
{
    ZezeThread* plain = OPALmt_AllocThread(nullptr, 1);
    EXPECT_EQ(plain->priority, 0);
    EXPECT_EQ(OPALmt_ThreadOp(plain, OPALMT_RUNNING), 0);
    EXPECT_EQ(OPALmt_ThreadOp(plain, OPALMT_IS_CURRENT), 0);
    EXPECT_EQ(OPALmt_ThreadOp(plain, OPALMT_WAIT), 0) << "nothing to wait for";
    EXPECT_EQ(OPALmt_ThreadOp(plain, 99), 0);
    OPALmt_FreeThread(plain);
    ZezeThread* low = OPALmt_AllocThread(nullptr, 0);
    ZezeThread* high = OPALmt_AllocThread(nullptr, 2);
    EXPECT_EQ(low->priority, -1);
    EXPECT_EQ(high->priority, 2);
    OPALmt_FreeThread(low);
    OPALmt_FreeThread(high);
    EXPECT_EQ(static_cast<uint32_t>(OPALmt_ThreadOp(nullptr, OPALMT_CURRENT_ID)), MTSysThreadId());
}

TEST(Zeze, TerminateAsksTheThreadToStop)
{
    MTThread* t = MTThreadCreate(
        [](MTThread*, void*) -> int32_t {
            while (!OPALmt_ThreadOp(nullptr, OPALMT_STOP_REQUESTED))
                MSSleep(1);
            return 5;
        },
        nullptr, MT_PRIORITY_NORMAL);
    ASSERT_MADE(t);
    MTThreadRun(t);
    EXPECT_EQ(OPALmt_ThreadOp(nullptr, OPALMT_STOP_REQUESTED), 0);
    MTThreadDestroy(t); // terminates: the thread sees the request and ends
}

TEST(Zeze, ThreadThatOverstaysIsLeftToEndByItself)
{
    static std::atomic<int> started{0};
    static std::atomic<int> release{0};
    static std::atomic<int> ended{0};
    DebugCapture cap;
    const int level = DBlevel();
    DBenable(1);
    const uint32_t grace = ZEZE_ThreadStopGrace(20);
    MTThread* t = MTThreadCreate(
        [](MTThread*, void*) -> int32_t {
            started = 1;
            while (!release.load())
                MSSleep(1);
            ended = 1;
            return 0;
        },
        nullptr, MT_PRIORITY_NORMAL);
    if (!t) {
        ZEZE_ThreadStopGrace(grace);
        DBenable(level);
    }
    ASSERT_MADE(t);
    MTThreadRun(t);
    while (!started.load()) // a thread let go before it starts never runs its function
        MSSleep(1);
    MTThreadDestroy(t); // the thread ignores the request: it is let go
    ZEZE_ThreadStopGrace(grace);
    DBenable(level);
    EXPECT_NE(cap.str().find("did not stop; left to end by itself"), std::string::npos);
    EXPECT_EQ(ended.load(), 0);
    release = 1; // it ends later, touching nothing that was freed
    for (int i = 0; i < 20000 && !ended.load(); ++i)
        MSSleep(1);
    EXPECT_EQ(ended.load(), 1);
    MSSleep(5);
}

TEST(Zeze, CriticalSectionsAreRecursive)
{
    void* cs = nullptr;
    OPALmt_CriticalSection(&cs, OPALCS_CREATE);
    ASSERT_NE(cs, nullptr);
    OPALmt_CriticalSection(&cs, OPALCS_ENTER);
    OPALmt_CriticalSection(&cs, OPALCS_ENTER);
    std::atomic<int> entered{0};
    std::thread other([&] {
        OPALmt_CriticalSection(&cs, OPALCS_ENTER);
        entered = 1;
        OPALmt_CriticalSection(&cs, OPALCS_LEAVE);
    });
    MSSleep(20);
    OPALmt_CriticalSection(&cs, OPALCS_LEAVE);
    MSSleep(20);
    EXPECT_EQ(entered.load(), 0) << "still held once";
    OPALmt_CriticalSection(&cs, OPALCS_LEAVE);
    other.join();
    EXPECT_EQ(entered.load(), 1);
    OPALmt_CriticalSection(&cs, OPALCS_DESTROY);
    EXPECT_EQ(cs, nullptr);
    // The two process-wide locks need no handle.
    OPALmt_CriticalSection(nullptr, OPALCS_ENTER_THREADLIST);
    OPALmt_CriticalSection(nullptr, OPALCS_ENTER_THREADLIST);
    OPALmt_CriticalSection(nullptr, OPALCS_LEAVE_THREADLIST);
    OPALmt_CriticalSection(nullptr, OPALCS_LEAVE_THREADLIST);
    OPALmt_CriticalSection(nullptr, OPALCS_ENTER_KILL);
    OPALmt_CriticalSection(nullptr, OPALCS_LEAVE_KILL);
}

TEST(Zeze, SemaphoresRespectTheirMaximum)
{
    void* sem = nullptr;
    OPALmt_Semaphore(&sem, OPALSEM_CREATE, 2, 1);
    ASSERT_NE(sem, nullptr);
    EXPECT_EQ(OPALmt_Semaphore(&sem, OPALSEM_RELEASE, 0, 0), 1); // 2
    EXPECT_EQ(OPALmt_Semaphore(&sem, OPALSEM_RELEASE, 0, 0), 0); // past the maximum: refused
    OPALmt_Semaphore(&sem, OPALSEM_WAIT, 0, 0);
    OPALmt_Semaphore(&sem, OPALSEM_WAIT, 0, 0); // count 0 now
    std::atomic<int> through{0};
    std::thread waiter([&] {
        OPALmt_Semaphore(&sem, OPALSEM_WAIT, 0, 0);
        through = 1;
    });
    MSSleep(20);
    EXPECT_EQ(through.load(), 0);
    OPALmt_Semaphore(&sem, OPALSEM_RELEASE, 0, 0);
    waiter.join();
    EXPECT_EQ(through.load(), 1);
    OPALmt_Semaphore(&sem, OPALSEM_CLOSE, 0, 0);
    EXPECT_EQ(sem, nullptr);
    // Creation with impossible counts fails the frame.
    EXPECT_EQ(CkptBoundary([] {
                  void* bad = nullptr;
                  OPALmt_Semaphore(&bad, OPALSEM_CREATE, 1, 2);
                  return ZTe_OK;
              }),
              ZTe_FAILED);
}

TEST(Zeze, SignalsResetAfterReleasingOneWaiter)
{
    void* sig = nullptr;
    OPALmt_Signal(&sig, OPALSIG_CREATE);
    OPALmt_Signal(&sig, OPALSIG_SET);
    OPALmt_Signal(&sig, OPALSIG_SET);  // still one set
    OPALmt_Signal(&sig, OPALSIG_WAIT); // passes and resets
    std::atomic<int> through{0};
    std::thread waiter([&] {
        OPALmt_Signal(&sig, OPALSIG_WAIT);
        through = 1;
    });
    MSSleep(20);
    EXPECT_EQ(through.load(), 0) << "the signal reset itself";
    OPALmt_Signal(&sig, OPALSIG_SET);
    waiter.join();
    EXPECT_EQ(through.load(), 1);
    OPALmt_Signal(&sig, OPALSIG_CLOSE);
}

// Under contention no wake is lost and no token is made or lost: four
// producers hand 20,000 tokens to four consumers through a semaphore whose
// maximum is small enough that producers see refusals, and two threads play
// ping-pong through two signals. A lost wake hangs the test.
TEST(Zeze, SemaphoresAndSignalsLoseNoWakeUnderContention)
{
    void* sem = nullptr;
    OPALmt_Semaphore(&sem, OPALSEM_CREATE, 3, 0);
    ASSERT_NE(sem, nullptr);
    constexpr int kPerThread = 5000;
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++) {
        threads.emplace_back([&] {
            for (int n = 0; n < kPerThread; n++)
                while (!OPALmt_Semaphore(&sem, OPALSEM_RELEASE, 0, 0))
                    std::this_thread::yield(); // full: the maximum holds
        });
        threads.emplace_back([&] {
            for (int n = 0; n < kPerThread; n++) {
                OPALmt_Semaphore(&sem, OPALSEM_WAIT, 0, 0);
                taken.fetch_add(1);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(taken.load(), 4 * kPerThread);
    EXPECT_EQ(OPALmt_Semaphore(&sem, OPALSEM_RELEASE, 0, 0), 1) << "the count is back at zero";
    OPALmt_Semaphore(&sem, OPALSEM_CLOSE, 0, 0);

    void* ping = nullptr;
    void* pong = nullptr;
    OPALmt_Signal(&ping, OPALSIG_CREATE);
    OPALmt_Signal(&pong, OPALSIG_CREATE);
    int rounds = 0;
    std::thread other([&] {
        for (int n = 0; n < kPerThread; n++) {
            OPALmt_Signal(&ping, OPALSIG_WAIT);
            rounds++;
            OPALmt_Signal(&pong, OPALSIG_SET);
        }
    });
    for (int n = 0; n < kPerThread; n++) {
        OPALmt_Signal(&ping, OPALSIG_SET);
        OPALmt_Signal(&pong, OPALSIG_WAIT);
    }
    other.join();
    EXPECT_EQ(rounds, kPerThread);
    OPALmt_Signal(&ping, OPALSIG_CLOSE);
    OPALmt_Signal(&pong, OPALSIG_CLOSE);
}

TEST(Zeze, ProcessorCountFollowsTheAffinityMask)
{
    EXPECT_GE(MTSysNumProcessors(), 1);
    int pinned = 0;
    std::thread t([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        pinned = OPALmt_ThreadOp(nullptr, OPALMT_PROCESSORS);
    });
    t.join();
    EXPECT_EQ(pinned, 1);
}

TEST(Zeze, ProcessorCountOverrideReachesEveryReader)
{
    const int machine = MTSysNumProcessors();
    for (int forced : {1, 2, 4}) {
        ZEZE_ProcessorCountOverride(forced);
        EXPECT_EQ(MTSysNumProcessors(), forced);
        EXPECT_EQ(OPALmt_ThreadOp(nullptr, OPALMT_PROCESSORS), forced);
    }
    EXPECT_EQ(ZEZE_ProcessorCountOverride(0), 4);
    EXPECT_EQ(MTSysNumProcessors(), machine);
    ZEZE_ProcessorCountOverride(-3); // below 1 means no override
    EXPECT_EQ(MTSysNumProcessors(), machine);
}

TEST(Zeze, ClockSlotsWrapAsUnsigned)
{
    ZEZE_MSCountOffset(0);
    const uint32_t now = ZEZE_MSCount();
    ZEZE_MSCountOffset(0xFFFFFFF0u - now); // the count is just below the wrap
    EXPECT_EQ(ZEZE_MSTime(3, 1), 0u);
    ZEZE_MSCountOffset(0xFFFFFFF0u - now + 0x30); // 48 ms later, past the wrap
    const uint32_t elapsed = ZEZE_MSTime(3, 0);
    ZEZE_MSCountOffset(0);
    EXPECT_GE(elapsed, 0x30u);
    EXPECT_LT(elapsed, 0x30u + 1000u);
    EXPECT_EQ(ZEZE_MSTime(7, 0), 0u) << "no such slot";

    MSTimeReset();
    MSSleep(5);
    EXPECT_GE(MSTime(), 5u);
    EXPECT_EQ(ZEZE_Sound(1, nullptr), 0);
}

TEST(Zeze, AHeldClockMovesOnlyByItsOffset)
{
    ZEZE_MSCountHold(1);
    const uint32_t held = ZEZE_MSCount();
    MSSleep(3);
    EXPECT_EQ(ZEZE_MSCount(), held);
    ZEZE_MSCountHold(1); // holding again keeps the first standing
    ZEZE_MSCountOffset(25);
    EXPECT_EQ(ZEZE_MSCount(), held + 25);
    ZEZE_MSCountOffset(0);
    ZEZE_MSCountHold(0);
    MSSleep(3);
    EXPECT_GE(ZEZE_MSCount() - held, 3u); // running with the real clock again
}

TEST(Zeze, SecondCheckpointInitPrintsTheReinitialisationLine)
{
    std::string out;
    std::thread t([&] {
        CkptInitialize();
        DebugCapture cap;
        CkptInitialize(); // again on the same thread
        out = cap.str();
        EXPECT_EQ(CkptLevel(), -1);
    });
    t.join();
    EXPECT_EQ(out, "Error - ckptStack being re-initilized\n");
}

TEST(Zeze, ExceptionNamesAndSignalCodes)
{
    struct Case
    {
        int signo, code;
        uint32_t exception;
        const char* name;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005u, "EXCEPTION_ACCESS_VIOLATION\n"},
        {SIGFPE, FPE_INTDIV, 0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO\n"},
        {SIGFPE, FPE_FLTDIV, 0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO\n"},
        {SIGILL, ILL_ILLOPC, 0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION\n"},
        {SIGILL, ILL_PRVOPC, 0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION\n"},
        {SIGBUS, BUS_ADRERR, 0xC0000006u, "EXCEPTION_IN_PAGE_ERROR\n"},
        {SIGBUS, BUS_ADRALN, 0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZEZE_SignalToException(c.signo, c.code), c.exception) << c.signo;
        EXPECT_STREQ(ZEZE_ExceptionName(c.exception), c.name);
    }
    EXPECT_STREQ(ZEZE_ExceptionName(0x00000102u), "Timeout");
    EXPECT_STREQ(ZEZE_ExceptionName(0x12345678u), "(unknown; C++ Exception, other)");
}

void Fault()
{
    dup2(STDERR_FILENO, STDOUT_FILENO); // the report goes to standard output
    DBselect("catchcrashes", 1);
    auto* page =
        static_cast<volatile int*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    *page = 1;
}

TEST(ZezeDeathTest, FaultIsReportedThenEndsTheProcess)
{
    EXPECT_EXIT(Fault(), ::testing::KilledBySignal(SIGSEGV),
                "TuloExceptionHandler\\(\\) Triggered, Address 0x[0-9a-f]+, Exception 0xc0000005: "
                "EXCEPTION_ACCESS_VIOLATION\n\\*\\*\n\\*\\* ---- NONCONTINUABLE EXCEPTION");
}

TEST(ZezeDeathTest, FaultWithoutTheChannelCrashesQuietly)
{
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            DBselect("catchcrashes", 0);
            raise(SIGFPE);
        },
        ::testing::KilledBySignal(SIGFPE), "^$");
}

} // namespace
