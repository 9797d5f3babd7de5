// The selection state: headers, primary, most recent and retained packets,
// tests, drops, purges, topmost types, packet copies, codes nobody
// registered; and a random walk of changes checked against a plain model,
// undone and redone.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <vantor/sel.h>

#include "capture.h"
#include "sel_test_util.h"

namespace {

using State = SelFixture;

std::string Headers(uint32_t flags = 2 | 8 | 0x10)
{
    DebugCapture capture;
    DBenable(2);
    SelectDump(flags);
    DBenable(0);
    return capture.str();
}

TEST_F(State, HeadersPrimaryRecentAndTests)
{
    Vert a{1, 1, 0}, b{2, 1, 0}, c{1, 2, 0}, d{1, 3, 0};
    for (Vert* v : {&a, &b, &c})
        SelSelectElement(kVerx, v);
    EXPECT_EQ(Headers(2 | 0x10),
              "\nStack 1\n------------------------------\n+- Stack Headers\n"
              "vertex          (1: \"-\")\t1\nvertex          (2: \"-\")\t1\n"
              "vertex          (1: \"-\")\t1\n------------------------------\n");
    EXPECT_EQ(SelNumElements(kVerx), 3);
    EXPECT_TRUE(SameVert(SelGetPrimary(kVerx), a));
    EXPECT_TRUE(SameVert(SelGetMostRecent(kVerx), c));
    const struct
    {
        Vert* v;
        int32_t flags;
    } tests[] = {{&a, 9}, {&c, 14}, {&b, 10}, {&d, 0}};
    for (const auto& t : tests)
        EXPECT_EQ(SelTestElement(kVerx, t.v), t.flags) << t.v->mesh << "." << t.v->index;

    // Selecting a selected packet changes nothing and queues nothing.
    events.clear();
    Vert again = a;
    SelSelectElement(kVerx, &again);
    EXPECT_EQ(SelNumElements(kVerx), 3);
    EXPECT_TRUE(events.empty());

    // The subtypes in the order they appeared, newest first.
    uint32_t subtypes[4] = {};
    EXPECT_EQ(SelGetSubtypeList(kVerx, subtypes, 4), 2);
    EXPECT_EQ(subtypes[0], 2u);
    EXPECT_EQ(subtypes[1], 1u);
    EXPECT_EQ(SelGetSubtypeList(kVerx, subtypes, 1), 1);
}

TEST_F(State, HistoryDropPurge)
{
    Vert a{1, 1, 0}, b{1, 2, 0}, c{1, 3, 0};
    // The only selected packet goes to the history when deselected.
    SelSelectElement(kVerx, &a);
    SelDeselectElement(kVerx, &a);
    EXPECT_EQ(SelNumElements(kVerx), 0);
    EXPECT_EQ(SelTestElement(kVerx, &a), 16);
    EXPECT_TRUE(SameVert(SelGetRetained(kVerx), a));
    // Selecting another of the subtype empties that history.
    SelSelectElement(kVerx, &b);
    EXPECT_EQ(SelTestElement(kVerx, &a), 0);
    EXPECT_TRUE(SameVert(SelGetRetained(kVerx), b));
    SelDeselectElement(kVerx, &b);

    // A drop of three makes the type current and keeps the former primary.
    SelSetCurrentType(kPoly);
    for (Vert* v : {&a, &b, &c})
        SelSelectElement(kVerx, v);
    const uint32_t poly[] = {kPoly, kVerx, 0};
    EXPECT_EQ(SelTopmostType(poly), kPoly);
    SelDrop(kVerx);
    EXPECT_EQ(SelNumElements(kVerx), 0);
    EXPECT_EQ(SelTopmostType(poly), kVerx);
    EXPECT_EQ(SelGetPriorType(0), kVerx);
    EXPECT_TRUE(SameVert(SelGetRetained(kVerx), a));
    for (Vert* v : {&a, &b, &c})
        EXPECT_EQ(SelTestElement(kVerx, v), 16);

    // A purge of everything empties the history too.
    Vert d{2, 1, 0};
    SelSelectElement(kVerx, &d);
    SelPurge(
        kVerx, [](void*, void*) { return 1; }, nullptr);
    EXPECT_EQ(SelNumElements(kVerx), 0);
    EXPECT_EQ(SelGetRetained(kVerx), nullptr);
    EXPECT_EQ(SelTestElement(kVerx, &a), 0);

    // A purge of some: counts drop by the purged selected packets only.
    for (Vert* v : {&a, &b, &c})
        SelSelectElement(kVerx, v);
    SelDeselectElement(kVerx, &c);
    SelPurge(
        kVerx, [](void*, void* p) { return static_cast<Vert*>(p)->index != 1 ? 1 : 0; }, nullptr);
    EXPECT_EQ(SelNumElements(kVerx), 1);
    EXPECT_EQ(SelTestElement(kVerx, &a), 9);
    EXPECT_EQ(SelTestElement(kVerx, &b), 0);

    // Remove takes a packet from the history as well.
    SelDeselectElement(kVerx, &a);
    EXPECT_EQ(SelTestElement(kVerx, &a), 16);
    SelRemoveElement(kVerx, &a);
    EXPECT_EQ(SelTestElement(kVerx, &a), 0);

    // Toggle.
    SelToggleElement(kVerx, &c);
    EXPECT_EQ(SelCheckElement(kVerx, &c), 1);
    SelToggleElement(kVerx, &c);
    EXPECT_EQ(SelCheckElement(kVerx, &c), 0);
}

TEST_F(State, TopmostAndUnknownCodes)
{
    const uint32_t codes[] = {kPoly, kEdge, 0};
    SelSetCurrentType(kPoly);
    SelSetCurrentType(kEdge);
    EXPECT_EQ(SelTopmostType(codes), kEdge);
    const uint32_t nullEnded[] = {kPoly, SEL_TYPE_NULL, kEdge, 0};
    EXPECT_EQ(SelTopmostType(nullEnded), kPoly);
    const uint32_t empty[] = {0};
    EXPECT_EQ(SelTopmostType(empty), SEL_TYPE_NULL);
    // The stack searched is that of the first registered code.
    const uint32_t unknownFirst[] = {0x564D4150, kEdge, 0}; // 'VMAP'
    EXPECT_EQ(SelTopmostType(unknownFirst), kEdge);
    const uint32_t onlyUnknown[] = {0x564D4150, 0};
    EXPECT_EQ(SelTopmostType(onlyUnknown), SEL_TYPE_NULL);
    // The implicit list: the type touched last.
    Vert v{1, 1, 0};
    SelSelectElement(kPoly, &v);
    EXPECT_EQ(SelTopmostImplicit(codes), kPoly);
    EXPECT_EQ(SelTopmostType(codes), kEdge);

    // Codes nobody registered: queries answer nothing, changes do nothing
    // and open no batch.
    const uint32_t vmap = 0x564D4150;
    events.clear();
    SelSelectElement(vmap, &v);
    SelDeselectElement(vmap, &v);
    SelRemoveElement(vmap, &v);
    SelToggleElement(vmap, &v);
    SelSetCurrentType(vmap);
    SelDrop(vmap);
    SelClear(vmap);
    SelPurge(
        vmap, [](void*, void*) { return 1; }, nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(UndoNumUndo(), 0);
    EXPECT_EQ(SelNumElements(vmap), 0);
    EXPECT_EQ(SelGetPrimary(vmap), nullptr);
    EXPECT_EQ(SelGetRetained(vmap), nullptr);
    EXPECT_EQ(SelTestElement(vmap, &v), 0);
    EXPECT_EQ(SelCheckElement(vmap, &v), 0);
    EXPECT_EQ(SelElementSubtype(vmap, &v), 0u);
}

TEST_F(State, PacketsAreCopiedOrKept)
{
    // A size-0 type keeps the caller's pointer.
    int item = 5;
    SelSelectElement(kItem, &item);
    EXPECT_EQ(SelGetPrimary(kItem), &item);
    // A 12-byte type keeps a copy: the caller's buffer may be reused.
    Vert buffer{3, 4, 5};
    SelSelectElement(kVerx, &buffer);
    buffer.index = 99;
    auto* kept = static_cast<Vert*>(SelGetPrimary(kVerx));
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &buffer);
    EXPECT_EQ(kept->index, 4);
    EXPECT_EQ(kept->spare, 5);

    // A null pointer of a size-0 type is reported and stored.
    DebugCapture capture;
    DBenable(1);
    SelSelectElement(kItem, nullptr);
    DBenable(0);
    EXPECT_NE(capture.str().find("selecting null pointer!"), std::string::npos);
    EXPECT_EQ(SelNumElements(kItem), 2);
}

// --- A random walk against a plain model -------------------------------------------------------

struct ModelHeader
{
    uint32_t type;
    uint32_t sub;
    std::vector<int> packets; // packet ids
};

struct Model
{
    std::vector<ModelHeader> headers[2];
    std::vector<ModelHeader> history[2]; // newest first

