// Tests of the scene module and scene records: what the start registers, a
// restart, the root scene, sub-scenes and their idents, destruction and its
// undo, scene tags.
#include <string>

#include <sollum/host.h>
#include <sollum/xcom.h>
#include <sollum/xcon.h>
#include <sollum/xtra.h>

#include <sollum/heap.h>

#include "../src/item_internal.h"
#include "fault_points.h"
#include "item_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct StartTest : ::testing::Test
{};

TEST_F(StartTest, FirstStartRegistersServersClientsGraphsAndContainers)
{
    // The object model, the containers and the host outlive the scene module.
    ASSERT_EQ(XCOMStartup(), 1);
    ASSERT_EQ(XConStartup(), 1);
    ASSERT_EQ(HostStartup(), 1);
    ASSERT_EQ(CinemaStartup(), 1);
    for (const char* klass : {"saver", "loader"}) {
        ServerRecord* server = HostLookupServer(klass, "$Cinema", 0);
        ASSERT_NE(server, nullptr) << klass;
        EXPECT_STREQ(ServerGetInfoTag(server, "server.username"), "Orvane Scene");
    }
    ServerRecord* saver = HostLookupServer("saver", "$Cinema", 0);
    EXPECT_STREQ(ServerGetInfoTag(saver, "saver.outClass"), "scene");
    EXPECT_STREQ(ServerGetInfoTag(saver, "saver.dosType"), "ovs");
    ServerRecord* loader = HostLookupServer("loader", "$Cinema", 0);
    EXPECT_STREQ(ServerGetInfoTag(loader, "loader.classList"), "scene");
    EXPECT_STREQ(ServerGetInfoTag(loader, "loader.dosPattern"), "*.ovs");

    ASSERT_EQ(CinemaIOClientCount(), 3);
    EXPECT_STREQ(CinemaIOClientName(0), "item");
    EXPECT_STREQ(CinemaIOClientName(1), "link");
    EXPECT_STREQ(CinemaIOClientName(2), "action");
    EXPECT_NE(XConLookup(CINEMA_ITEM_CONTAINER), nullptr);
    EXPECT_NE(XConLookup(CINEMA_SCENE_CONTAINER), nullptr);

    Cinema* scene = CinemaCreate(0);
    ASSERT_NE(scene, nullptr);
    for (const char* name : {"parent", "source"}) {
        CinemaGraph* graph = CinemaGraphLookup(scene, name);
        ASSERT_NE(graph, nullptr) << name;
        EXPECT_EQ(CinemaGraphType(graph), 5u);
    }
    EXPECT_EQ(CinemaParentGraph(scene), CinemaGraphLookup(scene, "parent"));

    // A second start only counts; the last stop lets a new life begin.
    ASSERT_EQ(CinemaStartup(), 1);
    EXPECT_EQ(CinemaShutdown(), 0);
    CinemaCleanup();
    EXPECT_EQ(CinemaShutdown(), 1);
    EXPECT_EQ(HostLookupServer("saver", "$Cinema", 0), nullptr);

    ASSERT_EQ(CinemaStartup(), 1);
    ASSERT_EQ(CinePackageDefine("Locator"), 1);
    EXPECT_EQ(CineDefineType(0, 0, "Locator"), 1001);
    Cinema* again = CinemaCreate(0);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(CineItemCreate(again, 1001), nullptr);
    EXPECT_EQ(CinemaCount(), 2);
    CinemaCleanup();
    EXPECT_EQ(CinemaShutdown(), 1);
    HostShutdown();
    XConShutdown();
    XCOMShutdown();
}

// Allocations of a first start fail in turn (the first 40, then every
// 13th, to keep the test quick): the failed start leaves nothing behind,
// and the next start works whole.
TEST_F(StartTest, AFailedStartLeavesNothingForTheNextStart)
{
    long points = 0;
    for (long n = 1;; n += n < 40 ? 1 : 13) {
        const int level = CkptLevel();
        const int armed = CkptArmed();
        int started = 0;
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            started = CinemaStartup();
            fired = faults.fired();
        }
        CkptLatchCode();
        EXPECT_EQ(CkptLevel(), level) << n;
        EXPECT_EQ(CkptArmed(), armed) << n;
        if (started) {
            CinemaCleanup();
            EXPECT_EQ(CinemaShutdown(), 1) << n;
        }
        if (!fired) {
            EXPECT_EQ(started, 1);
            points = n;
            break;
        }
        ASSERT_EQ(CinemaStartup(), 1) << "after a start failed at " << n;
        ASSERT_EQ(CinePackageDefine("Locator"), 1) << n;
        ASSERT_GE(CineDefineType(0, 0, nullptr), 0) << n;
        Cinema* scene = CinemaCreate(0);
        EXPECT_NE(scene, nullptr) << n;
        if (scene) {
            EXPECT_NE(CineItemCreate(scene, CineLookupType("Locator")), nullptr) << n;
        }
        UndoSysClear();
        CinemaCleanup();
        ASSERT_EQ(CinemaShutdown(), 1) << n;
    }
    EXPECT_GT(points, 100);
}

