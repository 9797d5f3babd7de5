// shade.h -- the shader tree: texture layer types, their categories and
// blend modes, the links of layer items ("shadeLoc") and the module start.
//
// Every layer of the shader tree is an item of "textureLayer" (type code 12)
// or of a type derived from it. A layer type is declared with
// TextureLayerDefine (tblx.h) or TextureLayerDefine2: its category, flags
// word, vector type and function table are kept in a type definition record
// that lives until the global list clean-up. A layer reaches the texture
// locator, image clip and mask layer it uses through forward links of the
// scene's "shadeLoc" graph; the queries below take the first link of the
// wanted type, in link order.
#pragma once

#include <stdint.h>

#include <ztsample.h>

#include <sollum/guid.h>

#include <quillon/export.h>
#include <quillon/tblx.h>

QUILLON_EXTERN_C_BEGIN

// --- Module ------------------------------------------------------------------------

// Counted start and stop: the "shadeLoc" graph of every scene, the "texture"
// and "textureLayer" interface names, the "textureLayer" base type and the
// "renderOutput" layer type with its channels.
QUILLON_API int ShadeStartup(void);
QUILLON_API void ShadeShutdown(void);

// --- Layer type definitions --------------------------------------------------------

// Layer type flags read by the shader tree.
enum {
    TLAYER_FLAG_LOCATOR = 0x2,        // the type projects through a texture locator
    TLAYER_FLAG_CLIP = 0x4,           // the type reads an image clip
    TLAYER_FLAG_OWN_EFFECT = 0x20,    // the type keeps "(all)" as its effect
    TLAYER_FLAG_RENDER_OUTPUT = 4096, // what TLayerFlags answers for a render output
};

// The type definition record of a layer type.
typedef struct TLayerTypeDef
{
    const TextureLayerFuncs* funcs;
    void* vectorType;
    void* data; // the server of a value texture, else null
    uint32_t flags;
} TLayerTypeDef;

// TextureLayerDefine with the type's data; its type code, 0 on failure.
QUILLON_API int32_t TextureLayerDefine2(const char* category, const char* typeName, void* vectorType,
                                        uint32_t flags, const TextureLayerFuncs* funcs, void* data);
// The definition record of a layer type or of its nearest defined super type;
// null for a type that is no layer.
QUILLON_API const TLayerTypeDef* TextureLayerTypeDef(int32_t type);
// 1 when the GUID is the "textureLayer" interface's.
QUILLON_API int TextureLayerAttachTest(const ZtGUID* guid);
// The types derived directly from "textureLayer" of the category: a
// "procedural" type belongs to every category; types without a category and
// "capsule" are never listed. The name of the n-th, or null.
QUILLON_API int TextureLayerDefCount(const char* category);
QUILLON_API const char* TextureLayerDefName(const char* category, int n);
// Always null: the list of layer items is not kept.
QUILLON_API void* TextureLayerList(void);

// --- Blend modes -------------------------------------------------------------------

// 15 modes: 0 normal, 1 add, 2 subtract, 3 difference, 4 normal multiply
// ("normalmult" as the "blend" channel's choice), 5 divide, 6 multiply,
// 7 screen, 8 overlay, 9 softlight, 10 hardlight, 11 darken, 12 lighten,
// 13 colordodge, 14 colorburn.
QUILLON_API int TextureLayerBlendCount(void);
// The display name of mode n, null outside 0 to 14.
QUILLON_API const char* TextureLayerBlendName(int n);
// Blends the texture value into current (four doubles) with the mode and
// weight: as a colour (current[0..2], alpha in current[3]) when valueType is
// 1, else as the scalar current[0]. Mode 0 with texture alpha and weight both
// exactly 1 replaces the value (a colour's alpha becomes 1); otherwise each
// component mixes toward the mode's result by alpha * weight, unclamped.
QUILLON_API void TextureLayerBlendValue(const ZtTextureValue* texture, double* current, int valueType, int mode,
                                        double weight);

// --- Layer links -------------------------------------------------------------------

// The first texture locator (type 8), clip (type 2) or texture layer (the
// mask layer) the layer links to in "shadeLoc", or null.
QUILLON_API CineItem* TLayerLocator(CineItem* layer);
QUILLON_API CineItem* TLayerClip(CineItem* layer);
QUILLON_API CineItem* TLayerMaskLayer(CineItem* layer);
// 1 when the item is a group (of the "mask" type).
QUILLON_API int TLayerIsGroup(CineItem* item);
// Nonzero when some item links to the layer in "shadeLoc".
QUILLON_API int TLayerIsMaskLayer(CineItem* layer);
// 4096 for a render output, else the flags word of the layer's type; 0 for
// an item that is no layer.
QUILLON_API uint32_t TLayerFlags(CineItem* item);

QUILLON_EXTERN_C_END
