// sketch_test.cpp -- sketch pictures: both sides of every version the
// picture, its header and its record distinguish, mask classes, corners,
// generated names, pixels loaded from the document, shared records, damage.
#include <gtest/gtest.h>

#include <cmath>

#include <tallyreel/sketch.h>
#include <tallyreel/storage.h>

#include <docwriter/document.h>
#include <docwriter/linefontrecords.h>

#include "testdoc.h"
#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

Bytes PictureFixture(const docwriter::SketchBitmapForm& form, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteSketchBitmap(w, form, version); });
}

void ReadPicture(CArchive& ar)
{
    moSketchBitmap_c* p;
    ar >> p;
}

std::unique_ptr<moSketchBitmapData_c> Record(int32_t mode, int32_t value, Bytes mask, int32_t use = 1)
{
    auto r = std::make_unique<moSketchBitmapData_c>();
    r->maskMode = mode;
    r->maskValue = value;
    r->useMask = use;
    r->width = uint32_t(mask.size());
    r->height = mask.empty() ? 0 : 1;
    if (!mask.empty())
        r->mask = std::make_shared<suByteArray>(mask);
    return r;
}

} // namespace

TEST(SketchPictures, EveryVersionReadsExactlyItsBytes)
{
    const unsigned versions[] = {1827, 1828, 1899, 1900, 1903, 1904, 2010, 2011, 2023, 2024, 2056,
                                 2057, 2341, 2342, 2460, 2461, 2557, 2558, 2602, 2603, 2644, 2645,
                                 2664, 2665, 2725, 2726, 2762, 2763, 2955, 2956, 2992, 2993, 3059,
                                 3060, 3151, 3152, 3157, 3158, 3196, 3197, 3450, 3451, 3506, 3507,
                                 3904, 3905, 3937, 3938, 4556, 4557, 4570, 4571, 5000};
    docwriter::SketchBitmapForm form = docwriter::SampleSketchBitmap(4, 2);
    for (unsigned v : versions) {
        SCOPED_TRACE(v);
        VersionedStream s(PictureFixture(form, v), v);
        moSketchBitmap_c* p = nullptr;
        s.ar >> p;
        s.expectSentinelAndEnd();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->data, nullptr);
        const moSketchBitmapData_c& d = *p->data;
        EXPECT_EQ(d.refCount, 1);
        ExpectNear(d.origin, gcVec3_c(1, 2, 3));
        EXPECT_EQ(d.pixelWidth, 0.25);
        EXPECT_EQ(d.pixelHeight, 0.5);
        EXPECT_EQ(d.angle, 0.125);
        EXPECT_EQ(d.width, 4u);
        EXPECT_EQ(d.height, 2u);
        EXPECT_EQ(d.mirrored, v >= 1828 ? 1 : 0);
        EXPECT_EQ(d.imageName, v >= 1900 ? u"img" : u"");
        EXPECT_EQ(d.image ? d.image->size() : 0u, v < 1900 ? 24u : 0u);
        EXPECT_EQ(d.useMask, v >= 2956 ? 1 : 0);
        EXPECT_EQ(d.maskValue, v >= 2993 ? 255 : 0);
        EXPECT_EQ(d.maskMode, v >= 2993 ? 1 : 0);
        EXPECT_EQ(d.mask ? *d.mask : Bytes(), v >= 3060 ? (Bytes{0, 1, 2, 3, 4, 5, 6, 7}) : Bytes());
        // Mode 1 with bytes 0 and 1 to 254 is class 4; without mask data 1.
        EXPECT_EQ(d.maskClass, v < 2993 ? 0 : v < 3060 ? 1 : 4);
        if (v < 1900) {
            EXPECT_EQ(p->xform, nullptr);
        } else {
            ASSERT_NE(p->xform, nullptr);
            EXPECT_EQ(p->xform->scale, 2.0);
            EXPECT_EQ(p->xform->translation()->z, 6.0);
        }
    }
}

