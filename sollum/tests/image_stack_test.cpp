// Image stacks: cached evaluation at a size, reuse of made sizes, stacks on
// one file sharing an entry, the fallback image, samples and the per-pixel
// filter objects.
#include "image_test_util.h"

#include "fault_points.h"

#include <sollum/cache.h>
#include <sollum/evalstack.h>
#include <sollum/imagefile.h>
#include <sollum/imagestack.h>

namespace {

// A test filter: a bottom filter makes a flat image of its colour; a filter
// above is a whole-image filter (kind 2, fails when failing is set) or a
// per-pixel filter (kind 1, halves every channel).
struct TestFilter
{
    int key;
    int kind;
    float grey;
    const char* file;
    bool failing;
    int generated;
};

TestFilter* Rec(void* self)
{
    return static_cast<TestFilter*>(XObjectPtr(self));
}

const char* F_TypeName(void*) noexcept
{
    return "imageStack";
}

int32_t F_Compare(void* self, void* other) noexcept
{
    return Rec(self)->key == Rec(other)->key ? 2 : 0;
}

ZTresult F_TakeOver(void*, void*) noexcept
{
    return ZTe_OK;
}

int F_Kind(void* self) noexcept
{
    return Rec(self)->kind;
}

ZTresult F_Generate(void* self, int w, int h, int, void** out) noexcept
{
    TestFilter* f = Rec(self);
    ++f->generated;
    return CkptBoundary([&] {
        void* image = ImageCreate(ZT_PIXFMT_RGBA, w > 0 ? w : 8, h > 0 ? h : 4);
        const float c[4] = {f->grey, f->grey, f->grey, 1.0f};
        ImageSet(image, c);
        *out = image;
        return ZTe_OK;
    });
}

ZTresult F_FilterImage(void* self, int, void* source, void** out) noexcept
{
    if (Rec(self)->failing)
        return ZTe_FAILED;
    return CkptBoundary([&] {
        *out = ImageDuplicate(source, ZT_PIXFMT_FRGBA);
        return ZTe_OK;
    });
}

void F_FilterPixel(void*, const float* in, float* out) noexcept
{
    for (int i = 0; i < 4; ++i)
        out[i] = in[i] * 0.5f;
}

ZTresult F_Base(void* self, ImageMetrics* out) noexcept
{
    out->width = 8;
    out->height = 4;
    out->format = ZT_PIXFMT_RGBA;
    if (Rec(self)->file)
        strcpy(out->fileName, Rec(self)->file);
    return ZTe_OK;
}

ZTresult F_Modify(void*, const ImageMetrics* in, ImageMetrics* out) noexcept
{
    *out = *in;
    out->format = ZT_PIXFMT_FRGBA;
    return ZTe_OK;
}

IZtEvalFilterTable s_evalTable = {nullptr, nullptr, nullptr, F_TypeName, F_Compare, F_TakeOver};
IZtImageFilterTable s_filterTable = {nullptr,    nullptr,       nullptr,      F_Kind,
                                     F_Generate, F_FilterImage, F_FilterPixel};
IZtImageFilterMetricsTable s_metricsTable = {nullptr, nullptr, nullptr, F_Base, F_Modify};

class ImageStackTest : public ImageSuite
{
protected:
    static void SetUpTestSuite()
    {
        ImageSuite::SetUpTestSuite();
        XCOMDefineObject("test.imagefilter", nullptr);
        XCOMAddInterface("test.imagefilter", GUIDLookup(EVAL_GUID_FILTER), &s_evalTable);
        XCOMAddInterface("test.imagefilter", GUIDLookup(ZT_GUID_IMAGEFILTER), &s_filterTable);
        XCOMAddInterface("test.imagefilter", GUIDLookup(ZT_GUID_IMAGEFILTERMETRICS), &s_metricsTable);
    }
    void TearDown() override { EvalStackPurgeImmediate(); }

