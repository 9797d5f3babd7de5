// Selection packet defaults over selection stacks built by hand: the
// SelectionType object, the service's counts, tests and walks, the lookup
// by name, the listener translator and the undo callbacks of a batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ztselect.h>

#include <vantor/sel.h>
#include <vantor/selpacket.h>

#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

namespace {

constexpr uint32_t kVerts = 0x56455254; // 'VERT'
constexpr uint32_t kPolys = 0x504F4C59; // 'POLY'
constexpr uint32_t kRaw = 0x52415720;   // 'RAW '

int32_t CompareInts(void* a, void* b)
{
    const int x = *static_cast<int*>(a);
    const int y = *static_cast<int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

uint32_t HundredsOf(void* packet)
{
    return static_cast<uint32_t>(*static_cast<int*>(packet) / 100);
}

std::vector<std::string> g_calls;

class Selection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(HostStartup(), 1);
        ASSERT_EQ(UndoSysStartup(), 1);
        ASSERT_EQ(SelPacketStartup(), 1);
        g_calls.clear();
        service = static_cast<IZtSelectionService*>(GlobalService(GUIDLookup(ZT_GUID_SELECTIONSERVICE)));
        ASSERT_NE(service, nullptr);
    }

    void TearDown() override
    {
        SelState* s = SelGlobal();
        for (SelStack& stack : s->stacks) {
            while (ListNode* n = RemHead(&stack.current))
                SelEntryFree(reinterpret_cast<SelEntry*>(n));
            while (ListNode* n = RemHead(&stack.history))
                SelEntryFree(reinterpret_cast<SelEntry*>(n));
            while (ListNode* n = RemHead(&stack.subQueue))
                FreeHeap(n, sizeof(SelSubNode));
            OrdFree(&stack.priority);
            OrdFree(&stack.entries);
            SelStackTouch(&stack);
        }
        while (ListNode* n = RemHead(&s->types)) {
            auto* t = reinterpret_cast<SelTypeRecord*>(n);
            XObjectRelease(t->server);
            StringFree(t->name);
            FreeHeap(t, sizeof(SelTypeRecord));
        }
        SelSetHooks(nullptr);
        if (service)
            XObjectRelease(service);
        UndoSysShutdown();
        HostShutdown();
    }

    static SelTypeRecord* MakeType(uint32_t code, const char* name, int stack, SelPacketCompareFn compare)
    {
        SelRegistration* r = SelRegistrationCreate();
        r->type = code;
        r->flags = static_cast<uint32_t>(stack);
        r->compare = compare;
        r->subtype = compare ? HundredsOf : nullptr;
        auto* t = static_cast<SelTypeRecord*>(StdAlloc(sizeof(SelTypeRecord)));
        t->type = code;
        t->name = StringCopy(name);
        t->server = SelPacketAllocate(r);
        t->stack = stack;
        AddTail(&SelGlobal()->types, &t->link);
        OrdAppend(&SelGlobal()->stacks[stack].priority, t);
        return t;
    }

    static SelEntry* AddEntry(SelTypeRecord* t, uint32_t subtype, bool history = false)
    {
        auto* e = static_cast<SelEntry*>(StdAlloc(sizeof(SelEntry)));
        e->type = t;
        e->subtype = subtype;
        e->tree = BTCreate(8, sizeof(void*), SelHolderCompare, t);
        NewList(&e->holders);
        SelStack& s = SelGlobal()->stacks[t->stack];
        AddTail(history ? &s.history : &s.current, &e->link);
        SelStackTouch(&s);
        return e;
    }

    static void AddPacket(SelEntry* e, int* packet, bool selected = true)
    {
        auto* h = static_cast<SelPacketHolder*>(StdAlloc(sizeof(SelPacketHolder)));
        h->packet = packet;
        AddTail(&e->holders, &h->link);
        BTCursor cursor{};
        BTSearch(e->tree, &h, &cursor);
        BTInsert(e->tree, &h, &cursor);
        e->holderCount++;
        if (selected)
            e->type->count++;
        SelStackTouch(&SelGlobal()->stacks[e->type->stack]);
    }

