// Integer ranges: parsing and normalising text, printing, cursor walks in
// both directions, membership and the value operations.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <string>
#include <vector>

#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/intrange.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

namespace {

// What the plug-in host does for the value server "intrange": the type
// "+intrange" whose values are range objects.
intptr_t StandInQuery(ExoType*, void* value, int32_t op, void*)
{
    return op == EXOOP_OBJECT ? reinterpret_cast<intptr_t>(XObjectAddRef(value)) : 0;
}
intptr_t StandInModify(ExoType*, void*, int32_t, void*)
{
    return -1;
}
void* StandInAlloc(ExoType*)
{
    return IntRngCreateObject();
}
void StandInFree(ExoType*, void* value)
{
    if (value)
        XObjectRelease(value);
}
ExoType s_standIn = {"+intrange", 0, 0, StandInAlloc, StandInFree, StandInQuery, StandInModify};
bool s_standInDefined = false;

ExoType* StandInExternals(const char* name)
{
    if (std::string(name) != "+intrange")
        return nullptr;
    if (!s_standInDefined) {
        ExoTypeDefine(&s_standIn);
        s_standInDefined = true;
    }
    return &s_standIn;
}

class IntRange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ExoTypeStartup(), 1);
        ASSERT_EQ(IntRngDefineType(), 1);
        ASSERT_EQ(IntRngDefineType(), 1); // a second call adds nothing
        s_standInDefined = false;
        ExoSetExternals(StandInExternals);
    }
    void TearDown() override
    {
        for (IZtIntRange* r : made_)
            XObjectRelease(r);
        ExoSetExternals(nullptr);
        ExoTypeShutdown();
    }
    IZtIntRange* Make(const char* text)
    {
        IZtIntRange* r = IntRngAllocate();
        EXPECT_NE(r, nullptr);
        if (r) {
            made_.push_back(r);
            EXPECT_EQ(IntRngFromString(r, text), ZTe_OK);
        }
        return r;
    }
    static std::string Text(IZtIntRange* r)
    {
        char buf[256];
        const char* t = IntRngToString(r, buf, sizeof buf);
        return t ? t : "<null>";
    }
    // Every number from a start operation stepping with Next (or Prev).
    static std::vector<int> Walk(IZtIntRange* r, ZTresult (*start)(IZtIntRange*, int32_t*),
                                 ZTresult (*step)(IZtIntRange*, int32_t*))
    {
        std::vector<int> out;
        int32_t v = 0;
        for (ZTresult rc = start(r, &v); rc == ZTe_OK && out.size() < 1000; rc = step(r, &v))
            out.push_back(v);
        return out;
    }
    std::vector<IZtIntRange*> made_;
};

TEST_F(IntRange, ParseNormaliseAndPrint)
{
    struct Case
    {
        const char* in;
        const char* out;
        std::vector<int> ascending; // Min, then Next to the end
        bool openStart, openEnd;
    };
    const Case cases[] = {
        {"1-5,3-8", "1-5,6-8", {1, 2, 3, 4, 5, 6, 7, 8}, false, false},
        {"3,1-5", "3,1-2,4-5", {1, 2, 3, 4, 5}, false, false},
        {"20-23,1-2", "20-23,1-2", {1, 2, 20, 21, 22, 23}, false, false},
        {"10-5", "10-5", {5, 6, 7, 8, 9, 10}, false, false},
        {"1-5,2-3,7", "1-5,7", {1, 2, 3, 4, 5, 7}, false, false},
        {"1-5,5-8", "1-5,6-8", {1, 2, 3, 4, 5, 6, 7, 8}, false, false},
        {"1-3,5-7,0-10,20", "1-3,5-7,0,4,8-10,20", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20}, false, false},
        {"12-10,11-14", "12-10,13-14", {10, 11, 12, 13, 14}, false, false},
        {"-3--1", "-3--1", {-3, -2, -1}, false, false},
        {" 1 - 3 ,\t7", "1-3,7", {1, 2, 3, 7}, false, false},
        {"4,4", "4", {4}, false, false},
        {"...", "...", {}, true, false},
        {"...5", "...5", {5}, true, false},
        {"5...", "5...", {5}, false, true},
        {"1-5,...", "1-5...", {1, 2, 3, 4, 5}, false, true},
        {"1-5, ...", "1-5", {1, 2, 3, 4, 5}, false, false},
        {"5..", "5", {5}, false, false},
        {"5x,7", "", {}, false, false},
        {"1-3x,7", "1-3", {1, 2, 3}, false, false},
        {"1,2-", "1", {1}, false, false},
        {"", "", {}, false, false},
    };
    for (const Case& c : cases) {
        IZtIntRange* r = Make(c.in);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Text(r), c.out) << c.in;
        EXPECT_EQ(Walk(r, IntRngMin, IntRngNext), c.ascending) << c.in;
        EXPECT_EQ(IntRngAllBefore(r), c.openStart ? ZTe_OK : ZTe_FALSE) << c.in;
        EXPECT_EQ(IntRngAllAfter(r), c.openEnd ? ZTe_OK : ZTe_FALSE) << c.in;
        // The printed text reads back to itself.
        IZtIntRange* again = Make(c.out);
        ASSERT_MADE(again);
        EXPECT_EQ(Text(again), c.out) << c.in;
    }
    // A null text empties the range.
    IZtIntRange* r = Make("1-3");
    ASSERT_MADE(r);
    EXPECT_EQ(IntRngFromString(r, nullptr), ZTe_OK);
    EXPECT_EQ(Text(r), "");
}