    EvalStack* Build(std::initializer_list<TestFilter*> filters)
    {
        EvalStack* s = ImageStackCreate();
        for (TestFilter* f : filters)
            ImageStackAddFilter(s, XObjectAllocate("test.imagefilter", f, nullptr));
        return s;
    }
};

int Width(void* image)
{
    return image ? ImageWidth(image) : -1;
}

TEST_F(ImageStackTest, MadeSizesAreReusedByMode)
{
    TestFilter bottom{1, 2, 0.5f, nullptr, false, 0};
    EvalStack* s = Build({&bottom});
    ASSERT_NE(s, nullptr);

    void* big = ImageStackEvaluate(s, 256, 256, IMAGESTACK_LARGER);
    ASSERT_EQ(Width(big), 256);
    EXPECT_EQ(ImageStackEvaluate(s, 128, 128, IMAGESTACK_LARGER), big) << "a larger image is good enough";
    void* exact = ImageStackEvaluate(s, 128, 128, IMAGESTACK_EXACT);
    ASSERT_NE(exact, big);
    EXPECT_EQ(Width(exact), 128);
    EXPECT_EQ(ImageStackEvaluate(s, 128, 128, IMAGESTACK_EXACT), exact);
    EXPECT_EQ(ImageStackEvaluate(s, 128, 128, IMAGESTACK_SMALLER), exact);
    EXPECT_EQ(bottom.generated, 1) << "only the first request generates";

    // Mode 0: the largest cached image that fits inside the request.
    void* small = ImageStackEvaluate(s, 64, 64, IMAGESTACK_EXACT);
    EXPECT_EQ(ImageStackEvaluate(s, 200, 200, IMAGESTACK_SMALLER), exact);
    EXPECT_NE(small, exact);

    // Another format is resampled into a new image even with mode 2.
    void* f = ImageStackEvaluateFormat(s, 100, 100, IMAGESTACK_LARGER, ZT_PIXFMT_FRGBA);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ImageGetFormat(f), ZT_PIXFMT_FRGBA);
    EXPECT_EQ(Width(f), 100);
    EXPECT_EQ(bottom.generated, 1);

    // The entry accounts for what it holds.
    auto* entry = static_cast<ImageCacheEntry*>(CacheSlotData(EvalStackFilterCache(s)));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->images.count, 4u);
    EXPECT_EQ(entry->size, (256u * 256 + 128 * 128 + 64 * 64) * 4 + 100 * 100 * 16 + sizeof(ImageMetrics));
    ImageStackDestroy(s);
}

TEST_F(ImageStackTest, StacksOnOneFileShareAnEntry)
{
    TestFilter a{10, 2, 0.25f, "/images/shared.tga", false, 0};
    TestFilter b{11, 2, 0.75f, "/images/shared.tga", false, 0};
    EvalStack* sa = Build({&a});
    ASSERT_NE(sa, nullptr);
    EvalStack* sb = Build({&b});
    ASSERT_NE(sb, nullptr);
    void* image = ImageStackEvaluate(sa, 16, 16, IMAGESTACK_EXACT);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImageStackEvaluate(sb, 16, 16, IMAGESTACK_EXACT), image);
    EXPECT_EQ(b.generated, 0);
    EXPECT_EQ(EvalStackFilterCache(sa), EvalStackFilterCache(sb));
    ImageStackDestroy(sa);
    ImageStackDestroy(sb);
}

TEST_F(ImageStackTest, FiltersAboveAndTheFallback)
{
    TestFilter bottom{20, 2, 0.5f, "/images/base.tga", false, 0};
    TestFilter whole{21, 2, 0, nullptr, false, 0};
    EvalStack* s = Build({&bottom, &whole});
    ASSERT_NE(s, nullptr);
    void* image = ImageStackEvaluate(s, 8, 4, IMAGESTACK_EXACT);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImageGetFormat(image), ZT_PIXFMT_FRGBA);

    // Filters above clear the file name from the metrics and may change them.
    ImageMetrics m{};
    ImageStackFetchMetrics(s, &m);
    EXPECT_EQ(m.width, 8);
    EXPECT_EQ(m.format, ZT_PIXFMT_FRGBA);
    EXPECT_STREQ(m.fileName, "");
    ImageStackFetchMetrics(EvalStackSource(s), &m);
    EXPECT_STREQ(m.fileName, "/images/base.tga");
    ImageStackDestroy(s);

    // A failing filter above gives the 1 x 1 image of format 4, all 0.
    TestFilter failing{22, 2, 0, nullptr, true, 0};
    EvalStack* f = Build({&bottom, &failing});
    ASSERT_NE(f, nullptr);
    void* fallback = ImageStackEvaluate(f, 8, 4, IMAGESTACK_EXACT);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(Width(fallback), 1);
    EXPECT_EQ(ImageGetFormat(fallback), ZT_PIXFMT_RGBA);
    uint8_t px[4] = {9, 9, 9, 9};
    ImageGetPixel(fallback, 0, 0, ZT_PIXFMT_RGBA, px);
    EXPECT_EQ(px[0] + px[1] + px[2] + px[3], 0);
    EXPECT_EQ(ImageStackEvaluate(f, 8, 4, IMAGESTACK_EXACT), fallback) << "the fallback is not cached";
    ImageStackDestroy(f);

    // A filter of an unknown kind gives no image either.
    TestFilter odd{23, 7, 0, nullptr, false, 0};
    EvalStack* o = Build({&bottom, &odd});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Width(ImageStackEvaluate(o, 8, 4, IMAGESTACK_EXACT)), 1);
    ImageStackDestroy(o);
}

