// The object model: interfaces and entries, the common operations, packets,
// merging, forced deletion, the shut-down report and concurrent merged use.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <capture.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

namespace {

// A table with one operation of its own after the common slots.
struct ThingTable
{
    ZT_COMMON_SLOTS;
    int (*Value)(void* self);
};

int ThingValue(void* self) noexcept
{
    return *static_cast<int*>(XObjectPtr(self));
}

ThingTable s_first = {nullptr, nullptr, nullptr, ThingValue};
ThingTable s_second = {nullptr, nullptr, nullptr, ThingValue};

constexpr const char* kFirst = "6A1C0C3E-3D36-4B7B-9E44-0D0B6A6F0001";
constexpr const char* kSecond = "6A1C0C3E-3D36-4B7B-9E44-0D0B6A6F0002";
constexpr const char* kMissing = "6A1C0C3E-3D36-4B7B-9E44-0D0B6A6F0003";

int32_t AddRef(void* ifc)
{
    return static_cast<IZtUnknown*>(ifc)->table->AddRef(ifc);
}

ZTresult Query(void* ifc, const char* guid, void** out)
{
    return static_cast<IZtUnknown*>(ifc)->table->Query(ifc, GUIDLookup(guid), out);
}

std::vector<std::pair<void*, int>> g_calls; // reference callback (data, flag)
void RecordReference(void* data, int flag)
{
    g_calls.emplace_back(data, flag);
}

std::vector<void*> g_freed;
void RecordFree(void* data)
{
    g_freed.push_back(data);
}

class XcomObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(XCOMStartup(), 1);
        DBenable(1);
        g_calls.clear();
        g_freed.clear();
    }
    void TearDown() override
    {
        XCOMShutdown();
        DBenable(0);
    }

    // A type with the two interfaces kFirst and kSecond (the test stops
    // when they could not be added).
    static void DefinePair(const char* name, XCOMRefFn callback = nullptr)
    {
        XCOMDefineObject(name, callback);
        ASSERT_NE(XCOMAddInterface(name, GUIDLookup(kFirst), &s_first), 0);
        ASSERT_NE(XCOMAddInterface(name, GUIDLookup(kSecond), &s_second), 0);
    }
};

TEST_F(XcomObject, SecondInterfaceIsTheSecondEntryAndSharesTheCount)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("pair"));
    int value = 7;
    void* first = XObjectAllocate("pair", &value, nullptr);
    ASSERT_NE(first, nullptr);
    // Not merged: the same data makes a new object.
    void* other = XObjectAllocate("pair", &value, GUIDLookup(kSecond));
    ASSERT_MADE(other);
    EXPECT_NE(static_cast<ZtEntry*>(other)->object, static_cast<ZtEntry*>(first)->object);
    EXPECT_EQ(XObjectPtr(other), &value);

    void* second = nullptr;
    ASSERT_EQ(Query(first, kSecond, &second), ZTe_OK);
    EXPECT_EQ(second, static_cast<ZtEntry*>(first) + 1);
    EXPECT_EQ(static_cast<ZtEntry*>(second)->object, static_cast<ZtEntry*>(first)->object);
    EXPECT_EQ(
        static_cast<ThingTable*>(const_cast<void*>(static_cast<ZtEntry*>(second)->table))->Value(second), 7);

    EXPECT_EQ(AddRef(first), 3); // creation + query + this
    EXPECT_EQ(AddRef(second), 4);
    EXPECT_EQ(XObjectRelease(second), 3);
    EXPECT_EQ(XObjectRelease(first), 2);
    EXPECT_EQ(XObjectRelease(second), 1);
    EXPECT_EQ(XObjectRelease(first), 0);
    EXPECT_EQ(XObjectRelease(other), 0);
}

TEST_F(XcomObject, CommonBaseGivesEntryZeroOrGoesToTheMaster)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("pair"));
    ASSERT_NO_FATAL_FAILURE(DefinePair("inner"));
    int a = 1, b = 2;
    void* outer = XObjectAllocate("pair", &a, GUIDLookup(kSecond));
    ASSERT_MADE(outer);
    void* base = nullptr;
    ASSERT_EQ(Query(outer, ZT_GUID_UNKNOWN, &base), ZTe_OK);
    EXPECT_EQ(base, static_cast<ZtEntry*>(outer) - 1);
    EXPECT_EQ(AddRef(base), 3);

    void* master = XObjectAllocate("pair", &a, nullptr);
    ASSERT_MADE(master);
    void* inner = XObjectSubAllocate("inner", &b, master, GUIDLookup(kSecond));
    ASSERT_MADE(inner);
    void* fromMaster = nullptr;
    ASSERT_EQ(Query(inner, ZT_GUID_UNKNOWN, &fromMaster), ZTe_OK);
    EXPECT_EQ(fromMaster, master);
    EXPECT_EQ(AddRef(master), 3);

    for (int i = 0; i < 3; ++i)
        XObjectRelease(outer);
    for (int i = 0; i < 3; ++i)
        XObjectRelease(master);
    EXPECT_EQ(XObjectRelease(inner), 0);
}

