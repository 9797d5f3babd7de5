// tblx_render_test.cpp -- the render item: its settings' defaults and
// limits, the inputs of its shader and bin stacks, and the render camera.
#include "tblx_fixture.h"

#include <sollum/evalstack.h>
#include <sollum/hygraph.h>
#include <sollum/texthint.h>

#include <quillon/itemtype.h>
#include <quillon/meshvmap.h>
#include <quillon/shade.h>

#include "../src/tblx_internal.h"

namespace {

class RenderItemTest : public TblxTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TblxTest::SetUp());
        ASSERT_EQ(ShadeStartup(), 1);
        shadeStarted = true;
        polyRender = CineLookupType("polyRender");
        ASSERT_GT(polyRender, 0);
        render = Make(polyRender);
        ASSERT_NE(render, nullptr);
    }
    void TearDown() override
    {
        UndoSysClear();
        CinemaCleanup();
        if (shadeStarted)
            ShadeShutdown();
        TblxTest::TearDown();
    }

    CineItem* Child(int32_t type, CineItem* parent)
    {
        CineItem* item = Make(type);
        if (item)
            Step([&] { CineItemSetParent(item, parent, -1); });
        return item;
    }
    std::vector<CineItem*> Inputs(CineItem* item, int bins)
    {
        OrdArray out{};
        TblxStackInputs(item, bins, &out);
        std::vector<CineItem*> items(reinterpret_cast<CineItem**>(out.items),
                                     reinterpret_cast<CineItem**>(out.items) + out.count);
        OrdFree(&out);
        return items;
    }
    HyGraph* Links() { return TextureLayerHyGraph(scene); }

    bool shadeStarted = false;
    int32_t polyRender = 0;
    CineItem* render = nullptr;
};

TEST_F(RenderItemTest, ANewRenderItemHasTheSettingsDefaultsAndTheirLimits)
{
    EXPECT_EQ(CineLookupType("render"), TBLX_TYPE_RENDER);
    EXPECT_EQ(CineLookupSuper(polyRender), TBLX_TYPE_RENDER);
    struct Row
    {
        const char* name;
        int32_t index;
        double value;
    };
    const Row rows[] = {{"ambColor", 0, 1.0},  {"ambRad", 3, 0.05},     {"globScope", 5, 3},
                        {"irrRays", 18, 256},  {"irrRate", 20, 2.5},    {"unbiased", 41, 1},
                        {"dispBump", 53, 0},   {"first", 56, 1},        {"last", 57, 120},
                        {"resX", 61, 720},     {"resY", 62, 480},       {"aa", 70, 3},
                        {"fineRate", 72, 0.25}, {"bucketX", 80, 32},   {"bucketY", 81, 32},
                        {"bktOrder", 82, 3},   {"frmPasses", 87, 1}};
    for (const Row& r : rows) {
        const std::string name = std::string(r.name) + (r.index == 0 ? ".R" : "");
        EXPECT_EQ(CineItemLookupChannel(render, name.c_str()), r.index) << r.name;
        EXPECT_DOUBLE_EQ(Setup(render, r.index), r.value) << r.name;
    }
    EXPECT_EQ(CineChannelCount(render), 88);
    EXPECT_STREQ(TextHintFind(3, CineChannelIntHint(render, 70)), "s8");
    EXPECT_STREQ(TextHintFind(3, CineChannelIntHint(render, 82)), "hilbert");

    // Limits from the hint tables, plain and in units of 1/10000.
    struct Limit
    {
        const char* name;
        double low, high; // clamped from -1e9 and 1e9
    };
    const Limit limits[] = {{"irrRays", 1, 4096}, {"irrRate", 0.1, 1e9},   {"dispRate", 0.2, 1e9},
                            {"fineRate", 0.1, 2}, {"regX0", 0, 1},         {"bucketX", 4, 256},
                            {"causLocal", 4, 256}, {"mergeRad", 0, 2},     {"reflDepth", 1, 32}};
    for (const Limit& l : limits) {
        CineChannelInfo info;
        ASSERT_EQ(CineChannelGetInfo(render, CineItemLookupChannel(render, l.name), &info), 1) << l.name;
        EXPECT_DOUBLE_EQ(TextHintFloatLimit(-1e9, info.hints), l.low) << l.name;
        EXPECT_DOUBLE_EQ(TextHintFloatLimit(1e9, info.hints), l.high) << l.name;
    }
    for (const char* flagged : {"globScope", "causMult", "fullBuff"})
        EXPECT_TRUE(CineChannelIsInternal(render, CineItemLookupChannel(render, flagged))) << flagged;

    // The render's vertex-map types.
    EXPECT_EQ(VMapTypeByName("rend_objpos"), 0x724f424au);
    EXPECT_EQ(VMapTypeByName("rend_normals"), 0x724e524du);
    EXPECT_EQ(VMapTypeByName("rend_shading"), 0x72534844u);
}

