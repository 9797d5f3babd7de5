// Evaluation stacks: shared nodes, cached results, compatible reuse and the
// limbo purges.
#include <gtest/gtest.h>

#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/evalstack.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include "fault_points.h"

namespace {

// A test filter: identical when the keys agree, compatible when the groups do.
struct TestFilter
{
    int key;
    int group;
    int takeOvers;
};

const char* F_TypeName(void*) noexcept
{
    return "meshStack";
}

int32_t F_Compare(void* self, void* other) noexcept
{
    auto* a = static_cast<TestFilter*>(XObjectPtr(self));
    auto* b = static_cast<TestFilter*>(XObjectPtr(other));
    if (a->key == b->key)
        return 2;
    return a->group == b->group ? 1 : 0;
}

ZTresult F_TakeOver(void* self, void*) noexcept
{
    ++static_cast<TestFilter*>(XObjectPtr(self))->takeOvers;
    return ZTe_OK;
}

IZtEvalFilterTable s_filterTable = {nullptr, nullptr, nullptr, F_TypeName, F_Compare, F_TakeOver};

class EvalStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CacheStartup(), 1);
        // The object model may have stopped since the last test.
        if (!XCOMSetPacket("test.filter", 0, nullptr, nullptr)) {
            XCOMDefineObject("test.filter", nullptr);
            XCOMAddInterface("test.filter", GUIDLookup(EVAL_GUID_FILTER), &s_filterTable);
        }
        cache = CacheCreate("meshStack", 0, nullptr);
    }
    void TearDown() override { CacheShutdown(); }

    void* Make(TestFilter* f) { return XObjectAllocate("test.filter", f, nullptr); }

    EvalStack* Build(TestFilter* filters, int n)
    {
        EvalStack* s = EvalStackCreate();
        EvalStackSetType(s, "meshStack");
        for (int i = 0; i < n; ++i)
            EvalStackAddFilter(s, Make(&filters[i]));
        return s;
    }

    // Stores a result in the top node's slot.
    void Cache(EvalStack* s, void* data)
    {
        CacheSlot* slot = EvalStackAddCache(s);
        ASSERT_NE(slot, nullptr);
        CacheSlotSetData(slot, data, 0, 8, nullptr);
        EvalStackFilterRefreshCache(s, 1);
    }

    ::Cache* cache = nullptr;
    char result[8] = {};
};

// A filter that could not be made (null) fails the frame and leaves the
// stack as it was; the filter of a null stack is released.
TEST_F(EvalStackTest, NullFilterOrStackFailsTheFrame)
{
    TestFilter f[] = {{1, 0, 0}};
    EvalStack* s = Build(f, 1);
    ASSERT_NE(s, nullptr);
    const int32_t refs = EvalStackTopRefs(s);
    EXPECT_EQ(CkptBoundary([&] { EvalStackAddFilter(s, nullptr); }), ZTe_INVALIDARG);
    EXPECT_EQ(EvalStackTopRefs(s), refs) << "the same top";
    EXPECT_EQ(EvalStackSource(s), nullptr) << "one filter still";
    TestFilter g = {2, 0, 0};
    EXPECT_EQ(CkptBoundary([&] { EvalStackAddFilter(nullptr, Make(&g)); }), ZTe_INVALIDARG);
    EXPECT_EQ(EvalStackRelease(s), 0);
}