TEST_F(IntRange, WalksInBothDirections)
{
    IZtIntRange* r = Make("12-10");
    ASSERT_MADE(r);
    // Written order: down from 12.
    EXPECT_EQ(Walk(r, IntRngFirst, IntRngNext), (std::vector<int>{12, 11, 10}));
    int32_t v = 99;
    EXPECT_EQ(IntRngNext(r, &v), ZTe_FAILED); // stays past the end
    EXPECT_EQ(v, 99);
    EXPECT_EQ(IntRngCurrent(r, &v), ZTe_FAILED);
    // Previous from past the end restarts at the last number.
    EXPECT_EQ(IntRngPrev(r, &v), ZTe_OK);
    EXPECT_EQ(v, 10);
    // Sorted order: up from 10.
    EXPECT_EQ(Walk(r, IntRngMin, IntRngNext), (std::vector<int>{10, 11, 12}));

    IZtIntRange* m = Make("3,1-5,9-7");
    ASSERT_MADE(m);
    EXPECT_EQ(Walk(m, IntRngFirst, IntRngNext), (std::vector<int>{3, 1, 2, 4, 5, 9, 8, 7}));
    EXPECT_EQ(Walk(m, IntRngLast, IntRngPrev), (std::vector<int>{7, 8, 9, 5, 4, 2, 1, 3}));
    EXPECT_EQ(Walk(m, IntRngMax, IntRngPrev), (std::vector<int>{9, 8, 7, 5, 4, 3, 2, 1}));
    EXPECT_EQ(IntRngPrev(m, &v), ZTe_FAILED); // stays before the start
    EXPECT_EQ(IntRngPrev(m, &v), ZTe_FAILED);
    EXPECT_EQ(IntRngNext(m, &v), ZTe_OK); // restarts at the minimum
    EXPECT_EQ(v, 1);
    EXPECT_EQ(IntRngNext(m, &v), ZTe_OK);
    EXPECT_EQ(IntRngCurrent(m, &v), ZTe_OK);
    EXPECT_EQ(v, 2);

    // Decoding keeps the cursor, which may then lie outside the new lists.
    EXPECT_EQ(IntRngMax(m, &v), ZTe_OK); // index 2 of the sorted ranges
    EXPECT_EQ(IntRngFromString(m, "4"), ZTe_OK);
    EXPECT_EQ(IntRngCurrent(m, &v), ZTe_FAILED);
    EXPECT_EQ(IntRngNext(m, &v), ZTe_FAILED);
    EXPECT_EQ(IntRngPrev(m, &v), ZTe_OK);
    EXPECT_EQ(v, 4);

    // An empty range has no ends.
    IZtIntRange* e = Make("");
    ASSERT_MADE(e);
    for (auto op : {IntRngMin, IntRngMax, IntRngFirst, IntRngLast, IntRngCurrent, IntRngNext, IntRngPrev})
        EXPECT_EQ(op(e, &v), ZTe_FAILED);
}

TEST_F(IntRange, Membership)
{
    IZtIntRange* e = Make("...");
    ASSERT_MADE(e);
    EXPECT_EQ(IntRngTest(e, 0), ZTe_FALSE); // open ends take no part
    IZtIntRange* r = Make("1-3,5,20-10");
    ASSERT_MADE(r);
    const int members[] = {1, 2, 3, 5, 10, 15, 20};
    const int others[] = {0, 4, 6, 9, 21, -1};
    for (int v : members)
        EXPECT_EQ(IntRngTest(r, v), ZTe_OK) << v;
    for (int v : others)
        EXPECT_EQ(IntRngTest(r, v), ZTe_FALSE) << v;
}

