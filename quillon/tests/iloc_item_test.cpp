// iloc_item_test.cpp -- the item types of the locator module: their codes,
// super types and tags, and the channels of every package by index, value
// type and default.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include <sollum/exotype.h>
#include <sollum/texthint.h>

#include <quillon/itemtype.h>

#include "iloc_fixture.h"

namespace {

using ItemTypesTest = ILocTest;

TEST_F(ItemTypesTest, TypesHaveTheirCodesSupersAndTags)
{
    struct Row
    {
        const char* name;
        int32_t code;
        int32_t super;
        int createOK;
        int mask;
    };
    const Row rows[] = {
        {"scene", 48, 0, 1, 0}, {"xfrmcore", 24, 0, 1, 0}, {"locator", 3, 24, 1, 0},
        {"camera", 6, 3, 1, 0}, {"light", 5, 3, 0, 0},     {"groupLocator", 17, 3, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(CineLookupType(r.name), r.code);
        EXPECT_EQ(CineLookupSuper(r.code), r.super);
        EXPECT_EQ(CineTypeCreateOK(r.code) != 0, r.createOK != 0);
        EXPECT_EQ(CineTypeIsMask(r.code) != 0, r.mask != 0);
    }
}

struct Channel
{
    int32_t index;
    const char* name;
    const char* type;
    double value; // NAN: no default of its own to check
};

// Every channel of the item, checked by index, name, value type and (for
// numbers) default.
void ExpectChannels(CineItem* item, const std::vector<Channel>& table, int32_t total)
{
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(CineChannelCount(item), total);
    for (const Channel& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CineItemLookupChannel(item, c.name), c.index);
        CineChannelInfo info = {};
        ASSERT_TRUE(CineChannelGetInfo(item, c.index, &info));
        EXPECT_STREQ(info.name, c.name);
        // A gradient's types are checked on their own.
        void* type = info.storageMode == 3 ? nullptr
            : info.valueType               ? info.valueType
                                           : CineChannelEvalType(item, c.index);
        if (info.storageMode != 3) {
            ASSERT_NE(type, nullptr);
            EXPECT_STREQ(static_cast<ExoType*>(type)->name, c.type);
        }
        if (isnan(c.value))
            continue;
        if (info.storageMode == 1)
            EXPECT_EQ(info.defaultInt, static_cast<int32_t>(c.value));
        else
            EXPECT_FLOAT_EQ(info.defaultFloat, static_cast<float>(c.value));
    }
}

const std::vector<Channel> kCore = {
    {0, "localMatrix", "matrix4", NAN},   {1, "parentMatrix", "matrix4", NAN},
    {2, "wposMatrix", "matrix4", NAN},    {3, "wrotMatrix", "matrix4", NAN},
    {4, "wsclMatrix", "matrix4", NAN},    {5, "wpivPosMatrix", "matrix4", NAN},
    {6, "wpivRotMatrix", "matrix4", NAN}, {7, "worldMatrix", "matrix4", NAN},
    {8, "inheritPos", "boolean", 1},      {9, "inheritRot", "boolean", 1},
    {10, "inheritScl", "boolean", 1},
};

const std::vector<Channel> kLocator = {
    {11, "visible", "integer", 0},  {12, "render", "integer", 0},    {13, "select", "integer", 0},
    {14, "lock", "integer", 0},     {15, "size", "float", 1.0},      {16, "drawShape", "integer", 0},
    {17, "link", "integer", 0},     {18, "center", "integer", 0},    {19, "pivot", "integer", 0},
    {20, "dissolve", "percent", 0}, {21, "glstate", "glstate", NAN}, {22, "hVisible", "integer", NAN},
};

std::vector<Channel> Join(std::vector<Channel> a, const std::vector<Channel>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Numbered after the locator's 23 channels.
std::vector<Channel> After(int32_t first,
                           const std::vector<std::pair<const char*, std::pair<const char*, double>>>& rows)
{
    std::vector<Channel> out;
    for (const auto& r : rows)
        out.push_back({first++, r.first, r.second.first, r.second.second});
    return out;
}

TEST_F(ItemTypesTest, ChannelsRunThroughTheTypeChain)
{
    const std::vector<Channel> locator = Join(kCore, kLocator);
    ExpectChannels(Make(ILOC_TYPE_LOCATOR), locator, 23);
    ExpectChannels(Make(ILOC_TYPE_GROUP_LOCATOR), locator, 23);
    ExpectChannels(Make(ILOC_TYPE_XFRMCORE), kCore, 11);

    const auto light = After(23,
                             {{"radiance", {"light", 3.0}},
                              {"fallType", {"integer", 2}},
                              {"range", {"percent", NAN}},
                              {"shadType", {"integer", 1}},
                              {"shadRes", {"integer", 1024}},
                              {"shadSpot", {"float", 1.0}},
                              {"samples", {"integer", 64}},
                              {"fast", {"boolean", 1}},
                              {"stack", {"evalstack", NAN}},
                              {"target", {"distance", 4.0}},
                              {"volumetrics", {"boolean", 0}},
                              {"vsamples", {"integer", 40}},
                              {"vdissolve", {"percent", 0.0}}});
    ExpectChannels(Make(ILOC_TYPE_LIGHT), Join(locator, light), 36);

    const auto camera = After(23,
                              {{"focalLen", {"distance", 0.05}},
                               {"apertureX", {"distance", 0.036}},
                               {"apertureY", {"distance", 0.024}},
                               {"offsetX", {"distance", 0.0}},
                               {"offsetY", {"distance", 0.0}},
                               {"squeeze", {"float", 1.0}},
                               {"filmFit", {"integer", 0}},
                               {"focusDist", {"distance", 1.0}},
                               {"fStop", {"float", 4.0}},
                               {"irisBlades", {"integer", 0}},
                               {"irisRot", {"angle", 0.0}},
                               {"irisBias", {"percent", 0.5}},
                               {"distort", {"float", 0.0}},
                               {"blurLen", {"percent", 0.5}},
                               {"blurOff", {"percent", 0.0}},
                               {"ioDist", {"distance", 0.065}},
                               {"convDist", {"distance", 2.0}},
                               {"projType", {"integer", 0}},
                               {"target", {"distance", 4.0}}});
    ExpectChannels(Make(ILOC_TYPE_CAMERA), Join(locator, camera), 42);

    const auto sceneItem = After(0,
                                 {{"time", {"time", NAN}},
                                  {"sceneS", {"time", NAN}},
                                  {"sceneE", {"time", NAN}},
                                  {"currentS", {"time", NAN}},
                                  {"currentE", {"time", NAN}},
                                  {"timeSys", {"integer", NAN}},
                                  {"fps", {"float", NAN}},
                                  {"upAxis", {"axis", 1}},
                                  {"drawSize", {"float", NAN}},
                                  {"workplane", {"layerXfrm", NAN}}});
    ExpectChannels(Make(ILOC_TYPE_SCENE), sceneItem, 10);

    // Transforms: "matrix" and "type", then the three values, then a
    // rotation's order.
    const std::vector<Channel> transform = {{0, "matrix", "matrix4", NAN}, {1, "type", "integer", 0}};
    ExpectChannels(Make(ILOC_TYPE_TRANSFORM), transform, 2);
    const auto values = [&](const char* x, const char* y, const char* z, const char* type, double value) {
        return Join(transform, {{2, x, type, value}, {3, y, type, value}, {4, z, type, value}});
    };
    ExpectChannels(Make(ILOC_TYPE_TRANSLATION), values("pos.X", "pos.Y", "pos.Z", "distance", 0.0), 5);
    ExpectChannels(Make(ILOC_TYPE_ROTATION),
                   Join(values("rot.X", "rot.Y", "rot.Z", "angle", 0.0), {{5, "order", "integer", 0}}), 6);
    ExpectChannels(Make(ILOC_TYPE_SCALE), values("scl.X", "scl.Y", "scl.Z", "percent", 1.0), 5);
    ExpectChannels(Make(ILOC_TYPE_SHEAR), values("shearXY", "shearXZ", "shearYZ", "float", 0.0), 5);
}

TEST_F(ItemTypesTest, InternalChannelsAndHints)
{
    CineItem* light = Make(ILOC_TYPE_LIGHT);
    ASSERT_NE(light, nullptr);
    for (const char* name : {"worldMatrix", "glstate", "hVisible", "range"})
        EXPECT_TRUE(CineChannelIsInternal(light, CineItemLookupChannel(light, name))) << name;
    for (const char* name : {"localMatrix", "size", "radiance"})
        EXPECT_FALSE(CineChannelIsInternal(light, CineItemLookupChannel(light, name))) << name;
    // "range" is a gradient of percent over distance.
    int32_t input = 0, output = 0;
    EXPECT_TRUE(CineChannelGradient(light, CineItemLookupChannel(light, "range"), &input, &output));
    EXPECT_EQ(input, EXOCODE_DISTANCE);
    EXPECT_EQ(output, EXOCODE_PERCENT);
    const TextHint* hints = CineChannelIntHint(light, ILOC_CHAN_VISIBLE);
    ASSERT_NE(hints, nullptr);
    EXPECT_STREQ(hints[3].name, "allOff");
    // A light's "stack" is made with the item's evaluation: a stack of its own.
    CineItem* other = Make(ILOC_TYPE_LIGHT);
    ASSERT_NE(other, nullptr);
    CineEval* eval = Evaluation();
    ASSERT_NE(eval, nullptr);
    const int32_t stack = CineItemLookupChannel(light, "stack");
    void* a = CineEvalChannelVal(eval, light, stack);
    void* b = CineEvalChannelVal(eval, other, stack);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    CineEvalDestroy(eval);
}

// The locator package answers the parent types of a plain locator.
TEST_F(ItemTypesTest, LocatorsTakeOnlyLocatorParents)
{
    CineItem* group = Make(ILOC_TYPE_GROUP_LOCATOR);
    CineItem* locator = Make(ILOC_TYPE_LOCATOR);
    CineItem* sceneItem = Make(ILOC_TYPE_SCENE);
    ASSERT_TRUE(group && locator && sceneItem);
    EXPECT_EQ(CineItemSetParent(locator, group, -1), 0);
    EXPECT_EQ(CineItemSetParent(locator, sceneItem, -1), 1);
}

} // namespace
