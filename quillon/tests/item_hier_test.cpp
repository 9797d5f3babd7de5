// Tests of the item hierarchy: parents and roots, placing children, a type
// package that refuses a parent, sub-items of items and of the scene (by
// index and by type), the collections, and the item interface's slots.
#include <vector>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "item_fixture.h"

namespace {

using HierTest = SceneTest;

std::vector<CineItem*> Children(CineItem* item)
{
    std::vector<CineItem*> children;
    for (int i = 0, n = CineSubItemCount(nullptr, item); i < n; ++i)
        children.push_back(CineSubItemByIndex(nullptr, item, i));
    return children;
}

std::vector<CineItem*> Items(const OrdArray& array)
{
    return std::vector<CineItem*>(reinterpret_cast<CineItem**>(array.items),
                                  reinterpret_cast<CineItem**>(array.items) + array.count);
}

TEST_F(HierTest, RootsAndAncestorsNeverAnswerTheItemItself)
{
    CineItem* top = CineItemCreate(scene, locator);
    CineItem* middle = CineItemCreate(scene, mesh);
    CineItem* leaf = CineItemCreate(scene, mesh);
    EXPECT_EQ(CineItemRoot(top), nullptr);
    EXPECT_EQ(CineItemParent(top), nullptr);
    ASSERT_EQ(CineItemSetParent(middle, top, -1), 0);
    ASSERT_EQ(CineItemSetParent(leaf, middle, -1), 0);
    EXPECT_EQ(CineItemRoot(leaf), top);
    EXPECT_EQ(CineItemRoot(middle), top);
    EXPECT_EQ(CineItemParent(leaf), middle);
    // The leaf is a Mesh itself, but its nearest Mesh ancestor is asked for.
    EXPECT_EQ(CineItemParentOfType(leaf, mesh), middle);
    EXPECT_EQ(CineItemParentOfType(leaf, locator), middle);
    EXPECT_EQ(CineItemParentOfType(middle, mesh), nullptr);
    EXPECT_EQ(CineItemParentOfType(leaf, light), nullptr);
}

TEST_F(HierTest, SetParentPlacesChildrenAndIsUndoable)
{
    CineItem* parent = CineItemCreate(scene, locator);
    CineItem* a = CineItemCreate(scene, locator);
    CineItem* b = CineItemCreate(scene, locator);
    CineItem* c = CineItemCreate(scene, locator);
    ASSERT_EQ(CineItemSetParent(a, parent, -1), 0);
    ASSERT_EQ(CineItemSetParent(b, parent, -1), 0);
    EXPECT_EQ(Children(parent), (std::vector<CineItem*>{a, b}));
    Listen();
    Step([&] { ASSERT_EQ(CineItemSetParent(c, parent, 0), 0); });
    EXPECT_EQ(Children(parent), (std::vector<CineItem*>{c, a, b}));
    EXPECT_EQ(log.DataOf(CINEV_ITEM_PARENT), (std::vector<void*>{c}));
    EXPECT_EQ(log.DataOf(CINEV_ITEM_CHILD), (std::vector<void*>{parent}));
    EXPECT_EQ(CineSubItemIndex(nullptr, parent, c), 0);
    EXPECT_EQ(CineSubItemIndex(nullptr, parent, b), 2);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Children(parent), (std::vector<CineItem*>{a, b}));
    EXPECT_EQ(CineItemParent(c), nullptr);

    // A child moved to the end; a new parent replaces the old one.
    ASSERT_EQ(CineItemSetParent(a, parent, -1), 0);
    EXPECT_EQ(Children(parent), (std::vector<CineItem*>{b, a}));
    ASSERT_EQ(CineItemSetParent(a, c, -1), 0);
    EXPECT_EQ(Children(parent), (std::vector<CineItem*>{b}));
    EXPECT_EQ(CineItemParent(a), c);

    // The item itself or a descendant is refused and nothing changes.
    EXPECT_EQ(CineItemSetParent(c, a, -1), ZTe_GRAPH_CYCLE);
    EXPECT_EQ(CineItemSetParent(c, c, -1), ZTe_GRAPH_CYCLE);
    EXPECT_EQ(CineItemParent(c), nullptr);

    // Unparenting: an item without parent is left alone.
    log.Clear();
    EXPECT_EQ(CineItemSetParent(c, nullptr, 0), 0);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(CineItemSetParent(a, nullptr, 0), 0);
    EXPECT_EQ(CineItemParent(a), nullptr);
    EXPECT_EQ(log.DataOf(CINEV_ITEM_PARENT), (std::vector<void*>{a}));
}

int32_t g_allowed[2] = {0, 0};