TEST_F(EvalStackTest, IdenticalStacksShareNodes)
{
    TestFilter f1[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    TestFilter f2[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    EvalStack* a = Build(f1, 3);
    EvalStack* b = Build(f2, 3);
    EXPECT_EQ(EvalStackTopRefs(a), 2);
    Cache(a, result);
    EXPECT_EQ(EvalStackFilterCache(b), EvalStackFilterCache(a));
    EXPECT_NE(EvalStackSource(a), nullptr);
    EXPECT_EQ(EvalStackSource(EvalStackSource(EvalStackSource(a))), nullptr);

    // A copy adds one reference to each node of the chain.
    EvalStack* c = EvalStackCopy(a);
    EXPECT_EQ(EvalStackTopRefs(c), 3);
    EXPECT_EQ(EvalStackTopRefs(EvalStackSource(c)), 3);
    EXPECT_EQ(EvalStackTopRefs(EvalStackSource(EvalStackSource(c))), 3);
    EXPECT_EQ(EvalStackRelease(c), 0);

    EXPECT_EQ(EvalStackRelease(a), 0);
    EXPECT_EQ(CacheSlotGetData(EvalStackFilterCache(b)), result);
    EXPECT_EQ(EvalStackRelease(b), 0);
    EXPECT_EQ(EvalStackLimboCount(), 3); // the top keeps its result; its parents its children
}

TEST_F(EvalStackTest, CompatibleRebuildReusesTheStaleResult)
{
    TestFilter first[] = {{1, 7, 0}};
    EvalStack* a = Build(first, 1);
    Cache(a, result);
    EvalStackRelease(a);
    ASSERT_EQ(EvalStackLimboCount(), 1);

    TestFilter second[] = {{2, 7, 0}};
    EvalStack* b = Build(second, 1);
    EXPECT_EQ(EvalStackLimboCount(), 0);
    EXPECT_EQ(first[0].takeOvers, 1);
    EXPECT_EQ(EvalStackFilterCacheIsStale(b), 1);
    EXPECT_EQ(CacheSlotData(EvalStackFilterCache(b)), result);

    // While the top is stale, filters on top always get new nodes.
    TestFilter more[] = {{5, 0, 0}};
    EvalStackAddFilter(b, Make(&more[0]));
    EXPECT_EQ(EvalStackFilterCache(b), nullptr);
    EvalStack* source = EvalStackSource(b);
    EXPECT_EQ(EvalStackFilterCacheIsStale(source), 1);
    EvalStackFilterRefreshCache(source, 2);
    EXPECT_EQ(EvalStackFilterCacheIsStale(source), 0);
    EvalStackRelease(b);
}

TEST_F(EvalStackTest, LimboPurges)
{
    // Without a result or children a released node goes at once.
    TestFilter plain[] = {{1, 11, 0}};
    EvalStackRelease(Build(plain, 1));
    EXPECT_EQ(EvalStackLimboCount(), 0);

    TestFilter cached[] = {{2, 12, 0}};
    EvalStack* s = Build(cached, 1);
    Cache(s, result);
    EvalStackRelease(s);
    ASSERT_EQ(EvalStackLimboCount(), 1);
    EvalStackPurge();
    EvalStackPurge(); // nothing new in limbo: the ages stay
    EXPECT_EQ(EvalStackLimboCount(), 1);
    TestFilter other[] = {{3, 13, 0}};
    for (int i = 0; i < 4; ++i) {
        EvalStack* t = Build(other, 1);
        Cache(t, result);
        EvalStackRelease(t);
        EvalStackPurge();
    }
    EXPECT_EQ(EvalStackLimboCount(), 2); // five purges survived
    EvalStack* t = Build(plain, 1);
    Cache(t, result);
    EvalStackRelease(t);
    EvalStackPurge();
    EXPECT_EQ(EvalStackLimboCount(), 2); // the first one went at its sixth

    // A parent in limbo goes in the same purge as its last child.
    TestFilter pair[] = {{8, 14, 0}, {9, 15, 0}};
    EvalStack* p = Build(pair, 2);
    Cache(p, result);
    EvalStackRelease(p);
    EvalStackPurgeImmediate();
    EXPECT_EQ(EvalStackLimboCount(), 0);
}

TEST_F(EvalStackTest, ValueTypeAndObject)
{
    ExoType* type = ExoTypeLookup(0, "evalstack");
    ASSERT_NE(type, nullptr);
    // A value that cannot be made is null, whichever allocation failed.
    for (long n = 1;; ++n) {
        FaultPoints faults(FaultKind::Alloc, n);
        void* v = ExoAlloc(type);
        if (!FaultPoints::fired()) {
            ASSERT_NE(v, nullptr);
            ExoFree(type, v);
            break;
        }
        EXPECT_EQ(v, nullptr) << n;
    }
    void* v1 = ExoAlloc(type);
    ASSERT_NE(v1, nullptr);
    void* v2 = ExoAlloc(type);
    if (!v2)
        ExoFree(type, v1);
    ASSERT_NE(v2, nullptr);
    auto* s1 = reinterpret_cast<EvalStack*>(type->query(type, v1, EXOOP_RAW, nullptr));
    EvalStackSetType(s1, "meshStack");
    TestFilter f[] = {{4, 0, 0}};
    EvalStackAddFilter(s1, Make(&f[0]));
    EXPECT_EQ(type->modify(type, v2, EXOOP_COPY, v1), 0);
    auto* s2 = reinterpret_cast<EvalStack*>(type->query(type, v2, EXOOP_RAW, nullptr));
    EXPECT_EQ(EvalStackTopRefs(s2), 2);
    EXPECT_EQ(type->modify(type, v2, EXOOP_CLEAR, nullptr), 1);
    EXPECT_EQ(EvalStackTopRefs(s1), 1);

    void* object = EvalStackToExport(s1);
    ASSERT_NE(object, nullptr);
    auto* table = static_cast<const IZtEvalStackTable*>(static_cast<ZtEntry*>(object)->table);
    EXPECT_STREQ(table->TypeName(object), "meshStack");
    EXPECT_EQ(table->Reserved(object), ZTe_NOTIMPL);
    TestFilter g[] = {{6, 0, 0}};
    void* filter = Make(&g[0]);
    EXPECT_EQ(table->AddFilter(object, filter), filter ? ZTe_OK : ZTe_INVALIDARG);
    if (filter)
        XObjectRelease(filter);
    EXPECT_EQ(EvalStackTopRefs(s1), 1);
    XObjectRelease(object);
    ExoFree(type, v1);
    ExoFree(type, v2);
}

} // namespace
