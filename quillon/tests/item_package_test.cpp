// Tests of packages: extra packages on items and their undo records, the
// calls a built-in package's functions get, setters of unknown packages, and
// an item type from a plug-in module.
#include <stdlib.h>

#include <string>

#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/xcom.h>

#include "item_fixture.h"

namespace {

struct Calls
{
    int init = 0, cleanup = 0, added = 0, removing = 0;
} g_calls;

const CinePackageFuncs kFuncs = {
    [](CineItem*, void* local, void*) {
        g_calls.init++;
        *static_cast<int*>(local) = 42;
    },
    [](CineItem*, void*) { g_calls.cleanup++; },
    nullptr,
    nullptr,
    [](CineItem*, void*, CineItem*) { g_calls.added++; },
    nullptr,
    nullptr,
    [](CineItem*, void*) { g_calls.removing++; },
};

struct PackageTest : SceneTest
{
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
        g_calls = Calls{};
        ASSERT_EQ(CinePackageDefine("Glow"), 1);
        ASSERT_EQ(CinePackageSetFuncs("Glow", &kFuncs), ZTe_OK);
        ASSERT_EQ(CinePackageSetLocal(nullptr, nullptr, nullptr, sizeof(int)), ZTe_OK);
        glow = CinePackageFind("Glow");
        ASSERT_NE(glow, nullptr);
    }
    CinePackage* glow = nullptr;
};

TEST_F(PackageTest, AddingPackagesToItems)
{
    CineItem* item = CineItemCreate(scene, mesh);
    ASSERT_MADE(item);
    EXPECT_EQ(CineItemAddPackage(item, CinePackageFind("Locator")), 0);
    EXPECT_EQ(CineItemPackageCount(item), 0);
    EXPECT_EQ(CineItemPackageByIndex(item, 0), nullptr);

    Listen();
    ASSERT_EQ(CineItemAddPackage(item, glow), 1);
    EXPECT_EQ(log.DataOf(CINEV_ITEM_PACKAGE), std::vector<void*>{item});
    EXPECT_EQ(CineItemTestPackage(item, glow), 1);
    EXPECT_EQ(CineItemPackageByIndex(item, 0), glow);
    EXPECT_EQ(*static_cast<int*>(CineItemPackageLocal(item, glow)), 42);
    EXPECT_EQ(g_calls.init, 1);

    log.Clear();
    EXPECT_EQ(CineItemAddPackage(item, glow), 1);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(CinePackageUseCount(glow), 1);

    // The type's own packages stay.
    EXPECT_EQ(CineItemRemPackage(item, CinePackageFind("Mesh")), 0);
    EXPECT_EQ(CineItemTestPackage(item, CinePackageFind("Locator")), 1);
}

TEST_F(PackageTest, InstancesFollowTheFamily)
{
    CineItem* source = CineItemCreate(scene, mesh);
    ASSERT_MADE(source);
    CineItem* instance = CineItemCreate(scene, mesh);
    ASSERT_MADE(instance);
    CineItemSetSource(instance, source);
    ASSERT_EQ(CineItemAddPackage(instance, glow), 1);
    EXPECT_EQ(CineItemTestPackage(source, glow), 1);
    EXPECT_EQ(CinePackageUseCount(glow), 2);
    ASSERT_EQ(CineItemRemPackage(source, glow), 1);
    EXPECT_EQ(CineItemTestPackage(instance, glow), 0);
    EXPECT_EQ(CinePackageUseCount(glow), 0);
    EXPECT_EQ(g_calls.cleanup, 0);
}

TEST_F(PackageTest, DiscardedUndoneAddCleansUpOnce)
{
    CineItem* item = CineItemCreate(scene, mesh);
    ASSERT_MADE(item);
    Step([&] { CineItemAddPackage(item, glow); });
    ASSERT_EQ(CinePackageUseCount(glow), 1);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineItemTestPackage(item, glow), 0);
    EXPECT_EQ(g_calls.cleanup, 0);
    UndoSysClear();
    EXPECT_EQ(g_calls.cleanup, 1);
    EXPECT_EQ(CinePackageUseCount(glow), 0);
}

// Steps left in the history at the module's last stop still hold package
// instances: they are dropped while the package definitions exist.
TEST_F(PackageTest, HistoryLeftAtTheLastStopIsDroppedBeforeThePackages)
{
    CineItem* item = CineItemCreate(scene, mesh);
    ASSERT_NE(item, nullptr);
    Step([&] { CineItemAddPackage(item, glow); });
    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_EQ(g_calls.cleanup, 0);
    CinemaCleanup();
    CinemaShutdown();
    EXPECT_EQ(g_calls.cleanup, 1);
    UndoSysClear();
    EXPECT_EQ(g_calls.cleanup, 1);
    ASSERT_EQ(CinemaStartup(), 1);
}

TEST_F(PackageTest, DiscardedRemovalReleasesTheSlotWithoutCleanup)
{
    CineItem* item = CineItemCreate(scene, mesh);
    ASSERT_MADE(item);
    CineItemAddPackage(item, glow);
    Step([&] { ASSERT_EQ(CineItemRemPackage(item, glow), 1); });
    EXPECT_EQ(CineItemTestPackage(item, glow), 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineItemTestPackage(item, glow), 1);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(CinePackageUseCount(glow), 1);
    UndoSysClear();
    EXPECT_EQ(CinePackageUseCount(glow), 0);
    EXPECT_EQ(g_calls.cleanup, 0);
}

