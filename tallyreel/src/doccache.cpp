// doccache.cpp -- the cache of open documents.
#include <tallyreel/doccache.h>
#include <tallyreel/runtime.h>

namespace {

std::map<CString, std::unique_ptr<suDocStorage_c>>& Entries()
{
    static auto* entries = new std::map<CString, std::unique_ptr<suDocStorage_c>>;
    return *entries;
}

// Closes what is still open when the library is unloaded.
struct CloseAtUnload
{
    ~CloseAtUnload() { suDocStorageCache::closeAll(); }
} s_closeAtUnload;

} // namespace

suDocStorage_c* suDocStorageCache::open(const CString& path, bool writable)
{
    suLibraryLock lock;
    auto& entries = Entries();
    auto it = entries.find(path);
    if (it != entries.end() && it->second->rootStorage())
        return it->second.get();
    try {
        auto made = std::make_unique<suDocStorage_c>(path, writable, nullptr, nullptr);
        suDocStorage_c* result = made->rootStorage() ? made.get() : nullptr;
        entries[path] = std::move(made);
        return result;
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {}
    remove(path);
    return nullptr;
}

suDocStorage_c* suDocStorageCache::lookup(const CString& path)
{
    suLibraryLock lock;
    auto& entries = Entries();
    auto it = entries.find(path);
    return it == entries.end() ? nullptr : it->second.get();
}

int suDocStorageCache::remove(const CString& path)
{
    suLibraryLock lock;
    return static_cast<int>(Entries().erase(path));
}

void suDocStorageCache::closeAll()
{
    suLibraryLock lock;
    Entries().clear();
}

size_t suDocStorageCache::size()
{
    suLibraryLock lock;
    return Entries().size();
}
