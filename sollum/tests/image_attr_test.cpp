// Image attributes: adding and finding typed values on direct and indexed
// images, the attribute list behind IZtAttributes.
#include <string>
#include <thread>

#include <sollum/imageattr.h>

#include "image_test_util.h"

namespace {

class Attr : public ImageSuite
{};

TEST_F(Attr, FloatRoundTripAndTypeNames)
{
    Ref image(ImageCreate(4, 2, 2));
    ASSERT_MADE(image);
    const double lumens = 1200.0;
    const int index = ImageAddAttribute(image, "LightMap.Lumens", "float", &lumens);
    ASSERT_GE(index, 0);
    double out = 0;
    EXPECT_EQ(ImageFindAttribute(image, "LightMap.Lumens", "float", &out), index);
    EXPECT_EQ(out, 1200.0);
    out = -1;
    EXPECT_EQ(ImageFindAttribute(image, "LightMap.Lumens", "integer", &out), -1);
    EXPECT_EQ(out, -1) << "a wrong type name leaves out untouched";
    EXPECT_EQ(ImageFindAttribute(image, "LightMap.Lumens", nullptr, &out), index);
    EXPECT_EQ(ImageFindAttribute(image, "LightMap.Name", nullptr, &out), -1);

    const char* name = "Sun";
    EXPECT_EQ(ImageAddAttribute(image, "LightMap.Name", "string", name), index + 1);
    const char* text = nullptr;
    EXPECT_EQ(ImageFindAttribute(image, "LightMap.Name", "string", &text), index + 1);
    EXPECT_STREQ(text, "Sun");
}

TEST_F(Attr, PresentNamesKeepTheirEntryAndType)
{
    Ref image(ImageCreate(1, 1, 1));
    ASSERT_MADE(image);
    const int five = 5, seven = 7;
    const int index = ImageAddAttribute(image, "Count", "integer", &five);
    EXPECT_EQ(ImageAddAttribute(image, "Count", "string", &seven), index);
    int out = 0;
    EXPECT_EQ(ImageFindAttribute(image, "Count", "integer", &out), index);
    EXPECT_EQ(out, 7);

    EXPECT_EQ(ImageAddAttribute(image, "Other", "integer", nullptr), -1);
    EXPECT_EQ(ImageFindAttribute(image, "Other", nullptr, &out), -1);
    EXPECT_EQ(ImageAddAttribute(image, "Odd", "no such type", &five), -1);
}

TEST_F(Attr, TheListAnswersIZtAttributes)
{
    Ref image(ImageCreate(4, 1, 1));
    ASSERT_MADE(image);
    uint32_t index = 99;
    Ref w = Writable(image);
    ASSERT_EQ(static_cast<IZtImageWrite*>(w.get())->table->AddAttribute(w, ".FileFormat", "string", &index),
              ZTe_OK);
    EXPECT_EQ(index, 0u);
    Ref attrs(XObjectQuery(image, GUIDLookup(ZT_GUID_ATTRIBUTES)));
    ASSERT_NE(attrs.get(), nullptr);
    const IZtAttributesTable* t = static_cast<IZtAttributes*>(attrs.get())->table;
    EXPECT_EQ(t->Count(attrs), 1);
    EXPECT_EQ(t->SetString(attrs, 0, "$Targa"), ZTe_OK);
    char text[32];
    EXPECT_EQ(t->GetString(attrs, 0, text, sizeof text), ZTe_OK);
    EXPECT_STREQ(text, "$Targa");
    int32_t kind = 0;
    EXPECT_EQ(t->Type(attrs, 0, &kind), ZTe_OK);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(t->Type(attrs, 1, &kind), ZTe_OUTOFBOUNDS);
    uint32_t found = 7;
    EXPECT_EQ(t->Lookup(attrs, "missing", &found), ZTe_NOTFOUND);
    EXPECT_EQ(found, 7u);

    // Indexed images add through their own writing interface.
    Ref index8(ImageIndexCreate(4, 4, 2, 2));
    ASSERT_MADE(index8);
    const int one = 1;
    EXPECT_EQ(ImageAddAttribute(index8, "Frame", "integer", &one), 0);
    int out = 0;
    EXPECT_EQ(ImageFindAttribute(index8, "Frame", "integer", &out), 0);
    EXPECT_EQ(out, 1);
}

TEST_F(Attr, StringsAreReadIntoEachThreadsOwnBuffer)
{
    Ref image(ImageCreate(4, 1, 1));
    ASSERT_MADE(image);
    ImageAddAttribute(image, "A", "string", "first");
    ImageAddAttribute(image, "B", "string", "second");
    const char* mine = nullptr;
    ASSERT_GE(ImageFindAttribute(image, "A", "string", &mine), 0);
    std::string other;
    const char* theirs = nullptr;
    std::thread t([&] {
        // A thread that could not have its buffer finds nothing.
        if (ImageFindAttribute(image, "B", "string", &theirs) >= 0 && theirs)
            other = theirs;
    });
    t.join();
    EXPECT_EQ(other, "second");
    EXPECT_NE(mine, theirs);
    EXPECT_STREQ(mine, "first");
}

} // namespace
