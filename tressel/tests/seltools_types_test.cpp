// The selection types: registration order and attributes, compares and
// text forms, the "&channel" value text, the listeners, and the counted
// start and stop.
#include <string.h>

#include <string>
#include <vector>

#include <sollum/exotype.h>
#include <sollum/undo.h>

#include "seltools_test_util.h"

namespace {

using seltest::Fixture;

struct TypeCase
{
    uint32_t code;
    const char* name;
    uint32_t size;
};

TEST_F(Fixture, TypesInRegistrationOrder)
{
    const TypeCase cases[] = {
        {SELTYPE_CINE, "cinema", 0},
        {SELTYPE_ITEM, "item", 0},
        {SELTYPE_EDGE, "edge", sizeof(SelEdgePacket)},
        {SELTYPE_POLY, "polygon", sizeof(SelPolygonPacket)},
        {SELTYPE_VERX, "vertex", sizeof(SelVertexPacket)},
        {SELTYPE_CHAN, "channel", sizeof(SelChannelPacket)},
        {SELTYPE_ACTI, "action", 0},
        {SELTYPE_MODS, "modifier", 0},
        {SELTYPE_PTCL, "particle", 0},
        {SELTYPE_ENVL, "envelope", 0},
        {SELTYPE_EKEY, "envkey", sizeof(SelEnvKeyPacket)},
        {SELTYPE_GKEY, "gradkey", sizeof(SelGradKeyPacket)},
        {SELTYPE_PTAG, "ptag", sizeof(SelPTagPacket)},
        {SELTYPE_FPTH, "filepath", sizeof(SelPathPacket)},
    };
    // The order of the registry: each type after the one before it.
    std::vector<uint32_t> order;
    for (int32_t i = 0; i < SelTypeCount(); ++i)
        order.push_back(SelTypeByIndex(i));
    size_t last = 0;
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SelTypeLookupTypeByName(c.name), c.code);
        EXPECT_STREQ(SelTypeLookupName(c.code), c.name);
        EXPECT_EQ(SelTypePacketSize(c.code), c.size);
        EXPECT_EQ(SelTypeIsUndoable(c.code), c.code == SELTYPE_FPTH ? 0 : 1);
        size_t at = 0;
        while (at < order.size() && order[at] != c.code)
            ++at;
        ASSERT_LT(at, order.size());
        EXPECT_GE(at, last);
        last = at;
    }
    EXPECT_EQ(SelSetInitialType(SELTYPE_EDGE), SELTYPE_EDGE);
    EXPECT_EQ(SelInitialType(), SELTYPE_EDGE);
    SelSetInitialType(SELTYPE_VERX);
}

TEST_F(Fixture, ItemSubtypesAreItemTypes)
{
    CineItem* cam = CineItemCreate(scene, camera);
    ASSERT_NE(cam, nullptr);
    SelSelectElement(SELTYPE_ITEM, cam);
    EXPECT_EQ(SelElementSubtype(SELTYPE_ITEM, cam), uint32_t(camera));
    uint32_t subtypes[4] = {};
    ASSERT_EQ(SelGetSubtypeList(SELTYPE_ITEM, subtypes, 4), 1);
    EXPECT_EQ(subtypes[0], uint32_t(camera));
    const std::string text = SelTypeEncodePacket(SELTYPE_ITEM, cam);
    EXPECT_NE(text.find("(Camera)"), std::string::npos) << text;
    EXPECT_EQ(FrameCurrentCinema(), scene);
}

