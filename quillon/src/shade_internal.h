// shade_internal.h -- what the shader tree's sources share: type codes,
// interface GUIDs and the base type's definition.
#pragma once

#include <stdint.h>

// Item type codes the shader tree links to or places layers under.
enum {
    SHADE_TYPE_CLIP = 2,
    SHADE_TYPE_LIGHT = 5,
    SHADE_TYPE_LOCATOR = 8,
    SHADE_TYPE_RENDER = 9,
    SHADE_TYPE_ENVIRONMENT = 10,
    SHADE_TYPE_LAYER = 12,
};

#define SHADE_GUID_TEXTURE "90B198EE-2656-5dbD-8480-CFCA01F60393"
#define SHADE_GUID_TEXTURELAYER "EC08159E-DD77-5b3B-A71F-19048E99045D"

// The "textureLayer" package and its type (code 12) with the channels every
// layer has: enable, opacity, blend, invert, effect, filter. Defined on the
// first call; they last as long as the scene database's run. Raises failures.
int32_t ShadeBaseType(void);

// shade_item.cpp: gives a layer package ("textureLayer", and the built-in
// types derived from it) the layer instance functions. Raises failures.
void ShadeSetLayerFuncs(const char* package);

#include <quillon/shade.h>

// Object type names of the shader tree's filters.
#define SHADE_OBJECT_GROUP "sfilt.txtrGroup"
#define SHADE_OBJECT_LAYER "sfilt.textureLayer"

// The interfaces of the filters, looked up at the first start. (What tests
// reach is exported.)
QUILLON_API const ZtGUID* ShadeEvalGuid(void);
QUILLON_API const ZtGUID* ShadeMaskGuid(void);
QUILLON_API const ZtGUID* ShadeVMapGuid(void);
QUILLON_API const ZtGUID* ShadeGLGuid(void);

// The mask vector type ("sample.mask" read and written, "shaderType" read),
// made at the first start and released at the last stop; not referenced.
QUILLON_API void* ShadeMaskVType(void);
// The group-mask writer ("sample.groupMask" written), likewise.
void* ShadeGroupMaskVType(void);

// Reads the evaluation attributes a filter is made from. The base form
// reads a modifier's attributes object; tests give tables of their own.
class QUILLON_API ShadeAttrs
{
public:
    explicit ShadeAttrs(void* attributes) : m_attributes(attributes) {}
    virtual ~ShadeAttrs() = default;
    virtual int32_t Int(int32_t index) const;
    virtual double Float(int32_t index) const;
    // A text value, null when empty or unset.
    virtual const char* Text(int32_t index) const;
    // The object of a "texFilter" value (not referenced), or null.
    virtual void* Object(int32_t index) const;

private:
    void* m_attributes;
};

// The group filter of a group item from the attributes (GroupFilterCreate).
// Raises failures.
QUILLON_API void* GroupFilterMake(const ShadeAttrs& attributes, int32_t* counter, CineItem* group, int32_t form);

// shade_group.cpp: the "sfilt.txtrGroup" object type, the "mask" layer type
// and the group's "mbinPort" handler. Raise failures.
void ShadeDefineGroupObject(void);
void ShadeDefineMaskType(void);

// Per-thread scratch vectors of a filter: each thread that asks gets a
// vector of the type of its own, made on its first use and kept until the
// scratch goes; no lock is taken once a thread has its vector.
struct ShadeScratch;
// Raises failures. The type is referenced.
ShadeScratch* ShadeScratchCreate(void* vectorType);
void ShadeScratchDestroy(ShadeScratch* scratch);
// This thread's vector; raises when it cannot be made.
GenVector* ShadeScratchVector(ShadeScratch* scratch);
// The number of vectors made so far (one per thread that asked).
QUILLON_API int ShadeScratchCount(ShadeScratch* scratch);

// The text of a string channel in the scene's setup action; "" when unset.
const char* ShadeChannelText(CineItem* item, int32_t channel);
// shade_value.cpp: the "texFilter" value type, defined once. Raises failures.
void ShadeDefineFilterValue(void);

// shade_layer.cpp: the "sfilt.textureLayer" object type. Raises failures.
void ShadeDefineLayerObject(void);
// The layer filter of a layer item from the attributes (TLayerFilterCreate);
// rawAttributes goes to the layer type's own filter. Null for a disabled
// layer, a render output and a mask layer whose masked layer is disabled.
QUILLON_API void* TLayerFilterMake(const ShadeAttrs& attributes, const ShadeLayerAttrs& indices,
                                   void* rawAttributes, CineItem* layer);
// Tests: the scratch vectors a layer filter has made, and its effect name.
QUILLON_API int TLayerFilterScratchCount(void* filter);
QUILLON_API const char* TLayerFilterEffect(void* filter);

// shade_mod.cpp: the three channel modifiers. Raises failures.
void ShadeDefineModifiers(void);
// Tests: a modifier's record of the item's links (kind 0 "$shader", 1
// "$shaderGroup", 2 "$shaderBin") without an evaluation, its still-valid
// answer for the item now, its links, and its release.
QUILLON_API void* ShadeModRecord(int kind, CineItem* item);
QUILLON_API int ShadeModStillValid(int kind, void* node, CineItem* item);
QUILLON_API void ShadeModFree(void* node);
