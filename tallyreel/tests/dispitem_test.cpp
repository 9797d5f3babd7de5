// dispitem_test.cpp -- display items and display item lists: block
// storage, items without payload, stored sizes and copies, every payload
// kind on both sides of each version it distinguishes (the sentinel
// behind), counts bounded by the stream, transforms, copies and equality,
// and cuts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <tallyreel/dispitem.h>
#include <tallyreel/file.h>

#include <docwriter/displistrecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using docwriter::DisplayItemForm;

namespace {

DisplayItemForm Item(int32_t kind)
{
    DisplayItemForm f;
    f.kind = kind;
    return f;
}

gcVec3_c V(int k)
{
    double x[3];
    docwriter::ItemVector(k, x);
    return gcVec3_c(x);
}

// Reads one list of the items (sentinel behind) at the version.
std::unique_ptr<uoDisplayItemList> ReadList(const std::vector<DisplayItemForm>& items, unsigned version)
{
    Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteDisplayItemList(w, items, version); });
    VersionedStream s(bytes, version);
    auto list = std::make_unique<uoDisplayItemList>(50000);
    list->Serialize(s.ar);
    s.expectSentinelAndEnd();
    EXPECT_EQ(list->count(), int(items.size()));
    return list;
}

// The single item of a one-item list.
struct One
{
    One(const DisplayItemForm& f, unsigned version)
        : list(ReadList({f}, version))
    {}
    std::unique_ptr<uoDisplayItemList> list;
    const uoDisplayItem_c& item() const { return *list->head()->item(); }
    template <class T>
    const T& rec() const
    {
        EXPECT_NE(item().payload, nullptr);
        return *item().as<T>();
    }
};

// A temporary item read from the bytes of one item.
struct Temp
{
    Temp(const DisplayItemForm& f, unsigned version)
    {
        Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteDisplayItem(w, f, version); });
        VersionedStream s(bytes, version);
        item.init();
        item.serializeIn(s.ar);
        s.expectSentinelAndEnd();
    }
    ~Temp() { item.freeData(); }
    uoDisplayItem_c item;
};

} // namespace

TEST(DisplayItemList, NodesComeOutOfBlocks)
{
    // Nodes are carved in multiples of 8 bytes (300 takes 304).
    uoDisplayItemList list(500);
    list.carve(300);
    EXPECT_EQ(list.blockCount(), 1u);
    EXPECT_EQ(list.currentBlockSize(), 500);
    EXPECT_EQ(list.freeInBlock(), 196u);
    list.carve(300); // does not fit: a new block, 196 bytes abandoned
    EXPECT_EQ(list.blockCount(), 2u);
    EXPECT_EQ(list.freeInBlock(), 196u);
    list.carve(192); // fits
    EXPECT_EQ(list.blockCount(), 2u);
    EXPECT_EQ(list.freeInBlock(), 4u);
    list.carve(600); // larger than the block size: a block of twice its size
    EXPECT_EQ(list.blockCount(), 3u);
    EXPECT_EQ(list.currentBlockSize(), 1200);
    EXPECT_EQ(list.freeInBlock(), 600u);
    list.clear();
    EXPECT_EQ(list.blockCount(), 0u);
    EXPECT_EQ(list.currentBlockSize(), 1200); // the last block's size stays

    uoDisplayItemList empty(500);
    empty.clear();
    EXPECT_EQ(empty.blockCount(), 0u);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.head(), nullptr);

    // A count of 0 reads nothing more.
    std::unique_ptr<uoDisplayItemList> none = ReadList({}, 5000);
    EXPECT_EQ(none->head(), nullptr);
    EXPECT_EQ(none->blockCount(), 0u);
}

TEST(DisplayItemList, KindsWithoutPayloadReadOnlyTheirHeader)
{
    std::vector<DisplayItemForm> items;
    for (int32_t kind : {0, 16, 17, 20, 27, 102, 103, 104, 105, -3}) {
        items.push_back(Item(kind));
        items.push_back(Item(25)); // read from the bytes right after the kind
    }
    std::unique_ptr<uoDisplayItemList> list = ReadList(items, 5000);
    int i = 0;
    for (auto* n = list->head(); n; n = n->next, i++) {
        const uoDisplayItem_c* item = n->item();
        EXPECT_EQ(item->kind, items[size_t(i)].kind);
        if (i % 2 == 0) {
            EXPECT_EQ(item->payload, nullptr) << item->kind;
            EXPECT_EQ(item->storedSize(), sizeof(uoDisplayItem_c));
        } else {
            ASSERT_NE(item->payload, nullptr);
            EXPECT_EQ(item->as<uoDIValue>()->value, 100);
        }
        EXPECT_EQ(item->reserved[0], -1);
        EXPECT_EQ(item->reserved[1], -1);
    }
    EXPECT_EQ(i, 20);
    EXPECT_EQ(list->tail()->previous->next, list->tail());
}