TEST(SketchPictures, CommentsFoldersAndMissingParts)
{
    // A comment before 2726 is followed by 8 bytes and a string.
    for (unsigned v : {2725u, 2726u}) {
        Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteFeatComment(w, u"remark", v); });
        VersionedStream s(bytes, v);
        auto* c = static_cast<moFeatComment_c*>(s.ar.ReadObject(moFeatComment_c::staticClass()));
        s.expectSentinelAndEnd();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->comment, u"remark");
    }
    // A picture without a record and without a transform.
    docwriter::SketchBitmapForm bare;
    VersionedStream s(PictureFixture(bare, 5000), 5000);
    moSketchBitmap_c* p = nullptr;
    s.ar >> p;
    s.expectSentinelAndEnd();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data, nullptr);
    EXPECT_EQ(p->xform, nullptr);
    p->setIndex(3); // nothing to set
    gcXform_c placement;
    p->setXform(&placement);
    p->setXform(nullptr);
    EXPECT_EQ(p->placement, &placement);
}

TEST(SketchPictures, MaskClasses)
{
    struct Case
    {
        int32_t mode, value;
        Bytes mask;
        int32_t use, expected;
    } cases[] = {
        {1, 0, {255, 255, 0, 255}, 1, 3},
        {1, 0, {255, 128, 255, 255}, 1, 2},
        {1, 0, {0, 128}, 1, 4},
        {1, 0, {255, 255}, 1, 1},
        {1, 0, {0, 128}, 0, 1},
        {1, 0, {}, 1, 1},
        {2, 5, {}, 0, 2},
        {2, 0, {}, 0, 1},
        {3, 255, {}, 0, 3},
        {3, 0, {}, 0, 1},
        {3, 7, {}, 0, 4},
        {9, 255, {}, 0, 1},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Record(c.mode, c.value, c.mask, c.use)->getMaskClass(), c.expected)
            << c.mode << " " << c.value;
    }
    // Setting the mode recomputes unless it stays 1.
    auto r = Record(3, 255, {});
    r->setMaskMode(2);
    EXPECT_EQ(r->maskClass, 2);
    r->setMaskMode(1);
    EXPECT_EQ(r->maskClass, 1);
    r->maskClass = 7;
    r->setMaskMode(1);
    EXPECT_EQ(r->maskClass, 7);
    EXPECT_EQ(Record(1, 0, {1}, 0)->maskBytes(), nullptr);
    EXPECT_NE(Record(1, 0, {1}, 1)->maskBytes(), nullptr);
}

TEST(SketchPictures, CornersAndClones)
{
    moSketchBitmapData_c r;
    r.origin.set(1, 2, 3);
    r.pixelWidth = 0.25, r.pixelHeight = 0.5;
    r.width = 4, r.height = 2;
    r.angle = M_PI / 2;
    gcVec3_c c[4];
    r.corners(c);
    ExpectNear(c[0], gcVec3_c(1, 2, 3));
    ExpectNear(c[1], gcVec3_c(1, 3, 3));
    ExpectNear(c[2], gcVec3_c(0, 3, 3));
    ExpectNear(c[3], gcVec3_c(0, 2, 3));
    r.mirrored = 1;
    r.corners(c);
    ExpectNear(c[1], gcVec3_c(1, 1, 3));
    ExpectNear(c[2], gcVec3_c(0, 1, 3));

    r.image = std::make_shared<suByteArray>(24, 1);
    r.refCount = 5, r.index = 9, r.intValue2 = 4, r.maskValue3 = 6;
    moSketchBitmapData_c::noteName(u"SketchBitmap41");
    moSketchBitmapData_c::noteName(u"SketchBitmap7");  // lower: no change
    moSketchBitmapData_c::noteName(u"Sketchbitmap99"); // another prefix
    moSketchBitmapData_c::noteName(u"SketchBitmap");   // no number
    moSketchBitmapData_c* a = r.clone();
    moSketchBitmapData_c* b = a->clone();
    EXPECT_EQ(a->imageName, u"SketchBitmap42");
    EXPECT_EQ(b->imageName, u"SketchBitmap43");
    EXPECT_EQ(a->image, r.image); // shared
    EXPECT_EQ(a->refCount, 0);
    EXPECT_EQ(a->index, -1);
    EXPECT_EQ(a->intValue2, -1);
    EXPECT_EQ(a->maskValue3, 6);
    EXPECT_EQ(a->mirrored, 1);
    a->addRef();
    a->addRef();
    a->release();
    a->release(); // the last reference frees it
    b->addRef();
    b->release();
}

