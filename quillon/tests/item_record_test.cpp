// Tests of item identity: generated idents, idents set by loaders, reference
// items in parent scenes, failed makes, instances and their destruction, and
// the item object's interface.
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <fault_points.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "item_fixture.h"

namespace {

using RecordTest = SceneTest;

TEST_F(RecordTest, UnnamedItemsCountOnFromTheirPackageName)
{
    CineItem* first = CineItemCreate(scene, locator);
    ASSERT_MADE(first);
    EXPECT_STREQ(CineItemIdentString(first), "Locator001");
    CineItemDestroy(first);
    CineItem* second = CineItemCreate(scene, mesh);
    ASSERT_MADE(second);
    EXPECT_STREQ(CineItemIdentString(second), "Mesh002");
    EXPECT_EQ(CineLookupItem(scene, "Mesh002"), second);
    EXPECT_EQ(CineLookupItem(scene, "Locator001"), nullptr);
}

TEST_F(RecordTest, IdentsFromUserNames)
{
    struct Case
    {
        const char* name;
        const char* ident;
    };
    for (const Case& c :
         {Case{"My Item", "MyItem"}, Case{"My Item", "MyItem1"}, Case{"3D", "AD"}, Case{"_x-y.z", "Sxyz"}}) {
        CineItem* item = CineItemCreate(scene, locator);
        ASSERT_MADE(item);
        CineItemSetName(item, c.name);
        EXPECT_STREQ(CineItemGenerateIdent(item), c.ident) << c.name;
        EXPECT_EQ(CineLookupItem(scene, c.ident), item);
    }
    CineItem* item = CineItemCreate(scene, locator);
    ASSERT_MADE(item);
    CineItemSetName(item, std::string(300, 'n').c_str());
    EXPECT_EQ(std::string(CineItemGenerateIdent(item)), std::string(120, 'n'));
}

TEST_F(RecordTest, SettingAnIdentCleansItAndRekeysTheTable)
{
    CineItem* a = CineItemCreate(scene, locator);
    ASSERT_MADE(a);
    CineItem* b = CineItemCreate(scene, locator);
    ASSERT_MADE(b);
    EXPECT_STREQ(CineItemSetIdentString(a, "Left Arm #2"), "LeftArm2");
    EXPECT_EQ(CineLookupItem(scene, "LeftArm2"), a);
    EXPECT_EQ(CineLookupItem(scene, "Locator001"), nullptr);
    // A duplicate keeps the old ident.
    EXPECT_STREQ(CineItemSetIdentString(b, "LeftArm2"), "Locator002");
    EXPECT_EQ(CineLookupItem(scene, "Locator002"), b);
}

TEST_F(RecordTest, ReferenceItemsStandForSubSceneItems)
{
    CineItem* target = CineItemCreate(scene, mesh);
    ASSERT_MADE(target);
    Cinema* parent = CinemaCreate(0);
    ASSERT_EQ(CineSubCinemaAdd(parent, scene, 1), 1);
    ASSERT_EQ(CineItemCount(parent, -1), 1);
    CineItem* ref = CineItemByIndex(parent, -1, 0);
    EXPECT_EQ(CineItemReference(ref), target);
    EXPECT_EQ(CineItemEgoPointer(ref), target);
    EXPECT_EQ(CineItemType(ref), mesh);
    EXPECT_EQ(std::string(CineItemIdentString(ref)), std::string("sub:") + CineItemIdentString(target));
    EXPECT_EQ(CineItemLocalize(parent, target), ref);
    EXPECT_EQ(CineItemLocalize(scene, target), target);
    EXPECT_EQ(CineItemLocalize(CinemaCreate(0), target), nullptr);
    EXPECT_EQ(CineItemCreateReference(parent, target), ref);
    EXPECT_STREQ(CineItemSetIdentString(ref, "Other"), "Other");
    EXPECT_EQ(std::string(CineItemIdentString(ref)), std::string("sub:") + CineItemIdentString(target));

    // A new item of the sub-scene gets its reference on request.
    CineItem* late = CineItemCreate(scene, light);
    ASSERT_MADE(late);
    EXPECT_EQ(CineItemLocalize(parent, late), nullptr);
    CineItem* lateRef = CineItemCreateReference(parent, late);
    ASSERT_NE(lateRef, nullptr);
    EXPECT_EQ(CineItemLookupEgo(parent, late), lateRef);

    // Destroying the target takes its reference with it; leaving the parent
    // takes the rest.
    CineItemDestroy(target);
    EXPECT_EQ(CineItemCount(parent, -1), 1);
    ASSERT_EQ(CineSubCinemaRemove(parent, scene), 1);
    EXPECT_EQ(CineItemCount(parent, -1), 0);
}

// Each allocation of making an item, and of making the reference a parent
// scene has of it, fails in turn inside a frame: the frame fails, frames and
// armed actions balance, no item is left over and nothing leaks (a new
// record the item batch had no room for was lost; items whose ego map could
// not grow were freed while listed in their scene).
TEST_F(RecordTest, EveryFailedAllocationOfAMakeLeavesNothing)
{
    // The packages are set up by a first item of each type (a failed set-up
    // is not tried again).
    ASSERT_MADE(CineItemCreate(scene, mesh));
    ASSERT_MADE(CineItemCreate(scene, light));
    Cinema* parent = CinemaCreate(0);
    ASSERT_MADE(parent);
    ASSERT_EQ(CineSubCinemaAdd(parent, scene, 1), 1);
    // Twelve makes of each, so that the maps of the scene grow in some.
    for (int k = 0; k < 24; ++k) {
        const bool reference = k % 2 == 1;
        SCOPED_TRACE(testing::Message() << (reference ? "reference " : "item ") << k / 2);
        Cinema* home = reference ? parent : scene;
        long points = 0;
        for (long n = 1;; ++n) {
            CineItem* target = nullptr;
            if (reference) {
                target = CineItemCreate(scene, light); // not referenced yet
                ASSERT_MADE(target);
            }
            const int count = CineItemCount(home, -1);
            const int level = CkptLevel();
            const int armed = CkptArmed();
            CineItem* made = nullptr;
            bool fired = false;
            {
                FaultPoints faults(FaultKind::Alloc, n);
                made = CkptFrame(
                    [&] { return reference ? CineItemCreateReference(parent, target) : CineItemCreate(scene, mesh); },
                    [] { return static_cast<CineItem*>(nullptr); });
                fired = faults.fired();
            }
            Latched();
            EXPECT_EQ(CkptLevel(), level) << n;
            EXPECT_EQ(CkptArmed(), armed) << n;
            EXPECT_EQ(CineItemCount(home, -1), count + (made ? 1 : 0)) << n;
            if (!fired) {
                EXPECT_NE(made, nullptr);
                points = n - 1;
                break;
            }
        }
        EXPECT_GT(points, 0);
    }
    // A lost record is held only by the object table: it shows once the
    // module has stopped.
    UndoSysClear();
    CinemaCleanup();
    ASSERT_EQ(CinemaShutdown(), 1);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
    ASSERT_EQ(CinemaStartup(), 1);
}

void AbortArm(void*)
{
    UndoBlockAbort(1);
}

// Each allocation of taking a scene of many items in as a sub-scene, as one
// undo step aborted on failure, fails in turn: the parent is left without
// the scene and without references, and an undo takes a whole add back (a
// reference whose ego could not be mapped left those put in before it in
// the parent's lists after they were freed).
TEST_F(RecordTest, EveryFailedAllocationOfASubSceneAddLeavesNoReferences)
{
    for (int i = 0; i < 16; ++i)
        ASSERT_MADE(CineItemCreate(scene, i % 2 ? mesh : light));
    Cinema* parent = CinemaCreate(0);
    ASSERT_MADE(parent);
    long points = 0;
    for (long n = 1;; ++n) {
        const int level = CkptLevel();
        const int armed = CkptArmed();
        int added = 0;
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            added = CkptFrame(
                [&] {
                    UndoStepBegin();
                    CkptArm1(0, AbortArm, nullptr);
                    const int r = CineSubCinemaAdd(parent, scene, 1);
                    UndoBlockEnd();
                    return r;
                },
                [] { return -1; });
            fired = faults.fired();
        }
        Latched();
        EXPECT_EQ(CkptLevel(), level) << n;
        EXPECT_EQ(CkptArmed(), armed) << n;
        if (added == 1) {
            EXPECT_EQ(CineItemCount(parent, -1), 16) << n;
            ASSERT_EQ(UndoSysUndo(0), 1) << n;
        }
        EXPECT_EQ(CineSubCinemaParent(scene), nullptr) << n;
        EXPECT_EQ(CineItemCount(parent, -1), 0) << n;
        for (int i = 0; i < CineItemCount(scene, -1); ++i)
            ASSERT_EQ(CineItemLocalize(parent, CineItemByIndex(scene, -1, i)), nullptr) << n << " " << i;
        if (!fired) {
            EXPECT_EQ(added, 1);
            points = n - 1;
            break;
        }
    }
    EXPECT_GT(points, 16);
}

