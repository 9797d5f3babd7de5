// The metadata cache: creation and validation, the change paths (delete,
// refresh, polygon-type refresh, stale marks), priorities, the metadata lock,
// instances, invalidation and purges.
#include <algorithm>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>
#include <quillon/pvmath.h>

#include "capture.h"
#include "mesh_fixture.h"

namespace {

using Codes = std::vector<uint32_t>;

// Counting kinds: kind N's data is a fresh Block; every call is counted in
// g_probe[N] and every validation is logged in call order.
struct Block
{
    int kind;
};

struct Probe
{
    int creates = 0;
    int validations = 0;
    int destroys = 0;
    int invalidates = 0;
    uint32_t lastBits = 0xdead;
    int answer = 1;
    bool raise = false; // validate fails
};

Probe g_probe[4];
std::vector<int> g_order;

template <int N>
void* Create(Mesh*)
{
    g_probe[N].creates++;
    return new Block{N};
}
template <int N>
void Destroy(void* data)
{
    g_probe[N].destroys++;
    delete static_cast<Block*>(data);
}
template <int N>
int Validate(void*, Mesh*, uint32_t bits)
{
    g_probe[N].validations++;
    g_probe[N].lastBits = bits;
    g_order.push_back(N);
    if (g_probe[N].raise)
        CkptRecover(ZTe_OUTOFMEMORY);
    return g_probe[N].answer;
}
template <int N>
void Invalidate(void*, Mesh*)
{
    g_probe[N].invalidates++;
}

template <int N>
const MeshMetaHandlers kHandlers = {Create<N>, Destroy<N>, Validate<N>, Invalidate<N>, 0};
// A kind that a purge marks stale instead of deleting.
const MeshMetaHandlers kKeptHandlers = {Create<3>, Destroy<3>, Validate<3>, Invalidate<3>, 1};

class MetaTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        OneMeshTest::SetUp();
        for (Probe& p : g_probe)
            p = Probe{};
        g_order.clear();
    }
};

TEST_F(MetaTest, FirstRequestCreatesAndValidatesWithTheWholeMaskThenStaleWithTheBitsSince)
{
    MeshMetaKind* kind = MeshMetaDefine("probe", &kHandlers<0>, 0xa3, 0);
    EXPECT_EQ(MeshMetaRetrieve(kind, mesh, nullptr), nullptr);
    EXPECT_EQ(MeshMetaTestValid(kind, mesh), 0);

    void* data = MeshMetaValidate(kind, mesh);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(g_probe[0].creates, 1);
    EXPECT_EQ(g_probe[0].lastBits, 0x23u); // the whole mask, without 0x80
    EXPECT_EQ(MeshMetaValidate(kind, mesh), data);
    EXPECT_EQ(g_probe[0].validations, 1); // valid: no second call
    EXPECT_EQ(MeshMetaTestValid(kind, mesh), 1);

    MeshChangeEvent(mesh, 0x1);
    MeshChangeEvent(mesh, 0x8); // outside the mask
    MeshChangeEvent(mesh, 0x2);
    uint32_t pending = 0;
    EXPECT_EQ(MeshMetaRetrieve(kind, mesh, &pending), data); // stale data stays
    EXPECT_EQ(pending, 0x3u);
    EXPECT_EQ(MeshMetaTestValid(kind, mesh), 0);
    EXPECT_EQ(g_probe[0].invalidates, 2);
    EXPECT_EQ(MeshMetaValidate(kind, mesh), data);
    EXPECT_EQ(g_probe[0].lastBits, 0x3u);
    EXPECT_EQ(g_probe[0].creates, 1);

    // A validation answering 0: null on every request, validated every time,
    // with no bits pending after the first.
    g_probe[0].answer = 0;
    MeshChangeEvent(mesh, 0x20);
    EXPECT_EQ(MeshMetaValidate(kind, mesh), nullptr);
    EXPECT_EQ(g_probe[0].lastBits, 0x20u);
    EXPECT_EQ(MeshMetaValidate(kind, mesh), nullptr);
    EXPECT_EQ(g_probe[0].validations, 4);
    EXPECT_EQ(g_probe[0].lastBits, 0u);
    EXPECT_EQ(g_probe[0].creates, 1);
}

