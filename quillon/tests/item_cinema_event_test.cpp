// Tests of scene events: the events and changed state of creating items and
// of undoing it, quiet scenes, link events of the "parent" graph, port
// filters, listener objects, and channel links that follow shifted channels.
#include <string>
#include <vector>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "item_fixture.h"

namespace {

using EventTest = SceneTest;
using Codes = std::vector<uint32_t>;

// The events without the changed-state ones (0x11002), which are checked apart.
Codes WithoutChanged(const EventLog& log)
{
    Codes codes;
    for (uint32_t c : log.Codes())
        if (c != CINEV_SCENE_CHANGED)
            codes.push_back(c);
    return codes;
}

TEST_F(EventTest, CreatingAnItemAndUndoingIt)
{
    Listen();
    CineItem* item = nullptr;
    Step([&] { item = CineItemCreate(scene, locator); });
    EXPECT_EQ(WithoutChanged(log), (Codes{CINEV_BEGIN, CINEV_ITEM_ADD, CINEV_END}));
    EXPECT_EQ(log.Count(CINEV_SCENE_CHANGED), 1u);
    EXPECT_EQ(log.DataOf(CINEV_ITEM_ADD), std::vector<void*>{item});
    EXPECT_EQ(CinemaHasChanged(scene), 1);
    EXPECT_EQ(CinemaInFlux(scene), 0);

    log.Clear();
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(log.Codes(),
              (Codes{CINEV_BEGIN, CINEV_ITEM_REMOVE, CINEV_ITEMS_REMOVED, CINEV_END, CINEV_SCENE_CHANGED}));
    EXPECT_EQ(CinemaHasChanged(scene), 0);
    EXPECT_EQ(CineItemCount(scene, -1), 0);
    EXPECT_EQ(CineLookupItem(scene, "Locator001"), nullptr);

    log.Clear();
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(WithoutChanged(log), (Codes{CINEV_BEGIN, CINEV_ITEM_ADD, CINEV_END}));
    EXPECT_EQ(CineItemByIndex(scene, -1, 0), item);
    EXPECT_EQ(CineLookupItem(scene, "Locator001"), item);
}

TEST_F(EventTest, ChangedCountsGroupsAfterEachRead)
{
    ASSERT_MADE(CineItemCreate(scene, locator));
    ASSERT_MADE(CineItemCreate(scene, locator));
    EXPECT_EQ(CinemaHasChanged(scene), 1);
    ASSERT_MADE(CineItemCreate(scene, locator));
    EXPECT_EQ(CinemaHasChanged(scene), 2);

    // Clean again (as after a save); setting clean twice records nothing.
    CinemaChanged(scene, 0);
    EXPECT_EQ(CinemaHasChanged(scene), 0);
    Step([&] {
        CinemaChanged(scene, 0);
        EXPECT_TRUE(UndoBlockIsEmpty());
    });
}

TEST_F(EventTest, QuietSceneKeepsItsBookkeeping)
{
    EventLog own;
    PortAttach(CinemaPort(scene), &own, EventLog::Hear);
    Listen();
    CinemaSetQuiet(scene, 1);
    Cinema_OutEvent(scene, CINEV_BEGIN, scene);
    ASSERT_MADE(CineItemCreate(scene, locator));
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(own.events.empty());
    EXPECT_EQ(CinemaInFlux(scene), 1);
    Cinema_OutEvent(scene, CINEV_END, scene);
    EXPECT_EQ(CinemaInFlux(scene), 0);
    CinemaSetQuiet(scene, 0);
    PortDetach(CinemaPort(scene), &own);
}

TEST_F(EventTest, ParentingSendsLinkAndHierarchyEvents)
{
    CineItem* a = CineItemCreate(scene, locator);
    ASSERT_MADE(a);
    CineItem* b = CineItemCreate(scene, locator);
    ASSERT_MADE(b);
    EventLog own;
    PortAttach(CinemaPort(scene), &own, EventLog::Hear);
    ASSERT_EQ(HyGraphAddLink(CinemaGraphHyGraph(CinemaParentGraph(scene)), a, b), ZTe_OK);
    EXPECT_EQ(WithoutChanged(own),
              (Codes{CINEV_BEGIN, CINEV_LINK_ADD, CINEV_ITEM_CHILD, CINEV_ITEM_PARENT, CINEV_END}));
    EXPECT_EQ(own.DataOf(CINEV_ITEM_CHILD), std::vector<void*>{b});
    EXPECT_EQ(own.DataOf(CINEV_ITEM_PARENT), std::vector<void*>{a});
    PortDetach(CinemaPort(scene), &own);
}

TEST_F(EventTest, IncludeMasksSelectEventClasses)
{
    EventLog narrow, wide;
    GlobalPortAttach("cinema-db", &narrow, EventLog::Hear);
    GlobalPortAttach("cinema-db", &wide, EventLog::Hear);
    GlobalPortSetFilter("cinema-db", &narrow, 0x12000, 0);
    GlobalPortSetFilter("cinema-db", &wide, 0x1A000, 0);
    CineActionEvent record = {CineActionGetDefault(scene, 0), nullptr, 0, 262, 0.0, 0.0};
    Cinema_OutEvent(scene, CINEV_ACTION_VALUE, &record);
    EXPECT_EQ(narrow.Count(CINEV_ACTION_VALUE), 0u);
    EXPECT_EQ(wide.Count(CINEV_ACTION_VALUE), 1u);
    // A value event of the scene's own action marks it changed.
    EXPECT_EQ(CinemaHasChanged(scene), 1);
    GlobalPortDetach("cinema-db", &narrow);
    GlobalPortDetach("cinema-db", &wide);
}

// A listener object of the object model with both listener interfaces'
// tables; each slot records its number.
std::vector<int>* g_slots;

void Slot(int n)
{
    if (g_slots)
        g_slots->push_back(n);
}

#define ON_SCENE(n) [](void*, void*) { Slot(n); }
#define ON_ITEM(n) [](void*, void*) { Slot(n); }
#define ON_LINK(n) [](void*, const char*, void*, void*) { Slot(n); }
#define ON_CHAN(n) [](void*, const char*, void*, int32_t, void*, int32_t) { Slot(n); }

IZtLinkListenerTable s_link = {nullptr,
                               nullptr,
                               nullptr,
                               ON_SCENE(3),
                               ON_SCENE(4),
                               [](void*, void*, const char*) { Slot(5); },
                               ON_SCENE(6),
                               ON_SCENE(7),
                               ON_SCENE(8),
                               ON_ITEM(9),
                               ON_ITEM(10),
                               ON_ITEM(11),
                               ON_ITEM(12),
                               ON_ITEM(13),
                               ON_ITEM(14),
                               ON_ITEM(15),
                               ON_ITEM(16),
                               ON_ITEM(17),
                               [](void*, const char*, void*, int32_t) { Slot(18); },
                               ON_LINK(19),
                               ON_LINK(20),
                               ON_LINK(21),
                               ON_LINK(22),
                               ON_CHAN(23),
                               ON_CHAN(24),
                               ON_CHAN(25),
                               ON_CHAN(26)};

// The scene listener's slots record their number negated.
#define ON_SCENE_ONLY(n) [](void*, void*) { Slot(-n); }

IZtSceneListenerTable s_scene = {nullptr,
                                 nullptr,
                                 nullptr,
                                 ON_SCENE_ONLY(3),
                                 ON_SCENE_ONLY(4),
                                 [](void*, void*, const char*) { Slot(-5); },
                                 ON_SCENE_ONLY(6),
                                 ON_SCENE_ONLY(7),
                                 ON_SCENE_ONLY(8),
                                 ON_SCENE_ONLY(9),
                                 ON_SCENE_ONLY(10),
                                 ON_SCENE_ONLY(11),
                                 ON_SCENE_ONLY(12),
                                 ON_SCENE_ONLY(13),
                                 ON_SCENE_ONLY(14),
                                 ON_SCENE_ONLY(15),
                                 ON_SCENE_ONLY(16),
                                 ON_SCENE_ONLY(17),
                                 [](void*, const char*, void*, int32_t) { Slot(-18); }};

void* Listener(const char* type, const char* guid, void* table)
{
    if (!XCOMSetPacket(type, 0, nullptr, nullptr)) {
        XCOMDefineObject(type, nullptr);
        XCOMAddInterface(type, GUIDLookup(guid), table);
    }
    return XObjectAllocate(type, nullptr, nullptr);
}

TEST_F(EventTest, ListenerObjectsGetTheSlotsOfTheirTables)
{
    std::vector<int> slots;
    g_slots = &slots;
    void* listener = Listener("test.linklistener", ZT_GUID_LINKLISTENER, &s_link);
    ASSERT_MADE(listener);
    void* sceneListener = Listener("test.scenelistener", ZT_GUID_SCENELISTENER, &s_scene);
    if (!sceneListener) {
        XObjectRelease(listener);
        ASSERT_MADE(sceneListener);
    }
    // The listeners hear the changes and go whether the changes were made
    // or not.
    [&] {
        ASSERT_EQ(PortAttachObject(CinemaPort(scene), listener), 1);
        PortAttachAll(sceneListener); // "cinema-db" has the translators
        CineItem* a = CineItemCreate(scene, locator);
        ASSERT_MADE(a);
        CineItem* b = CineItemCreate(scene, locator);
        ASSERT_MADE(b);
        HyGraphAddLink(CinemaGraphHyGraph(CinemaParentGraph(scene)), a, b);
        CinemaGraph* chan = CinemaGraphCreate(scene, "wires", CINEGRAPH_CHANNEL);
        ASSERT_MADE(chan);
        const CineChanNode from = {a, 1}, to = {b, 2};
        HyGraphAddLink(CinemaGraphHyGraph(chan), &from, &to);
        CineItemSetName(a, "A");
        CineActionEvent record = {CineActionGetDefault(scene, 0), a, 3, 262, 0.0, 0.0};
        Cinema_OutEvent(scene, CINEV_ACTION_VALUE, &record);
    }();
    PortDetachObject(CinemaPort(scene), listener);
    PortDetachAll(sceneListener);
    XObjectRelease(listener);
    XObjectRelease(sceneListener);
    g_slots = nullptr;
    if (HasFatalFailure())
        return;

    // Creation: 7, 9, (change end has no slot); the link: 7, 19, 12, 11;
    // the channel graph's addition and link; the name; the value. The scene
    // listener on "cinema-db" hears each first, and nothing of links.
    std::vector<int> link, only;
    for (int n : slots)
        (n > 0 ? link : only).push_back(n);
    EXPECT_EQ(link, (std::vector<int>{7, 5, 9, 7, 9, 7, 19, 12, 11, 7, 23, 15, 18}));
    EXPECT_EQ(only, (std::vector<int>{-7, -5, -9, -7, -9, -7, -12, -11, -7, -15, -18}));
}

TEST_F(EventTest, ChannelLinksFollowShiftedChannels)
{
    CineItem* a = CineItemCreate(scene, locator);
    ASSERT_MADE(a);
    CineItem* b = CineItemCreate(scene, locator);
    ASSERT_MADE(b);
    CinemaGraph* chan = CinemaGraphCreate(scene, "wires", CINEGRAPH_CHANNEL);
    ASSERT_MADE(chan);
    HyGraph* links = CinemaGraphHyGraph(chan);
    const CineChanNode from = {a, 1}, to = {b, 2};
    ASSERT_EQ(HyGraphAddLink(links, &from, &to), ZTe_OK);

    CineShiftEvent shift = {b, 2, 4, 3};
    Cinema_OutEvent(scene, CINEV_CHANNEL_SHIFT, &shift);
    const CineChanNode moved = {b, 5};
    EXPECT_EQ(HyGraphRevCount(links, &to), 0);
    ASSERT_EQ(HyGraphRevCount(links, &moved), 1);
    EXPECT_EQ(static_cast<CineChanNode*>(HyGraphRevByIndex(links, &moved, 0))->channel, 1);
}

} // namespace
