// psys_replicator_test.cpp -- replicators: links, the source test, the
// enumeration's two random streams and source choice, groups, hierarchy,
// mutual replicators, render instances and the ray test.
#include <math.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <zttableau.h>
#include <zttrisurf.h>

#include <sollum/mathmatrix.h>
#include <sollum/scan.h>

#include <quillon/group.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/tblx.h>
#include <quillon/tsurf.h>
#include <quillon/xfrm.h>

#include "psys_fixture.h"

namespace {

struct Replica
{
    double q[3];
    double m[9];
    float id;
    float dissolve;
    CineItem* item;
};

void RecordReplica(void* data, const double* q, const double* m, float id, float dissolve, CineItem* item)
{
    Replica r{};
    memcpy(r.q, q, sizeof(r.q));
    memcpy(r.m, m, sizeof(r.m));
    r.id = id;
    r.dissolve = dissolve;
    r.item = item;
    static_cast<std::vector<Replica>*>(data)->push_back(r);
}

class ReplicatorTest : public PSysTest
{
protected:
    // A mesh item with one vertex per position.
    CineItem* Points(const std::vector<std::array<double, 3>>& at)
    {
        CineItem* item = Make(IMESH_TYPE_MESH);
        Mesh* mesh = item ? Stored(item) : nullptr;
        if (!mesh)
            return nullptr;
        for (const auto& p : at)
            if (!Vertex(mesh, p[0], p[1], p[2]))
                return nullptr;
        return item;
    }

    CineItem* Replicator(CineItem* particles, std::vector<CineItem*> sources)
    {
        CineItem* r = Make(ReplicatorItemType());
        if (!r)
            return nullptr;
        Step([&] {
            ReplicatorSetParticle(r, particles);
            for (CineItem* s : sources)
                ReplicatorAddSource(r, s);
        });
        return r;
    }

    void Set(CineItem* item, const char* channel, double value)
    {
        const int32_t c = CineItemLookupChannel(item, channel);
        ASSERT_GE(c, 0) << channel;
        Step([&] { CineActionSetConstant(setup, item, c, value); });
    }

    void Move(CineItem* item, double x, double y, double z)
    {
        Step([&] {
            CineItem* t = XfrmAddStdTransform(item, 2);
            if (t)
                for (int k = 0; k < 3; ++k)
                    CineActionSetConstant(setup, t, XFRM_CHAN_VALUE + k, k == 0 ? x : k == 1 ? y : z);
        });
    }