TEST_F(MetaTest, ChangeEventsRefreshMarkOrDeleteByTheMasks)
{
    struct Case
    {
        const char* what;
        uint32_t changeMask, deleteMask;
        bool staleFirst;
        uint32_t bits;
        // Expected: validate calls within the event, their bits, valid after,
        // pending after, deleted.
        int refreshes;
        uint32_t refreshBits;
        int valid;
        uint32_t pending;
        bool deleted;
    };
    const Case cases[] = {
        {"0xa0 refreshes valid data", 0xa0, 0, false, 0xa0, 1, 0xa0, 1, 0, false},
        {"0xa0 on stale data adds 0x20", 0xa0, 0, true, 0xa0, 0, 0, 0, 0x20 | 0x1, false},
        {"0x80 without a mask bit passes by", 0xa0, 0, false, 0x80, 0, 0, 1, 0, false},
        {"0xa0 on a kind without 0x80 marks", 0x20, 0, false, 0xa0, 0, 0, 0, 0x20, false},
        {"exactly 0x100 refreshes", 0x121, 0, false, 0x100, 1, 0x100, 1, 0, false},
        {"0x100 with more marks stale", 0x121, 0, false, 0x101, 0, 0, 0, 0x101, false},
        {"delete mask meets 0x1", 0x23, 0x3, false, 0x1, 0, 0, 0, 0, true},
        {"delete mask meets 0x2", 0x23, 0x3, false, 0x2, 0, 0, 0, 0, true},
        {"0x20 beside a delete mask marks", 0x23, 0x3, false, 0x20, 0, 0, 0, 0x20, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Probe& p : g_probe)
            p = Probe{};
        // A kind per case (names must differ to be distinct kinds).
        static std::string names[16];
        names[n] = "case" + std::to_string(n);
        MeshMetaKind* kind = MeshMetaDefine(names[n++].c_str(), &kHandlers<0>, c.changeMask, c.deleteMask);
        Mesh* m = MeshCreate();
        void* data = MeshMetaValidate(kind, m);
        if (c.staleFirst) {
            // Stale with 0x1 pending (0x1 is in none of the masks that delete).
            MeshMetaInvalidate(kind, m, 0x1);
            if (!(c.changeMask & 0x1)) {
                uint32_t p = 0;
                MeshMetaRetrieve(kind, m, &p);
                EXPECT_EQ(p, 0u);
            }
        }
        const int before = g_probe[0].validations;
        MeshChangeEvent(m, c.bits);
        EXPECT_EQ(g_probe[0].validations - before, c.refreshes);
        if (c.refreshes) {
            EXPECT_EQ(g_probe[0].lastBits, c.refreshBits);
        }
        uint32_t pending = 0;
        void* now = MeshMetaRetrieve(kind, m, &pending);
        if (c.deleted) {
            EXPECT_EQ(now, nullptr);
            EXPECT_EQ(g_probe[0].destroys, 1);
        } else {
            EXPECT_EQ(now, data);
            EXPECT_EQ(MeshMetaTestValid(kind, m), c.valid);
            EXPECT_EQ(pending, c.pending & c.changeMask);
        }
        MeshDestroy(m);
    }
}

