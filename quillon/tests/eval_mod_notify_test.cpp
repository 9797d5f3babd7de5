// Tests of channel notifiers: one report per channel until validation, the
// channels modifiers compute downstream (each once), silence while the
// modifiers are invalid, and validation from inside a report.
#include <algorithm>
#include <utility>

#include "eval_mod_fixture.h"

namespace {

class NotifyTest : public ModTest
{
protected:
    void TearDown() override
    {
        ChannelNotifierDestroy(notifier);
        ModTest::TearDown();
    }
    void Watch(CineAction* action)
    {
        notifier = ChannelNotifierCreate(
            action, [](void* user) { static_cast<NotifyTest*>(user)->firsts++; },
            [](void* user, CineItem* item, int32_t channel) {
                auto* self = static_cast<NotifyTest*>(user);
                self->reported.emplace_back(item, channel);
                if (self->validateInside)
                    ChannelNotifierValidate(self->notifier);
            },
            this);
        ASSERT_NE(notifier, nullptr);
    }
    ChannelNotifier* notifier = nullptr;
    std::vector<std::pair<CineItem*, int32_t>> reported;
    int firsts = 0;
    bool validateInside = false;
};

using Reports = std::vector<std::pair<CineItem*, int32_t>>;

TEST_F(NotifyTest, AnUnreadChannelIsReportedOnceUntilValidation)
{
    Context();
    Watch(edit);
    ASSERT_EQ(CineActionSetConstant(edit, item, CH_S3, 1.0), 1);
    EXPECT_EQ(reported, (Reports{{item, CH_S3}}));
    EXPECT_EQ(firsts, 1);
    ASSERT_EQ(CineActionSetConstant(edit, item, CH_S3, 2.0), 1);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(firsts, 1);
    EXPECT_EQ(ChannelNotifierIsInvalid(notifier, item, CH_S3), 1);
    EXPECT_EQ(ChannelNotifierIsInvalid(notifier, item, CH_S4), 0);

    ChannelNotifierValidate(notifier);
    EXPECT_EQ(ChannelNotifierIsInvalid(notifier, item, CH_S3), 0);
    ASSERT_EQ(CineActionSetConstant(edit, item, CH_S3, 3.0), 1);
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(firsts, 2);
    // Changes of an action the watched one does not inherit are not reported.
    CineAction* other = CineActionCreate(scene, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(CineActionSetConstant(other, item, CH_S5, 3.0), 1);
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(NotifyTest, WhatModifiersComputeIsReportedOnce)
{
    // s0 -> (s1, s2); s1 -> s4; (s1, s2) -> s5.
    ModRecipe* split =
        Recipe("split", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}, {CH_S2, CINEMOD_WRITE}},
               [](IZtAttributes* a) {
                   SetF(a, 1, GetF(a, 0));
                   SetF(a, 2, GetF(a, 0));
               });
    ModRecipe* one = Recipe("one", {{CH_S1, CINEMOD_READ}, {CH_S4, CINEMOD_WRITE}}, nullptr);
    ModRecipe* two =
        Recipe("two", {{CH_S1, CINEMOD_READ}, {CH_S2, CINEMOD_READ}, {CH_S5, CINEMOD_WRITE}}, nullptr);
    for (ModRecipe* r : {split, one, two})
        ASSERT_TRUE(r->Define("Mesh"));
    Context();
    Watch(edit);
    ASSERT_EQ(CineActionSetConstant(edit, m1, CH_S0, 1.0), 1);
    // The changed channel first; the rest as the chains are followed.
    ASSERT_EQ(reported.size(), 5u);
    EXPECT_EQ(reported[0], std::make_pair(m1, int32_t(CH_S0)));
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (Reports{{m1, CH_S0}, {m1, CH_S1}, {m1, CH_S2}, {m1, CH_S4}, {m1, CH_S5}}));
    EXPECT_EQ(firsts, 1);

    // Nothing while the modifiers are invalid.
    ChannelNotifierValidate(notifier);
    reported.clear();
    CineMod2Invalidate(scene, "one");
    ASSERT_EQ(CineActionSetConstant(edit, m1, CH_S0, 2.0), 1);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(firsts, 1);
}

TEST_F(NotifyTest, ValidatingInsideAReportEndsTheEvent)
{
    ModRecipe* split =
        Recipe("split", {{CH_S0, CINEMOD_READ}, {CH_S1, CINEMOD_WRITE}, {CH_S2, CINEMOD_WRITE}}, nullptr);
    ASSERT_TRUE(split->Define("Mesh"));
    Context();
    Watch(edit);
    validateInside = true;
    // One value event of s0.
    CineActionEvent event{edit, m1, CH_S0, 262, ENV_TIME_FIRST, ENV_TIME_LAST};
    PortNotify(CineActionPort(edit), nullptr, 262, &event);
    EXPECT_EQ(reported, (Reports{{m1, CH_S0}}));
    EXPECT_EQ(ChannelNotifierIsInvalid(notifier, m1, CH_S0), 0);
    // The set was emptied and the first-change callback armed again.
    validateInside = false;
    PortNotify(CineActionPort(edit), nullptr, 262, &event);
    EXPECT_EQ(reported.size(), 4u);
    EXPECT_EQ(firsts, 2);
}

} // namespace
