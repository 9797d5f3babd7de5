// mbin_query.cpp -- what a bin answers about the shader tree: the group scan
// over its key, its cache of applicable layers and the walks over it, the
// layer and render-output tests, the displacement and fur flags, and the
// polygon census of a bin.
#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/hygraph.h>

#include <quillon/action.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>
#include <quillon/mesh.h>
#include <quillon/poly.h>
#include <quillon/pvmathsample.h>
#include <quillon/shade.h>

#include "mbin_shade_internal.h"

// One list of layer items per owner: entry 0 the render item's, entry i + 1
// the i-th group item's; a pruned entry is not live.
struct MBinLayerCache
{
    std::vector<std::vector<CineItem*>> lists;
    std::vector<char> live;
};

namespace {

bool OfType(CineItem* item, const char* name)
{
    const int32_t type = CineLookupType(name);
    return item && type > 0 && CineItemTestType(item, type);
}

HyGraph* ShadeLinks(CineItem* item)
{
    return item ? TextureLayerHyGraph(CineItemContext(item)) : nullptr;
}

// The item a group is restricted to: its first "shadeLoc" link to an item of
// a mask type.
CineItem* GroupMaskObject(CineItem* group)
{
    HyGraph* graph = ShadeLinks(group);
    const int32_t n = graph ? HyGraphFwdCount(graph, group) : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto* to = static_cast<CineItem*>(HyGraphFwdByIndex(graph, group, i));
        if (to && CineItemTestTypes(to, CineMaskTypes()))
            return to;
    }
    return nullptr;
}

// An item resolved to the layer it belongs to: a non-layer to the first
// item linking to it, a mask layer to the layer it masks.
CineItem* Resolve(CineItem* item)
{
    HyGraph* graph = ShadeLinks(item);
    if (!graph || !item)
        return item;
    if (!OfType(item, "textureLayer"))
        return HyGraphRevCount(graph, item) > 0 ? static_cast<CineItem*>(HyGraphRevByIndex(graph, item, 0)) : nullptr;
    const int32_t n = HyGraphRevCount(graph, item);
    for (int32_t i = 0; i < n; ++i) {
        auto* from = static_cast<CineItem*>(HyGraphRevByIndex(graph, item, i));
        if (OfType(from, "textureLayer"))
            return from;
    }
    return item;
}

bool IsGroupOf(MeshBin* bin, CineItem* item)
{
    return MeshBinHasMaskItem(bin, item) != 0;
}

std::vector<CineItem*> Applicable(MeshBin* bin, CineItem* owner)
{
    std::vector<CineItem*> out;
    OrdArray children{};
    CineItemCollectChildren(owner, &children);
    for (uint32_t i = 0; i < children.count; ++i) {
        auto* child = static_cast<CineItem*>(children.items[i]);
        if (OfType(child, "textureLayer") && (!TLayerIsGroup(child) || IsGroupOf(bin, child)))
            out.push_back(child);
    }
    OrdFree(&children);
    return out;
}

void BuildCache(MeshBin* bin)
{
    MeshBinSet* set = bin->set;
    if (!set->rootItem)
        return;
    MBinLockLayers(1);
    if (!bin->layerCache) {
        auto* cache = new MBinLayerCache();
        const size_t n = bin->k.groupItems.size() + 1;
        cache->lists.resize(n);
        cache->live.assign(n, 1);
        cache->lists[0] = Applicable(bin, set->rootItem);
        for (size_t i = 1; i < n; ++i)
            cache->lists[i] = Applicable(bin, bin->k.groupItems[i - 1]);
        for (bool removed = true; removed;) {
            removed = false;
            for (size_t i = 0; i < n; ++i) {
                if (!cache->live[i] || !cache->lists[i].empty())
                    continue;
                CineItem* owner = i == 0 ? set->rootItem : bin->k.groupItems[i - 1];
                for (auto& list : cache->lists)
                    list.erase(std::remove(list.begin(), list.end(), owner), list.end());
                cache->live[i] = 0;
                removed = true;
            }
        }
        bin->layerCache = cache;
        bin->layerCacheCount = static_cast<int>(n);
    }
    MBinLockLayers(0);
}

const std::vector<CineItem*>* Entry(MeshBin* bin, CineItem* owner)
{
    MBinLayerCache* cache = bin->layerCache;
    if (!cache)
        return nullptr;
    size_t at = 0;
    if (owner != bin->set->rootItem) {
        auto found = std::find(bin->k.groupItems.begin(), bin->k.groupItems.end(), owner);
        if (found == bin->k.groupItems.end())
            return nullptr;
        at = static_cast<size_t>(found - bin->k.groupItems.begin()) + 1;
    }
    return cache->live[at] ? &cache->lists[at] : nullptr;
}

