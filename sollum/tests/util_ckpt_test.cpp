// Checkpoint frames: nesting, arming, unwinding and the calling patterns.
#include <gtest/gtest.h>

#include <string>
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

} // namespace