TEST(DisplayItem, StoringArchiveIsWriteOnly)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    uoDisplayItem_c item;
    item.init();
    try {
        item.serializeIn(ar);
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    EXPECT_EQ(item.kind, 0);
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(DisplayItem, StoredSizesGrowByTheKindsParts)
{
    auto size = [](DisplayItemForm f) { return Temp(f, 5000).item.storedSize(); };
    DisplayItemForm k5 = Item(5);
    k5.count = 0;
    size_t none = size(k5);
    k5.count = 3;
    EXPECT_EQ(size(k5) - none, 72u);
    DisplayItemForm k7 = Item(7);
    k7.text = u"";
    size_t empty = size(k7);
    k7.text = u"abc";
    EXPECT_EQ(size(k7) - empty, 42u);
    DisplayItemForm k19 = Item(19);
    k19.text = k19.text2 = u"";
    size_t bare = size(k19);
    k19.text = u"ab";
    EXPECT_EQ(size(k19) - bare, 2u * (3 + 1) - 2u * (1 + 1));
    DisplayItemForm k31 = Item(31);
    k31.count = 0;
    size_t noSamples = size(k31);
    k31.count = 2;
    EXPECT_EQ(size(k31) - noSamples, 96u);
    for (int32_t kind : {8, 10, 11, 12, 14, 23}) {
        DisplayItemForm f = Item(kind);
        f.word = 5;
        f.text = u"";
        size_t base = size(f);
        f.text = u"abcd";
        EXPECT_EQ(size(f) - base, 8u) << kind;
    }
    DisplayItemForm k18 = Item(18);
    k18.valuesFlag = 0;
    k18.text = u"";
    size_t base18 = size(k18);
    k18.text = u"ab";
    EXPECT_EQ(size(k18) - base18, 20u);

    // A stored copy of 2 points keeps the points and the extra value.
    DisplayItemForm two = Item(5);
    two.count = 2;
    Temp t(two, 5000);
    t.item.as<uoDIPolyline>()->extra = 9;
    uoDisplayItemList list(50000);
    list.append(t.item);
    const uoDIPolyline& stored = *list.head()->item()->as<uoDIPolyline>();
    EXPECT_EQ(list.head()->item()->storedSize(), t.item.storedSize());
    EXPECT_EQ(stored.count, 2);
    EXPECT_EQ(stored.extra, 9);
    ExpectNear(stored.points[0], V(0));
    ExpectNear(stored.points[1], V(1));
    EXPECT_NE(stored.points, t.item.as<uoDIPolyline>()->points);
    // The inline points lie right behind the stored record.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(stored.points),
              reinterpret_cast<const uint8_t*>(&stored) + sizeof(uoDIPolyline));
}