TEST_F(PackageTest, TypeFunctionsHearItemsComeAndGo)
{
    ASSERT_EQ(CineDefineType(0, 0, "Glow"), 1004);
    CineItem* item = CineItemCreate(scene, 1004);
    ASSERT_MADE(item);
    EXPECT_EQ(g_calls.init, 1);
    EXPECT_EQ(g_calls.added, 1);
    CineItemDestroy(item);
    EXPECT_EQ(g_calls.removing, 1);
    EXPECT_EQ(g_calls.cleanup, 1);
}

int32_t g_breeder = 0;
int g_breeds = 0;

// A type whose every new item makes another one from its added notice.
const CinePackageFuncs kBreeder = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](CineItem* item, void*, CineItem*) {
        ++g_breeds;
        CineItemCreate(CineItemContext(item), g_breeder);
    },
    nullptr,
    nullptr,
    nullptr,
};

TEST_F(PackageTest, AddsNestAtMostTwentyDeep)
{
    ASSERT_EQ(CinePackageDefine("Breeder"), 1);
    ASSERT_EQ(CinePackageSetFuncs(nullptr, &kBreeder), ZTe_OK);
    g_breeder = CineDefineType(0, 0, nullptr);
    g_breeds = 0;
    // The 21st add is refused, and with it every add it was nested in.
    EXPECT_EQ(CineItemCreate(scene, g_breeder), nullptr);
    EXPECT_EQ(Latched(), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(g_breeds, 20);
    EXPECT_EQ(CineItemCount(scene, -1), 0);
    EXPECT_EQ(CinemaEventIsReplace(), 0);
    EXPECT_EQ(CinemaInFlux(scene), 0);
    EXPECT_NE(CineItemCreate(scene, locator), nullptr);
}

TEST_F(PackageTest, ItemsAnswerTheInterfacesOfTheirPackages)
{
    const ZtGUID* offered = GUIDLookup("5B2A6C1E-0D7F-4E11-9A3C-2F8E6D4B1A77");
    const ZtGUID* claimed = GUIDLookup("5B2A6C1E-0D7F-4E11-9A3C-2F8E6D4B1A78");
    ASSERT_EQ(CinePackageAddQueryFunc(
                  "Glow", [](CineItem* item, void*, const ZtGUID*) { return CineItemToExport(item); },
                  nullptr, offered),
              ZTe_OK);
    // Claims every interface but attaches nothing to answer with.
    ASSERT_EQ(CinePackageAttachFunc("Glow", nullptr, [](void*, const ZtGUID*) { return 1; }), ZTe_OK);
    CineItem* item = CineItemCreate(scene, mesh);
    ASSERT_MADE(item);
    void* object = CineItemAsXObject(item);
    EXPECT_EQ(XObjectQuery(object, offered), nullptr);
    ASSERT_EQ(CineItemAddPackage(item, glow), 1);
    void* answer = XObjectQuery(object, offered);
    EXPECT_EQ(answer, object);
    if (answer)
        XObjectRelease(answer);
    EXPECT_EQ(CineItemInterface(item, claimed), nullptr);
    EXPECT_EQ(CineItemSupportIfc(item, offered), 0);
}

TEST_F(PackageTest, UnknownPackagesAndTypesAreRefused)
{
    EXPECT_EQ(CinePackageSetFuncs("Nothing", &kFuncs), ZTe_NOTFOUND);
    EXPECT_EQ(CinePackageAttachFunc("Nothing", nullptr, nullptr), ZTe_NOTFOUND);
    EXPECT_EQ(CineDefineType(0, 0, "Nothing"), ZTe_NOTFOUND);
    EXPECT_EQ(CineItemCreate(scene, 4711), nullptr);
    EXPECT_EQ(Latched(), ZTe_NOTFOUND);
    EXPECT_EQ(CinePackageFind("Nothing"), nullptr);
}

TEST_F(PackageTest, PluginPackageIsAnItemTypeAtTheNextQuestion)
{
    setenv("PLUGPKG_INIT", "0", 1);
    setenv("PLUGPKG_ADDED", "0", 1);
    setenv("PLUGPKG_CLEANUP", "0", 1);
    CineTypeList* creatable =
        CineTypeListCreate([](void*, int32_t type) { return CineTypeCreateOK(type); }, nullptr);
    const int before = CineTypeCount();
    EXPECT_EQ(CineTypeListCount(creatable), before);

    Listen();
    ASSERT_EQ(HostAddModule(TEST_MODULE, nullptr, 0), 1);
    EXPECT_EQ(log.Count(CINEV_PACKAGE_ADD), 1u);
    EXPECT_EQ(CineTypeCount(), before + 1);
    EXPECT_EQ(log.Count(CINEV_TYPE_ADD), 1u);
    const int32_t plug = CineLookupType("Plug");
    EXPECT_EQ(plug, 1004);
    EXPECT_EQ(CineTypeCreateOK(plug), 0);
    // The list was rebuilt: the new type is not creatable.
    EXPECT_EQ(CineTypeListCount(creatable), before);

    CineItem* item = CineItemCreate(scene, plug);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(getenv("PLUGPKG_INIT"), "1");
    EXPECT_STREQ(getenv("PLUGPKG_ADDED"), "1");
    EXPECT_STREQ(CineItemIdentString(item), "Plug001");
    CineItemDestroy(item);
    EXPECT_STREQ(getenv("PLUGPKG_CLEANUP"), "1");
    CineTypeListDestroy(creatable);
}

} // namespace
