// doccache_test.cpp -- the cache of open documents: one storage per path,
// modes, files that are no documents, shared handles, the "eModel" check.
#include <gtest/gtest.h>

#include <tallyreel/doccache.h>

#include <docwriter/document.h>

#include "testdoc.h"

using docwriter::Bytes;

namespace {

struct Documents
{
    TempFolder folder;
    CString plain, upper, text, missing, withModel, emptyModel;
    Documents()
    {
        docwriter::DocumentLayout layout;
        auto doc = [&](const std::string& name, const docwriter::CompoundWriter& w) {
            return suAnsiToWide(folder.file(name, w.build()));
        };
        plain = doc("a.ilfprt", docwriter::BuildDocument(layout));
        upper = doc("A.ilfprt", docwriter::BuildDocument(layout));
        text = suAnsiToWide(folder.file("t.ilfprt", Bytes(600, 't')));
        missing = suAnsiToWide(folder.path() + "/missing.ilfprt");
        docwriter::CompoundWriter w = docwriter::BuildDocument(layout);
        w.addStream("Contents/eModel", Bytes{1, 2, 3});
        withModel = doc("m.ilfprt", w);
        docwriter::CompoundWriter e = docwriter::BuildDocument(layout);
        e.addStream("Contents/eModel", Bytes{});
        emptyModel = doc("e.ilfprt", e);
    }
    ~Documents() { suDocStorageCache::closeAll(); }
};

} // namespace

TEST(DocCache, OneStoragePerPathAndTheFirstModeStays)
{
    Documents d;
    auto first = suDocStorageCache::open(d.plain, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(suDocStorageCache::open(d.plain, true), first); // read-only stays
    EXPECT_EQ(suDocStorageCache::find(d.plain), first);
    // Names that differ in case are two files.
    auto other = suDocStorageCache::open(d.upper, false);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(suDocStorageCache::size(), 2u);

    // After remove the path opens anew; a holder keeps the old storage open.
    EXPECT_EQ(suDocStorageCache::remove(d.plain), 1);
    EXPECT_EQ(suDocStorageCache::remove(d.plain), 0);
    EXPECT_EQ(suDocStorageCache::find(d.plain), nullptr);
    EXPECT_NE(first->rootStorage(), nullptr);
    EXPECT_TRUE(first->openStream(0, u"Contents", 0, 0));
    auto again = suDocStorageCache::open(d.plain, false);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
}

TEST(DocCache, FilesThatAreNoDocuments)
{
    Documents d;
    // A text file: null, and an entry that is not open; a later open replaces it.
    EXPECT_EQ(suDocStorageCache::open(d.text, false), nullptr);
    auto notOpen = suDocStorageCache::find(d.text);
    ASSERT_NE(notOpen, nullptr);
    EXPECT_EQ(notOpen->rootStorage(), nullptr);
    EXPECT_EQ(suDocStorageCache::open(d.text, false), nullptr);
    EXPECT_NE(suDocStorageCache::find(d.text), notOpen);
    EXPECT_EQ(suDocStorageCache::open(u"", false), nullptr);
    // A missing file: null and no entry read-only; an empty storage writable.
    EXPECT_EQ(suDocStorageCache::open(d.missing, false), nullptr);
    EXPECT_EQ(suDocStorageCache::find(d.missing), nullptr);
    auto made = suDocStorageCache::open(d.missing, true);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->rootStorage(), nullptr);
}

TEST(DocCache, EModelStream)
{
    Documents d;
    // Never opened through the cache: false, and still not cached.
    EXPECT_FALSE(suDocStorageCache::hasEModelStream(d.withModel));
    EXPECT_EQ(suDocStorageCache::find(d.withModel), nullptr);
    auto storage = suDocStorageCache::open(d.withModel, false);
    ASSERT_NE(storage, nullptr);
    EXPECT_TRUE(suDocStorageCache::hasEModelStream(d.withModel));
    // "Contents" stays current, the stream is closed.
    EXPECT_NE(storage->subStorage(), nullptr);
    EXPECT_THROW(storage->archive(), CArchiveException);

    ASSERT_NE(suDocStorageCache::open(d.emptyModel, false), nullptr);
    EXPECT_FALSE(suDocStorageCache::hasEModelStream(d.emptyModel));
    ASSERT_NE(suDocStorageCache::open(d.plain, false), nullptr);
    EXPECT_FALSE(suDocStorageCache::hasEModelStream(d.plain)); // no "eModel"
    suDocStorageCache::open(d.text, false);
    EXPECT_FALSE(suDocStorageCache::hasEModelStream(d.text)); // not open
}

TEST(DocCache, CloseAllFreesEveryStorageOnce)
{
    Documents d;
    std::weak_ptr<suDocStorage_c> a = suDocStorageCache::open(d.plain, false);
    std::weak_ptr<suDocStorage_c> b = suDocStorageCache::open(d.upper, false);
    suDocStorageCache::open(d.text, false);
    std::shared_ptr<suDocStorage_c> held = suDocStorageCache::open(d.withModel, false);
    EXPECT_EQ(suDocStorageCache::size(), 4u);
    suDocStorageCache::closeAll();
    EXPECT_EQ(suDocStorageCache::size(), 0u);
    EXPECT_TRUE(a.expired());
    EXPECT_TRUE(b.expired());
    // A reader's hold outlives the cache's.
    EXPECT_NE(held->rootStorage(), nullptr);
    EXPECT_TRUE(held->openStream(0, u"Contents", 0, 0));
    EXPECT_TRUE(held->openStream(0, u"eModel", 1, 0));
}
