// deform_module_test.cpp -- the deformer base types: their codes, supers and tags,
// the channels every deformer carries after its super type's, and the
// "deformers" graph of every scene.
#include <gtest/gtest.h>

#include <quillon/deform.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

#include "iloc_fixture.h"

namespace {

// The locator module's fixture with the deformer module started too.
class DeformTest : public ILocTest
{
protected:
    void SetUp() override
    {
        ILocTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(DeformStartup(), 1);
        deforming = true;
    }
    void TearDown() override
    {
        if (deforming)
            DeformShutdown();
        ILocTest::TearDown();
    }
    bool deforming = false;
};

TEST_F(DeformTest, BaseTypesCarryTheDeformerChannels)
{
    struct Row
    {
        const char* name;
        int32_t code;
        int32_t super;
        int32_t first; // index of "enable"
        int32_t blend;
        int createOK;
    };
    for (const Row& r : {Row{"deform", 51, 24, 11, 0, 1}, Row{"locdeform", 52, 3, 23, 1, 0}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(CineLookupType(r.name), r.code);
        EXPECT_EQ(CineLookupSuper(r.code), r.super);
        EXPECT_EQ(CineTypeCreateOK(r.code) != 0, r.createOK != 0);
        CineItem* item = Make(r.code);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(CineChannelCount(item), r.first + 4);
        EXPECT_EQ(CineItemLookupChannel(item, "localMatrix"), 0);
        const char* names[] = {"enable", "opacity", "invert", "blend"};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(CineItemLookupChannel(item, names[k]), r.first + k) << names[k];
        EXPECT_EQ(CineActionValueInt(setup, item, r.first, 0.0), 1);
        EXPECT_EQ(CineActionValue(setup, item, r.first + 1, 0.0), 1.0);
        EXPECT_EQ(CineActionValueInt(setup, item, r.first + 2, 0.0), 0);
        EXPECT_EQ(CineActionValueInt(setup, item, r.first + 3, 0.0), r.blend);
    }
}

TEST_F(DeformTest, StartsAreCountedAndScenesHaveTheDeformerGraph)
{
    CinemaGraph* graph = CinemaGraphLookup(scene, "deformers");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(CinemaGraphType(graph), 1u);
    EXPECT_EQ(DeformStartup(), 1);
    EXPECT_EQ(CinePackageDefChannelCount("deform"), 4);
    DeformShutdown();
    EXPECT_EQ(CineLookupType("locdeform"), DEFORM_TYPE_LOCDEFORM);
    Cinema* other = CinemaCreate(ILOC_TYPE_SCENE);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(CinemaGraphLookup(other, "deformers"), nullptr);
}

} // namespace

namespace {

// The deformer module alone owns the scene database and the meshes: its
// stop ends the database, whose channel defaults hold mesh values, before
// the meshes go.
TEST(DeformModule, MeshValuedChannelDefaultsStopBeforeTheMeshes)
{
    ASSERT_EQ(DeformStartup(), 1);
    const CineChannelTag tags[] = {
        {CINECHAN_BEGIN, "shape", 0, 0.0, "evalstack"},
        {CINECHAN_STORAGE, "mesh", 0, 0.0, nullptr},
        {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr},
    };
    EXPECT_EQ(CinePackageAddChannelTags("locdeform", tags, 3), 1);
    // A type that inherits the channel copies its default value.
    EXPECT_NE(CineLookupType("locdeform"), 0);
    DeformShutdown();
}

} // namespace
