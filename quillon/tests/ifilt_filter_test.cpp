// Image filter items and filters: the module's start and types, blur
// kernels by type and size, blurs of chosen channels, gamma and brightness
// per pixel (with selections and max points they cannot use), and filter
// comparison.
#include <math.h>

#include <vector>

#include <string.h>

#include <sollum/guid.h>
#include <sollum/image.h>
#include <sollum/imagefile.h>
#include <sollum/imagestack.h>
#include <sollum/xcom.h>

#include <quillon/ifilt.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

#include "iloc_fixture.h"

namespace {

class IFiltTest : public SceneModuleTest<ImageFilterStartup, ImageFilterShutdown>
{
protected:
    void TearDown() override
    {
        for (EvalStack* s : stacks)
            ImageStackDestroy(s);
        SceneModuleTest::TearDown();
    }

    // An item of the filter type with integer and float channels set in "setup".
    CineItem* Item(const char* type, std::vector<std::pair<const char*, double>> values)
    {
        CineItem* item = Make(CineLookupType(type));
        if (!item)
            return nullptr;
        Step([&] {
            for (auto& [name, value] : values) {
                const int32_t ch = CineItemLookupChannel(item, name);
                if (CineChannelType(item, ch) == 1)
                    CineActionSetConstantInt(setup, item, ch, static_cast<int32_t>(value));
                else
                    CineActionSetConstant(setup, item, ch, value);
            }
        });
        return item;
    }

    // A new stack holding the filter the add function makes from the item.
    EvalStack* Added(int (*add)(EvalStack*, CineItem*, CineEval*), CineItem* item)
    {
        EvalStack* stack = ImageStackCreate();
        if (!stack)
            return nullptr;
        stacks.push_back(stack);
        CineEval* eval = Evaluation();
        const int added = eval ? add(stack, item, eval) : 0;
        if (eval)
            CineEvalDestroy(eval);
        return added == 1 ? stack : nullptr;
    }

    static IZtImageFilter* Filter(EvalStack* stack) { return static_cast<IZtImageFilter*>(EvalStackPath(stack, 0)); }

    static int32_t Compare(EvalStack* a, EvalStack* b)
    {
        void* fa = XObjectQuery(EvalStackPath(a, 0), GUIDLookup(EVAL_GUID_FILTER));
        void* fb = XObjectQuery(EvalStackPath(b, 0), GUIDLookup(EVAL_GUID_FILTER));
        const int32_t r = (*static_cast<IZtEvalFilterTable**>(fa))->Compare(fa, fb);
        XObjectRelease(fa);
        XObjectRelease(fb);
        return r;
    }

    std::vector<EvalStack*> stacks;
};

TEST_F(IFiltTest, StartDefinesTheTypes)
{
    ASSERT_EQ(ImageFilterStartup(), 1);
    ImageFilterShutdown();
    EXPECT_EQ(CineLookupType("imagefilter"), IFILT_TYPE_IMAGEFILTER);
    for (const char* name : {"iblurfilter", "igammafilter", "ibrightfilter"})
        EXPECT_EQ(CineLookupSuper(CineLookupType(name)), IFILT_TYPE_IMAGEFILTER) << name;
    CineItem* blur = Item("iblurfilter", {});
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(SetupInt(blur, CineItemLookupChannel(blur, "enable")), 1);
    EXPECT_EQ(Setup(blur, CineItemLookupChannel(blur, "width")), 2.5);
    CineItem* gamma = Item("igammafilter", {});
    ASSERT_NE(gamma, nullptr);
    EXPECT_NEAR(Setup(gamma, CineItemLookupChannel(gamma, "gamma")), 1.2, 1e-9);
    EXPECT_GE(CineItemLookupChannel(gamma, "imagestack"), 0);
}

TEST_F(IFiltTest, BlurKernelsByTypeAndSize)
{
    struct Case
    {
        int type;
        float size;
        std::vector<float> taps; // empty: only the count is checked
        int count;
    };
    const Case cases[] = {
        {IFILT_BLUR_GAUSSIAN, 2.5f, {}, 15},
        {IFILT_BLUR_GAUSSIAN, 0.1f, {}, 3},
        {IFILT_BLUR_TENT, 2.5f, {}, 11},
        {IFILT_BLUR_TENT, 0.0f, {1.0f}, 1},
        {IFILT_BLUR_TENT, -3.0f, {1.0f}, 1}, // a negative size counts as 0
        {IFILT_BLUR_SQUARE, 1.5f, {0.5f, 1, 1, 1, 0.5f}, 5},
        {IFILT_BLUR_SQUARE, 2.0f, {1, 1, 1, 1, 1}, 5},
        {7, 2.0f, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.size);
        const int n = ImageFilterBlurKernel(c.type, c.size, nullptr);
        ASSERT_EQ(n, c.count);
        std::vector<float> taps(static_cast<size_t>(n));
        ImageFilterBlurKernel(c.type, c.size, taps.data());
        if (!c.taps.empty()) {
            EXPECT_EQ(taps, c.taps);
        }
    }
    std::vector<float> tent(11), gauss(15);
    ImageFilterBlurKernel(IFILT_BLUR_TENT, 2.5f, tent.data());
    ImageFilterBlurKernel(IFILT_BLUR_GAUSSIAN, 2.5f, gauss.data());
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(tent[i], 1.0f - fabsf(static_cast<float>(5 - i)) / 5.0f, 1e-6) << i;
    EXPECT_FLOAT_EQ(gauss[7], 1.0f);
    EXPECT_NEAR(gauss[4], expf(-1.0f), 1e-6); // k = 3: (2 * 3 / 6)^2 = 1
}

TEST_F(IFiltTest, BlurChangesTheChosenChannelsOnly)
{
    // A float image with a hard vertical edge in every channel.
    void* source = ImageCreate(ZT_PIXFMT_FRGBA, 8, 4);
    ASSERT_NE(source, nullptr);
    void* write = ImageToWritable(source);
    ASSERT_NE(write, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const float v = x < 4 ? 0.0f : 1.0f;
            const float px[4] = {v, v, v, v};
            ImageSetPixel(write, x, y, ZT_PIXFMT_FRGBA, px);
        }
    XObjectRelease(write);

    struct Case
    {
        int channels;
        bool changed[4];
    };
    for (const Case& c : {Case{2, {false, false, false, true}}, Case{3, {true, false, false, false}},
                          Case{0, {true, true, true, false}}, Case{1, {true, true, true, true}}}) {
        SCOPED_TRACE(c.channels);
        CineItem* item = Item("iblurfilter", {{"blurType", IFILT_BLUR_TENT}, {"width", 1.0}, {"height", 0.0},
                                              {"channels", c.channels}});
        ASSERT_NE(item, nullptr);
        EvalStack* stack = Added(ImageStackAddBlurFilter, item);
        ASSERT_NE(stack, nullptr);
        IZtImageFilter* f = Filter(stack);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->table->Kind(f), 2);
        void* out = nullptr;
        ASSERT_EQ(f->table->FilterImage(f, 0, source, &out), ZTe_OK);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(ImageGetFormat(out), ZT_PIXFMT_FRGBA);
        float px[4];
        ASSERT_EQ(ImageGetPixel(out, 3, 1, ZT_PIXFMT_FRGBA, px), ZTe_OK);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(px[i] != 0.0f, c.changed[i]) << i << " " << px[i];
        XObjectRelease(out);
    }
    XObjectRelease(source);
}

