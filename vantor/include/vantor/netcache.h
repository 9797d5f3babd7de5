// netcache.h -- the shared folder that every machine of a render network
// reaches, the identity under which this machine knows it, and the network
// file cache: one folder per machine and cache name inside the shared
// folder, holding copies of local files ('c' entries, refreshed when the
// file changes) and files a client fills ('g' entries), each with a version.
//
// Main thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vantor/export.h>

typedef struct NetCache NetCache;

// Flags of NetCacheLookup
enum {
    NETCACHE_RELATIVE = 0x1, // answer "<machine>/<cache>/<file>"
    NETCACHE_FILENAME = 0x2, // answer the file name alone
    NETCACHE_CREATE = 0x4,   // make the entry when missing
    NETCACHE_COPY = 0x8,     // the entry is a copy of the key's file
};

VANTOR_EXTERN_C_BEGIN

// The shared folder: the user folder until set. Setting another (compared
// byte for byte) forgets the identity and every cache's entries.
VANTOR_API const char* NetSharedPath(void);
VANTOR_API void NetSetSharedPath(const char* path);
// The identity every machine using the shared folder agrees on (its
// "nodesync.txt"), or "ERROR" when none could be agreed.
VANTOR_API const char* NetSharedPathIdent(void);
// path joined under the shared folder, in result (PATH_MAX bytes).
VANTOR_API char* NetComposeSharedPath(char* result, const char* path);
// The machine folder name of a computer name: letters and digits kept,
// every other byte as "_" and two hexadecimal digits.
VANTOR_API void NetMachineFolderName(const char* computerName, char* out, size_t size);

// Null when the name is no identifier or a cache of that name exists.
VANTOR_API NetCache* NetCacheCreate(const char* name);
VANTOR_API void NetCacheDestroy(NetCache* cache);
// Prepares the cache; which 0x1: the relative name, else the folder path.
// A cache that cannot be prepared fails the caller's frame (ZTe_NOTAVAILABLE
// for a shared folder that is not absolute or a cache path that is not a
// folder, else the file layer's code).
VANTOR_API const char* NetCachePath(NetCache* cache, uint32_t which);
// The path of the key's entry as flags ask (null when there is none and
// NETCACHE_CREATE is clear); valid until the next call on the cache.
VANTOR_API const char* NetCacheLookup(NetCache* cache, const char* key, uint32_t flags);
VANTOR_API void NetCacheSetVersion(NetCache* cache, const char* key, int32_t version);
// -1 when there is no such entry.
VANTOR_API int32_t NetCacheVersion(NetCache* cache, const char* key);
// Deletes the entry's file (the entry stays): 1, or 0 when the cache is not
// prepared or has no such entry.
VANTOR_API int32_t NetCacheRemove(NetCache* cache, const char* key);
VANTOR_API void NetCacheClear(NetCache* cache);
VANTOR_API void NetCacheSetSave(int32_t flag);
VANTOR_API int32_t NetCacheUseSave(void);

VANTOR_EXTERN_C_END