    // The packets a walk delivers until it answers none.
    std::vector<int> Walk(bool queued, uint32_t type, bool more = false)
    {
        std::vector<int> out;
        auto* t = reinterpret_cast<const SelServiceTable*>(service->table);
        for (int i = 0; i < 20; ++i) {
            void* packet = nullptr;
            void* answer = queued ? t->QueuedWalk(service, i > 0 || more, type, &packet)
                                  : t->LoopWalk(service, i > 0 || more, type, &packet);
            if (!answer) {
                EXPECT_EQ(packet, nullptr);
                break;
            }
            out.push_back(*static_cast<int*>(packet));
        }
        return out;
    }

    const SelServiceTable* T() const { return reinterpret_cast<const SelServiceTable*>(service->table); }

    IZtSelectionService* service = nullptr;
    int packets[8] = {1, 2, 3, 4, 5, 101, 102, 6};
};

TEST_F(Selection, CountsAndTests)
{
    SelTypeRecord* verts = MakeType(kVerts, "vertex", 0, CompareInts);
    SelTypeRecord* polys = MakeType(kPolys, "polygon", 1, CompareInts);
    SelTypeRecord* raw = MakeType(kRaw, "raw", 0, nullptr);
    // Nothing selected.
    EXPECT_EQ(T()->Count(service, kVerts), 0);
    EXPECT_EQ(T()->Primary(service, kVerts), nullptr);
    EXPECT_EQ(T()->ByIndex(service, kVerts, 0), nullptr);
    EXPECT_TRUE(Walk(false, kVerts).empty());

    SelEntry* e = AddEntry(verts, 0);
    for (int i : {0, 1, 2})
        AddPacket(e, &packets[i]);
    AddPacket(AddEntry(verts, 0, true), &packets[3], false); // deselected, in the history
    AddPacket(AddEntry(polys, 0), &packets[4]);
    AddPacket(AddEntry(raw, 0), &packets[7]);
    EXPECT_EQ(T()->Count(service, kVerts), 3);
    EXPECT_EQ(T()->Count(service, 0x41414141), 0);
    EXPECT_EQ(T()->Primary(service, kVerts), &packets[0]);
    EXPECT_EQ(T()->ByIndex(service, kVerts, 0), &packets[0]);
    EXPECT_EQ(T()->ByIndex(service, kVerts, 2), &packets[2]);
    EXPECT_EQ(T()->ByIndex(service, kVerts, 3), nullptr);

    int sameAsFirst = 1;
    int never = 77;
    const struct
    {
        uint32_t type;
        int* packet;
        int32_t answer;
    } cases[] = {
        {kVerts, &packets[0], 9},  {kVerts, &sameAsFirst, 9}, // compared by value
        {kVerts, &packets[2], 14}, {kVerts, &packets[1], 10}, {kVerts, &packets[3], 16},
        {kVerts, &never, 0},       {kPolys, &packets[4], 9},  {0x41414141, &packets[0], 0},
        {kRaw, &packets[7], 9},    {kRaw, &never, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(T()->Test(service, c.type, c.packet), c.answer) << *c.packet;
    // Without a compare function, packets of size 0 compare by address.
    int copy = packets[7];
    EXPECT_EQ(T()->Test(service, kRaw, &copy), 0);
}

TEST_F(Selection, Walks)
{
    SelTypeRecord* verts = MakeType(kVerts, "vertex", 0, CompareInts);
    SelEntry* low = AddEntry(verts, 0);
    AddPacket(low, &packets[0]);
    AddPacket(low, &packets[1]);
    SelEntry* high = AddEntry(verts, 1);
    AddPacket(high, &packets[5]);
    EXPECT_EQ(Walk(false, kVerts), (std::vector<int>{1, 2, 101}));
    // After the end a continuing call starts again.
    EXPECT_EQ(Walk(false, kVerts, true), (std::vector<int>{1, 2, 101}));

    // The queued walk: the subtypes queued for the type, the first 128.
    SelStack& s = SelGlobal()->stacks[0];
    auto queue = [&](uint32_t subtype) {
        auto* n = static_cast<SelSubNode*>(StdAlloc(sizeof(SelSubNode)));
        n->type = verts;
        n->subtype = subtype;
        AddTail(&s.subQueue, &n->link);
    };
    queue(1);
    EXPECT_EQ(Walk(true, kVerts), std::vector<int>{101});
    while (ListNode* n = RemHead(&s.subQueue))
        FreeHeap(n, sizeof(SelSubNode));
    for (uint32_t i = 0; i < 128; ++i)
        queue(1000 + i);
    queue(0);
    EXPECT_TRUE(Walk(true, kVerts).empty());
    EXPECT_TRUE(Walk(true, 0x41414141).empty());

    // A walk continued after the selection changed ends.
    void* packet = nullptr;
    ASSERT_NE(T()->LoopWalk(service, 0, kVerts, &packet), nullptr);
    AddPacket(low, &packets[2]);
    EXPECT_EQ(T()->LoopWalk(service, 1, kVerts, &packet), nullptr);
    EXPECT_EQ(packet, nullptr);
}

TEST_F(Selection, LookupAndForwarding)
{
    SelTypeRecord* verts = MakeType(kVerts, "vertex", 0, CompareInts);
    EXPECT_EQ(T()->Reserved3(service), ZTe_NOTIMPL);
    EXPECT_EQ(T()->Reserved16(service), ZTe_NOTIMPL);
    EXPECT_STREQ(T()->TypeName(service, kVerts), "vertex");
    EXPECT_EQ(T()->TypeName(service, kPolys), nullptr);
    EXPECT_EQ(T()->TypeCode(service, "vertex"), kVerts);
    EXPECT_EQ(T()->TypeCode(service, "Vertex"), 0u);
    void* object = &object;
    EXPECT_EQ(T()->TypeObject(service, "nothing", &object), ZTe_NOTFOUND);
    EXPECT_EQ(object, &object);
    ASSERT_EQ(T()->TypeObject(service, "vertex", &object), ZTe_OK);
    EXPECT_EQ(XObjectPtr(object), XObjectPtr(verts->server));
    XObjectRelease(object);

    // The lookup interface answers the same.
    void* lookup = GlobalService(GUIDLookup(SEL_GUID_LOOKUP));
    ASSERT_NE(lookup, nullptr);
    const auto* l = static_cast<const SelLookupTable*>(static_cast<ZtEntry*>(lookup)->table);
    EXPECT_EQ(l->Reserved3(lookup), ZTe_NOTIMPL);
    EXPECT_STREQ(l->TypeName(lookup, kVerts), "vertex");
    EXPECT_EQ(l->TypeCode(lookup, "vertex"), kVerts);
    XObjectRelease(lookup);

    // The SelectionType object answers from its registration record.
    const auto* tv = static_cast<const SelectionTypeTable*>(static_cast<ZtEntry*>(verts->server)->table);
    EXPECT_EQ(tv->Table(verts->server), nullptr);
    EXPECT_EQ(tv->Compare(verts->server, &packets[1], &packets[0]), 1);
    EXPECT_EQ(tv->Subtype(verts->server, &packets[5]), 1u);

    // Slots 10 to 14 reach the selection system's operations.
    SelHooks hooks{};
    hooks.select = [](uint32_t, void*) { g_calls.push_back("select"); };
    hooks.deselect = [](uint32_t, void*) { g_calls.push_back("deselect"); };
    hooks.remove = [](uint32_t, void*) { g_calls.push_back("remove"); };
    hooks.toggle = [](uint32_t, void*) { g_calls.push_back("toggle"); };
    hooks.drop = [](uint32_t) { g_calls.push_back("drop"); };
    SelSetHooks(&hooks);
    EXPECT_EQ(T()->Select(service, kVerts, &packets[0]), ZTe_OK);
    EXPECT_EQ(T()->Deselect(service, kVerts, &packets[0]), ZTe_OK);
    EXPECT_EQ(T()->Remove(service, kVerts, &packets[0]), ZTe_OK);
    EXPECT_EQ(T()->Toggle(service, kVerts, &packets[0]), ZTe_OK);
    EXPECT_EQ(T()->Drop(service, kVerts), ZTe_OK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"select", "deselect", "remove", "toggle", "drop"}));
}