using CinemaTest = SceneTest;

TEST_F(CinemaTest, FirstSceneMakesTheRootAndSubIdentsAreNumbered)
{
    Cinema* root = CinemaRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CinemaByIndex(0), root);
    EXPECT_STREQ(CinemaFilename(root), CINEMA_ROOT_NAME);
    EXPECT_EQ(CinemaIndex(scene), 1);
    EXPECT_STREQ(CineSubCinemaIdent(root, scene), "sub");

    Cinema* second = CinemaCreate(0);
    ASSERT_MADE(second);
    Cinema* third = CinemaCreate(0);
    ASSERT_MADE(third);
    EXPECT_STREQ(CineSubCinemaIdent(nullptr, second), "sub1");
    EXPECT_STREQ(CineSubCinemaIdent(nullptr, third), "sub2");
    EXPECT_EQ(CineSubCinemaCount(nullptr, -1), 3);
    EXPECT_EQ(CineSubCinemaParent(second), nullptr);
    EXPECT_EQ(CineSubCinemaParent(root), nullptr);

    // A primed ident of any length is taken whole.
    const std::string longIdent(300, 'x');
    CinemaPrimeSubIdent(second, longIdent.c_str());
    ASSERT_EQ(CineSubCinemaAdd(second, third, 0), 1);
    EXPECT_EQ(CineSubCinemaIdent(second, third), longIdent);
    EXPECT_EQ(CineSubCinemaParent(third), second);
}

TEST_F(CinemaTest, SubIdentsFromFileNamesOfAnyLength)
{
    // A file's name without its folder names the entry, however long it is.
    const std::string base(300, 'f');
    Cinema* a = CinemaCreate(0);
    ASSERT_MADE(a);
    Cinema* b = CinemaCreate(0);
    ASSERT_MADE(b);
    Cinema* parent = CinemaCreate(0);
    ASSERT_MADE(parent);
    a->fileName = StringCopy(("/models/" + base).c_str());
    b->fileName = StringCopy(("/other/" + base).c_str());
    ASSERT_EQ(CineSubCinemaAdd(parent, a, 0), 1);
    ASSERT_EQ(CineSubCinemaAdd(parent, b, 0), 1);
    EXPECT_EQ(CineSubCinemaIdent(parent, a), base);
    EXPECT_EQ(CineSubCinemaIdent(parent, b), base + "1");
}

TEST_F(CinemaTest, SubSceneMovesAndRefusals)
{
    Cinema* a = CinemaCreate(0);
    ASSERT_MADE(a);
    Cinema* b = CinemaCreate(0);
    ASSERT_EQ(CineSubCinemaAdd(a, b, 0), 1);
    ASSERT_EQ(CineSubCinemaParent(b), a);
    EXPECT_EQ(CineSubCinemaTest(a, b), 1);
    EXPECT_EQ(CineSubCinemaIndex(nullptr, b, -1), -1);

    // Listed already: 0; removed from a scene that is not its parent: 1, no change.
    EXPECT_EQ(CineSubCinemaAdd(a, b, 0), 0);
    EXPECT_EQ(CineSubCinemaRemove(scene, b), 1);
    EXPECT_EQ(CineSubCinemaParent(b), a);

    // Under itself, or under its own sub-scene: refused.
    EXPECT_EQ(CineSubCinemaAdd(b, b, 0), 0);
    EXPECT_EQ(Latched(), ZTe_INVALIDARG);
    EXPECT_EQ(CineSubCinemaAdd(b, a, 0), 0);
    EXPECT_EQ(Latched(), ZTe_INVALIDARG);
    EXPECT_EQ(CineSubCinemaParent(a), nullptr);

    // Indexes outside the list.
    EXPECT_EQ(CineSubCinemaByIndex(a, -1, 1), nullptr);
    EXPECT_EQ(CineSubCinemaByIndex(a, -1, -1), nullptr);
    EXPECT_EQ(CineSubCinemaSetIndex(a, b, 5), 0);
    EXPECT_EQ(Latched(), ZTe_OUTOFBOUNDS);

    // Removal from its parent moves it to the root.
    EXPECT_EQ(CineSubCinemaRemove(a, b), 1);
    EXPECT_EQ(CineSubCinemaParent(b), nullptr);
    EXPECT_EQ(CineSubCinemaCount(a, -1), 0);
    EXPECT_GE(CineSubCinemaIndex(nullptr, b, -1), 0);

    // Reordering under the root.
    const int n = CineSubCinemaCount(nullptr, -1);
    ASSERT_EQ(CineSubCinemaSetIndex(nullptr, b, 0), 1);
    EXPECT_EQ(CineSubCinemaByIndex(nullptr, -1, 0), b);
    EXPECT_EQ(CineSubCinemaCount(nullptr, -1), n);
}

