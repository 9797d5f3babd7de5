// Tests of gradient stacks: filters over filters, shared chains freed once,
// inputs that are not finite floats, the "gradstack" value type and its
// evaluation objects (which outlive the value's stack), and blends copied
// into stacks from several threads.
#include <thread>
#include <vector>

#include <ztcom.h>
#include <ztenvelope.h>

#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/grad.h>

#include "env_fixture.h"

namespace {

class GradStackTest : public EnvTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EnvTest::SetUp());
        ASSERT_EQ(GradientStartup(), 1);
    }
    void TearDown() override
    {
        GradientShutdown();
        EnvTest::TearDown();
    }
};

int s_freed = 0;

double Constant(void* data, GradStack*, double)
{
    return *static_cast<double*>(data);
}

void CountFree(void*)
{
    ++s_freed;
}

TEST_F(GradStackTest, FiltersOverFilters)
{
    GradStack* stack = Ready(GradStackCreate());
    EXPECT_EQ(GradStackEvaluate(stack, 0.5), 0.0); // empty
    Env* three = Keyed({{0.0, 3.0}});
    ASSERT_EQ(GradStackAddEnvelope(stack, three, 0.0), 1);
    ASSERT_EQ(GradStackAddLinear(stack, 2.0, 1.0), 1);
    EXPECT_EQ(GradStackEvaluate(stack, 0.5), 7.0);
    EXPECT_EQ(GradStackEvaluate(stack, 1e40), 0.0); // infinite as a 32-bit float
    EnvKeySetValue(three, EnvFirstKey(three), 5.0);
    EXPECT_EQ(GradStackEvaluate(stack, 0.5), 7.0); // the filter has its own copy

    // An envelope filter with a weight adds the value below.
    ASSERT_EQ(GradStackAddEnvelope(stack, three, 0.5), 1);
    EXPECT_EQ(GradStackEvaluate(stack, 0.0), 5.0 + 0.5 * 7.0);
    ASSERT_EQ(GradStackAddLinear(stack, 0.0, -1.0), 1); // scale 0: the offset alone
    EXPECT_EQ(GradStackEvaluate(stack, 0.0), -1.0);
    GradStackDestroy(stack);

    // A copy outlives its original; each filter is freed once.
    s_freed = 0;
    double value = 4.0;
    GradStack* original = Ready(GradStackCreate());
    ASSERT_EQ(GradStackAddFilter(original, &value, Constant, CountFree), 1);
    GradStack* copy = Ready(GradStackCopy(original));
    ASSERT_EQ(GradStackAddLinear(copy, 1.0, 1.0), 1);
    GradStackDestroy(original);
    EXPECT_EQ(s_freed, 0);
    EXPECT_EQ(GradStackEvaluate(copy, 0.0), 5.0);
    GradStackDestroy(copy);
    EXPECT_EQ(s_freed, 1);
}

TEST_F(GradStackTest, TheValueTypeAndItsObjects)
{
    ExoType* type = ExoTypeLookup(0, "gradstack");
    ASSERT_NE(type, nullptr);
    void* value = Ready(ExoAlloc(type));
    auto* stack = reinterpret_cast<GradStack*>(type->query(type, value, EXOOP_RAW, nullptr));
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(GradStackAddLinear(stack, 0.0, 3.0), 1);

    auto* eval = static_cast<IZtGradientEval*>(
        reinterpret_cast<void*>(type->query(type, value, EXOOP_OBJECT, nullptr)));
    ASSERT_NE(eval, nullptr);
    EXPECT_EQ(eval->table->Evaluate(eval, 0.25), GradStackEvaluate(stack, 0.25));
    auto* asValue = static_cast<IZtValue*>(XObjectQuery(eval, GUIDLookup(ZT_GUID_VALUE)));
    ASSERT_NE(asValue, nullptr);
    int32_t order = 5;
    EXPECT_EQ(asValue->table->Compare(asValue, eval, &order), ZTe_OK);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(asValue->table->GetInt(asValue, &order), ZTe_NOTIMPL);
    XObjectRelease(asValue);

    // Assignments: clear, copy of another value, a stack; others are refused.
    EXPECT_EQ(type->modify(type, value, EXOOP_CLEAR, nullptr), 0);
    EXPECT_EQ(eval->table->Evaluate(eval, 0.25), 3.0); // the object keeps its chain
    void* other = Ready(ExoAlloc(type));
    GradStackAddLinear(reinterpret_cast<GradStack*>(type->query(type, other, EXOOP_RAW, nullptr)), 0.0, 8.0);
    EXPECT_EQ(type->modify(type, value, EXOOP_COPY, other), 0);
    ExoFree(type, other);
    auto* now = reinterpret_cast<GradStack*>(type->query(type, value, EXOOP_RAW, nullptr));
    EXPECT_EQ(GradStackEvaluate(now, 0.0), 8.0);
    EXPECT_EQ(type->modify(type, value, EXOOP_ADD, nullptr), -1);
    EXPECT_EQ(type->query(type, value, EXOOP_TEXT, nullptr), 0);
    ExoFree(type, value);
    EXPECT_EQ(eval->table->Evaluate(eval, 0.25), 3.0);
    XObjectRelease(eval);
}

TEST_F(GradStackTest, BlendsCopiedOnSeveralThreads)
{
    Grad* grad = Ready(GradCreate(nullptr));
    UndoSuspendBegin();
    for (double t : {0.0, 1.0}) {
        Env* env = Ready(EnvCreate(nullptr));
        EnvAddKey(env, 0.0, t * 10.0);
        EnvAddKey(env, 1.0, t * 10.0 + 1.0);
        GradCreateKey(grad, env, t);
    }
    UndoSuspendEnd();
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([grad, i, &wrong] {
            for (int n = 0; n < 25; ++n) {
                const double time = 0.1 + 0.2 * ((i + n) % 4);
                GradStack* stack = GradStackCreate();
                if (!GradStackAddGradient(stack, grad, time, 0.0)) {
                    GradStackDestroy(stack);
                    continue; // no room for it (the allocation sweeps)
                }
                if (GradStackEvaluate(stack, 0.0) != time * 10.0)
                    ++wrong[static_cast<size_t>(i)];
                GradStackDestroy(stack);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    GradDestroyNoUndo(grad);
}

} // namespace
