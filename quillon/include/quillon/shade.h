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

#include <sollum/evalstack.h>
#include <sollum/guid.h>

#include <quillon/export.h>
#include <quillon/svec.h>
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
    TLAYER_FLAG_GROUP = 0x1,          // the type builds a group filter of its own
    TLAYER_FLAG_EFFECT = 0x8,         // the type drives the texture effect its "effect" names
    TLAYER_FLAG_OUTPUT = 0x10,        // output layer: its packets are blended whole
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

// The function table a layer type gives TextureLayerDefine, seen typed: the
// first two words are not used; null entries take the defaults.
typedef struct TextureLayerTypeFuncs
{
    void* reserved[2];
    // The update bits of a change of the channel (its index, -1 for none).
    int32_t (*updateClass)(void* wrapper, int32_t channel);
    // Declares the type's channels to the evaluation of its filter.
    ZTresult (*linkChannels)(void* wrapper, void* attributes, CineItem* item);
    // Groups: the group filter from the attributes (GroupFilterCreate).
    void* (*maskFilter)(void* wrapper, void* attributes, CineItem* item, int32_t* counter, int32_t form);
    // The type's own filter (its textureEval interface, one reference) from
    // the attributes, the type's own channels from attribute first.
    void* (*evalFilter)(void* wrapper, void* attributes, CineItem* item, int32_t first);
    void* (*allocInstance)(void* server);
    void (*freeInstance)(void* server, void* instance);
} TextureLayerTypeFuncs;

// The textureLayer interface every item of a layer type defined with a
// function table answers ("txtrLayer.wrapper"): 4, 5 and 6 run in a frame
// of their own and answer its code; a missing table entry gives ZTe_NOTIMPL
// (the default link-channels declares the item's own channels from 6).
typedef struct IZtTextureLayerTypeTable
{
    ZT_COMMON_SLOTS;
    uint32_t (*Flags)(void* self);                                   // 3
    ZTresult (*VectorType)(void* self, void** type);                 // 4: one reference, or null
    int32_t (*UpdateClass)(void* self, int32_t channel);             // 5
    ZTresult (*LinkChannels)(void* self, void* evaluation);          // 6
    ZTresult (*MaskFilter)(void* self, void* attributes, int32_t* counter, int32_t form, void** filter); // 7
    ZTresult (*EvalFilter)(void* self, void* attributes, int32_t first, void** filter);                // 8
} IZtTextureLayerTypeTable;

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

// --- Layer queries -----------------------------------------------------------------
//
// Values are read in the scene's setup action.

// The texture effect the layer drives: empty for a layer whose type drives
// none; "layerMask" for a mask layer; a group's or render output's "effect";
// else its "effect" ("(all)" when empty and the type keeps "(all)"), replaced
// by a parent group's own effect unless that is empty or "(all)" or the
// layer's is "layerMask" or "groupMask"; an empty effect of an output layer
// outside groups is the "output" context's default.
QUILLON_API const char* TLayerEffect(CineItem* layer);
// The shading context of an item: "surface", "light", "environment" or
// "camera", by the first render item or mesh, light, environment or camera
// met from the item (a mask layer from its masked layer) up its parents;
// "surface" when none.
QUILLON_API const char* TLayerShadeContext(CineItem* item);
// The layer a mask layer masks (the first item linking to it), or null.
QUILLON_API CineItem* TLayerBaseLayer(CineItem* layer);
// The next child of the layer's parent, or null.
QUILLON_API CineItem* TLayerNextLayer(CineItem* layer);
// 1 when the layer's first locator projects by UV ("projType" 6), else the
// type's flag 0x400; 0 for render outputs.
QUILLON_API int TLayerHasVertexFeature(CineItem* layer);
// The item a group is restricted to: its first "shadeLoc" link, or null.
QUILLON_API CineItem* MaskObject(CineItem* group);