TEST_F(ImageStackTest, PerPixelFiltersReadLazily)
{
    TestFilter bottom{30, 2, 0.5f, nullptr, false, 0};
    TestFilter halve{31, 1, 0, nullptr, false, 0};
    EvalStack* s = Build({&bottom, &halve});
    ASSERT_NE(s, nullptr);
    void* image = ImageStackEvaluate(s, 8, 4, IMAGESTACK_EXACT);
    ASSERT_EQ(Width(image), 8) << "not the fallback image";
    EXPECT_EQ(ImageGetFormat(image), ZT_PIXFMT_FRGBA) << "the format of the stack's metrics";
    float c[4] = {};
    ASSERT_EQ(ImageGetPixel(image, 7, 3, ZT_PIXFMT_FRGBA, c), ZTe_OK);
    EXPECT_NEAR(c[0], 0.25f, 0.003f);
    EXPECT_NEAR(c[3], 0.5f, 1e-6f);
    uint8_t line[8 * 3] = {};
    auto* got = static_cast<const uint8_t*>(ImageDataLine(image, 2, ZT_PIXFMT_RGB, line));
    ASSERT_NE(got, nullptr);
    EXPECT_NEAR(got[7 * 3 + 1], 64, 1);

    // A direct source offers no levels, so neither does the filter image.
    EXPECT_EQ(XObjectQuery(image, GUIDLookup(ZT_GUID_IMAGELEVELS)), nullptr);
    ImageStackDestroy(s);
}

// Each allocation of a per-pixel filter's evaluation fails in turn: what the
// failed step made is freed once (the leak check at exit sees the rest), and
// a stack's release allocates nothing, so it cannot stop halfway.
TEST_F(ImageStackTest, FailedEvaluationsAndReleasesKeepNothing)
{
    TestFilter bottom{50, 2, 0.5f, nullptr, false, 0};
    TestFilter halve{51, 1, 0, nullptr, false, 0};
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        EvalStack* s = Build({&bottom, &halve});
        ASSERT_NE(s, nullptr);
        void* image = nullptr;
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            image = ImageStackEvaluate(s, 8, 4, IMAGESTACK_EXACT);
            fired = FaultPoints::fired();
        }
        if (!fired) {
            EXPECT_EQ(Width(image), 8);
        }
        {
            FaultPoints counting(FaultKind::Alloc, 0);
            ImageStackDestroy(s);
            EXPECT_EQ(FaultPoints::count(), 0);
        }
        EvalStackPurgeImmediate();
        if (!fired)
            break;
    }
}

TEST_F(ImageStackTest, Samples)
{
    TestFilter bottom{40, 2, 0.5f, nullptr, false, 0};
    EvalStack* s = Build({&bottom});
    ASSERT_NE(s, nullptr);
    float c[4] = {1, 1, 1, 1};
    EXPECT_EQ(ImageStackEvaluateSample(s, 1.5f, 0.5f, 0.0f, c), 0);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 0.0f);
    EXPECT_EQ(ImageStackEvaluateSample(s, 0.5f, 0.5f, -1.0f, c), 0);

    // Corners, including u = v = 1, stay inside the image.
    for (float uv : {0.0f, 0.5f, 1.0f}) {
        ASSERT_EQ(ImageStackEvaluateSample(s, uv, uv, 0.0f, c), 1);
        EXPECT_NEAR(c[0], 0.5f, 0.003f);
        EXPECT_NEAR(c[3], 1.0f, 1e-6f);
    }
    ASSERT_EQ(ImageStackEvaluateSample(s, 0.3f, 0.7f, 2.0f, c), 1);
    EXPECT_NEAR(c[1], 0.5f, 0.003f);
    EXPECT_NE(ImageStackEvaluate(s, 1, 1, IMAGESTACK_SMALLER), nullptr);
    EXPECT_EQ(Width(ImageStackEvaluate(s, 1, 1, IMAGESTACK_SMALLER)), 1);
    ImageStackDestroy(s);
}

} // namespace