TEST(DisplayItem, PayloadsOnBothSidesOfEveryVersion)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        unsigned version;
        std::function<void(DisplayItemForm&)> form;
        std::function<void(const uoDisplayItem_c&)> check;
    };
    auto none = [](DisplayItemForm&) {};
    const Case cases[] = {
        {"4 uint32 flags", 4, 3064, [](DisplayItemForm& f) { f.word = 7; },
         [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDISegment>()->flags, 1); }},
        {"4 byte flags", 4, 3065, [](DisplayItemForm& f) { f.word = 6; },
         [](const uoDisplayItem_c& i) {
             EXPECT_EQ(i.as<uoDISegment>()->flags, 6);
             ExpectNear(i.as<uoDISegment>()->p1, V(1));
         }},
        {"5 no extra", 5, 4784, none,
         [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDIPolyline>()->extra, 0); }},
        {"5 extra", 5, 4785, none,
         [](const uoDisplayItem_c& i) {
             EXPECT_EQ(i.as<uoDIPolyline>()->extra, 100);
             ExpectNear(i.as<uoDIPolyline>()->points[1], V(1));
         }},
        {"13 no values", 13, 3160, none,
         [](const uoDisplayItem_c& i) {
             EXPECT_EQ(i.as<uoDIQuad>()->s0, 0);
             ExpectNear(i.as<uoDIQuad>()->d, V(4));
         }},
        {"13 values", 13, 3161, none,
         [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDIQuad>()->s1, 11.5); }},
        {"24 a before the point", 24, 5000, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDIMarker>();
             EXPECT_EQ(r.a, 100);
             EXPECT_EQ(r.b, 101);
             EXPECT_EQ(r.c, 102);
             ExpectNear(r.p, V(0));
         }},
        {"6 no b", 6, 5000, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDIPointSet>();
             EXPECT_EQ(r.a, 100);
             EXPECT_EQ(r.b, 0);
             EXPECT_EQ(r.count, 2);
             ExpectNear(r.points[1], V(1));
         }},
        {"31 count 2", 31, 5000, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDisplayPipeSpline_c>();
             EXPECT_EQ(r.count, 2);
             EXPECT_EQ(r.radius, 10.5);
             ExpectNear(r.points[1], V(1));
             ExpectNear(r.directions[0], V(2));
             EXPECT_EQ(i.storedSize(), sizeof(uoDisplayItem_c) + sizeof(uoDisplayPipeSpline_c) + 96);
         }},
        {"7 before 1835", 7, 1834, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDINote>();
             EXPECT_EQ(r.e, 0u);
             EXPECT_EQ(r.f, 0.000001);
             EXPECT_EQ(r.text.text(), u"abc");
         }},
        {"7 from 1835", 7, 2563, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDINote>();
             EXPECT_EQ(r.c, 100);
             EXPECT_EQ(r.d, 101);
             EXPECT_EQ(r.e, 102u);
             EXPECT_EQ(r.g, 13.5);
             EXPECT_EQ(r.values, nullptr);
         }},
        {"15 values", 15, 2564, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDINote>();
             EXPECT_EQ(r.text.count, 4);
             ASSERT_NE(r.values, nullptr);
             EXPECT_EQ(r.values[0], 0.0f);
             EXPECT_EQ(r.values[2], 1.0f);
         }},
        {"7 values off", 7, 2564, [](DisplayItemForm& f) { f.valuesFlag = 0; },
         [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDINote>()->values, nullptr); }},
        {"8 no scale", 8, 1325, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDIFramedText>();
             EXPECT_EQ(r.scale, 1.0);
             EXPECT_EQ(r.frame.scale, 2.0);
             EXPECT_EQ(r.text.text(), u"abc");
         }},
        {"8 scale", 8, 1326, none,
         [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDIFramedText>()->scale, 10.5); }},
        {"9 no f, old choice", 9, 3237, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDILineFontSetting>();
             EXPECT_EQ(r.d, 103);
             EXPECT_EQ(r.e, 104);
             EXPECT_EQ(r.f, 0);
             EXPECT_EQ(r.choice.index, 7);
         }},
        {"9 f", 9, 3905, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDILineFontSetting>();
             EXPECT_EQ(r.f, 105);
             EXPECT_EQ(r.choice.weight, 0.5f);
         }},
        {"10 before 1327", 10, 1326, [](DisplayItemForm& f) { f.text = u""; },
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDILabel>();
             EXPECT_EQ(r.f, 1.0);
             EXPECT_EQ(r.name.count, 1);
             EXPECT_EQ(r.name.text(), u"");
             EXPECT_EQ(r.e, 101);
             EXPECT_EQ(r.d, 12.5);
         }},
        {"14 f", 14, 2015, none,
         [](const uoDisplayItem_c& i) {
             EXPECT_EQ(i.as<uoDILabel>()->f, 13.5);
             EXPECT_EQ(i.as<uoDILabel>()->g, 0);
         }},
        {"10 g", 10, 2016, none, [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDILabel>()->g, 14.5); }},
        {"12 before 3160", 12, 3159, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDILineFont>();
             EXPECT_EQ(r.slot, 0xFFFFFFFFu);
             EXPECT_EQ(r.flag, 0u);
             EXPECT_EQ(r.name.text(), u"abc");
         }},
        {"12 slot", 12, 3160, none,
         [](const uoDisplayItem_c& i) {
             EXPECT_EQ(i.as<uoDILineFont>()->slot, 101u);
             EXPECT_EQ(i.as<uoDILineFont>()->flag, 0u);
         }},
        {"12 flag", 12, 3238, none,
         [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDILineFont>()->flag, 102u); }},
        {"18 implicit n", 18, 2795, [](DisplayItemForm& f) { f.word = 0; },
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDIAnnotation>();
             EXPECT_EQ(r.valueCount, 3u);
             EXPECT_EQ(r.flags, 1u);
             EXPECT_EQ(r.frame, nullptr);
         }},
        {"18 explicit n", 18, 2796, [](DisplayItemForm& f) { f.text = u"abcdefg", f.valueCount = 2; },
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDIAnnotation>();
             EXPECT_EQ(r.valueCount, 2u);
             EXPECT_EQ(r.values[1], 0.5f);
             EXPECT_EQ(r.text.count, 8);
         }},
        {"18 no frame flag", 18, 2932, [](DisplayItemForm& f) { f.bit = 0; },
         [](const uoDisplayItem_c& i) {
             EXPECT_EQ(i.as<uoDIAnnotation>()->frame, nullptr);
             EXPECT_EQ(i.as<uoDIAnnotation>()->flags, 0u);
         }},
        {"18 frame", 18, 2933, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDIAnnotation>();
             ASSERT_NE(r.frame, nullptr);
             EXPECT_EQ(r.flags, 5u);
             EXPECT_EQ(r.frame->translation()->z, 3.0);
             EXPECT_EQ(r.a, 10.5);
         }},
        {"19 no frame", 19, 3005, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDIDualText>();
             EXPECT_EQ(r.frame, nullptr);
             EXPECT_EQ(r.b, 11.5);
             EXPECT_EQ(r.second.text(), u"de");
         }},
        {"19 frame", 19, 3006, none,
         [](const uoDisplayItem_c& i) {
             EXPECT_EQ(i.as<uoDIDualText>()->framePresent, 1);
             EXPECT_NE(i.as<uoDIDualText>()->frame, nullptr);
         }},
        {"23 before 4275", 23, 4274, none,
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDITaggedText>();
             EXPECT_EQ(r.a, 1u);
             EXPECT_EQ(r.b, 0u);
             EXPECT_EQ(r.ids, nullptr);
             EXPECT_EQ(r.text.text(), u"abc");
         }},
        {"23 no list flag", 23, 4374, [](DisplayItemForm& f) { f.word = 5; },
         [](const uoDisplayItem_c& i) {
             const auto& r = *i.as<uoDITaggedText>();
             EXPECT_EQ(r.b, 100u);
             EXPECT_EQ(r.a, 101u);
             EXPECT_EQ(r.ids, nullptr);
         }},
        {"23 empty list", 23, 4374, [](DisplayItemForm& f) { f.word = 0, f.count = 0; },
         [](const uoDisplayItem_c& i) {
             ASSERT_NE(i.as<uoDITaggedText>()->ids, nullptr);
             EXPECT_TRUE(i.as<uoDITaggedText>()->ids->empty());
         }},
        {"23 list", 23, 5000, [](DisplayItemForm& f) { f.word = 0, f.count = 3; },
         [](const uoDisplayItem_c& i) {
             EXPECT_EQ(*i.as<uoDITaggedText>()->ids, (std::vector<int32_t>{102, 103, 104}));
         }},
        {"28 defaults replaced", 28, 5000, none,
         [](const uoDisplayItem_c& i) {
             ExpectNear(i.as<uoDIFrame>()->v, V(2));
             EXPECT_EQ(i.as<uoDIFrame>()->a, 100);
         }},
        {"29", 29, 5000, none, [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDIPair>()->b, 101); }},
        {"30", 30, 5000, none, [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDIDirection>()->a, 100); }},
        {"100", 100, 5000, none, [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDIChord>()->a, 100); }},
        {"101", 101, 5000, none,
         [](const uoDisplayItem_c& i) { ExpectNear(i.as<uoDITriadMark>()->d, V(3)); }},
        {"2", 2, 5000, none, [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDITriad>()->b, 0); }},
        {"3", 3, 5000, none, [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDIArc>()->r1, 11.5); }},
        {"1", 1, 5000, none, [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDIPoint>()->b, 101); }},
        {"11", 11, 5000, none, [](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDIText>()->text.count, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayItemForm f = Item(c.kind);
        c.form(f);
        // As a temporary item and as its stored copy.
        Temp t(f, c.version);
        ASSERT_NE(t.item.payload, nullptr);
        c.check(t.item);
        One one(f, c.version);
        c.check(one.item());
        EXPECT_TRUE(one.item().equals(t.item));
    }
}

