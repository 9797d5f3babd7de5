// Incremental images: lines on demand with one line remembered, format
// conversion into the caller's buffer, no writing, one release call, and
// attributes.
#include <vector>

#include <sollum/imageattr.h>
#include <sollum/imagefile.h>

#include "image_test_util.h"

namespace {

struct Source
{
    int width = 3;
    std::vector<uint8_t> line;
    std::vector<int> asked;
    int released = 0;
};

const void* LineOf(void* data, int y)
{
    auto* s = static_cast<Source*>(data);
    s->asked.push_back(y);
    s->line.assign(static_cast<size_t>(s->width) * 3, 0);
    for (int x = 0; x < s->width; ++x) {
        s->line[x * 3] = static_cast<uint8_t>(y * 10 + x);
        s->line[x * 3 + 1] = 100;
        s->line[x * 3 + 2] = 200;
    }
    return s->line.data();
}

void Released(void* data)
{
    ++static_cast<Source*>(data)->released;
}

class Incremental : public ImageSuite
{};

TEST_F(Incremental, LinesComeOnDemandWithOneRemembered)
{
    Source source;
    void* image = ImageCreateIncremental(3 | ZT_PIXFMT_INDEXED, 3, 4, LineOf, &source, Released);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImageGetFormat(image), 3) << "the indexed bit is cleared";
    EXPECT_EQ(ImageWidth(image), 3);
    EXPECT_EQ(ImageHeight(image), 4);

    uint8_t buffer[3 * 16];
    const void* first = ImageDataLine(image, 1, 3, buffer);
    EXPECT_EQ(first, source.line.data()) << "its own format gives the callback's pointer";
    EXPECT_EQ(ImageDataLine(image, 1, 3, buffer), first);
    EXPECT_EQ(source.asked, (std::vector<int>{1}));
    ImageDataLine(image, 2, 3, buffer);
    ImageDataLine(image, 1, 3, buffer);
    EXPECT_EQ(source.asked, (std::vector<int>{1, 2, 1}));

    const void* rgba = ImageDataLine(image, 1, 4, buffer);
    EXPECT_EQ(rgba, buffer);
    EXPECT_EQ(buffer[4], 11);
    EXPECT_EQ(buffer[7], 255);
    uint8_t px[16] = {0};
    EXPECT_EQ(ImageGetPixel(image, 2, 3, 4, px), ZTe_OK);
    EXPECT_EQ(px[0], 32);
    EXPECT_EQ(px[2], 200);

    {
        Ref write = Writable(image);
        ASSERT_NE(write.get(), nullptr);
        auto* w = static_cast<IZtImageWrite*>(write.get())->table;
        const uint8_t value[4] = {1, 2, 3, 4};
        EXPECT_EQ(w->SetPixel(write, 0, 0, 4, value), ZTe_NOTIMPL);
        EXPECT_EQ(w->SetLine(write, 0, 4, value), ZTe_NOTIMPL);
        XObjectRelease(image);
        EXPECT_EQ(source.released, 0) << "the writer still holds it";
    }
    EXPECT_EQ(source.released, 1);
}

TEST_F(Incremental, AttributesAndBadArguments)
{
    Source source;
    Ref image(ImageCreateIncremental(3, 3, 2, LineOf, &source, nullptr));
    const char* name = "beauty";
    ImageSaveIncAttribute(image, "Layer", "string", name);
    const char* text = nullptr;
    EXPECT_GE(ImageFindAttribute(image, "Layer", "string", &text), 0);
    EXPECT_STREQ(text, "beauty");
    const double lumens = 3.5;
    EXPECT_GE(ImageAddAttribute(image, "Lumens", "float", &lumens), 0);

    ZTresult code = 0;
    EXPECT_EQ(Created([] { return ImageCreateIncremental(3, 0, 2, LineOf, nullptr, nullptr); }, &code),
              nullptr);
    EXPECT_EQ(code, ZTe_INVALIDARG);
    EXPECT_EQ(Created([] { return ImageCreateIncremental(3, 2, 2, nullptr, nullptr, nullptr); }, &code),
              nullptr);
    EXPECT_EQ(code, ZTe_INVALIDARG);
}

} // namespace