// --- Filters of the shader tree -----------------------------------------------------
//
// Scene evaluation turns every layer into a filter object and every group
// into a group filter over a "shaderStack" evaluation stack of its
// children's filters; a layer's "filter" channel (and a group's "binFilter")
// holds the object as a "texFilter" value. Every filter answers the
// textureEval interface; groups also answer textureMask. Filters are built on
// the evaluation thread and only read by render threads, which evaluate one
// filter on many samples at once: a filter's scratch vectors are per thread.

#define SHADE_GUID_TEXTUREEVAL "B9FF3F84-FEB1-5b7C-9C32-D27FE9B6DAF9"
#define SHADE_GUID_TEXTUREMASK "CA35FED9-CEF8-5F0b-85BE-28134844E29C"
#define SHADE_GUID_TEXTUREVMAP "98022D63-23EF-5D01-BF77-76CD6DE64552"
#define SHADE_GUID_TEXTUREGL "D986D56E-FC2D-5062-8086-BF9B5DD61663"

// textureEval. Slots a filter leaves null are skipped by its callers.
typedef struct IZtTextureEvalTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Setup)(void* self, int32_t pass); // 3: before evaluating the pass
    void (*Cleanup)(void* self);                 // 4
    // 5: evaluates the filter on a sample vector for the pass PassIndex gave.
    void (*Evaluate)(void* self, GenVector* vector, int32_t pass);
    // 6: the vector type (one reference, in *type) the filter writes for the
    // pass that vectorType selects.
    ZTresult (*PassType)(void* self, void* vectorType, void** type);
    // 7: the pass index for a slice wanting vectorType, -1 when not written;
    // argument is the slice's argument (the consumer's feature service).
    int32_t (*PassIndex)(void* self, void* vectorType, void* argument, MeshBin* bin, int32_t surfaceKind);
    // 8: adds the vertex features the filter needs for an element (its kind
    // interface) to a "tableau.vertex" object.
    ZTresult (*Features)(void* self, void* element, void* vertex, MeshBin* bin, int32_t surfaceKind);
    int32_t (*Smoothing)(void* self, double* amount, double* angle);                  // 9
    int32_t (*BlendInfo)(void* self, double* opacity, int32_t* invert, int32_t* mode); // 10: enable
    int32_t (*Opaque)(void* self);                                                   // 11
    ZTresult (*VectorType)(void* self, void** type);                                 // 12: one reference
    ZTresult (*EffectType)(void* self, void** type);                                 // 13: one reference, or null
    ZTresult (*Item)(void* self, CineItem** item);                                   // 14
} IZtTextureEvalTable;

// textureMask: what a mesh bin tests a group against.
typedef struct IZtTextureMaskTable
{
    ZT_COMMON_SLOTS;
    uint32_t (*TagType)(void* self);                     // 3: 'MATR', 'PART', 'PICK' or 0
    ZTresult (*Tag)(void* self, const char** tag);       // 4
    ZTresult (*MaskItem)(void* self, CineItem** item);   // 5
    int32_t (*SurfaceKind)(void* self);                  // 6: 0 all, 1 surfaces, 2 fur
    ZTresult (*ChildStack)(void* self, EvalStack** stack); // 7
} IZtTextureMaskTable;

// textureVMap: the vertex maps a filter needs.
typedef struct IZtTextureVMapTable
{
    ZT_COMMON_SLOTS;
    int32_t (*Count)(void* self);                                 // 3
    ZTresult (*Name)(void* self, int32_t index, const char** name); // 4
    uint32_t (*Type)(void* self, int32_t index);                  // 5
} IZtTextureVMapTable;

// textureGL: the preview drawing of a filter.
typedef struct IZtTextureGLTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Draw)(void* self, void* data); // 3
} IZtTextureGLTable;

// The textureEval defaults other filters may fill their slots with.
QUILLON_API ZTresult Nil_Setup(void* self, int32_t pass);
QUILLON_API void Nil_Cleanup(void* self);
QUILLON_API int32_t Nil_Opaque(void* self);
QUILLON_API int32_t Nil_Smoothing(void* self, double* amount, double* angle);

// The path numbers of the "shaderStack" evaluation stack type, fixed at the
// first start: the paths give a stack entry's filter interfaces.
enum {
    SHADE_PATH_EVAL = 0,
    SHADE_PATH_MASK = 1,
    SHADE_PATH_VMAP = 2,
    SHADE_PATH_GL = 3,
};
QUILLON_API int32_t ShadeStackPathNumber(int which);