TEST_F(IntRange, ValueOperations)
{
    IZtIntRange* a = Make("1-5");
    ASSERT_MADE(a);
    IZtIntRange* b = Make("1-5,7");
    ASSERT_MADE(b);
    auto* va = static_cast<IZtValue*>(XObjectQuery(a, GUIDLookup(ZT_GUID_VALUE)));
    ASSERT_MADE(va);
    auto* vb = static_cast<IZtValue*>(XObjectQuery(b, GUIDLookup(ZT_GUID_VALUE)));
    ASSERT_MADE(vb);
    ASSERT_NE(va, nullptr);
    ASSERT_NE(vb, nullptr);
    struct Case
    {
        const char *x, *y;
        int32_t order;
    };
    const Case cases[] = {
        {"1-5", "1-5,7", 1}, {"1-5,7", "1-5", -1}, {"1-5", "1-5", 0},   {"", "", 0},
        {"3-5", "1-5", 2},   {"1-4", "1-6", -2},   {"10-1", "1-10", 9},
    };
    for (const Case& c : cases) {
        IntRngFromString(a, c.x);
        IntRngFromString(b, c.y);
        int32_t order = 77;
        EXPECT_EQ(va->table->Compare(va, vb, &order), ZTe_OK);
        EXPECT_EQ(order, c.order) << c.x << " vs " << c.y;
    }

    // Copy takes the lists, the flags and the cursor.
    IntRngFromString(b, "...9-7,2");
    int32_t v = 0;
    IntRngFirst(b, &v);
    IntRngNext(b, &v);
    EXPECT_EQ(va->table->Copy(va, b), ZTe_OK); // any interface of the source
    EXPECT_EQ(Text(a), "...9-7,2");
    EXPECT_EQ(IntRngCurrent(a, &v), ZTe_OK);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(va->table->Copy(va, nullptr), ZTe_INVALIDARG);

    // A clone is a separate range with the same contents.
    void* clone = nullptr;
    EXPECT_EQ(vb->table->Clone(vb, &clone), ZTe_OK);
    ASSERT_NE(clone, nullptr);
    auto* cr = static_cast<IZtIntRange*>(XObjectQuery(clone, GUIDLookup(ZT_GUID_INTRANGE)));
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(Text(cr), "...9-7,2");
    IntRngFromString(cr, "1");
    EXPECT_EQ(Text(b), "...9-7,2");
    XObjectRelease(cr);
    XObjectRelease(clone);

    // The other value operations are not offered.
    EXPECT_EQ(va->table->Type(va), 0);
    int32_t i = 0;
    EXPECT_EQ(va->table->GetInt(va, &i), ZTe_NOTIMPL);
    EXPECT_EQ(va->table->SetString(va, "1"), ZTe_NOTIMPL);
    EXPECT_EQ(va->table->RawValue(va), nullptr);
    auto* st = static_cast<IZtValueStream*>(XObjectQuery(a, GUIDLookup(ZT_GUID_VALUESTREAM)));
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->table->Write(st, nullptr), ZTe_NOTIMPL);
    EXPECT_EQ(st->table->Read(st, nullptr), ZTe_NOTIMPL);
    XObjectRelease(st);
    XObjectRelease(va);
    XObjectRelease(vb);
}

TEST_F(IntRange, TextThatDoesNotFit)
{
    IZtIntRange* r = Make("100-200,7...");
    ASSERT_MADE(r);
    char buf[16];
    EXPECT_STREQ(IntRngToString(r, buf, 13), "100-200,7...");
    buf[0] = 'x';
    EXPECT_EQ(IntRngToString(r, buf, 12), nullptr);
    EXPECT_STREQ(buf, "");
}

TEST(IntRangeType, MissingValueTypeGivesNoRange)
{
    DBenable(0);
    ASSERT_EQ(ExoTypeStartup(), 1);
    ASSERT_EQ(IntRngDefineType(), 1);
    EXPECT_EQ(IntRngAllocate(), nullptr); // no value server behind "+intrange"
    // The object itself still works without the value type.
    void* obj = IntRngCreateObject();
    ASSERT_NE(obj, nullptr);
    auto* r = static_cast<IZtIntRange*>(XObjectQuery(obj, GUIDLookup(ZT_GUID_INTRANGE)));
    ASSERT_MADE(r);
    EXPECT_EQ(IntRngFromString(r, "2-4"), ZTe_OK);
    int32_t v = 0;
    EXPECT_EQ(IntRngLast(r, &v), ZTe_OK);
    EXPECT_EQ(v, 4);
    XObjectRelease(r);
    XObjectRelease(obj);
    ExoTypeShutdown();
}

} // namespace