TEST(DisplayItem, CountsTheStreamCannotHoldEndAtEndOfFile)
{
    auto cause = [](const std::function<void(ArchiveWriter&)>& payload, unsigned version) {
        Bytes bytes = WithSentinel(payload);
        return ReadCause(bytes, version, [](CArchive& ar) {
            uoDisplayItemList list(50000);
            list.Serialize(ar);
        });
    };
    struct Case
    {
        const char* name;
        int32_t kind;
        std::function<void(ArchiveWriter&)> fields;
    };
    const Case cases[] = {
        {"5 huge", 5, [](ArchiveWriter& w) { w.i32(0x7FFFFFFF); }},
        {"5 negative", 5, [](ArchiveWriter& w) { w.i32(-1); }},
        {"6 huge", 6, [](ArchiveWriter& w) { w.i32(0).i32(0x10000000); }},
        {"31 huge", 31, [](ArchiveWriter& w) { w.i32(0x7FFFFFFF).f64(1); }},
        {"23 huge", 23, [](ArchiveWriter& w) { w.u32(0).u32(0).i32(0).i32(0x3FFFFFFF); }},
        {"23 negative", 23, [](ArchiveWriter& w) { w.u32(0).u32(0).i32(0).i32(-5); }},
        {"18 huge n", 18,
         [](ArchiveWriter& w) {
             double p[3] = {};
             docwriter::WriteVec3(w, p);
             w.u32(0).f64(0).u32(0).wideString(u"x").i16(1).u32(0xFFFFFFFF);
         }},
    };
    for (const Case& c : cases) {
        int got = cause(
            [&](ArchiveWriter& w) {
                w.count(1).i32(0).i32(c.kind);
                c.fields(w);
            },
            5000);
        EXPECT_EQ(got, CArchiveException::endOfFile) << c.name;
    }
    // A list count the stream cannot hold.
    EXPECT_EQ(cause([](ArchiveWriter& w) { w.count(1000); }, 5000), CArchiveException::endOfFile);
}

