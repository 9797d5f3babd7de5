// shade_define_test.cpp -- layer type definitions and their listing by
// category, the blend modes and the value blend, the layer link queries and
// the shader tree module's start.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <sollum/guid.h>
#include <sollum/hygraph.h>
#include <sollum/texthint.h>

#include <quillon/shade.h>

#include "shade_fixture.h"

namespace {

TEST_F(ShadeTest, TypesAreListedByCategoryWithProceduralOnesInEvery)
{
    ASSERT_GT(Layer("procedural", "grid"), 0);
    ASSERT_GT(Layer("surface", "skin"), 0);
    ASSERT_GT(Layer(nullptr, "hidden"), 0);
    ASSERT_GT(Layer("procedural", "capsule"), 0);
    ASSERT_GT(Layer("other", "odd"), 0);
    ASSERT_GT(Layer("procedural", "dots"), 0);
    // A type derived from a layer type is no direct sub-type of the base.
    ASSERT_GT(CinePackageDefine("gridTwo"), 0);
    ASSERT_GT(CineDefineType(0, CineLookupType("grid"), "gridTwo"), 0);

    // The start defines the groups' "mask" type (a procedural one), the
    // advanced material and the default shader.
    EXPECT_EQ(Listed("surface"), (std::vector<std::string>{"mask", "renderOutput", "advancedMaterial", "defaultShader",
                                                           "grid", "skin", "dots"}));
    EXPECT_EQ(Listed("procedural"), (std::vector<std::string>{"mask", "grid", "dots"}));
    EXPECT_EQ(Listed("other"), (std::vector<std::string>{"mask", "grid", "odd", "dots"}));
    EXPECT_EQ(Listed(nullptr), (std::vector<std::string>{"mask", "grid", "dots"}));
    EXPECT_EQ(TextureLayerDefName("surface", 7), nullptr);
    EXPECT_EQ(TextureLayerDefName("surface", -1), nullptr);
    EXPECT_EQ(TextureLayerList(), nullptr);
}

TEST_F(ShadeTest, DefinitionsKeepTheirRecordAndSubTypesShareIt)
{
    static const TextureLayerFuncs funcs = {};
    int data = 0;
    void* vectorType = &data;
    const int32_t type = TextureLayerDefine2("procedural", "grid", vectorType, 0x4A, &funcs, &data);
    ASSERT_GT(type, 0);
    EXPECT_TRUE(CineTypeTest(type, CineLookupType("textureLayer")));
    EXPECT_EQ(CineLookupType("textureLayer"), 12);
    const TLayerTypeDef* def = TextureLayerTypeDef(type);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->funcs, &funcs);
    EXPECT_EQ(def->vectorType, vectorType);
    EXPECT_EQ(def->data, &data);
    EXPECT_EQ(def->flags, 0x4Au);
    // Defining the type again replaces its record.
    ASSERT_EQ(TextureLayerDefine("procedural", "grid", nullptr, 0x2, nullptr), type);
    ASSERT_NE(TextureLayerTypeDef(type), nullptr);
    EXPECT_EQ(TextureLayerTypeDef(type)->flags, 0x2u);
    ASSERT_GT(CinePackageDefine("gridTwo"), 0);
    const int32_t sub = CineDefineType(0, type, "gridTwo");
    ASSERT_GT(sub, 0);
    EXPECT_EQ(TextureLayerTypeDef(sub), TextureLayerTypeDef(type));
    EXPECT_EQ(TextureLayerTypeDef(locator), nullptr);
}

TEST_F(ShadeTest, BlendModesHaveNamesAndTheChannelItsChoices)
{
    EXPECT_EQ(TextureLayerBlendCount(), 15);
    const char* const names[] = {"normal",   "add",       "subtract",  "difference", "normal multiply",
                                 "divide",   "multiply",  "screen",    "overlay",    "softlight",
                                 "hardlight", "darken",   "lighten",   "colordodge", "colorburn"};
    for (int i = 0; i < 15; ++i) {
        ASSERT_NE(TextureLayerBlendName(i), nullptr) << i;
        EXPECT_STREQ(TextureLayerBlendName(i), names[i]) << i;
    }
    EXPECT_EQ(TextureLayerBlendName(15), nullptr);
    EXPECT_EQ(TextureLayerBlendName(-1), nullptr);

    CineItem* output = CineItemCreate(scene, CineLookupType("renderOutput"));
    ASSERT_NE(output, nullptr);
    const int32_t blend = CineItemLookupChannel(output, "blend");
    ASSERT_GE(blend, 0);
    const TextHint* hints = CineChannelIntHint(output, blend);
    ASSERT_NE(hints, nullptr);
    std::vector<std::string> choices;
    for (const TextHint* h = hints; h->name; ++h)
        choices.push_back(h->name);
    ASSERT_EQ(choices.size(), 15u);
    EXPECT_EQ(choices[4], "normalmult");
    EXPECT_EQ(choices[14], "colorburn");
}

