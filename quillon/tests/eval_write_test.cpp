// Tests of writing action values: keying and constants by mode, vectors,
// envelopes copied from ancestors, collapsing with undo, reviving dead
// records, the constant events, value objects and items of other scenes.
#include <string>

#include "eval_fixture.h"

namespace {

std::vector<std::pair<double, double>> Keys(Env* env)
{
    std::vector<std::pair<double, double>> out;
    for (EnvKey* k = EnvFirstKey(env); k; k = EnvNextKey(env, EnvKeyTime(k)))
        out.push_back({EnvKeyTime(k), EnvKeyValue(k)});
    return out;
}

TEST_F(ActionTest, KeyingAndConstantsByMode)
{
    ASSERT_EQ(CineActionSetConstant(edit, item, CH_S0, 2.0), 1);
    ASSERT_EQ(CineActionSetValue(edit, item, CH_S0, 5.0, 1.0, ACTMODE_CONSTANT), 1);
    EXPECT_EQ(CineActionState(edit, item, CH_S0), ACTSTATE_CONSTANT);
    EXPECT_EQ(CineActionValue(edit, item, CH_S0, 3.0), 5.0);

    ASSERT_EQ(CineActionSetConstant(edit, item, CH_S1, 2.0), 1);
    ASSERT_EQ(CineActionSetValue(edit, item, CH_S1, 3.0, 1.0, 0), 1);
    EXPECT_EQ(CineActionState(edit, item, CH_S1), ACTSTATE_ANIMATED);
    EXPECT_EQ(Keys(CineActionEnv(edit, item, CH_S1)), (std::vector<std::pair<double, double>>{{1.0, 3.0}}));

    // Mode 1 keys the other components at their current values.
    ASSERT_EQ(CineActionSetConstant(edit, item, CH_POS_Y, 4.0), 1);
    ASSERT_EQ(CineActionSetValue(edit, item, CH_POS_X, 1.5, 2.0, ACTMODE_VECTOR), 1);
    EXPECT_EQ(Keys(CineActionEnv(edit, item, CH_POS_X)),
              (std::vector<std::pair<double, double>>{{2.0, 1.5}}));
    EXPECT_EQ(Keys(CineActionEnv(edit, item, CH_POS_Y)),
              (std::vector<std::pair<double, double>>{{2.0, 4.0}}));
    EXPECT_EQ(Keys(CineActionEnv(edit, item, CH_POS_Z)),
              (std::vector<std::pair<double, double>>{{2.0, 0.0}}));

    // Integers key as integers.
    ASSERT_EQ(CineActionSetValueInt(edit, item, CH_COUNT, 3, 1.0, 0), 1);
    EXPECT_EQ(CineActionValueInt(edit, item, CH_COUNT, 1.0), 3);
}

TEST_F(ActionTest, AnimatingCopiesTheKeysOfTheAncestor)
{
    ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S2, 1.0, 0.0, 0), 1);
    ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S2, 2.0, 5.0, 0), 1);
    ASSERT_EQ(CineActionSetState(edit, item, CH_S2, ACTSTATE_ANIMATED, 3.0), 1);
    EXPECT_EQ(Keys(CineActionEnv(edit, item, CH_S2)),
              (std::vector<std::pair<double, double>>{{0.0, 1.0}, {5.0, 2.0}}));

    // With a live constant of its own, one key with that constant.
    ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S3, 1.0, 0.0, 0), 1);
    ASSERT_EQ(CineActionSetConstant(edit, item, CH_S3, 6.0), 1);
    ASSERT_EQ(CineActionSetState(edit, item, CH_S3, ACTSTATE_ANIMATED, 3.0), 1);
    EXPECT_EQ(Keys(CineActionEnv(edit, item, CH_S3)), (std::vector<std::pair<double, double>>{{3.0, 6.0}}));
}

TEST_F(ActionTest, CollapsingAndItsUndo)
{
    Undoable([&] {
        CineActionSetValue(edit, item, CH_S4, 0.0, 0.0, 0);
        CineActionSetValue(edit, item, CH_S4, 10.0, 10.0, 0);
    });
    const double middle = CineActionValue(edit, item, CH_S4, 5.0);
    Undoable([&] { ASSERT_EQ(CineActionSetState(edit, item, CH_S4, ACTSTATE_CONSTANT, 5.0), 1); });
    EXPECT_EQ(CineActionState(edit, item, CH_S4), ACTSTATE_CONSTANT);
    EXPECT_EQ(CineActionValue(edit, item, CH_S4, 0.0), middle);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Keys(CineActionEnv(edit, item, CH_S4)),
              (std::vector<std::pair<double, double>>{{0.0, 0.0}, {10.0, 10.0}}));
    ASSERT_EQ(UndoSysRedo(0), 1);
    UndoSysClear(); // the collapsed envelope is freed with the step

    // Removing the record and undoing it.
    Undoable([&] { CineActionSetState(edit, item, CH_S4, ACTSTATE_NONE, 0.0); });
    EXPECT_EQ(CineActionState(edit, item, CH_S4), ACTSTATE_NONE);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineActionValue(edit, item, CH_S4, 0.0), middle);
}

