// Tests of item copies (scopes, links between copied items, names, values
// and tags, duplicates as instances, replacements, link copies), nested
// scope applications, and creation batches.
#include <string>
#include <vector>

#include "eval_fixture.h"

namespace {

using CopyTest = ActionTest;

constexpr uint32_t kNote = 0x4e4f5445u; // 'NOTE'

std::vector<CineItem*> Children(CineItem* item)
{
    std::vector<CineItem*> children;
    for (int i = 0, n = CineSubItemCount(nullptr, item); i < n; ++i)
        children.push_back(CineSubItemByIndex(nullptr, item, i));
    return children;
}

TEST_F(CopyTest, ItemsCopiedInOneScopeKeepTheirLinksAmongTheCopies)
{
    // top -> parent -> child
    CineItem* top = CineItemCreate(scene, locator);
    CineItem* parent = CineItemCreate(scene, locator);
    CineItem* child = CineItemCreate(scene, mesh);
    ASSERT_EQ(CineItemSetParent(parent, top, -1), 0);
    ASSERT_EQ(CineItemSetParent(child, parent, -1), 0);
    const int before = CineItemCount(scene, -1);

    CineItem* parentCopy = nullptr;
    CineItem* childCopy = nullptr;
    Step([&] {
        CinemaCopyBegin(scene, nullptr);
        childCopy = CineItemCopy(child, 1);
        parentCopy = CineItemCopy(parent, 1);
        EXPECT_EQ(CineItemCopy(child, 1), childCopy); // one copy per item and scope
        // Pending until the scope ends.
        EXPECT_EQ(CineItemCount(scene, -1), before);
        CinemaCopyEnd(scene);
    });
    ASSERT_NE(parentCopy, nullptr);
    ASSERT_NE(childCopy, nullptr);
    EXPECT_EQ(CineItemCount(scene, -1), before + 2);
    EXPECT_EQ(CineItemType(childCopy), mesh);
    EXPECT_EQ(CineItemParent(childCopy), parentCopy);
    EXPECT_EQ(Children(parent), (std::vector<CineItem*>{child}));
    // The copied parent keeps the source's parent, after its children.
    EXPECT_EQ(Children(top), (std::vector<CineItem*>{parent, parentCopy}));

    // Without the hierarchy flag a copy is a root; one undo step takes it out.
    CineItem* alone = nullptr;
    Step([&] { alone = CineItemCopy(child, 0); });
    EXPECT_EQ(CineItemParent(alone), nullptr);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineItemCount(scene, -1), before + 2);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineItemCount(scene, -1), before);
}

TEST_F(CopyTest, CopiesTakeNamesValuesAndTagsDuplicatesOnlyTheLink)
{
    CineItem* named = item;
    CineItemSetName(named, "Lamp Post");
    ASSERT_EQ(CineActionSetValue(sceneAction, named, CH_S1, 9.0, 0.0, ACTMODE_CONSTANT), 1);
    ASSERT_EQ(CineItemSetTag(named, kNote, "tall"), 1);
    CineItem* unnamed = CineItemCreate(scene, locator);

    CineItem* copy = CineItemCopy(named, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(CineItemName(copy), "Lamp Post");
    EXPECT_STRNE(CineItemIdentString(copy), CineItemIdentString(named));
    EXPECT_EQ(CineActionValue(sceneAction, copy, CH_S1, 0.0), 9.0);
    EXPECT_STREQ(CineItemGetTag(copy, kNote), "tall");
    EXPECT_EQ(CineItemSource(copy), nullptr);

    CineItem* plain = CineItemCopy(unnamed, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(CineItemName(plain) == nullptr || CineItemName(plain)[0] == '\0');

    CineItem* duplicate = CineItemDuplicate(named, 0);
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(CineItemSource(duplicate), named);
    // No records of its own: it reads its source's values.
    EXPECT_EQ(CineActionTestItem(sceneAction, duplicate), 0);
    EXPECT_EQ(CineActionTestItem(sceneAction, copy), 1);
    EXPECT_EQ(CineActionValue(sceneAction, duplicate, CH_S1, 0.0), 9.0);
    EXPECT_TRUE(CineItemName(duplicate) == nullptr || CineItemName(duplicate)[0] == '\0');
    EXPECT_STREQ(CineItemGetTag(duplicate, kNote), "tall");
}

int g_replacing = -1;

const CinePackageFuncs kNoticeReplace = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](CineItem*, void*, CineItem*) { g_replacing = CinemaEventIsReplace(); },
    nullptr,
    nullptr,
    nullptr,
};

