// The stepping sequencer: choice by priority and score, switching, triggers,
// threaded steppers and nested sequencers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sollum/heap.h>
#include <sollum/seqsys.h>

namespace {

std::vector<std::string> g_log;

// A stepper's user record: how it answers, and its name in the log.
struct Work
{
    std::string name;
    int steps = 1000; // steps answered nonzero before the last one
    int startAnswer = 1;
    int triggerAnswer = 0;
    int32_t score = 0;
    Stepper* stepper = nullptr;
};

Work& W(void* user)
{
    return *static_cast<Work*>(user);
}

int Start(void* u, void*)
{
    g_log.push_back("start " + W(u).name);
    return W(u).startAnswer;
}
int Step(void* u, void*)
{
    g_log.push_back("step " + W(u).name);
    return W(u).steps-- > 0;
}
void Suspend(void* u, void*)
{
    g_log.push_back("suspend " + W(u).name);
}
void Resume(void* u, void*)
{
    g_log.push_back("resume " + W(u).name);
}
void Stop(void* u, void*)
{
    g_log.push_back("stop " + W(u).name);
}
void Free(void* u, void* zero)
{
    g_log.push_back("free " + W(u).name + (zero ? " ?" : ""));
}
int Trigger(void* u, void*)
{
    g_log.push_back("trigger " + W(u).name);
    return W(u).triggerAnswer;
}
int32_t ScoreOf(void* u, void*)
{
    return W(u).score;
}

class Seq : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        seq = SeqSysCreate(nullptr);
        ASSERT_NE(seq, nullptr);
    }
    void TearDown() override
    {
        if (seq)
            SeqSysDestroy(seq);
    }

    // An attached, ready stepper "t" whose work runs on a thread; its
    // stepper is null when it could not be made (the caller stops).
    Work& AddThreaded(StepperFn start, MTThreadFn thread)
    {
        works.push_back(std::make_unique<Work>());
        Work& w = *works.back();
        w.name = "t";
        w.stepper = StepperCreate(10, start, thread, Step, &w);
        if (w.stepper) {
            StepperAttach(w.stepper, seq);
            StepperReset(w.stepper);
        }
        return w;
    }

    // An attached, ready stepper with every logging function; the test
    // stops when it could not be made.
    Work& Add(const char* name, int32_t priority, SeqSys* to = nullptr)
    {
        works.push_back(std::make_unique<Work>());
        Work& w = *works.back();
        w.name = name;
        w.stepper = StepperCreate(priority, Start, nullptr, Step, &w);
        if (!w.stepper)
            throw std::runtime_error("the stepper could not be made");
        StepperStateFuncs(w.stepper, Stop, Suspend, Resume);
        StepperObjFuncs(w.stepper, Free);
        StepperAttach(w.stepper, to ? to : seq);
        StepperReset(w.stepper);
        return w;
    }

    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(g_log);
        return out;
    }

    SeqSys* seq = nullptr;
    std::vector<std::unique_ptr<Work>> works;
};

using Log = std::vector<std::string>;

std::vector<int32_t> Priorities(SeqSys* seq)
{
    std::vector<int32_t> out;
    for (ListNode* n = seq->steppers.head; n->succ; n = n->succ)
        out.push_back(reinterpret_cast<Stepper*>(n)->priority);
    return out;
}

TEST_F(Seq, HighestPriorityRunsWhileItHasSteps)
{
    Add("low", 100);
    Add("high", 1000);
    Add("mid", 200);
    EXPECT_EQ(Priorities(seq), (std::vector<int32_t>{1000, 200, 100}));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(Take(), (Log{"start high", "step high", "step high", "step high"}));
    EXPECT_EQ(works[1]->stepper->state, STEPPER_RUNNING);
    EXPECT_EQ(works[0]->stepper->state, STEPPER_READY);
}