TEST_F(CinemaTest, UntitledNumberFollowsTheLargestUnnamedScene)
{
    EXPECT_EQ(CinemaUntitledNumber(scene), 1);
    Cinema* second = CinemaCreate(0);
    ASSERT_MADE(second);
    EXPECT_EQ(CinemaUntitledNumber(second), 2);
    CinemaDestroy(scene);
    Cinema* third = CinemaCreate(0);
    ASSERT_MADE(third);
    EXPECT_EQ(CinemaUntitledNumber(third), 3);
}

TEST_F(CinemaTest, UndoingDestroyRestoresTheSceneWhole)
{
    CineItem* item = CineItemCreate(scene, locator);
    ASSERT_MADE(item);
    Cinema* sub = CinemaCreate(0);
    ASSERT_EQ(CineSubCinemaAdd(scene, sub, 0), 1);
    const int count = CinemaCount();

    Step([&] { CinemaDestroy(scene); });
    EXPECT_EQ(CinemaCount(), count - 2);
    EXPECT_EQ(CinemaIndex(scene), -1);
    EXPECT_EQ(CinemaIndex(sub), -1);

    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CinemaCount(), count);
    EXPECT_EQ(CinemaIndex(scene), 1);
    EXPECT_EQ(CineSubCinemaParent(sub), scene);
    EXPECT_STREQ(CineSubCinemaIdent(nullptr, scene), "sub");
    EXPECT_EQ(CineItemByIndex(scene, -1, 0), item);
    EXPECT_EQ(CineLookupItem(scene, CineItemIdentString(item)), item);

    // Destroyed for good when the undo history lets go of it.
    ASSERT_EQ(UndoSysRedo(0), 1);
    UndoSysClear();
    EXPECT_EQ(CinemaCount(), count - 2);

    // The root scene is not destroyed this way.
    CinemaDestroy(CinemaRoot());
    EXPECT_EQ(Latched(), ZTe_INVALIDARG);
    EXPECT_EQ(CinemaIndex(CinemaRoot()), 0);
}