TEST_F(CopyTest, AReplacementTakesTheSourcesPlaceAmongItsLinks)
{
    ASSERT_EQ(CinePackageDefine("Swap"), 1);
    ASSERT_EQ(CinePackageSetFuncs(nullptr, &kNoticeReplace), ZTe_OK);
    const int32_t swap = CineDefineType(0, 0, nullptr);
    CineItem* parent = CineItemCreate(scene, locator);
    CineItem* before = CineItemCreate(scene, locator);
    CineItem* source = CineItemCreate(scene, locator);
    CineItem* after = CineItemCreate(scene, locator);
    CineItem* child = CineItemCreate(scene, locator);
    for (CineItem* c : {before, source, after})
        ASSERT_EQ(CineItemSetParent(c, parent, -1), 0);
    ASSERT_EQ(CineItemSetParent(child, source, -1), 0);
    CineItemSetName(source, "Old");

    g_replacing = -1;
    CineItem* replacement = CineItemReplace(source, swap);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(g_replacing, 1);
    EXPECT_EQ(CinemaEventIsReplace(), 0);
    EXPECT_EQ(CineItemType(replacement), swap);
    EXPECT_STREQ(CineItemName(replacement), "Old");
    // Beside the source, with the source's children; the source stays.
    EXPECT_EQ(Children(parent), (std::vector<CineItem*>{before, source, replacement, after}));
    EXPECT_EQ(Children(replacement), (std::vector<CineItem*>{child}));
    EXPECT_EQ(CineItemReplace(source, 999999), nullptr);
    EXPECT_EQ(Latched(), ZTe_NOTFOUND);
}

TEST_F(CopyTest, AbortedScopesDropTheirCopies)
{
    const int before = CineItemCount(scene, -1);
    CinemaCopyAbort(scene); // no scope: nothing
    CinemaCopyBegin(scene, nullptr);
    CinemaCopyBegin(scene, nullptr);
    ASSERT_NE(CineItemCopy(item, 0), nullptr);
    CinemaCopyAbort(scene);
    CinemaCopyAbort(scene);
    EXPECT_EQ(CineItemCount(scene, -1), before);
    EXPECT_EQ(CineItemRedirectCopy(item), item);
    // The scene copies normally afterwards.
    EXPECT_NE(CineItemCopy(item, 0), nullptr);
    EXPECT_EQ(CineItemCount(scene, -1), before + 1);
}

TEST_F(CopyTest, CopiesGoToTheTargetSceneNamedAndWithoutParents)
{
    Cinema* target = CinemaCreate(0);
    ASSERT_NE(target, nullptr);
    CineItem* parent = CineItemCreate(scene, locator);
    ASSERT_EQ(CineItemSetParent(item, parent, -1), 0);
    CineItem* copy = nullptr;
    CinemaCopyBegin(scene, target);
    copy = CineItemDuplicate(item, 1);
    CinemaCopyEnd(scene);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CineItemContext(copy), target);
    EXPECT_EQ(CineItemSource(copy), nullptr); // no instance across scenes
    EXPECT_EQ(CineItemParent(copy), nullptr);
    EXPECT_STREQ(CineItemName(copy), "Locator"); // the display name, as user name
}

int g_redirected = 0;

const CinePackageFuncs kRedirecting = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](CineItem* item, void*, CineItem* from) {
        if (from && CineItemRedirectCopy(from) == item)
            ++g_redirected;
    },
    nullptr,
    nullptr,
    nullptr,
};