TEST_F(Selection, ListenerTranslator)
{
    static const IZtSelectionListenerTable table = {
        nullptr,
        nullptr,
        nullptr,
        [](void*, uint32_t type) { g_calls.push_back("current " + std::to_string(type)); },
        [](void*, uint32_t type, void* sub) {
            g_calls.push_back("added " + std::to_string(type) + " "
                              + std::to_string(reinterpret_cast<uintptr_t>(sub)));
        },
        [](void*, uint32_t type, void* sub) {
            g_calls.push_back("removed " + std::to_string(type) + " "
                              + std::to_string(reinterpret_cast<uintptr_t>(sub)));
        },
        [](void*, double time) { g_calls.push_back("time " + std::to_string(time)); },
        [](void*, uint32_t key) { g_calls.push_back("range " + std::to_string(key)); },
    };
    ZtEntry listener = {&table, nullptr};
    SelHooks hooks{};
    hooks.time = [] { return 2.5; };
    SelSetHooks(&hooks);
    uint32_t words[2] = {7, 3};
    for (uint32_t code : {256u, 257u, 258u, 4096u, 4097u, 4098u, 4100u})
        SelListenerTranslate(&listener, nullptr, code, words);
    EXPECT_EQ(
        g_calls,
        (std::vector<std::string>{"added 7 3", "removed 7 3", "current 7", "time 2.500000", "range 7"}));
}