TEST(ShadeBlend, ValueBlendFollowsTheModeArithmetic)
{
    struct Case
    {
        int mode;
        double base, layer, alpha, weight, expected;
    };
    const Case cases[] = {
        {0, 0.3, 0.8, 1.0, 1.0, 0.8},         // replaces
        {0, 0.2, 0.6, 0.5, 1.0, 0.4},         // mixed by alpha
        {0, 0.2, 0.6, 1.0, 0.5, 0.4},         // mixed by weight
        {1, 0.3, 0.4, 1.0, 1.0, 0.7},         // add, unclamped beyond
        {1, 0.8, 0.4, 1.0, 1.0, 1.2},
        {2, 0.3, 0.4, 1.0, 1.0, -0.1},
        {3, 0.3, 0.4, 1.0, 1.0, 0.1},
        {4, 0.25, 0.64, 1.0, 1.0, 0.4},       // normal multiply: sqrt of the product
        {5, 0.0, 0.0, 1.0, 1.0, 1.0 / 3.0},   // divide
        {6, 0.5, 0.4, 1.0, 1.0, 0.2},
        {7, 0.5, 0.4, 1.0, 1.0, 0.7},
        {8, 0.4, 0.5, 1.0, 1.0, 0.2},         // overlay: plain product below 0.5
        {8, 0.6, 0.5, 1.0, 1.0, 0.6},
        {9, 0.25, 0.25, 1.0, 1.0, 0.15625},   // softlight
        {9, -0.5, 0.75, 1.0, 1.0, 0.0},
        {9, 0.25, 0.75, 1.0, 1.0, 0.375},
        {10, 0.6, 0.4, 1.0, 1.0, 0.24},       // hardlight
        {10, 0.4, 0.6, 1.0, 1.0, 0.52},
        {11, 0.4, 0.6, 1.0, 1.0, 0.4},
        {12, 0.4, 0.6, 1.0, 1.0, 0.6},
        {13, 1.0, 0.2, 1.0, 1.0, 1.0},        // colordodge
        {13, 0.0, 0.9, 1.0, 1.0, 0.0},
        {13, 0.3, 1.0, 1.0, 1.0, 1.0},
        {13, 0.3, 0.5, 1.0, 1.0, 0.6},
        {13, 0.6, 0.5, 1.0, 1.0, 1.0},
        {14, 1.0, 0.0, 1.0, 1.0, 1.0},        // colorburn
        {14, 0.5, 0.0, 1.0, 1.0, 0.0},
        {14, 0.5, 0.8, 1.0, 1.0, 0.375},
        {14, 0.1, 0.5, 1.0, 1.0, 0.0},
        {6, 0.5, 0.4, 0.5, 0.5, 0.425},       // k = alpha * weight = 0.25
    };
    for (const Case& c : cases) {
        ZtTextureValue t = {c.layer, c.alpha, {c.layer, c.layer, c.layer}};
        double scalar[4] = {c.base, 9.0, 9.0, 9.0};
        TextureLayerBlendValue(&t, scalar, 0, c.mode, c.weight);
        EXPECT_NEAR(scalar[0], c.expected, 1e-12) << "mode " << c.mode << " base " << c.base;
        EXPECT_EQ(scalar[1], 9.0) << "a scalar blend writes one value";
        double colour[4] = {c.base, c.base, c.base, 0.5};
        TextureLayerBlendValue(&t, colour, 1, c.mode, c.weight);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(colour[i], c.expected, 1e-12) << "mode " << c.mode << " colour " << i;
        const bool replaced = c.mode == 0 && c.alpha == 1.0 && c.weight == 1.0;
        const double k = c.alpha * c.weight;
        EXPECT_NEAR(colour[3], replaced ? 1.0 : 1.0 - 0.5 * (1.0 - k), 1e-12) << "mode " << c.mode;
    }
}

TEST(ShadeBlend, TextureAlphaZeroLeavesTheValueWhateverTheMode)
{
    for (int mode = 0; mode < 15; ++mode) {
        ZtTextureValue t = {0.7, 0.0, {0.1, 0.9, 0.7}};
        double scalar[4] = {0.3, 0, 0, 0};
        TextureLayerBlendValue(&t, scalar, 0, mode, 1.0);
        EXPECT_EQ(scalar[0], 0.3) << mode;
        double colour[4] = {0.3, 0.4, 0.5, 0.25};
        TextureLayerBlendValue(&t, colour, 1, mode, 1.0);
        EXPECT_EQ(colour[0], 0.3) << mode;
        EXPECT_EQ(colour[1], 0.4) << mode;
        EXPECT_EQ(colour[2], 0.5) << mode;
        EXPECT_EQ(colour[3], 0.25) << mode;
    }
    // Colour components blend each with their own layer value.
    ZtTextureValue t = {0.0, 1.0, {0.1, 0.9, 0.7}};
    double colour[4] = {0.5, 0.5, 0.5, 0.0};
    TextureLayerBlendValue(&t, colour, 1, 6, 1.0);
    EXPECT_NEAR(colour[0], 0.05, 1e-12);
    EXPECT_NEAR(colour[1], 0.45, 1e-12);
    EXPECT_NEAR(colour[2], 0.35, 1e-12);
    EXPECT_EQ(colour[3], 1.0);
}

