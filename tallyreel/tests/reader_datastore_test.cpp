// reader_datastore_test.cpp -- the application data store: the storage
// "Glisten" in a document's "ThirdPtyStore", opened through the reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <tallyreel/doccache.h>
#include <tallyreel/reader.h>
#include <tallyreel/scenedata.h>

#include <docwriter/document.h>
#include <docwriter/scenedata.h>

#include "testdoc.h"

namespace {

std::string StoreDocument(TempFolder& folder, const std::string& name, unsigned model, unsigned dl,
                          bool glisten = true)
{
    docwriter::DocumentLayout layout;
    layout.modelVersion = model;
    layout.dlVersion = dl;
    docwriter::CompoundWriter w = docwriter::BuildDocument(layout);
    w.addStorage("ThirdPtyStore/Other");
    if (glisten)
        w.addStream("ThirdPtyStore/Glisten/ShaderData",
                    docwriter::WriteShaderData(docwriter::SampleShaderData()));
    return folder.file(name, w.build());
}

} // namespace

TEST(DataStore, VersionsAndMissingStoragesGiveNull)
{
    TempFolder folder;
    struct Row
    {
        const char* name;
        unsigned model, dl;
        bool glisten;
        bool opens;
    };
    const Row rows[] = {
        {"new.ilfprt", 5001, 0, true, false},     // newer than 5000: null, and no warning
        {"dl628.ilfprt", 5000, 628, true, false}, // display-list version below 629
        {"model628.ilfprt", 628, 0, true, false}, // model version standing in for it
        {"dl629.ilfprt", 5000, 629, true, true},     {"model629.ilfprt", 629, 0, true, true},
        {"noglisten.ilfprt", 5000, 0, false, false},
    };
    LogCapture log;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString path = suAnsiToWide(StoreDocument(folder, row.name, row.model, row.dl, row.glisten));
        dlDocReader reader;
        std::shared_ptr<cfbStorage> glisten = reader.readThirdPartyStore(path);
        EXPECT_EQ(glisten != nullptr, row.opens);
        EXPECT_EQ(reader.documentPath, path);
        // The store is kept only with a storage handed out.
        EXPECT_EQ(reader.dataStore != nullptr, row.opens);
        EXPECT_EQ(reader.rootStorage != nullptr, row.opens);
        glisten.reset();
        reader.releaseThirdPartyStore();
        EXPECT_EQ(reader.dataStore, nullptr);
        EXPECT_EQ(reader.rootStorage, nullptr);
        suDocStorageCache::remove(path);
    }
    EXPECT_TRUE(log.lines().empty());

    // Not a document at all, and a document without "ThirdPtyStore".
    dlDocReader reader;
    EXPECT_EQ(
        reader.readThirdPartyStore(suAnsiToWide(folder.file("text.ilfprt", docwriter::Bytes(700, 'x')))),
        nullptr);
    docwriter::DocumentLayout noStore;
    noStore.thirdPartyStore = false;
    CString bare = suAnsiToWide(folder.file("bare.ilfprt", docwriter::BuildDocument(noStore).build()));
    EXPECT_EQ(reader.readThirdPartyStore(bare), nullptr);
    EXPECT_EQ(reader.dataStore, nullptr);
    suDocStorageCache::closeAll();
}

TEST(DataStore, StoreIsOpenedOnceAndLetGoWhenNothingIsFound)
{
    TempFolder folder;
    CString path = suAnsiToWide(StoreDocument(folder, "store.ilfprt", 5000, 0, false));
    std::shared_ptr<suDocStorage_c> storage = suDocStorageCache::open(path, false);
    ASSERT_NE(storage, nullptr);
    dlDocReader reader;

    // "ThirdPtyStore" without "Glisten": null, and the store is let go.
    EXPECT_EQ(reader.openStoreStorage(u"Glisten", *storage), nullptr);
    EXPECT_EQ(reader.dataStore, nullptr);
    EXPECT_EQ(reader.rootStorage, nullptr);

    // So a later call opens it afresh, takes it over from the document
    // storage and holds the root.
    std::shared_ptr<cfbStorage> other = reader.openStoreStorage(u"Other", *storage);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(reader.dataStore, nullptr);
    EXPECT_EQ(storage->subStorage(), nullptr);
    EXPECT_EQ(reader.rootStorage.get(), storage->rootStorage());
    std::shared_ptr<cfbStorage> store = reader.dataStore;

    // A second call uses the open store: the document storage's current
    // sub-storage is left alone, and a miss keeps the store it did not open.
    ASSERT_TRUE(storage->openStream(0, u"Contents", 0, 0));
    std::shared_ptr<cfbStorage> contents = storage->subStorage();
    EXPECT_NE(reader.openStoreStorage(u"other", *storage), nullptr); // names are case-blind
    EXPECT_EQ(reader.openStoreStorage(u"Glisten", *storage), nullptr);
    EXPECT_EQ(reader.dataStore, store);
    EXPECT_EQ(storage->subStorage(), contents);

    reader.releaseThirdPartyStore();
    EXPECT_EQ(reader.dataStore, nullptr);
    reader.releaseThirdPartyStore(); // nothing held: nothing to do
    suDocStorageCache::closeAll();
}

TEST(DataStore, SceneDataIsReadAndTheDocumentLeavesTheCache)
{
    TempFolder folder;
    std::string path = StoreDocument(folder, "scene.ilfasm", 4400, 700);
    std::unique_ptr<GNData> data(GNData::ReadGlistenData(path.c_str()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getMaskMaterials().size(), docwriter::SampleShaderData().masks.size());
    EXPECT_EQ(suDocStorageCache::lookup(suAnsiToWide(path)), nullptr);
    EXPECT_EQ(suDocStorageCache::size(), 0u);
}
