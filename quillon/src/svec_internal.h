// svec_internal.h -- what the vector system's sources share: the packet
// definition, the category records and the system lock.
#pragma once

#include <atomic>
#include <mutex>

#include <sollum/hash.h>
#include <sollum/ord.h>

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
