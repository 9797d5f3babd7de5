// reader_test.cpp -- the document reader: result codes, versions and the
// warning, the configuration header, document types, damage, and the
// storage cache after every result.
#include <gtest/gtest.h>

#include <cstdlib>

#include <tallyreel/doccache.h>
#include <tallyreel/reader.h>

#include <docwriter/compress.h>
#include <docwriter/describe.h>
#include <docwriter/displistrecords.h>
#include <docwriter/document.h>

#include "testdoc.h"

using docwriter::Bytes;
using docwriter::DocumentLayout;

namespace {

const char* const kWarning = "Version in loader dlls need to be in synch";

DocumentLayout PartSpec(unsigned model = 5000, unsigned dl = 0)
{
    DocumentLayout layout;
    layout.modelVersion = model;
    layout.dlVersion = dl;
    layout.displayLists = docwriter::EmptyDisplayLists();
    return layout;
}

struct Outcome
{
    int result;
    std::unique_ptr<dlModel> model;
    std::unique_ptr<dlDocReader> reader;
};

Outcome Read(const std::string& path)
{
    Outcome o;
    o.reader = std::make_unique<dlDocReader>();
    dlModel* model = nullptr;
    o.result = o.reader->readDocument(suAnsiToWide(path), &model);
    o.model.reset(model);
    // After every result the document is gone from the cache.
    EXPECT_EQ(suDocStorageCache::lookup(suAnsiToWide(path)), nullptr) << path;
    return o;
}

} // namespace

TEST(Reader, ResultCodes)
{
    TempFolder folder;
    auto doc = [&](const std::string& name, const DocumentLayout& layout) {
        return folder.file(name, docwriter::BuildDocument(layout).build());
    };
    DocumentLayout noContents = PartSpec(5000, 4000);
    noContents.contents = false;
    struct Case
    {
        std::string path;
        int result;
        bool model; // an empty model flagged HasNoDisplayLists
    };
    const Case cases[] = {
        {doc("a.txt", PartSpec()), dlReadNotADocument, false},
        {folder.file("text.ilfprt", Bytes(700, 't')), dlReadCannotOpen, false},
        {folder.path() + "/missing.ilfprt", dlReadCannotOpen, false},
        {doc("old.ilfprt", PartSpec(5000, 628)), dlReadTooOld, false},
        {doc("older.ilfprt", PartSpec(628, 0)), dlReadTooOld, false}, // no display-list version: the model's
        {doc("a.ILFPRT", PartSpec()), dlReadDone, true},
        {doc("a.PRT", PartSpec()), dlReadDone, true},
        {doc("a.ilflfp", PartSpec()), dlReadDone, true},
        {doc("a.lfp", PartSpec()), dlReadDone, true},
        {doc("a.ilfasm", PartSpec()), dlReadDone, true},
        {doc("a.ilfdrw", PartSpec()), dlReadDone, true},
        {doc("b.ilfprt", noContents), dlReadDone, true},
        {doc("noversion.ilfprt", PartSpec(0, 0)), dlReadTooOld, false},
    };
    for (const Case& c : cases) {
        Outcome o = Read(c.path);
        EXPECT_EQ(o.result, c.result) << c.path;
        EXPECT_EQ(o.model != nullptr, c.model) << c.path;
        if (o.model) {
            EXPECT_EQ(o.model->HasNoDisplayLists, 1);
        }
    }
}

