// The clip module: its counted start, the image stacks the "$videoClip"
// modifier fills (still sources, alpha stripping, blanks, interlaced
// fields), filter comparison, and the purge of cached images when a clip is
// no longer linked from a texture layer.
#include <math.h>

#include <sollum/guid.h>
#include <sollum/imagestack.h>

#include <quillon/tblx.h>

#include "clip_fixture.h"

namespace {

class ClipModuleTest : public ClipTest
{
protected:
    // A still of a new RGBA file.
    CineItem* Still(const std::string& name)
    {
        if (!WriteImage(Path(name)))
            return nullptr;
        CineItem* item = Clip(CLIP_TYPE_STILL_NAME);
        if (!item || !SetText(item, "filename", Path(name)))
            return nullptr;
        return item;
    }

    // The top filter object of the stack (through the stack filter interface).
    static void* TopFilter(EvalStack* stack)
    {
        void* path = stack ? EvalStackPath(stack, 0) : nullptr;
        return path ? XObjectQuery(path, GUIDLookup(EVAL_GUID_FILTER)) : nullptr;
    }
};

TEST_F(ClipModuleTest, StartIsCountedAndDefinesTheTypes)
{
    ASSERT_EQ(ClipStartup(), 1);
    ClipShutdown();
    for (const char* name : {"mediaClip", "videoClip", CLIP_TYPE_STILL_NAME, CLIP_TYPE_SEQUENCE_NAME, CLIP_TYPE_BLANK_NAME})
        EXPECT_GT(CineLookupType(name), 0) << name;
    EXPECT_EQ(CineLookupType("mediaClip"), CLIP_TYPE_MEDIA);
    EXPECT_EQ(CineLookupType("videoClip"), CLIP_TYPE_VIDEO);
    EXPECT_EQ(CineLookupSuper(CineLookupType(CLIP_TYPE_BLANK_NAME)), CLIP_TYPE_VIDEO);
    EXPECT_NE(CinePackageFind("audioTone"), nullptr);
    EXPECT_EQ(CineLookupType("audioTone"), -1) << "audio packages carry no type";

    // Still started: the modifier fills stacks.
    CineItem* still = Still("a.tga");
    ASSERT_NE(still, nullptr);
    CineEval* eval = Evaluation();
    ASSERT_NE(eval, nullptr);
    EXPECT_EQ(FilterNames(Stack(eval, still)), (std::vector<std::string>{"vstill:_internal"}));
    CineEvalDestroy(eval);
}

TEST_F(ClipModuleTest, AStillStackHoldsItsSourceAndAlphaModeZeroStripsAlpha)
{
    CineItem* still = Still("rgba.tga");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(CineActionValueInt(setup, still, Channel(still, "alphaMode"), 0.0), 1);
    EXPECT_EQ(CineActionValueInt(setup, still, Channel(still, "interlace"), 0.0), 0);
    CineEval* eval = Evaluation();
    ASSERT_NE(eval, nullptr);
    EvalStack* stack = Stack(eval, still);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(FilterNames(stack), (std::vector<std::string>{"vstill:_internal"}));
    ImageMetrics m{};
    ImageStackFetchMetrics(stack, &m);
    EXPECT_EQ(m.format, ZT_PIXFMT_RGBA);
    EXPECT_EQ(m.width, 4);
    void* image = ImageStackEvaluate(stack, 4, 4, IMAGESTACK_EXACT);
    ASSERT_NE(image, nullptr);
    float px[4];
    ASSERT_EQ(ImageGetPixel(image, 0, 0, ZT_PIXFMT_FRGBA, px), ZTe_OK);
    EXPECT_NEAR(px[3], 0.5f, 0.01f);
    CineEvalDestroy(eval);

    ASSERT_TRUE(SetInt(still, "alphaMode", 0));
    eval = Evaluation();
    ASSERT_NE(eval, nullptr);
    stack = Stack(eval, still);
    EXPECT_EQ(FilterNames(stack), (std::vector<std::string>{"vstill:_internal", "strip.alpha:_internal"}));
    ImageStackFetchMetrics(stack, &m);
    EXPECT_EQ(m.format, ZT_PIXFMT_RGB) << "an RGBA file reports RGB";
    image = ImageStackEvaluate(stack, 4, 4, IMAGESTACK_EXACT);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(ImageGetPixel(image, 0, 0, ZT_PIXFMT_FRGBA, px), ZTe_OK);
    EXPECT_EQ(px[3], 1.0f);
    CineEvalDestroy(eval);

}

TEST_F(ClipModuleTest, BlankFormatsAndSizes)
{
    struct Case
    {
        int hasAlpha, pixelType, isGrey, format;
    };
    for (const Case& c : {Case{1, 1, 0, ZT_PIXFMT_FRGBA}, Case{0, 0, 1, ZT_PIXFMT_GREY}, Case{0, 0, 0, ZT_PIXFMT_RGB},
                          Case{1, 0, 1, ZT_PIXFMT_RGBA}, Case{0, 1, 1, ZT_PIXFMT_FGREY}}) {
        SCOPED_TRACE(c.format);
        CineItem* blank = Clip(CLIP_TYPE_BLANK_NAME);
        ASSERT_NE(blank, nullptr);
        ASSERT_TRUE(SetInt(blank, "hasAlpha", c.hasAlpha));
        ASSERT_TRUE(SetInt(blank, "pixelType", c.pixelType));
        ASSERT_TRUE(SetInt(blank, "isGrey", c.isGrey));
        ASSERT_TRUE(SetInt(blank, "width", 40));
        ASSERT_TRUE(SetInt(blank, "height", 30));
        ASSERT_TRUE(SetFloat(blank, "color.G", 0.5));
        CineEval* eval = Evaluation();
        ASSERT_NE(eval, nullptr);
        ImageMetrics m{};
        VideoClipMetrics(eval, blank, &m);
        EXPECT_EQ(m.format, c.format);
        EXPECT_EQ(m.width, 40);
        EXPECT_EQ(m.height, 30);
        // Smaller than the blank: never larger than asked.
        void* image = VideoClipPreviewEvaluate(eval, blank, 20, 10, nullptr);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(ImageWidth(image), 20);
        EXPECT_EQ(ImageHeight(image), 10);
        float px[4];
        ASSERT_EQ(ImageGetPixel(image, 3, 3, ZT_PIXFMT_FRGBA, px), ZTe_OK);
        if (!c.isGrey || c.hasAlpha) {
            EXPECT_NEAR(px[1], 0.5f, 0.01f);
        }
        CineEvalDestroy(eval);
    }
}

TEST_F(ClipModuleTest, InterlaceKeepsTheFieldOfTheTime)
{
    struct Case
    {
        int interlace;
        double time;
        bool even; // the even rows are kept (copied over the odd ones)
    };
    CineItem* still = Still("rows.tga");
    ASSERT_NE(still, nullptr);
    for (const Case& c : {Case{1, 0.25, true}, Case{1, 0.75, false}, Case{-1, 0.25, false}, Case{-1, 0.75, true}}) {
        SCOPED_TRACE(testing::Message() << c.interlace << " at " << c.time);
        ASSERT_TRUE(SetInt(still, "interlace", c.interlace));
        CineEval* eval = CineEvalCreate(scene);
        ASSERT_NE(eval, nullptr);
        CineEvalSetAction(eval, setup);
        CineEvalSetTime(eval, c.time);
        CinemaEvaluate(eval);
        EXPECT_EQ(FilterNames(Stack(eval, still)).back(), "interlace:_internal");
        void* image = VideoClipPreviewEvaluate(eval, still, 4, 4, nullptr);
        ASSERT_NE(image, nullptr);
        float row[4][4];
        for (int y = 0; y < 4; ++y)
            ASSERT_EQ(ImageGetPixel(image, 1, y, ZT_PIXFMT_FRGBA, row[y]), ZTe_OK);
        // Rows of the file are grey 0, 0.25, 0.5, 0.75.
        const float expect[2][4] = {{0.0f, 0.0f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.75f, 0.75f}};
        for (int y = 0; y < 4; ++y)
            EXPECT_NEAR(row[y][0], expect[c.even ? 0 : 1][y], 0.01f) << y;
        CineEvalDestroy(eval);
    }
}

TEST_F(ClipModuleTest, FiltersCompareByWhatTheyShow)
{
    CineItem* a = Still("a.tga");
    CineItem* b = Still("b.tga");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto Compare = [](EvalStack* x, EvalStack* y) {
        void* fx = TopFilter(x);
        void* fy = TopFilter(y);
        int32_t r = -1;
        if (fx && fy)
            r = (*static_cast<IZtEvalFilterTable**>(fx))->Compare(fx, fy);
        if (fx)
            XObjectRelease(fx);
        if (fy)
            XObjectRelease(fy);
        return r;
    };
    CineEval* e1 = Evaluation();
    CineEval* e2 = Evaluation();
    ASSERT_NE(e1, nullptr);
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(Compare(Stack(e1, a), Stack(e2, a)), 2) << "one item, equal paths";
    EXPECT_EQ(Compare(Stack(e1, a), Stack(e1, b)), 0);
    CineEvalDestroy(e1);
    CineEvalDestroy(e2);

    // Alpha filters made directly.
    EvalStack* s1 = ImageStackCreate();
    EvalStack* s2 = ImageStackCreate();
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    ImageStackAddAlphaFilter(s1, 1);
    ImageStackAddAlphaFilter(s2, 1);
    EXPECT_EQ(FilterNames(s1), (std::vector<std::string>{"only.alpha:_internal"}));
    EXPECT_EQ(Compare(s1, s2), 2);
    ImageStackDestroy(s1);
    ImageStackDestroy(s2);
}

TEST_F(ClipModuleTest, RemovingTheLastLayerLinkPurgesTheClipsCachedImages)
{
    CinemaGraphDefault("shadeLoc", CINEGRAPH_ITEM);
    CineItem* still = Still("linked.tga");
    ASSERT_NE(still, nullptr);
    CineAction* edit = CineActionGetDefault(scene, 9);
    ASSERT_TRUE(CineActionSetString(edit, still, Channel(still, "filename"), Path("linked.tga").c_str()) == 1);
    // Any items stand for the texture layers.
    CineItem* layer1 = Clip(CLIP_TYPE_BLANK_NAME);
    CineItem* layer2 = Clip(CLIP_TYPE_BLANK_NAME);
    ASSERT_NE(layer1, nullptr);
    ASSERT_NE(layer2, nullptr);
    CinemaGraph* graph = CinemaGraphLookup(scene, "shadeLoc");
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(TextureLayerHyGraph(scene), CinemaGraphHyGraph(graph));
    HyGraph* hy = CinemaGraphHyGraph(graph);
    Step([&] {
        HyGraphAddLink(hy, layer1, still);
        HyGraphAddLink(hy, layer2, still);
    });

    auto Cached = [&] {
        CineEval* eval = Evaluation();
        EXPECT_NE(eval, nullptr);
        void* image = eval ? VideoClipPreviewEvaluate(eval, still, 4, 4, nullptr) : nullptr;
        if (eval)
            CineEvalDestroy(eval);
        return image;
    };
    auto Entry = [&] {
        Cache* cache = ImageCacheGet(IMAGE_CACHE_STACK);
        void* cs = CacheCriticalSection();
        MTEnterCS(cs);
        CacheSlot* slot = CacheSlotLookup(cache, Path("linked.tga").c_str());
        MTLeaveCS(cs);
        return slot ? CacheSlotData(slot) : nullptr; // the entry with the cached images
    };
    ASSERT_NE(Cached(), nullptr);
    ASSERT_NE(Entry(), nullptr);
    Step([&] { HyGraphDeleteLink(hy, layer1, still); });
    EXPECT_NE(Entry(), nullptr) << "one link is left";
    Step([&] { HyGraphDeleteLink(hy, layer2, still); });
    EXPECT_EQ(Entry(), nullptr) << "the last link went";
}

} // namespace