TEST_F(Seq, EqualPriorityGoesFirstAndSetPriorityMoves)
{
    Work& a = Add("a", 200);
    Work& b = Add("b", 200);
    EXPECT_EQ(seq->steppers.head, &b.stepper->node);
    Add("c", 100);
    StepperSetPriority(a.stepper, 100);
    EXPECT_EQ(Priorities(seq), (std::vector<int32_t>{200, 100, 100}));
    EXPECT_EQ(reinterpret_cast<Stepper*>(b.stepper->node.succ), a.stepper);
}

TEST_F(Seq, FinishedStepperGoesIdleAndTheNextIsChosen)
{
    Work& high = Add("high", 1000);
    high.steps = 1;
    Add("low", 100);
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(SeqSysStep(seq), 1); // answers 0: idle, reschedule raised
    EXPECT_EQ(high.stepper->state, STEPPER_IDLE);
    EXPECT_EQ(seq->current, nullptr);
    EXPECT_EQ(seq->reschedule, 1);
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(Take(), (Log{"start high", "step high", "step high", "start low", "step low"}));
}

TEST_F(Seq, StartThatDeclinesLeavesTheStepperIdle)
{
    Work& high = Add("high", 1000);
    high.startAnswer = 0;
    Add("low", 100);
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(high.stepper->state, STEPPER_IDLE);
    EXPECT_EQ(Take(), (Log{"start high"}));
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(Take(), (Log{"start low", "step low"}));
}

TEST_F(Seq, SwitchingSuspendsAndResumes)
{
    Work& a = Add("a", 100);
    EXPECT_EQ(SeqSysStep(seq), 1);
    Work& b = Add("b", 200);
    b.steps = 0;
    Take();
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(a.stepper->state, STEPPER_SUSPENDED);
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(a.stepper->state, STEPPER_RUNNING);
    EXPECT_EQ(Take(), (Log{"suspend a", "start b", "step b", "resume a", "step a"}));
}

TEST_F(Seq, ScoresDecideAmongEqualPriorities)
{
    Work& a = Add("a", 100);
    Work& b = Add("b", 100);
    a.score = 5;
    b.score = 3;
    a.stepper->score = ScoreOf;
    b.stepper->score = ScoreOf;
    SeqSysStep(seq);
    EXPECT_EQ(seq->current, a.stepper);
    // A tie keeps the current stepper.
    b.score = 5;
    seq->reschedule = 1;
    SeqSysStep(seq);
    EXPECT_EQ(seq->current, a.stepper);
    b.score = 6;
    seq->reschedule = 1;
    SeqSysStep(seq);
    EXPECT_EQ(seq->current, b.stepper);
    // The walk stops below the best candidate's priority.
    Work& c = Add("c", 50);
    c.score = 100;
    c.stepper->score = ScoreOf;
    SeqSysStep(seq);
    EXPECT_EQ(seq->current, b.stepper);
}

TEST_F(Seq, EmptyAndIdleSequencers)
{
    EXPECT_EQ(SeqSysStep(seq), 0);
    EXPECT_EQ(SeqSysTopPriority(seq), SEQSYS_NO_PRIORITY);
    Work& a = Add("a", 300);
    StepperAbort(a.stepper);
    EXPECT_EQ(SeqSysTopPriority(seq), SEQSYS_NO_PRIORITY);
    SeqSysStep(seq); // the attach's reschedule is used up
    EXPECT_EQ(SeqSysStep(seq), 0);
    Add("b", 200);
    EXPECT_EQ(SeqSysTopPriority(seq), 200);
}

