// oleitems_test.cpp -- the OLE items: the item fields of every version, the
// list in "OleItems", the container and its failure path.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <tallyreel/doccache.h>
#include <tallyreel/oleitems.h>
#include <tallyreel/reader.h>

#include <docwriter/archive.h>
#include <docwriter/document.h>
#include <docwriter/olerecords.h>

#include "testdoc.h"
#include "testobj.h"

using docwriter::Bytes;
using docwriter::OleItemForm;

namespace {

constexpr int32_t kAllFlags = 0x4000 | 0x2000 | 0x1000 | 0x0200 | 0x0100 | 0x0001;

// One item written at the version and read back inside a container.
struct ReadItem
{
    ReadItem(const OleItemForm& form, unsigned version, uint32_t recordFlags = 0, unsigned writtenAt = 0)
        : stream(WithSentinel([&](docwriter::ArchiveWriter& w) {
                     docwriter::WriteOleItem(w, form, writtenAt ? writtenAt : version);
                 }),
                 version)
    {
        stream.registration.flags = recordFlags;
        stream.ar.m_pDocument = &container;
        item = dynamic_cast<CRectItem*>(stream.ar.ReadObject(nullptr));
        stream.expectSentinelAndEnd();
    }
    COleDocument container;
    VersionedStream stream;
    CRectItem* item = nullptr;
};

std::string ModelText(const dlModel* m)
{
    if (!m)
        return "none";
    return "noLists " + std::to_string(m->HasNoDisplayLists) + " version "
        + std::to_string(m->DocumentVersion) + " recent " + std::to_string(m->IsRecentVersion) + " instances "
        + std::to_string(m->InstanceCount) + " lights " + std::to_string(m->LightCount);
}

} // namespace

TEST(OleItems, ItemFieldsFollowTheVersion)
{
    struct Row
    {
        unsigned version;
        uint32_t recordFlags;
        bool data;          // anything after the client part
        bool thirdKept;     // else (-1, -1, 0)
        bool second;        // from 814
        bool doubles;       // from 1037, landing swapped
        bool family;        // from 1702
        bool text;          // from 2580
        bool value11;       // from 2756
        int32_t flagsAfter; // 0x4000 always cleared; 0x3100 up to 1008
    };
    const Row rows[] = {
        {738, 0, false, false, false, false, false, false, false, kAllFlags},
        {739, 0, true, false, false, false, false, false, false, 0x0201},
        {813, 0, true, false, false, false, false, false, false, 0x0201},
        {814, 0, true, false, true, false, false, false, false, 0x0201},
        {1008, 0, true, false, true, false, false, false, false, 0x0201},
        {1009, 0, true, false, true, false, false, false, false, 0x3301},
        {1036, 0, true, false, true, false, false, false, false, 0x3301},
        {1037, 0, true, true, true, true, false, false, false, 0x3301},
        {1701, 0, true, true, true, true, false, false, false, 0x3301},
        {1702, 0, true, true, true, true, true, false, false, 0x3301},
        {2579, 0, true, true, true, true, true, false, false, 0x3301},
        {2580, 0, true, true, true, true, true, true, false, 0x3301},
        {2755, 0, true, true, true, true, true, true, false, 0x3301},
        {2756, 0, true, true, true, true, true, true, true, 0x3301},
        {5000, 0, true, true, true, true, true, true, true, 0x3301},
        // The record's flag reads every field whatever the version and
        // clears neither 0x3100 nor 0x200 (with the flag clear, versions
        // below 716 read no item data, so bit 0x200 is never seen there).
        {715, 1, true, true, true, true, true, true, true, 0x3301},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("version " + std::to_string(row.version) + " flags " + std::to_string(row.recordFlags));
        OleItemForm form;
        form.flags = kAllFlags;
        form.itemNumber = 7;
        form.drawAspect = 4;
        // The flagged record reads every field but the trailing bytes (3871).
        ReadItem r(form, row.version, row.recordFlags, row.recordFlags ? 3870 : 0);
        ASSERT_NE(r.item, nullptr);
        const CRectItem& item = *r.item;
        EXPECT_EQ(item.itemNumber, 7u);
        EXPECT_EQ(item.drawAspect, 4);
        EXPECT_EQ(item.GetDocument(), &r.container);
        ASSERT_EQ(r.container.items().size(), 1u);
        if (!row.data) {
            EXPECT_EQ(item.itemFlags, 0);
            EXPECT_EQ(item.GetLinkUpdateOptions(), OLEUPDATE_ALWAYS);
            EXPECT_EQ(item.familyTable, nullptr);
            continue;
        }
        ExpectNear(item.firstCorner, gcVec3_c(1, 2, 3));
        ExpectNear(item.secondCorner, gcVec3_c(4, 5, 6));
        ExpectNear(item.thirdPoint, row.thirdKept ? gcVec3_c(7, 8, 9) : gcVec3_c(-1, -1, 0));
        EXPECT_EQ(item.firstValue, 11);
        EXPECT_EQ(item.itemFlags, row.flagsAfter);
        EXPECT_EQ(item.GetLinkUpdateOptions(), OLEUPDATE_ONCALL);
        EXPECT_EQ(item.secondValue, row.second ? 12 : 0);
        EXPECT_EQ(item.firstDouble, row.doubles ? 0.5 : 0.0);
        EXPECT_EQ(item.secondDouble, row.doubles ? 0.25 : 0.0);
        ASSERT_EQ(item.familyTable != nullptr, row.family);
        if (row.family) {
            EXPECT_EQ(item.familyTable->values[3], 24u);
        }
        EXPECT_EQ(item.text, row.text ? u"Item" : u"");
        EXPECT_EQ(item.value11, row.value11 ? 31u : 0u);
    }
}

