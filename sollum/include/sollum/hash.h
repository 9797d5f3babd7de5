// hash.h -- hash tables: the intrusive table, chained through the first word
// of its elements, and the string table of key/value entries.
//
// Both grow by rehashing through a fixed list of primes (13, 509, 2039, ...
// up to 2097143) once they hold 8 elements per bucket.
#pragma once

#include <stdint.h>

#include <sollum/export.h>
#include <sollum/ord.h>

// The hash of an element, treated as unsigned.
typedef uint32_t (*HashFn)(const void* element);
typedef void (*HashVisitFn)(void* user, void* element);
typedef void (*HashFreeFn)(void* element);
typedef void (*StrHashVisitFn)(void* user, const char* key, void* value);

typedef struct HashTable
{
    void** buckets; // chain heads; chains run through each element's first word
    HashFn hash;
    OrdArray cache; // the elements as an array, rebuilt when stale
    uint32_t bucketCount;
    int32_t sizeStep; // index of bucketCount in the prime list
    int32_t count;    // elements held
} HashTable;

// A caller-held position for HashIterate.
typedef struct HashCursor
{
    void* next;      // the element to return next
    uint32_t bucket; // the bucket being walked
} HashCursor;

typedef struct StrHashEntry
{
    struct StrHashEntry* next;
    char* key;
    void* value;
} StrHashEntry;

typedef struct StrHash
{
    HashTable* table;
    int copyKeys; // the table keeps and frees its own copies of keys
} StrHash;

#define HASH_INITIAL_BUCKETS 13
#define HASH_LOAD_PER_BUCKET 8

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API HashTable* HashCreate(HashFn hash);
SOLLUM_API void HashAdd(HashTable* table, void* element);
SOLLUM_API void HashRemove(HashTable* table, void* element);
// The head of the chain for `hash`; the caller walks it and tests each element.
SOLLUM_API void* HashLookup(const HashTable* table, uint32_t hash);
SOLLUM_API void HashEnumerate(HashTable* table, HashVisitFn function, void* user);
SOLLUM_API void* HashIterate(const HashTable* table, HashCursor* cursor, void* previous);
SOLLUM_API int HashNumEntries(const HashTable* table);
SOLLUM_API OrdArray* HashAsArray(HashTable* table);
SOLLUM_API void HashClear(HashTable* table);
SOLLUM_API void HashFlush(HashTable* table, HashFreeFn function);
SOLLUM_API void HashRehash(HashTable* table);
SOLLUM_API void HashDestroy(HashTable* table);
SOLLUM_API uint32_t HashPointerIndex(const void* element);
// h = h * 31 + byte over the key; 0 for null.
SOLLUM_API uint32_t HashStringIndex(const char* text);

SOLLUM_API StrHash* StrHashCreate(int copyKeys);
// 1 when added or replaced, -1 when the key exists and `replace` is 0.
SOLLUM_API int StrHashAdd(StrHash* table, const char* key, void* value, int replace);
SOLLUM_API void* StrHashLookup(const StrHash* table, const char* key);
SOLLUM_API const char* StrHashLookupKey(const StrHash* table, const char* key);
SOLLUM_API int StrHashRemove(StrHash* table, const char* key);
SOLLUM_API void StrHashEnumerate(StrHash* table, StrHashVisitFn function, void* user);
SOLLUM_API void StrHashClear(StrHash* table);
SOLLUM_API void StrHashDestroy(StrHash* table);

SOLLUM_EXTERN_C_END
