// iloc_module_test.cpp -- the start and stop of the locator module: counted
// starts, the graphs every scene gets, and a start after a full stop.
#include <gtest/gtest.h>

#include <sollum/host.h>

#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/xfrm.h>

#include "iloc_fixture.h"

namespace {

using ILocModuleTest = ILocTest;

TEST_F(ILocModuleTest, SecondStartDefinesNothing)
{
    const int channels = CinePackageDefChannelCount("locator");
    EXPECT_EQ(channels, 12);
    EXPECT_EQ(ILocatorStartup(), 1);
    EXPECT_EQ(CinePackageDefChannelCount("locator"), channels);
    EXPECT_EQ(ILocatorShutdown(), 0); // not the last stop
    EXPECT_EQ(CineLookupType("locator"), ILOC_TYPE_LOCATOR);
    EXPECT_NE(HostLookupServer("evalModifier", "$world", 0), nullptr);
}

TEST_F(ILocModuleTest, EveryNewSceneHasTheTransformGraphs)
{
    struct Row
    {
        const char* name;
        uint32_t kind;
    };
    for (const Row& r : {Row{"xfrmCore", 25}, Row{"xfrmLocal", 17}}) {
        CinemaGraph* graph = CinemaGraphLookup(scene, r.name);
        ASSERT_NE(graph, nullptr) << r.name;
        EXPECT_EQ(CinemaGraphType(graph), r.kind) << r.name;
    }
}

// The transform listener stays on "cinema-db" until the last stop: a
// destroyed locator still takes its transforms along after an inner
// start and stop.
TEST_F(ILocModuleTest, OnlyTheLastStopDetachesTheListener)
{
    ASSERT_EQ(ILocatorStartup(), 1);
    EXPECT_EQ(ILocatorShutdown(), 0);
    CineItem* locator = Make(ILOC_TYPE_LOCATOR);
    ASSERT_NE(locator, nullptr);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    CineItem* move = XfrmAddStdTransform(locator, XFRM_TRANSLATION);
    UndoBlockEnd();
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(CineItemCount(scene, ILOC_TYPE_TRANSFORM), 1);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    CineItemDestroy(locator);
    UndoBlockEnd();
    EXPECT_EQ(CineItemCount(scene, ILOC_TYPE_TRANSFORM), 0);
}

TEST(ILocModuleRestart, AStartAfterTheLastStopDefinesAgain)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ILocatorStartup(), 1);
        EXPECT_EQ(CineLookupType("groupLocator"), ILOC_TYPE_GROUP_LOCATOR);
        EXPECT_EQ(CinePackageDefChannelCount("camera"), 19);
        EXPECT_EQ(ILocatorShutdown(), 1);
    }
}

} // namespace