// Each allocation of a scene's creation fails in turn: with no undo block,
// inside a block that the failure aborts, and for the first scene (which
// makes the root). A failed creation leaves the scene list, the root's
// sub-scenes and the frames as they were and frees what it made; the next
// creation works.
TEST_F(CinemaTest, EveryFailedAllocationOfACreationLeavesNothing)
{
    enum Context { Plain, InAbortedBlock, FirstScene };
    for (Context context : {Plain, InAbortedBlock, FirstScene}) {
        long points = 0;
        for (long n = 1;; ++n) {
            if (context == FirstScene)
                CinemaCleanup();
            const int count = CinemaCount();
            Cinema* root = count > 0 ? CinemaByIndex(0) : nullptr;
            const int subs = root ? CineSubCinemaCount(root, -1) : 0;
            const int level = CkptLevel();
            const int armed = CkptArmed();
            Cinema* made = nullptr;
            bool fired = false;
            {
                FaultPoints faults(FaultKind::Alloc, n);
                if (context == InAbortedBlock) {
                    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
                    made = CinemaCreate(0);
                    fired = faults.fired();
                    FaultPoints::Stop();
                    if (made)
                        UndoBlockEnd();
                    else
                        UndoBlockAbort(1);
                } else {
                    made = CinemaCreate(0);
                    fired = faults.fired();
                }
            }
            Latched();
            EXPECT_EQ(CkptLevel(), level) << context << " " << n;
            EXPECT_EQ(CkptArmed(), armed) << context << " " << n;
            if (!fired) {
                ASSERT_NE(made, nullptr) << context;
                points = n - 1;
                break;
            }
            if (!made) {
                // The root made on the way may stay.
                const int madeRoot = context == FirstScene && CinemaCount() == 1 ? 1 : 0;
                EXPECT_EQ(CinemaCount(), count + madeRoot) << context << " " << n;
                if (root) {
                    EXPECT_EQ(CineSubCinemaCount(root, -1), subs) << context << " " << n;
                }
            } else {
                // An allocation whose failure the creation got over.
                CinemaDestroy(made);
            }
            Cinema* good = CinemaCreate(0);
            ASSERT_NE(good, nullptr) << context << " " << n;
            EXPECT_EQ(CinemaIndex(good), CinemaCount() - 1) << context << " " << n;
            EXPECT_EQ(CineSubCinemaParent(good), nullptr) << context << " " << n;
            EXPECT_NE(CineItemCreate(good, locator), nullptr) << context << " " << n;
            CinemaDestroy(good);
            UndoSysClear();
        }
        EXPECT_GT(points, 10) << context;
        UndoSysClear();
    }
    CinemaCleanup();
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// Each allocation of a clean-up fails in turn (it lets go of the root first):
// the scenes it left in the list go at the last stop, and the next start
// finds nothing (they leaked when the next start made a new list).
TEST_F(CinemaTest, ScenesAFailedCleanupLeftGoAtTheLastStop)
{
    long points = 0;
    for (long n = 1;; ++n) {
        ASSERT_MADE(CinemaCreate(0));
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            CinemaCleanup();
            fired = faults.fired();
        }
        Latched();
        UndoSysClear();
        EXPECT_EQ(CinemaShutdown(), 1) << n;
        ASSERT_EQ(CinemaStartup(), 1) << n;
        EXPECT_EQ(CinemaCount(), 0) << n;
        if (!fired) {
            points = n - 1;
            break;
        }
    }
    EXPECT_GT(points, 2);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(CinemaTest, UndoHistoryLetsGoOfScenesAndItemsInEitherDirection)
{
    Cinema* kept = nullptr;
    Step([&] {
        kept = CinemaCreate(0);
        ASSERT_MADE(kept);
        CineItemDestroy(CineItemCreate(kept, locator));
        ASSERT_MADE(CineItemCreate(kept, mesh));
    });
    Step([&] { CineItemDestroy(CineItemByIndex(kept, -1, 0)); });
    Step([&] { CinemaDestroy(kept); });
    UndoSysClear(); // done steps, oldest first

    Step([&] {
        Cinema* gone = CinemaCreate(0);
        ASSERT_MADE(gone);
        CineItemDestroy(CineItemCreate(gone, locator));
        ASSERT_MADE(CineItemCreate(gone, mesh));
    });
    ASSERT_EQ(UndoSysUndo(0), 1);
    UndoSysClear(); // undone steps, newest first
    EXPECT_EQ(CinemaCount(), 2);
}

TEST_F(CinemaTest, TagsAreKeptInTypeOrderAndUndoable)
{
    const uint32_t zzzz = 0x5a5a5a5au, aaaa = 0x41414141u;
    Step([&] {
        EXPECT_EQ(CinemaSetTag(scene, zzzz, "last"), 1);
        EXPECT_EQ(CinemaSetTag(scene, aaaa, "first"), 1);
    });
    ASSERT_EQ(CinemaNumTags(scene), 2);
    const char* text = nullptr;
    EXPECT_EQ(CinemaTagByIndex(scene, 0, &text), aaaa);
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(CinemaTagByIndex(scene, 1, nullptr), zzzz);

    Step([&] {
        CinemaSetTag(scene, zzzz, "changed");
        CinemaSetTag(scene, aaaa, nullptr);
    });
    EXPECT_STREQ(CinemaGetTag(scene, zzzz), "changed");
    EXPECT_EQ(CinemaGetTag(scene, aaaa), nullptr);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_STREQ(CinemaGetTag(scene, zzzz), "last");
    EXPECT_STREQ(CinemaGetTag(scene, aaaa), "first");
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CinemaNumTags(scene), 0);
}

void CountFree(void*, void* user)
{
    ++*static_cast<int*>(user);
}

TEST_F(CinemaTest, ExtraDataOnScenesAndItems)
{
    // Outlives the test: slots left by a test stopped early free later.
    static int freed;
    freed = 0;
    XtraSlot* perScene = CinemaAllocXtraF(nullptr, sizeof(double), CountFree, &freed);
    XtraSlot* perItem = XtraAlloc(CINEMA_ITEM_CONTAINER, scene, sizeof(double), CountFree, &freed);
    ASSERT_NE(perScene, nullptr);
    ASSERT_NE(perItem, nullptr);
    *static_cast<double*>(XtraGet(perScene, scene)) = 1.5;
    CineItem* item = CineItemCreate(scene, locator);
    ASSERT_MADE(item);
    *static_cast<double*>(XtraGet(perItem, item)) = 2.5;
    EXPECT_EQ(*static_cast<double*>(XtraGet(perScene, scene)), 1.5);
    CineItemDestroy(item);
    EXPECT_EQ(freed, 1);
    XtraFree(perItem);
    XtraFree(perScene);
    EXPECT_EQ(freed, 2);
}

TEST_F(CinemaTest, ClearOnlyReportsItself)
{
    ASSERT_MADE(CineItemCreate(scene, locator));
    CinemaClear(scene);
    EXPECT_EQ(CineItemCount(scene, -1), 1);
    EXPECT_EQ(CinemaInFlux(scene), 0);
}

} // namespace
