// compound_test.cpp -- the compound-file reader on writer documents: both
// sector sizes, the mini stream, the DIFAT, names, damage and cuts.
#include <gtest/gtest.h>

#include <tallyreel/compound.h>

#include <docwriter/compound.h>
#include <docwriter/compress.h>

#include "testdoc.h"

using docwriter::Bytes;
using docwriter::CompoundWriter;
using docwriter::Damage;

namespace {

Bytes ReadAll(cfbStorage& storage, const CString& name, HRESULT* hr = nullptr)
{
    std::shared_ptr<cfbStream> s;
    HRESULT r = storage.openStream(name, false, s);
    if (hr)
        *hr = r;
    if (r != S_OK)
        return {};
    Bytes out(static_cast<size_t>(s->size()));
    size_t got = 0;
    EXPECT_EQ(s->read(0, out.data(), out.size(), &got), S_OK);
    EXPECT_EQ(got, out.size());
    return out;
}

// A document with a storage, small (mini) and big streams.
CompoundWriter Sample(uint32_t sectorSize)
{
    CompoundWriter w;
    w.setSectorSize(sectorSize);
    w.addStream("Small", docwriter::SamplePlain(100, 1));
    w.addStream("Contents/Big", docwriter::SamplePlain(70000, 2));
    w.addStream("Contents/Edge", docwriter::SamplePlain(4096, 3));
    w.addStream("Contents/Empty", {});
    w.addStream("Contents/Tiny", docwriter::SamplePlain(4095, 4));
    w.addStream("Contents/Mini", docwriter::SamplePlain(300, 5));
    return w;
}

void ExpectSampleReads(cfbStorage& root)
{
    EXPECT_EQ(ReadAll(root, u"Small"), docwriter::SamplePlain(100, 1));
    std::shared_ptr<cfbStorage> contents;
    ASSERT_EQ(root.openStorage(u"contents", contents), S_OK); // names are case-blind
    EXPECT_EQ(ReadAll(*contents, u"BIG"), docwriter::SamplePlain(70000, 2));
    EXPECT_EQ(ReadAll(*contents, u"Edge"), docwriter::SamplePlain(4096, 3));
    EXPECT_EQ(ReadAll(*contents, u"Empty"), Bytes{});
    EXPECT_EQ(ReadAll(*contents, u"Tiny"), docwriter::SamplePlain(4095, 4));
}

} // namespace

TEST(Compound, ReadsWriterDocumentsOfBothSectorSizes)
{
    for (uint32_t ss : {512u, 4096u}) {
        std::shared_ptr<cfbStorage> root;
        Bytes bytes = Sample(ss).build();
        ASSERT_EQ(cfbStorage::openBytes(bytes.data(), bytes.size(), root), S_OK) << ss;
        ExpectSampleReads(*root);
        // Elements come in the file's order: shorter names first.
        std::vector<cfbElementInfo> e = root->elements();
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0].name, u"Small");
        EXPECT_EQ(e[1].name, u"Contents");
        EXPECT_EQ(e[1].type, STGTY_STORAGE);
    }
}

TEST(Compound, ReadsThroughTheDifat)
{
    CompoundWriter w = Sample(512);
    w.setMinimumFatSectors(300); // more than 109 FAT sectors: two DIFAT sectors
    Bytes bytes = w.build();
    std::shared_ptr<cfbStorage> root;
    ASSERT_EQ(cfbStorage::openBytes(bytes.data(), bytes.size(), root), S_OK);
    ExpectSampleReads(*root);
}

