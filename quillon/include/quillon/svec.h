// svec.h -- the vector system: packets, the named fixed-size records that a
// sample vector is assembled from, and their categories.
//
// A module declares each packet once (VPacketDefine, and VPacketSetObject
// right after it for a packet that holds an object reference). A category
// ("sample", "sample particle", "tool") gives every packet listed in its
// "vpacket.category" tag a small dense index the first time anybody looks
// the packet up there; indexes follow the order of first lookup and stay
// for the life of the process.
//
//   SVecStartup();
//   VPacketDefine("sample tool", "my.packet", &s_handlers, sizeof(MyPacket));
//   int i = VPacketOffset("sample", "my.packet");   // -1 when not available
//   SVecShutdown();
//
// Declarations and the first lookup of a packet in a category happen during
// set-up; reading sizes, names and packet objects of known indexes takes no
// lock and may run on render threads.
//
// A vector type ("vectorType" object) is a set of packets of one category,
// each marked with what its user does with it (VTYPE_SET, VTYPE_GET); it
// fixes the packets' offsets in one level. A vector (GenVector) holds the
// data of packets of one category: a stack of levels (GVPush, GVPop) or a
// list of elements (GVAppend). A typed vector lays every level out by its
// type; an untyped one keeps one array of levels per packet index.
//
//   void* type = VTypeAllocate("sample");
//   VTypeAddPacket(type, "sample.position", VTYPE_SET | VTYPE_GET);
//   GenVector* v = GVCreate("sample", type, 0);
//   auto* pos = GVPacket(v, VPacketOffset("sample", "sample.position"), GV_WRITE);
//   GVDestroy(v);
//   XObjectRelease(type);
//
// Types are built during set-up; reading a type (offsets, size, flags)
// takes no lock. A vector is used by one thread at a time.
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <quillon/export.h>

typedef struct VPacket VPacket;
typedef struct GenVector GenVector;

// Packet flags of a vector type: the user writes the packet (set), reads it
// (get); the mark goes with reads that tool pipes match writers against.
#define VTYPE_SET 1
#define VTYPE_GET 2
#define VTYPE_MARK 4

// Access flags of GVPacket: write, read, and only when the packet already
// has data (untyped vectors).
#define GV_WRITE 1
#define GV_READ 2
#define GV_PRESENT 4

// Handlers of a packet; any entry may be null. Blend mixes a (bottom) and b
// (top) into out at opacity t; out may be the same packet as a.
typedef struct VPacketHandlers
{
    int (*initialise)(void* packet);             // 0; nonzero on success
    void (*reset)(void* packet);                 // 1; null: the bytes are zeroed
    int (*copy)(void* dest, const void* source); // 2; null: the bytes are copied
    void (*cleanup)(void* packet);               // 3
    void* reserved[3];                           // 4 to 6: always null
    void (*blend)(void* out, const void* a, const void* b, float t, int mode); // 7
    void (*invert)(void* packet);                                              // 8
} VPacketHandlers;

// Makes the data of an object packet's default object.
typedef void* (*VPacketConstructFn)(VPacket* definition);

QUILLON_EXTERN_C_BEGIN

// Counted start and stop. A later start answers 1 at once; only the stop
// that brings the count to 0 frees the categories, and answers 1 then.
QUILLON_API int SVecStartup(void);
QUILLON_API int SVecShutdown(void);

// Declares a packet. category: one category name or several separated by
// blanks; size in bytes (0 for an object packet).
QUILLON_API void VPacketDefine(const char* category, const char* name, const VPacketHandlers* handlers,
                               int size);
// Makes the packet declared last an object packet: its slot holds a
// reference to an object with the interface guid; className names the type
// of its default object, made from construct's data (when given).
QUILLON_API void VPacketSetObject(const ZtGUID* guid, const char* className, VPacketConstructFn construct);