TEST_F(XcomObject, UnansweredQueryIsNoInterface)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("pair"));
    int value = 0;
    void* ifc = XObjectAllocate("pair", &value, nullptr);
    ASSERT_MADE(ifc);
    void* out = nullptr;
    EXPECT_EQ(Query(ifc, kMissing, &out), ZT_RESULT(0x80000004));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(XObjectQuery(ifc, GUIDLookup(kMissing)), nullptr);

    bool reached = false;
    const ZTresult code = CkptBoundary([&] {
        XObjectMorph(ifc, GUIDLookup(kMissing));
        reached = true;
    });
    EXPECT_EQ(code, ZTe_NOINTERFACE);
    EXPECT_FALSE(reached);

    // A null object (what a failed create answers) has no interface.
    EXPECT_EQ(XObjectQuery(nullptr, GUIDLookup(kSecond)), nullptr);
    reached = false;
    EXPECT_EQ(CkptBoundary([&] {
                  XObjectMorph(nullptr, GUIDLookup(kSecond));
                  reached = true;
              }),
              ZTe_INVALIDARG);
    EXPECT_FALSE(reached);

    void* morphed = XObjectMorph(ifc, GUIDLookup(kSecond));
    EXPECT_EQ(morphed, static_cast<ZtEntry*>(ifc) + 1);
    XObjectRelease(morphed);
    EXPECT_EQ(XObjectRelease(ifc), 0);
}

// Containers: the first answers kMissing with its own object; the second
// fails for every other GUID.
void* g_contained;
void* AnswerMissing(void*, const ZtGUID* guid, void*)
{
    return GUIDCompare(guid, GUIDLookup(kMissing)) == 0 ? XObjectAddRef(g_contained) : nullptr;
}
void* Refuse(void*, const ZtGUID*)
{
    CkptRecover(ZTe_NOACCESS);
    return nullptr;
}

TEST_F(XcomObject, ContainersAnswerOrFailTheQuery)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("pair"));
    ASSERT_NO_FATAL_FAILURE(DefinePair("box"));
    XCOMSetContainer2("box", AnswerMissing);
    XCOMSetContainer("box", Refuse);
    int a = 0, b = 0;
    g_contained = XObjectAllocate("pair", &a, nullptr);
    void* box = XObjectAllocate("box", &b, nullptr);
    ASSERT_MADE(box);

    void* got = XObjectQuery(box, GUIDLookup(kMissing));
    EXPECT_EQ(got, g_contained);
    EXPECT_EQ(XObjectRelease(got), 1); // only the container's own reference was added

    void* out = nullptr;
    EXPECT_EQ(Query(box, ZT_GUID_UNKNOWN, &out), ZTe_NOACCESS);
    const ZTresult code = CkptBoundary([&] { XObjectQuery(box, GUIDLookup(ZT_GUID_UNKNOWN)); });
    EXPECT_EQ(code, ZTe_NOACCESS);

    XObjectRelease(box);
    XObjectRelease(g_contained);
}

TEST_F(XcomObject, PacketTypesKeepTheirOwnCopy)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("packet"));
    XCOMSetPacket("packet", 8, nullptr, RecordFree);
    char buffer[8] = "abcdefg";
    void* ifc = XObjectAllocate("packet", buffer, nullptr);
    ASSERT_MADE(ifc);
    strcpy(buffer, "zzzzzzz");
    auto* data = static_cast<char*>(XObjectPtr(ifc));
    ASSERT_NE(data, buffer);
    EXPECT_STREQ(data, "abcdefg");
    EXPECT_EQ(XObjectRelease(ifc), 0);
    ASSERT_EQ(g_freed.size(), 1u);
    EXPECT_EQ(g_freed[0], data);

    // Packet free runs for a type without a packet size too.
    ASSERT_NO_FATAL_FAILURE(DefinePair("plain"));
    XCOMSetPacket("plain", 0, nullptr, RecordFree);
    void* plain = XObjectAllocate("plain", buffer, nullptr);
    ASSERT_MADE(plain);
    EXPECT_EQ(XObjectPtr(plain), buffer);
    XObjectRelease(plain);
    EXPECT_EQ(g_freed.back(), buffer);
}