TEST(Compound, FilesByPath)
{
    TempFolder folder;
    std::string doc = folder.file("a.ilfprt", Sample(512).build());
    std::string text = folder.file("b.ilfprt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    EXPECT_EQ(cfbStorage::isStorageFile(doc), S_OK);
    EXPECT_EQ(cfbStorage::isStorageFile(text), S_FALSE);
    EXPECT_EQ(cfbStorage::isStorageFile(folder.path() + "/missing"), STG_E_FILENOTFOUND);
    std::shared_ptr<cfbStorage> root;
    EXPECT_EQ(cfbStorage::openFile(folder.path() + "/missing", false, root), STG_E_FILENOTFOUND);
    EXPECT_NE(cfbStorage::openFile(text, false, root), S_OK);
    ASSERT_EQ(cfbStorage::openFile(doc, false, root), S_OK);
    ExpectSampleReads(*root);
    std::shared_ptr<cfbStream> s;
    EXPECT_EQ(root->createStream(u"New", s), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->openStream(u"Small", true, s), STG_E_ACCESSDENIED);
}

TEST(Compound, WritableStoragesChangeOnlyMemory)
{
    TempFolder folder;
    Bytes original = Sample(512).build();
    std::string doc = folder.file("a.ilfprt", original);
    std::shared_ptr<cfbStorage> root;
    ASSERT_EQ(cfbStorage::openFile(doc, true, root), S_OK);
    std::shared_ptr<cfbStream> s;
    ASSERT_EQ(root->createStream(u"Added", s), S_OK);
    ASSERT_EQ(s->write(0, "abc", 3), S_OK);
    EXPECT_EQ(ReadAll(*root, u"added"), (Bytes{'a', 'b', 'c'}));
    ASSERT_EQ(root->openStream(u"Small", true, s), S_OK);
    ASSERT_EQ(s->write(0, "X", 1), S_OK);
    EXPECT_EQ(ReadAll(*root, u"Small")[0], 'X');
    root.reset();
    EXPECT_EQ(ReadFileBytes(doc), original);

    auto temp = cfbStorage::createTemporary();
    EXPECT_TRUE(temp->elements().empty());
    ASSERT_EQ(temp->createStream(u"S", s), S_OK);
    EXPECT_EQ(temp->elements().size(), 1u);
}

TEST(Compound, DamageFailsWhatIsDamaged)
{
    struct Case
    {
        Damage kind;
        const char* target;
        bool containerOpens;
        const char* brokenStream; // under Contents, when the container opens
    };
    const Case cases[] = {
        {Damage::FatCycle, "", false, nullptr},
        {Damage::FatCycle, "Contents/Big", true, "Big"},
        {Damage::FatCycle, "Contents/Mini", true, "Mini"},
        {Damage::DifatLoop, "", false, nullptr},
        {Damage::OutOfRangeSector, "", false, nullptr},
        {Damage::OutOfRangeSector, "Contents/Big", true, "Big"},
        {Damage::OutOfRangeSector, "Contents/Mini", true, "Mini"},
        {Damage::DirectoryCycle, "", false, nullptr},
        {Damage::SizeBeyondChain, "Contents/Big", true, "Big"},
        {Damage::SizeBeyondChain, "Contents/Mini", true, "Mini"},
        {Damage::BadSectorShift, "", false, nullptr},
    };
    for (const Case& c : cases) {
        CompoundWriter w = Sample(512);
        w.damage({c.kind, c.target, 0});
        Bytes bytes = w.build();
        std::shared_ptr<cfbStorage> root;
        HRESULT hr = cfbStorage::openBytes(bytes.data(), bytes.size(), root);
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.target);
        if (!c.containerOpens) {
            EXPECT_NE(hr, S_OK);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        std::shared_ptr<cfbStorage> contents;
        ASSERT_EQ(root->openStorage(u"Contents", contents), S_OK);
        HRESULT sr;
        ReadAll(*contents, suAnsiToWide(c.brokenStream), &sr);
        EXPECT_EQ(sr, STG_E_DOCFILECORRUPT);
        EXPECT_EQ(ReadAll(*root, u"Small"), docwriter::SamplePlain(100, 1));
    }
}

TEST(Compound, EveryCutOpensCleanlyOrFails)
{
    CompoundWriter w;
    w.addStream("A", docwriter::SamplePlain(200, 5));
    w.addStream("S/B", docwriter::SamplePlain(5000, 6));
    Bytes all = w.build();
    for (size_t n = 0; n <= all.size(); n += (n < 600 ? 1 : 7)) {
        std::shared_ptr<cfbStorage> root;
        if (cfbStorage::openBytes(all.data(), n, root) != S_OK)
            continue;
        // Whatever opens reads exactly its content.
        HRESULT hr;
        Bytes a = ReadAll(*root, u"A", &hr);
        if (hr == S_OK) {
            EXPECT_EQ(a, docwriter::SamplePlain(200, 5)) << n;
        }
        std::shared_ptr<cfbStorage> s;
        if (root->openStorage(u"S", s) == S_OK) {
            Bytes b = ReadAll(*s, u"B", &hr);
            if (hr == S_OK) {
                EXPECT_EQ(b, docwriter::SamplePlain(5000, 6)) << n;
            }
        }
    }
}
