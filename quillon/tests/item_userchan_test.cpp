// Tests of user channels: adding and removing them over instance families
// with their events and undo, the package shift, moving, duplicating,
// renaming, retyping, defaults, limit hints and channel names.
#include <limits.h>
#include <string.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include <capture.h>
#include <sollum/exotype.h>
#include <sollum/hygraph.h>
#include <sollum/texthint.h>

#include "../src/item_internal.h"
#include "item_fixture.h"

namespace {

class UserChannelTest : public SceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CinePackageAddChannel("Locator", 1, "pos", 0, "distance", 6, 2, 1, nullptr), 1);
    }

    static std::vector<std::string> Names(CineItem* item)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < CineChannelCount(item); ++i)
            out.push_back(CineChannelName(item, i));
        return out;
    }
    static std::vector<std::string> UserNames(CineItem* item)
    {
        std::vector<std::string> out;
        const OrdArray* users = &item->packages.userChannels;
        for (uint32_t i = 0; i < users->count; ++i)
            out.push_back(OrdAt<ChannelDef>(users, i)->name);
        return out;
    }
    // Copies of the shift and move records sent on "cinema-db" (they live
    // only while they are sent).
    struct Records
    {
        std::vector<CineShiftEvent> shifts;
        std::vector<CineMoveEvent> moves;
        static void Hear(void* user, void*, uint32_t code, void* data)
        {
            auto* r = static_cast<Records*>(user);
            if (code == CINEV_CHANNEL_SHIFT)
                r->shifts.push_back(*static_cast<CineShiftEvent*>(data));
            if (code == CINEV_CHANNEL_MOVE)
                r->moves.push_back(*static_cast<CineMoveEvent*>(data));
        }
    };
    void KeepRecords()
    {
        GlobalPortAttach("cinema-db", &records, Records::Hear);
        keeping = true;
    }
    void TearDown() override
    {
        if (keeping)
            GlobalPortDetach("cinema-db", &records);
        SceneTest::TearDown();
    }
    Records records;
    bool keeping = false;

    // Stops the test when something it builds on could not be made (the
    // allocation sweeps make any allocation fail).
    template <class T>
    static T* Ready(T* made)
    {
        if (!made)
            throw std::runtime_error("could not be made");
        return made;
    }
    // A step whose assertions must hold for the test to go on.
    template <class Body>
    static void StepOk(Body&& body)
    {
        Step(std::forward<Body>(body));
        if (HasFatalFailure())
            throw std::runtime_error("a step failed");
    }

    // Adds scalar float channels by name, in one step.
    static void AddScalars(CineItem* item, const std::vector<const char*>& names)
    {
        std::vector<CineChannelTag> tags;
        for (const char* name : names)
            tags.push_back({CINECHAN_BEGIN, name, EXOCODE_FLOAT, 0.0, nullptr});
        StepOk(
            [&] { ASSERT_EQ(CineItemAddChannelTags(item, tags.data(), static_cast<int>(tags.size())), 1); });
    }
};