    std::vector<Replica> Replicas(CineItem* replicator, int display = 0)
    {
        std::vector<Replica> out;
        CineEval* eval = Evaluation();
        if (!eval)
            return out;
        ReplicatorEnumerate(replicator, eval, display, RecordReplica, &out);
        CineEvalDestroy(eval);
        return out;
    }
};

std::vector<std::array<double, 3>> Row(int n)
{
    std::vector<std::array<double, 3>> at;
    for (int i = 0; i < n; ++i)
        at.push_back({static_cast<double>(i), 0.0, 0.0});
    return at;
}

TEST_F(ReplicatorTest, LinksStayInTheirSceneAndTheParticleSourceIsOne)
{
    CineItem* mesh = Points(Row(1));
    CineItem* other = Points(Row(1));
    CineItem* camera = Make(ILOC_TYPE_CAMERA);
    CineItem* r = Replicator(nullptr, {});
    ASSERT_MADE(mesh);
    ASSERT_MADE(other);
    ASSERT_MADE(camera);
    ASSERT_MADE(r);
    Step([&] { ReplicatorSetParticle(r, mesh); });
    EXPECT_EQ(ReplicatorParticle(r), mesh);
    EXPECT_EQ(ParticleReplicator(mesh), r);
    Step([&] { ReplicatorSetParticle(r, other); });
    EXPECT_EQ(ReplicatorParticle(r), other);
    EXPECT_EQ(ParticleReplicator(mesh), nullptr);
    Step([&] { ReplicatorSetParticle(r, camera); }); // no particle source: only cleared
    EXPECT_EQ(ReplicatorParticle(r), nullptr);

    Cinema* elsewhere = CinemaCreate(ILOC_TYPE_SCENE);
    ASSERT_MADE(elsewhere);
    CineItem* far = nullptr;
    Step([&] { far = CineItemCreate(elsewhere, IMESH_TYPE_MESH); });
    ASSERT_MADE(far);
    Step([&] {
        ReplicatorSetParticle(r, mesh);
        ReplicatorSetParticle(r, far);
        ReplicatorAddSource(r, far);
        ReplicatorAddSource(r, r);
        ReplicatorAddSource(r, camera);
        ReplicatorAddSource(r, other);
    });
    EXPECT_EQ(ReplicatorParticle(r), mesh);
    ASSERT_EQ(ReplicatorSourceCount(r), 2);
    EXPECT_EQ(ReplicatorSourceByIndex(r, 0), camera);
    EXPECT_EQ(ReplicatorSourceByIndex(r, 1), other);
    EXPECT_EQ(ReplicatorSourceByIndex(r, 2), nullptr);
    EXPECT_EQ(ReplicatorFromSource(other, 0), r);
    Step([&] { ReplicatorClearSource(r); });
    EXPECT_EQ(ReplicatorSourceCount(r), 0);
}

TEST_F(ReplicatorTest, SourceTestFollowsGroupsSourcesAndChildren)
{
    ASSERT_EQ(GroupStartup(), 1);
    CineItem* r = Replicator(nullptr, {});
    CineItem* outer = Replicator(nullptr, {});
    CineItem* group = Make(GROUP_ITEM_TYPE);
    CineItem* camera = Make(ILOC_TYPE_CAMERA);
    CineItem* parent = Replicator(nullptr, {});
    if (r && outer && group && camera && parent) {
        Step([&] {
            ReplicatorAddSource(outer, r);
            GroupAddItem(group, r);
            CineItemSetParent(r, parent, -1);
        });
        EXPECT_EQ(ReplicatorTestSource(r, r), 2);
        EXPECT_EQ(ReplicatorTestSource(r, outer), 2);  // through its sources
        EXPECT_EQ(ReplicatorTestSource(r, group), 2);  // through its members
        EXPECT_EQ(ReplicatorTestSource(r, parent), 1); // only a child reaches it
        EXPECT_EQ(ReplicatorTestSource(r, camera), 3);
        EXPECT_EQ(ReplicatorTestSource(nullptr, camera), 3);
        EXPECT_EQ(ReplicatorTestSource(nullptr, group), 0);
        EXPECT_EQ(ReplicatorTestSource(outer, group), 0);
    }
    GroupShutdown();
    ASSERT_MADE(r);
    ASSERT_MADE(outer);
    ASSERT_MADE(group);
    ASSERT_MADE(camera);
    ASSERT_MADE(parent);
}

// One locator source at the origin, particles along x, source mode
// "particle": a replica sits at its particle plus the position jitter. A
// skipped particle takes one keep draw, a kept one two, and 7 (uniform
// scale) or 9 jitter draws, plus one for the source with several sources.
TEST_F(ReplicatorTest, KeepAndJitterStreamsDrawWhatEachReplicaNeeds)
{
    struct Case
    {
        int uniform;
        int sources;
    };
    for (const Case c : {Case{1, 1}, Case{0, 1}, Case{1, 3}}) {
        SCOPED_TRACE(c.uniform * 10 + c.sources);
        CineItem* particles = Points(Row(12));
        std::vector<CineItem*> sources;
        for (int i = 0; i < c.sources; ++i)
            sources.push_back(Make(ILOC_TYPE_LOCATOR));
        CineItem* r = Replicator(particles, sources);
        ASSERT_MADE(r);
        ASSERT_NO_FATAL_FAILURE(Set(r, "source", 0));
        ASSERT_NO_FATAL_FAILURE(Set(r, "density", 0.6));
        ASSERT_NO_FATAL_FAILURE(Set(r, "sclUniform", c.uniform));
        const double pos[3] = {0.5, 2.0, 3.0};
        ASSERT_NO_FATAL_FAILURE(Set(r, "posRand.X", pos[0]));
        ASSERT_NO_FATAL_FAILURE(Set(r, "posRand.Y", pos[1]));
        ASSERT_NO_FATAL_FAILURE(Set(r, "posRand.Z", pos[2]));
        ASSERT_NO_FATAL_FAILURE(Set(r, "seed", 99));

        int32_t keep = 99, jitter = 99;
        for (int i = 0; i < 2 * c.sources && c.sources > 1; ++i)
            NextRandom(&jitter);
        int32_t ids = jitter;
        std::vector<Replica> want;
        for (int i = 0; i < 12; ++i) {
            const float id = NextRandom(&ids);
            if (NextRandom(&keep) > 0.6)
                continue;
            NextRandom(&keep);
            Replica w{};
            for (int a = 0; a < 3; ++a)
                w.q[a] = (i * (a == 0)) + (2.0 * NextRandom(&jitter) - 1.0) * pos[a];
            for (int k = 0; k < (c.uniform ? 4 : 6) + (c.sources > 1); ++k)
                NextRandom(&jitter);
            w.id = id;
            want.push_back(w);
        }
        ASSERT_LT(want.size(), 12u);
        const std::vector<Replica> got = Replicas(r);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(got[i].q[a], want[i].q[a], 1e-9) << "replica " << i;
            EXPECT_EQ(got[i].id, want[i].id);
            EXPECT_TRUE(std::find(sources.begin(), sources.end(), got[i].item) != sources.end());
        }
        const std::vector<Replica> again = Replicas(r);
        ASSERT_EQ(again.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(memcmp(&again[i], &got[i], sizeof(Replica)), 0); // same channels, same replicas
    }
}

TEST_F(ReplicatorTest, DensityZeroGivesNothingAndSourcesTakeTurns)
{
    std::vector<CineItem*> sources;
    for (int i = 0; i < 3; ++i)
        sources.push_back(Make(ILOC_TYPE_LOCATOR));
    CineItem* r = Replicator(Points(Row(60)), sources);
    ASSERT_MADE(r);
    ASSERT_NO_FATAL_FAILURE(Set(r, "dispDensity", 0.0));
    EXPECT_TRUE(Replicas(r, 1).empty());
    const std::vector<Replica> all = Replicas(r, 0);
    ASSERT_EQ(all.size(), 60u);
    // Each window of three replicas takes each source about once.
    std::map<CineItem*, int> count;
    for (const Replica& x : all)
        ++count[x.item];
    ASSERT_EQ(count.size(), 3u);
    for (const auto& [item, n] : count)
        EXPECT_NEAR(n, 20, 2);
    for (size_t w = 0; w + 6 <= all.size(); w += 6) {
        std::set<CineItem*> seen;
        for (size_t i = w; i < w + 6; ++i)
            seen.insert(all[i].item);
        EXPECT_EQ(seen.size(), 3u) << "window at " << w;
    }
    ASSERT_NO_FATAL_FAILURE(Set(r, "dispDensity", 1.0));
    ASSERT_NO_FATAL_FAILURE(Set(r, "density", 0.0));
    EXPECT_TRUE(Replicas(r, 0).empty());

    CineItem* noSources = Replicator(Points(Row(2)), {});
    CineItem* noParticles = Replicator(nullptr, sources);
    ASSERT_MADE(noSources);
    ASSERT_MADE(noParticles);
    EXPECT_TRUE(Replicas(noSources).empty());
    EXPECT_TRUE(Replicas(noParticles).empty());
}

TEST_F(ReplicatorTest, GroupsGiveTheirMembersAndInstancesTheirMesh)
{
    ASSERT_EQ(GroupStartup(), 1);
    CineItem* group = Make(GROUP_ITEM_TYPE);
    CineItem* a = Make(ILOC_TYPE_LOCATOR);
    CineItem* b = Make(ILOC_TYPE_LOCATOR);
    CineItem* mesh = Points(Row(1));
    CineItem* instance = Make(IMESH_TYPE_INSTANCE);
    std::set<CineItem*> items;
    if (group && a && b && mesh && instance) {
        Step([&] {
            GroupAddItem(group, a);
            GroupAddItem(group, b);
            IInstSetSource(instance, mesh);
        });
        CineItem* r = Replicator(Points(Row(40)), {group, instance});
        if (r)
            for (const Replica& x : Replicas(r))
                items.insert(x.item);
        EXPECT_NE(r, nullptr);
    }
    GroupShutdown();
    ASSERT_MADE(group);
    ASSERT_MADE(instance);
    EXPECT_EQ(items, (std::set<CineItem*>{a, b, mesh}));
}

// Replicators that name each other: enumerations and ray tests end.
TEST_F(ReplicatorTest, MutualReplicatorsEnd)
{
    CineItem* r1 = Replicator(Points(Row(2)), {});
    CineItem* r2 = Replicator(Points(Row(3)), {});
    ASSERT_MADE(r1);
    ASSERT_MADE(r2);
    Step([&] {
        ReplicatorAddSource(r1, r2);
        ReplicatorAddSource(r2, r1);
    });
    EXPECT_EQ(ReplicatorTestSource(r1, r2), 2);
    const std::vector<Replica> got = Replicas(r1);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].item, r2);
    CineEval* eval = Evaluation();
    ASSERT_MADE(eval);
    const double origin[3] = {0, 0, 5}, direction[3] = {0, 0, -1};
    EXPECT_EQ(ReplicatorHitTestByRay(r1, eval, 0, 0, 0, origin, direction, nullptr, nullptr), nullptr);
    CineEvalDestroy(eval);
}

