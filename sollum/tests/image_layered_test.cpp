// Layered images: the layer list grows the size, index checks, channel
// names by the layer's format, modes, offsets, extra values and attributes.
#include <sollum/imageattr.h>
#include <sollum/layered.h>

#include "image_test_util.h"

namespace {

class Layered : public ImageSuite
{};

const IZtLayeredImageTable* Read(void* l)
{
    return static_cast<IZtLayeredImage*>(l)->table;
}

TEST_F(Layered, LayersGrowTheSizeAndKeepTheirSettings)
{
    Ref layered(LayeredImageCreate(640, 480, 4));
    ASSERT_MADE(layered);
    Ref write(XObjectQuery(layered, GUIDLookup(ZT_GUID_LAYEREDIMAGEWRITE)));
    ASSERT_NE(write.get(), nullptr);
    auto* w = static_cast<IZtLayeredImageWrite*>(write.get())->table;

    Ref rgba(ImageCreate(4, 1024, 256));
    ASSERT_MADE(rgba);
    Ref grey(ImageCreate(1, 8, 600));
    ASSERT_MADE(grey);
    const char* names[] = {"R", "G", "B", "A"};
    ASSERT_EQ(w->AddLayer(write, rgba, "beauty", names), ZTe_OK);
    ASSERT_EQ(w->AddLayer(write, grey, "", names), ZTe_OK);
    ASSERT_EQ(w->AddLayer(write, nullptr, nullptr, nullptr), ZTe_OK);

    int width = 0, height = 0;
    Read(layered)->Size(layered, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(Read(layered)->LayerCount(layered), 3);

    void* image = nullptr;
    ASSERT_EQ(Read(layered)->LayerImage(layered, 0, &image), ZTe_OK);
    EXPECT_EQ(XObjectPtr(image), XObjectPtr(rgba));
    XObjectRelease(image);
    const char* text = "untouched";
    ASSERT_EQ(Read(layered)->LayerName(layered, 0, &text), ZTe_OK);
    EXPECT_STREQ(text, "beauty");
    ASSERT_EQ(Read(layered)->LayerName(layered, 1, &text), ZTe_OK);
    EXPECT_EQ(text, nullptr) << "an empty name is no name";

    for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(Read(layered)->ChannelName(layered, 0, c, &text), ZTe_OK);
        EXPECT_STREQ(text, names[c]);
    }
    ASSERT_EQ(Read(layered)->ChannelName(layered, 1, 0, &text), ZTe_OK);
    EXPECT_STREQ(text, "R");
    ASSERT_EQ(Read(layered)->ChannelName(layered, 1, 1, &text), ZTe_OK);
    EXPECT_EQ(text, nullptr) << "a grey layer keeps one name";

    int mode = -1;
    ASSERT_EQ(Read(layered)->LayerMode(layered, 0, &mode, &text), ZTe_OK);
    EXPECT_EQ(mode, 0);
    EXPECT_STREQ(text, "") << "no mode text reads as empty, not null";
    ASSERT_EQ(w->SetLayerMode(write, 0, 7, "multiply"), ZTe_OK);
    ASSERT_EQ(Read(layered)->LayerMode(layered, 0, &mode, &text), ZTe_OK);
    EXPECT_EQ(mode, 7);
    EXPECT_STREQ(text, "multiply");
    ASSERT_EQ(w->SetLayerMode(write, 0, 2, nullptr), ZTe_OK);
    ASSERT_EQ(Read(layered)->LayerMode(layered, 0, &mode, &text), ZTe_OK);
    EXPECT_STREQ(text, "");

    ASSERT_EQ(w->SetLayerOffset(write, 2, -5, 9), ZTe_OK);
    ASSERT_EQ(w->SetLayerExtra(write, 2, 42), ZTe_OK);
    int x = 0, y = 0, extra = 0;
    ASSERT_EQ(Read(layered)->LayerOffset(layered, 2, &x, &y), ZTe_OK);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 9);
    ASSERT_EQ(Read(layered)->LayerExtra(layered, 2, &extra), ZTe_OK);
    EXPECT_EQ(extra, 42);
}

TEST_F(Layered, IndicesPastTheLayersFailAndLeaveOutputs)
{
    Ref layered(LayeredImageCreate(4, 4, 0));
    ASSERT_MADE(layered);
    Ref write(XObjectQuery(layered, GUIDLookup(ZT_GUID_LAYEREDIMAGEWRITE)));
    ASSERT_MADE(write);
    auto* w = static_cast<IZtLayeredImageWrite*>(write.get())->table;
    Ref image(ImageCreate(3, 2, 2));
    ASSERT_EQ(w->AddLayer(write, image, "only", nullptr), ZTe_OK);
    auto* r = Read(layered);
    void* out = &out;
    const char* text = "kept";
    int a = 11, b = 12;
    EXPECT_EQ(r->LayerImage(layered, 1, &out), ZTe_FAILED);
    EXPECT_EQ(out, &out);
    EXPECT_EQ(r->LayerName(layered, 1, &text), ZTe_FAILED);
    EXPECT_EQ(r->LayerMode(layered, 1, &a, &text), ZTe_FAILED);
    EXPECT_EQ(r->LayerOffset(layered, 1, &a, &b), ZTe_FAILED);
    EXPECT_EQ(r->LayerExtra(layered, -1, &a), ZTe_FAILED);
    EXPECT_EQ(r->ChannelName(layered, 1, 0, &text), ZTe_FAILED);
    EXPECT_EQ(r->ChannelName(layered, 0, 4, &text), ZTe_FAILED);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(w->SetLayerMode(write, 1, 1, "x"), ZTe_FAILED);
    EXPECT_EQ(w->SetLayerOffset(write, 1, 1, 1), ZTe_FAILED);
    EXPECT_EQ(w->SetLayerExtra(write, 1, 1), ZTe_FAILED);
}

TEST_F(Layered, AttributesGoThroughTheLayeredWriter)
{
    Ref layered(LayeredImageCreate(4, 4, 0));
    ASSERT_MADE(layered);
    const int frame = 12;
    const int index = ImageAddAttribute(layered, "Frame", "integer", &frame);
    ASSERT_GE(index, 0);
    int out = 0;
    EXPECT_EQ(ImageFindAttribute(layered, "Frame", "integer", &out), index);
    EXPECT_EQ(out, 12);
}

} // namespace
