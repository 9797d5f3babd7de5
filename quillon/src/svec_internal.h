// svec_internal.h -- what the vector system's sources share: the packet
// definition, the category records and the system lock.
#pragma once

#include <atomic>
#include <mutex>

#include <sollum/hash.h>
#include <sollum/ord.h>

#include <ztvector.h>

#include <quillon/svec.h>

// One declared packet; shared by every instance of its server.
struct VPacket
{
    const VPacketHandlers* handlers;
    const ZtGUID* objectInterface; // null for a data packet
    const char* className;         // type of the default object
    VPacketConstructFn construct;
    void* defaultObject; // set while an instance lives
    int32_t size;
};

// One packet (and item key) in a category. The chain link comes first for
// the intrusive hash table.
struct VPacketEntry
{
    VPacketEntry* chain;
    const char* name; // the server's name
    char* category;   // the category word that admitted the packet
    int32_t key;
    void* object; // the "vecPacket" instance
    const ZtGUID* objectInterface;
    int32_t size;
    int32_t index;
};

// A category. The index array is replaced when it grows; the replaced ones
// stay until shutdown, so readers that take no lock never see freed memory.
struct VPacketCategory
{
    HashTable* entries;
    std::atomic<VPacketEntry**> index;
    std::atomic<int32_t> count;
    int32_t capacity;
    OrdArray retired; // replaced index arrays, oldest first
    char* name;
};

// The single recursive lock of the vector system (categories, type pools,
// adding packets to types).
std::recursive_mutex& SVecLock();
// The category of that name, made when new. Raises on failure.
VPacketCategory* SVecCategory(const char* name);
// The entry of an index; null outside 0 to count-1. Takes no lock.
VPacketEntry* SVecEntry(VPacketCategory* category, int index);

// --- Vector types ---

struct VType;
struct VTypeEntry;

// A pool of type records of one category, with storage for every packet
// the category had when the pool was made or last grown.
struct VTypePool
{
    const char* category;
    VType* records;
    uint8_t* used;
    VTypeEntry* entries; // capacity * perType
    int32_t* offsets;    // capacity * perType
    int32_t* lists;      // capacity * 2 * perType: gets, then sets
    int32_t capacity;
    int32_t perType;
    int32_t usedCount;
    int32_t hint;
};

// One packet of a type. Entries lie in order of addition.
struct VTypeEntry
{
    const char* name; // the caller's text
    int32_t key;
    int32_t index; // in the category
    int32_t flags;
    int32_t offset; // in a level
};

// A type: one slot of a pool, the data of a "vectorType" object. Pool
// growth replaces the storage behind the atomic pointers (the replaced
// blocks stay until shutdown) and publishes the new ones with release
// stores, offsets before the table length; readers load the length first.
struct VType
{
    const char* category; // the pool's name pointer
    VTypePool* pool;
    std::atomic<VTypeEntry*> entries; // capacity entries
    std::atomic<int32_t*> offsets;    // tableLength offsets, -1 when absent
    std::atomic<int32_t*> gets;       // positions of the get entries
    std::atomic<int32_t*> sets;       // positions of the set entries
    std::atomic<int32_t> tableLength; // category indexes the table covers
    int32_t capacity;                 // entries the storage holds
    int32_t count;
    int32_t getCount;
    int32_t setCount;
    int32_t size; // bytes of one level
    int32_t slot;
};

// Offsets in a level are rounded up to this, so doubles and pointers in
// packets are aligned; levels of a vector lie this far apart too.
constexpr int32_t kVTypeAlign = 8;
inline int32_t VTypeRound(int32_t n)
{
    return (n + kVTypeAlign - 1) & ~(kVTypeAlign - 1);
}

// The record of a "vectorType" interface pointer; null for anything else.
VType* VTypeRecord(void* type);
// The "vectorType" object type's interface GUID.
const ZtGUID* VTypeGuid();
// Start: the object type and its interface; stop: the kept types and the
// pools (before the categories go).
void SVecTypesStartup();
void SVecTypesShutdown();

// --- Vectors ---

// The levels of a typed vector, or of one packet of an untyped one.
struct GVLevels
{
    uint8_t* base;  // level n at base + n * stride
    uint8_t* data;  // the materialised level's data
    int32_t stride; // bytes per level
    int32_t level;  // the materialised level, -1 for none
    int32_t inited; // levels initialised
    int32_t capacity;
};

// One packet of an untyped vector.
struct GVSlot
{
    VPacketEntry* entry;
    GVLevels levels;
};

struct GenVector
{
    const char* category;
    GVSlot* slots;  // untyped: one per category index
    void* type;     // typed: the "vectorType" object (one reference)
    VType* record;  // its record
    GVLevels block; // typed: the level blocks
    VPacketCategory* cat;
    int32_t current;
    int32_t count;     // elements of a list
    int32_t slotCount; // untyped
    int32_t list;
    // Typed: the type's offset table and length when the vector was made,
    // and a flag per index for object packets.
    const int32_t* offsets;
    int32_t tableLength;
    uint8_t* isObject;
};

// The vector of a "vec.stack" or "vec.list" object; null for anything else.
GenVector* GVFromExport(void* object);
// Start: the "vec.stack" and "vec.list" object types and the packet service.
void SVecIfaceStartup();
// The "vecPacket" object's packet interface table.
extern IZtVectorPacketTable g_svecPacketTable;
