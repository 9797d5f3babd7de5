// shade_layer.cpp -- the layer filter ("sfilt.textureLayer") that wraps the
// filter a layer type makes: it runs that filter on a sample and combines
// what it produced with what the layers before it left, by the layer's
// enable, opacity, blend mode, invert and effect and the sample.mask
// handshake of mask layers. Layers driving a texture effect take the value
// path (texture output to value, value blend, effect write); others blend
// whole packets.
//
// Sections: records; evaluation; interfaces; creation; exported functions.
#include <string.h>

#include <new>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/item.h>
#include <quillon/itemtype.h>

#include "shade_internal.h"

namespace {

// --- Records ---

struct LayerFilter
{
    void* effect;      // the effect object, or null
    void* inner;       // the inner filter's textureEval interface (referenced)
    void* innerVMap;   // its textureVMap interface (referenced), or null
    void* innerGL;     // its textureGL interface (referenced), or null
    void* layerType;   // everything the layer reads and writes
    void* effectType;  // the effect's packets, or null
    ShadeScratch* outputScratch; // per thread: output layers' copies
    ShadeScratch* packetScratch; // per thread: the packet path's copies
    CineItem* item;
    CineItem* related; // the layer this one masks, or null
    double opacity;
    char* effectName;
    CineItem* maskTarget; // written into sample.mask's owner after the layer ran
    int32_t enable;
    int32_t blend;
    uint32_t flags;
    int32_t effectValueType; // 0 scalar, 1 colour
    int32_t invert;
    int32_t innerVMapCount;
    int32_t effectReads;
    int32_t effectWrites;
};

template <class Table> const Table* TableOf(void* ifc)
{
    return *static_cast<Table* const*>(ifc);
}

const IZtTextureEvalTable* Inner(const LayerFilter* f)
{
    return TableOf<IZtTextureEvalTable>(f->inner);
}

void Release(void* object)
{
    if (object)
        XObjectRelease(object);
}

LayerFilter* LayerOf(void* ifc)
{
    return ifc && XObjectIsType(ifc, SHADE_OBJECT_LAYER)
               ? static_cast<LayerFilter*>(XObjectCast(ifc, SHADE_OBJECT_LAYER))
               : nullptr;
}

void LayerFree(void* data)
{
    auto* f = static_cast<LayerFilter*>(data);
    if (!f)
        return;
    Release(f->effect);
    Release(f->inner);
    Release(f->innerVMap);
    Release(f->innerGL);
    Release(f->layerType);
    Release(f->effectType);
    ShadeScratchDestroy(f->outputScratch);
    ShadeScratchDestroy(f->packetScratch);
    StringFree(f->effectName);
    FreeHeap(f, sizeof(LayerFilter));
}

// --- Evaluation ---

void InnerEvaluate(const LayerFilter* f, GenVector* vector, int32_t pass)
{
    if (Inner(f)->Evaluate)
        Inner(f)->Evaluate(f->inner, vector, pass);
}

// The mask handshake: the layer opacity, scaled once by a mask layer's value
// when the sample's owner word names this layer (or any next layer).
double EffectiveOpacity(const LayerFilter* f, GenVector* vector)
{
    ZtSampleMask* mask = SVMaskPacket(vector);
    if (!mask || mask->owner == 0 || (mask->owner != 1 && mask->owner != reinterpret_cast<uintptr_t>(f->item)))
        return f->opacity;
    mask->owner = 0;
    return f->opacity * mask->layerMask;
}

void MarkTarget(const LayerFilter* f, GenVector* vector)
{
    if (!f->related)
        return;
    if (ZtSampleMask* mask = SVMaskPacket(vector))
        mask->owner = reinterpret_cast<uintptr_t>(f->maskTarget);
}

// The texture's output as a value: direct, or mixed by t (inverted on
// request).
void OutputToValue(const LayerFilter* f, const ZtTextureOutput* out, ZtTextureValue* value)
{
    const bool colour = f->effectValueType == 1;
    if (out->kind == 1) {
        value->alpha = out->a0;
        value->value = f->invert ? 1.0 - out->x0 : out->x0;
        if (colour)
            for (int i = 0; i < 3; ++i)
                value->color[i] = f->invert ? 1.0 - out->c0[i] : out->c0[i];
    } else if (out->kind == 0) {
        const double s = f->invert ? 1.0 - out->t : out->t;
        value->alpha = out->a0 + s * (out->a1 - out->a0);
        value->value = out->x0 + s * (out->x1 - out->x0);
        if (colour)
            for (int i = 0; i < 3; ++i)
                value->color[i] = out->c0[i] + s * (out->c1[i] - out->c0[i]);
    }
}

void ValueStep(const LayerFilter* f, GenVector* vector, int32_t pass, double falloff)
{
    const double opacity = EffectiveOpacity(f, vector);
    if (f->flags & TLAYER_FLAG_OUTPUT) {
        GenVector* copy = nullptr;
        if (opacity != 1.0 || f->blend != 0) {
            copy = ShadeScratchVector(f->outputScratch);
            GVCopyType(copy, vector, f->effectType);
        }
        InnerEvaluate(f, vector, pass);
        if (f->invert)
            GVInvert(vector, f->effectType);
        if (copy)
            GVBlend(vector, copy, vector, opacity, f->blend, f->effectType);
        return;
    }
    if (ZtTextureInput* input = SVTxtrInputPacket(vector)) {
        input->wantsLocator = (f->flags & 0x8000) ? 1 : 0;
        input->alphaIgnored = 0;
    }
    double current[4] = {0.0, 0.0, 0.0, 0.0};
    if (f->effectReads) {
        float read[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        TextureEffectGetValue(f->effect, vector, read);
        for (int i = 0; i < 4; ++i)
            current[i] = read[i];
    }
    if (ZtTextureInput* input = SVTxtrInputPacket(vector))
        input->valueKind = f->effectValueType;
    if (f->effectValueType == 0 || f->effectValueType == 1) {
        if (ZtTextureOutput* out = SVTxtrOutputPacket(vector)) {
            *out = {};
            out->a0 = out->a1 = 1.0;
        }
        InnerEvaluate(f, vector, pass);
        const ZtTextureOutput* out = SVTxtrOutputPacket(vector);
        ZtTextureValue* value = SVTxtrValuePacket(vector);
        if (out && value)
            OutputToValue(f, out, value);
    }
    const double weight = (1.0 - falloff) * opacity;
    ZtTextureValue* value = SVTxtrValuePacket(vector);
    const ZtTextureInput* input = SVTxtrInputPacket(vector);
    if (value) {
        const bool ignoreAlpha = input && input->alphaIgnored;
        const double kept = value->alpha;
        if (ignoreAlpha)
            value->alpha = 1.0;
        TextureLayerBlendValue(value, current, f->effectValueType, f->blend, weight);
        value->alpha = kept;
    }
    if (f->effectWrites) {
        const float written[4] = {static_cast<float>(current[0]), static_cast<float>(current[1]),
                                  static_cast<float>(current[2]), static_cast<float>(current[3])};
        TextureEffectSetValue(f->effect, vector, written);
    }
    MarkTarget(f, vector);
}

void PacketPath(const LayerFilter* f, GenVector* vector, int32_t pass)
{
    const double opacity = EffectiveOpacity(f, vector);
    GenVector* copy = nullptr;
    if (opacity != 1.0 || f->blend != 0) {
        copy = ShadeScratchVector(f->packetScratch);
        GVCopyType(copy, vector, f->layerType);
    }
    InnerEvaluate(f, vector, pass);
    if (f->invert)
        GVInvert(vector, f->layerType);
    if (copy)
        GVBlend(vector, copy, vector, opacity, f->blend, f->layerType);
}

// --- Interfaces ---

ZTresult Lyr_Setup(void* self, int32_t pass) noexcept
{
    LayerFilter* f = LayerOf(self);
    return f && Inner(f)->Setup ? Inner(f)->Setup(f->inner, pass) : ZTe_OK;
}

void Lyr_Cleanup(void* self) noexcept
{
    LayerFilter* f = LayerOf(self);
    if (f && Inner(f)->Cleanup)
        Inner(f)->Cleanup(f->inner);
}

void Lyr_Evaluate(void* self, GenVector* vector, int32_t pass) noexcept
{
    LayerFilter* f = LayerOf(self);
    if (!f || !vector || !f->enable || f->opacity == 0.0)
        return;
    CkptBoundary([&] {
        if (f->effect)
            ValueStep(f, vector, pass, 0.0);
        else
            PacketPath(f, vector, pass);
        return ZTe_OK;
    });
}

ZTresult Lyr_PassType(void* self, void* vectorType, void** type) noexcept
{
    LayerFilter* f = LayerOf(self);
    return f && Inner(f)->PassType ? Inner(f)->PassType(f->inner, vectorType, type) : ZTe_OK;
}

int32_t Lyr_PassIndex(void* self, void* vectorType, void* argument, MeshBin* bin, int32_t kind) noexcept
{
    LayerFilter* f = LayerOf(self);
    return f && Inner(f)->PassIndex ? Inner(f)->PassIndex(f->inner, vectorType, argument, bin, kind) : 0;
}

ZTresult Lyr_Features(void* self, void* element, void* vertex, MeshBin* bin, int32_t kind) noexcept
{
    LayerFilter* f = LayerOf(self);
    return f && Inner(f)->Features ? Inner(f)->Features(f->inner, element, vertex, bin, kind) : ZTe_OK;
}

int32_t Lyr_Smoothing(void* self, double* amount, double* angle) noexcept
{
    LayerFilter* f = LayerOf(self);
    if (!f || !f->enable || f->opacity == 0.0 || !Inner(f)->Smoothing)
        return 0;
    return Inner(f)->Smoothing(f->inner, amount, angle);
}

int32_t Lyr_BlendInfo(void* self, double* opacity, int32_t* invert, int32_t* mode) noexcept
{
    LayerFilter* f = LayerOf(self);
    if (!f)
        return 0;
    if (opacity)
        *opacity = f->opacity;
    if (invert)
        *invert = f->invert;
    if (mode)
        *mode = f->blend;
    return f->enable;
}

int32_t Lyr_Opaque(void* self) noexcept
{
    LayerFilter* f = LayerOf(self);
    return f && Inner(f)->Opaque ? Inner(f)->Opaque(f->inner) : 0;
}

ZTresult Lyr_VectorType(void* self, void** type) noexcept
{
    LayerFilter* f = LayerOf(self);
    if (!type)
        return ZTe_INVALIDARG;
    *type = f ? XObjectAddRef(f->layerType) : nullptr;
    return f ? ZTe_OK : ZTe_FAILED;
}

ZTresult Lyr_EffectType(void* self, void** type) noexcept
{
    LayerFilter* f = LayerOf(self);
    if (!type)
        return ZTe_INVALIDARG;
    *type = f && f->effectType ? XObjectAddRef(f->effectType) : nullptr;
    return f ? ZTe_OK : ZTe_FAILED;
}

ZTresult Lyr_Item(void* self, CineItem** item) noexcept
{
    LayerFilter* f = LayerOf(self);
    if (!item)
        return ZTe_INVALIDARG;
    *item = f ? f->item : nullptr;
    return f ? ZTe_OK : ZTe_FAILED;
}

IZtTextureEvalTable s_evalTable = {
    nullptr,       nullptr,       nullptr,    Lyr_Setup,      Lyr_Cleanup,    Lyr_Evaluate, Lyr_PassType, Lyr_PassIndex,
    Lyr_Features,  Lyr_Smoothing, Lyr_BlendInfo, Lyr_Opaque,  Lyr_VectorType, Lyr_EffectType, Lyr_Item,
};

// Vertex maps: the inner filter's; 0 for a disabled or transparent layer.
int32_t Lyr_MapCount(void* self) noexcept
{
    LayerFilter* f = LayerOf(self);
    return f && f->enable && f->opacity != 0.0 ? f->innerVMapCount : 0;
}

ZTresult Lyr_MapName(void* self, int32_t index, const char** name) noexcept
{
    LayerFilter* f = LayerOf(self);
    if (!name)
        return ZTe_INVALIDARG;
    *name = nullptr;
    if (!f || index < 0 || index >= f->innerVMapCount || !f->innerVMap)
        return ZTe_NOTFOUND;
    const auto* t = TableOf<IZtTextureVMapTable>(f->innerVMap);
    return t->Name ? t->Name(f->innerVMap, index, name) : ZTe_NOTIMPL;
}

uint32_t Lyr_MapType(void* self, int32_t index) noexcept
{
    LayerFilter* f = LayerOf(self);
    if (!f || index < 0 || index >= f->innerVMapCount || !f->innerVMap)
        return 0;
    const auto* t = TableOf<IZtTextureVMapTable>(f->innerVMap);
    return t->Type ? t->Type(f->innerVMap, index) : 0;
}

IZtTextureVMapTable s_vmapTable = {nullptr, nullptr, nullptr, Lyr_MapCount, Lyr_MapName, Lyr_MapType};

ZTresult Lyr_Draw(void* self, void* data) noexcept
{
    LayerFilter* f = LayerOf(self);
    if (!f || !f->innerGL)
        return ZTe_OK;
    const auto* t = TableOf<IZtTextureGLTable>(f->innerGL);
    return t->Draw ? t->Draw(f->innerGL, data) : ZTe_OK;
}

IZtTextureGLTable s_glTable = {nullptr, nullptr, nullptr, Lyr_Draw};

const char* Lyr_TypeName(void*) noexcept
{
    return "tlayer:_internal";
}

int32_t Lyr_Compare(void*, void*) noexcept
{
    return 0;
}

ZTresult Lyr_TakeOver(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

IZtEvalFilterTable s_filterTable = {nullptr, nullptr, nullptr, Lyr_TypeName, Lyr_Compare, Lyr_TakeOver};

// --- Creation ---

double Clamp01(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

bool Empty(const char* text)
{
    return !text || !*text;
}

bool Is(const char* text, const char* name)
{
    return text && strcmp(text, name) == 0;
}

// The effect the layer drives, from its own and its parent group's names.
const char* ChooseEffect(const LayerFilter* f, const char* own, const char* parentEffect)
{
    const char* name = f->item && TLayerIsMaskLayer(f->item) ? "layerMask" : own;
    if (!Empty(parentEffect) && !Is(parentEffect, "(all)") && !Is(name, "layerMask") && !Is(name, "groupMask"))
        name = parentEffect;
    if ((f->flags & TLAYER_FLAG_OUTPUT) && Empty(name))
        name = TextureEffectDefault("output");
    if (f->flags & TLAYER_FLAG_OWN_EFFECT)
        return Empty(name) ? "(all)" : name;
    if ((f->flags & TLAYER_FLAG_EFFECT) && !(f->flags & TLAYER_FLAG_OUTPUT) && Empty(name))
        name = TextureEffectDefault(TLayerShadeContext(f->item));
    if (Is(name, "(all)"))
        name = TextureEffectDefault(TLayerShadeContext(f->item));
    return name;
}

// Keeps the name, allocates its effect and merges the effect's packets.
void SetEffect(LayerFilter* f, const char* name)
{
    f->effectName = Empty(name) ? nullptr : StringCopy(name);
    f->effect = f->effectName ? TextureEffectAllocate(f->effectName) : nullptr;
    if (!f->effect)
        return;
    const int32_t type = TableOf<IZtTextureEffectTable>(f->effect)->Type(f->effect);
    f->effectReads = f->effectWrites = type != 0 ? 1 : 0;
    f->effectValueType = type & ~0xF0;
    f->effectType = VTypeAllocate("sample");
    VTypeMerge(f->effectType, f->effect);
    VTypeMerge(f->layerType, f->effectType);
}

struct LayerSettings
{
    void* inner; // textureEval, one reference handed over
    uint32_t flags;
    int32_t enable;
    double opacity;
    int32_t blend;
    int32_t invert;
    const char* effect;
    const char* parentEffect;
    CineItem* item;
    void* layerType; // merged into the layer's type, or null
};

void* MakeLayer(const LayerSettings& s)
{
    return CkptInner<void*>(nullptr, [&] {
        CkptArm1(0, Release, s.inner);
        if (!s.inner)
            CkptRecover(ZTe_INVALIDARG);
        auto* f = static_cast<LayerFilter*>(StdAlloc(sizeof(LayerFilter)));
        CkptArm1(0, LayerFree, f);
        f->inner = XObjectAddRef(s.inner);
        f->innerVMap = XObjectQuery(s.inner, ShadeVMapGuid());
        f->innerGL = XObjectQuery(s.inner, ShadeGLGuid());
        f->layerType = VTypeAllocate("sample");
        if (s.layerType)
            VTypeMerge(f->layerType, s.layerType);
        void* innerType = nullptr;
        if (Inner(f)->VectorType && Inner(f)->VectorType(f->inner, &innerType) == ZTe_OK && innerType) {
            VTypeMerge(f->layerType, innerType);
            XObjectRelease(innerType);
        }
        if (s.item && TLayerMaskLayer(s.item))
            VTypeMerge(f->layerType, ShadeMaskVType());
        f->flags = s.flags;
        f->item = s.item;
        f->enable = s.enable;
        f->blend = s.blend;
        f->invert = s.invert;
        f->opacity = Clamp01(s.opacity);
        if (f->innerVMap) {
            const auto* t = TableOf<IZtTextureVMapTable>(f->innerVMap);
            f->innerVMapCount = t->Count ? t->Count(f->innerVMap) : 0;
        }
        SetEffect(f, ChooseEffect(f, s.effect, s.parentEffect));
        if (s.item && TLayerIsMaskLayer(s.item)) {
            f->related = f->maskTarget = TLayerBaseLayer(s.item);
        } else if (Is(f->effectName, "layerMask")) {
            f->related = f->maskTarget = TLayerNextLayer(s.item);
        }
        f->outputScratch = ShadeScratchCreate(f->effectType);
        f->packetScratch = ShadeScratchCreate(f->layerType);
        // The last step that may fail: from here the object owns the record.
        void* object = XObjectAllocate(SHADE_OBJECT_LAYER, f, ShadeEvalGuid());
        XObjectRelease(s.inner); // the record holds its own reference
        return object;
    });
}

} // namespace

void ShadeDefineLayerObject(void)
{
    if (XCOMSetPacket(SHADE_OBJECT_LAYER, 0, nullptr, LayerFree))
        return;
    XCOMDefineObject(SHADE_OBJECT_LAYER, nullptr);
    XCOMSetPacket(SHADE_OBJECT_LAYER, 0, nullptr, LayerFree);
    XCOMAddInterface(SHADE_OBJECT_LAYER, ShadeEvalGuid(), &s_evalTable);
    XCOMAddInterface(SHADE_OBJECT_LAYER, ShadeVMapGuid(), &s_vmapTable);
    XCOMAddInterface(SHADE_OBJECT_LAYER, ShadeGLGuid(), &s_glTable);
    XCOMAddInterface(SHADE_OBJECT_LAYER, GUIDLookup(EVAL_GUID_FILTER), &s_filterTable);
}

void* TLayerFilterMake(const ShadeAttrs& a, const ShadeLayerAttrs& at, void* rawAttributes, CineItem* layer)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        if (!layer || !a.Int(0) || TLayerFlags(layer) == TLAYER_FLAG_RENDER_OUTPUT)
            return nullptr;
        if (TLayerIsMaskLayer(layer) && at.baseEnable >= 0 && !a.Int(at.baseEnable))
            return nullptr;
        const TLayerTypeDef* def = TextureLayerTypeDef(CineItemType(layer));
        if (!def)
            return nullptr;
        const auto* funcs = reinterpret_cast<const TextureLayerTypeFuncs*>(def->funcs);
        if (def->flags & TLAYER_FLAG_GROUP) {
            int32_t counter = 0;
            if (funcs && funcs->maskFilter)
                return funcs->maskFilter(nullptr, rawAttributes, layer, &counter, 5);
            return GroupFilterMake(a, &counter, layer, 5);
        }
        // A type without a filter of its own (or whose filter could not be
        // made) leaves the layer out.
        void* inner = funcs && funcs->evalFilter ? funcs->evalFilter(nullptr, rawAttributes, layer, 6) : nullptr;
        if (!inner)
            return nullptr;
        LayerSettings s = {};
        s.inner = inner;
        s.flags = def->flags;
        s.enable = 1;
        s.opacity = a.Float(1);
        s.blend = a.Int(2);
        s.invert = a.Int(3);
        s.effect = a.Text(4);
        s.parentEffect = at.parentEffect >= 0 ? a.Text(at.parentEffect) : nullptr;
        s.item = layer;
        return MakeLayer(s);
    });
}

int TLayerFilterScratchCount(void* filter)
{
    LayerFilter* f = LayerOf(filter);
    return f ? ShadeScratchCount(f->outputScratch) + ShadeScratchCount(f->packetScratch) : 0;
}

const char* TLayerFilterEffect(void* filter)
{
    LayerFilter* f = LayerOf(filter);
    return f ? f->effectName : nullptr;
}

// --- Exported functions ---

extern "C" {

void* TLayerFilterWrap(void* inner, void* layerType, const char* effect, uint32_t flags, double opacity,
                       int32_t blend, int32_t invert, CineItem* item)
{
    LayerSettings s = {};
    s.inner = inner;
    s.flags = flags;
    s.enable = 1;
    s.opacity = opacity;
    s.blend = blend;
    s.invert = invert;
    s.effect = effect;
    s.item = item;
    s.layerType = layerType;
    return MakeLayer(s);
}

void* TLayerFilterCreate(void* attributes, const ShadeLayerAttrs* at, CineItem* layer)
{
    const ShadeLayerAttrs none = {-1, -1, -1};
    return TLayerFilterMake(ShadeAttrs(attributes), at ? *at : none, attributes, layer);
}

} // extern "C"