int WalkLayers(MeshBin* bin, CineItem* owner, CineItem* item, MeshBinLayerFn fn, void* data)
{
    const std::vector<CineItem*>* list = Entry(bin, owner);
    if (!list)
        return 0;
    for (CineItem* layer : *list) {
        if (TLayerIsGroup(layer)) {
            CineItem* object = GroupMaskObject(layer);
            if (item && object && !ShadeMaskTestObject(object, item))
                continue;
            if (fn(data, layer) || WalkLayers(bin, layer, item, fn, data))
                return 1;
        } else if (fn(data, layer)) {
            return 1;
        }
    }
    return 0;
}

struct Finder
{
    CineItem* target;
    CineItem* item;
    int found;
};

int FindLayer(void* data, CineItem* layer)
{
    auto* f = static_cast<Finder*>(data);
    if (layer == f->target) {
        f->found = 1;
        return 1;
    }
    if (TLayerIsGroup(layer)) {
        CineItem* object = GroupMaskObject(layer);
        if ((!f->item && object) || (f->item && object && !ShadeMaskTestObject(object, f->item)))
            return 1;
    }
    return 0;
}

int FindIn(CineItem* target, MeshBin* bin, CineItem* item)
{
    if (!bin || !bin->set || !bin->set->rootItem)
        return 0;
    Finder f{target, item, 0};
    MeshBinEnumerateLayers(bin, item, FindLayer, &f);
    return f.found;
}

const char* EffectOf(CineItem* layer)
{
    Cinema* scene = CineItemContext(layer);
    CineAction* setup = scene ? CineActionGetDefault(scene, 0) : nullptr;
    const int32_t channel = CineItemLookupChannel(layer, "effect");
    return setup && channel >= 0 ? static_cast<const char*>(CineActionValueCust(setup, layer, channel)) : nullptr;
}

struct Counter
{
    int count;
    int (*test)(CineItem*);
};

int CountLayer(void* data, CineItem* layer)
{
    auto* c = static_cast<Counter*>(data);
    c->count += c->test(layer);
    return 0;
}

int Displaces(CineItem* layer)
{
    if (!(TLayerFlags(layer) & 0x2000))
        return 0;
    const char* effect = EffectOf(layer);
    return effect && (strcmp(effect, "displace") == 0 || strcmp(effect, "vectorDisplace") == 0);
}

int Furry(CineItem* layer)
{
    return (TLayerFlags(layer) & 0x10000) ? 1 : 0;
}

int Compute(MeshBin* bin, int (*test)(CineItem*))
{
    Counter c{0, test};
    MeshBinEnumerateLayers(bin, bin->set->item, CountLayer, &c);
    return c.count > 0 ? 1 : 0;
}

} // namespace

void MBinFreeLayerCache(MeshBin* bin)
{
    MBinLockLayers(1);
    delete bin->layerCache;
    bin->layerCache = nullptr;
    bin->layerCacheCount = 0;
    MBinLockLayers(0);
}

