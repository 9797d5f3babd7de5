// item_hier.cpp -- the item hierarchy: an item's parent and root through the
// scene's "parent" graph (a link goes from a child to its parent, so an
// item's forward link is its parent and its reverse links are its children
// in order), the sub-items of an item or of the scene (children or roots in
// root order) by index and by type, an item's index among its siblings, and
// the collections of ancestors, children and descendants.
#include <unordered_set>

#include <sollum/ckpt.h>
#include <sollum/debug.h>

#include "item_internal.h"

namespace {

// The "parent" links that sub-items are read from: the given scene's, or the
// item's own scene's.
HyGraph* ParentLinks(Cinema* scene, CineItem* item)
{
    if (!scene)
        scene = item ? CineItemContext(item) : nullptr;
    return scene ? scene->parentLinks : nullptr;
}

// Visits the sub-items that pass the test, by index, until visit answers true.
template <class Test, class Visit>
void ForEachSubItemPassing(Cinema* scene, CineItem* item, Test&& test, Visit&& visit)
{
    const int count = CineSubItemCount(scene, item);
    for (int i = 0; i < count; ++i) {
        CineItem* sub = CineSubItemByIndex(scene, item, i);
        if (sub && test(sub) && visit(sub))
            return;
    }
}

template <class Test>
int CountPassing(Cinema* scene, CineItem* item, Test&& test)
{
    int n = 0;
    ForEachSubItemPassing(scene, item, test, [&](CineItem*) {
        ++n;
        return false;
    });
    return n;
}

template <class Test>
CineItem* IndexPassing(Cinema* scene, CineItem* item, int index, Test&& test)
{
    CineItem* found = nullptr;
    if (index < 0)
        return nullptr;
    ForEachSubItemPassing(scene, item, test, [&](CineItem* sub) {
        if (index-- > 0)
            return false;
        found = sub;
        return true;
    });
    return found;
}

void CollectHierarchy(CineItem* item, OrdArray* out, std::unordered_set<void*>* present, int* appended)
{
    if (present->insert(item).second) {
        OrdAppend(out, item);
        ++*appended;
    }
    HyGraph* links = CineItemContext(item)->parentLinks;
    if (!links)
        return;
    for (int32_t i = 0, n = HyGraphRevCount(links, item); i < n; ++i)
        if (auto* child = static_cast<CineItem*>(HyGraphRevByIndex(links, item, i)))
            CollectHierarchy(child, out, present, appended);
}

} // namespace