TEST(DisplayItem, EveryCutOfAListEndsAtEndOfFile)
{
    std::vector<DisplayItemForm> items;
    for (int32_t kind : docwriter::ReadDisplayKinds()) {
        DisplayItemForm f = Item(kind);
        f.word = kind == 23 ? 0 : 1;
        items.push_back(f);
    }
    for (unsigned version : {1000u, 5000u}) {
        Bytes bytes;
        {
            ArchiveWriter w;
            docwriter::WriteDisplayItemList(w, items, version);
            bytes = w.bytes();
        }
        ExpectEveryCutEndsAtEndOfFile(bytes, version, [](CArchive& ar) {
            uoDisplayItemList list(500);
            list.Serialize(ar);
        });
    }
}

TEST(DisplayItem, CopiesAndEquality)
{
    std::vector<DisplayItemForm> items;
    for (int32_t kind : docwriter::ReadDisplayKinds()) {
        DisplayItemForm f = Item(kind);
        f.word = kind == 23 ? 0 : 1;
        items.push_back(f);
    }
    std::unique_ptr<uoDisplayItemList> list = ReadList(items, 5000);
    std::unique_ptr<uoDisplayItemList> other = ReadList(items, 5000);
    gcXform_c shift = gcXformTranslation(gcVec3_c(0, 0, 1));
    for (auto *n = list->head(), *m = other->head(); n; n = n->next, m = m->next) {
        const uoDisplayItem_c& stored = *n->item();
        SCOPED_TRACE(stored.kind);
        std::unique_ptr<uoDisplayItem_c> copy(stored.clone());
        EXPECT_TRUE(copy->equals(stored));
        EXPECT_TRUE(m->item()->equals(stored));
        EXPECT_EQ(copy->storedSize(), stored.storedSize());
        EXPECT_NE(copy->payload, stored.payload);
        // A copy can be stored again, and a changed one differs.
        uoDisplayItemList again(50000);
        again.append(*copy);
        EXPECT_TRUE(again.head()->item()->equals(stored));
        copy->freeData();
        copy.reset(stored.clone()); // kind 23's list went to the stored copy
        copy->transform(shift);
        bool moves = stored.kind != 1 && stored.kind != 9 && stored.kind != 10 && stored.kind != 11
            && stored.kind != 12 && stored.kind != 14 && (stored.kind < 23 || stored.kind > 30);
        EXPECT_EQ(!copy->equals(stored), moves);
        copy->freeData();
    }
}

