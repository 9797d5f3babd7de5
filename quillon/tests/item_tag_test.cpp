// Tests of item tags (type order, replacing, removing, their events and
// undo, the item interface's tag slots) and of items' extra-data slots.
#include <string.h>

#include <string>
#include <vector>

#include <sollum/guid.h>
#include <sollum/xcom.h>
#include <sollum/xtra.h>

#include "item_fixture.h"

namespace {

using TagTest = SceneTest;

constexpr uint32_t kAAAA = 0x41414141u;
constexpr uint32_t kMMMM = 0x4d4d4d4du;
constexpr uint32_t kZZZZ = 0x5a5a5a5au;

std::vector<std::string> Listed(CineItem* item)
{
    std::vector<std::string> out;
    for (int i = 0; i < CineItemNumTags(item); ++i) {
        const char* text = nullptr;
        const uint32_t type = CineItemTagByIndex(item, i, &text);
        out.push_back(std::string(reinterpret_cast<const char*>(&type), 4) + "=" + text);
    }
    return out;
}

TEST_F(TagTest, TagsListInTypeOrderAndKeepTheirPlaceWhenReplaced)
{
    CineItem* item = CineItemCreate(scene, locator);
    EXPECT_EQ(CineItemNumTags(item), 0);
    EXPECT_EQ(CineItemGetTag(item, kAAAA), nullptr);
    ASSERT_EQ(CineItemSetTag(item, kZZZZ, "last"), 1);
    ASSERT_EQ(CineItemSetTag(item, kAAAA, "first"), 1);
    ASSERT_EQ(CineItemSetTag(item, kMMMM, "middle"), 1);
    EXPECT_EQ(Listed(item), (std::vector<std::string>{"AAAA=first", "MMMM=middle", "ZZZZ=last"}));
    EXPECT_EQ(CineItemTagByIndex(item, 2, nullptr), kZZZZ);

    ASSERT_EQ(CineItemSetTag(item, kMMMM, "centre"), 1);
    EXPECT_EQ(CineItemTagByIndex(item, 1, nullptr), kMMMM);
    EXPECT_STREQ(CineItemGetTag(item, kMMMM), "centre");
    ASSERT_EQ(CineItemSetTag(item, kAAAA, nullptr), 1);
    EXPECT_EQ(Listed(item), (std::vector<std::string>{"MMMM=centre", "ZZZZ=last"}));
}

TEST_F(TagTest, TagEditsSendTheirEventsAndUndo)
{
    CineItem* item = CineItemCreate(scene, locator);
    Listen();
    struct Case
    {
        const char* text;
        std::vector<uint32_t> codes; // item events, in order
    };
    const Case cases[] = {
        {nullptr, {}}, // removing a tag the item does not have
        {"one", {CINEV_ITEM_TAG_ADD, CINEV_ITEM_TAGS}},
        {"two", {CINEV_ITEM_TAGS}},
        {nullptr, {CINEV_ITEM_TAG_REMOVE}},
    };
    for (const Case& k : cases) {
        log.Clear();
        EXPECT_EQ(CineItemSetTag(item, kAAAA, k.text), 1);
        std::vector<uint32_t> codes;
        for (const EventLog::Event& e : log.events)
            if (e.code >= CINEV_ITEM_TAGS && e.code <= CINEV_ITEM_TAG_REMOVE) {
                codes.push_back(e.code);
                EXPECT_EQ(e.data, item);
            }
        EXPECT_EQ(codes, k.codes) << (k.text ? k.text : "null");
    }

    // Undo takes a new tag out again and tells the listeners.
    (void)CinemaHasChanged(scene);
    CinemaChanged(scene, 0);
    Step([&] { ASSERT_EQ(CineItemSetTag(item, kZZZZ, "undone"), 1); });
    EXPECT_NE(CinemaHasChanged(scene), 0);
    log.Clear();
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(CineItemNumTags(item), 0);
    EXPECT_EQ(log.Count(CINEV_ITEM_TAGS), 1u);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_STREQ(CineItemGetTag(item, kZZZZ), "undone");

    // A removal alone marks the scene changed too.
    CinemaChanged(scene, 0);
    ASSERT_EQ(CinemaHasChanged(scene), 0);
    ASSERT_EQ(CineItemSetTag(item, kZZZZ, nullptr), 1);
    EXPECT_NE(CinemaHasChanged(scene), 0);
}

TEST_F(TagTest, ItemInterfaceSetsAndReadsTags)
{
    CineItem* item = CineItemCreate(scene, locator);
    auto* ifc = static_cast<ZtEntry*>(XObjectQuery(CineItemAsXObject(item), GUIDLookup(CINE_ITEM_IFC_GUID)));
    ASSERT_NE(ifc, nullptr);
    auto* t = static_cast<const CineItemIfcTable*>(ifc->table);
    EXPECT_EQ(t->SetTag(ifc, kMMMM, "text"), ZTe_OK);
    EXPECT_STREQ(t->GetTag(ifc, kMMMM), "text");
    EXPECT_STREQ(CineItemGetTag(item, kMMMM), "text");
    EXPECT_EQ(t->SetTag(ifc, kMMMM, nullptr), ZTe_OK);
    EXPECT_EQ(t->GetTag(ifc, kMMMM), nullptr);
    XObjectRelease(ifc);
}

int g_freed = 0;

TEST_F(TagTest, ASlotForEverySceneGivesEachItemItsOwnZeroedBlock)
{
    Cinema* other = CinemaCreate(0);
    ASSERT_NE(other, nullptr);
    CineItem* a = CineItemCreate(scene, locator);
    CineItem* b = CineItemCreate(other, locator);
    g_freed = 0;
    XtraSlot* slot = CineItemAllocXtraF(
        nullptr, 16, [](void*, void*) { ++g_freed; }, nullptr);
    ASSERT_NE(slot, nullptr);
    auto* blockA = static_cast<char*>(XtraGet(slot, a));
    auto* blockB = static_cast<char*>(XtraGet(slot, b));
    ASSERT_NE(blockA, nullptr);
    ASSERT_NE(blockB, nullptr);
    EXPECT_NE(blockA, blockB);
    const char zero[16] = {};
    EXPECT_EQ(memcmp(blockA, zero, sizeof zero), 0);
    strcpy(blockA, "kept");
    EXPECT_STREQ(static_cast<char*>(XtraGet(slot, a)), "kept");
    XtraFree(slot);
    EXPECT_EQ(g_freed, 2);
}

} // namespace