TEST_F(Seq, TriggersWakeIdleSteppers)
{
    Work& a = Add("a", 300);
    StepperAbort(a.stepper);
    StepperSetTrigger(a.stepper, Trigger);
    EXPECT_EQ(seq->trigger, 1);
    Take();
    // The trigger's answer alone does not change the state.
    a.triggerAnswer = 1;
    EXPECT_EQ(SeqSysTopPriority(seq), 300);
    EXPECT_EQ(a.stepper->state, STEPPER_IDLE);
    a.triggerAnswer = 0;
    SeqSysStep(seq);
    EXPECT_EQ(SeqSysStep(seq), 0);
    a.triggerAnswer = 1;
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(a.stepper->state, STEPPER_RUNNING);
    Log log = Take();
    EXPECT_EQ(Log(log.end() - 3, log.end()), (Log{"trigger a", "start a", "step a"}));

    // Below the mark of a runnable stepper, triggers are not asked.
    Work& low = Add("low", 100);
    StepperAbort(low.stepper);
    StepperSetTrigger(low.stepper, Trigger);
    Take();
    SeqSysStep(seq);
    EXPECT_EQ(Take(), (Log{"step a"}));
    StepperSetTrigger(a.stepper, nullptr);
    StepperSetTrigger(low.stepper, nullptr);
    EXPECT_EQ(seq->trigger, 0);
}

TEST_F(Seq, AbortResetDetachAndDestroy)
{
    Work& a = Add("a", 100);
    SeqSysStep(seq);
    Take();
    StepperAbort(a.stepper);
    EXPECT_EQ(a.stepper->state, STEPPER_IDLE);
    EXPECT_EQ(seq->current, nullptr);
    StepperAbort(a.stepper); // idle: left alone
    EXPECT_EQ(Take(), (Log{"stop a"}));

    StepperReset(a.stepper);
    EXPECT_EQ(a.stepper->state, STEPPER_READY);
    SeqSysStep(seq);
    StepperDetach(a.stepper);
    EXPECT_EQ(a.stepper->sequencer, nullptr);
    EXPECT_EQ(seq->current, nullptr);
    EXPECT_TRUE(ListIsEmpty(&seq->steppers));
    StepperDestroy(a.stepper);
    EXPECT_EQ(Take(), (Log{"start a", "step a", "stop a", "free a"}));

    Add("b", 1);
    Add("c", 2);
    SeqSysDestroy(seq);
    seq = SeqSysCreate(nullptr);
    EXPECT_EQ(Take(), (Log{"free c", "free b"}));
}

std::atomic<int> g_release{0};
int32_t ThreadWork(MTThread*, void* u)
{
    while (!g_release.load())
        std::this_thread::yield();
    W(u).name += "+";
    return 0;
}

TEST_F(Seq, ThreadedStepperKeepsTheSequencerBusy)
{
    Work& w = AddThreaded(nullptr, ThreadWork);
    ASSERT_NE(w.stepper, nullptr);
    w.steps = 0;
    g_release = 0;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(SeqSysStep(seq), 1);
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    ASSERT_EQ(w.stepper->state, STEPPER_THREADED);
    g_release = 1;
    while (MTThreadRunning(w.stepper->thread))
        std::this_thread::yield();
    // The thread ended: the stepper runs its step function like any other.
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(w.name, "t+");
    EXPECT_EQ(Take(), (Log{"step t+"}));
    EXPECT_EQ(w.stepper->state, STEPPER_IDLE);
    EXPECT_EQ(w.stepper->thread, nullptr);
}

int FailAll(size_t)
{
    return 1;
}

// A thread that cannot be made (no frame open to take the failure) leaves
// the stepper ready, its start not called; the next step starts it.
TEST_F(Seq, AThreadThatCannotBeMadeIsTriedAgain)
{
    Work& w = AddThreaded(Start, ThreadWork);
    ASSERT_NE(w.stepper, nullptr);
    g_release = 0; // the thread runs until the test has seen it threaded
    StdAllocFailHook old = StdSetAllocFailHook(FailAll);
    SeqSysStep(seq);
    StdSetAllocFailHook(old);
    EXPECT_EQ(w.stepper->state, STEPPER_READY);
    EXPECT_EQ(w.stepper->thread, nullptr);
    EXPECT_EQ(Take(), Log{}) << "not started";
    SeqSysStep(seq);
    const int state = w.stepper->state;
    g_release = 1;
    ASSERT_EQ(state, STEPPER_THREADED);
    EXPECT_EQ(Take(), (Log{"start t"}));
    MTThreadWait(w.stepper->thread);
    SeqSysStep(seq);
    EXPECT_EQ(w.stepper->thread, nullptr);
}