TEST(DisplayItem, TransformsFollowTheKind)
{
    gcXform_c xf = gcXformWithScale(gcXformTranslation(gcVec3_c(1, 0, 0)), 2.0);
    auto moved = [&](int k) { return gcVec3TransformPoint(V(k), xf); };
    auto turned = [&](int k) { return gcVec3RotateUnit(V(k), xf); };
    struct Case
    {
        int32_t kind;
        std::function<void(const uoDisplayItem_c&)> check;
    };
    const Case cases[] = {
        {2,
         [&](const uoDisplayItem_c& i) {
             ExpectNear(i.as<uoDITriad>()->p2, moved(2));
             ExpectNear(i.as<uoDITriad>()->d, turned(3));
         }},
        {3,
         [&](const uoDisplayItem_c& i) {
             ExpectNear(i.as<uoDIArc>()->d1, turned(4));
             EXPECT_EQ(i.as<uoDIArc>()->r0, 21.0);
         }},
        {4, [&](const uoDisplayItem_c& i) { ExpectNear(i.as<uoDISegment>()->p1, moved(1)); }},
        {5, [&](const uoDisplayItem_c& i) { ExpectNear(i.as<uoDIPolyline>()->points[1], moved(1)); }},
        {7,
         [&](const uoDisplayItem_c& i) {
             ExpectNear(i.as<uoDINote>()->p, moved(0));
             EXPECT_EQ(i.as<uoDINote>()->a, 21.0);
             EXPECT_EQ(i.as<uoDINote>()->b, 11.5);
         }},
        {10,
         [&](const uoDisplayItem_c& i) {
             EXPECT_EQ(i.as<uoDILabel>()->a, 21.0);
             EXPECT_EQ(i.as<uoDILabel>()->c, 11.5);
             EXPECT_EQ(i.as<uoDILabel>()->d, 25.0);
         }},
        {14, [&](const uoDisplayItem_c& i) { EXPECT_EQ(i.as<uoDILabel>()->a, 10.5); }},
        {13,
         [&](const uoDisplayItem_c& i) {
             ExpectNear(i.as<uoDIQuad>()->p3, moved(3));
             ExpectNear(i.as<uoDIQuad>()->d, turned(4));
         }},
        {18, [&](const uoDisplayItem_c& i) { ExpectNear(i.as<uoDIAnnotation>()->p, moved(0)); }},
        {28, [&](const uoDisplayItem_c& i) { ExpectNear(i.as<uoDIFrame>()->p, V(0)); }},
        {31,
         [&](const uoDisplayItem_c& i) {
             ExpectNear(i.as<uoDisplayPipeSpline_c>()->points[1], moved(1));
             ExpectNear(i.as<uoDisplayPipeSpline_c>()->directions[1], turned(3));
             EXPECT_EQ(i.as<uoDisplayPipeSpline_c>()->radius, 10.5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Temp t(Item(c.kind), 5000);
        EXPECT_EQ(t.item.transform(xf), 1);
        c.check(t.item);
    }
    uoDisplayItem_c bare;
    bare.init();
    EXPECT_EQ(bare.transform(xf), 1);
}

TEST(DisplayItem, LineFontRecordFromAnEntry)
{
    uiLFEntry entry(u"", uiLineFontSpec_c(3), 11, 4);
    uoDILineFont fromEmpty(entry);
    EXPECT_EQ(fromEmpty.name.text(), u"CONTINUOUS");
    EXPECT_EQ(fromEmpty.name.count, 11);
    EXPECT_EQ(fromEmpty.value, 11);
    EXPECT_EQ(fromEmpty.choice.index, 3);
    EXPECT_EQ(fromEmpty.flag, 4u);
    EXPECT_EQ(fromEmpty.slot, 0xFFFFFFFFu);
    fromEmpty.name.free();
    entry.name = u"HIDDEN";
    uoDILineFont named(entry, 2);
    EXPECT_EQ(named.name.text(), u"HIDDEN");
    EXPECT_EQ(named.slot, 2u);
    named.name.free();

    uoDILineFontSetting x, y;
    y.c = 1;
    y.choice.index = -9; // never decides
    EXPECT_TRUE(x < y);
    EXPECT_FALSE(y < x);
}
