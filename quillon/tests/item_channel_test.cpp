// Tests of item channels: the order of an item's channels, shared type
// views, lookups, vectors and ranges within packages, and the flat
// numbering of a scene's channels.
#include <string>
#include <vector>

#include <sollum/exotype.h>
#include <sollum/texthint.h>

#include "../src/item_internal.h"
#include "item_fixture.h"

namespace {

TEST_F(SceneTest, ChannelOrderAndSharedTypeViews)
{
    ASSERT_EQ(CinePackageAddChannel("Locator", 1, "pos", 0, "distance", 6, 2, 1, nullptr), 1);
    ASSERT_EQ(CinePackageAddChannel("Mesh", 1, "smooth", 1, nullptr, 1, nullptr), 1);
    ASSERT_EQ(CinePackageDefine("Glow"), 1);
    ASSERT_EQ(CinePackageAddChannel("Glow", 1, "glow", 2, nullptr, 1, nullptr), 1);
    ASSERT_EQ(CinePackageDefine("Halo"), 1);
    ASSERT_EQ(CinePackageAddChannel("Halo", 1, "halo", 2, nullptr, 6, 1, 1, nullptr), 1);
    CineItem* a = CineItemCreate(scene, mesh);
    CineItem* b = CineItemCreate(scene, mesh);
    auto names = [](CineItem* item) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < CineChannelCount(item); ++i)
            out.push_back(CineChannelName(item, i));
        return out;
    };
    EXPECT_EQ(names(a), (std::vector<std::string>{"pos.X", "pos.Y", "pos.Z", "smooth"}));
    EXPECT_EQ(CineChannelCount(b), 4);
    EXPECT_EQ(a->packages.channelView, b->packages.channelView); // one view for the type
    ASSERT_EQ(CineItemAddPackage(a, CinePackageFind("Glow")), 1);
    ASSERT_EQ(CineItemAddPackage(a, CinePackageFind("Halo")), 1);
    EXPECT_EQ(names(a),
              (std::vector<std::string>{"pos.X", "pos.Y", "pos.Z", "smooth", "glow", "halo.X", "halo.Y"}));
    EXPECT_NE(a->packages.channelView, b->packages.channelView);
    EXPECT_EQ(CineItemLookupChannel(a, "halo.Y"), 6);
    EXPECT_EQ(CineItemLookupChannel(a, "Halo.Y"), -1);
    EXPECT_EQ(CineItemLookupUserChannel(a, "glow"), -1);
    EXPECT_EQ(CineChannelPackage(a, 0), CinePackageFind("Locator"));
    EXPECT_EQ(CineChannelPackage(a, 3), CinePackageFind("Mesh"));

    // Vectors are found within their own package.
    int32_t component = -1, count = -1;
    EXPECT_EQ(CineChannelVectorMode(a, 6, &component), 1);
    EXPECT_EQ(component, 1);
    EXPECT_EQ(CineChannelVectorMode(a, 2, &component), 2);
    EXPECT_EQ(component, 2);
    EXPECT_EQ(Item_ChanRange(a, 6, 0, &count), 5);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Item_ChanRange(a, 1, 0, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Item_ChanRange(a, 3, 0, &count), 3);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Item_ChanRange(a, 6, 1, &count), 6);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Item_ChanRange(a, 0, 2, &count), 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(Item_ChanRange(nullptr, 0, 2, &count), 0);
    EXPECT_EQ(count, 0);

    // The flat numbering follows the walk and is renewed when items come.
    EXPECT_EQ(Cinema_ChanCount(scene), 11);
    EXPECT_EQ(Item_ChanOffset(scene, a), 0);
    EXPECT_EQ(Item_ChanOffset(scene, b), 7);
    CineItemCreate(scene, mesh);
    EXPECT_EQ(Cinema_ChanCount(scene), 15);
    EXPECT_EQ(CineChannelCount(nullptr), 0);
    EXPECT_EQ(Item_Chan(a, 4)->owner, CinePackageFind("Glow"));

    const std::vector<int32_t> sizes = {0, 1, 2, 3, 3, 4, 0};
    for (int32_t mode = -1; mode <= 5; ++mode)
        EXPECT_EQ(CineChannelVectorSize(mode), sizes[static_cast<size_t>(mode + 1)]) << mode;
    EXPECT_STREQ(TextHintFind(4, CineChannelVectorTextHints()), "RGBA");
}

} // namespace

namespace {

TEST_F(SceneTest, ChannelInformationByStorage)
{
    ASSERT_EQ(CinePackageAddChannel("Light", 1, "steps", 1, nullptr, 9, 8, nullptr, 1, //
                                    1, "fade", 0, "percent", 3, 0, "time",             //
                                    1, "label", 2, nullptr, 3, 0, "string",            //
                                    1, "note", 0, "string", 1, nullptr),
              1);
    CineItem* item = CineItemCreate(scene, light);
    const int32_t steps = CineItemLookupChannel(item, "steps");
    ASSERT_GE(steps, 0);
    const ExoType* integer = ExoTypeLookup(EXOCODE_INTEGER, nullptr);
    const ExoType* text = ExoTypeLookup(EXOCODE_STRING, nullptr);
    int32_t in = 0, out = 0;
    EXPECT_EQ(CineChannelType(item, steps), 1);
    EXPECT_EQ(CineChannelIsInternal(item, steps), 1);
    EXPECT_EQ(CineChannelIntHint(item, steps), TextHintBoolean());
    EXPECT_EQ(CineChannelStorageType(item, steps), integer);
    EXPECT_EQ(CineChannelEvalType(item, steps), integer);
    EXPECT_EQ(CineChannelGradient(item, steps, &in, &out), 0);
    EXPECT_EQ(CineChannelType(item, steps + 1), 3);
    EXPECT_EQ(CineChannelStorageType(item, steps + 1), nullptr);
    EXPECT_EQ(CineChannelEvalType(item, steps + 1), nullptr); // no gradient stack type yet
    EXPECT_EQ(CineChannelGradient(item, steps + 1, &in, &out), 1);
    EXPECT_EQ(in, EXOCODE_TIME);
    EXPECT_EQ(out, EXOCODE_PERCENT);
    EXPECT_EQ(CineChannelType(item, steps + 2), 4);
    EXPECT_EQ(CineChannelStorageType(item, steps + 2), text);
    EXPECT_EQ(CineChannelType(item, steps + 3), 5);
    EXPECT_EQ(CineChannelStorageType(item, steps + 3), nullptr);
    EXPECT_EQ(CineChannelEvalType(item, steps + 3), text);
    EXPECT_EQ(CineChannelType(item, CineChannelCount(item)), 0);
}

} // namespace