const CinePackageFuncs kFussy = {
    nullptr, nullptr, nullptr, [](CineItem*, void*) -> const int32_t* { return g_allowed; },
    nullptr, nullptr, nullptr, nullptr,
};

TEST_F(HierTest, ATypePackageThatRefusesTheParentLeavesTheHierarchyAlone)
{
    ASSERT_EQ(CinePackageDefine("Fussy"), 1);
    ASSERT_EQ(CinePackageSetFuncs(nullptr, &kFussy), ZTe_OK);
    const int32_t fussy = CineDefineType(0, 0, nullptr);
    g_allowed[0] = light;
    CineItem* item = CineItemCreate(scene, fussy);
    CineItem* lamp = CineItemCreate(scene, light);
    CineItem* other = CineItemCreate(scene, mesh);
    ASSERT_EQ(CineItemSetParent(item, lamp, -1), 0);
    Listen();
    EXPECT_EQ(CineItemSetParent(item, other, -1), 1);
    EXPECT_EQ(CineItemParent(item), lamp);
    EXPECT_EQ(CineSubItemCount(nullptr, other), 0);
    EXPECT_TRUE(log.events.empty());
    // Removing the parent is never asked.
    EXPECT_EQ(CineItemSetParent(item, nullptr, 0), 0);
    EXPECT_EQ(CineItemParent(item), nullptr);
}

TEST_F(HierTest, SubItemsOfTheSceneAreTheRootsInRootOrder)
{
    CineItem* a = CineItemCreate(scene, locator);
    CineItem* b = CineItemCreate(scene, mesh);
    CineItem* c = CineItemCreate(scene, light);
    CineItem* d = CineItemCreate(scene, mesh);
    ASSERT_EQ(CineItemSetParent(d, a, -1), 0);
    EXPECT_EQ(CineSubItemCount(scene, nullptr), CinemaGraphRootCount(CinemaParentGraph(scene)));
    EXPECT_EQ(CineSubItemCount(scene, nullptr), 3);
    EXPECT_EQ(CineSubItemCount(nullptr, nullptr), 0);
    ASSERT_EQ(CineSubItemSetRootIndex(scene, c, 0), 0);
    const std::vector<CineItem*> roots = {c, a, b};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CineSubItemByIndex(scene, nullptr, i), roots[static_cast<size_t>(i)]);
        EXPECT_EQ(CineSubItemIndex(scene, nullptr, roots[static_cast<size_t>(i)]), i);
    }
    EXPECT_EQ(CineSubItemByIndex(scene, nullptr, 3), nullptr);
    EXPECT_EQ(CineSubItemIndex(scene, nullptr, d), -1);
    EXPECT_EQ(CineSubItemByIndex(scene, a, 0), d);
    EXPECT_EQ(CineSubItemByIndex(nullptr, a, 1), nullptr);
    EXPECT_EQ(CineSubItemByIndex(nullptr, a, -1), nullptr);

    // By type: Mesh and Light derive from Locator.
    const int32_t meshOrLight[] = {light, mesh, 0};
    const int32_t none[] = {0};
    struct Case
    {
        const int32_t* types;
        std::vector<CineItem*> passing;
    };
    const Case cases[] = {{meshOrLight, {c, b}}, {none, {}}};
    for (const Case& k : cases) {
        EXPECT_EQ(CineSubItemCountByTypes(scene, nullptr, k.types), static_cast<int>(k.passing.size()));
        for (size_t i = 0; i <= k.passing.size(); ++i)
            EXPECT_EQ(CineSubItemByIndexByTypes(scene, nullptr, k.types, static_cast<int>(i)),
                      i < k.passing.size() ? k.passing[i] : nullptr);
    }
    EXPECT_EQ(CineSubItemCountType(scene, nullptr, locator), 3);
    EXPECT_EQ(CineSubItemCountType(scene, nullptr, mesh), 1);
    EXPECT_EQ(CineSubItemByIndexType(scene, nullptr, mesh, 0), b);
    EXPECT_EQ(CineSubItemByIndexType(scene, nullptr, mesh, 1), nullptr);
    EXPECT_EQ(CineSubItemByIndexType(nullptr, a, mesh, 0), d);
}

