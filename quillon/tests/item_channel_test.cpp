// Tests of item channels: the order of an item's channels, shared type
// views, lookups, vectors and ranges within packages, the flat numbering of
// a scene's channels, channel information, matching, references and the
// item interface's channel slots.
#include <stdexcept>
#include <string>
#include <vector>

#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>
#include <sollum/texthint.h>

#include "../src/item_internal.h"
#include "item_fixture.h"

namespace {

// Stops the test when an item it builds on could not be made (the allocation
// sweeps make any allocation fail).
CineItem* Ready(CineItem* item)
{
    if (!item)
        throw std::runtime_error("could not be made");
    return item;
}

TEST_F(SceneTest, ChannelOrderAndSharedTypeViews)
{
    ASSERT_EQ(CinePackageAddChannel("Locator", 1, "pos", 0, "distance", 6, 2, 1, nullptr), 1);
    ASSERT_EQ(CinePackageAddChannel("Mesh", 1, "smooth", 1, nullptr, 1, nullptr), 1);
    ASSERT_EQ(CinePackageDefine("Glow"), 1);
    ASSERT_EQ(CinePackageAddChannel("Glow", 1, "glow", 2, nullptr, 1, nullptr), 1);
    ASSERT_EQ(CinePackageDefine("Halo"), 1);
    ASSERT_EQ(CinePackageAddChannel("Halo", 1, "halo", 2, nullptr, 6, 1, 1, nullptr), 1);
    CineItem* a = Ready(CineItemCreate(scene, mesh));
    CineItem* b = Ready(CineItemCreate(scene, mesh));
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
    ASSERT_MADE(CineItemCreate(scene, mesh));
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
    CineItem* item = Ready(CineItemCreate(scene, light));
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
    EXPECT_EQ(CineChannelEvalType(item, steps + 1), ExoTypeLookup(0, "gradstack")); // a gradient stack
    EXPECT_EQ(CineChannelGradient(item, steps + 1, &in, &out), 1);
    EXPECT_EQ(in, EXOCODE_TIME);
    EXPECT_EQ(out, EXOCODE_PERCENT);
    EXPECT_EQ(CineChannelType(item, steps + 2), 4);
    EXPECT_EQ(CineChannelStorageType(item, steps + 2), text);
    EXPECT_EQ(CineChannelType(item, steps + 3), 5);
    EXPECT_EQ(CineChannelStorageType(item, steps + 3), nullptr);
    EXPECT_EQ(CineChannelEvalType(item, steps + 3), text);
    EXPECT_EQ(CineChannelType(item, CineChannelCount(item)), 0);

    // The information record per storage mode; fields that do not apply stay zero.
    CineChannelInfo info;
    ASSERT_EQ(CineChannelGetInfo(item, steps, &info), 1);
    EXPECT_EQ(info.item, item);
    EXPECT_STREQ(info.name, "steps");
    EXPECT_EQ(info.storageMode, 1);
    EXPECT_EQ(info.valueType, integer);
    EXPECT_EQ(info.hints, TextHintBoolean());
    EXPECT_EQ(info.defaultFloat, 0.0f);
    ASSERT_EQ(CineChannelGetInfo(item, steps + 1, &info), 1);
    EXPECT_EQ(info.storageMode, 3);
    EXPECT_EQ(info.valueType, nullptr);
    EXPECT_EQ(info.gradientInput, EXOCODE_TIME);
    EXPECT_EQ(info.gradientOutput, EXOCODE_PERCENT);
    ASSERT_EQ(CineChannelGetInfo(item, steps + 2, &info), 1);
    EXPECT_EQ(info.valueType, text); // a custom channel tells its storage type
    EXPECT_EQ(info.hints, nullptr);
    EXPECT_EQ(CineChannelGetInfo(item, CineChannelCount(item), &info), 0);
    EXPECT_EQ(info.name, nullptr);
}

TEST_F(SceneTest, ChannelInformationOfVectorsAndFloatDefaults)
{
    ASSERT_EQ(CinePackageAddChannel("Locator", 1, "pos", 0, "distance", 6, 2, 4, 0.1, 1, nullptr), 1);
    ASSERT_EQ(CinePackageDefine("Halo"), 1);
    ASSERT_EQ(CinePackageAddChannel("Halo", 1, "size", 0, "distance", 6, 1, 1, nullptr), 1);
    CineItem* item = Ready(CineItemCreate(scene, mesh));
    ASSERT_EQ(CineItemAddPackage(item, CinePackageFind("Halo")), 1);
    CineChannelInfo info;
    ASSERT_EQ(CineChannelGetInfo(item, 2, &info), 1);
    EXPECT_EQ(info.vectorMode, 2);
    EXPECT_EQ(info.component, 2);
    EXPECT_EQ(info.defaultFloat, 0.1f); // stored as a 32-bit float
    EXPECT_EQ(info.evalType, ExoTypeLookup(EXOCODE_DISTANCE, nullptr));
    // Beyond the root type's package the field is the index minus the base
    // within the package; the vector mode call gives the component.
    ASSERT_EQ(CineChannelGetInfo(item, 4, &info), 1);
    EXPECT_EQ(info.component, 4);
    int32_t component = -1;
    CineChannelVectorMode(item, 4, &component);
    EXPECT_EQ(component, 1);
}

TEST_F(SceneTest, MatchingChannelsBetweenItems)
{
    ASSERT_EQ(CinePackageAddChannel("Locator", 1, "pos", 0, "distance", 6, 2, 1, nullptr), 1);
    ASSERT_EQ(CinePackageAddChannel("Mesh", 1, "smooth", 1, nullptr, 1, nullptr), 1);
    ASSERT_EQ(CinePackageAddChannel("Light", 1, "power", 2, nullptr, 1, "spread", 5, nullptr, 1, nullptr), 1);
    ASSERT_EQ(CinePackageDefine("Glow"), 1);
    ASSERT_EQ(CinePackageAddChannel("Glow", 1, "glow", 2, nullptr, 1, nullptr), 1);
    CinePackage* glow = CinePackageFind("Glow");
    ASSERT_MADE(glow);
    CineItem* a = Ready(CineItemCreate(scene, mesh));  // pos.XYZ smooth glow [user "u"]
    CineItem* b = Ready(CineItemCreate(scene, light)); // pos.XYZ power spread glow [user "u"]
    CineItem* c = Ready(CineItemCreate(scene, mesh));
    ASSERT_EQ(CineItemAddPackage(a, glow), 1);
    ASSERT_EQ(CineItemAddPackage(b, glow), 1);
    ASSERT_EQ(CineItemAddChannel(a, 1, "u", 2, nullptr, 1, nullptr), 1);
    ASSERT_EQ(CineItemAddChannel(b, 1, "w", 5, nullptr, 1, "u", 2, nullptr, 1, nullptr), 1);
    struct Case
    {
        CineItem* from;
        int32_t index;
        CineItem* to;
        int32_t match;
        int common;
    };
    const Case cases[] = {
        {a, 1, b, 1, 1},  // the root type's package
        {a, 3, b, -1, 0}, // "smooth": Mesh is not on b
        {a, 4, b, 5, 0},  // "glow": found by its package; no longer common
        {a, 5, b, 7, 0},  // the user channel "u", by name
        {a, 3, c, 3, 1},  // the same type: the same index
        {a, 5, c, 5, 0},  // c has fewer packages
        {b, 6, a, -1, 0}, // no user channel "w" on a
    };
    for (const Case& t : cases) {
        EXPECT_EQ(CineItemMatchChannelIndex(t.from, t.index, t.to), t.match) << t.index;
        EXPECT_EQ(CineChannelIsCommon(t.from, t.index, t.to), t.common) << t.index;
    }
    // After the common packages, user channels are common when their value types agree.
    CineItem* d = Ready(CineItemCreate(scene, mesh));
    ASSERT_EQ(CineItemAddPackage(d, glow), 1);
    ASSERT_EQ(CineItemAddChannel(d, 1, "v", 2, nullptr, 1, nullptr), 1);
    EXPECT_EQ(CineChannelIsCommon(a, 5, d), 1);
    ASSERT_EQ(CineChannelSetType(d, 5, CINECHAN_TYPE_INTEGER), 1);
    EXPECT_EQ(CineChannelIsCommon(a, 5, d), 0);
}

TEST_F(SceneTest, ChannelReferencesAndTheItemInterface)
{
    ASSERT_EQ(CinePackageAddChannel("Locator", 1, "pos", 0, "distance", 6, 2, 1, nullptr), 1);
    CineItem* a = Ready(CineItemCreate(scene, mesh));
    CineItem* b = Ready(CineItemCreate(scene, light));
    CinemaGraph* graph = CinemaGraphCreate(scene, "refs", CINEGRAPH_CHANNEL);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(CineChannelRefAdd(graph, a, b, 3), 0); // no such channel
    EXPECT_EQ(CineChannelRefAdd(graph, a, b, 2), 1);
    EXPECT_EQ(CineChannelRefAdd(graph, a, b, 0), 1);
    EXPECT_EQ(CineChannelRefCount(graph, a), 2);
    const CineChanNode* first = CineChannelRefByIndex(graph, a, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->item, b);
    EXPECT_EQ(first->channel, 2);
    const CineChanNode* found = CineChannelRefLookup(graph, a, b, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->channel, 0);
    EXPECT_EQ(CineChannelRefLookup(graph, a, b, 1), nullptr);
    EXPECT_EQ(CineChannelRefRemove(graph, a, b, 2), 1);
    EXPECT_EQ(CineChannelRefRemove(graph, a, b, 2), 0);
    EXPECT_EQ(CineChannelRefCount(graph, a), 1);

    // Slots 15-17 of the item interface.
    auto* ifc = static_cast<ZtEntry*>(XObjectQuery(CineItemAsXObject(a), GUIDLookup(CINE_ITEM_IFC_GUID)));
    ASSERT_NE(ifc, nullptr);
    auto* table = static_cast<const CineItemIfcTable*>(ifc->table);
    EXPECT_EQ(table->ChannelCount(ifc), 3);
    EXPECT_STREQ(table->ChannelName(ifc, 1), "pos.Y");
    EXPECT_EQ(table->ChannelName(ifc, 3), nullptr);
    int32_t index = -2;
    EXPECT_EQ(table->ChannelLookup(ifc, "pos.Z", &index), ZTe_OK);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(table->ChannelLookup(ifc, "pos.W", &index), ZTe_NOTFOUND);
    EXPECT_EQ(index, -1);
    XObjectRelease(ifc);
}

} // namespace