TEST_F(XcomObject, GlobalMergesByData)
{
    int app = 0;
    const ZtGUID* service = GUIDLookup("guidservice");
    void* first = XObjectAllocate("global", &app, service);
    ASSERT_MADE(first);
    void* again = XObjectAllocate("global", &app, service);
    ASSERT_MADE(again);
    EXPECT_EQ(first, again);
    EXPECT_EQ(XObjectRelease(first), 1);
    EXPECT_EQ(XObjectRelease(again), 0);
    // Once freed, the same data makes a new object with a count of 1.
    void* fresh = XObjectAllocate("global", &app, nullptr);
    ASSERT_MADE(fresh);
    EXPECT_EQ(AddRef(fresh), 2);
    XObjectRelease(fresh);
    XObjectRelease(fresh);
}

TEST_F(XcomObject, MergedPacketsCompareByContent)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("merged", RecordReference));
    XCOMSetPacket("merged", sizeof(int), nullptr, nullptr);
    XCOMMergeInst("merged", 1);
    int a = 5, b = 5, c = 6;
    void* x = XObjectAllocate("merged", &a, nullptr);
    ASSERT_MADE(x);
    void* y = XObjectAllocate("merged", &b, nullptr); // equal bytes
    void* z = XObjectAllocate("merged", &c, nullptr);
    ASSERT_MADE(z);
    EXPECT_EQ(x, y);
    EXPECT_NE(x, z);
    XObjectRelease(x);
    XObjectRelease(y);
    XObjectRelease(z);
    // Flag 1 once and flag 0 once per object.
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[0].second, 1);
    EXPECT_EQ(g_calls[1].second, 1);
    EXPECT_EQ(g_calls[2].second, 0);
    EXPECT_EQ(g_calls[3].second, 0);
    EXPECT_EQ(g_calls[0].first, g_calls[2].first);
}

TEST_F(XcomObject, DeleteDestroysAMergedObjectWhateverItsCount)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("merged", RecordReference));
    XCOMMergeInst("merged", 1);
    ASSERT_NO_FATAL_FAILURE(DefinePair("single", RecordReference));
    int key = 0;
    void* ifc = XObjectAllocate("merged", &key, GUIDLookup(kSecond));
    ASSERT_MADE(ifc);
    XObjectAllocate("merged", &key, nullptr);
    XObjectAllocate("merged", &key, nullptr);
    void* single = XObjectAllocate("single", &key, nullptr);
    ASSERT_MADE(single);

    DebugCapture capture;
    XObjectDelete("single", &key); // no merge map: nothing happens
    EXPECT_EQ(capture.str(), "");
    char expected[128];
    snprintf(expected, sizeof(expected), "xobject merged:%p delete with count=3\n",
             static_cast<void*>(static_cast<ZtEntry*>(ifc) - 1));
    XObjectDelete("merged", &key);
    EXPECT_EQ(capture.str(), expected);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[2], std::make_pair(static_cast<void*>(&key), 0));
    XObjectDelete("merged", &key); // gone
    EXPECT_EQ(capture.str(), expected);
    EXPECT_EQ(XObjectRelease(single), 0);
}

TEST_F(XcomObject, RedefinitionIsLoggedAndKeepsTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("twice", RecordReference));
    DebugCapture capture;
    EXPECT_EQ(XCOMDefineObject("twice", nullptr), 1);
    EXPECT_EQ(capture.str(), "#[fail] <xcom>:1340 redefinition of object type:  twice\n");
    int key = 0;
    XObjectRelease(XObjectAllocate("twice", &key, nullptr));
    EXPECT_EQ(g_calls.size(), 2u); // the first definition's callback
}

TEST_F(XcomObject, PtrAnswersOnlyForTheModelsInterfaces)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("pair"));
    int value = 3;
    void* ifc = XObjectAllocate("pair", &value, nullptr);
    ASSERT_MADE(ifc);
    EXPECT_EQ(XObjectPtr(ifc), &value);
    EXPECT_EQ(XObjectCast(static_cast<ZtEntry*>(ifc) + 1, "pair"), &value);

    // An interface made elsewhere, whose second word is not an object block.
    static const IZtUnknownTable foreignTable = {
        [](void*, const ZtGUID*, void**) noexcept -> ZTresult { return ZTe_NOINTERFACE; },
        [](void*) noexcept -> int32_t { return 1; },
        [](void*) noexcept -> int32_t { return 0; },
    };
    int notABlock = 0;
    IZtUnknown foreign = {&foreignTable, &notABlock};
    EXPECT_EQ(XObjectPtr(&foreign), nullptr);
    EXPECT_EQ(XObjectPtr(nullptr), nullptr);
    EXPECT_EQ(XObjectAddRef(nullptr), nullptr); // a make that failed is let be
    EXPECT_EQ(XObjectRelease(nullptr), 0);
    XObjectRelease(ifc);
}