TEST_F(MetaTest, AFailedValidationOrRefreshLeavesTheEntryStaleWithItsBits)
{
    MeshMetaKind* kind = MeshMetaDefine("probe", &kHandlers<0>, 0xa3, 0);
    void* data = MeshMetaValidate(kind, mesh);
    MeshChangeEvent(mesh, 0x1);
    g_probe[0].raise = true;
    EXPECT_EQ(CkptBoundary([&] { MeshMetaValidate(kind, mesh); }), ZTe_OUTOFMEMORY);
    g_probe[0].raise = false;
    EXPECT_EQ(MeshMetaTestValid(kind, mesh), 0);
    EXPECT_EQ(MeshMetaValidate(kind, mesh), data);
    EXPECT_EQ(g_probe[0].lastBits, 0x1u); // the same work again

    // A refresh within the change event.
    g_probe[0].raise = true;
    EXPECT_EQ(CkptBoundary([&] { MeshChangeEvent(mesh, 0xa0); }), ZTe_OUTOFMEMORY);
    g_probe[0].raise = false;
    EXPECT_EQ(g_probe[0].lastBits, 0xa0u);
    EXPECT_EQ(MeshMetaTestValid(kind, mesh), 0);
    EXPECT_EQ(MeshMetaValidate(kind, mesh), data);
    EXPECT_EQ(g_probe[0].lastBits, 0x20u);
}

TEST_F(MetaTest, RefreshIsReportedOnTheTimeChannel)
{
    MeshMetaKind* kind = MeshMetaDefine("pntProbe", &kHandlers<0>, 0xa0, 0);
    MeshMetaValidate(kind, mesh);
    DebugCapture cap;
    DBselect("time", 1);
    MeshChangeEvent(mesh, 0xa0);
    DBselect("time", 0);
    char expect[64];
    snprintf(expect, sizeof expect, "md refresh: pntProbe/%lx",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mesh)));
    EXPECT_NE(cap.str().find(expect), std::string::npos) << cap.str();
}

TEST_F(MetaTest, BitsMeetingNoMaskOnlyNotify)
{
    MeshMetaKind* kind = MeshMetaDefine("probe", &kHandlers<0>, 0x3, 0x4);
    MeshMetaValidate(kind, mesh);
    EventLog log(true);
    log.AttachMesh(mesh);
    MeshChangeEvent(mesh, 0x8);
    EXPECT_EQ(log.Codes("mesh"), (Codes{MESH_NOTIFY_DELTA, 0x8}));
    EXPECT_EQ(MeshMetaTestValid(kind, mesh), 1);
    EXPECT_EQ(g_probe[0].invalidates, 0);
}

TEST_F(MetaTest, ChangesVisitKindsFromTheHighestPriorityAndEqualOnesLatestFirst)
{
    MeshMetaKind* low = MeshMetaDefinePri("low", &kHandlers<0>, 0xa0, 0, -1);
    MeshMetaKind* first = MeshMetaDefine("first", &kHandlers<1>, 0xa0, 0);
    MeshMetaKind* high = MeshMetaDefinePri("high", &kHandlers<2>, 0xa0, 0, 500);
    MeshMetaKind* second = MeshMetaDefine("second", &kHandlers<3>, 0xa0, 0);
    for (MeshMetaKind* k : {low, first, high, second})
        MeshMetaValidate(k, mesh);
    g_order.clear();
    MeshChangeEvent(mesh, 0xa0);
    EXPECT_EQ(g_order, (std::vector<int>{2, 3, 1, 0}));
}

TEST_F(MetaTest, ARefusingMetadataLockLeavesTheEntryAsItWas)
{
    MeshMetaKind* kind = MeshMetaDefine("locked", &kHandlers<0>, 0xa3, 0);
    MeshMetaKind* other = MeshMetaDefine("free", &kHandlers<1>, 0xa3, 0);
    MeshMetaValidate(kind, mesh);
    MeshMetaValidate(other, mesh);
    // The test answers non-zero (refuses) for "locked" only.
    MeshSetMetaLock(
        mesh, [](void*, Mesh*, const char* name) { return std::string(name) == "locked" ? 1 : 0; }, nullptr,
        1);
    MeshChangeEvent(mesh, 0x1);
    MeshChangeEvent(mesh, 0xa0);
    EXPECT_EQ(MeshMetaTestValid(kind, mesh), 1);
    EXPECT_EQ(g_probe[0].validations, 1);
    EXPECT_EQ(MeshMetaTestValid(other, mesh), 0);
    MeshMetaInvalidate(kind, mesh, 0);
    EXPECT_EQ(MeshMetaTestValid(kind, mesh), 1);
    MeshSetMetaLock(mesh, nullptr, nullptr, 0);
}