TEST_F(RenderItemTest, TheShadingStackTakesLayersButOutputsMaskLayersFirstInChildOrder)
{
    const int32_t layer = TextureLayerBaseType();
    const int32_t output = CineLookupType("renderOutput");
    const int32_t group = TextureLayerDefine("surface", "mask", nullptr, 0, nullptr);
    ASSERT_GT(group, 0);
    CineItem* a = Child(layer, render);
    CineItem* out = Child(output, render);
    CineItem* b = Child(layer, render);
    CineItem* g = Child(group, render);
    CineItem* camera = Child(ILOC_TYPE_CAMERA, render);
    CineItem* mask = Make(layer);
    ASSERT_TRUE(a && out && b && g && camera && mask);
    ASSERT_EQ(HyGraphAddLink(Links(), b, mask), ZTe_OK);

    EXPECT_EQ(Inputs(render, 0), (std::vector<CineItem*>{a, mask, b, g}));
    EXPECT_EQ(Inputs(render, 1), (std::vector<CineItem*>{g}));

    // Reordered children give the stack their new order.
    Step([&] { CineItemSetParent(a, render, -1); });
    EXPECT_EQ(Inputs(render, 0), (std::vector<CineItem*>{mask, b, g, a}));

    // The stacks evaluate to shader stacks.
    CineEval* eval = Evaluation();
    ASSERT_NE(eval, nullptr);
    for (const char* name : {"shadeStack", "binStack"}) {
        auto* stack = static_cast<EvalStack*>(CineEvalChannelVal(eval, render, CineItemLookupChannel(render, name)));
        EXPECT_NE(stack, nullptr) << name;
    }
    CineEvalDestroy(eval);
}

TEST_F(RenderItemTest, TheRenderCameraIsTheLinkedCameraElseTheFirstCamera)
{
    CineItem* first = Make(ILOC_TYPE_CAMERA);
    CineItem* second = Make(ILOC_TYPE_CAMERA);
    CineItem* lamp = Make(ILOC_TYPE_LIGHT);
    ASSERT_TRUE(first && second && lamp);
    EXPECT_EQ(RenderCamera(nullptr), nullptr);
    EXPECT_EQ(RenderCamera(scene), first) << "no link: the first camera";

    RenderSetCamera(scene, second);
    EXPECT_EQ(RenderCamera(scene), second);
    RenderSetCamera(scene, lamp);
    EXPECT_EQ(RenderCamera(scene), second) << "a light changes nothing";
    EXPECT_EQ(HyGraphFwdCount(Links(), render), 1);
    RenderSetCamera(scene, first);
    EXPECT_EQ(RenderCamera(scene), first);
    EXPECT_EQ(HyGraphFwdCount(Links(), render), 1) << "the old link goes";

    Cinema* other = CinemaCreate(ILOC_TYPE_SCENE);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(RenderCamera(other), nullptr) << "no render item";
}

} // namespace
