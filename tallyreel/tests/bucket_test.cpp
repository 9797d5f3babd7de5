// bucket_test.cpp -- view geometry buckets: what each version stores, the
// 2D mode scoped to one bucket (failures included), keyed curve maps and
// the word map.
#include <gtest/gtest.h>

#include <tallyreel/analytic.h>
#include <tallyreel/bucket.h>
#include <tallyreel/dynarray.h>
#include <tallyreel/wire.h>

#include <docwriter/wirerecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::BucketForm;
using docwriter::Bytes;
using docwriter::WireCurveForm;

namespace {

WireCurveForm Curve(int points, int floatsPerPoint)
{
    WireCurveForm c;
    c.pointCount = points;
    for (int i = 0; i < points * floatsPerPoint; i++)
        c.coords.push_back(float(i + 1));
    return c;
}

// Every list and map holds something the version can store.
BucketForm FullBucket()
{
    BucketForm b;
    for (int i = 0; i < 13; i++)
        b.curveLists[i] = {Curve(i % 3, 3)};
    b.groups = {docwriter::WireGroupForm{{1, 2, 3, 4, 5}, {Curve(2, 3)}}};
    b.items1 = {docwriter::DisplayItemForm{}};
    b.items2 = {docwriter::DisplayItemForm{}, docwriter::DisplayItemForm{}};
    b.strings = {{3, u"three"}, {3, u"again"}};
    docwriter::AnalyticFaceForm plane{"gcFCPlane_c", {}, {0, 0, 0, 0, 0, 1}};
    b.keyed[0] = {{plane, {Curve(2, 3), Curve(1, 3)}}};
    b.keyed[3] = {{docwriter::AnalyticFaceForm{"gcFCSphere_c", {}, {1, 1, 1, 2}}, {}}};
    return b;
}

int Count(void* array)
{
    return array ? amDynamicArrayCount(array) : 0;
}

} // namespace

TEST(Bucket, FieldsByVersion)
{
    struct Case
    {
        unsigned version;
        bool list2, groups, items2, wordMap, keyed;
    };
    const Case cases[] = {
        {1100, false, true, false, false, false},
        {2649, true, true, true, true, false},
        {2650, true, false, true, true, false},
        {5000, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const BucketForm form = FullBucket();
        const Bytes bytes =
            WithSentinel([&](ArchiveWriter& w) { docwriter::WriteBucket(w, form, c.version); });
        VersionedStream s(bytes, c.version);
        gcBucket_c bucket;
        bucket.serializeIn(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_EQ(bucket.factor, 1.5);
        EXPECT_EQ(bucket.thirdValue, 25);
        EXPECT_EQ(Count(bucket.curveLists[0]), 1);
        EXPECT_EQ(Count(bucket.curveLists[1]), c.list2 ? 1 : 0);
        EXPECT_EQ(Count(bucket.curveLists[12]), c.version >= 4518 ? 1 : 0);
        EXPECT_EQ(Count(bucket.groups), c.groups ? 1 : 0);
        EXPECT_EQ(bucket.items1->count(), 1);
        EXPECT_EQ(bucket.items2->count(), c.items2 ? 2 : 0);
        EXPECT_EQ(bucket.wordMap.size(), c.wordMap ? 1u : 0u);
        EXPECT_EQ(bucket.keyedMaps[0].size(), c.keyed ? 1u : 0u);
        if (c.keyed) {
            const auto& entry = *bucket.keyedMaps[0].begin();
            EXPECT_TRUE(entry.first->IsKindOf(gcFCPlane_c::staticClass()));
            EXPECT_EQ(Count(entry.second), 2);
            EXPECT_EQ(Count(bucket.keyedMaps[3].begin()->second), 0);
        }
    }
}

TEST(Bucket, TwoDimensionalModeLastsOneBucket)
{
    BucketForm flat;
    flat.flag2D = 1;
    flat.placement.translation[0] = 100; // kept, never applied to the points
    flat.curveLists[0] = {Curve(3, 2)};
    BucketForm after; // no flag stored at 1100: the mode in force before
    after.curveLists[0] = {Curve(1, 3)};
    BucketForm damaged = flat;
    const Bytes bytes = WithSentinel([&](ArchiveWriter& w) {
        docwriter::WriteBucket(w, flat, 5000);
        docwriter::WriteBucket(w, after, 1100);
    });
    {
        VersionedStream s(bytes, 5000);
        gcBucket_c first, second;
        first.serializeIn(s.ar);
        ASSERT_NE(first.placement, nullptr);
        EXPECT_EQ(first.placement->translation()->x, 100);
        const auto* curve = static_cast<uoWireCurve_c*>(first.curveLists[0]);
        ASSERT_EQ(curve->pointCount(), 3);
        ExpectNear(curve->points()[2], gcVec3_c(5, 6, 0));
        s.registration.version = 1100;
        second.serializeIn(s.ar);
        s.expectSentinelAndEnd();
        ExpectNear(static_cast<uoWireCurve_c*>(second.curveLists[0])->points()[0], gcVec3_c(1, 2, 3));
    }
    // A bucket cut inside its 2D curves leaves the mode as it was.
    ArchiveWriter w;
    docwriter::WriteBucket(w, damaged, 5000);
    Bytes cut = w.bytes();
    cut.resize(cut.size() / 2);
    VersionedStream s(cut, 5000);
    gcBucket_c bucket;
    EXPECT_THROW(bucket.serializeIn(s.ar), CArchiveException);
    EXPECT_EQ(uoWireState(s.ar).points2D, 0);
}

TEST(Bucket, CountsThatReadNothing)
{
    for (int32_t stored : {0, -1, -5}) {
        SCOPED_TRACE(stored);
        BucketForm b;
        b.word = stored;
        for (auto& count : b.keyedCountOverride)
            count = stored;
        const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteBucket(w, b, 5000); });
        VersionedStream s(bytes, 5000);
        gcBucket_c bucket;
        bucket.serializeIn(s.ar);
        s.expectSentinelAndEnd();
        EXPECT_TRUE(bucket.wordMap.empty());
        for (const auto& keyed : bucket.keyedMaps)
            EXPECT_TRUE(keyed.empty());
    }
    // Counts beyond the stream fail before anything is made for them.
    BucketForm big;
    big.keyedCountOverride[0] = 0x7FFFFFFF;
    ArchiveWriter w;
    docwriter::WriteBucket(w, big, 5000);
    EXPECT_EQ(ReadCause(w.bytes(), 5000,
                        [](CArchive& ar) {
                            gcBucket_c bucket;
                            bucket.serializeIn(ar);
                        }),
              CArchiveException::endOfFile);
}