TEST_F(HierTest, RootsReadByIndexFollowEveryChange)
{
    auto roots = [&] {
        std::vector<CineItem*> out;
        for (int i = 0, n = CineSubItemCount(scene, nullptr); i < n; ++i)
            out.push_back(CineSubItemByIndex(scene, nullptr, i));
        return out;
    };
    CineItem* a = CineItemCreate(scene, locator);
    CineItem* b = CineItemCreate(scene, locator);
    EXPECT_EQ(roots(), (std::vector<CineItem*>{a, b}));
    CineItem* c = CineItemCreate(scene, locator);
    EXPECT_EQ(roots(), (std::vector<CineItem*>{a, b, c}));
    Step([&] { ASSERT_EQ(CineItemSetParent(b, a, -1), 0); });
    EXPECT_EQ(roots(), (std::vector<CineItem*>{a, c}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(roots(), (std::vector<CineItem*>{a, b, c}));
    Step([&] { CineItemDestroy(a); });
    EXPECT_EQ(roots(), (std::vector<CineItem*>{b, c}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(roots(), (std::vector<CineItem*>{a, b, c}));
    Step([&] { ASSERT_EQ(CineSubItemSetRootIndex(scene, c, 0), 0); });
    EXPECT_EQ(roots(), (std::vector<CineItem*>{c, a, b}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(roots(), (std::vector<CineItem*>{a, b, c}));
}

TEST_F(HierTest, CollectionsWalkAncestorsChildrenAndDescendants)
{
    // top -> {x -> {x1, x2}, y}
    CineItem* top = CineItemCreate(scene, locator);
    CineItem* x = CineItemCreate(scene, locator);
    CineItem* y = CineItemCreate(scene, locator);
    CineItem* x1 = CineItemCreate(scene, locator);
    CineItem* x2 = CineItemCreate(scene, locator);
    ASSERT_EQ(CineItemSetParent(x, top, -1), 0);
    ASSERT_EQ(CineItemSetParent(y, top, -1), 0);
    ASSERT_EQ(CineItemSetParent(x1, x, -1), 0);
    ASSERT_EQ(CineItemSetParent(x2, x, -1), 0);

    OrdArray array = {};
    EXPECT_EQ(CineItemCollectParents(x2, &array), 2);
    EXPECT_EQ(Items(array), (std::vector<CineItem*>{x, top}));
    OrdFree(&array);
    EXPECT_EQ(CineItemCollectChildren(top, &array), 2);
    EXPECT_EQ(CineItemCollectChildren(nullptr, &array), 0);
    EXPECT_EQ(Items(array), (std::vector<CineItem*>{x, y}));
    OrdFree(&array);
    EXPECT_EQ(CineItemCollectHierarchy(top, &array), 5);
    EXPECT_EQ(Items(array), (std::vector<CineItem*>{top, x, x1, x2, y}));
    OrdFree(&array);

    // An item already there adds nothing, but its children are still visited.
    OrdAppend(&array, x);
    OrdAppend(&array, x2);
    EXPECT_EQ(CineItemCollectHierarchy(x, &array), 1);
    EXPECT_EQ(Items(array), (std::vector<CineItem*>{x, x2, x1}));
    OrdFree(&array);
}

TEST_F(HierTest, ItemInterfaceAnswersTheHierarchy)
{
    CineItem* top = CineItemCreate(scene, locator);
    CineItem* child = CineItemCreate(scene, locator);
    CineItem* leaf = CineItemCreate(scene, locator);
    const ZtGUID* guid = GUIDLookup(CINE_ITEM_IFC_GUID);
    auto* ifc = static_cast<ZtEntry*>(XObjectQuery(CineItemAsXObject(child), guid));
    ASSERT_NE(ifc, nullptr);
    auto* t = static_cast<const CineItemIfcTable*>(ifc->table);
    void* out = ifc;
    EXPECT_EQ(t->Root(ifc, &out), ZTe_NOTFOUND);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(t->Parent(ifc, &out), ZTe_NOTFOUND);
    EXPECT_EQ(t->SetParent(ifc, CineItemAsXObject(top), -1), ZTe_OK);
    ASSERT_EQ(CineItemSetParent(leaf, child, -1), 0);
    EXPECT_EQ(t->SubCount(ifc), 1);

    struct Case
    {
        ZTresult (*slot)(void*, void**);
        CineItem* answer;
    };
    const Case cases[] = {{t->Root, top}, {t->Parent, top}};
    for (const Case& k : cases) {
        ASSERT_EQ(k.slot(ifc, &out), ZTe_OK);
        EXPECT_EQ(out, CineItemAsXObject(k.answer));
        XObjectRelease(out);
    }
    ASSERT_EQ(t->SubByIndex(ifc, 0, &out), ZTe_OK);
    EXPECT_EQ(out, CineItemAsXObject(leaf));
    XObjectRelease(out);
    EXPECT_EQ(t->SubByIndex(ifc, 1, &out), ZTe_NOTFOUND);
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(t->SetParent(ifc, nullptr, 0), ZTe_OK);
    EXPECT_EQ(CineItemParent(child), nullptr);
    XObjectRelease(ifc);
}

} // namespace