// A source at (0, 0, 0) with children at x + 1 and y + 2 (the second's own
// child at z + 3 is still visited when the second is hidden in the views).
TEST_F(ReplicatorTest, HierarchyPlacesChildrenUnderEachReplica)
{
    ASSERT_EQ(TriSurfStartup(), 1);
    CineItem* source = Make(TriGroupItemType());
    CineItem* first = Make(TriGroupItemType());
    CineItem* second = Make(TriGroupItemType());
    CineItem* third = Make(TriGroupItemType());
    std::vector<Replica> got;
    if (source && first && second && third) {
        Step([&] {
            CineItemSetParent(first, source, -1);
            CineItemSetParent(second, source, -1);
            CineItemSetParent(third, second, -1);
            if (auto* state = static_cast<ILocGLState*>(CineActionWriteCustom(setup, second, ILOC_CHAN_GLSTATE)))
                state->flags = 2;
        });
        Move(first, 1, 0, 0);
        Move(second, 0, 2, 0);
        Move(third, 0, 0, 3);
        CineItem* r = Replicator(Points({{5, 0, 0}}), {source});
        if (r) {
            Set(r, "hierarchy", 1);
            got = Replicas(r);
        }
        EXPECT_NE(r, nullptr);
    }
    TriSurfShutdown();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].item, source);
    EXPECT_EQ(got[1].item, first);
    EXPECT_EQ(got[2].item, third);
    const double want[3][3] = {{5, 0, 0}, {6, 0, 0}, {5, 2, 3}};
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(got[i].q[a], want[i][a], 1e-9) << i;
}