TEST_F(Fixture, EdgePacketsKeepTheEdgeRecordsOrder)
{
    std::vector<MeshVertex*> v;
    MeshPolygon* quad = Quad(&v);
    SelIntegrateEdge(SELMODE_ADD, v[1], v[0], nullptr);
    SelIntegrateEdge(SELMODE_ADD, v[0], v[1], nullptr);
    auto edges = seltest::Selected<SelEdgePacket>(SELTYPE_EDGE);
    ASSERT_EQ(edges.size(), 1u);
    MeshEdge* record = MeshGetPolyEdge(mesh, MeshEdgesValidate(mesh), v[0], v[1]);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(edges[0].vertex0, record->vrt0);
    EXPECT_EQ(edges[0].vertex1, record->vrt1);
    EXPECT_EQ(edges[0].mesh, mesh);
    // The disco edge of the same pair is another packet.
    SelIntegrateEdge(SELMODE_ADD, v[0], v[1], quad);
    EXPECT_EQ(SelNumElements(SELTYPE_EDGE), 2);
    const std::string text =
        std::to_string(record->vrt0 == v[0] ? 0 : 1) + ", " + std::to_string(record->vrt1 == v[0] ? 0 : 1);
    EXPECT_EQ(std::string(SelTypeEncodePacket(SELTYPE_EDGE, &edges[0])), text);
}

TEST_F(Fixture, ComparesOfPathsTagsAndChannels)
{
    SelPathPacket a = {}, b = {};
    strcpy(a.path, "/tmp/Scene.doc");
    strcpy(b.path, "/tmp/scene.doc");
    SelSelectElement(SELTYPE_FPTH, &a);
    SelSelectElement(SELTYPE_FPTH, &b);
    EXPECT_EQ(SelNumElements(SELTYPE_FPTH), 2); // two files on Linux
    SelSelectElement(SELTYPE_FPTH, &a);
    EXPECT_EQ(SelNumElements(SELTYPE_FPTH), 2);

    // Tags: type first (unsigned), then the text.
    SelPTagPacket high, low, other;
    SelPTagPacketMake(&high, 0xF0000000u, "alpha");
    SelPTagPacketMake(&low, 0x10000000u, "zeta");
    SelPTagPacketMake(&other, 0x10000000u, "beta");
    for (SelPTagPacket* p : {&high, &low, &other})
        SelSelectElement(SELTYPE_PTAG, p);
    SelPTagPacket again;
    SelPTagPacketMake(&again, 0x10000000u, "beta");
    EXPECT_NE(again.text, other.text); // a copy in the pool
    EXPECT_TRUE(SelCheckElement(SELTYPE_PTAG, &again));
    EXPECT_EQ(SelNumElements(SELTYPE_PTAG), 3);
    SelPTagPacket mtrl;
    SelPTagPacketMake(&mtrl, 0x4D41545Fu, "Steel");
    EXPECT_EQ(std::string(SelTypeEncodePacket(SELTYPE_PTAG, &mtrl)), "Steel (MAT_)");

    // Channels of one item sort the higher index first.
    CineItem* item = CineItemCreate(scene, locator);
    ASSERT_NE(item, nullptr);
    SelStartBatch();
    for (int32_t i = 0; i < 3; ++i) {
        SelChannelPacket p = {item, i};
        SelSelectElement(SELTYPE_CHAN, &p);
    }
    SelEndBatch();
    SelChannelPacket one = {item, 1}, two = {item, 2};
    EXPECT_LT(SelToolsCompare(SELTYPE_CHAN)(&two, &one), 0);
    EXPECT_GT(SelToolsCompare(SELTYPE_PTAG)(&high, &low), 0); // unsigned types
    EXPECT_LT(SelToolsCompare(SELTYPE_PTAG)(&other, &low), 0);
    EXPECT_EQ(SelToolsCompare(SELTYPE_FPTH)(&b, &a), -SelToolsCompare(SELTYPE_FPTH)(&a, &b));
    EXPECT_NE(SelToolsCompare(SELTYPE_FPTH)(&a, &b), 0);
    EXPECT_EQ(SelToolsCompare(SELTYPE_FPTH)(&a, &a), 0);
    EXPECT_EQ(SelNumElements(SELTYPE_CHAN), 3);
    EXPECT_TRUE(SelCheckElement(SELTYPE_CHAN, &two));
    SelDeselectElement(SELTYPE_CHAN, &one);
    EXPECT_EQ(SelNumElements(SELTYPE_CHAN), 2);
    EXPECT_EQ(std::string(SelTypeEncodePacket(SELTYPE_CHAN, &two)), "c in Locator");
}