TEST_F(UserChannelTest, AddingGivesAnOwnViewWithEventsAndUndo)
{
    CineItem* item = Ready(CineItemCreate(scene, mesh));
    CineItem* other = Ready(CineItemCreate(scene, mesh));
    EXPECT_EQ(CineChannelCount(item), 3);
    EXPECT_EQ(CineChannelCount(other), 3);
    EXPECT_EQ(item->packages.channelView, other->packages.channelView);
    Listen();
    StepOk([&] { ASSERT_EQ(CineItemAddChannel(item, 1, "tint", 0, "color1", 6, 3, 4, 0.5, 1, nullptr), 1); });
    EXPECT_EQ(log.Codes(), (std::vector<uint32_t>{CINEV_BEGIN, CINEV_ITEM_ADDCHAN, CINEV_END}));
    EXPECT_EQ(log.DataOf(CINEV_ITEM_ADDCHAN), (std::vector<void*>{item}));
    EXPECT_EQ(Names(item),
              (std::vector<std::string>{"pos.X", "pos.Y", "pos.Z", "tint.R", "tint.G", "tint.B"}));
    EXPECT_NE(item->packages.channelView, other->packages.channelView);
    EXPECT_EQ(CineChannelPackage(item, 5), nullptr);
    EXPECT_EQ(CineItemLookupUserChannel(item, "tint.G"), 4);
    int32_t component = -1, count = 0;
    EXPECT_EQ(CineChannelVectorMode(item, 5, &component), 3);
    EXPECT_EQ(component, 2);
    EXPECT_EQ(Item_ChanRange(item, 4, 0, &count), 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Cinema_ChanCount(scene), 9);

    log.Clear();
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(log.Codes(), (std::vector<uint32_t>{CINEV_BEGIN, CINEV_ITEM_REMCHAN, CINEV_END}));
    EXPECT_EQ(CineChannelCount(item), 3);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(CineChannelCount(item), 6);
    EXPECT_EQ(CineChannelName(item, 5), std::string("tint.B"));

    // A failing tag list adds nothing, and the brackets stay balanced.
    EXPECT_EQ(CineItemAddChannel(item, 1, "good", 2, nullptr, 1, "bad name", 2, nullptr, 1, nullptr), 0);
    Latched();
    EXPECT_EQ(CineChannelCount(item), 6);
    EXPECT_EQ(CinemaInFlux(scene), 0);

    // The export object adds to the item alone, at once.
    void* adder = CineItemAddChannelToExport(item);
    ASSERT_NE(adder, nullptr);
    auto* add = static_cast<IZtAddChannel*>(adder);
    EXPECT_EQ(add->table->ChannelBegin(adder, "spin", "angle"), ZTe_OK);
    EXPECT_EQ(add->table->ChannelBegin(adder, nullptr, nullptr), ZTe_OK);
    XObjectRelease(adder);
    EXPECT_EQ(Names(item).back(), "spin");
}

