// Packet declarations and categories: indexes in order of first lookup, one
// index per category a packet lists, answers outside the index range, object
// packets and their default objects, counted start and stop, and readers of
// a category while another thread adds to it.
#include <gtest/gtest.h>

#include <capture.h>
#include <fault_points.h>

#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>

namespace {

int s_resets;
void CountReset(void*)
{
    ++s_resets;
}
const VPacketHandlers kHandlers = {nullptr, CountReset, nullptr, nullptr, {}, nullptr, nullptr};

struct
{
    ZT_COMMON_SLOTS;
} s_thingTable;
const ZtGUID* s_thingGuid;
int s_constructed;

void* Construct(VPacket*)
{
    ++s_constructed;
    static int data;
    return &data;
}

class SVecPacketTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SVecStartup(), 1);
        s_thingGuid = GUIDSetAlias("svecTest.thing", "5B0E58A2-6D21-4C11-9D5B-2A4D5C7E9F01");
        XCOMDefineObject("svecTest.thing", nullptr);
        XCOMAddInterface("svecTest.thing", s_thingGuid, &s_thingTable);
        VPacketDefine("sample", "test.a", &kHandlers, 24);
        VPacketDefine("sample tool", "test.both", nullptr, 12);
        VPacketDefine("  tool  sample", "test.padded", nullptr, 8);
        VPacketDefine("tool", "test.toolOnly", nullptr, 16);
        VPacketDefine("sample", "test.object", nullptr, 0);
        VPacketSetObject(s_thingGuid, "svecTest.thing", Construct);
        for (int i = 0; i < 200; ++i)
            VPacketDefine("many", Name(i).c_str(), nullptr, i + 1);
    }
    static void TearDownTestSuite() { EXPECT_EQ(SVecShutdown(), 1); }

    static std::string Name(int i) { return "test.many" + std::to_string(i); }
};

TEST_F(SVecPacketTest, IndexesFollowFirstLookupInEachCategory)
{
    // Fresh categories of their own; indexes are dense in order of lookup.
    const char* cat = "sample";
    int base = VPacketDefCount(cat);
    EXPECT_EQ(VPacketOffset(cat, "test.both"), base);
    EXPECT_EQ(VPacketOffset(cat, "test.a"), base + 1);
    EXPECT_EQ(VPacketOffset(cat, "test.both"), base);
    EXPECT_EQ(VPacketOffset(cat, "test.padded"), base + 2);
    EXPECT_EQ(VPacketDefCount(cat), base + 3);
    // The same packet in another category gets an index of its own there.
    int toolBase = VPacketDefCount("tool");
    EXPECT_EQ(VPacketOffset("tool", "test.padded"), toolBase);
    EXPECT_EQ(VPacketOffset("tool", "test.both"), toolBase + 1);
    EXPECT_EQ(VPacketOffset("tool", "test.toolOnly"), toolBase + 2);
    // Names held in other buffers find the same entries (the cache compares
    // pointers, the lookup texts).
    char copy[] = "sample";
    EXPECT_EQ(VPacketOffset(copy, "test.a"), base + 1);
    EXPECT_STREQ(VPacketName(copy, base + 1), "test.a");
    EXPECT_EQ(VPacketSize("tool", toolBase + 1), 12);
}

// The category look-up remembers the category, not the caller's text: a
// buffer that held one category name and now holds another answers the
// other, also through a thousand look-ups with fresh buffers.
TEST_F(SVecPacketTest, CategoriesAreFoundByTheirTextNotItsAddress)
{
    char buffer[16];
    strcpy(buffer, "sample");
    EXPECT_GE(VPacketOffset(buffer, "test.a"), 0);
    strcpy(buffer, "tool");
    EXPECT_EQ(VPacketOffset(buffer, "test.a"), -1);
    EXPECT_GE(VPacketOffset(buffer, "test.toolOnly"), 0);
    for (int i = 0; i < 1000; ++i) {
        const std::string name = i % 2 ? "sample" : "tool";
        EXPECT_EQ(VPacketOffset(name.c_str(), "test.a") >= 0, i % 2 == 1) << i;
    }
}

TEST_F(SVecPacketTest, UnavailablePacketsAnswerMinusOneAndCreateNothing)
{
    const char* cat = "sample";
    int count = VPacketDefCount(cat);
    EXPECT_EQ(VPacketOffset(cat, "test.unknown"), -1);  // no such server
    EXPECT_EQ(VPacketOffset(cat, "test.toolOnly"), -1); // not listed here
    EXPECT_EQ(VPacketOffset(cat, nullptr), -1);
    EXPECT_EQ(VPacketDefCount(cat), count);
    EXPECT_EQ(VPacketDefCount("never used"), 0);

    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(VPacketOffset(nullptr, "test.a"), -1);
    EXPECT_EQ(VPacketItemOffset(nullptr, "test.a", 3), -1);
    DBenable(0);
    EXPECT_EQ(capture.str(),
              "#[fail] <svec>:2771 got to have a category! \n"
              "#[fail] <svec>:2781 got to have a category! \n");
}