// --- Render instances -----------------------------------------------------------------

struct Placed
{
    CineItem* instancer;
    double offset;
    double start[3];
    double end[3];
};

std::vector<Placed>* g_placed = nullptr;

void PlaceShown(void*, CineItem*, TxCon* context, void* instance)
{
    Placed p{};
    p.instancer = TxConGetInstanceData(context, &p.offset, nullptr);
    auto* ifc = static_cast<IZtTableauInstance*>(XObjectQuery(instance, GUIDLookup(ZT_GUID_TABLEAUINSTANCE)));
    if (ifc) {
        double m[9];
        ifc->table->InstanceTransform(ifc, 0, p.start, m);
        ifc->table->InstanceTransform(ifc, 1, p.end, m);
        XObjectRelease(ifc);
    }
    if (g_placed)
        g_placed->push_back(p);
}

const TableauSourceFuncs kShown = {nullptr, nullptr, PlaceShown, nullptr, nullptr, nullptr};

// R2 places the shown item at 2 particles; R1 places R2 at 3: the shown
// item gets R2's own 2 instances and 3 x 2 through R1, whose ids add up
// (wrapped below 1).
// A type whose items record the instances placed of them.
int32_t ShownType()
{
    if (!CinePackageFind("psysTest.shown")) {
        if (CinePackageDefine("psysTest.shown") != 1 || CineDefineType(0, ILOC_TYPE_LOCATOR, nullptr) <= 0 ||
            TableauItemPackage("psysTest.shown", &kShown, nullptr) != ZTe_OK)
            return 0;
    }
    return CineLookupType("psysTest.shown");
}