TEST_F(MetaTest, InstancesShareTheSourcesDataUntilTheirDeltaMeetsTheMasks)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1));
    MeshMetaKind* kind = MeshMetaDefine("probe", &kHandlers<0>, 0x20, 0);
    Mesh* inst = MeshInstCreate(mesh, 0);
    void* shared = MeshMetaValidate(kind, mesh);
    EXPECT_EQ(MeshMetaValidate(kind, inst), shared);
    EXPECT_EQ(g_probe[0].creates, 1);

    MeshChangeEvent(inst, 0x2); // outside the masks: still shared
    EXPECT_EQ(MeshMetaValidate(kind, inst), shared);
    MeshChangeEvent(inst, 0x20);
    void* own = MeshMetaValidate(kind, inst);
    EXPECT_NE(own, shared);
    EXPECT_EQ(g_probe[0].creates, 2);
    EXPECT_EQ(MeshMetaValidate(kind, mesh), shared);
    MeshDestroy(inst);
    EXPECT_EQ(g_probe[0].destroys, 1);
}

TEST_F(MetaTest, InvalidateMarksTheMeshAndItsInstancesOrTheWholeFamily)
{
    MeshMetaKind* kind = MeshMetaDefine("probe", &kHandlers<0>, 0x23, 0);
    Mesh* a = MeshInstCreate(mesh, 0);
    Mesh* b = MeshInstCreate(mesh, 0);
    auto validateAll = [&] {
        for (Mesh* m : {mesh, a, b})
            ASSERT_NE(MeshMetaInstValidate(kind, m), nullptr);
    };
    auto valid = [&] {
        std::vector<int> v;
        for (Mesh* m : {mesh, a, b}) {
            uint32_t pending = 0;
            MeshMetaRetrieve(kind, m, &pending);
            v.push_back(MeshMetaTestValid(kind, m) ? -1 : static_cast<int>(pending));
        }
        return v;
    };
    // A delta in the mask gives each instance an entry of its own.
    MeshChangeEvent(a, 0x20);
    MeshChangeEvent(b, 0x20);
    validateAll();
    EXPECT_EQ(g_probe[0].creates, 3);

    MeshMetaInvalidate(kind, a, 0);
    EXPECT_EQ(valid(), (std::vector<int>{-1, 0x23, -1}));
    validateAll();
    MeshMetaInvalidate(kind, mesh, 0x2);
    EXPECT_EQ(valid(), (std::vector<int>{0x2, 0x2, 0x2}));
    validateAll();
    MeshMetaInvalidate(kind, b, -1); // from the root: every branch
    EXPECT_EQ(valid(), (std::vector<int>{0x23, 0x23, 0x23}));
    MeshDestroy(a);
    MeshDestroy(b);
}