TEST(OleItems, TrailingBytesFromVersion3871)
{
    OleItemForm form;
    form.trailing = Bytes(10, 0xAB);
    {
        SCOPED_TRACE("3871: ten bytes skipped after the uint32 of item 11");
        ReadItem r(form, 3871);
        EXPECT_EQ(r.item->value11, 31u);
        EXPECT_EQ(r.item->skippedBytes, 10u);
    }
    {
        SCOPED_TRACE("3870: no size");
        ReadItem r(form, 3870);
        EXPECT_EQ(r.item->skippedBytes, 0u);
    }
    // A size beyond the stream is the end of file before anything is allocated.
    Bytes huge = WithSentinel([&](docwriter::ArchiveWriter& w) {
        OleItemForm f;
        docwriter::WriteOleItem(w, f, 5000);
    });
    huge[huge.size() - 8] = 0xFF, huge[huge.size() - 7] = 0xFF, huge[huge.size() - 6] = 0xFF;
    COleDocument container;
    EXPECT_EQ(ReadCause(huge, 5000,
                        [&](CArchive& ar) {
                            ar.m_pDocument = &container;
                            ar.ReadObject(nullptr);
                        }),
              CArchiveException::endOfFile);
}

TEST(OleItems, ItemsRefuseBadDataAndLifeOutsideAContainer)
{
    auto read = [](const Bytes& bytes, unsigned version, COleDocument* container) {
        return ReadCause(bytes, version, [&](CArchive& ar) {
            ar.m_pDocument = container;
            ar.ReadObject(nullptr);
        });
    };
    // Every item class reads only inside a container (as the display lists'
    // objects of any class might try): bad class.
    for (const char* cls : {"CBaseRectItem", "CRectItem", "CEditBomItem", "CVisioItem", "CWordRectItem"}) {
        SCOPED_TRACE(cls);
        OleItemForm form;
        form.className = cls;
        Bytes bytes =
            WithSentinel([&](docwriter::ArchiveWriter& w) { docwriter::WriteOleItem(w, form, 5000); });
        EXPECT_EQ(read(bytes, 5000, nullptr), CArchiveException::badClass);
        COleDocument container;
        EXPECT_EQ(read(bytes, 5000, &container), 0);
        EXPECT_EQ(container.items().size(), 0u) << "the item left the container when it went";
    }
    // The client part and the marker.
    struct Bad
    {
        const char* what;
        OleItemForm form;
    };
    Bad bad[] = {{"marker", {}}, {"item number 0", {}}, {"draw aspect 3", {}}};
    bad[0].form.marker = 0x5501;
    bad[1].form.itemNumber = 0;
    bad[2].form.drawAspect = 3;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        Bytes bytes =
            WithSentinel([&](docwriter::ArchiveWriter& w) { docwriter::WriteOleItem(w, b.form, 5000); });
        COleDocument container;
        EXPECT_EQ(read(bytes, 5000, &container), CArchiveException::genericException);
    }
    // Two items of one number in one container.
    Bytes twice = WithSentinel([&](docwriter::ArchiveWriter& w) {
        docwriter::WriteOleItem(w, {}, 5000);
        docwriter::WriteOleItem(w, {}, 5000);
    });
    COleDocument container;
    EXPECT_EQ(ReadCause(twice, 5000,
                        [&](CArchive& ar) {
                            ar.m_pDocument = &container;
                            ar.ReadObject(nullptr);
                            ar.ReadObject(nullptr);
                        }),
              CArchiveException::genericException);
    // Cuts end in end of file; an unknown class is bad class.
    Bytes one = WithSentinel([&](docwriter::ArchiveWriter& w) { docwriter::WriteOleItem(w, {}, 5000); });
    ExpectEveryCutEndsAtEndOfFile(one, 5000, [&](CArchive& ar) {
        COleDocument c;
        ar.m_pDocument = &c;
        ar.ReadObject(nullptr);
    });
    COleDocument other;
    EXPECT_EQ(read(WithUnknownFirstClass(one), 5000, &other), CArchiveException::badClass);
}