TEST(Reader, DocumentTypesPickTheLists)
{
    struct Case
    {
        const char* path;
        int type;
    };
    for (const char* p : {"x.ilfprt", "x.ILFPRT", "x.ilftpr", "x.PRT", "C:\\a\\b.prt"})
        EXPECT_TRUE(suIsDocumentType(suAnsiToWide(p), 0)) << p;
    for (const char* p : {"x.ilfasm", "x.ilftas", "x.Asm"})
        EXPECT_TRUE(suIsDocumentType(suAnsiToWide(p), 1)) << p;
    for (const char* p : {"x.ilfdrw", "x.ilftdr", "x.drw"})
        EXPECT_TRUE(suIsDocumentType(suAnsiToWide(p), 2)) << p;
    for (const char* p : {"x.ilflfp", "x.LFP"})
        EXPECT_TRUE(suIsDocumentType(suAnsiToWide(p), 3)) << p;
    EXPECT_FALSE(suIsDocumentType(u"x.ilfprt", 1));
    EXPECT_FALSE(suIsDocumentType(u"x.ilfprt", 4));
    EXPECT_FALSE(suIsDocumentType(u"prt", 0));
    EXPECT_TRUE(suCStringEqualsAnsi(u"abc", "abc"));
    EXPECT_FALSE(suCStringEqualsAnsi(u"abc", "ABC"));

    TempFolder folder;
    for (const char* name : {"p.ilflfp", "p.lfp", "p.PRT"}) {
        Outcome o = Read(folder.file(name, docwriter::BuildDocument(PartSpec()).build()));
        EXPECT_NE(o.reader->partLists, nullptr) << name;
        EXPECT_EQ(o.reader->assemblyLists, nullptr) << name;
    }
    Outcome a = Read(folder.file("a.asm", docwriter::BuildDocument(PartSpec()).build()));
    EXPECT_NE(a.reader->assemblyLists, nullptr);
    Outcome d = Read(folder.file("d.drw", docwriter::BuildDocument(PartSpec()).build()));
    EXPECT_EQ(d.reader->partLists, nullptr);
    EXPECT_EQ(d.reader->assemblyLists, nullptr);
}

TEST(Reader, NewerDocumentsWarnUnlessInRegressionMode)
{
    TempFolder folder;
    std::string v5000 = folder.file("a.ilfprt", docwriter::BuildDocument(PartSpec(5000)).build());
    std::string v5001 = folder.file("b.ilfprt", docwriter::BuildDocument(PartSpec(5001)).build());
    unsetenv("GLISTEN_REGRESSION_MODE");
    {
        LogCapture log;
        EXPECT_EQ(Read(v5000).result, dlReadDone);
        EXPECT_TRUE(log.lines().empty());
    }
    {
        LogCapture log;
        EXPECT_EQ(Read(v5001).result, dlReadDone);
        EXPECT_TRUE(log.contains(kWarning));
    }
    for (const char* mode : {"on", "ON", "oN"}) {
        setenv("GLISTEN_REGRESSION_MODE", mode, 1);
        LogCapture log;
        EXPECT_EQ(Read(v5001).result, dlReadDone);
        EXPECT_FALSE(log.contains(kWarning)) << mode;
    }
    setenv("GLISTEN_REGRESSION_MODE", "off", 1);
    {
        LogCapture log;
        Read(v5001);
        EXPECT_TRUE(log.contains(kWarning));
    }
    unsetenv("GLISTEN_REGRESSION_MODE");
}

TEST(Reader, ActiveConfigurationComesFromTheRightHeader)
{
    TempFolder folder;
    struct Case
    {
        unsigned version;
        std::vector<docwriter::ConfigEntry> entries;
        const char16_t* active;
    };
    const Case cases[] = {
        {2069, {{u"Default", 2}, {u"Second", 1}, {u"Third", 1}}, u"Second"},
        {2070, {{u"Default", 1}}, u"Default"},
        {3928, {{u"A", 2}, {u"B", 2}}, u""},
        {5000, {}, u""},
    };
    for (const Case& c : cases) {
        DocumentLayout layout = PartSpec(c.version);
        layout.configs = c.entries;
        Outcome o = Read(folder.file("c" + std::to_string(c.version) + ".ilfprt",
                                     docwriter::BuildDocument(layout).build()));
        EXPECT_EQ(o.result, dlReadDone);
        EXPECT_EQ(o.reader->activeConfigName, c.active) << c.version;
    }
    // A header stored under the other name is not read.
    DocumentLayout wrong = PartSpec(2070);
    docwriter::CompoundWriter w = docwriter::BuildDocument(wrong);
    docwriter::ArchiveWriter a;
    docwriter::WriteConfigHeaders(a, {{u"Old", 1}}, 2070);
    w.addStream("Contents/CMgrHdr", a.bytes());
    Outcome o = Read(folder.file("wrong.ilfprt", w.build()));
    EXPECT_EQ(o.reader->activeConfigName, u"");
}

