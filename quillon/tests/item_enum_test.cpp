// Tests of item walks and lookups: the walk stack with its check for walks
// left open, walk order by type code, counts and indexes, and the lookup of
// items by text.
#include <string>
#include <vector>

#include <capture.h>

#include "item_fixture.h"

namespace {

using EnumTest = SceneTest;

struct Report
{
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static void Collect(const char* title, const char* message, const char* detail)
    {
        Calls().push_back(std::string(title) + "|" + message + "|" + detail);
    }
};

TEST_F(EnumTest, WalkStackBalancesAndReportsWalksLeftOpen)
{
    EXPECT_EQ(CineFirstItem(scene, -1), nullptr);
    EXPECT_EQ(CineEnumDepth(scene), -1);
    for (int i = 0; i < 3; ++i)
        ASSERT_MADE(CineItemCreate(scene, locator));

    int pairs = 0;
    for (CineItem* a = CineFirstItem(scene, -1); a; a = CineNextItem(scene))
        for (CineItem* b = CineFirstItem(scene, locator); b; b = CineNextItem(scene))
            ++pairs;
    EXPECT_EQ(pairs, 9);
    EXPECT_EQ(CineEnumDepth(scene), -1);

    // Six walks fit; a seventh is refused.
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(CineFirstItem(scene, -1), nullptr);
    EXPECT_EQ(CineFirstItem(scene, -1), nullptr);
    EXPECT_EQ(Latched(), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(CineEnumDepth(scene), 5);
    for (int i = 0; i < 5; ++i)
        CineAbortEnum(scene);
    EXPECT_EQ(CineEnumDepth(scene), 0);

    Report::Calls().clear();
    DebugCapture capture;
    DBenable(1);
    CinemaResetEnumStacks(Report::Collect);
    DBenable(0);
    EXPECT_NE(capture.str().find("unbalanced enum stacks 0"), std::string::npos);
    EXPECT_EQ(
        Report::Calls(),
        std::vector<std::string>{
            "DEBUG INFO|Cinema enumeration stack unbalanced!|1 enumerators left allocated in untitled.\n"});
    EXPECT_EQ(CineEnumDepth(scene), -1);
}

TEST_F(EnumTest, SuperTypeCodesFindDerivedItemsInTypeOrder)
{
    CineItem* l1 = CineItemCreate(scene, light);
    ASSERT_MADE(l1);
    CineItem* m1 = CineItemCreate(scene, mesh);
    ASSERT_MADE(m1);
    CineItem* p1 = CineItemCreate(scene, locator);
    ASSERT_MADE(p1);
    CineItem* m2 = CineItemCreate(scene, mesh);
    ASSERT_MADE(m2);
    // Locator 1001, Mesh 1002, Light 1003.
    const std::vector<CineItem*> all = {p1, m1, m2, l1};
    std::vector<CineItem*> walked;
    for (CineItem* i = CineFirstItem(scene, locator); i; i = CineNextItem(scene))
        walked.push_back(i);
    EXPECT_EQ(walked, all);

    CineItemEnum* walk = CineItemEnumCreate(scene, mesh);
    ASSERT_MADE(walk);
    EXPECT_EQ(CineItemEnumFirst(walk), m1);
    EXPECT_EQ(CineItemEnumNext(walk), m2);
    EXPECT_EQ(CineItemEnumNext(walk), nullptr);
    CineItemEnumDestroy(walk);

    EXPECT_EQ(CineItemCount(scene, -1), 4);
    EXPECT_EQ(CineItemCount(scene, locator), 4);
    EXPECT_EQ(CineItemCount(scene, light), 1);
    EXPECT_EQ(CineItemCount(scene, 4711), 0);
    const int32_t both[] = {light, mesh, 0};
    EXPECT_EQ(CineItemCountByTypes(scene, both), 3);
    EXPECT_EQ(CineItemByIndexByTypes(scene, both, 1), m1);
    EXPECT_EQ(CineItemByIndexByTypes(scene, both, 3), nullptr);
    EXPECT_EQ(CineItemByIndex(scene, locator, 2), m2);
    EXPECT_EQ(CineItemByIndex(scene, -1, 4), nullptr);
    EXPECT_EQ(CinemaAnyItem(scene, light), l1);
    EXPECT_EQ(CineItemToIndex(scene, l1), 0);
    EXPECT_EQ(CineItemToIndex(scene, p1), 0);
    EXPECT_EQ(CineItemToIndex(scene, m2), 1);
}

TEST_F(EnumTest, LookupByIdentNameAndTypeIndex)
{
    std::vector<CineItem*> meshes;
    for (int i = 0; i < 4; ++i)
        ASSERT_MADE(meshes.emplace_back(CineItemCreate(scene, mesh)));
    CineItemSetName(meshes[1], "Teapot");
    EXPECT_EQ(CineLookupItem(scene, CineItemIdentString(meshes[0])), meshes[0]);
    EXPECT_EQ(CineLookupItem(scene, "Teapot"), meshes[1]);
    EXPECT_EQ(CineLookupItem(scene, "Mesh (2)"), meshes[2]);
    EXPECT_EQ(CineLookupItem(scene, "Mesh[3]"), meshes[3]);
    EXPECT_EQ(CineLookupItem(scene, "Mesh[9]"), nullptr);
    EXPECT_EQ(CineItemLookupByNameType(scene, "Teapot"), meshes[1]);
    EXPECT_EQ(CineItemLookupByNameType(scene, "teapot"), nullptr);

    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(CineLookupItem(scene, "1f00"), nullptr);
    DBenable(0);
    EXPECT_NE(capture.str().find("legacy numeric item code ignored: 1f00"), std::string::npos);
}

} // namespace