TEST_F(SVecPacketTest, IndexesOutsideTheRangeAnswerNothing)
{
    const char* cat = "range";
    int count = VPacketDefCount(cat);
    struct
    {
        int index;
    } rows[] = {{-1}, {count}, {count + 1}, {1 << 30}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(VPacketSize(cat, r.index), -1);
        EXPECT_EQ(VPacketName(cat, r.index), nullptr);
        EXPECT_EQ(VPacketInterface(cat, r.index), nullptr);
    }
    EXPECT_EQ(VPacketSize(nullptr, 0), -1);
}

TEST_F(SVecPacketTest, ItemKeysGiveOneEntryPerKey)
{
    const char* cat = "tool";
    int a = VPacketItemOffset(cat, "test.padded", 7);
    ASSERT_GE(a, 0);
    int b = VPacketItemOffset(cat, "test.padded", 9);
    EXPECT_EQ(b, VPacketDefCount(cat) - 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(VPacketItemOffset(cat, "test.padded", 9), b);
    // Key 0 takes the first entry of the name.
    EXPECT_EQ(VPacketItemOffset(cat, "test.padded", 0), VPacketOffset(cat, "test.padded"));
    EXPECT_LE(VPacketOffset(cat, "test.padded"), a);
}

TEST_F(SVecPacketTest, ObjectPacketsHoldOnePointerAndAnswerTheirDefaultObject)
{
    int i = VPacketOffset("sample", "test.object");
    ASSERT_GE(i, 0);
    EXPECT_EQ(VPacketSize("sample", i), static_cast<int>(sizeof(void*)));
    void* packet = VPacketInterface("sample", i);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(s_constructed, 1);
    void* thing = XObjectQuery(packet, s_thingGuid);
    ASSERT_NE(thing, nullptr);
    EXPECT_TRUE(XObjectIsType(thing, "svecTest.thing"));
    XObjectRelease(thing);
    // A data packet answers no object interface.
    int d = VPacketOffset("sample", "test.a");
    EXPECT_EQ(XObjectQuery(VPacketInterface("sample", d), s_thingGuid), nullptr);
}

TEST_F(SVecPacketTest, NestedStartsOnlyCount)
{
    int count = VPacketDefCount("sample");
    EXPECT_EQ(SVecStartup(), 1);
    EXPECT_EQ(SVecShutdown(), 0);
    EXPECT_EQ(VPacketDefCount("sample"), count);
    EXPECT_EQ(VPacketOffset("sample", "test.a") >= 0, true);
}

TEST_F(SVecPacketTest, ReadersTakeNoLockWhileTheIndexGrows)
{
    // Eight readers walk the category while it grows through several
    // replacements of its index array.
    const char* cat = "many";
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&] {
            while (!done.load()) {
                int n = VPacketDefCount(cat);
                for (int i = 0; i < n; ++i)
                    if (VPacketSize(cat, i) <= 0 || !VPacketName(cat, i))
                        bad.fetch_add(1);
            }
        });
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(VPacketOffset(cat, Name(i).c_str()), i);
    done = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(VPacketSize(cat, 199), 200);
}

TEST_F(SVecPacketTest, SetObjectWithNothingDeclaredChangesNothing)
{
    // A fresh start of the system forgets the last declaration.
    ASSERT_EQ(SVecShutdown(), 1);
    ASSERT_EQ(SVecStartup(), 1);
    DebugCapture capture;
    DBenable(1);
    VPacketSetObject(s_thingGuid, "svecTest.thing", nullptr);
    DBenable(0);
    EXPECT_NE(capture.str().find("#[fail] <svec>"), std::string::npos);
    // Declarations live on with the host; the suite's packets are declared
    // again for the tests after this one.
    VPacketDefine("sample", "test.late", nullptr, 4);
    EXPECT_GE(VPacketOffset("sample", "test.late"), 0);
}

// Each allocation of the vector system's start fails in turn: the failed
// start leaves nothing behind (the leak check of the test run sees it) and
// the next start declares the catalogue in its usual order.
TEST(SVecStartTest, AFailedAllocationOfTheStartLeavesNothing)
{
    long total = 0;
    {
        FaultPoints counting(FaultKind::Alloc, 0);
        ASSERT_EQ(SVecStartup(), 1);
        total = FaultPoints::count();
    }
    EXPECT_EQ(SVecShutdown(), 1);
    ASSERT_GT(total, 0);
    const long stride = total > 160 ? total / 80 : 1;
    for (long n = 1; n <= total; n += n < 40 ? 1 : stride) {
        SCOPED_TRACE(n);
        int ok = 0;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            ok = SVecStartup();
        }
        if (ok) {
            SVecShutdown();
            continue; // a step that may fail absorbed it
        }
        ASSERT_EQ(SVecStartup(), 1);
        EXPECT_EQ(VPacketOffset("sample", "sample.bump"), 10);
        EXPECT_EQ(SVecShutdown(), 1);
    }
}

} // namespace