TEST_F(CopyTest, RedirectAnswersTheCopyWhileTheScopeIsApplied)
{
    ASSERT_EQ(CinePackageDefine("Redirecting"), 1);
    ASSERT_EQ(CinePackageSetFuncs(nullptr, &kRedirecting), ZTe_OK);
    const int32_t type = CineDefineType(0, 0, nullptr);
    CineItem* source = CineItemCreate(scene, type);
    g_redirected = 0;
    CineItem* copy = CineItemCopy(source, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(g_redirected, 1);
    EXPECT_EQ(CineItemRedirectCopy(source), source);
}

TEST_F(CopyTest, LinkCopiesPlaceNewLinksBesideTheSources)
{
    CinemaGraph* graph = CinemaGraphCreate(scene, "wires", CINEGRAPH_ITEM);
    ASSERT_NE(graph, nullptr);
    HyGraph* links = CinemaGraphHyGraph(graph);
    CineItem* in = CineItemCreate(scene, locator);
    CineItem* out = CineItemCreate(scene, locator);
    CineItem* other = CineItemCreate(scene, locator);
    CineItem* destination = CineItemCreate(scene, locator);
    CineItem* parent = CineItemCreate(scene, locator);
    ASSERT_EQ(HyGraphAddLink(links, in, item), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(links, in, other), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(links, item, out), ZTe_OK);
    ASSERT_EQ(HyGraphAddLink(links, other, out), ZTe_OK);
    ASSERT_EQ(CineItemSetParent(item, parent, -1), 0);

    CineItemCopyRefs(destination, item, 1);
    EXPECT_EQ(HyGraphFwdByIndex(links, in, 1), destination);
    EXPECT_EQ(HyGraphRevByIndex(links, out, 1), destination);
    EXPECT_EQ(HyGraphRevCount(links, out), 3);
    EXPECT_EQ(CineItemParent(destination), nullptr); // the parent graph was skipped
    CineItemCopyRefs(destination, item, 0);
    EXPECT_EQ(CineItemParent(destination), parent);
}

int g_deferred = 0;
int g_complete = 0;
std::vector<int> g_order;

const CinePackageFuncs kDeferring = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](CineItem*, void*, CineItem*) { g_order.push_back(1); },
    [](CineItem*, void*) {
        ++g_deferred;
        g_order.push_back(2);
    },
    [](CineItem*, void*) {
        ++g_complete;
        g_order.push_back(3);
    },
    nullptr,
};

TEST_F(CopyTest, CreationBatchesDeferTheAddedNotices)
{
    ASSERT_EQ(CinePackageDefine("Deferring"), 1);
    ASSERT_EQ(CinePackageSetFuncs(nullptr, &kDeferring), ZTe_OK);
    const int32_t type = CineDefineType(0, 0, nullptr);
    g_deferred = g_complete = 0;
    g_order.clear();

    CinemaBatchCreateAbort(scene); // none open: nothing
    CinemaBatchCreateEnd(scene);
    CinemaBatchCreateBegin(scene);
    CineItemCreate(scene, type);
    CineItemCreate(scene, type);
    // A second batch is refused, and the open one goes on.
    CinemaBatchCreateBegin(scene);
    EXPECT_EQ(Latched(), ZTe_ALREADYEXISTS);
    EXPECT_EQ(g_order, (std::vector<int>{2, 2}));
    CinemaBatchCreateEnd(scene);
    EXPECT_EQ(g_order, (std::vector<int>{2, 2, 3, 3}));
    CineItemCreate(scene, type);
    EXPECT_EQ(g_order.back(), 1);

    CinemaBatchCreateBegin(scene);
    CineItemCreate(scene, type);
    CinemaBatchCreateAbort(scene);
    CinemaBatchCreateEnd(scene);
    EXPECT_EQ(g_deferred, 3);
    EXPECT_EQ(g_complete, 2);
}

int g_breeder = 0;

const CinePackageFuncs kSelfCopying = {
    nullptr, nullptr, nullptr, nullptr, [](CineItem* item, void*, CineItem*) { CineItemCopy(item, 0); },
    nullptr, nullptr, nullptr,
};

TEST_F(CopyTest, ScopesAppliedInsideSixteenOthersAreRefused)
{
    ASSERT_EQ(CinePackageDefine("SelfCopying"), 1);
    ASSERT_EQ(CinePackageSetFuncs(nullptr, &kSelfCopying), ZTe_OK);
    g_breeder = CineDefineType(0, 0, nullptr);
    const int before = CineItemCount(scene, -1);
    // Every added copy copies itself again: the 17th nested application fails
    // and takes all the others with it.
    EXPECT_EQ(CineItemCreate(scene, g_breeder), nullptr);
    EXPECT_EQ(Latched(), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(CineItemCount(scene, -1), before);
    EXPECT_EQ(CinemaInFlux(scene), 0);
    EXPECT_NE(CineItemCopy(item, 0), nullptr);
    EXPECT_EQ(CineItemCount(scene, -1), before + 1);
}

} // namespace