int32_t UntilStopped(MTThread*, void*)
{
    while (!MTThreadStopRequested())
        std::this_thread::yield();
    return 0;
}

TEST_F(Seq, AbortStopsAThreadedStepper)
{
    Work& w = AddThreaded(Start, UntilStopped);
    ASSERT_NE(w.stepper, nullptr);
    StepperStateFuncs(w.stepper, Stop, Suspend, Resume);
    SeqSysStep(seq);
    ASSERT_EQ(w.stepper->state, STEPPER_THREADED);
    EXPECT_EQ(Take(), (Log{"start t"}));
    StepperAbort(w.stepper);
    EXPECT_EQ(w.stepper->state, STEPPER_IDLE);
    EXPECT_EQ(w.stepper->thread, nullptr);
    EXPECT_EQ(Take(), Log{}); // a threaded stepper has no stop function call
}

int RemoveYes(void*, void*)
{
    g_log.push_back("remove");
    return 1;
}

TEST_F(Seq, NestedSequencerStepsThroughItsParent)
{
    SeqSys* child = SeqSysCreate(nullptr);
    ASSERT_NE(child, nullptr);
    Work& top = Add("top", 500);
    top.steps = 0;
    Work& c1 = Add("c1", 50, child);
    c1.steps = 1;
    Stepper* own = SeqSysAddSystem(seq, child, 100);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(child->parent, seq);
    EXPECT_EQ(child->own, own);
    EXPECT_EQ(own->state, STEPPER_READY);
    Take();

    // top first, then the child's stepper through the own stepper.
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(Take(), (Log{"start top", "step top", "start c1", "step c1", "step c1"}));
    EXPECT_EQ(c1.stepper->state, STEPPER_IDLE);

    // The child's nothing-to-do ends the own stepper.
    while (own->state != STEPPER_IDLE)
        SeqSysStep(seq);
    EXPECT_EQ(SeqSysStep(seq), 0);

    // A trigger in the child reaches the parent through the own stepper.
    StepperSetTrigger(c1.stepper, Trigger);
    EXPECT_EQ(seq->trigger, 1);
    EXPECT_NE(own->trigger, nullptr);
    c1.triggerAnswer = 1;
    c1.steps = 5;
    Take();
    EXPECT_EQ(SeqSysStep(seq), 1);
    EXPECT_EQ(own->state, STEPPER_RUNNING);
    EXPECT_EQ(c1.stepper->state, STEPPER_RUNNING);
    EXPECT_EQ(Take(), (Log{"trigger c1", "start c1", "step c1"}));

    // A higher stepper of the parent suspends the child's current stepper.
    StepperReset(top.stepper);
    top.steps = 3;
    SeqSysStep(seq);
    EXPECT_EQ(c1.stepper->state, STEPPER_SUSPENDED);
    EXPECT_EQ(child->current, nullptr);

    // Destroying the parent frees the own stepper; the remove function
    // destroys the child with its steppers.
    SeqSysSetRemove(child, RemoveYes);
    Take();
    SeqSysDestroy(seq);
    seq = SeqSysCreate(nullptr);
    Log log = Take();
    EXPECT_EQ(log, (Log{"stop top", "free top", "stop c1", "remove", "free c1"}));
}

TEST_F(Seq, DestroyingANestedSequencerLeavesItsParent)
{
    SeqSys* child = SeqSysCreate(nullptr);
    ASSERT_NE(child, nullptr);
    Add("c", 5, child);
    SeqSysAddSystem(seq, child, 10);
    SeqSysDestroy(child);
    EXPECT_TRUE(ListIsEmpty(&seq->steppers));
    EXPECT_EQ(SeqSysStep(seq), 0);
}

} // namespace