// The packet's index in the category, -1 when the category does not have it.
QUILLON_API int VPacketOffset(const char* category, const char* name);
// The same for the entry of one item key (0 matches any entry of the name).
QUILLON_API int VPacketItemOffset(const char* category, const char* name, int key);
// The number of entries of the category (made empty when new).
QUILLON_API int VPacketDefCount(const char* category);
// Entry index's packet name (null), size in bytes (-1) and packet object
// (null; no new reference); the answers in brackets are for indexes outside
// 0 to count-1.
QUILLON_API const char* VPacketName(const char* category, int index);
QUILLON_API int VPacketSize(const char* category, int index);
QUILLON_API void* VPacketInterface(const char* category, int index);

// --- Vector types ------------------------------------------------------------------
// A type is a "vectorType" object: the functions take its interface pointer,
// and release it with XObjectRelease. Functions that read a source type
// (merge, copy, intersect, overwrite) also take any object that answers the
// vector type interface (a texture effect).

// A new type of the category with one reference; SubAllocate gives it a
// master object that answers the queries the type does not.
QUILLON_API void* VTypeAllocate(const char* category);
QUILLON_API void* VTypeSubAllocate(const char* category, void* master);
// Adds the packet (widening the flags of one already there): 1, or 0 when
// the category has no such packet. The name is kept, not copied.
QUILLON_API int VTypeAddPacket(void* type, const char* name, int flags);
QUILLON_API int VTypeAddItemPacket(void* type, const char* name, int key, int flags);
// Adds every packet of source with its flags.
QUILLON_API void VTypeMerge(void* dest, void* source);
// Adds the source packets select chooses (VTYPE_SET: the set ones, VTYPE_GET:
// the get ones, 0 or both: all); swap turns gets into sets (select holding
// VTYPE_GET) or sets into gets.
QUILLON_API void VTypeMergeByFlags(void* dest, void* source, int select, int swap);
// A new type of the same category with the same packets and flags.
QUILLON_API void* VTypeCopy(void* type);
// Removes every packet; size 0.
QUILLON_API void VTypeClear(void* type);
// Adds every packet of the category, in index order, set and get; answers
// the number of packets of the category.
QUILLON_API int VTypeAddCategoryPackets(void* type);
QUILLON_API int VTypeCount(void* type);
// Bytes of one level.
QUILLON_API int VTypeSize(void* type);
// The packet's byte offset in a level, -1 when the type does not hold it.
QUILLON_API int VTypePacketOffset(void* type, int index);
// Flags of the entry named name (item key 0), 0 when absent; the set and the
// get bit alone.
QUILLON_API int VTypeTestName(void* type, const char* name);
QUILLON_API int VTypeTestNameSet(void* type, const char* name);
QUILLON_API int VTypeTestNameGet(void* type, const char* name);
// The OR of a's flags met by b's for each packet of a; with swap, a's sets
// meet b's gets (marked or not) and a's gets meet b's sets.
QUILLON_API int VTypeIntersect(void* a, void* b, int swap);
// 1 when b sets every packet a sets, else 0.
QUILLON_API int VTypeOverwrite(void* a, void* b);
// Query operations (also slots 3 to 6 of the type's interface): the
// category name; the flags of a packet index (0 when absent); the number of
// entries select chooses (VTYPE_GET alone: the gets, VTYPE_SET alone: the
// sets, else all); the packet index of the chosen entry at position, with its
// flags in *flags when flags is not null.
QUILLON_API const char* VTypeCategory(void* type);
QUILLON_API int VTypePacketFlags(void* type, int index);
QUILLON_API int VTypeSelectCount(void* type, int select);
QUILLON_API int VTypeSelectPacket(void* type, int select, int position, int* flags);
// The render sample type: every "sample" packet known now, rebuilt on every
// call. The vector system keeps the reference it answers.
QUILLON_API void* RenderSampleVType(void);
// The output type of a shading context ("surface", "environment", "light");
// null for any other name. Kept by the vector system.
QUILLON_API void* ShadeContextOutput(const char* context);
// Counting of type allocations for diagnostics.
QUILLON_API void VTypeAddPacketCountEnable(int flag);
QUILLON_API int VTypeAllocateCount(void);
QUILLON_API int VTypeAddPacketCount(void);

