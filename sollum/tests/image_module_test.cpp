// The image module: reference-counted start and stop, GUID names, the image
// service on "global", the alpha reciprocal table.
#include "capture.h"

#include <stdio.h>

#include <string>

#include <sollum/exotype.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/port.h>
#include <sollum/resample.h>

#include "image_test_util.h"

namespace {

TEST(ImageModule, StartsOnceAndStopsAtTheLastShutdown)
{
    DebugCapture capture;
    DBenable(3);
    ASSERT_EQ(ImageStartup(), 1);
    ASSERT_EQ(ImageStartup(), 1);
    EXPECT_EQ(capture.str().find("redefinition"), std::string::npos) << "the second start registers nothing";
    ImageShutdown();
    EXPECT_EQ(capture.str().find("resample cache:"), std::string::npos);
    // Still running after the first stop.
    {
        Ref image(ImageCreate(4, 2, 2));
        EXPECT_NE(image.get(), nullptr);
    }
    ImageShutdown();
    DBenable(0);
    EXPECT_NE(capture.str().find("resample cache: gen=0, hit=0, miss=0\n"), std::string::npos)
        << capture.str();
}

TEST(ImageModule, NamesAndTables)
{
    ASSERT_EQ(ImageStartup(), 1);
    const ZtGUID* image = GUIDLookup("image");
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(GUIDGetString(image), "C015F276-AC42-5B2D-B04B-9357FBC8C6A4");
    EXPECT_STREQ(GUIDClassName(GUIDLookup(ZT_GUID_INDEXIMAGE)), "image");
    EXPECT_NE(GUIDLookup("layeredimage"), nullptr);

    // The asynchronous port "images".
    Port* port = GlobalPortAcquire("images", nullptr, nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->async, 1);

    // The value type "image" holds one reference.
    ExoType* type = ExoTypeLookup(0, "image");
    ASSERT_NE(type, nullptr);
    {
        Ref img(ImageCreate(4, 1, 1));
        ASSERT_MADE(img);
        void* value = ExoAlloc(type);
        ASSERT_MADE(value);
        EXPECT_EQ(type->modify(type, value, EXOOP_RAW, img.get()), 1);
        EXPECT_EQ(reinterpret_cast<void*>(type->query(type, value, EXOOP_RAW, nullptr)), img.get());
        void* held = reinterpret_cast<void*>(type->query(type, value, EXOOP_OBJECT, nullptr));
        EXPECT_EQ(held, img.get());
        XObjectRelease(held);
        EXPECT_EQ(type->modify(type, value, EXOOP_STREAM, nullptr), 1);
        EXPECT_EQ(type->modify(type, value, EXOOP_CLEAR, nullptr), -1);
        ExoFree(type, value);
    }

    const float* recip = ImageAlphaReciprocals();
    EXPECT_EQ(recip[0], 1.0f);
    EXPECT_EQ(recip[1], 255.0f);
    EXPECT_EQ(recip[128], 1.9921875f);
    EXPECT_EQ(recip[255], 1.0f);
    ImageShutdown();
}

void ServiceSlots()
{
    Ref service = ImageService();
    ASSERT_NE(service.get(), nullptr);
    void* raw = service.get();
    const IZtImageServiceTable* t = static_cast<IZtImageService*>(raw)->table;
    EXPECT_EQ(t->Unused3(raw), ZTe_NOTIMPL);
    EXPECT_EQ(t->Unused7(raw), ZTe_NOTIMPL);

    void* out = nullptr;
    ASSERT_EQ(t->Create(raw, 8, 6, 12, 0, &out), ZTe_OK);
    Ref direct(out);
    EXPECT_EQ(ImageGetFormat(direct), 12);
    EXPECT_EQ(ImageWidth(direct), 8);
    ASSERT_EQ(t->Create(raw, 4, 4, 3, 20, &out), ZTe_OK);
    Ref index(out);
    EXPECT_EQ(ImageGetFormat(index), 0x103);
    EXPECT_EQ(t->Create(raw, 0, 4, 3, 0, &out), ZTe_INVALIDARG);

    Ref small(ImageCreate(12, 4, 3));
    ASSERT_MADE(small);
    EXPECT_EQ(t->Resample(raw, small, direct, RESAMPLE_BOX, 0, 0, 1, 1), ZTe_OK);
    EXPECT_EQ(t->Resample(raw, index, direct, RESAMPLE_BOX, 0, 0, 1, 1), ZTe_NOINTERFACE);

    // Duplicate converts into a new direct image; Load goes through the
    // loaders and answers "not found" when nothing loads.
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ImageSet(small, colour);
    ASSERT_EQ(t->Duplicate(raw, small, 4, &out), ZTe_OK);
    Ref copy(out);
    EXPECT_NE(copy.get(), small.get());
    EXPECT_EQ(ImageGetFormat(copy), 4);
    EXPECT_EQ(ImageWidth(copy), 4);
    uint8_t px[4] = {};
    ImageGetPixel(copy, 3, 2, 4, px);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[3], 255);

    const std::string path = ::testing::TempDir() + "service_load.tga";
    ASSERT_EQ(ImageSave(copy, "$Targa", path.c_str(), nullptr), 1);
    out = nullptr;
    ASSERT_EQ(t->Load(raw, path.c_str(), &out), ZTe_OK);
    Ref loaded(out);
    EXPECT_EQ(ImageWidth(loaded), 4);
    EXPECT_EQ(ImageHeight(loaded), 3);
    ILoadCachePurgeImmediate(nullptr);
    remove(path.c_str());
    EXPECT_EQ(t->Load(raw, (::testing::TempDir() + "no_such_image.tga").c_str(), &out), ZTe_NOTFOUND);
}

TEST(ImageModule, ServiceSlots)
{
    ASSERT_EQ(ImageStartup(), 1);
    ServiceSlots();
    ImageShutdown();
}

} // namespace