TEST_F(IFiltTest, GammaAndBrightnessPerPixel)
{
    struct Case
    {
        const char* type;
        std::vector<std::pair<const char*, double>> values;
        float in[4];
        float out[4];
    };
    const Case cases[] = {
        {"igammafilter", {{"gamma", 2.0}, {"maxPoint", 1.0}}, {0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.25f}},
        {"igammafilter", {{"gamma", 0.05}, {"channels", 3}}, {0.5f, 0.5f, 0.5f, 1}, {0.0009765625f, 0.5f, 0.5f, 1}},
        {"igammafilter", {{"gamma", 2.0}, {"maxPoint", 0.0}}, {0.25f, 0.5f, 0.75f, 1}, {0.25f, 0.5f, 0.75f, 1}},
        {"igammafilter", {{"gamma", 2.0}, {"channels", 9}}, {0.25f, 0.5f, 0.75f, 1}, {0.25f, 0.5f, 0.75f, 1}},
        {"igammafilter", {{"gamma", 2.0}, {"maxPoint", 4.0}, {"channels", 2}}, {1, 1, 1, 1}, {1, 1, 1, 2}},
        {"ibrightfilter", {{"bright", -0.25}, {"channels", 3}}, {0.1f, 0.5f, 0.5f, 1}, {-0.15f, 0.5f, 0.5f, 1}},
        {"ibrightfilter", {{"bright", 0.5}, {"channels", 1}}, {0.75f, 0, 0, 1}, {1.25f, 0.5f, 0.5f, 1.5f}},
        {"ibrightfilter", {{"bright", 0.5}, {"channels", -1}}, {0.75f, 0, 0, 1}, {0.75f, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.values[0].second);
        CineItem* item = Item(c.type, c.values);
        ASSERT_NE(item, nullptr);
        const bool gamma = strcmp(c.type, "igammafilter") == 0;
        EvalStack* stack = Added(gamma ? ImageStackAddGammaFilter : ImageStackAddBrightFilter, item);
        ASSERT_NE(stack, nullptr);
        IZtImageFilter* f = Filter(stack);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->table->Kind(f), 1);
        float out[4] = {-9, -9, -9, -9};
        f->table->FilterPixel(f, c.in, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-6) << i;
    }
}

TEST_F(IFiltTest, FiltersCompareByTypeAndSettings)
{
    CineItem* a = Item("iblurfilter", {{"width", 3.0}});
    CineItem* b = Item("iblurfilter", {{"width", 3.0}});
    CineItem* c = Item("iblurfilter", {{"width", 4.0}});
    CineItem* g = Item("igammafilter", {});
    ASSERT_TRUE(a && b && c && g);
    EvalStack* sa = Added(ImageStackAddBlurFilter, a);
    EvalStack* sb = Added(ImageStackAddBlurFilter, b);
    EvalStack* sc = Added(ImageStackAddBlurFilter, c);
    EvalStack* sg = Added(ImageStackAddGammaFilter, g);
    ASSERT_TRUE(sa && sb && sc && sg);
    EXPECT_EQ(Compare(sa, sb), 2);
    EXPECT_EQ(Compare(sa, sc), 0);
    EXPECT_EQ(Compare(sa, sg), 0);
    EXPECT_EQ(Compare(sg, sa), 0);

    EXPECT_EQ(ImageStackAddBlurFilter(nullptr, a, nullptr), 0);
    EXPECT_EQ(ImageStackAddBrightFilter(sa, g, nullptr), 0) << "a gamma item has no \"bright\"";
}

} // namespace