TEST_F(UserChannelTest, UserChannelsFollowTheInstanceFamily)
{
    ASSERT_EQ(CinePackageDefine("Glow"), 1);
    ASSERT_EQ(CinePackageAddChannel("Glow", 1, "glow", 2, nullptr, 1, nullptr), 1);
    CineItem* source = Ready(CineItemCreate(scene, mesh));
    CineItem* instance = Ready(CineItemCreate(scene, mesh));
    CineItemSetSource(instance, source);
    ASSERT_EQ(CineItemAddPackage(instance, CinePackageFind("Glow")), 1);
    Cinema* parent = CinemaCreate(0);
    ASSERT_EQ(CineSubCinemaAdd(parent, scene, 1), 1);
    CineItem* ref = CineItemLocalize(parent, instance);
    ASSERT_NE(ref, nullptr);

    AddScalars(instance, {"a", "b"});
    for (CineItem* member : {source, instance, ref}) {
        EXPECT_EQ(UserNames(member), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(CineItemLookupUserChannel(member, "b"), 5);
    }
    // A reference item's own family is refused.
    EXPECT_EQ(CineItemAddChannel(ref, 1, "c", 2, nullptr, 1, nullptr), 0);
    EXPECT_EQ(CineChannelCount(ref), 6);
    Step([&] { CineItemRemChannel(source, 4); });
    for (CineItem* member : {source, instance, ref})
        EXPECT_EQ(UserNames(member), (std::vector<std::string>{"b"}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    for (CineItem* member : {source, instance, ref})
        EXPECT_EQ(UserNames(member), (std::vector<std::string>{"a", "b"}));

    // Package channels are refused.
    EXPECT_EQ(CineChannelSetName(source, 1, "x"), 0);
    EXPECT_EQ(CineChannelSetDefault(source, 3, 1.0), 0);
    CineItemRemChannel(source, 0);
    EXPECT_EQ(CineChannelCount(source), 6);

    // A reference made later starts with copies of its target's user channels.
    ASSERT_EQ(CineSubCinemaRemove(parent, scene), 1);
    ASSERT_EQ(CineSubCinemaAdd(parent, scene, 1), 1);
    CineItem* late = CineItemLocalize(parent, source);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(Names(late), Names(source));
    EXPECT_NE(Item_Chan(late, 5), Item_Chan(source, 5));
}

TEST_F(UserChannelTest, ANewPackageShiftsUserChannelsAndTheirLinks)
{
    ASSERT_EQ(CinePackageDefine("Halo"), 1);
    ASSERT_EQ(CinePackageAddChannel("Halo", 1, "halo", 2, nullptr, 6, 1, 1, nullptr), 1);
    CineItem* item = Ready(CineItemCreate(scene, mesh));
    CineItem* watcher = Ready(CineItemCreate(scene, light));
    AddScalars(item, {"a", "b"});
    CinemaGraph* graph = Ready(CinemaGraphCreate(scene, "refs", CINEGRAPH_CHANNEL));
    ASSERT_EQ(CineChannelRefAdd(graph, watcher, item, 4), 1);
    KeepRecords();
    ASSERT_EQ(CineItemAddPackage(item, CinePackageFind("Halo")), 1);
    ASSERT_EQ(records.shifts.size(), 1u);
    const CineShiftEvent& shift = records.shifts[0];
    EXPECT_EQ(shift.item, item);
    EXPECT_EQ((std::vector<int32_t>{shift.first, shift.end, shift.delta}), (std::vector<int32_t>{3, 7, 2}));
    EXPECT_EQ(Names(item),
              (std::vector<std::string>{"pos.X", "pos.Y", "pos.Z", "halo.X", "halo.Y", "a", "b"}));
    const CineChanNode* node = CineChannelRefByIndex(graph, watcher, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->channel, 6); // "b" moved up by the package's two channels

    // Removing a user channel takes its node out of channel graphs.
    CineItemRemChannel(item, 6);
    EXPECT_EQ(CineChannelRefCount(graph, watcher), 0);
}

TEST_F(UserChannelTest, MovingChannelsByNameWithTheMoveRecord)
{
    CineItem* item = Ready(CineItemCreate(scene, mesh));
    AddScalars(item, {"a", "b", "c", "d"});
    CinemaGraph* graph = Ready(CinemaGraphCreate(scene, "refs", CINEGRAPH_CHANNEL));
    CineItem* watcher = Ready(CineItemCreate(scene, light));
    ASSERT_EQ(CineChannelRefAdd(graph, watcher, item, 3), 1); // "a"
    ASSERT_EQ(CineChannelRefAdd(graph, watcher, item, 5), 1); // "c"
    EXPECT_EQ(CineItemMoveChannel(item, 3, 4), 0);            // by zero places
    Listen();
    KeepRecords();
    const std::vector<CineMoveEvent>& moves = records.moves;
    Step([&] { EXPECT_EQ(CineItemMoveChannel(item, 3, 6), 1); });
    EXPECT_EQ(UserNames(item), (std::vector<std::string>{"b", "c", "a", "d"}));
    // The relinked channel graph reports its own link changes in between.
    const std::vector<uint32_t> codes = log.Codes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ((std::vector<uint32_t>{codes[0], codes[1], codes[codes.size() - 2], codes.back()}),
              (std::vector<uint32_t>{CINEV_BEGIN, CINEV_CHANNEL_MOVE, CINEV_CHANNEL_MOVED, CINEV_END}));
    ASSERT_EQ(moves.size(), 1u);
    const CineMoveEvent& m = moves[0];
    EXPECT_EQ((std::vector<int32_t>{m.destination, m.count, m.firstA, m.lastA, m.firstB, m.lastB, m.shiftA,
                                    m.shiftB}),
              (std::vector<int32_t>{5, 1, 3, 3, 4, 5, 2, -1}));
    std::vector<int32_t> linked;
    for (int32_t i = 0; i < CineChannelRefCount(graph, watcher); ++i)
        linked.push_back(CineChannelRefByIndex(graph, watcher, i)->channel);
    std::sort(linked.begin(), linked.end());
    EXPECT_EQ(linked, (std::vector<int32_t>{4, 5})); // "c" and "a" at their new places

    // Moving before the first user channel; undo restores the order.
    Step([&] { EXPECT_EQ(CineItemMoveChannel(item, 6, 0), 1); });
    EXPECT_EQ(UserNames(item), (std::vector<std::string>{"d", "b", "c", "a"}));
    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(UserNames(item), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(UserChannelTest, MovingAVectorMovesItsGroup)
{
    CineItem* item = Ready(CineItemCreate(scene, mesh));
    AddScalars(item, {"a"});
    StepOk([&] { ASSERT_EQ(CineItemAddChannel(item, 1, "v", 2, nullptr, 6, 1, 1, nullptr), 1); });
    AddScalars(item, {"b"});
    EXPECT_EQ(CineItemMoveChannel(item, 5, 3), 1); // v.Y: the whole vector goes first
    EXPECT_EQ(UserNames(item), (std::vector<std::string>{"v.X", "v.Y", "a", "b"}));
    int32_t count = 0;
    EXPECT_EQ(Item_ChanRange(item, 4, 0, &count), 3);
    EXPECT_EQ(count, 2);
    CineItemRemChannel(item, 4);
    EXPECT_EQ(UserNames(item), (std::vector<std::string>{"a", "b"}));
}

TEST_F(UserChannelTest, DuplicatingRenamingRetypingAndDefaults)
{
    CineItem* source = Ready(CineItemCreate(scene, mesh));
    CineItem* destination = Ready(CineItemCreate(scene, light));
    StepOk(
        [&] { ASSERT_EQ(CineItemAddChannel(source, 1, "u", 0, "distance", 6, 1, 4, 2.5, 1, nullptr), 1); });
    AddScalars(destination, {"u.X"});
    const char* name = CineItemDuplicateChannel(destination, source, 3);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "u.X1");
    const int32_t copy = CineItemLookupChannel(destination, "u.X1");
    EXPECT_EQ(CineChannelVectorMode(destination, copy, nullptr), 0);
    EXPECT_EQ(Item_Chan(destination, copy)->defaultFloat, 2.5);

    const int32_t definedInt = Item_Chan(destination, copy)->defaultInt;
    Listen();
    Step([&] { EXPECT_EQ(CineChannelSetName(destination, copy, "w"), 1); });
    Step([&] { EXPECT_EQ(CineChannelSetDefault(destination, copy, 7.75), 1); });
    Step([&] { EXPECT_EQ(CineChannelSetType(destination, copy, CINECHAN_TYPE_INTEGER), 1); });
    Step([&] { EXPECT_EQ(CineChannelSetDefault(destination, copy, -3.9), 1); });
    EXPECT_EQ(CineChannelSetType(destination, copy, 6), 1); // changes nothing
    EXPECT_EQ(log.Count(CINEV_CHANNEL_NAME), 1u);
    EXPECT_EQ(log.Count(CINEV_CHANNEL_DEFAULT), 2u);
    ASSERT_EQ(log.Count(CINEV_CHANNEL_TYPE), 1u);
    ChannelDef* def = Item_Chan(destination, copy);
    EXPECT_STREQ(def->name, "w");
    EXPECT_EQ(def->defaultFloat, 7.75);
    EXPECT_EQ(def->defaultInt, -3); // toward zero
    EXPECT_EQ(def->storageMode, 1);
    EXPECT_EQ(CineChannelStorageType(destination, copy), ExoTypeLookup(EXOCODE_INTEGER, nullptr));
    // Far out of range, the integer default stops at the limit.
    Step([&] { EXPECT_EQ(CineChannelSetDefault(destination, copy, 1e12), 1); });
    EXPECT_EQ(def->defaultInt, INT32_MAX);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_STREQ(def->name, "u.X1");
    EXPECT_EQ(def->defaultFloat, 2.5);
    EXPECT_EQ(def->defaultInt, definedInt);
    EXPECT_EQ(def->storageMode, 2);
}

TEST_F(UserChannelTest, LimitHints)
{
    CineItem* item = Ready(CineItemCreate(scene, mesh));
    AddScalars(item, {"a"});
    StepOk([&] { ASSERT_EQ(CineItemAddChannel(item, 1, "turn", 0, "angle", 1, nullptr), 1); });
    auto table = [&](int32_t index) { return static_cast<const TextHint*>(Item_Chan(item, index)->hints); };
    {
        DebugCapture capture;
        DBenable(2);
        Listen();
        EXPECT_EQ(CineChannelSetMinMaxHint(item, 3, 1, 1.25), 1);
        EXPECT_NE(capture.str().find("CineChannelSetMinMaxHint: Channel has no hints assigned - adding.\n"),
                  std::string::npos);
        EXPECT_EQ(log.Count(CINEV_CHANNEL_HINT), 1u);
        DBenable(0);
    }
    ASSERT_NE(table(3), nullptr);
    EXPECT_EQ(table(3)[0].value, 12500);
    EXPECT_STREQ(table(3)[0].name, "%max");
    EXPECT_EQ(CineChannelSetMinMaxHint(item, 3, 0, -1e9), 1); // clamped
    EXPECT_EQ(table(3)[1].value, INT32_MIN);
    EXPECT_STREQ(table(3)[1].name, "%min");
    EXPECT_EQ(table(3)[2].name, nullptr);
    EXPECT_EQ(CineChannelSetMinMaxHint(item, 3, 1, 2.0), 1); // the entry of the limit
    EXPECT_EQ(table(3)[0].value, 20000);
    EXPECT_EQ(CineChannelSetMinMaxHint(item, 4, 0, 0.5), 1);
    EXPECT_STREQ(table(4)[0].name, "%minDegrees");

    // Removing entry 0 with both present moves entry 1 down.
    Step([&] { EXPECT_EQ(CineChannelRemoveMinMaxHint(item, 3, 1), 1); });
    EXPECT_STREQ(table(3)[0].name, "%min");
    EXPECT_EQ(table(3)[1].value, -1);
    EXPECT_EQ(table(3)[1].name, nullptr);
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_STREQ(table(3)[0].name, "%max");
    EXPECT_STREQ(table(3)[1].name, "%min");
    EXPECT_EQ(CineChannelRemoveMinMaxHint(item, 3, 0), 1);
    EXPECT_EQ(table(3)[1].name, nullptr);

    // A shared table (the boolean names) is never written: the channel gets its own.
    StepOk([&] { ASSERT_EQ(CineItemAddChannel(item, 1, "on", 1, nullptr, 8, nullptr, 1, 1, nullptr), 1); });
    EXPECT_EQ(table(5), TextHintBoolean());
    EXPECT_EQ(CineChannelSetMinMaxHint(item, 5, 0, 1.0), 1);
    EXPECT_NE(table(5), TextHintBoolean());
    EXPECT_STREQ(table(5)[0].name, "%min");
}

TEST_F(UserChannelTest, ChannelNames)
{
    CineItem* item = Ready(CineItemCreate(scene, mesh));
    AddScalars(item, {"n", "n1"});
    char buffer[8];
    EXPECT_EQ(CineChannelUniqueName(item, "n", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "n2");
    EXPECT_EQ(CineChannelUniqueName(item, "m", buffer, sizeof buffer), 0);
    EXPECT_EQ(CineChannelUniqueName(item, "n", buffer, 2), static_cast<int>(ZTe_INVALIDARG));

    struct Case
    {
        const char* name;
        size_t size;
        int clean;
        const char* kept;
    };
    const Case cases[] = {
        {"pos.X_2", 8, 1, "pos.X_2"},
        {"a b-c", 8, 0, "abc"},
        {"toolongname", 5, 0, "tool"},
        {"", 8, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CineChannelNameVerify(c.name, buffer, c.size), c.clean) << c.name;
        EXPECT_STREQ(buffer, c.kept) << c.name;
    }
}

} // namespace
