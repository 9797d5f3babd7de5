// doccache.h -- the cache of open documents, one storage per path.
//
// Every reader of a document reaches it through this cache, so all of them
// work on one open compound file until one removes it. Paths compare byte
// for byte (on this system names that differ in case are two files).
// Calls take the library lock.
#pragma once

#include <map>
#include <memory>

#include <tallyreel/export.h>
#include <tallyreel/storage.h>
#include <tallyreel/text.h>

class TALLYREEL_API suDocStorageCache
{
public:
    // The cached storage when it has a root storage; otherwise a new one is
    // made and cached, and answered when it has a root (null when not). An
    // exception while opening removes the entry and answers null.
    static suDocStorage_c* open(const CString& path, bool writable);
    // The cached storage, with or without a root storage; null when none.
    static suDocStorage_c* lookup(const CString& path);
    static suDocStorage_c* find(const CString& path) { return lookup(path); }
    // Closes and frees the cached storage; answers the entries erased (0 or 1).
    static int remove(const CString& path);
    static void closeAll();
    static size_t size();
};