    static int StackOf(uint32_t type) { return type == kView ? 0 : 1; }

    void DropHistory(int s, uint32_t type, uint32_t sub)
    {
        auto& h = history[s];
        h.erase(std::remove_if(h.begin(), h.end(),
                               [&](const ModelHeader& x) { return x.type == type && x.sub == sub; }),
                h.end());
    }

    ModelHeader* Find(std::vector<ModelHeader>& list, uint32_t type, int id, size_t* at = nullptr)
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].type == type && std::count(list[i].packets.begin(), list[i].packets.end(), id)) {
                if (at)
                    *at = i;
                return &list[i];
            }
        return nullptr;
    }

    void Select(uint32_t type, uint32_t sub, int id)
    {
        const int s = StackOf(type);
        if (Find(headers[s], type, id))
            return;
        auto& hs = headers[s];
        if (hs.empty() || hs.back().type != type || hs.back().sub != sub)
            hs.push_back({type, sub, {}});
        hs.back().packets.push_back(id);
        DropHistory(s, type, sub);
    }

    void Deselect(uint32_t type, int id)
    {
        const int s = StackOf(type);
        size_t at = 0;
        ModelHeader* h = Find(headers[s], type, id, &at);
        if (!h)
            return;
        if (h->packets.size() > 1) {
            h->packets.erase(std::find(h->packets.begin(), h->packets.end(), id));
            return;
        }
        size_t sum = 0;
        for (const ModelHeader& o : headers[s])
            if (o.type == type && o.sub == h->sub)
                sum += o.packets.size();
        ModelHeader moved = *h;
        headers[s].erase(headers[s].begin() + static_cast<long>(at));
        if (sum == 1) {
            DropHistory(s, type, moved.sub);
            history[s].insert(history[s].begin(), moved);
        }
    }

    void Remove(uint32_t type, int id)
    {
        Deselect(type, id);
        const int s = StackOf(type);
        size_t at = 0;
        if (ModelHeader* h = Find(history[s], type, id, &at)) {
            if (h->packets.size() > 1)
                h->packets.erase(std::find(h->packets.begin(), h->packets.end(), id));
            else
                history[s].erase(history[s].begin() + static_cast<long>(at));
        }
    }

    void Drop(uint32_t type)
    {
        const int s = StackOf(type);
        std::vector<ModelHeader> moved;
        for (const ModelHeader& h : headers[s])
            if (h.type == type) {
                DropHistory(s, type, h.sub);
                moved.push_back(h);
            }
        auto& hs = headers[s];
        hs.erase(std::remove_if(hs.begin(), hs.end(), [&](const ModelHeader& x) { return x.type == type; }),
                 hs.end());
        history[s].insert(history[s].begin(), moved.begin(), moved.end());
    }

    void Purge(uint32_t type, int parity)
    {
        for (int s = 0; s < 2; ++s)
            for (auto* list : {&headers[s], &history[s]}) {
                for (ModelHeader& h : *list)
                    if (h.type == type)
                        h.packets.erase(std::remove_if(h.packets.begin(), h.packets.end(),
                                                       [&](int id) { return id % 2 == parity; }),
                                        h.packets.end());
                list->erase(std::remove_if(list->begin(), list->end(),
                                           [](const ModelHeader& x) { return x.packets.empty(); }),
                            list->end());
            }
    }

    int Count(uint32_t type) const
    {
        int n = 0;
        for (const ModelHeader& h : headers[StackOf(type)])
            if (h.type == type)
                n += static_cast<int>(h.packets.size());
        return n;
    }

    // The packets of a type in header-list order.
    std::vector<int> Order(uint32_t type) const
    {
        std::vector<int> out;
        for (const ModelHeader& h : headers[StackOf(type)])
            if (h.type == type)
                out.insert(out.end(), h.packets.begin(), h.packets.end());
        return out;
    }

    int Retained(uint32_t type) const
    {
        std::vector<int> order = Order(type);
        if (!order.empty())
            return order.front();
        for (const ModelHeader& h : history[StackOf(type)])
            if (h.type == type)
                return h.packets.front();
        return -1;
    }

    int32_t Test(uint32_t type, int id) const
    {
        std::vector<int> order = Order(type);
        auto it = std::find(order.begin(), order.end(), id);
        if (it != order.end()) {
            if (it == order.begin())
                return 9;
            return id == order.back() ? 14 : 10;
        }
        for (const ModelHeader& h : history[StackOf(type)])
            if (h.type == type && std::count(h.packets.begin(), h.packets.end(), id))
                return 16;
        return 0;
    }
};

