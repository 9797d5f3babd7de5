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

// Accessors of a typed sample vector: the packet at the vector's
// materialised level (the caller materialises a pushed level first with
// GVPacket). They do no level handling; a packet that the vector's type does
// not hold answers null.
QUILLON_API ZtSamplePosition* SVPositionPacket(GenVector* vector);
QUILLON_API ZtSampleRay* SVRayPacket(GenVector* vector);
QUILLON_API ZtSampleXfrm* SVTransformPacket(GenVector* vector);
QUILLON_API ZtSampleParms* SVParmsPacket(GenVector* vector);
QUILLON_API ZtSampleMask* SVMaskPacket(GenVector* vector);
QUILLON_API ZtSampleGroupMask* SVGroupMaskPacket(GenVector* vector);
QUILLON_API ZtSampleDriver* SVDriverPacket(GenVector* vector);
QUILLON_API ZtSampleStencil* SVStencilPacket(GenVector* vector);
QUILLON_API ZtSampleVolume* SVVolumePacket(GenVector* vector);
QUILLON_API ZtSampleFacet* SVFacetPacket(GenVector* vector);
QUILLON_API ZtSampleDissolve* SVDissolvePacket(GenVector* vector);
QUILLON_API ZtTextureInput* SVTxtrInputPacket(GenVector* vector);
QUILLON_API ZtTextureOutput* SVTxtrOutputPacket(GenVector* vector);
QUILLON_API ZtTextureValue* SVTxtrValuePacket(GenVector* vector);
QUILLON_API ZtTextureLocator* SVTxtrLocatorPacket(GenVector* vector);
QUILLON_API ZtSurfaceNormal* SVSurfNormalPacket(GenVector* vector);
QUILLON_API ZtSampleBump* SVBumpPacket(GenVector* vector);
QUILLON_API ZtSurfaceSmoothing* SVSurfSmoothPacket(GenVector* vector);
QUILLON_API ZtShadeOpacity* SVShadeOpacityPacket(GenVector* vector);
QUILLON_API ZtShadeComponents* SVShadeComponentsPacket(GenVector* vector);
QUILLON_API ZtShadeOutput* SVShadeOutputPacket(GenVector* vector);
QUILLON_API ZtShadeColor* SVShadeDiffusePacket(GenVector* vector);
QUILLON_API ZtShadeColor* SVShadeSpecularPacket(GenVector* vector);
QUILLON_API ZtShadeColor* SVShadeMirrorPacket(GenVector* vector);
QUILLON_API ZtShadeColor* SVShadeTransparencyPacket(GenVector* vector);
QUILLON_API ZtShadeColor* SVShadeSubsurfacePacket(GenVector* vector);
QUILLON_API ZtShadeColor* SVShadeLuminosityPacket(GenVector* vector);
QUILLON_API ZtDisplace* SVDisplace(GenVector* vector);
QUILLON_API ZtSurfFlags* SVShadeFlags(GenVector* vector);
QUILLON_API ZtSurfFog* SVShadeFog(GenVector* vector);
QUILLON_API ZtFurParms* SVFurParms(GenVector* vector);
QUILLON_API ZtParticleSample* SVParticleSample(GenVector* vector);
QUILLON_API ZtShaderType* SVShaderType(GenVector* vector);
QUILLON_API ZtGroupLayer* SVGroupLayer(GenVector* vector);

// Blend modes: 0 normal, 1 add, 2 subtract, 3 difference, 4 normal multiply,
// 5 divide, 6 multiply, 7 screen, 8 overlay, 9 softlight, 10 hardlight,
// 11 darken, 12 lighten, 13 colordodge, 14 colorburn (15: the upper half of
// overlay); a mode's result r is mixed as a * (1 - t) + r * t, and unknown
// modes give r = 0. Mode 0 is a lerp of a (bottom) to b (top).
QUILLON_API float* ColorBlendValue(float* out, const float* a, const float* b, float t, int mode);
QUILLON_API float ScalarBlendValue(float a, float b, float t, int mode);