// Renders one step from 0 to 0.5 and answers what was placed.
std::vector<Placed> Render(CineAction* action)
{
    std::vector<Placed> placed;
    g_placed = &placed;
    if (TxCon* con = TxConCreate(nullptr, action)) {
        const double times[2] = {0.0, 0.5};
        TxConSetMultiples(con, 1, times);
        TxConSetFrame(con, 0.0);
        EXPECT_NE(TxConUpdate(con, 0), nullptr);
        TxConDestroy(con);
    }
    g_placed = nullptr;
    return placed;
}

TEST_F(ReplicatorTest, RenderInstancesCarryMotionEndsAndSummedIds)
{
    const int32_t type = ShownType();
    ASSERT_GT(type, 0);
    CineItem* shown = Make(type);
    ASSERT_MADE(shown);
    CineItem* r2 = Replicator(Points({{1, 0, 0}, {2, 0, 0}}), {shown});
    ASSERT_MADE(r2);
    CineItem* r1 = Replicator(Points({{0, 0, 0}, {0, 10, 0}, {0, 20, 0}}), {r2});
    ASSERT_MADE(r1);
    const std::vector<Replica> outer = Replicas(r1), inner = Replicas(r2);
    ASSERT_EQ(outer.size(), 3u);
    ASSERT_EQ(inner.size(), 2u);

    const std::vector<Placed> placed = Render(setup);
    ASSERT_EQ(placed.size(), 2u + 3u * 2u);
    std::vector<double> want, got;
    for (const Replica& b : inner) {
        want.push_back(b.id);
        for (const Replica& a : outer)
            want.push_back(a.id + b.id > 1.0 ? a.id + b.id - 1.0 : a.id + static_cast<double>(b.id));
    }
    for (const Placed& p : placed) {
        got.push_back(p.offset);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p.start[k], p.end[k]); // nothing moves
    }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6);
    std::set<double> heights;
    for (const Placed& p : placed)
        heights.insert(p.start[1]);
    EXPECT_EQ(heights, (std::set<double>{0.0, 10.0, 20.0}));
}

// More replicas at the shutter's end than at its start: the surplus goes.
TEST_F(ReplicatorTest, RenderInstancesDropReplicasTheStartLacks)
{
    const int32_t type = ShownType();
    ASSERT_GT(type, 0);
    CineItem* shown = Make(type);
    ASSERT_MADE(shown);
    CineItem* r = Replicator(Points(Row(40)), {shown});
    ASSERT_MADE(r);
    const int32_t density = CineItemLookupChannel(r, "density");
    Step([&] {
        CineActionSetValue(setup, r, density, 0.3, 0.0, 0);
        CineActionSetValue(setup, r, density, 1.0, 0.5, 0);
    });
    const size_t atStart = Replicas(r).size();
    size_t atEnd = 0;
    if (CineEval* end = Evaluation()) {
        CineEvalSetTime(end, 0.5);
        CinemaEvaluate(end);
        std::vector<Replica> all;
        ReplicatorEnumerate(r, end, 0, RecordReplica, &all);
        atEnd = all.size();
        CineEvalDestroy(end);
    }
    ASSERT_LT(atStart, atEnd);
    EXPECT_EQ(Render(setup).size(), atStart);
}

// --- Ray test -------------------------------------------------------------------------