// 12 packets per type: id = sub * 4 + index; viewports are pointers into views.
int g_views[12];
Vert g_verts[12];

void* PacketOf(uint32_t type, int id)
{
    if (type == kView)
        return &g_views[id];
    return &g_verts[id];
}

int IdOf(uint32_t type, void* packet)
{
    if (type == kView)
        return static_cast<int>(static_cast<int*>(packet) - g_views);
    const auto* v = static_cast<Vert*>(packet);
    return v->mesh * 4 + v->index;
}

int Walk(void* data, void* packet, uint32_t code)
{
    static_cast<std::vector<int>*>(data)->push_back(IdOf(code, packet));
    return 0;
}

void ExpectModel(const Model& m, const std::vector<uint32_t>& types, const std::string& where)
{
    for (uint32_t type : types) {
        SCOPED_TRACE(where + " type " + std::to_string(type));
        ASSERT_EQ(SelNumElements(type), m.Count(type));
        std::vector<int> order;
        SelScanElements(type, Walk, &order, 0);
        ASSERT_EQ(order, m.Order(type));
        void* retained = SelGetRetained(type);
        ASSERT_EQ(retained ? IdOf(type, retained) : -1, m.Retained(type));
        void* recent = SelGetMostRecent(type);
        ASSERT_EQ(recent ? IdOf(type, recent) : -1, order.empty() ? -1 : order.back());
        for (int id = 0; id < 12; ++id)
            ASSERT_EQ(SelTestElement(type, PacketOf(type, id)), m.Test(type, id)) << "packet " << id;
    }
}

