// imesh_inst.cpp -- mesh instances: the "meshInst" graph of each scene (a
// link from a source to each of its instances), roots, the exported source
// and instance functions, the "meshInst" package's event function, and the
// "cinema-db" listener that links an instance copied together with its mesh
// to the mesh's copy (the batch map stack).
#include <sollum/btree.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/hygraph.h>

#include <quillon/cinema.h>
#include <quillon/imesh.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

#include "imesh_internal.h"

IMeshState g_imesh;

namespace {

int32_t TriSurfType()
{
    if (g_imesh.triSurfType < 1)
        g_imesh.triSurfType = CineLookupType("triSurf");
    return g_imesh.triSurfType;
}

bool IsInstance(CineItem* item)
{
    return item && CineItemTestType(item, IMESH_TYPE_INSTANCE);
}

// The map of the current batch level, made when asked to; null when no
// batch is open (or the stack could not grow to the level).
LMap* CurrentMap(bool make)
{
    const int level = g_imesh.batchLevel;
    if (level < 0 || static_cast<size_t>(level) >= g_imesh.batchMaps.size())
        return nullptr;
    LMap*& map = g_imesh.batchMaps[static_cast<size_t>(level)];
    if (!map && make)
        map = LMapCreate(16);
    return map;
}

// A batch begins: one level up, with an empty slot. The level counts even
// when the stack cannot grow, so that the ends match the beginnings.
void BatchBegin()
{
    const size_t level = static_cast<size_t>(++g_imesh.batchLevel);
    CkptGuard(0, [&] {
        if (g_imesh.batchMaps.size() <= level)
            g_imesh.batchMaps.resize(level + 1, nullptr);
        return 1;
    });
    if (level < g_imesh.batchMaps.size())
        if (LMap* stale = g_imesh.batchMaps[level]) {
            g_imesh.batchMaps[level] = nullptr;
            LMapDestroy(stale);
        }
}

void BatchEnd()
{
    if (g_imesh.batchLevel < 0)
        return;
    const size_t level = static_cast<size_t>(g_imesh.batchLevel--);
    if (level < g_imesh.batchMaps.size())
        if (LMap* map = g_imesh.batchMaps[level]) {
            g_imesh.batchMaps[level] = nullptr;
            LMapDestroy(map);
        }
}

// An instance copied in this batch: link it to the copy of the root its
// template had, when that copy lies in the instance's scene.
void ItemAdded(CineItem* item)
{
    LMap* map = CurrentMap(false);
    if (!map || !IsInstance(item))
        return;
    void* remembered = nullptr;
    if (!LMapGet(map, item, &remembered) || !remembered)
        return;
    CineItem* copy = CineItemRedirectCopy(static_cast<CineItem*>(remembered));
    if (!copy || CineItemContext(copy) != CineItemContext(item))
        return;
    CineItem* root = IMeshRoot(copy);
    if (root && IMeshIsRootType(root))
        IMeshLinkRoot(root, item);
}

} // namespace

// --- Graph and roots ------------------------------------------------------------------

HyGraph* IMeshGraph(CineItem* item)
{
    ZT_ASSERT_MAIN_THREAD();
    Cinema* scene = item ? CineItemContext(item) : nullptr;
    if (!scene)
        return nullptr;
    if (scene != g_imesh.graphScene || !g_imesh.graph) {
        CinemaGraph* graph = CinemaGraphLookup(scene, IMESH_GRAPH_INSTANCE);
        g_imesh.graph = graph ? CinemaGraphHyGraph(graph) : nullptr;
        g_imesh.graphScene = g_imesh.graph ? scene : nullptr;
    }
    return g_imesh.graph;
}

bool IMeshIsRootType(CineItem* item)
{
    if (!item)
        return false;
    if (CineItemTestType(item, IMESH_TYPE_MESH))
        return true;
    const int32_t triSurf = TriSurfType();
    return triSurf > 0 && CineItemTestType(item, triSurf);
}