TEST(OleItems, ContainerAndItemsLetGoOfEachOtherInEitherOrder)
{
    Bytes bytes = WithSentinel([&](docwriter::ArchiveWriter& w) {
        OleItemForm a, b;
        b.itemNumber = 2;
        b.className = "CVisioItem";
        docwriter::WriteOleItem(w, a, 5000);
        docwriter::WriteOleItem(w, b, 5000);
    });
    // The items' table goes first: the container is left empty.
    auto container = std::make_unique<COleDocument>();
    {
        VersionedStream s(bytes, 5000);
        s.ar.m_pDocument = container.get();
        s.ar.ReadObject(nullptr);
        s.ar.ReadObject(nullptr);
        EXPECT_EQ(container->items().size(), 2u);
        EXPECT_NE(container->findItem(2), nullptr);
    }
    EXPECT_TRUE(container->items().empty());
    // The container goes first: the items are left without one.
    VersionedStream s(bytes, 5000);
    s.ar.m_pDocument = container.get();
    auto* first = dynamic_cast<CDocItem*>(s.ar.ReadObject(nullptr));
    container.reset();
    s.ar.m_pDocument = nullptr;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDocument(), nullptr);
}

TEST(OleItems, ListInTheDocument)
{
    TempFolder folder;
    auto document = [&](const std::string& name, std::optional<Bytes> oleItems, unsigned model = 5000,
                        unsigned dl = 0) {
        docwriter::DocumentLayout layout;
        layout.modelVersion = model;
        layout.dlVersion = dl;
        layout.displayLists = docwriter::EmptyDisplayLists();
        docwriter::CompoundWriter w = docwriter::BuildDocument(layout);
        if (oleItems)
            w.addStream("Contents/OleItems", *oleItems);
        return folder.file(name, w.build());
    };
    auto readItems = [](const std::string& path) {
        std::unique_ptr<ILDLOleDocumentContainer> c(dlReadOleItems(suAnsiToWide(path)));
        suDocStorageCache::remove(suAnsiToWide(path));
        return c;
    };

    // n = 0: an empty container holding the root storage.
    {
        auto c = readItems(document("empty.ilfprt", docwriter::OleItemsStream({}, 5000)));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->items().empty());
        EXPECT_NE(c->rootStorage(), nullptr);
        EXPECT_TRUE(c->compoundFile());
        EXPECT_FALSE(c->IsModified());
        c->SetModifiedFlag();
        EXPECT_TRUE(c->IsModified());
    }
    // No "OleItems", a negative count, items of every class.
    EXPECT_EQ(readItems(document("none.ilfprt", std::nullopt)), nullptr);
    {
        docwriter::ArchiveWriter negative;
        negative.i32(-3);
        auto c = readItems(document("negative.ilfprt", negative.bytes()));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->items().empty());
    }
    {
        std::vector<OleItemForm> forms(4);
        const char* classes[] = {"CRectItem", "CEditBomItem", "CVisioItem", "CWordRectItem"};
        for (size_t i = 0; i < forms.size(); i++)
            forms[i].className = classes[i], forms[i].itemNumber = uint32_t(i + 1);
        auto c = readItems(document("four.ilfprt", docwriter::OleItemsStream(forms, 5000)));
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->items().size(), 4u);
        EXPECT_EQ(c->items()[1]->GetRuntimeClass(), &CEditBomItem::classCEditBomItem);
        EXPECT_EQ(dynamic_cast<CRectItem*>(c->findItem(4))->text, u"Item");
    }

    // The version is the model version, or the display-list version when
    // that is 0: items written at 738 read only under 738 (under 5000 the
    // reader would look for their marker).
    struct Versions
    {
        unsigned model, dl;
        bool reads;
    };
    for (const Versions& v :
         {Versions{738, 5000, true}, Versions{0, 738, true}, Versions{5000, 738, false}}) {
        SCOPED_TRACE(std::to_string(v.model) + "/" + std::to_string(v.dl));
        std::string path =
            document("v.ilfprt", docwriter::OleItemsStream(std::vector<OleItemForm>(1), 738), v.model, v.dl);
        EXPECT_EQ(readItems(path) != nullptr, v.reads);
    }
}