extern "C" {

// --- Parent and root ------------------------------------------------------------------------

int CineItemSetParent(CineItem* item, CineItem* parent, int32_t index)
{
    ZT_ASSERT_MAIN_THREAD();
    HyGraph* links = CineItemContext(item)->parentLinks;
    if (!links)
        return ZTe_NOTFOUND;
    if (!parent) {
        CineItem* old = CineItemParent(item);
        return old ? HyGraphDeleteLink(links, item, old) : 0;
    }
    PackageSlot* own = item->packages.own;
    if (auto* inst = own ? static_cast<IZtPackageInstance*>(own->instance) : nullptr) {
        const ZTresult answer = inst->table->AcceptsParent(inst, parent->object);
        if (answer != ZTe_OK && answer != ZTe_NOTIMPL)
            return answer;
    }
    if (index < 0)
        index = HyGraphRevCount(links, parent);
    return HyGraphSetLink(links, item, 0, parent, index);
}

CineItem* CineItemParent(CineItem* item)
{
    HyGraph* links = item ? CineItemContext(item)->parentLinks : nullptr;
    return links ? static_cast<CineItem*>(HyGraphFwdByIndex(links, item, 0)) : nullptr;
}

CineItem* CineItemRoot(CineItem* item)
{
    CineItem* root = CineItemParent(item);
    while (CineItem* up = CineItemParent(root))
        root = up;
    return root;
}

CineItem* CineItemParentOfType(CineItem* item, int32_t type)
{
    for (CineItem* up = CineItemParent(item); up; up = CineItemParent(up))
        if (CineItemTestType(up, type))
            return up;
    return nullptr;
}

// --- Sub-items ----------------------------------------------------------------------------------

int CineSubItemCount(Cinema* scene, CineItem* item)
{
    if (item) {
        HyGraph* links = ParentLinks(scene, item);
        return links ? HyGraphRevCount(links, item) : 0;
    }
    if (!scene || !scene->parentGraph)
        return 0;
    return CinemaGraphRootCount(scene->parentGraph);
}

CineItem* CineSubItemByIndex(Cinema* scene, CineItem* item, int index)
{
    if (item) {
        HyGraph* links = ParentLinks(scene, item);
        return links ? static_cast<CineItem*>(HyGraphRevByIndex(links, item, index)) : nullptr;
    }
    if (!scene || !scene->parentGraph)
        return nullptr;
    return CinemaGraphRootByIndex(scene->parentGraph, index);
}

int CineSubItemIndex(Cinema* scene, CineItem* item, CineItem* sub)
{
    if (!sub)
        return -1;
    if (item) {
        HyGraph* links = ParentLinks(scene, item);
        return links ? HyGraphRevTest(links, item, sub) : -1;
    }
    if (!scene || !scene->parentGraph)
        return -1;
    CinemaGraph* graph = scene->parentGraph;
    int i = 0;
    for (CineItem* root = CinemaGraphFirstRoot(graph); root; root = CinemaGraphNextRoot(graph), ++i) {
        if (root == sub) {
            CinemaGraphAbortEnum(graph);
            return i;
        }
    }
    return -1;
}

int CineSubItemSetRootIndex(Cinema* scene, CineItem* item, int index)
{
    if (!scene || !scene->parentGraph)
        return -2;
    return CinemaGraphRootSetPos(scene->parentGraph, item, index);
}

int CineSubItemCountType(Cinema* scene, CineItem* item, int32_t type)
{
    return CountPassing(scene, item, [&](CineItem* sub) { return CineItemTestType(sub, type) != 0; });
}

CineItem* CineSubItemByIndexType(Cinema* scene, CineItem* item, int32_t type, int index)
{
    return IndexPassing(scene, item, index, [&](CineItem* sub) { return CineItemTestType(sub, type) != 0; });
}

int CineSubItemCountByTypes(Cinema* scene, CineItem* item, const int32_t* types)
{
    return CountPassing(scene, item, [&](CineItem* sub) { return CineItemTestTypes(sub, types) != 0; });
}

CineItem* CineSubItemByIndexByTypes(Cinema* scene, CineItem* item, const int32_t* types, int index)
{
    return IndexPassing(scene, item, index,
                        [&](CineItem* sub) { return CineItemTestTypes(sub, types) != 0; });
}

// --- Collections ----------------------------------------------------------------------------------

int CineItemCollectParents(CineItem* item, OrdArray* out)
{
    return CkptInner(0, [&] {
        int n = 0;
        for (CineItem* up = CineItemParent(item); up; up = CineItemParent(up), ++n)
            OrdAppend(out, up);
        return n;
    });
}

int CineItemCollectChildren(CineItem* item, OrdArray* out)
{
    if (!item)
        return 0;
    return CkptInner(0, [&] {
        const int n = CineSubItemCount(nullptr, item);
        for (int i = 0; i < n; ++i)
            OrdAppend(out, CineSubItemByIndex(nullptr, item, i));
        return n;
    });
}

int CineItemCollectHierarchy(CineItem* item, OrdArray* out)
{
    if (!item)
        return 0;
    return CkptInner(0, [&] {
        std::unordered_set<void*> present(out->items, out->items + out->count);
        int appended = 0;
        CollectHierarchy(item, out, &present, &appended);
        return appended;
    });
}

} // extern "C"