TEST(SketchPictures, PixelsLoadFromTheDocument)
{
    TempFolder folder;
    docwriter::CompoundWriter w = docwriter::BuildDocument(docwriter::DocumentLayout{});
    ArchiveWriter pixels;
    pixels.count(6).raw(Bytes{1, 2, 3, 4, 5, 6});
    w.addStream("img", pixels.bytes());
    suDocStorage_c storage(suAnsiToWide(folder.file("pictures.ilfprt", w.build())), false, nullptr, nullptr);
    ASSERT_NE(storage.rootStorage(), nullptr);

    moSketchBitmapData_c r;
    r.width = 4, r.height = 2;
    r.loadImage(storage); // no name: nothing
    EXPECT_EQ(r.image, nullptr);
    r.imageName = u"img";
    r.loadImage(storage);
    ASSERT_NE(r.image, nullptr);
    Bytes expected{1, 2, 3, 4, 5, 6};
    expected.resize(24);
    EXPECT_EQ(*r.image, expected); // grown to 3 x width x height

    // Above the limit the pixels stay as read; a missing stream leaves an
    // empty array.
    uint64_t previous = suSetSketchImageLimit(10);
    r.loadImage(storage);
    EXPECT_EQ(r.image->size(), 6u);
    suSetSketchImageLimit(previous);
    r.imageName = u"missing";
    r.loadImage(storage);
    ASSERT_NE(r.image, nullptr);
    EXPECT_TRUE(r.image->empty());

    // Through the picture.
    moSketchBitmap_c picture;
    picture.loadImage(storage); // no record: nothing
}

TEST(SketchPictures, SharedRecordsAndDamage)
{
    // Two pictures share one record: counted twice, freed once.
    ArchiveWriter w;
    docwriter::SketchBitmapForm first = docwriter::SampleSketchBitmap(2, 2);
    docwriter::WriteSketchBitmap(w, first, 5000);
    // The record's index: the first picture, its node name, folder and
    // comment objects come before it.
    uint32_t record = w.nextIndex() - 1;
    docwriter::SketchBitmapForm second;
    second.dataReference = record;
    docwriter::WriteSketchBitmap(w, second, 5000);
    w.i32(kSentinel);
    {
        VersionedStream s(w.bytes(), 5000);
        moSketchBitmap_c *a, *b;
        s.ar >> a >> b;
        s.expectSentinelAndEnd();
        ASSERT_NE(a->data, nullptr);
        EXPECT_EQ(a->data, b->data);
        EXPECT_EQ(a->data->refCount, 2);
        a->setIndex(12);
        EXPECT_EQ(b->data->index, 12);
    }

    // A mask longer than the bytes left fails before anything is allocated.
    docwriter::SketchBitmapForm huge = docwriter::SampleSketchBitmap(2, 2);
    huge.data->width = 0xFFFFFFFF;
    huge.data->height = 0xFFFFFFFF;
    EXPECT_EQ(ReadCause(PictureFixture(huge, 5000), 5000, ReadPicture), CArchiveException::endOfFile);

    for (unsigned v : {1899u, 2664u, 5000u})
        ExpectEveryCutEndsAtEndOfFile(PictureFixture(docwriter::SampleSketchBitmap(2, 1), v), v, ReadPicture);
    EXPECT_EQ(ReadCause(WithUnknownFirstClass(PictureFixture(docwriter::SampleSketchBitmap(1, 1), 5000)),
                        5000, ReadPicture),
              CArchiveException::badClass);
}