QUILLON_EXTERN_C_END

// --- Texture effects ------------------------------------------------------------
//
// A texture effect is what a shader-tree layer drives or reads: a named
// quantity of a sample (the diffuse colour, the bump height, the shaded
// output). Each is a "textureEffect" server with a category ("surface",
// "procedural", "output", "light", "environment"), a type word, a value type
// name and the vector type of the packets it reads and writes; its instances
// are "txtrFX.wrapper" objects with the texture effect interface
// (<ztsample.h>) and the vector type interface of that type.

#include <sollum/ord.h>

// Type word bits: the low four bits are 0 for a scalar, 1 for a colour or
// vector of three floats.
#define TXFX_COLOR 0x01
#define TXFX_INPUT 0x10  // readable as a texture input
#define TXFX_WRITE 0x20  // a layer can write it
#define TXFX_MASK 0x40   // masks, drivers and input-only procedural effects
#define TXFX_BUMPIN 0x80 // "bumpHeight" alone

QUILLON_EXTERN_C_BEGIN

// An effect's methods; get and set address the fields at the current level
// of a typed sample vector whose type holds the effect's packets; the value
// is one float, or three for a colour. set is null for read-only effects.
typedef struct TextureEffectMethods
{
    int (*type)(void);
    const char* (*valueType)(void); // "percent", "distance", "angle", "float"
    int (*get)(GenVector* vector, float* value);       // nonzero on success
    int (*set)(GenVector* vector, const float* value); // nonzero on success
} TextureEffectMethods;

// Declares an effect. The type (not owned) must live as long as the effect.
QUILLON_API void TextureEffectDefine(const char* category, const char* name, void* type,
                                     const TextureEffectMethods* methods);
// A new effect object (the caller's reference, released with
// XObjectRelease); null for a null or empty name, "(all)" and unknown names.
QUILLON_API void* TextureEffectAllocate(const char* name);
// Reads or writes the effect's value (one float, three for a colour) at the
// vector's current level, as the effect interface's Get and Set do but on
// the vector itself (no "vec.stack" object per call); 1 on success, 0 when
// the effect's method fails or it has none.
QUILLON_API int TextureEffectGetValue(void* effect, GenVector* vector, float* value);
QUILLON_API int TextureEffectSetValue(void* effect, GenVector* vector, const float* value);
// The default effect of the contexts "surface", "light", "environment" and
// "output" (null for others). Setting one stores the name pointer and
// answers 0, nonzero for another context.
QUILLON_API const char* TextureEffectDefault(const char* context);
QUILLON_API int TextureEffectSetDefault(const char* context, const char* name);

// Lists of effect user names (appended to list; the names are not owned),
// in server order; each answers the list's count. The category's effects,
// with "procedural" ones (for TextureEffectList not in "output"); input and
// write select the effects whose TXFX_INPUT and TXFX_WRITE bits are set
// exactly when they are nonzero.
QUILLON_API int TextureEffectList(const char* category, int input, int write, OrdArray* list);
// The same for scalar effects only (no bit outside 0xF0).
QUILLON_API int TextureScalarEffectList(const char* category, int input, int write, OrdArray* list);
// Scalar effects readable as texture inputs.
QUILLON_API int TextureInputEffectList(const char* category, OrdArray* list);
// The cached list of effects that layers of a context both read and write,
// led by "(all)" when withAll is nonzero; null for contexts other than
// "surface", "light", "environment" and "output".
QUILLON_API OrdArray* TextureRWFXList(const char* context, int withAll);
// The cached list for groups: "(all)", the context's and the procedural
// effects that are read and written, for "surface" also the output ones;
// null for contexts other than "surface", "light" and "environment".
QUILLON_API OrdArray* TextureGroupRWFXList(const char* context);

QUILLON_EXTERN_C_END