// --- Layer filters -----------------------------------------------------------------
//
// Every layer but a group is evaluated through a layer filter
// ("sfilt.textureLayer") wrapping the filter its type makes: disabled or at
// opacity exactly 0 it leaves the sample alone; a layer driving a texture
// effect turns the texture's output into a value and blends it into the
// effect's current value (TextureLayerBlendValue); other layers blend whole
// packets at their opacity (no copy at opacity 1 in mode 0). A mask layer
// scales the next evaluation of the layer it masks through sample.mask.

// Where the filter's attributes beyond the six common ones are: the parent
// group's "effect" and the masked layer's "enable"; -1 for none.
typedef struct ShadeLayerAttrs
{
    int32_t parentEffect;
    int32_t baseEnable;
    int32_t firstLocator;
} ShadeLayerAttrs;

// The layer filter of a layer item from the evaluation attributes (enable,
// opacity, blend, invert, effect at 0 to 4); a group gives its group filter.
// Its textureEval interface, one reference; null for a disabled layer, a
// render output, a mask layer whose masked layer is disabled, or a failure.
QUILLON_API void* TLayerFilterCreate(void* attributes, const ShadeLayerAttrs* indices, CineItem* layer);
// A layer filter around a filter (its textureEval interface, whose reference
// the call takes over, also on failure), enabled, with the layer vector type
// (may be null), effect name, flags, opacity, blend mode and invert; the
// item may be null. One reference, or null on failure.
QUILLON_API void* TLayerFilterWrap(void* inner, void* layerType, const char* effect, uint32_t flags,
                                   double opacity, int32_t blend, int32_t invert, CineItem* item);

// --- Groups and masks --------------------------------------------------------------
//
// A group is an item of the "mask" type: after the six channels of every
// layer, "ptag", "ptyp", "submask", "surfType", "addLayer" and "binFilter".
// Its filter ("sfilt.txtrGroup") evaluates the layered shader of its
// children, built per mesh bin, item and surface kind into a GroupBinEntry,
// restricted by the group's surface kind, scaled by its "groupMask" layers.

// One group filter's state for a mesh bin, item and surface kind (1 ordinary
// surface, 2 fur). The layered-shader build sets shader (one reference,
// released with the entry).
typedef struct GroupBinEntry
{
    MeshBin* bin;
    CineItem* item;
    void* vectorType; // "sample" with the mask packets; the entry's reference
    void* shader;     // the nested layered shader of the group's children, or null
    int32_t surfaceKind;
    void* group;      // the owning group filter record
    void* scratch;    // per-thread scratch vectors
} GroupBinEntry;

// The tag type code of a "ptyp" text: empty or null and "Material" 'MATR',
// "Part" 'PART', "Selection Set" 'PICK', anything else 0.
QUILLON_API uint32_t PTagTypeCode(const char* ptyp);
// The mesh bin and item a group filter's PassIndex and Features work for; set
// by the layered-shader build before it asks them (build thread only).
QUILLON_API void ShadeSetGroupContext(MeshBin* bin, CineItem* item);
// The entry of the group filter (its textureEval or textureMask interface)
// for the bin, item and surface kind, made on first use; null for an object
// that is no group filter. Build thread only; failures raise.
QUILLON_API GroupBinEntry* GroupFilterEntry(void* group, MeshBin* bin, CineItem* item, int32_t surfaceKind);
// Stores the layered-shader build's filter answer for the group: 2 keeps the
// group from writing its mask value.
QUILLON_API void GroupFilterSetAnswer(void* group, int32_t answer);
// The group filter of a group item ("sfilt.txtrGroup", its textureEval
// interface, one reference) from the evaluation attributes: form 5 reads the
// "filter" form's attributes, anything else the "binFilter" form's. counter
// is advanced past what was read. Null on failure.
QUILLON_API void* GroupFilterCreate(void* attributes, int32_t* counter, CineItem* group, int32_t form);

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