class ReplicatorRayTest : public ReplicatorTest
{
protected:
    // A mesh item holding the square x, y in [-1, 1] at z = 0.
    CineItem* Square()
    {
        CineItem* item = Make(IMESH_TYPE_MESH);
        Mesh* mesh = item ? Stored(item) : nullptr;
        if (!mesh)
            return nullptr;
        std::vector<MeshVertex*> v;
        const double at[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& p : at)
            if (MeshVertex* made = Vertex(mesh, p[0], p[1], 0.0))
                v.push_back(made);
        return v.size() == 4 && Face(mesh, v) ? item : nullptr;
    }

    // A triangle-surface item with one triangle over the same square's half.
    CineItem* Triangle()
    {
        CineItem* item = Make(TriGroupItemType());
        auto* group = item ? static_cast<TriGroup*>(CineActionWriteCustom2(setup, item, TRISURF_CHAN_SURF)) : nullptr;
        TriSurf* surface = group ? TriGroupAddSurf(group) : nullptr;
        auto* ifc = surface ? static_cast<IZtTriangleSurface*>(TriSurfToExport(surface)) : nullptr;
        if (!ifc)
            return nullptr;
        bool ok = ifc->table->SetSize(ifc, 3, 1) == ZTe_OK;
        const float at[3][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}};
        for (int i = 0; ok && i < 3; ++i)
            if (float* p = ifc->table->VectorAccess(ifc, 0, i))
                memcpy(p, at[i], sizeof(at[i]));
        if (int32_t* t = ok ? ifc->table->TriangleAccess(ifc, 0) : nullptr) {
            t[0] = 0;
            t[1] = 1;
            t[2] = 2;
        }
        XObjectRelease(ifc);
        return ok ? item : nullptr;
    }

    CineItem* Hit(CineItem* r, int boxOnly, const double* origin, double* distance, double* normal)
    {
        CineEval* eval = Evaluation();
        if (!eval)
            return nullptr;
        const double down[3] = {0, 0, -1};
        CineItem* hit = ReplicatorHitTestByRay(r, eval, 0, 0, boxOnly, origin, down, distance, normal);
        CineEvalDestroy(eval);
        return hit;
    }
};

TEST_F(ReplicatorRayTest, TheNearestReplicaOfMeshesSurfacesAndNestedReplicatorsIsHit)
{
    ASSERT_EQ(TriSurfStartup(), 1);
    CineItem* square = Square();
    CineItem* triangle = Triangle();
    CineItem* r = square ? Replicator(Points({{0, 0, 0}, {10, 0, -4}}), {square}) : nullptr;
    CineItem* t = triangle ? Replicator(Points({{0, 0, 0}}), {triangle}) : nullptr;
    CineItem* outer = r ? Replicator(Points({{0, 0, 20}, {0, 0, -20}}), {r}) : nullptr;
    struct Case
    {
        CineItem* replicator;
        int boxOnly;
        double origin[3];
        CineItem* want;
        double distance;
    };
    const Case cases[] = {
        {r, 0, {10.0, 0.5, 5.0}, square, 9.0},
        {r, 1, {10.0, 0.5, 5.0}, square, 9.0},
        {r, 0, {0.2, 0.2, 5.0}, square, 5.0},
        {r, 0, {30.0, 0.0, 5.0}, nullptr, 0.0},
        {t, 0, {-0.5, -0.5, 2.0}, triangle, 2.0},
        {t, 0, {0.9, 0.9, 2.0}, nullptr, 0.0}, // the square's other half
        {t, 1, {0.9, 0.9, 2.0}, triangle, 2.0},
        {outer, 0, {10.0, 0.5, 30.0}, square, 14.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        if (!c.replicator)
            continue;
        double distance = -1.0;
        double normal[3] = {0, 0, 0};
        EXPECT_EQ(Hit(c.replicator, c.boxOnly, c.origin, &distance, normal), c.want);
        if (c.want) {
            EXPECT_NEAR(distance, c.distance, 1e-6);
            EXPECT_NEAR(fabs(normal[2]), 1.0, 1e-6);
        }
    }
    TriSurfShutdown();
    ASSERT_MADE(square);
    ASSERT_MADE(triangle);
    ASSERT_MADE(outer);
    ASSERT_MADE(t);
}

} // namespace