TEST_F(ActionTest, ConstantsReviveDeadRecordsAndAnnounceThemselves)
{
    ASSERT_EQ(CineActionSetConstant(edit, item, CH_S5, 1.0), 1);
    ASSERT_EQ(CineActionSetState(edit, item, CH_S5, ACTSTATE_DEAD, 0.0), 1);
    ActionLog heard;
    PortAttach(CineActionPort(edit), &heard, ActionLog::Hear);
    double during = 0.0;
    struct Probe
    {
        CineAction* action;
        CineItem* item;
        double* during;
    } probe{edit, item, &during};
    PortAttach(CineActionPort(edit), &probe, [](void* user, void*, uint32_t code, void*) {
        auto* p = static_cast<Probe*>(user);
        if (code == ACTEV_CONSTANT_PRE)
            *p->during = CineActionValue(p->action, p->item, CH_S5, 0.0);
    });
    Undoable([&] { ASSERT_EQ(CineActionSetConstant(edit, item, CH_S5, 3.0), 1); });
    EXPECT_EQ(CineActionState(edit, item, CH_S5), ACTSTATE_CONSTANT);
    EXPECT_EQ(CineActionValue(edit, item, CH_S5, 0.0), 3.0);
    heard.Clear();
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(heard.Codes(), (std::vector<int32_t>{ACTEV_CONSTANT_PRE, ACTEV_CONSTANT}));
    EXPECT_EQ(during, 3.0); // 263 goes out before the old value is back
    EXPECT_EQ(CineActionValue(edit, item, CH_S5, 0.0), 1.0);
    PortDetach(CineActionPort(edit), &heard);
    PortDetach(CineActionPort(edit), &probe);
}

TEST_F(ActionTest, ValueObjectsAndForeignItems)
{
    ASSERT_EQ(CineActionSetString(edit, item, CH_LABEL, "hello"), 1);
    EXPECT_STREQ(static_cast<const char*>(CineActionValueCust(edit, item, CH_LABEL)), "hello");
    EXPECT_EQ(CineActionSetString(edit, item, CH_S0, "no"), 0);
    EXPECT_EQ(CineActionState(edit, item, CH_S0), ACTSTATE_NONE);
    EXPECT_NE(CineActionWriteCustom(setup, item, CH_LABEL), nullptr);
    EXPECT_EQ(CineActionWriteGradient(setup, item, CH_S0), nullptr);

    Cinema* other = CinemaCreate(0);
    ASSERT_NE(other, nullptr);
    FailLines lines;
    EXPECT_EQ(CineActionSetConstant(CineActionGetDefault(other, 0), item, CH_S0, 1.0), 0);
    EXPECT_TRUE(lines.Has("<quillon/eval>:4031 item not in action's cinema BFD?"));
    EXPECT_EQ(CineActionValueCount(CineActionGetDefault(other, 0)), 0);
}

} // namespace

namespace {

TEST_F(GradientChannelTest, NewItemsGetASetupGradient)
{
    auto* grad = static_cast<Grad*>(CineActionGradient(setup, ramped, kRamp));
    ASSERT_NE(grad, nullptr);
    GradKey* key = GradFirstKey(grad);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(GradKeyTime(key), 0.0);
    EXPECT_EQ(EnvEvaluate(GradKeyEnvelope(key), 0.3), 2.5);
    EXPECT_EQ(CineActionIsAnimated(setup, ramped, kRamp), 0);

    // A new record in a child action copies the parent's gradient.
    auto* own = static_cast<Grad*>(CineActionWriteGradient(edit, ramped, kRamp));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, grad);
    ASSERT_NE(GradFirstKey(own), nullptr);
    EXPECT_EQ(EnvEvaluate(GradKeyEnvelope(GradFirstKey(own)), 0.3), 2.5);
    EXPECT_EQ(CineActionWriteGradient(edit, ramped, kRamp), own);

    // A change of the gradient reaches the action as a gradient event.
    ActionLog heard;
    PortAttach(CineActionPort(edit), &heard, ActionLog::Hear);
    Step([&] {
        Env* curve = Curve({{0.0, 1.0}, {1.0, 3.0}});
        GradCreateKey(own, curve, 2.0);
    });
    EXPECT_EQ(heard.Codes(), (std::vector<int32_t>{ACTEV_GRAD_KEY_ADD}));
    EXPECT_EQ(CineActionIsAnimated(edit, ramped, kRamp), 1);
    PortDetach(CineActionPort(edit), &heard);
}

} // namespace
