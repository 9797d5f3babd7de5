// doccache.h -- the cache of open documents, one storage per path.
//
// Every reader of a document reaches it through this cache, so all of them
// work on one open compound file until one removes it. Paths compare
// exactly (on this system names that differ in case are two files, and one
// must never get the other's storage). Storages are shared handles: the
// cache holds one, and so does every reader that got one from it; `remove`
// drops only the cache's hold, so a reader that is still working keeps its
// storage, and the storage is closed when the last holder lets go.
// Calls take the library lock.
#pragma once

#include <cstddef>
#include <memory>

#include <tallyreel/export.h>
#include <tallyreel/storage.h>
#include <tallyreel/text.h>

class TALLYREEL_API suDocStorageCache
{
public:
    // The cached storage when it has a root storage (the first opener's
    // mode stays); otherwise a new one is made and cached (replacing one
    // without a root), and answered when it has a root (null when not; the
    // entry then stays until the path is opened again or removed). An
    // exception while opening removes the entry and answers null.
    static std::shared_ptr<suDocStorage_c> open(const CString& path, bool writable);
    // The cached storage, with or without a root storage; null when none.
    static std::shared_ptr<suDocStorage_c> lookup(const CString& path);
    static std::shared_ptr<suDocStorage_c> find(const CString& path) { return lookup(path); }
    // Drops the cache's hold on the path's storage and erases the entry;
    // answers the entries erased (0 or 1).
    static int remove(const CString& path);
    // Drops every hold of the cache.
    static void closeAll();
    // Whether the path's cached storage has a root storage, a sub-storage
    // "Contents" and in it a stream "eModel" that is not empty. Opens
    // nothing through the cache; closes the stream again and leaves
    // "Contents" the current sub-storage.
    static bool hasEModelStream(const CString& path);
    static size_t size();
};