// --- Vectors -----------------------------------------------------------------------
// Packets are addressed by their index in the vector's category. Data
// pointers stay valid until the next access that may add levels.

// A vector of the category: typed when type is not null (the vector holds a
// reference), a list when list is nonzero, else a stack. Null on failure.
QUILLON_API GenVector* GVCreate(const char* category, void* type, int list);
QUILLON_API void GVDestroy(GenVector* vector);
QUILLON_API const char* GVCategory(GenVector* vector);
// The packet's data at the current level (the object of an object packet),
// or null: flags GV_WRITE, GV_READ, GV_PRESENT. Levels are copied on first
// access (stacks) or initialised (lists).
QUILLON_API void* GVPacket(GenVector* vector, int index, int flags);
// The data at the materialised level without level handling (the slot, not
// the object, of an object packet); GVTypePacketFast for typed vectors only,
// without checks.
QUILLON_API void* GVPacketFast(GenVector* vector, int index);
QUILLON_API void* GVTypePacketFast(GenVector* vector, int index);
// The materialised level of a typed vector; null for an untyped one.
QUILLON_API void* GVPacketBlock(GenVector* vector);
// Copies source's bytes into a data packet through its copy method, or
// stores a new reference to source (queried for the packet's interface) in
// an object packet. GVSetObject is for object packets only (ZTe_FALSE for a
// data packet).
QUILLON_API ZTresult GVSetPacket(GenVector* vector, int index, const void* source);
QUILLON_API ZTresult GVSetObject(GenVector* vector, int index, void* object);
// Resets every packet at the materialised level (objects back to the
// packet's default object).
QUILLON_API void GVReset(GenVector* vector);
// Untyped vectors: every packet source has, copied into dest.
QUILLON_API void GVCopy(GenVector* dest, GenVector* source);
// Every packet of the type's set entries, copied when both vectors have it;
// the fast form for two typed vectors at their materialised levels.
QUILLON_API void GVCopyType(GenVector* dest, GenVector* source, void* type);
QUILLON_API void GVCopyTypeFast(GenVector* dest, GenVector* source, void* type);
// Blends a (bottom) and b (top) into out at opacity t under mode, packet by
// packet: the type's set entries, or (type null) every packet out has.
QUILLON_API void GVBlend(GenVector* out, GenVector* a, GenVector* b, double t, int mode, void* type);
QUILLON_API void GVBlendTypeFast(GenVector* out, GenVector* a, GenVector* b, double t, int mode, void* type);
// Inverts the type's set entries, or (type null) every packet the untyped
// vector has.
QUILLON_API void GVInvert(GenVector* vector, void* type);
QUILLON_API void GVInvertTypeFast(GenVector* vector, void* type);
// Stacks: push answers the vector; pop answers the new level (refused at 0).
QUILLON_API GenVector* GVPush(GenVector* vector);
QUILLON_API int GVPop(GenVector* vector);
// Lists: append answers the new element's index and selects it; set-current
// selects the smaller of n and the count; clear empties the list.
QUILLON_API int GVAppend(GenVector* vector);
QUILLON_API int GVCurrent(GenVector* vector);
QUILLON_API void GVSetCurrent(GenVector* vector, int n);
QUILLON_API int GVCount(GenVector* vector);
QUILLON_API void GVClear(GenVector* vector);
// Answers null.
QUILLON_API void* GVListPacket(GenVector* vector, int index);
// A "vec.list" (lists) or "vec.stack" object over the vector, one reference;
// it borrows the vector, which must outlive it.
QUILLON_API void* GVToExport(GenVector* vector);

QUILLON_EXTERN_C_END
