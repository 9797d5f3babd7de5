// shade_item.cpp -- what makes an item a texture layer: the "textureLayer"
// package's instance behaviour (the types layers go under, the locator and
// clip a new layer takes from its source, the locator a deleted layer was
// the last to use).
#include <sollum/ckpt.h>
#include <sollum/hygraph.h>

#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/shade.h>

#include "shade_internal.h"

namespace {

const int32_t kParentTypes[] = {SHADE_TYPE_LAYER, SHADE_TYPE_RENDER, SHADE_TYPE_LIGHT, SHADE_TYPE_ENVIRONMENT, 0};

const int32_t* ParentTypes(CineItem*, void*)
{
    return kParentTypes;
}

uint32_t TypeFlags(CineItem* item)
{
    const TLayerTypeDef* def = TextureLayerTypeDef(CineItemType(item));
    return def ? def->flags : 0;
}

void Link(HyGraph* links, CineItem* layer, CineItem* to)
{
    CkptRecover(HyGraphAddLink(links, layer, to));
}

// A new layer (or one completed later, with no source): the locator and the
// clip of its source; without a source's locator, a new one when allowed.
void TakeLinks(CineItem* layer, CineItem* source, bool createLocator)
{
    Cinema* scene = CineItemContext(layer);
    HyGraph* links = TextureLayerHyGraph(scene);
    if (!links)
        return;
    const uint32_t flags = TypeFlags(layer);
    if ((flags & TLAYER_FLAG_LOCATOR) && !TLayerLocator(layer)) {
        CineItem* locator = source ? TLayerLocator(source) : nullptr;
        // A copy projects through its own copy of the locator; an instance
        // shares its source's.
        if (locator && CineItemContext(locator) == scene && !CineItemSource(layer))
            locator = CineItemCopy(locator, 0);
        if (!locator && createLocator && CineTypeName(SHADE_TYPE_LOCATOR))
            locator = CineItemCreate(scene, SHADE_TYPE_LOCATOR);
        if (locator && CineItemContext(locator) == scene)
            Link(links, layer, locator);
    }
    if (!source)
        return;
    if ((flags & TLAYER_FLAG_CLIP) && !TLayerClip(layer)) {
        CineItem* clip = TLayerClip(source);
        if (clip && CineItemContext(clip) == scene)
            Link(links, layer, clip);
    }
}

void Added(CineItem* item, void*, CineItem* from)
{
    TakeLinks(item, from, true);
}

void DeferredComplete(CineItem* item, void*)
{
    TakeLinks(item, nullptr, false);
}

// A doomed layer takes the locator only it uses with it.
void Removing(CineItem* item, void*)
{
    HyGraph* links = TextureLayerHyGraph(CineItemContext(item));
    CineItem* locator = TLayerLocator(item);
    if (links && locator && HyGraphRevCount(links, locator) == 1)
        CineItemDestroy(locator);
}

const CinePackageFuncs kLayerFuncs = {
    nullptr, nullptr, nullptr, ParentTypes, Added, nullptr, DeferredComplete, Removing,
};

} // namespace

void ShadeSetLayerFuncs(const char* package)
{
    CkptRecover(CinePackageSetFuncs(package, &kLayerFuncs));
}