extern "C" {

MeshBinSet* MeshBinScanInit(MeshBin* bin)
{
    if (!bin)
        return nullptr;
    bin->k.scanPosition = 0;
    bin->set->scanNode = 0;
    return bin->set;
}

MeshBinSet* MeshBinScanSetNode(MeshBin* bin, CineItem* groupItem)
{
    if (!bin)
        return nullptr;
    bin->set->scanNode = MBinGroupIndex(groupItem);
    return bin->set;
}

uint32_t MeshBinScanCurrent(MeshBin* bin)
{
    return bin ? bin->k.scanPosition : 0;
}

void MeshBinScanSetCurrent(MeshBin* bin, uint32_t position)
{
    if (bin)
        bin->k.scanPosition = position;
}

int MeshBinScanFind(MeshBin* bin)
{
    const std::vector<uint32_t>& key = bin->k.key;
    for (size_t j = bin->k.scanPosition; j < key.size(); ++j)
        if (key[j] == bin->set->scanNode) {
            bin->k.scanPosition = static_cast<uint32_t>(j + 1);
            return 1;
        }
    return 0;
}

int MeshBinTestMask(MeshBin* bin, void* mask, CineItem* item, int surfaceKind)
{
    if (bin && !bin->set->item && !bin->set->rootItem)
        return 1; // a preview bin passes every group
    const auto* m = mask ? *static_cast<const IZtTextureMaskTable* const*>(mask) : nullptr;
    if (m && item) {
        CineItem* object = nullptr;
        if (m->MaskItem(mask, &object) == ZTe_OK && object && !ShadeMaskTestObject(object, item))
            return 0;
    }
    if (m && surfaceKind) {
        const int32_t kind = m->SurfaceKind(mask);
        if (kind && kind != surfaceKind)
            return 0;
    }
    return bin ? MeshBinScanFind(bin) : 1;
}

CineItem* const* MeshBinRootLayers(MeshBin* bin, int* count)
{
    if (count)
        *count = 0;
    if (!bin || !bin->set->item || !bin->set->rootItem)
        return nullptr;
    if (!bin->layerCache)
        BuildCache(bin);
    const std::vector<CineItem*>* list = Entry(bin, bin->set->rootItem);
    if (!list || list->empty())
        return nullptr;
    if (count)
        *count = static_cast<int>(list->size());
    return list->data();
}

void MeshBinEnumerateLayers(MeshBin* bin, CineItem* item, MeshBinLayerFn fn, void* data)
{
    if (!bin || !bin->set->rootItem)
        return;
    if (!bin->layerCache)
        BuildCache(bin);
    WalkLayers(bin, bin->set->rootItem, item, fn, data);
}

int MeshBinTestItem(MeshBin* bin, CineItem* item, CineItem* layer)
{
    CineItem* resolved = Resolve(layer);
    CineItem* parent = resolved ? CineItemParent(resolved) : nullptr;
    if (!parent)
        return 0;
    if (parent == bin->set->rootItem)
        return 1;
    if (!IsGroupOf(bin, parent))
        return 0;
    return !item || GroupMaskObject(parent) == item;
}

int TextureLayerTestBinItem(CineItem* layer, MeshBin* bin, CineItem* item)
{
    return FindIn(layer, bin, item);
}

int RenderOutputTestBinItem(CineItem* output, MeshBin* bin, CineItem* item)
{
    if (bin && bin->k.maskObjects.empty())
        return 1;
    return FindIn(output, bin, item);
}

int MeshBinLayerApplies(MeshBin* bin, CineItem* layer)
{
    CineItem* resolved = Resolve(layer);
    CineItem* parent = resolved ? CineItemParent(resolved) : nullptr;
    return parent && (parent == bin->set->rootItem || IsGroupOf(bin, parent));
}

int MeshBinIsDisplaced(MeshBin* bin, int compute)
{
    if (bin->displaced < 0) {
        if (!compute)
            return 0;
        bin->displaced = Compute(bin, Displaces);
    }
    return bin->displaced;
}

int MeshBinIsFurry(MeshBin* bin, int compute)
{
    if (bin->furry < 0) {
        if (!compute)
            return 0;
        bin->furry = Compute(bin, Furry);
    }
    return bin->furry;
}

void MeshBinFurSetAmplitude(MeshBin* bin, double amplitude)
{
    bin->furAmplitude = amplitude;
}

double MeshBinFurAmplitude(MeshBin* bin)
{
    return bin->furAmplitude;
}

const MeshBinSmooth* MeshBinSmoothing(MeshBin*, int)
{
    return nullptr;
}

void MeshBinDispInvalidate(MeshBin* bin, void*, CineItem* layer)
{
    if (!GLDisplacement())
        return;
    if (bin) {
        if (bin->set->mesh)
            MeshChangeEvent(bin->set->mesh, 32);
        return;
    }
    Cinema* scene = layer ? CineItemContext(layer) : nullptr;
    for (MeshBinSet* set : MBinAllSets()) {
        if (!set->item || !set->rootItem || (scene && CineItemContext(set->item) != scene))
            continue;
        for (MeshBin* each : set->order)
            if ((!layer || !each->layerCache || MeshBinLayerApplies(each, layer)) && set->mesh)
                MeshChangeEvent(set->mesh, 32);
    }
}

int MBinCensusCell(void*, uint32_t)
{
    return 1;
}

int MBinCensusPolygon(void* census, MeshPolygon* polygon)
{
    auto* word = static_cast<int*>(census);
    if (polygon->type && (polygon->type->flags & POLYTYPE_CURVE)) {
        *word = 3;
        return 0;
    }
    *word |= 1;
    return 1;
}

} // extern "C"