TEST_F(Fixture, VertexTexts)
{
    std::vector<MeshVertex*> v;
    MeshPolygon* quad = Quad(&v);
    SelVertexPacket plain = {mesh, v[2], nullptr};
    SelVertexPacket disco = {mesh, v[2], quad};
    EXPECT_EQ(std::string(SelTypeEncodePacket(SELTYPE_VERX, &plain)), "2 [1.000000 1.000000 0.000000]");
    EXPECT_EQ(std::string(SelTypeEncodePacket(SELTYPE_VERX, &disco)), "2 (disco of 0)");
    SelPolygonPacket poly = {mesh, quad};
    EXPECT_EQ(std::string(SelTypeEncodePacket(SELTYPE_POLY, &poly)), "0");
    // A vertex that is not a live vertex of the mesh has no index.
    MeshBatchBegin(mesh);
    MeshFreeVertex(mesh, v[3]);
    SelVertexPacket gone = {mesh, v[3], nullptr};
    EXPECT_EQ(std::string(SelTypeEncodePacket(SELTYPE_VERX, &gone)), "*ERROR*");
    MeshBatchEnd(mesh);
    EXPECT_EQ(std::string(SelTypeEncodePacket(SELTYPE_CINE, scene)), "(unnamed)");
}

TEST_F(Fixture, ChannelAndItemValueTexts)
{
    CineItem* item = CineItemCreate(scene, locator);
    ASSERT_NE(item, nullptr);
    const std::string ident = CineItemIdentString(item);
    ExoType* channel = ExoTypeLookup(0, "&channel");
    ASSERT_NE(channel, nullptr);
    void* value = ExoAlloc(channel);
    ASSERT_NE(value, nullptr);
    auto* p = static_cast<SelChannelPacket*>(value);
    struct Case
    {
        std::string text;
        CineItem* item;
        int32_t index;
    };
    const Case cases[] = {
        {ident + ":2", item, 2}, {ident + ":b", item, 1},  {ident + ":3", nullptr, 0},
        {ident, nullptr, 0},     {"nosuch:a", nullptr, 0}, {ident + ":zz", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        channel->modify(channel, value, EXOOP_TEXT, const_cast<char*>(c.text.c_str()));
        EXPECT_EQ(p->item, c.item);
        EXPECT_EQ(p->index, c.index);
    }
    // Round trip.
    channel->modify(channel, value, EXOOP_TEXT, const_cast<char*>((ident + ":1").c_str()));
    char text[256];
    ExoTextBuf buf = {text, sizeof text};
    channel->query(channel, value, EXOOP_TEXT, &buf);
    EXPECT_EQ(std::string(text), ident + ":b");
    ExoFree(channel, value);

    ExoType* items = ExoTypeLookup(0, "&item");
    ASSERT_NE(items, nullptr);
    void* slot = ExoAlloc(items);
    items->modify(items, slot, EXOOP_TEXT, const_cast<char*>(ident.c_str()));
    EXPECT_EQ(*static_cast<CineItem**>(slot), item);
    items->query(items, slot, EXOOP_TEXT, &buf);
    EXPECT_EQ(std::string(text), ident);
    // "&clip" takes only media clips.
    ExoType* clips = ExoTypeLookup(0, "&clip");
    ASSERT_NE(clips, nullptr);
    clips->modify(clips, slot, EXOOP_TEXT, const_cast<char*>(ident.c_str()));
    EXPECT_EQ(*static_cast<CineItem**>(slot), nullptr);
    ExoFree(items, slot);
}

TEST_F(Fixture, ListenersDropPacketsOfDestroyedElements)
{
    // The tag pool empties when the last tag goes, not on a select: a text
    // made after the emptying takes the first text's place again.
    SelPTagPacket tagA, tagB, tagC;
    SelPTagPacketMake(&tagA, 0x50415254u, "Part");
    const char* first = tagA.text;
    SelSelectElement(SELTYPE_PTAG, &tagA);
    SelPTagPacketMake(&tagB, 0x50415254u, "Part");
    EXPECT_NE(tagB.text, first);
    SelSelectElement(SELTYPE_PTAG, &tagB); // the same tag: still one packet
    SelDeselectElement(SELTYPE_PTAG, &tagA);
    EXPECT_EQ(SelNumElements(SELTYPE_PTAG), 0);
    SelPTagPacketMake(&tagC, 0x50415254u, "Other");
    EXPECT_EQ(tagC.text, first);

    // Removing an item removes its channel packets, selected or not.
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    CineItem* item = CineItemCreate(scene, locator);
    UndoBlockEnd();
    ASSERT_NE(item, nullptr);
    SelStartBatch();
    SelSelectElement(SELTYPE_ITEM, item);
    for (int32_t i : {0, 2}) {
        SelChannelPacket p = {item, i};
        SelSelectElement(SELTYPE_CHAN, &p);
    }
    SelEndBatch();
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    CineItemDestroy(item);
    UndoBlockEnd();
    EXPECT_EQ(SelNumElements(SELTYPE_ITEM), 0);
    EXPECT_EQ(SelNumElements(SELTYPE_CHAN), 0);
    // Undoing an item's creation removes it again; the replay leaves the
    // selection to the selection's own undo.
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    CineItem* second = CineItemCreate(scene, locator);
    UndoBlockEnd();
    ASSERT_NE(second, nullptr);
    SelChannelPacket kept = {second, 1};
    SelSelectElement(SELTYPE_CHAN, &kept);
    ASSERT_TRUE(UndoSysUndo(0));
    EXPECT_TRUE(SelCheckElement(SELTYPE_CHAN, &kept));
    SelRemoveElement(SELTYPE_CHAN, &kept);

    // An unselected scene leaves the element selections; the selected one
    // empties them.
    Cinema* other = CinemaCreate(0);
    ASSERT_NE(other, nullptr);
    std::vector<MeshVertex*> v;
    Quad(&v);
    SelIntegrateVertex(SELMODE_ADD, v[0], nullptr);
    CinemaDestroy(other);
    EXPECT_EQ(SelNumElements(SELTYPE_VERX), 1);
    CinemaDestroy(scene);
    scene = nullptr;
    EXPECT_EQ(SelNumElements(SELTYPE_VERX), 0);
    EXPECT_EQ(SelNumElements(SELTYPE_CINE), 0);
}

TEST_F(Fixture, FlushAndSelectCinema)
{
    std::vector<MeshVertex*> v;
    Quad(&v);
    SelIntegrateVertex(SELMODE_ADD, v[0], nullptr);
    SelVMapPacket map = {"Weight", 0x57474854u};
    SelSelectElement(SELTYPE_VMAP, &map); // nobody registered 'VMAP' here: nothing
    EXPECT_EQ(SelFlushCineElements(0), 0);
    EXPECT_EQ(SelNumElements(SELTYPE_VERX), 0);
    SelIntegrateVertex(SELMODE_ADD, v[1], nullptr);
    Cinema* other = CinemaCreate(0);
    ASSERT_NE(other, nullptr);
    SelSelectCinema(other);
    EXPECT_EQ(SelNumElements(SELTYPE_VERX), 0);
    EXPECT_EQ(FrameCurrentCinema(), other);
    EXPECT_EQ(SelNumElements(SELTYPE_CINE), 1);
}

TEST(SelToolsModule, CountedStartAndRestart)
{
    ASSERT_EQ(SelToolsStartup(), 1);
    EXPECT_EQ(SelToolsStartup(), 1);
    const int32_t panes = PanesStartCount();
    SelToolsShutdown();
    EXPECT_EQ(PanesStartCount(), panes); // still running
    EXPECT_NE(SelItemMaskClient(), nullptr);
    SelToolsShutdown();
    EXPECT_EQ(SelItemMaskClient(), nullptr);
    ASSERT_EQ(SelToolsStartup(), 1);
    EXPECT_EQ(SelTypeLookupTypeByName("vertex"), SELTYPE_VERX);
    SelToolsShutdown();
}

} // namespace
