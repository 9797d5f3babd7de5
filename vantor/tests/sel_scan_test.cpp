// Walks of the selection: scans forward and backward, per-type walks and
// loops, walks that meet a change, and clients with their slots, filters,
// enumerations, drops and change callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vantor/sel.h>

#include "capture.h"
#include "sel_test_util.h"

namespace {

using Scans = SelFixture;

int Index(void* packet)
{
    return IndexOf(packet);
}

int g_views[3];

// Vertices 1.1, 2.2, 1.3 and edge 1.10 (stack 1); viewports 0 and 1 (stack 0).
void Fill(Vert* v)
{
    v[0] = {1, 1, 0};
    v[1] = {2, 2, 0};
    v[2] = {1, 3, 0};
    v[3] = {1, 10, 0};
    for (int i : {0, 1, 2})
        SelSelectElement(kVerx, &v[i]);
    SelSelectElement(kEdge, &v[3]);
    SelSelectElement(kView, &g_views[0]);
    SelSelectElement(kView, &g_views[1]);
    ASSERT_EQ(SelNumElements(kVerx), 3);
    ASSERT_EQ(SelNumElements(kEdge), 1);
    ASSERT_EQ(SelNumElements(kView), 2);
}

std::string Describe(uint32_t type, void* packet)
{
    if (type == kView)
        return "view" + std::to_string(static_cast<int*>(packet) - g_views);
    return std::string(type == kVerx ? "v" : "e") + std::to_string(Index(packet));
}

std::vector<std::string> All(SelScan* scan, bool reverse)
{
    std::vector<std::string> out;
    uint32_t type = 0;
    while (void* p =
               reverse ? SelScanPrevPacket(scan, &type, nullptr) : SelScanNextPacket(scan, &type, nullptr))
        out.push_back(Describe(type, p));
    return out;
}

TEST_F(Scans, ScansAndWalks)
{
    Vert v[4];
    ASSERT_NO_FATAL_FAILURE(Fill(v));
    SelScan* verts = SelScanCreateForType(kVerx);
    ASSERT_NE(verts, nullptr);
    EXPECT_EQ(All(verts, false), (std::vector<std::string>{"v1", "v2", "v3"}));
    // After the end the scan starts over.
    uint32_t subtype = 0;
    void* first = SelScanNextPacket(verts, nullptr, &subtype);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Index(first), 1);
    EXPECT_EQ(subtype, 1u);
    SelScanReset(verts);
    EXPECT_EQ(Index(SelScanNextPacket(verts, nullptr, nullptr)), 1);
    SelScanDestroy(verts);

    // Without a test: stack 0 first; the edges' headers come after the
    // vertices' (the explicit priority of registration).
    SelScan* all = SelScanCreate(nullptr, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(All(all, false), (std::vector<std::string>{"view0", "view1", "v1", "v2", "v3", "e10"}));
    EXPECT_EQ(All(all, true), (std::vector<std::string>{"view1", "view0", "e10", "v3", "v2", "v1"}));
    // The current type's headers come first. One change, one rebuild per stack.
    SelSetCurrentType(kEdge);
    const uint32_t builds = SelCacheBuilds();
    EXPECT_EQ(All(all, false), (std::vector<std::string>{"view0", "view1", "e10", "v1", "v2", "v3"}));
    EXPECT_EQ(SelCacheBuilds(), builds + 2); // once for each stack
    All(all, true);
    EXPECT_EQ(SelCacheBuilds(), builds + 2); // once for each stack
    // The test sees type and subtype; its data can change.
    SelScan* mesh = SelScanCreate(
        [](void* data, uint32_t type, uint32_t sub) {
            return type == kVerx && sub == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)) ? 1 : 0;
        },
        reinterpret_cast<void*>(uintptr_t{1}));
    EXPECT_EQ(All(mesh, false), (std::vector<std::string>{"v1", "v3"}));
    SelScanSetData(mesh, reinterpret_cast<void*>(uintptr_t{2}));
    EXPECT_EQ(All(mesh, false), std::vector<std::string>{"v2"});
    SelScanDestroy(mesh);

    // Per-type walks, forward and reversed, stopping at the first answer.
    std::vector<int> seen;
    auto visit = [](void* data, void* packet, uint32_t) {
        auto* s = static_cast<std::vector<int>*>(data);
        s->push_back(Index(packet));
        return Index(packet) == 2 ? 42 : 0;
    };
    EXPECT_EQ(SelScanElements(kVerx, visit, &seen, 1), 42);
    EXPECT_EQ(seen, (std::vector<int>{3, 2}));
    seen.clear();
    EXPECT_EQ(SelScanElements(kEdge, visit, &seen, 0), 0);
    EXPECT_EQ(seen, std::vector<int>{10});

    // Loops.
    std::vector<int> loop;
    void* packet = nullptr;
    for (void* h = SelScanElementsLoop(nullptr, kVerx, &packet); h;
         h = SelScanElementsLoop(h, kVerx, &packet))
        loop.push_back(Index(packet));
    EXPECT_EQ(packet, nullptr);
    EXPECT_EQ(loop, (std::vector<int>{1, 2, 3}));
    loop.clear();
    for (void* h = SelScanElementsLoopR(nullptr, kVerx, &packet); h;
         h = SelScanElementsLoopR(h, kVerx, &packet))
        loop.push_back(Index(packet));
    EXPECT_EQ(loop, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(SelScanElementsLoop(nullptr, 0x564D4150, &packet), nullptr);
    SelScanDestroy(all);
}

