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

// --- Advanced material ------------------------------------------------------------

// The material's channels follow the six of every layer: diffCol 6 (three
// indexes per colour), diffAmt 9, ... uvMap 60; the filter is filled from
// the values of channels 6 to 60, in that order.
#define MATERIAL_FIRST_CHANNEL 6
#define MATERIAL_CHANNEL_COUNT 55

// The material filter record.
typedef struct MaterialFilter
{
    ZtSampleParms parms; // the "sample.parms" image the material writes
    char uvMap[64];      // empty without a UV map (and with anisotropy 0)
    char effect[64];     // the driven effect, empty when none
    double effectValue[4];
    double displace, bumpAmp, smooth, smAngle, refIndex;
    double opacity; // clamped to 0..1
    int32_t enable, invert, blend;
    int32_t matFlags;
    int32_t clearBump;
    int32_t effectMode; // an effect other than "(all)"
    int32_t fxBump, fxDisplace, fxStencil, fxTransparency;
    int32_t opaque;
} MaterialFilter;

// The packets of a sample a material pass writes (null: absent).
typedef struct MaterialPackets
{
    ZtSampleParms* parms;
    ZtDisplace* displace;
    ZtSurfFlags* flags;
    ZtSampleStencil* stencil;
    ZtFurParms* fur;
    ZtSampleBump* bump;
    ZtTextureOutput* output;
    ZtTextureInput* input;
    ZtSurfaceNormal* normal;
} MaterialPackets;

// Fills the record from the channel values (MATERIAL_CHANNEL_COUNT of
// them), the UV map name ("(none)" counts as none), the effect name and the
// layer's opacity, blend mode and invert. The specular exponent is
// 2^(10 (1 - sqrt(rough)) + 4), split by 2^(5 aniso) with a UV map.
// The effect flags of "transparency" and "sample.stencil" name no effect,
// so in effect mode passes 1, 2 and 4 never run.
QUILLON_API void MaterialFilterInit(MaterialFilter* material, const double* channels, const char* uvMap,
                                    const char* effect, double opacity, int blend, int invert);
// The pass a packet selects: surfFlags 2, shade.output 0, shade.opacity 1,
// displace 3, sample.stencil 4, fur 5, sample.bump 6, else -1.
QUILLON_API int MaterialPassIndex(const char* packet);
// Evaluates one pass on the sample's packets.
QUILLON_API void MaterialEvaluate(const MaterialFilter* material, const MaterialPackets* packets, int pass);
// The update class of a channel: 1 enable, displace, smooth, smAngle and
// uvMap; 66 the transparency colour and amount; 16 dblSided; 2 the others.
QUILLON_API int MaterialUpdateClass(int32_t channel);

// --- Default shader and effect display --------------------------------------------

// Visibility bits of "surfFlags" the default shader owns: cast and receive
// shadows, camera, indirect, reflection, refraction and occlusion rays.
#define DEFSHADE_VISIBILITY 0x2F30
// What a default shader's vector type writes besides "shade.output".
enum {
    DEFSHADE_WRITES_OUTPUT = 0x1,
    DEFSHADE_WRITES_COMPONENTS = 0x2,
    DEFSHADE_WRITES_LUMINOSITY = 0x4,
    DEFSHADE_WRITES_DIFFUSE = 0x8,
    DEFSHADE_WRITES_SUBSURFACE = 0x10,
    DEFSHADE_WRITES_SPECULAR = 0x20,
    DEFSHADE_WRITES_MIRROR = 0x40,
    DEFSHADE_WRITES_TRANSPARENCY = 0x80,
};

// The default shader record ("sfilt.defShade").
typedef struct DefaultShaderFilter
{
    void* lightGroup; // the light-link group item, or null
    float fogColor[3];
    float shadeRate, dirMult, indMult, indSat;
    float fogStart, fogEnd, fogDensity, alphaVal;
    double opacity;
    int32_t indType, fogType, fogEnv, alphaType, lightLink;
    uint32_t visibility; // DEFSHADE_VISIBILITY bits
    int32_t writesFlags, writesFog;
    uint32_t writes; // DEFSHADE_WRITES_ bits of its vector type
    int32_t blend;
    int32_t opaque;
} DefaultShaderFilter;

// The packets of a sample the default shader's passes use (null: absent);
// hasGeometry: the sample's render geometry packet holds geometry.
typedef struct DefaultShaderPackets
{
    ZtShadeOutput* output;
    ZtSurfFlags* flags;
    ZtSurfFog* fog;
    ZtSampleBump* bump;
    int32_t hasGeometry;
} DefaultShaderPackets;

// The channel defaults: every visibility bit, writes-flags and writes-fog
// on, indType 2 ("ic"), lightLink 1 ("exclude"), no light-link group.
QUILLON_API void DefaultShaderDefaults(DefaultShaderFilter* shader);
// surfFog 10, surfFlags 9, sample.bump 8, shade.opacity 0; shade.output by
// what the shader writes: components 1, luminosity 2, diffuse 3, subsurface
// 4, specular 5, mirror 6, transparency 7 (else the whole shading, 1); -1
// for anything else.
QUILLON_API int DefaultShaderPassIndex(const DefaultShaderFilter* shader, const char* packet);
// One pass, counted (atomically) in DefShadeEvalCount: 0 to 7 shade the
// sample (only with render geometry), 8 counts a bump update, 9 writes
// "surfFlags" (the visibility bits only with writes-flags), 10 "surfFog"
// (with writes-fog).
QUILLON_API void DefaultShaderEvaluate(const DefaultShaderFilter* shader, const DefaultShaderPackets* packets,
                                       int pass);
// How often surface shading ran for the pass (0 to 7), for tests, until the
// renderer's surface shading replaces its stand-in.
QUILLON_API int DefaultShaderShadingCalls(int pass);
// The evaluation counter of default shaders (statistics).
QUILLON_API void DefShadeEvalClearCount(void);
QUILLON_API int DefShadeEvalCount(void);
// The effect display: surfFlags 1, shade.opacity 2, else 0. Pass 0 shows
// the effect's value (four floats, type word) as the colour: a colour
// value as it is; a scalar v tints toward red (r' = v + (1 - v) r,
// g' = (1 - v) g, b' = (1 - v) b) when the word has 0x10 and not 0x20
// (and not 0x80 with value type 0), else gives grey v; alpha 1. Pass 1
// writes the neutral "surfFlags" settings and the visibility bits.
QUILLON_API int FxShadePassIndex(const char* packet);
QUILLON_API void FxShadeEvaluate(const float* value, uint32_t typeWord, ZtShadeOutput* output, ZtSurfFlags* flags,
                                 int pass);
// The "sample.parms" a layered-shader build gives a bin: diffuse grey 0.8
// at amount 1, bump 1, bumpAmp 0.02, rough 1 (exponents 16), tranDist and
// subsDist 0.05; a material component's name (exact case) instead makes
// that component visible (for example "rough": white specColor at 0.4).
QUILLON_API void DefaultSurfaceParms(const char* component, ZtSampleParms* parms);

QUILLON_EXTERN_C_END