TEST_F(MetaTest, PurgeDeletesNotifiesOnceAndKeepsSparedAndFlaggedKinds)
{
    MeshMetaKind* k0 = MeshMetaDefine("p0", &kHandlers<0>, 0x3, 0);
    MeshMetaKind* k1 = MeshMetaDefine("p1", &kHandlers<1>, 0x3, 0);
    MeshMetaKind* k2 = MeshMetaDefine("p2", &kHandlers<2>, 0x3, 0);
    MeshMetaKind* kept = MeshMetaDefine("kept", &kKeptHandlers, 0x3, 0);
    EventLog log(true);
    log.AttachMesh(mesh);
    EXPECT_EQ(MeshPurgeMetaData(mesh), 0); // bare: nothing, no notification
    EXPECT_TRUE(log.events.empty());

    for (MeshMetaKind* k : {k0, k1, k2, kept})
        MeshMetaValidate(k, mesh);
    EXPECT_EQ(MeshMetaPurgeExcept(mesh, k2), 1);
    EXPECT_EQ(log.Codes("mesh"),
              (Codes{MESH_NOTIFY_DELTA, MESH_NOTIFY_DELTA})); // the stale mark notifies too
    EXPECT_EQ(g_probe[0].destroys + g_probe[1].destroys, 2);
    EXPECT_EQ(MeshMetaTestValid(k2, mesh), 1);
    EXPECT_NE(MeshMetaRetrieve(kept, mesh, nullptr), nullptr);
    EXPECT_EQ(MeshMetaTestValid(kept, mesh), 0);
    EXPECT_EQ(g_probe[3].destroys, 0);
}

std::vector<std::string> KindNames()
{
    std::vector<std::string> names;
    for (MeshMetaKind* k = MeshMetaKindNext(nullptr); k; k = MeshMetaKindNext(k))
        names.push_back(MeshMetaKindName(k));
    return names;
}

TEST(MetaModuleTest, StartsAreCountedAndTheKindsStandInPriorityOrder)
{
    ASSERT_EQ(PVMathStartup(), 1);
    ASSERT_EQ(PVMathStartup(), 1);
    MeshMetaKind* later = MeshMetaDefine("later", &kHandlers<0>, 0x3, 0);
    PVMathShutdown(); // one stop of two: everything stays
    EXPECT_EQ(MeshMetaKindNext(nullptr) != nullptr, true);

    const std::vector<std::string> own = {"octtree",      "bbAVB",     "tagLists",  "elementID", "uvPart",
                                          "interconnect", "edges",     "discos",    "symmetry",  "uvQuad",
                                          "geoQuad",      "geoNormal", "pntNormal", "dpdu",      "pntPos"};
    std::vector<std::string> names = KindNames(), ours;
    for (const std::string& n : names)
        if (std::find(own.begin(), own.end(), n) != own.end())
            ours.push_back(n);
    EXPECT_EQ(ours, own);
    // A kind defined later with priority 0 stands after "symmetry", before
    // the first kind of a higher priority.
    const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_GT(at("later"), at("symmetry"));
    EXPECT_LT(at("later"), at("uvQuad"));

    Mesh* mesh = MeshCreate();
    Probe before = g_probe[0];
    ASSERT_NE(MeshMetaValidate(later, mesh), nullptr);
    MeshDestroy(mesh);
    EXPECT_EQ(g_probe[0].destroys, before.destroys + 1);

    PVMathShutdown(); // the last stop frees the kinds
    EXPECT_EQ(MeshMetaKindNext(nullptr), nullptr);
    ASSERT_EQ(PVMathStartup(), 1);
    names = KindNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "later"), names.end());
    PVMathShutdown();
}

int g_failAt = 0;
int g_allocations = 0;

int FailNth(size_t)
{
    return ++g_allocations == g_failAt ? 1 : 0;
}

// The mesh module stays up around the sweep (its own start is swept by the
// mesh tests); each failed start must leave every count as it was.
TEST(MetaModuleTest, AFailedFirstStartLeavesNothingAndTheNextStartWorks)
{
    ASSERT_EQ(MeshStartup(), 1);
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        g_allocations = 0;
        g_failAt = n;
        StdAllocFailHook previous = StdSetAllocFailHook(FailNth);
        const int started = PVMathStartup();
        StdSetAllocFailHook(previous);
        if (!started) {
            PVMathShutdown();              // nothing to stop
            ASSERT_EQ(PVMathStartup(), 1); // the count went back: a real start
        }
        PVMathShutdown();
        if (g_allocations < n)
            break;
    }
    MeshShutdown(); // the last start of the mesh module: its kinds go
    EXPECT_EQ(MeshMetaKindNext(nullptr), nullptr);
}

} // namespace