int PurgeParity(void* data, void* packet)
{
    auto* args = static_cast<std::pair<uint32_t, int>*>(data);
    return IdOf(args->first, packet) % 2 == args->second ? 1 : 0;
}

TEST_F(State, RandomChangesFollowTheModelAndUndo)
{
    SelRegisterSubtypes(kEdge, MeshOf, nullptr, nullptr);
    for (int id = 0; id < 12; ++id)
        g_verts[id] = Vert{id / 4, id % 4, 0};
    // Viewports have no subtype function: one subtype.
    const std::vector<uint32_t> types = {kVerx, kEdge, kView};
    const std::vector<uint32_t> undoable = {kVerx, kEdge};
    std::mt19937 rng(1234);
    Model model;
    const Model start = model;
    int steps = 0;
    for (int round = 0; round < 60; ++round) {
        // A batch of one to four changes, one undo step.
        const int changes = 1 + static_cast<int>(rng() % 4);
        const bool outer = rng() % 2 == 0;
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        if (outer)
            SelStartBatch();
        for (int k = 0; k < changes; ++k) {
            const uint32_t type = types[rng() % types.size()];
            const int id = static_cast<int>(rng() % 12);
            const uint32_t sub = type == kView ? 0u : static_cast<uint32_t>(id / 4);
            void* packet = PacketOf(type, id);
            switch (rng() % 10) {
            case 0:
            case 1:
            case 2:
            case 3:
                SelSelectElement(type, packet);
                model.Select(type, sub, id);
                break;
            case 4:
            case 5:
                SelDeselectElement(type, packet);
                model.Deselect(type, id);
                break;
            case 6:
                SelRemoveElement(type, packet);
                model.Remove(type, id);
                break;
            case 7:
                if (SelCheckElement(type, packet)) {
                    model.Deselect(type, id);
                } else {
                    model.Select(type, sub, id);
                }
                SelToggleElement(type, packet);
                break;
            case 8:
                if (rng() % 2) {
                    SelDrop(type);
                } else {
                    SelClear(type);
                }
                model.Drop(type);
                break;
            default: {
                std::pair<uint32_t, int> args{type, static_cast<int>(rng() % 2)};
                SelPurge(type, PurgeParity, &args);
                model.Purge(type, args.second);
                break;
            }
            }
            ASSERT_NO_FATAL_FAILURE(ExpectModel(model, types, "step " + std::to_string(steps)));
            ++steps;
        }
        if (outer)
            SelEndBatch();
        UndoBlockEnd();
        ASSERT_EQ(SelTestBatch(), 0);
    }
    const Model end = model;
    // Undoing every step gives the start back (of the undoable types).
    while (UndoNumUndo() > 0)
        ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectModel(start, undoable, "undone"));
    while (UndoNumRedo() > 0)
        ASSERT_EQ(UndoSysRedo(0), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectModel(end, undoable, "redone"));
}

} // namespace