TEST_F(ShadeTest, LinkQueriesTakeTheFirstLinkOfTheirType)
{
    ASSERT_NO_FATAL_FAILURE(DefineLinkTargets());
    const int32_t grid = Layer("procedural", "grid");
    ASSERT_GT(grid, 0);
    CineItem* layer = CineItemCreate(scene, grid);
    CineItem* mask = CineItemCreate(scene, grid);
    CineItem* other = CineItemCreate(scene, grid);
    CineItem* loc1 = CineItemCreate(scene, 8);
    CineItem* loc2 = CineItemCreate(scene, 8);
    CineItem* clip = CineItemCreate(scene, 2);
    CineItem* plain = CineItemCreate(scene, locator);
    ASSERT_TRUE(layer && mask && other && loc1 && loc2 && clip && plain);
    HyGraph* links = Links();
    ASSERT_NE(links, nullptr);

    EXPECT_EQ(TLayerLocator(layer), nullptr);
    EXPECT_EQ(TLayerClip(layer), nullptr);
    EXPECT_EQ(TLayerMaskLayer(layer), nullptr);
    EXPECT_EQ(TLayerIsMaskLayer(mask), 0);

    ASSERT_EQ(HyGraphAddLink(links, layer, plain), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(links, layer, loc2), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(links, layer, mask), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(links, layer, clip), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(links, layer, loc1), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(links, layer, other), ZTe_OK);
    EXPECT_EQ(TLayerLocator(layer), loc2);
    EXPECT_EQ(TLayerClip(layer), clip);
    EXPECT_EQ(TLayerMaskLayer(layer), mask);
    EXPECT_EQ(TLayerIsMaskLayer(mask), 1);
    EXPECT_EQ(TLayerIsMaskLayer(layer), 0);
    EXPECT_EQ(TLayerLocator(nullptr), nullptr);

    EXPECT_EQ(TLayerIsGroup(layer), 0);
    ASSERT_GT(Layer("procedural", "mask", 0x79), 0);
    CineItem* group = CineItemCreate(scene, CineLookupType("mask"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(TLayerIsGroup(group), 1);
    EXPECT_EQ(TLayerIsGroup(layer), 0);
}

TEST_F(ShadeTest, FlagsComeFromTheTypeAndARenderOutputAnswers4096)
{
    const int32_t grid = Layer("procedural", "grid", 0x4A08E);
    ASSERT_GT(grid, 0);
    CineItem* layer = CineItemCreate(scene, grid);
    CineItem* output = CineItemCreate(scene, CineLookupType("renderOutput"));
    CineItem* plain = CineItemCreate(scene, locator);
    ASSERT_TRUE(layer && output && plain);
    EXPECT_EQ(TLayerFlags(layer), 0x4A08Eu);
    EXPECT_EQ(TLayerFlags(output), 4096u);
    EXPECT_EQ(TLayerFlags(plain), 0u);
    EXPECT_EQ(TLayerFlags(nullptr), 0u);
    // Whatever flags the render output's type is given.
    ASSERT_GT(TextureLayerDefine("surface", "renderOutput", nullptr, 0x2, nullptr), 0);
    EXPECT_EQ(TLayerFlags(output), 4096u);
}

TEST_F(ShadeTest, StartRegistersTheGraphNamesAndTypesOnce)
{
    EXPECT_NE(Links(), nullptr);
    EXPECT_EQ(CineLookupType("textureLayer"), 12);
    EXPECT_TRUE(CineTypeTest(CineLookupType("renderOutput"), 12));
    const char* const channels[] = {"enable", "opacity", "blend", "invert", "effect", "filter"};
    CineItem* output = CineItemCreate(scene, CineLookupType("renderOutput"));
    ASSERT_NE(output, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_LT(CineItemLookupChannel(output, channels[i]), CineItemLookupChannel(output, "filename")) << i;
    EXPECT_GE(CineItemLookupChannel(output, "contStart"), 0);

    EXPECT_EQ(TextureLayerAttachTest(GUIDLookup("EC08159E-DD77-5b3B-A71F-19048E99045D")), 1);
    EXPECT_EQ(TextureLayerAttachTest(GUIDLookup("textureLayer")), 1);
    EXPECT_EQ(TextureLayerAttachTest(GUIDLookup("texture")), 0);
    EXPECT_EQ(TextureLayerAttachTest(nullptr), 0);

    // A second start only counts; the types stay listed once.
    const int listed = TextureLayerDefCount("surface");
    ASSERT_EQ(ShadeStartup(), 1);
    EXPECT_EQ(TextureLayerDefCount("surface"), listed);
    ShadeShutdown();
    EXPECT_EQ(CineLookupType("renderOutput"), CineLookupType("renderOutput"));
    EXPECT_EQ(TextureLayerDefCount("surface"), listed);
}

} // namespace