TEST(OleItems, BadItemDropsTheContainerAndTheReadGoesOn)
{
    TempFolder folder;
    std::vector<OleItemForm> forms(2);
    forms[1].itemNumber = 2;
    forms[1].marker = 0x1234;
    docwriter::DocumentLayout layout;
    layout.configs = std::vector<docwriter::ConfigEntry>{{u"Default", 1}};
    layout.displayLists = docwriter::EmptyDisplayLists();
    std::string plain = folder.file("plain.ilfprt", docwriter::BuildDocument(layout).build());
    docwriter::CompoundWriter badWriter = docwriter::BuildDocument(layout);
    badWriter.addStream("Contents/OleItems", docwriter::OleItemsStream(forms, 5000));
    std::string bad = folder.file("bad.ilfprt", badWriter.build());
    forms[1].marker = 0x5500;
    docwriter::CompoundWriter goodWriter = docwriter::BuildDocument(layout);
    goodWriter.addStream("Contents/OleItems", docwriter::OleItemsStream(forms, 5000));
    std::string good = folder.file("good.ilfprt", goodWriter.build());

    auto read = [](const std::string& path, dlDocReader& reader) {
        dlModel* model = nullptr;
        EXPECT_EQ(reader.readDocument(suAnsiToWide(path), &model), dlReadDone);
        std::unique_ptr<dlModel> owned(model);
        return ModelText(owned.get());
    };
    LogCapture log;
    dlDocReader withoutItems, withBadItems, withItems;
    std::string expected = read(plain, withoutItems);
    EXPECT_EQ(read(bad, withBadItems), expected);
    EXPECT_EQ(withBadItems.oleContainer, nullptr);
    EXPECT_EQ(read(good, withItems), expected);
    ASSERT_NE(withItems.oleContainer, nullptr);
    EXPECT_EQ(withItems.oleContainer->items().size(), 2u);
    EXPECT_TRUE(log.lines().empty());

    // The container names itself the document of its storage's archives,
    // and only while it lives.
    CString path = suAnsiToWide(good);
    std::unique_ptr<ILDLOleDocumentContainer> c(dlReadOleItems(path));
    std::shared_ptr<suDocStorage_c> storage = suDocStorageCache::lookup(path);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->document(), c.get());
    c.reset();
    EXPECT_EQ(storage->document(), nullptr);
    EXPECT_EQ(dlReadOleItems(suAnsiToWide(bad)), nullptr);
    EXPECT_EQ(suDocStorageCache::lookup(suAnsiToWide(bad))->document(), nullptr);
    suDocStorageCache::closeAll();
}

// Item 10h of "DisplayLists" reads an object of any registered class: an
// item there joins the document's container, and without one it is bad
// class, which ends the lists without harm.
TEST(OleItems, ItemsInTheDisplayListsNeedTheContainer)
{
    auto displayLists = [] {
        docwriter::ArchiveWriter w;
        w.i32(1).i32(1);             // present, one record
        for (int i = 0; i < 10; i++) // bounds
            w.f64(0);
        w.f64(0);                    // from 4043
        w.nullObject().nullObject(); // model environment, line fonts
        auto xform = [&] { w.u8(0).f64(0).f64(0).f64(0).f64(1).u8(0); };
        xform();  // from 3229
        w.i32(0); // the record
        xform();
        xform();
        w.wideString(u"View");
        w.i32(0).i32(3).i32(1);
        docwriter::OleItemForm item;
        item.itemNumber = 9;
        docwriter::WriteOleItem(w, item, 5000); // 10h
        w.count(0);                             // 10i: an empty display item list
        w.i32(0);                               // no more
        return w.bytes();
    }();
    TempFolder folder;
    for (bool withContainer : {false, true}) {
        SCOPED_TRACE(withContainer ? "with container" : "without");
        docwriter::DocumentLayout layout;
        layout.displayLists = displayLists;
        docwriter::CompoundWriter w = docwriter::BuildDocument(layout);
        if (withContainer)
            w.addStream("Contents/OleItems", docwriter::OleItemsStream(std::vector<OleItemForm>(1), 5000));
        std::string path = folder.file("lists.ilfprt", w.build());
        dlDocReader reader;
        dlModel* model = nullptr;
        EXPECT_EQ(reader.readDocument(suAnsiToWide(path), &model), dlReadDone);
        delete model;
        if (withContainer) {
            ASSERT_NE(reader.oleContainer, nullptr);
            EXPECT_EQ(reader.oleContainer->items().size(), 2u);
            EXPECT_NE(reader.oleContainer->findItem(9), nullptr);
        } else {
            EXPECT_EQ(reader.oleContainer, nullptr);
        }
    }
}
