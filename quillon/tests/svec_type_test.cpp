// Vector types: flags of packets added twice, offsets and sizes, clearing,
// intersecting and overwriting, merging and copying, pools (a second one
// when the first is full, freed slots reused), the shading contexts' output
// types, and readers of types while their pool grows.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sollum/xcom.h>

#include <quillon/svec.h>

#include "../src/svec_internal.h"
#include "svec_fixture.h"

namespace {

using svecfx::Index;
using svecfx::kCategory;
using svecfx::MakeType;

class SVecTypeTest : public svecfx::SVecTest
{};

// The record behind a type object.
VType* Rec(void* type)
{
    return static_cast<VType*>(XObjectPtr(type));
}

TEST_F(SVecTypeTest, AddingAPacketAgainWidensItsFlags)
{
    struct Case
    {
        int first, second, flags, gets, sets;
    };
    const Case cases[] = {
        {VTYPE_GET, VTYPE_SET, 3, 1, 1},              // one entry in both arrays
        {VTYPE_GET | VTYPE_MARK, VTYPE_GET, 2, 1, 0}, // the mark needs both
        {VTYPE_GET | VTYPE_MARK, VTYPE_GET | VTYPE_MARK, 6, 1, 0},
        {VTYPE_SET, VTYPE_SET, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        void* type = VTypeAllocate(kCategory);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(VTypeAddPacket(type, "svt.value", c.first), 1);
        EXPECT_EQ(VTypeAddPacket(type, "svt.value", c.second), 1);
        EXPECT_EQ(VTypeCount(type), 1);
        EXPECT_EQ(VTypeTestName(type, "svt.value"), c.flags);
        EXPECT_EQ(VTypePacketFlags(type, Index().value), c.flags);
        EXPECT_EQ(VTypeSelectCount(type, VTYPE_GET), c.gets);
        EXPECT_EQ(VTypeSelectCount(type, VTYPE_SET), c.sets);
        EXPECT_EQ(VTypeSize(type), static_cast<int>(sizeof(svecfx::Value)));
        XObjectRelease(type);
    }
}

TEST_F(SVecTypeTest, OffsetsFollowAdditionRoundedToEight)
{
    if (VPacketOffset(kCategory, "svt.odd") < 0) {
        VPacketDefine(kCategory, "svt.odd", nullptr, 12);
        VPacketDefine(kCategory, "svt.empty", nullptr, 0);
    }
    void* type = VTypeAllocate(kCategory);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(VTypeAddPacket(type, "svt.odd", VTYPE_SET), 1);
    EXPECT_EQ(VTypeAddPacket(type, "svt.plain", VTYPE_GET), 1);
    EXPECT_EQ(VTypeAddPacket(type, "svt.empty", VTYPE_GET), 1);  // counts 4 bytes
    EXPECT_EQ(VTypeAddPacket(type, "svt.object", VTYPE_GET), 1); // one pointer
    EXPECT_EQ(VTypeAddPacket(type, "svt.none", VTYPE_GET), 0);
    EXPECT_EQ(VTypePacketOffset(type, VPacketOffset(kCategory, "svt.odd")), 0);
    EXPECT_EQ(VTypePacketOffset(type, Index().plain), 16);
    EXPECT_EQ(VTypePacketOffset(type, VPacketOffset(kCategory, "svt.empty")), 40);
    EXPECT_EQ(VTypePacketOffset(type, Index().object), 48);
    EXPECT_EQ(VTypeSize(type), 48 + static_cast<int>(sizeof(void*)));
    EXPECT_EQ(VTypeCount(type), 4);
    EXPECT_EQ(VTypePacketOffset(type, Index().value), -1);
    EXPECT_EQ(VTypePacketOffset(type, -1), -1);
    EXPECT_EQ(VTypePacketOffset(type, VPacketDefCount(kCategory)), -1);

    VTypeClear(type);
    EXPECT_EQ(VTypeSize(type), 0);
    EXPECT_EQ(VTypeCount(type), 0);
    for (int i = 0; i < VPacketDefCount(kCategory); ++i)
        EXPECT_EQ(VTypePacketOffset(type, i), -1) << i;
    EXPECT_EQ(VTypeAddPacket(type, "svt.plain", VTYPE_GET), 1);
    EXPECT_EQ(VTypePacketOffset(type, Index().plain), 0);
    XObjectRelease(type);
}

TEST_F(SVecTypeTest, IntersectMeetsWritersWithReaders)
{
    // With swap a's flags 1, 2, 3, 0 meet b's as 6, 1, 7, 0.
    const int mapped[4][2] = {{1, 6}, {2, 1}, {3, 7}, {0, 0}};
    void* all = MakeType({"svt.value"}, 7);
    for (const auto& m : mapped) {
        void* a = MakeType({"svt.value"}, m[0]);
        EXPECT_EQ(VTypeIntersect(a, all, 1), m[1]) << m[0];
        EXPECT_EQ(VTypeIntersect(a, all, 0), m[0]) << m[0];
        XObjectRelease(a);
    }
    XObjectRelease(all);

    void* writer = MakeType({"svt.value", "svt.plain"}, VTYPE_SET);
    void* reader = MakeType({"svt.value"}, VTYPE_GET);
    EXPECT_EQ(VTypeIntersect(writer, reader, 0), 0);
    EXPECT_EQ(VTypeIntersect(writer, reader, 1), 2);
    void* empty = VTypeAllocate(kCategory);
    EXPECT_EQ(VTypeIntersect(empty, writer, 1), 0);
    // Overwrite: b must set every packet a sets.
    void* both = MakeType({"svt.value", "svt.plain"}, VTYPE_SET | VTYPE_GET);
    EXPECT_EQ(VTypeOverwrite(writer, both), 1);
    EXPECT_EQ(VTypeOverwrite(writer, reader), 0);
    EXPECT_EQ(VTypeOverwrite(reader, empty), 1);
    for (void* t : {writer, reader, empty, both})
        XObjectRelease(t);
}

TEST_F(SVecTypeTest, MergeCopyAndCategoryPackets)
{
    void* source = VTypeAllocate(kCategory);
    VTypeAddPacket(source, "svt.value", VTYPE_GET);
    VTypeAddPacket(source, "svt.plain", VTYPE_SET);
    VTypeAddPacket(source, "svt.ident", VTYPE_SET | VTYPE_GET);

    struct Case
    {
        int select, swap, value, plain, ident;
    };
    const Case cases[] = {
        {0, 0, 2, 1, 3},         {VTYPE_GET, 0, 2, 0, 3},
        {VTYPE_SET, 0, 0, 1, 3}, {VTYPE_GET, 1, 1, 0, 1}, // gets become sets
        {VTYPE_SET, 1, 0, 2, 2},                          // sets become gets
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "select " << c.select << " swap " << c.swap);
        void* dest = VTypeAllocate(kCategory);
        VTypeMergeByFlags(dest, source, c.select, c.swap);
        EXPECT_EQ(VTypeTestName(dest, "svt.value"), c.value);
        EXPECT_EQ(VTypeTestName(dest, "svt.plain"), c.plain);
        EXPECT_EQ(VTypeTestName(dest, "svt.ident"), c.ident);
        XObjectRelease(dest);
    }

    void* copy = VTypeCopy(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(VTypeCategory(copy), kCategory);
    EXPECT_EQ(VTypeCount(copy), 3);
    EXPECT_EQ(VTypeSize(copy), VTypeSize(source));
    EXPECT_EQ(VTypeTestNameGet(copy, "svt.value"), VTYPE_GET);
    EXPECT_EQ(VTypeTestNameSet(copy, "svt.value"), 0);
    EXPECT_EQ(VTypeIntersect(copy, source, 0), 3);

    void* everything = VTypeAllocate(kCategory);
    int n = VTypeAddCategoryPackets(everything);
    EXPECT_EQ(n, VPacketDefCount(kCategory));
    EXPECT_EQ(VTypeCount(everything), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(VTypePacketFlags(everything, i), 3) << i;
    for (void* t : {source, copy, everything})
        XObjectRelease(t);
}

TEST_F(SVecTypeTest, SelectOutOfRangePrintsAndAnswersZero)
{
    void* type = MakeType({"svt.value"}, VTYPE_GET);
    int flags = -1;
    EXPECT_EQ(VTypeSelectPacket(type, VTYPE_GET, 0, &flags), Index().value);
    EXPECT_EQ(flags, VTYPE_GET);
    svecfx::Asserts capture;
    EXPECT_EQ(VTypeSelectPacket(type, VTYPE_GET, 1, &flags), 0);
    EXPECT_EQ(VTypeSelectPacket(type, VTYPE_SET, 0, nullptr), 0);
    EXPECT_EQ(capture.str(),
              "#[fail] <svec>:3333 VType out of range\n \n#[fail] <svec>:3333 VType out of range\n \n");
    XObjectRelease(type);
}

TEST_F(SVecTypeTest, SamplePoolsHoldAThousandAndReuseFreedSlots)
{
    std::vector<void*> types;
    VTypePool* first = nullptr;
    VType* opened = nullptr;
    for (int i = 0; i < 1100 && !opened; ++i) {
        void* t = VTypeAllocate("sample");
        ASSERT_NE(t, nullptr);
        types.push_back(t);
        VType* rec = Rec(t);
        if (!first)
            first = rec->pool;
        else if (rec->pool != first)
            opened = rec;
    }
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(first->capacity, 1000);
    EXPECT_EQ(first->usedCount, 1000);
    EXPECT_EQ(opened->pool->usedCount, 1);

    // A freed slot below the hint is the next one taken.
    void* freedType = types[types.size() - 3];
    VType* freed = Rec(freedType);
    ASSERT_EQ(freed->pool, first);
    XObjectRelease(freedType);
    types.erase(types.end() - 3);
    void* again = VTypeAllocate("sample");
    EXPECT_EQ(Rec(again), freed);
    types.push_back(again);

    // Other categories have pools of 100.
    void* other = VTypeAllocate(kCategory);
    EXPECT_EQ(Rec(other)->pool->capacity, 100);
    XObjectRelease(other);
    for (void* t : types)
        XObjectRelease(t);
}

TEST_F(SVecTypeTest, ContextOutputTypesAndCounting)
{
    EXPECT_EQ(ShadeContextOutput("output"), nullptr);
    EXPECT_EQ(ShadeContextOutput(nullptr), nullptr);
    void* surface = ShadeContextOutput("surface");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(ShadeContextOutput("surface"), surface);
    EXPECT_STREQ(VTypeCategory(surface), "sample");
    EXPECT_NE(ShadeContextOutput("light"), nullptr);
    EXPECT_NE(ShadeContextOutput("environment"), surface);

    VTypeAddPacketCountEnable(1);
    void* a = VTypeAllocate(kCategory);
    void* b = VTypeSubAllocate(kCategory, a);
    EXPECT_EQ(VTypeAllocateCount(), 2);
    VTypeAddPacketCountEnable(0);
    void* c = VTypeAllocate(kCategory);
    EXPECT_EQ(VTypeAllocateCount(), 0);
    EXPECT_EQ(VTypeAddPacketCount(), 0);
    for (void* t : {c, b, a})
        XObjectRelease(t);

    void* render = RenderSampleVType();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(VTypeCount(render), VPacketDefCount("sample"));
}

// Readers of types take no lock: the pool's tables are replaced while eight
// threads read types of the same pool, and every answer stays the same.
TEST_F(SVecTypeTest, ReadersSeeStableTypesWhileTheirPoolGrows)
{
    // Names of their own on every run: declarations outlive the system.
    static int run;
    static std::vector<std::string> names;
    const std::string prefix = "svg" + std::to_string(++run) + ".";
    const char* cat = "svgrow";
    names.clear();
    for (int i = 0; i < 40; ++i)
        names.push_back(prefix + std::to_string(i));
    for (int i = 0; i < 40; ++i)
        VPacketDefine(cat, names[static_cast<size_t>(i)].c_str(), nullptr, 8 + (i % 3) * 4);
    for (int i = 0; i < 4; ++i)
        ASSERT_GE(VPacketOffset(cat, names[static_cast<size_t>(i)].c_str()), 0);
    std::vector<void*> readTypes;
    for (int i = 0; i < 4; ++i) {
        void* t = VTypeAllocate(cat);
        for (int j = 0; j <= i; ++j)
            VTypeAddPacket(t, names[static_cast<size_t>(j)].c_str(), j % 2 ? VTYPE_GET : VTYPE_SET);
        readTypes.push_back(t);
    }
    std::vector<int> sizes, offsets;
    for (void* t : readTypes) {
        sizes.push_back(VTypeSize(t));
        offsets.push_back(VTypePacketOffset(t, VPacketOffset(cat, names[0].c_str())));
    }
    int index0 = VPacketOffset(cat, names[0].c_str());
    int index1 = VPacketOffset(cat, names[1].c_str());

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> started{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r) {
        readers.emplace_back([&, r] {
            void* t = readTypes[static_cast<size_t>(r % 4)];
            int expectSize = sizes[static_cast<size_t>(r % 4)];
            int expectOffset = offsets[static_cast<size_t>(r % 4)];
            started.fetch_add(1);
            while (!stop.load(std::memory_order_relaxed)) {
                if (VTypeSize(t) != expectSize || VTypePacketOffset(t, index0) != expectOffset)
                    wrong.fetch_add(1);
                if (VTypePacketOffset(t, 1000) != -1 || VTypeCount(t) != r % 4 + 1)
                    wrong.fetch_add(1);
                int flags = 0;
                if (VTypeSelectPacket(t, 0, 0, &flags) != index0 || flags != VTYPE_SET)
                    wrong.fetch_add(1);
                if (r % 4 > 0
                    && (VTypePacketFlags(t, index1) != VTYPE_GET
                        || VTypeSelectCount(t, VTYPE_GET) != (r % 4 + 1) / 2
                        || VTypeSelectPacket(t, VTYPE_GET, 0, nullptr) != index1))
                    wrong.fetch_add(1);
            }
        });
    }
    while (started.load() < 8)
        std::this_thread::yield();
    // Each new packet looked up and added to a type of the pool grows it.
    void* grower = VTypeAllocate(cat);
    for (int i = 4; i < 40; ++i)
        EXPECT_EQ(VTypeAddPacket(grower, names[static_cast<size_t>(i)].c_str(), VTYPE_SET), 1);
    stop.store(true);
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Rec(grower)->tableLength.load(), VPacketDefCount(cat));
    EXPECT_EQ(VTypeCount(grower), 36);
    XObjectRelease(grower);
    for (void* t : readTypes)
        XObjectRelease(t);
}

} // namespace