TEST_F(XcomObject, CreationFailuresLeaveNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("pair"));
    XCOMMergeInst("pair", 1);
    int key = 0;
    EXPECT_EQ(XObjectAllocate("undefined", &key, nullptr), nullptr);
    EXPECT_EQ(CkptLatchCode(), ZTe_NOTFOUND);
    EXPECT_EQ(XObjectAllocate("pair", &key, GUIDLookup(kMissing)), nullptr);
    EXPECT_EQ(CkptLatchCode(), ZTe_NOINTERFACE);

    StdSetAllocFailHook([](size_t) { return 1; });
    EXPECT_EQ(XObjectAllocate("pair", &key, nullptr), nullptr);
    StdSetAllocFailHook(nullptr);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);

    // The lock was left and the merge map holds nothing: this works from
    // another thread and makes a fresh object.
    void* ifc = nullptr;
    std::thread([&] { ifc = XObjectAllocate("pair", &key, nullptr); }).join();
    ASSERT_NE(ifc, nullptr);
    EXPECT_EQ(XObjectRelease(ifc), 0);
}

std::atomic<int> g_up{0}, g_down{0};
void CountReference(void*, int flag)
{
    (flag ? g_up : g_down)++;
}

TEST_F(XcomObject, MergedObjectSurvivesConcurrentAllocateAndRelease)
{
    ASSERT_NO_FATAL_FAILURE(DefinePair("shared", CountReference));
    XCOMMergeInst("shared", 1);
    g_up = 0;
    g_down = 0;
    int key = 0;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                void* ifc = XObjectAllocate("shared", &key, nullptr);
                ASSERT_MADE(ifc);
                if (!ifc || XObjectPtr(ifc) != &key)
                    wrong++;
                void* again = XObjectQuery(ifc, GUIDLookup(kSecond));
                XObjectRelease(again);
                XObjectRelease(ifc);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(g_up.load(), 0);
    EXPECT_EQ(g_up.load(), g_down.load());
    DebugCapture capture;
    XCOMShutdown();
    EXPECT_EQ(capture.str(), ""); // no object left alive
    XCOMStartup();
}

TEST(XcomModel, ShutdownReportsUnreleasedObjectsPerType)
{
    ASSERT_EQ(XCOMStartup(), 1);
    XCOMDefineObject("leaky", nullptr);
    XCOMAddInterface("leaky", GUIDLookup(kFirst), &s_first);
    XCOMDefineObject("tidy", nullptr);
    XCOMAddInterface("tidy", GUIDLookup(kFirst), &s_first);
    int a = 0, b = 0;
    void* x = XObjectAllocate("leaky", &a, nullptr);
    ASSERT_MADE(x);
    void* y = XObjectAllocate("leaky", &b, nullptr);
    ASSERT_MADE(y);
    XObjectRelease(XObjectAllocate("tidy", &a, nullptr));
    // The blocks outlive the model; free them by their documented size.
    void* blocks[2] = {static_cast<ZtEntry*>(x)->object, static_cast<ZtEntry*>(y)->object};

    DebugCapture capture;
    DBenable(1);
    XCOMShutdown();
    DBenable(0);
    EXPECT_EQ(capture.str(), "unreleased objects: leaky                (2)\n");
    for (void* block : blocks)
        FreeHeap(block, 4 * sizeof(void*) + sizeof(ZtEntry));
}

TEST(XcomModel, FailedFirstStartUndoesItself)
{
    StdSetAllocFailHook([](size_t) { return 1; });
    const int ok = XCOMStartup();
    StdSetAllocFailHook(nullptr);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
    EXPECT_EQ(GUIDLookup("guidservice"), nullptr); // no registry is left
    ASSERT_EQ(XCOMStartup(), 1);
    EXPECT_NE(GUIDLookup("guidservice"), nullptr);
    XCOMShutdown();
}

TEST(XcomModel, StartsAgainAfterTheLastStop)
{
    ASSERT_EQ(XCOMStartup(), 1);
    ASSERT_EQ(XCOMStartup(), 1);
    XCOMShutdown();
    EXPECT_NE(GUIDLookup("guidservice"), nullptr); // still started
    XCOMShutdown();
    ASSERT_EQ(XCOMStartup(), 1);
    int app = 0;
    void* global = XObjectAllocate("global", &app, GUIDLookup("guidservice"));
    ASSERT_NE(global, nullptr);
    XObjectRelease(global);
    XCOMShutdown();
}

} // namespace
