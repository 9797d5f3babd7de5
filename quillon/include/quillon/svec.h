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
#pragma once

#include <stdint.h>

#include <ztcom.h>

#include <quillon/export.h>

typedef struct VPacket VPacket;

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
    void (*invert)(void* packet);                                             // 8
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

QUILLON_EXTERN_C_END

// --- Sample packet catalogue, shading packets and blend modes ---------------
//
// Start-up declares the packets of the render sample vector (category
// "sample"; layouts in <ztsample.h>) and looks them up at once, so that with
// no earlier "sample" lookup their indexes are fixed (sample.position 0 ...
// sample.bump 10 ... surface.smoothing 33).

#include <ztsample.h>

QUILLON_EXTERN_C_BEGIN

// Feature arrays of a position packet for n features: 4n bytes at features
// and featureFlags, 12n at featureVectors, zero-filled; answers the vector
// array. n below 1 clears the three pointers and allocates nothing.
QUILLON_API float* SVPositionUVNew(ZtSamplePosition* position, int n);
// Frees the arrays that SVPositionUVNew made for the same n.
QUILLON_API void SVPositionUVFree(ZtSamplePosition* position, int n);

// Blend modes: 0 normal, 1 add, 2 subtract, 3 difference, 4 normal multiply,
// 5 divide, 6 multiply, 7 screen, 8 overlay, 9 softlight, 10 hardlight,
// 11 darken, 12 lighten, 13 colordodge, 14 colorburn (15: the upper half of
// overlay); a mode's result r is mixed as a * (1 - t) + r * t, and unknown
// modes give r = 0. Mode 0 is a lerp of a (bottom) to b (top).
QUILLON_API float* ColorBlendValue(float* out, const float* a, const float* b, float t, int mode);
QUILLON_API float ScalarBlendValue(float a, float b, float t, int mode);

QUILLON_EXTERN_C_END