TEST(Bucket, EveryCutEndsAtEndOfFile)
{
    const BucketForm form = FullBucket();
    for (unsigned version : {2649u, 5000u}) {
        const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteBucket(w, form, version); });
        ExpectEveryCutEndsAtEndOfFile(bytes, version, [](CArchive& ar) {
            gcBucket_c bucket;
            bucket.serializeIn(ar);
        });
    }
}

TEST(Bucket, WordToStringMapKeepsTheLastValue)
{
    ArchiveWriter w;
    w.count(3).u16(3).wideString(u"three").u16(9).wideString(u"nine").u16(3).wideString(u"again");
    VersionedStream s(w.bytes(), 5000);
    CMapWordToString map;
    map.Serialize(s.ar);
    ASSERT_EQ(map.map.size(), 2u);
    EXPECT_EQ(map.map[3], u"again");
}

TEST(ViewBucket, FieldsByVersion)
{
    struct Case
    {
        unsigned version;
        bool second;
        uint32_t flags; // as read, from the stored 0x10
        int dropped;
        bool visual;
    };
    const Case cases[] = {
        {900, false, 0, 0, false},    // a 0/1 word for bit 0, cleared (other bits as made)
        {2630, true, 0x10, 2, false}, // a block of two triples skipped
        {2650, true, 0x10, 0, false}, // no such block
        {3216, true, 0x10, 0, false}, // no visual properties
        {3217, true, 0x10, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        docwriter::ViewBucketForm form;
        form.second = docwriter::XformForm{};
        form.second->scale = 3;
        form.droppedTriples.assign(size_t(c.dropped) * 3, 9);
        form.visual = docwriter::VisualPropertiesForm{};
        ArchiveWriter bucketOnly;
        docwriter::WriteBucket(bucketOnly, form.bucket, c.version);
        const Bytes bytes =
            WithSentinel([&](ArchiveWriter& w) { docwriter::WriteViewBucket(w, form, c.version); });
        if (c.version == 900) { // class tag, bucket, 32 bytes, child count, sentinel
            EXPECT_EQ(bytes.size(), 20 + bucketOnly.size() + 32 + 4 + 4);
        }
        VersionedStream s(bytes, c.version);
        uiViewBucket_c* view = nullptr;
        s.ar >> view;
        s.expectSentinelAndEnd();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->firstXform(), nullptr);
        EXPECT_EQ(view->secondXform() != nullptr, c.second);
        EXPECT_EQ(view->viewWord(), 7);
        EXPECT_EQ(view->parameter(4), 14);
        EXPECT_EQ(view->parameter(5), 0);
        EXPECT_EQ(view->flags(), c.flags);
        EXPECT_EQ(view->children(), nullptr);
        EXPECT_EQ(view->visualProperties() != nullptr, c.visual);
    }
}

TEST(ViewBucket, ChildrenNestAndDeepChainsStop)
{
    docwriter::ViewBucketForm leaf, parent;
    leaf.viewWord = 1;
    parent.children = {leaf, leaf, leaf};
    parent.children[2].children = {leaf};
    const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteViewBucket(w, parent, 5000); });
    VersionedStream s(bytes, 5000);
    uiViewBucket_c* view = nullptr;
    s.ar >> view;
    s.expectSentinelAndEnd();
    ASSERT_NE(view->children(), nullptr);
    ASSERT_EQ(view->children()->size(), 3u);
    EXPECT_EQ((*view->children())[0]->viewWord(), 1);
    ASSERT_NE((*view->children())[2]->children(), nullptr);
    EXPECT_EQ((*view->children())[2]->children()->size(), 1u);

    // A chain deeper than objects may nest ends with the archive exception.
    ArchiveWriter w;
    const docwriter::BucketForm empty;
    const int depth = 10000;
    for (int i = 0; i < depth; i++) {
        w.beginObject("uiViewBucket_c", 1);
        docwriter::WriteBucket(w, empty, 5000);
        w.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).u32(1).i32(1);
    }
    EXPECT_EQ(ReadCause(w.bytes(), 5000,
                        [](CArchive& ar) {
                            uiViewBucket_c* v = nullptr;
                            ar >> v;
                        }),
              CArchiveException::genericException);
}