// A change record whose replays are counted.
int g_replays = 0;
int g_freed = 0;

TEST_F(Selection, UndoOfBatches)
{
    UndoSysMasterEnable();
    UndoSysSetMax(-1);
    SelHooks hooks{};
    hooks.changeReplay = [](SelectionChange*, int notify) { g_replays += notify; };
    hooks.changeFree = [](SelectionChange*) { ++g_freed; };
    SelSetHooks(&hooks);
    g_replays = g_freed = 0;

    // Without a virtual undo: undo and redo replay at once.
    SelectionChange plain{};
    UndoBlockBegin(0x100, nullptr, nullptr);
    UndoAddComplete(0, SelUndoStep, &plain, SelUndoRelease);
    UndoBlockEnd();
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(g_replays, 1);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(g_replays, 2);

    // With one: the undo waits for the virtual undos; a redo before they run
    // cancels it.
    SelectionChange batch{};
    batch.virtualUndo = UndoVirtualCreate(
        SelOwnerKey(), reinterpret_cast<void*>(uintptr_t{SEL_VIRTUAL_KIND}), &batch, [](void*) { ++g_freed; },
        SelVirtualUndo);
    UndoBlockBegin(0x100, nullptr, nullptr);
    UndoAddComplete(0, SelUndoStep, &batch, SelUndoRelease);
    UndoBlockEnd();
    g_replays = 0;
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(g_replays, 0);
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(g_replays, 0);
    ASSERT_EQ(UndoSysUndo(0), 1);
    UndoVirtualUnsafe();
    EXPECT_EQ(g_replays, 1);
    // Dropping the steps frees the plain record and the batch's virtual undo.
    UndoSysClear();
    EXPECT_EQ(g_freed, 2);
}

} // namespace