CineItem* IMeshRoot(CineItem* item)
{
    // Sources may go round in a circle (the graph allows cycles): no chain is
    // longer than the scene's instances.
    int steps = item ? CineItemCount(CineItemContext(item), IMESH_TYPE_INSTANCE) + 1 : 0;
    while (IsInstance(item)) {
        if (steps-- <= 0)
            return nullptr;
        item = IInstGetSource(item);
    }
    return item;
}

void IMeshLinkRoot(CineItem* root, CineItem* item)
{
    HyGraph* graph = IMeshGraph(item);
    if (!graph)
        return;
    HyGraphClearNode(graph, item);
    CkptMethod(HyGraphAddLink(graph, root, item));
}

// --- Package event and listener --------------------------------------------------------

void IMeshInstEvent(CineItem* item, void*, int32_t event, void* from)
{
    auto* from_ = static_cast<CineItem*>(from);
    if (event != CINEPKG_ADDED || !from_)
        return;
    CineItem* root = IMeshRoot(from_);
    if (!root || !IMeshIsRootType(root))
        return;
    if (root == from_) {
        IMeshLinkRoot(root, item);
        return;
    }
    // An instance copied: the root's copy is known only when the batch adds
    // the items.
    if (LMap* map = CurrentMap(true))
        LMapSet(map, item, root);
}

void IMeshDbListener(void*, void*, uint32_t code, void* data)
{
    switch (code) {
    case CINEV_SCENE_REMOVE:
        if (data == g_imesh.graphScene) {
            g_imesh.graphScene = nullptr;
            g_imesh.graph = nullptr;
        }
        break;
    case CINEV_BEGIN:
        BatchBegin();
        break;
    case CINEV_END:
        BatchEnd();
        break;
    case CINEV_ITEM_ADD:
        CkptGuard(0, [&] {
            ItemAdded(static_cast<CineItem*>(data));
            return 1;
        });
        break;
    default:
        break;
    }
}

void IMeshInstStop()
{
    while (g_imesh.batchLevel >= 0)
        BatchEnd();
    for (LMap* map : g_imesh.batchMaps)
        if (map)
            LMapDestroy(map);
    g_imesh.batchMaps.clear();
    g_imesh.batchMaps.shrink_to_fit();
    g_imesh.graphScene = nullptr;
    g_imesh.graph = nullptr;
    g_imesh.triSurfType = 0;
}

extern "C" {

// --- Sources and instances -------------------------------------------------------------

CineItem* IInstGetSource(CineItem* item)
{
    HyGraph* graph = IMeshGraph(item);
    if (!graph || HyGraphRevCount(graph, item) < 1)
        return nullptr;
    return static_cast<CineItem*>(HyGraphRevByIndex(graph, item, 0));
}

void IInstSetSource(CineItem* item, CineItem* source)
{
    if (!item)
        return;
    CineItem* root = IMeshRoot(source);
    if (root && IMeshIsRootType(root))
        IMeshLinkRoot(root, item);
}

int IMeshInstCount(CineItem* item)
{
    HyGraph* graph = IMeshGraph(item);
    return graph ? HyGraphFwdCount(graph, item) : 0;
}

CineItem* IMeshInstByIndex(CineItem* item, int index)
{
    HyGraph* graph = IMeshGraph(item);
    if (!graph || index < 0 || index >= HyGraphFwdCount(graph, item))
        return nullptr;
    return static_cast<CineItem*>(HyGraphFwdByIndex(graph, item, index));
}

void InstSourceNewborn(CineItem* item, CineItem* templateItem)
{
    if (!item || !templateItem || !CinemaEventIsReplace())
        return;
    HyGraph* graph = IMeshGraph(templateItem);
    CineItem* root = IMeshRoot(item);
    if (!graph || !root || root == templateItem || !IMeshIsRootType(root))
        return;
    for (int32_t left = HyGraphFwdCount(graph, templateItem); left > 0; --left) {
        auto* instance = static_cast<CineItem*>(HyGraphFwdByIndex(graph, templateItem, 0));
        IMeshLinkRoot(root, instance);
        if (HyGraphFwdCount(graph, templateItem) >= left)
            break; // the link could not move
    }
}

} // extern "C"
