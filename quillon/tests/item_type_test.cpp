// Tests of item types: automatic codes, packages that are no type, the type
// tree and its queries, a super type the host does not know yet, the type
// events on "cinema-db", and type tags.
#include <vector>

#include <sollum/host.h>

#include "item_fixture.h"

namespace {

using TypeTest = SceneTest;

TEST_F(TypeTest, CodesAndTheTypeTree)
{
    // The fixture's types took 1001 to 1003 in order.
    EXPECT_EQ(locator, 1001);
    EXPECT_EQ(mesh, 1002);
    EXPECT_EQ(light, 1003);
    ASSERT_EQ(CinePackageDefine("Group"), 1);
    EXPECT_EQ(CineDefineType(1, 0, nullptr), 1);
    ASSERT_EQ(CinePackageDefine("Extra"), 1);
    EXPECT_EQ(CineLookupType("Extra"), -1);
    EXPECT_EQ(CineTypeTest(-1, -1), 0);

    ASSERT_EQ(CineTypeCount(), 4);
    EXPECT_EQ(CineTypeByIndex(0), 1);
    EXPECT_EQ(CineTypeByIndex(3), light);
    EXPECT_EQ(CineTypeByIndex(4), -1);
    EXPECT_STREQ(CineTypeName(mesh), "Mesh");
    EXPECT_EQ(CineLookupSuper(mesh), locator);
    EXPECT_EQ(CineLookupSuper(locator), 0);
    for (int32_t t : {1, locator, mesh, light})
        EXPECT_EQ(CineTypeTest(t, t), 1) << t;
    EXPECT_EQ(CineTypeTest(mesh, locator), 1);
    EXPECT_EQ(CineTypeTest(locator, mesh), 0);
    EXPECT_EQ(CineTypeCommonAncestor(mesh, locator), locator);
    EXPECT_EQ(CineTypeCommonAncestor(mesh, light), locator);
    EXPECT_EQ(CineTypeCommonAncestor(1, locator), 0);
    EXPECT_EQ(CineSubTypeCount(locator), 2);
    EXPECT_STREQ(CineSubTypeName(locator, 1), "Light");
    EXPECT_EQ(CineSubTypeName(locator, 2), nullptr);

    CineItem* item = CineItemCreate(scene, mesh);
    ASSERT_MADE(item);
    const int32_t lights[] = {light, 0}, both[] = {light, locator, 0};
    EXPECT_EQ(CineItemTestTypes(item, lights), 0);
    EXPECT_EQ(CineItemTestTypes(item, both), 1);
}

TEST_F(TypeTest, MissingSuperIsRetriedLater)
{
    ASSERT_EQ(CinePackageDefine("Spot"), 1);
    HostAddTag(HostLookupServer("package", "Spot", 0), "super", "Lamp");
    CinePackage* spot = CinePackageFind("Spot");
    ASSERT_MADE(spot);
    EXPECT_EQ(CinePackageItemType(spot), -2);
    EXPECT_EQ(CkptLatchCode(), ZTe_NOTFOUND);
    // The pass over all packages goes on past it.
    EXPECT_EQ(CineTypeCount(), 3);
    EXPECT_EQ(CineLookupType("Spot"), -2);
    CkptLatchCode();

    ASSERT_EQ(CinePackageDefine("Lamp"), 1);
    const int32_t lamp = CineDefineType(0, locator, nullptr);
    EXPECT_EQ(CineLookupType("Spot"), lamp + 1);
    EXPECT_EQ(CineLookupSuper(lamp + 1), lamp);
    EXPECT_EQ(CineTypeCount(), 5);
}

TEST_F(TypeTest, CinemaDbCarriesTypeEvents)
{
    Listen();
    ASSERT_EQ(CinePackageDefine("Camera"), 1);
    ASSERT_EQ(log.Count(CINEV_PACKAGE_ADD), 1u);
    CinePackage* camera = CinePackageFind("Camera");
    ASSERT_MADE(camera);
    EXPECT_EQ(log.DataOf(CINEV_PACKAGE_ADD)[0], camera);
    EXPECT_EQ(log.Count(CINEV_TYPE_ADD), 0u);
    CineDefineType(0, 0, nullptr);
    EXPECT_EQ(log.DataOf(CINEV_TYPE_ADD), std::vector<void*>{camera});
}

TEST_F(TypeTest, TypeTags)
{
    CineTypeAddTag(light, "isMaskItem", ".");
    CineTypeAddTag(mesh, "pkg.createCmd", "-");
    CineTypeAddTag(4711, "isMaskItem", ".");
    EXPECT_EQ(CineTypeIsMask(light), 1);
    EXPECT_EQ(CineTypeIsMask(mesh), 0);
    const int32_t* masks = CineMaskTypes();
    ASSERT_NE(masks, nullptr);
    EXPECT_EQ(masks[0], light);
    EXPECT_EQ(masks[1], 0);
    EXPECT_EQ(CineTypeCreateOK(mesh), 0);
    EXPECT_NE(CineTypeCreateOK(light), 0);
    OrdArray codes = {};
    EXPECT_EQ(CineTypesOfTag("pkg.createCmd", &codes), 1);
    OrdFree(&codes);
}

} // namespace