TEST_F(Scans, WalksEndWhenTheSelectionChanges)
{
    Vert v[4];
    ASSERT_NO_FATAL_FAILURE(Fill(v));
    DebugCapture capture;
    DBenable(1);
    // A callback that deselects.
    int calls = 0;
    std::pair<int*, Vert*> args{&calls, v};
    EXPECT_EQ(SelScanElements(
                  kVerx,
                  [](void* data, void* packet, uint32_t code) {
                      auto* a = static_cast<std::pair<int*, Vert*>*>(data);
                      ++*a->first;
                      SelDeselectElement(code, packet);
                      return 0;
                  },
                  &args, 0),
              0);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(capture.str().find("the selection changed during the walk"), std::string::npos);

    // A change between two steps of a scan.
    capture.clear();
    SelScan* scan = SelScanCreateForType(kVerx);
    ASSERT_NE(scan, nullptr);
    void* p = SelScanNextPacket(scan, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    SelDeselectElement(kVerx, p);
    EXPECT_EQ(SelScanNextPacket(scan, nullptr, nullptr), nullptr);
    EXPECT_NE(capture.str().find("the selection changed during the walk"), std::string::npos);
    // The next walk starts over on the new selection.
    EXPECT_EQ(Index(SelScanNextPacket(scan, nullptr, nullptr)), 3);
    SelScanDestroy(scan);

    // The same for a client's enumeration.
    ClientScope scope(nullptr);
    SelClient* client = scope.client;
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(SelClientSetType(client, 0, kVerx), 2);
    ASSERT_EQ(SelClientEnumCurrent(client, 0), 1);
    ASSERT_NE(SelClientNextPacket(client), nullptr);
    SelDeselectElement(kVerx, &v[2]);
    EXPECT_EQ(SelClientNextPacket(client), nullptr);
    DBenable(0);
}

int FilterTwo(void*, int32_t, uint32_t subtype)
{
    return subtype == 2 ? 1 : 0;
}

struct Heard
{
    std::vector<std::string> calls;
    SelClient* victim = nullptr;
};

void OnChange(void* data, int32_t slot, uint32_t code)
{
    auto* h = static_cast<Heard*>(data);
    h->calls.push_back(std::to_string(slot) + ":" + std::to_string(code));
    if (h->victim) {
        SelClientDestroy(h->victim);
        h->victim = nullptr;
    }
}

TEST_F(Scans, Clients)
{
    Vert v[4];
    ASSERT_NO_FATAL_FAILURE(Fill(v));
    Heard heard;
    ClientScope scope(&heard);
    SelClient* client = scope.client;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(SelClientData(client), &heard);
    EXPECT_EQ(SelClientSetType(client, 0, kVerx), 2);
    EXPECT_EQ(SelClientSetType(client, 1, kView), 1);
    EXPECT_EQ(SelClientTestType(client, kView), 1);
    EXPECT_EQ(SelClientTestType(client, kEdge), -1);
    // Stack 0 first.
    EXPECT_EQ(SelClientTopmostIndex(client), 1);
    EXPECT_EQ(SelClientRecentIndex(client), 1);
    EXPECT_EQ(SelClientNumElements(client, 0), 3);

    SelClientSetFilter(client, FilterTwo);
    EXPECT_EQ(SelClientNumElements(client, 0), 1);
    EXPECT_EQ(Index(SelClientPrimary(client, 0)), 2);
    EXPECT_EQ(Index(SelClientMostRecent(client, 0)), 2);
    EXPECT_EQ(SelClientCheckElement(client, 0, SelClientPrimary(client, 0)), 1);
    EXPECT_EQ(SelClientCheckElement(client, 0, &v[1]), 0); // the caller's buffer is not the packet
    EXPECT_EQ(SelClientCheckElement(client, 0, SelGetPrimary(kVerx)), 0); // subtype 1: filtered

    // The change callback hears only accepted subtypes of its slots.
    SelClientSetEvent(client, OnChange);
    Vert w{2, 5, 0}, x{1, 6, 0};
    SelSelectElement(kVerx, &w);
    SelSelectElement(kVerx, &x);
    EXPECT_EQ(heard.calls, std::vector<std::string>{"0:256"});

    // A drop through the client moves only accepted headers; the retained
    // packet comes from the history.
    SelClientDrop(client, 0);
    EXPECT_EQ(SelNumElements(kVerx), 3);
    EXPECT_EQ(SelClientPrimary(client, 0), nullptr);
    EXPECT_EQ(Index(SelClientRetained(client, 0)), 2);
    // The history enumeration: the selection, then the history.
    SelClientSetFilter(client, nullptr);
    EXPECT_EQ(SelClientEnumHistory(client, 0), 2);
    std::vector<int> seen;
    while (void* p = SelClientNextPacket(client))
        seen.push_back(Index(p));
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 6, 2, 5}));
    EXPECT_EQ(SelClientEnumCurrent(client, 0), 1);
    seen.clear();
    while (void* p = SelClientNextPacket(client))
        seen.push_back(Index(p));
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 6}));

    // Topmost through the client prunes the rejected pairs.
    SelClientSetFilter(client, FilterTwo);
    SelClientSetTopmost(client, 0);
    uint32_t subs[4];
    ASSERT_EQ(SelGetSubtypeList(kVerx, subs, 4), 1);
    EXPECT_EQ(subs[0], 2u);
    EXPECT_EQ(SelGetPriorType(0), kVerx);

    // Slots: a large one is warned about and set; bad ones answer nothing.
    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(SelClientSetType(client, 120, kEdge), 2);
    EXPECT_NE(capture.str().find("Stupidity Warning Very large index value"), std::string::npos);
    EXPECT_EQ(SelClientTestType(client, kEdge), 120);
    EXPECT_EQ(SelClientSetType(client, -1, kEdge), 0);
    EXPECT_EQ(SelClientSetType(client, 3, 0x564D4150), 0);
    DBenable(0);
    EXPECT_EQ(SelClientPrimary(client, 50), nullptr); // never set
    EXPECT_EQ(SelClientPrimary(client, 121), nullptr);
    EXPECT_EQ(SelClientNumElements(client, -3), 0);
    EXPECT_EQ(SelClientEnumCurrent(client, 77), 0);
    EXPECT_EQ(SelClientNextPacket(client), nullptr);

    // A callback that destroys a client during the delivery.
    SelClientSetFilter(client, nullptr);
    Heard other;
    SelClient* second = SelClientCreate(&other);
    ASSERT_NE(second, nullptr);
    heard.victim = second; // destroyed by the first client's callback
    struct VictimGuard
    {
        Heard& h;
        ~VictimGuard()
        {
            if (h.victim)
                SelClientDestroy(h.victim);
        }
    } guard{heard};
    SelClientSetType(second, 0, kVerx);
    SelClientSetEvent(second, OnChange);
    heard.calls.clear();
    SelDeselectElement(kVerx, &x);
    EXPECT_EQ(heard.calls, std::vector<std::string>{"0:257"});
    EXPECT_TRUE(other.calls.empty());
}

} // namespace
