// shade_links.cpp -- the links of layer items: the scene's "shadeLoc" graph
// and the queries that follow a layer's first link of a wanted type.
#include <quillon/cinema.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>
#include <quillon/shade.h>

#include "shade_internal.h"

namespace {

HyGraph* GraphOf(CineItem* item)
{
    return item ? TextureLayerHyGraph(CineItemContext(item)) : nullptr;
}

// The first item of the type (or a subtype) the layer links to.
CineItem* FirstLink(CineItem* layer, int32_t type)
{
    HyGraph* graph = GraphOf(layer);
    if (!graph || type <= 0)
        return nullptr;
    const int32_t count = HyGraphFwdCount(graph, layer);
    for (int32_t i = 0; i < count; ++i) {
        auto* to = static_cast<CineItem*>(HyGraphFwdByIndex(graph, layer, i));
        if (to && CineItemTestType(to, type))
            return to;
    }
    return nullptr;
}

} // namespace

extern "C" {

HyGraph* TextureLayerHyGraph(Cinema* scene)
{
    CinemaGraph* graph = scene ? CinemaGraphLookup(scene, "shadeLoc") : nullptr;
    return graph ? CinemaGraphHyGraph(graph) : nullptr;
}

CineItem* TLayerLocator(CineItem* layer)
{
    return FirstLink(layer, SHADE_TYPE_LOCATOR);
}

CineItem* TLayerClip(CineItem* layer)
{
    return FirstLink(layer, SHADE_TYPE_CLIP);
}

CineItem* TLayerMaskLayer(CineItem* layer)
{
    return FirstLink(layer, SHADE_TYPE_LAYER);
}

int TLayerIsGroup(CineItem* item)
{
    const int32_t group = CineLookupType("mask");
    return item && group > 0 && CineItemTestType(item, group) ? 1 : 0;
}

int TLayerIsMaskLayer(CineItem* layer)
{
    HyGraph* graph = GraphOf(layer);
    return graph && HyGraphRevCount(graph, layer) > 0 ? 1 : 0;
}

uint32_t TLayerFlags(CineItem* item)
{
    if (!item)
        return 0;
    const int32_t output = CineLookupType("renderOutput");
    if (output > 0 && CineItemTestType(item, output))
        return TLAYER_FLAG_RENDER_OUTPUT;
    const TLayerTypeDef* def = TextureLayerTypeDef(CineItemType(item));
    return def ? def->flags : 0;
}

} // extern "C"