TEST(Reader, DisplayListsInEveryFormAndDamage)
{
    TempFolder folder;
    // The stored forms of the lists, and damaged ones: every one ends in the
    // empty model.
    for (docwriter::StreamForm form : {docwriter::StreamForm::Plain, docwriter::StreamForm::Zlb,
                                       docwriter::StreamForm::Zip, docwriter::StreamForm::ZlbImplode}) {
        DocumentLayout layout = PartSpec();
        docwriter::DisplayListsForm lists;
        lists.bounds.radius = 4.5;
        lists.more = 0;
        layout.displayLists = docwriter::WriteDisplayLists(lists, 5000);
        layout.displayListsForm = form;
        Outcome o = Read(folder.file("f.ilfprt", docwriter::BuildDocument(layout).build()));
        EXPECT_EQ(o.result, dlReadDone);
        ASSERT_NE(o.reader->partLists, nullptr);
        EXPECT_EQ(o.reader->partLists->bounds.radius, 4.5);
    }
    DocumentLayout cut = PartSpec();
    cut.displayLists = Bytes{1, 0};
    Outcome o = Read(folder.file("cut.ilfprt", docwriter::BuildDocument(cut).build()));
    EXPECT_EQ(o.result, dlReadDone);
    EXPECT_NE(o.model, nullptr);

    // A damaged container gives 4; a damaged "DisplayLists" chain, no lists.
    DocumentLayout big = PartSpec();
    big.displayLists = docwriter::SamplePlain(10000, 1);
    for (docwriter::Damage kind : {docwriter::Damage::FatCycle, docwriter::Damage::SizeBeyondChain,
                                   docwriter::Damage::OutOfRangeSector}) {
        docwriter::CompoundWriter w = docwriter::BuildDocument(big);
        w.damage({kind, "Contents/DisplayLists", 0});
        Outcome d = Read(folder.file("d.ilfprt", w.build()));
        EXPECT_EQ(d.result, dlReadDone);
        EXPECT_EQ(d.reader->partLists, nullptr);
        if (kind != docwriter::Damage::SizeBeyondChain) { // the same damage to the directory
            docwriter::CompoundWriter c = docwriter::BuildDocument(big);
            c.damage({kind, "", 0});
            EXPECT_EQ(Read(folder.file("c.ilfprt", c.build())).result, dlReadCannotOpen);
        }
    }
}

TEST(Reader, EveryCutOfADocumentEndsInAResult)
{
    TempFolder folder;
    DocumentLayout layout = PartSpec(4000, 3000);
    layout.configs = std::vector<docwriter::ConfigEntry>{{u"Default", 1}};
    layout.displayListsForm = docwriter::StreamForm::Zlb;
    Bytes all = docwriter::BuildDocument(layout).build();
    for (size_t n = 0; n < all.size(); n += 61) {
        std::string path = folder.file("cut.ilfprt", Bytes(all.begin(), all.begin() + n));
        Outcome o = Read(path);
        EXPECT_TRUE(o.result == dlReadCannotOpen || o.result == dlReadDone || o.result == dlReadTooOld)
            << n << " " << o.result;
    }
}

TEST(Reader, ReadModelFileHandsBackTheModel)
{
    TempFolder folder;
    std::string path = folder.file("m.ilfprt", docwriter::BuildDocument(PartSpec(3870)).build());
    std::unique_ptr<dlModel> model(dlReadModelFile(suAnsiToWide(path)));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->HasNoDisplayLists, 1);
    EXPECT_EQ(dlReadModelFile(suAnsiToWide(folder.path() + "/none.ilfprt")), nullptr);
    EXPECT_EQ(suDocStorageCache::size(), 0u);
}

TEST(Reader, ReadsADescribedDocument)
{
    const char* description = R"(# a part with two configurations and block-compressed lists
model 3000
dl 900
aux
storage ThirdPtyStore
stream Contents/CMgrHdr2
  record configs Main:2 "Chosen one:1"
end
stream Contents/DisplayLists zlb
  i32 1
  fill 100 0
end
)";
    TempFolder folder;
    std::string path = folder.path() + "/described.ilfprt";
    ASSERT_TRUE(docwriter::Describe(description).write(path));
    Outcome o = Read(path);
    EXPECT_EQ(o.result, dlReadDone);
    EXPECT_EQ(o.reader->activeConfigName, u"Chosen one");
    ASSERT_NE(o.reader->partLists, nullptr);
    EXPECT_EQ(o.reader->partLists->bounds.radius, 0.0); // read from the zeros
    EXPECT_THROW(docwriter::Describe("stream X\n  u8 1\n"), std::runtime_error); // no "end"
    EXPECT_THROW(docwriter::Describe("damage melt\n"), std::runtime_error);
}
