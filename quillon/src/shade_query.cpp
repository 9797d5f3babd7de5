// shade_query.cpp -- queries of the shader tree that read layer items: the
// texture effect a layer drives, its shading context, its neighbours in the
// tree and the item a group is restricted to.
#include <string.h>

#include <sollum/hygraph.h>

#include <quillon/action.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>
#include <quillon/shade.h>

#include "shade_internal.h"

namespace {

constexpr int32_t kEffectChannel = 4;
constexpr int32_t kProjTypeChannel = 23;
constexpr int32_t kProjectUV = 6;
constexpr uint32_t kFlagVertexFeature = 0x400;
constexpr int32_t kTypeMesh = 4, kTypeCamera = 6;

// The context an item of these types decides, or null.
const char* ContextOfType(CineItem* item)
{
    if (CineItemTestType(item, SHADE_TYPE_RENDER) || CineItemTestType(item, kTypeMesh))
        return "surface";
    if (CineItemTestType(item, SHADE_TYPE_LIGHT))
        return "light";
    if (CineItemTestType(item, SHADE_TYPE_ENVIRONMENT))
        return "environment";
    if (CineItemTestType(item, kTypeCamera))
        return "camera";
    return nullptr;
}

bool Empty(const char* text)
{
    return !text || !*text;
}

bool Is(const char* text, const char* name)
{
    return text && strcmp(text, name) == 0;
}

} // namespace

const char* ShadeChannelText(CineItem* item, int32_t channel)
{
    Cinema* scene = item ? CineItemContext(item) : nullptr;
    CineAction* setup = scene ? CineActionGetDefault(scene, 0) : nullptr;
    const auto* text = setup ? static_cast<const char*>(CineActionValueCust(setup, item, channel)) : nullptr;
    return text ? text : "";
}

extern "C" {

const char* TLayerEffect(CineItem* layer)
{
    if (!layer)
        return "";
    const uint32_t flags = TLayerFlags(layer);
    const bool output = flags == TLAYER_FLAG_RENDER_OUTPUT;
    if (!output && !(flags & (TLAYER_FLAG_EFFECT | TLAYER_FLAG_OUTPUT)))
        return "";
    if (TLayerIsMaskLayer(layer))
        return "layerMask";
    const char* own = ShadeChannelText(layer, kEffectChannel);
    if (output || TLayerIsGroup(layer))
        return own;
    if (Empty(own) && (flags & TLAYER_FLAG_OWN_EFFECT))
        own = "(all)";
    CineItem* parent = CineItemParent(layer);
    if (parent && TLayerIsGroup(parent)) {
        const char* group = ShadeChannelText(parent, kEffectChannel);
        if (!Empty(group) && !Is(group, "(all)") && !Is(own, "layerMask") && !Is(own, "groupMask"))
            return group;
        return own;
    }
    if ((flags & TLAYER_FLAG_OUTPUT) && !(flags & TLAYER_FLAG_EFFECT) && Empty(own)) {
        const char* fallback = TextureEffectDefault("output");
        return fallback ? fallback : "";
    }
    return own;
}

const char* TLayerShadeContext(CineItem* item)
{
    if (!item)
        return "surface";
    CineItem* start = item;
    if (!CineItemTestType(item, SHADE_TYPE_LAYER)) {
        if (const char* own = ContextOfType(item))
            return own;
    }
    if (CineItem* base = TLayerBaseLayer(item))
        start = base;
    for (CineItem* at = start; at; at = CineItemParent(at))
        if (const char* found = ContextOfType(at))
            return found;
    return "surface";
}

CineItem* TLayerBaseLayer(CineItem* layer)
{
    HyGraph* graph = layer ? TextureLayerHyGraph(CineItemContext(layer)) : nullptr;
    return graph && HyGraphRevCount(graph, layer) > 0 ? static_cast<CineItem*>(HyGraphRevByIndex(graph, layer, 0))
                                                       : nullptr;
}

CineItem* TLayerNextLayer(CineItem* layer)
{
    CineItem* parent = layer ? CineItemParent(layer) : nullptr;
    if (!parent)
        return nullptr;
    Cinema* scene = CineItemContext(layer);
    const int index = CineSubItemIndex(scene, parent, layer);
    return index >= 0 && index + 1 < CineSubItemCount(scene, parent) ? CineSubItemByIndex(scene, parent, index + 1)
                                                                      : nullptr;
}

int TLayerHasVertexFeature(CineItem* layer)
{
    const uint32_t flags = TLayerFlags(layer);
    if (!layer || flags == TLAYER_FLAG_RENDER_OUTPUT)
        return 0;
    if (CineItem* locator = TLayerLocator(layer)) {
        CineAction* setup = CineActionGetDefault(CineItemContext(layer), 0);
        if (setup && CineChannelName(locator, kProjTypeChannel) &&
            CineActionValueInt(setup, locator, kProjTypeChannel, 0.0) == kProjectUV)
            return 1;
    }
    return (flags & kFlagVertexFeature) ? 1 : 0;
}

CineItem* MaskObject(CineItem* group)
{
    HyGraph* graph = group ? TextureLayerHyGraph(CineItemContext(group)) : nullptr;
    return graph && HyGraphFwdCount(graph, group) > 0 ? static_cast<CineItem*>(HyGraphFwdByIndex(graph, group, 0))
                                                       : nullptr;
}

} // extern "C"
