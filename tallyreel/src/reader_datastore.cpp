// reader_datastore.cpp -- the application data store: the storage of this
// application inside a document's "ThirdPtyStore".
#include <new>

#include <tallyreel/doccache.h>
#include <tallyreel/reader.h>
#include <tallyreel/runtime.h>

std::shared_ptr<cfbStorage> dlDocReader::readThirdPartyStore(const CString& path)
{
    suLibraryLock lock;
    // A store of another document is never handed out for this one.
    releaseThirdPartyStore();
    documentPath = path;
    try {
        std::shared_ptr<suDocStorage_c> storage = suDocStorageCache::open(path, false);
        if (!storage || !storage->rootStorage())
            return nullptr;
        unsigned a = storage->modelVersion();
        if (a > 5000)
            return nullptr;
        unsigned b = storage->displayListVersion();
        if (b == 0)
            b = a;
        if (b < 629)
            return nullptr;
        readVersionHistory(*storage);
        readConfigurationHeader(*storage);
        return openStoreStorage(u"Glisten", *storage);
    } catch (const CException& e) {
        suLogText(e.GetErrorMessage().substr(0, 512));
    } catch (const std::bad_alloc&) {
        suLogText(CMemoryException().GetErrorMessage());
    }
    return nullptr;
}

std::shared_ptr<cfbStorage> dlDocReader::openStoreStorage(const CString& name, suDocStorage_c& storage)
{
    bool openedHere = false;
    if (!dataStore && storage.openStream(0, u"ThirdPtyStore", 0, 0)) {
        dataStore = storage.subStorage();
        rootStorage = storage.rootHandle();
        storage.detachSubStorage();
        openedHere = true;
    }
    if (!dataStore)
        return nullptr;
    std::shared_ptr<cfbStorage> opened;
    if (dataStore->openStorage(name, opened) == S_OK)
        return opened;
    if (openedHere) {
        dataStore.reset();
        rootStorage.reset();
    }
    return nullptr;
}

void dlDocReader::releaseThirdPartyStore()
{
    if (!dataStore)
        return;
    dataStore->commit();
    dataStore.reset();
    if (rootStorage)
        rootStorage->commit();
    rootStorage.reset();
}
