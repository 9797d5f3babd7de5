// Tests of action values and their lookup: inheritance through parents,
// dead records, reference, instance and bare items, the search for the
// action that holds a channel, extents, scans, and envelope changes turned
// into action events.
#include "eval_fixture.h"

namespace {

TEST_F(ActionTest, ValuesShowThroughTheParents)
{
    ASSERT_EQ(CineActionSetConstant(setup, item, CH_S2, 4.0), 1);
    for (CineAction* a : {setup, sceneAction, edit})
        EXPECT_EQ(CineActionValue(a, item, CH_S2, 0.0), 4.0);
    ASSERT_EQ(CineActionSetConstant(sceneAction, item, CH_S2, 6.0), 1);
    EXPECT_EQ(CineActionValue(setup, item, CH_S2, 0.0), 4.0);
    EXPECT_EQ(CineActionValue(sceneAction, item, CH_S2, 0.0), 6.0);
    EXPECT_EQ(CineActionValue(edit, item, CH_S2, 0.0), 6.0);
    EXPECT_EQ(CineActionValueState(edit, item, CH_S2), ACTSTATE_CONSTANT);
    EXPECT_EQ(CineActionState(edit, item, CH_S2), ACTSTATE_NONE);

    // A dead "scene" record lets "setup" show through again.
    ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S2, 9.0, 1.0, 0), 1);
    ASSERT_EQ(CineActionSetValue(sceneAction, item, CH_S2, 3.0, 2.0, 0), 1);
    EXPECT_EQ(CineActionIsAnimated(edit, item, CH_S2), 1);
    ASSERT_EQ(CineActionSetState(sceneAction, item, CH_S2, ACTSTATE_DEAD, 0.0), 1);
    EXPECT_EQ(CineActionState(sceneAction, item, CH_S2), ACTSTATE_DEAD);
    EXPECT_EQ(CineActionValue(edit, item, CH_S2, 1.0), 4.0);
    EXPECT_EQ(CineActionIsAnimated(edit, item, CH_S2), 0);
    EXPECT_EQ(CineActionValueStateFinal(edit, item, CH_S2), ACTSTATE_DEAD);
    EXPECT_EQ(CineActionTestChannel(sceneAction, item, CH_S2), 1);
    EXPECT_EQ(CineActionValueCount(sceneAction), 1);
}

TEST_F(ActionTest, ReferencesInstancesAndBareItemsFindTheirValues)
{
    // A bare item reads its defaults.
    EXPECT_EQ(CineActionValue(edit, item, CH_S3, 0.0), 1.5);
    EXPECT_EQ(CineActionValueInt(edit, item, CH_COUNT, 0.0), 7);

    // An instance without records reads its source's values.
    CineItem* instance = CineItemCreate(scene, locator);
    ASSERT_NE(instance, nullptr);
    CineItemSetSource(instance, item);
    ASSERT_EQ(CineActionSetConstantInt(setup, item, CH_COUNT, 11), 1);
    EXPECT_EQ(CineActionValueInt(edit, instance, CH_COUNT, 0.0), 11);

    // A reference in a parent scene shares its ego item's records.
    Cinema* parent = CinemaCreate(0);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(CineSubCinemaAdd(parent, scene, 1), 1);
    CineItem* ref = CineItemLocalize(parent, item);
    ASSERT_NE(ref, nullptr);
    CineAction* parentSetup = CineActionGetDefault(parent, 0);
    ASSERT_EQ(CineActionSetConstant(parentSetup, ref, CH_S4, 8.0), 1);
    EXPECT_EQ(CineActionValue(parentSetup, item, CH_S4, 0.0), 8.0);
    EXPECT_EQ(CineActionTestItem(parentSetup, item), 1);
    // The sub-scene's "edit" inherits from the parent scene's "setup".
    EXPECT_EQ(CineActionValue(edit, item, CH_S4, 0.0), 8.0);
}

TEST_F(ActionTest, HoldersAndEnvelopesOfAncestors)
{
    ASSERT_EQ(CineActionSetValue(setup, item, CH_S5, 1.0, 0.0, 0), 1);
    ASSERT_EQ(CineActionSetValue(setup, item, CH_S5, 2.0, 4.0, 0), 1);
    ASSERT_EQ(CineActionSetConstant(sceneAction, item, CH_S5, 5.0), 1);
    Env* env = CineActionEnv(setup, item, CH_S5);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(CineActionValueEnv(sceneAction, item, CH_S5), env); // past its own constant
    EXPECT_EQ(CineActionEnv(sceneAction, item, CH_S5), nullptr);

    EXPECT_EQ(CineActionForChannel(sceneAction, item, CH_S5, -1, 0), setup);
    EXPECT_EQ(CineActionForChannel(edit, item, CH_S5, -1, 0), sceneAction);
    EXPECT_EQ(CineActionForChannel(edit, item, CH_S5, 0, 0), setup);
    EXPECT_EQ(CineActionForChannel(setup, item, CH_S5, -1, 0), nullptr); // never itself
    EXPECT_EQ(CineActionForItem(edit, item, -1, 0), sceneAction);

    double first = -1.0, last = -1.0;
    EXPECT_EQ(CineActionExtents(sceneAction, &first, &last), 0);
    EXPECT_EQ(first, -1.0);
    EXPECT_EQ(CineActionExtents(setup, &first, &last), 1);
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(last, 4.0);

    int seen = 0;
    auto count = [](void* data, CineAction*, CineItem* it, int32_t channel) {
        EXPECT_NE(it, nullptr);
        EXPECT_EQ(channel, CH_S5);
        ++*static_cast<int*>(data);
        return 0;
    };
    EXPECT_EQ(CineActionScan(setup, count, &seen), 0);
    EXPECT_EQ(seen, 1);
}

TEST_F(ActionTest, EnvelopeChangesBecomeActionEvents)
{
    ASSERT_EQ(CineActionSetValue(setup, item, CH_S6, 1.0, 0.0, 0), 1);
    Env* env = CineActionEnv(setup, item, CH_S6);
    ASSERT_NE(env, nullptr);
    ActionLog heard;
    PortAttach(CineActionPort(setup), &heard, ActionLog::Hear);
    Listen();
    EnvKey* key = EnvAddKey(env, 2.0, 3.0);
    ASSERT_NE(key, nullptr);
    EnvDelKey(env, key);
    PortDetach(CineActionPort(setup), &heard);
    ASSERT_FALSE(heard.events.empty());
    EXPECT_EQ(heard.events[0].code, ACTEV_ENV_KEY_ADD);
    EXPECT_EQ(heard.events[0].item, item);
    EXPECT_EQ(heard.events[0].channel, CH_S6);
    bool removed = false;
    for (const auto& e : heard.events)
        removed = removed || e.code == ACTEV_ENV_KEY_REMOVE;
    EXPECT_TRUE(removed);
    EXPECT_GE(log.Count(CINEV_ACTION_VALUE), heard.events.size());
}

} // namespace