TEST_F(RecordTest, DestroySingleKeepsInstancesDestroyTakesThem)
{
    CineItem* source = CineItemCreate(scene, mesh);
    ASSERT_MADE(source);
    CineItem* instance = CineItemCreate(scene, mesh);
    ASSERT_MADE(instance);
    CineItem* deeper = CineItemCreate(scene, mesh);
    ASSERT_MADE(deeper);
    CineItemSetSource(instance, source);
    CineItemSetSource(deeper, instance);
    EXPECT_EQ(CineItemSource(deeper), instance);
    EXPECT_EQ(CineItemRootSource(deeper), source);
    EXPECT_EQ(CineItemRootSource(source), nullptr);
    OrdArray all = {};
    EXPECT_EQ(CineItemCollectInstances(source, &all), 2);
    OrdFree(&all);

    CineItemDestroySingle(source);
    EXPECT_EQ(CineItemCount(scene, -1), 2);
    EXPECT_EQ(CineItemSource(instance), nullptr);

    CineItemDestroy(instance);
    EXPECT_EQ(CineItemCount(scene, -1), 0);
}

TEST_F(RecordTest, ItemObjectAnswersItsInterface)
{
    CineItem* item = CineItemCreate(scene, mesh);
    ASSERT_MADE(item);
    auto* ifc = static_cast<ZtEntry*>(XObjectQuery(CineItemAsXObject(item), GUIDLookup(CINE_ITEM_IFC_GUID)));
    ASSERT_NE(ifc, nullptr);
    auto* t = static_cast<const CineItemIfcTable*>(ifc->table);
    EXPECT_STREQ(t->TypeName(ifc), "Mesh");
    EXPECT_EQ(t->TestType(ifc, "Locator"), ZTe_OK);
    EXPECT_EQ(t->TestType(ifc, "Light"), ZTe_FALSE);
    EXPECT_EQ(t->TestType(ifc, "Nothing"), ZTe_NOTFOUND);
    EXPECT_STREQ(t->Ident(ifc), CineItemIdentString(item));
    EXPECT_EQ(t->SetName(ifc, "Tea Pot"), ZTe_OK);
    EXPECT_STREQ(t->UniqueName(ifc), "Tea Pot");
    EXPECT_STREQ(t->GetTag(ifc, 0x4e414d45u), "Tea Pot");
    void* out = ifc;
    EXPECT_EQ(t->Parent(ifc, &out), ZTe_NOTFOUND);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(t->ChannelCount(ifc), 0);
    // One object per item.
    EXPECT_EQ(CineItemToExport(item), CineItemAsXObject(item));
    XObjectRelease(CineItemAsXObject(item));
    XObjectRelease(ifc);
}

} // namespace
