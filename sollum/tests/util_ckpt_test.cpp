// Checkpoint frames: nesting, arming, unwinding and the calling patterns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>

#include "capture.h"

namespace {

std::vector<int> g_ran;
void Record(int n)
{
    g_ran.push_back(n);
}

struct CkptTest : ::testing::Test
{
    void SetUp() override
    {
        g_ran.clear();
        CkptLatchCode();
        ASSERT_EQ(CkptLevel(), -1);
    }
    void TearDown() override { EXPECT_EQ(CkptLevel(), -1); }
};

TEST_F(CkptTest, ActionsRunNewestFirstByTheirFlag)
{
    struct Case
    {
        bool fail;
        std::vector<int> expected;
    };
    // Armed: 1 (always), 2 (failure only), 3 (always), 4 (failure only).
    for (const Case& c : {Case{false, {3, 1}}, Case{true, {4, 3, 2, 1}}}) {
        g_ran.clear();
        const int r = CkptGuard(-1, [&] {
            CkptArm1I(1, Record, 1);
            CkptArm1I(0, Record, 2);
            CkptArm1I(1, Record, 3);
            CkptArm1I(0, Record, 4);
            if (c.fail)
                CkptRecover(ZTe_INVALIDARG);
            return 7;
        });
        EXPECT_EQ(r, c.fail ? -1 : 7);
        EXPECT_EQ(g_ran, c.expected);
        EXPECT_EQ(CkptLatchCode(), c.fail ? ZTe_INVALIDARG : ZTe_OK);
    }
}

TEST_F(CkptTest, EveryArmingKindPassesItsArguments)
{
    static std::string seen;
    seen.clear();
    CkptGuard(0, [] {
        CkptArm0(0, [] { seen += "0;"; });
        CkptArm1(
            0, [](void* p) { seen += std::string(static_cast<const char*>(p)) + ";"; }, (void*)"one");
        CkptArm2(
            0, [](void* a, void* b) { seen += std::string((const char*)a) + (const char*)b + ";"; },
            (void*)"x", (void*)"y");
        CkptArm1I(
            0, [](int i) { seen += std::to_string(i) + ";"; }, -5);
        CkptArm2PI(
            0, [](void* p, int i) { seen += std::string((const char*)p) + std::to_string(i) + ";"; },
            (void*)"p", 9);
        CkptArm2PS(
            0, [](void* p, size_t n) { seen += std::string((const char*)p) + std::to_string(n) + ";"; },
            (void*)"s", size_t(1) << 40);
        CkptArm2II(
            0, [](int a, int b) { seen += std::to_string(a * 100 + b) + ";"; }, 3, 4);
        CkptRecover(ZTe_FAILED);
        return 1;
    });
    EXPECT_EQ(seen, "304;s1099511627776;p9;-5;xy;one;0;");
    CkptLatchCode();
}

TEST_F(CkptTest, RaiseDeepInCallsRunsActionsAndDestructorsThenResumes)
{
    static std::vector<std::string> order;
    order.clear();
    struct Guard
    {
        const char* name;
        ~Guard() { order.push_back(std::string("dtor ") + name); }
    };
    struct Deep
    {
        static void Level3()
        {
            Guard g{"3"};
            CkptArm1(
                0, [](void*) { order.push_back("action"); }, nullptr);
            CkptRecover(ZTe_ABORT);
            order.push_back("not reached");
        }
        static void Level2()
        {
            Guard g{"2"};
            Level3();
        }
    };
    int levelOnFailure = 99;
    const ZTresult code = CkptFrame(
        [&]() -> ZTresult {
            Deep::Level2();
            return ZTe_OK;
        },
        [&]() -> ZTresult {
            levelOnFailure = CkptLevel(); // the frame is already closed
            order.push_back("failure path");
            return CkptLatchCode();
        });
    EXPECT_EQ(code, ZTe_ABORT);
    EXPECT_EQ(levelOnFailure, -1);
    // Actions run before control resumes; destructors run as the stack unwinds.
    EXPECT_EQ(order, (std::vector<std::string>{"action", "dtor 3", "dtor 2", "failure path"}));
}

TEST_F(CkptTest, InnerFunctionsPropagateToTheBoundary)
{
    auto inner = [] {
        return CkptInner(0, [] {
            CkptArm1I(0, Record, 1);
            CkptRecover(ZTe_NOTFOUND);
            return 1;
        });
    };
    const ZTresult code = CkptBoundary([&] {
        CkptArm1I(0, Record, 2);
        inner();
        Record(99); // not reached
        return ZTe_OK;
    });
    EXPECT_EQ(code, ZTe_NOTFOUND);
    EXPECT_EQ(g_ran, (std::vector<int>{1, 2}));
    // With no frame outside, an inner function returns its failure value.
    EXPECT_EQ(inner(), 0);
    EXPECT_EQ(CkptLatchCode(), ZTe_NOTFOUND);
}

TEST_F(CkptTest, RecoverAndMethodAnswers)
{
    EXPECT_EQ(CkptRecover(5), 0);
    EXPECT_EQ(CkptRecover(0), 0);
    EXPECT_EQ(CkptLatchCode(), ZTe_OK);
    EXPECT_EQ(CkptMethod(ZTe_NOTIMPL), 1);
    EXPECT_EQ(CkptMethod(2), 0);
    EXPECT_EQ(CkptMethod(ZTe_OK), 0);
    EXPECT_EQ(CkptLatchCode(), ZTe_OK);
    // With no frame open a raise only latches; the code is read once.
    EXPECT_EQ(CkptRecover(ZTe_FAILED), 0);
    EXPECT_EQ(CkptMethod(ZTe_NOINTERFACE), 0);
    EXPECT_EQ(CkptLatchCode(), ZTe_NOINTERFACE);
    EXPECT_EQ(CkptLatchCode(), ZTe_OK);
    CkptRecover(ZTe_ABORT);
    ZTresult out = 0;
    EXPECT_EQ(CkptSuckCode(&out), 0);
    EXPECT_EQ(out, ZTe_ABORT);
    EXPECT_EQ(CkptLatchCode(), ZTe_OK);
    // A method failure inside a frame fails it.
    EXPECT_EQ(CkptBoundary([] {
                  CkptMethod(ZTe_OUTOFBOUNDS);
                  return ZTe_OK;
              }),
              ZTe_OUTOFBOUNDS);
}

TEST_F(CkptTest, NestingOverflowFailsTheOuterFrame)
{
    DebugCapture cap;
    DBselect("ckpt", 1);
    int opened = 0;
    std::function<int(int)> nest = [&](int n) -> int {
        return CkptInner(0, [&] {
            opened = n;
            if (n == 121)
                ADD_FAILURE() << "121st frame opened";
            nest(n + 1);
            return 1;
        });
    };
    const ZTresult code = CkptBoundary([&] {
        nest(2); // the boundary is frame 1
        return ZTe_OK;
    });
    DBselect("ckpt", -1);
    EXPECT_EQ(opened, 120);
    EXPECT_EQ(code, ZTe_CKPTOVERFLOW);
    EXPECT_NE(cap.str().find("[ckpt] CKPT/err: Checkpoint block nesting overflow!\n"), std::string::npos);
}

TEST_F(CkptTest, ActionOverflowRefusesThe241st)
{
    DebugCapture cap;
    DBselect("ckpt", 1);
    const ZTresult code = CkptBoundary([] {
        for (int i = 1; i <= 241; ++i)
            CkptArm1I(0, Record, i);
        return ZTe_OK;
    });
    DBselect("ckpt", -1);
    EXPECT_EQ(code, ZTe_CKPTOVERFLOW);
    ASSERT_EQ(g_ran.size(), 240u);
    EXPECT_EQ(g_ran.front(), 240);
    EXPECT_EQ(g_ran.back(), 1);
    EXPECT_NE(cap.str().find("CKPT/err: Recovery action overflow!\n"), std::string::npos);
}

TEST_F(CkptTest, ActionRaisingDuringUnwindFailsTheNextFrameOut)
{
    static int innerLevelSeen;
    const ZTresult code = CkptBoundary([] {
        CkptArm1I(0, Record, 1); // outer frame's own action
        CkptInner(0, [] {
            CkptArm1I(0, Record, 2);
            CkptArm1I(
                0, [](int) { CkptRecover(ZTe_ABORT); }, 0);
            CkptArm1I(0, Record, 3);
            CkptRecover(ZTe_FAILED);
            return 1;
        });
        innerLevelSeen = 1; // not reached: the failure went further out
        return ZTe_OK;
    });
    // 3 runs, then the raising action: the failure goes out, and the outer
    // frame's unwinding runs 2 (still armed) and 1.
    EXPECT_EQ(code, ZTe_ABORT);
    EXPECT_EQ(innerLevelSeen, 0);
    EXPECT_EQ(g_ran, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(CkptRecovering(), 0);
}

TEST_F(CkptTest, ActionsOpeningFramesOfTheirOwnLeaveTheOlderActionsArmed)
{
    const int r = CkptGuard(-1, [] {
        CkptArm1I(0, Record, 1);
        CkptArm1I(
            0, [](int) { CkptInnerVoid([] { CkptArm1I(1, Record, 2); }); }, 0);
        CkptRecover(ZTe_FAILED);
        return 0;
    });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(g_ran, (std::vector<int>{2, 1}));
    EXPECT_EQ(CkptLatchCode(), ZTe_FAILED);
}

std::string g_reports;
void Report(const char* title, const char* message, const char* detail)
{
    g_reports += std::string(title) + "|" + message + "|" + detail;
}

// Actions often release objects whose release opens frames of its own; the
// closed frame's older actions still run (a failing load used to leave one
// armed per call, until the limit).
TEST_F(CkptTest, ActionsThatOpenFramesLeaveTheOlderActionsToRun)
{
    for (int round = 0; round < 300; ++round) {
        g_ran.clear();
        const ZTresult code = CkptBoundary([] {
            CkptArm1I(1, Record, 1);
            CkptArm1I(
                0,
                [](int) {
                    CkptInnerVoid([] { CkptArm1I(1, Record, 20); });
                    Record(2);
                },
                0);
            CkptArm1I(1, Record, 3);
            CkptRecover(ZTe_IO_SHORTREAD);
            return ZTe_OK;
        });
        ASSERT_EQ(code, ZTe_IO_SHORTREAD);
        ASSERT_EQ(g_ran, (std::vector<int>{3, 20, 2, 1}));
        ASSERT_EQ(CkptArmed(), 0) << "round " << round;
    }
}

TEST_F(CkptTest, RebalanceRepairsTheCycleAndReports)
{
    DebugCapture cap;
    DBselect("ckpt", 1);
    EXPECT_EQ(CkptRebalance(Report), -1); // the first call records the root level
    EXPECT_EQ(CkptRebalance(Report), -1);
    EXPECT_EQ(cap.str(), "") << "balanced: nothing to say";

    CkptArm1I(1, Record, 1); // no frame: nothing armed, so nothing changes
    CkptRebalance(Report);
    EXPECT_EQ(cap.str(), "");

    CkptEnd(); // one end too many
    CkptRebalance(Report);
    EXPECT_EQ(cap.str(), "[ckpt] sub-zero ckpt nesting 1\n[ckpt]   ckpt level rebalanced!\n");
    EXPECT_EQ(g_reports, "DEBUG INFO|Too many CkptEnd calls!|Checkpoint level decreased by 1.\n");

    cap.clear();
    g_reports.clear();
    CkptBeginBuf(); // two frames left open, one action in them
    CkptBeginBuf();
    CkptArm1I(0, Record, 2);
    CkptRebalance(Report);
    EXPECT_EQ(cap.str(), "[ckpt] unbalanced ckpt nesting 2\n[ckpt]   ckpt level rebalanced!\n");
    EXPECT_EQ(g_reports, "DEBUG INFO|Too many CkptBegin calls!|Checkpoint level increased by 2.\n");
    EXPECT_EQ(CkptLevel(), -1);
    EXPECT_TRUE(g_ran.empty()) << "dropped actions are not run";
    DBselect("ckpt", -1);
}

TEST_F(CkptTest, StdBadAllocBecomesOutOfMemory)
{
    const ZTresult code = CkptBoundary([] {
        CkptArm1I(0, Record, 1);
        throw std::bad_alloc();
        return ZTe_OK;
    });
    EXPECT_EQ(code, ZTe_OUTOFMEMORY);
    EXPECT_EQ(g_ran, std::vector<int>{1});
}

TEST_F(CkptTest, RawFramesLeftOpenAreClosedByTheCatchingFrame)
{
    const ZTresult code = CkptBoundary([] {
        CkptArm1I(0, Record, 1);
        CkptBeginBuf(); // opened without a resume point of its own
        CkptArm1I(0, Record, 2);
        CkptBeginBuf();
        CkptArm1I(0, Record, 3);
        CkptRecover(ZTe_FAILED);
        return ZTe_OK;
    });
    EXPECT_EQ(code, ZTe_FAILED);
    EXPECT_EQ(g_ran, (std::vector<int>{3, 2, 1}));
}

TEST_F(CkptTest, ThreadDataAndAssign)
{
    int x = 0;
    EXPECT_EQ(CkptAssignInt(&x, 4), 4);
    EXPECT_EQ(x, 4);
    void* p = nullptr;
    EXPECT_EQ(CkptAssignPtr(&p, &x), &x);
    EXPECT_EQ(p, &x);
    void* old = CkptGetThreadData();
    CkptSetThreadData(&x);
    EXPECT_EQ(CkptGetThreadData(), &x);
    CkptSetThreadData(old);
}

// --- The limits through every helper, on the main thread and a worker ---

enum class Via {
    Inner,          // CkptInner: failures pass on
    InnerVoid,      // CkptInnerVoid
    Frame,          // CkptFrame whose failure path answers and carries on
    Boundary,       // CkptBoundary whose caller ignores the answer
    BoundaryMethod, // CkptBoundary whose caller raises the answer (CkptMethod)
    Guard,          // CkptGuard whose caller ignores the answer
    Primitive,      // CkptBeginBuf and CkptEnd
};

struct LimitCase
{
    const char* name;
    Via via;
    // What the outermost boundary answers.
    ZTresult outer;
};

const LimitCase kLimitCases[] = {
    {"inner", Via::Inner, ZTe_CKPTOVERFLOW},
    {"inner void", Via::InnerVoid, ZTe_CKPTOVERFLOW},
    {"frame", Via::Frame, ZTe_OK},
    {"boundary", Via::Boundary, ZTe_OK},
    {"boundary through CkptMethod", Via::BoundaryMethod, ZTe_CKPTOVERFLOW},
    {"guard", Via::Guard, ZTe_OK},
    {"primitive", Via::Primitive, ZTe_CKPTOVERFLOW},
};

// What one nesting run saw, per thread.
struct LimitRun
{
    int deepest = 0;         // the deepest body that ran
    std::vector<int> failed; // frames whose failure-only action ran
    ZTresult outer = 0;      // the outermost boundary's answer
    ZTresult frame120 = 0;   // the code the 120th frame failed with (Via::Frame)
    int levelAfter = 0;
    int armedAfter = 0;
    bool lineSeen = false;
};

thread_local LimitRun* t_run;

// Runs body in one frame opened through the helper; answers the failure the
// helper hands back to its caller (0 when it hands back none: it succeeded,
// or the failure passed on beyond the caller).
template <class Body>
ZTresult Through(Via via, Body&& body)
{
    switch (via) {
    case Via::Inner:
        CkptInner(0, [&] {
            body();
            return 1;
        });
        return ZTe_OK;
    case Via::InnerVoid:
        CkptInnerVoid(body);
        return ZTe_OK;
    case Via::Frame: {
        ZTresult code = ZTe_OK;
        CkptFrame(body, [&] { code = CkptLatchCode(); });
        return code;
    }
    case Via::Boundary:
        return CkptBoundary(body);
    case Via::BoundaryMethod:
        CkptMethod(CkptBoundary(body));
        return ZTe_OK;
    case Via::Guard:
        return CkptGuard(-1,
                         [&] {
                             body();
                             return 0;
                         })
                == -1
            ? CkptLatchCode()
            : ZTe_OK;
    case Via::Primitive:
        if (CkptBeginBuf()) {
            body();
            CkptEnd();
        }
        return ZTe_OK;
    }
    return ZTe_OK;
}

// Opens frame n through one helper; its body arms a failure-only action
// that records the frame, then opens frame n + 1.
void Open(Via via, int n)
{
    if (n > 125)
        return;
    const ZTresult code = Through(via, [&] {
        t_run->deepest = n;
        CkptArm1I(
            0, [](int frame) { t_run->failed.push_back(frame); }, n);
        Open(via, n + 1);
    });
    if (n == 120 && via == Via::Frame)
        t_run->frame120 = code;
}

LimitRun NestToTheLimit(Via via)
{
    LimitRun run;
    t_run = &run;
    DebugCapture cap;
    run.outer = CkptBoundary([&] { Open(via, 2); }); // the boundary is frame 1
    run.levelAfter = CkptLevel();
    run.armedAfter = CkptArmed();
    run.lineSeen = cap.str().find("CKPT/err: Checkpoint block nesting overflow!") != std::string::npos;
    CkptLatchCode();
    t_run = nullptr;
    return run;
}

template <class Fn>
void OnMainAndWorker(Fn&& fn)
{
    SCOPED_TRACE("main thread");
    fn();
    std::thread worker([&] {
        SCOPED_TRACE("worker thread");
        fn();
    });
    worker.join();
}

TEST_F(CkptTest, NestingLimitThroughEveryHelper)
{
    DBselect("ckpt", 1);
    OnMainAndWorker([] {
        for (const LimitCase& c : kLimitCases) {
            SCOPED_TRACE(c.name);
            const LimitRun run = NestToTheLimit(c.via);
            EXPECT_EQ(run.deepest, 120) << "the 121st body never runs";
            EXPECT_TRUE(run.lineSeen);
            EXPECT_EQ(run.outer, c.outer);
            EXPECT_EQ(run.levelAfter, -1);
            EXPECT_EQ(run.armedAfter, 0);
            ASSERT_FALSE(run.failed.empty());
            EXPECT_EQ(run.failed.front(), 120) << "the 120th frame fails first";
            if (c.outer == ZTe_OK)
                EXPECT_EQ(run.failed.size(), 1u) << "only the 120th fails when its caller carries on";
            else
                EXPECT_EQ(run.failed.size(), 119u) << "the failure reaches every frame";
            if (c.via == Via::Frame) {
                EXPECT_EQ(run.frame120, ZTe_CKPTOVERFLOW);
            }
        }
    });
    DBselect("ckpt", -1);
}

TEST_F(CkptTest, ActionLimitThroughEveryHelper)
{
    DBselect("ckpt", 1);
    OnMainAndWorker([] {
        for (const LimitCase& c : kLimitCases) {
            SCOPED_TRACE(c.name);
            DebugCapture cap;
            static thread_local int ran;
            ran = 0;
            ZTresult inner = 0;
            // Ten frames deep, 24 actions in each, then one more action.
            std::function<void(int)> open = [&](int n) {
                auto body = [&] {
                    for (int i = 0; i < 24; ++i)
                        CkptArm1I(
                            0, [](int) { ++ran; }, i);
                    if (n < 10)
                        open(n + 1);
                    else
                        CkptArm1I(
                            0, [](int) { ran += 1000; }, 0); // the 241st: never recorded
                };
                if (const ZTresult code = Through(c.via, body); !inner)
                    inner = code;
            };
            const ZTresult outer = CkptBoundary([&] { open(1); });
            EXPECT_NE(cap.str().find("CKPT/err: Recovery action overflow!"), std::string::npos);
            const bool passesOn = c.outer != ZTe_OK;
            EXPECT_EQ(passesOn ? outer : inner, ZTe_CKPTOVERFLOW);
            // Every recorded action of the failed frames ran, the 241st never.
            EXPECT_EQ(ran, passesOn ? 240 : 24);
            EXPECT_EQ(CkptLevel(), -1);
            EXPECT_EQ(CkptArmed(), 0);
            CkptLatchCode();
        }
    });
    DBselect("ckpt", -1);
}

TEST_F(CkptTest, FailureThatCannotCrossAnEdgeFailsTheFrameOutsideAtItsEnd)
{
    // A run-always action of a guard raises while the guard ends: the guard
    // is noexcept, so the failure waits on the frame outside it.
    bool carriedOn = false;
    const ZTresult code = CkptBoundary([&] {
        CkptArm1I(0, Record, 1);
        const int r = CkptGuard(-1, [] {
            CkptArm1I(
                1, [](int) { CkptRecover(ZTe_ABORT); }, 0);
            CkptArm1I(1, Record, 2);
            return 5;
        });
        EXPECT_EQ(r, 5);
        carriedOn = true;
        CkptArm1I(0, Record, 3);
        return ZTe_OK;
    });
    EXPECT_TRUE(carriedOn);
    EXPECT_EQ(code, ZTe_ABORT);
    EXPECT_EQ(g_ran, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(CkptLevel(), -1);
}

} // namespace
