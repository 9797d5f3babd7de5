// doccache.cpp -- the cache of open documents.
#include <map>

#include <tallyreel/doccache.h>
#include <tallyreel/runtime.h>

namespace {

using Entries = std::map<CString, std::shared_ptr<suDocStorage_c>>;

Entries& TheEntries()
{
    static auto* entries = new Entries;
    return *entries;
}

// Closes what is still open when the library is unloaded.
struct CloseAtUnload
{
    ~CloseAtUnload() { suDocStorageCache::closeAll(); }
} s_closeAtUnload;

} // namespace

std::shared_ptr<suDocStorage_c> suDocStorageCache::open(const CString& path, bool writable)
{
    suLibraryLock lock;
    Entries& entries = TheEntries();
    auto it = entries.find(path);
    if (it != entries.end() && it->second->rootStorage())
        return it->second;
    try {
        auto made = std::make_shared<suDocStorage_c>(path, writable, nullptr, nullptr);
        entries[path] = made;
        return made->rootStorage() ? made : nullptr;
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {}
    remove(path);
    return nullptr;
}

std::shared_ptr<suDocStorage_c> suDocStorageCache::lookup(const CString& path)
{
    suLibraryLock lock;
    Entries& entries = TheEntries();
    auto it = entries.find(path);
    return it == entries.end() ? nullptr : it->second;
}

int suDocStorageCache::remove(const CString& path)
{
    suLibraryLock lock;
    std::shared_ptr<suDocStorage_c> dropped; // closed (when last) after the entry is gone
    Entries& entries = TheEntries();
    auto it = entries.find(path);
    if (it == entries.end())
        return 0;
    dropped = std::move(it->second);
    entries.erase(it);
    return 1;
}

void suDocStorageCache::closeAll()
{
    suLibraryLock lock;
    Entries dropped;
    dropped.swap(TheEntries());
}

bool suDocStorageCache::hasEModelStream(const CString& path)
{
    suLibraryLock lock;
    std::shared_ptr<suDocStorage_c> storage = lookup(path);
    if (!storage || !storage->rootStorage())
        return false;
    try {
        if (!storage->openStream(0, u"Contents", 0, 0))
            return false;
        bool opened = storage->openStream(0, u"eModel", 1, 0) != 0;
        uint64_t size = opened ? storage->streamSize() : 0;
        storage->closeStream();
        return opened && size != 0;
    } catch (const CException&) {
        storage->closeStream();
        return false;
    }
}

size_t suDocStorageCache::size()
{
    suLibraryLock lock;
    return TheEntries().size();
}
