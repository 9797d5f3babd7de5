// Position sources and symmetry tables: the stack of sources, morph reads,
// mirror pairs against a brute-force match, the tie-break between
// coincident candidates, plane changes, stale and deleted tables, and the
// active switch.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include <sollum/ckpt.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmathsym.h>

#include "fault_points.h"
#include "pvmath_fixture.h"

namespace {

class SymTest : public PVMathTest
{
protected:
    MeshVertex* V(double x, double y, double z = 0.0) { return Vertex(mesh, x, y, z); }
    void Changed(uint32_t bits = MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS) { MeshChangeEvent(mesh, bits); }
};

TEST_F(SymTest, PositionSourcesStackAndRead)
{
    MeshVertex* a = V(1, 2, 3);
    MeshVertex* b = V(4, 5, 6);
    VMap* morph = VMapCreate(mesh, VMAP_MORPH);
    VMap* spot = VMapCreate(mesh, VMAP_SPOT);
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    const float offset[3] = {1, 0, 0};
    VMapSet(morph, a, offset);

    VPos* vpos = VPosCreate();
    ASSERT_NE(vpos, nullptr);
    double p[3];
    VPosPosition(vpos, a, p);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(VPosIsBase(vpos), 1);
    EXPECT_EQ(VPosDimension(vpos), 3);

    VPosMORF(vpos, VPosPush(vpos), morph);
    EXPECT_EQ(VPosIsBase(vpos), 0);
    VPosPosition(vpos, a, p);
    EXPECT_EQ(p[0], 2.0);
    EXPECT_EQ(p[1], 2.0);
    float f[3];
    VPosPositionF(vpos, b, f); // no value: the base
    EXPECT_EQ(f[0], 4.0f);
    EXPECT_EQ(VPosDimension(vpos), 3);
    VPosSPOT(vpos, VPosPush(vpos), spot);
    EXPECT_EQ(VPosDimension(vpos), 3);
    VPosVMap(vpos, VPosPush(vpos), uv);
    EXPECT_EQ(VPosDimension(vpos), 2);
    EXPECT_EQ(VPosPositionPV(vpos, a, nullptr), nullptr); // no UV value
    VPosPop(vpos);
    VPosPop(vpos);
    VPosSetMorph(vpos, morph);
    EXPECT_EQ(VPosIsBase(vpos), 1); // the morph counts as the base
    VPosPop(vpos);
    EXPECT_EQ(VPosDepth(vpos), 1);

    // Past twelve entries every push is a fresh entry: the outer user's
    // entry keeps its source, and its pop is its own.
    std::vector<VPosEntry*> entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back(VPosPush(vpos));
    VPosMORF(vpos, entries.back(), morph);
    VPosEntry* inner = VPosPush(vpos);
    EXPECT_NE(inner, entries.back());
    EXPECT_EQ(VPosTop(vpos), inner);
    EXPECT_EQ(inner->fn, nullptr);
    VPosPop(vpos);
    EXPECT_EQ(VPosTop(vpos), entries.back());
    VPosPosition(vpos, a, p);
    EXPECT_EQ(p[0], 2.0);
    for (int i = 0; i < 12; ++i)
        VPosPop(vpos);
    EXPECT_EQ(VPosDepth(vpos), 1);
    VPosPop(vpos);
    EXPECT_EQ(VPosDepth(vpos), 1);
    // Three blocks deep and back: each entry keeps its own source.
    entries.clear();
    for (int i = 0; i < 30; ++i) {
        entries.push_back(VPosPush(vpos));
        if (i % 2)
            VPosMORF(vpos, entries.back(), morph);
    }
    for (int i = 29; i >= 0; --i) {
        EXPECT_EQ(VPosTop(vpos), entries[static_cast<size_t>(i)]);
        EXPECT_EQ(VPosIsBase(vpos), i % 2 ? 1 : 0) << i; // the morph counts as the base
        VPosPop(vpos);
    }
    EXPECT_EQ(VPosDepth(vpos), 1);
    VPosDestroy(vpos);
}

TEST_F(SymTest, PairsAcrossThePlane)
{
    MeshVertex* l0 = V(-1, 0);
    MeshVertex* r0 = V(1, 0);
    MeshVertex* r1 = V(1, 1);
    MeshVertex* l1 = V(-1, 1);
    MeshVertex* on0 = V(0, 2);
    MeshVertex* on1 = V(0, 3);
    MeshVertex* lone = V(5, 5);
    MeshPolygon* straddle = AddFace(mesh, {l0, r0, r1, l1});
    MeshPolygon* left = AddFace(mesh, {l1, on0, V(-1, 2)});
    MeshPolygon* right = AddFace(mesh, {V(1, 2), on0, r1});
    MeshPolygon* flat = MeshNewPolygon(mesh, Curve(), 2, std::vector<MeshVertex*>{on0, on1}.data(), 0);
    MeshPolygon* lonely = AddFace(mesh, {r1, lone, V(1, 2)});
    MeshPolygon* curveLeft =
        MeshNewPolygon(mesh, Curve(), 3, std::vector<MeshVertex*>{l1, on0, l0}.data(), 0);

    MeshSym* sym = MeshSMValidate(mesh);
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(sym->axisIndex, 0);
    EXPECT_EQ(MeshSymVertex(sym, l0), r0);
    EXPECT_EQ(MeshSymVertex(sym, r0), l0);
    EXPECT_EQ(MeshSymVertex(sym, on0), nullptr);
    EXPECT_EQ(MeshSymVertex(sym, lone), nullptr);
    EXPECT_EQ(MeshSymPolygon(sym, straddle), straddle);
    EXPECT_EQ(MeshSymPolygon(sym, left), right);
    EXPECT_EQ(MeshSymPolygon(sym, right), left);
    EXPECT_EQ(MeshSymPolygon(sym, flat), nullptr);
    EXPECT_EQ(MeshSymPolygon(sym, lonely), nullptr);
    EXPECT_EQ(MeshSymPolygon(sym, curveLeft), nullptr); // no curve on the right
    EXPECT_TRUE(on0->head.marks & 0x40);
    EXPECT_FALSE(lone->head.marks & 0x40);

    const double onPlane[3] = {0, 7, 1};
    double out[3];
    EXPECT_EQ(MeshSymPosition(sym, onPlane, out), 0);
    EXPECT_EQ(out[1], 7.0);
    const double p[3] = {2, 1, 1};
    EXPECT_EQ(MeshSymPosition(sym, p, out), 1);
    EXPECT_EQ(out[0], -2.0);
    EXPECT_EQ(MeshSymCenter(sym, p, out), 1);
    EXPECT_EQ(out[0], 0.0);

    // Edges: the mirror of l0-l1 is r0-r1; one in the plane has none; one
    // whose mirrored ends are not neighbours has none.
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    MeshEdge* e = MeshGetEdge(mesh, table, l0, l1);
    MeshEdge* m = MeshSymEdge(sym, e);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE((m->vrt0 == r0 && m->vrt1 == r1) || (m->vrt0 == r1 && m->vrt1 == r0));
    EXPECT_EQ(MeshSymEdge(sym, MeshGetEdge(mesh, table, on0, on1)), nullptr);
    EXPECT_EQ(MeshSymEdge(sym, MeshGetEdge(mesh, table, l0, on0)), nullptr);
}

// v's image holds two vertices; the later one wins only when its
// neighbourhood mirrors v's.
TEST_F(SymTest, CoincidentCandidatesTieBreak)
{
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        MeshClear(mesh);
        MeshVertex* v = V(1, 0);
        AddFace(mesh, {v, V(2, 0), V(1, 1)});
        MeshVertex* w1 = V(-1, 0);
        AddFace(mesh, {w1, V(-1, -1), V(-3, 0)});
        MeshVertex* w2 = V(-1, 0);
        AddFace(mesh, {w2, V(-1, mirrored ? 1 : -2), V(-2, 0)});
        Changed();
        MeshSym* sym = MeshSMValidate(mesh);
        ASSERT_NE(sym, nullptr);
        EXPECT_EQ(MeshSymVertex(sym, v), mirrored ? w2 : w1);
    }
}

TEST_F(SymTest, RandomMirroredMeshMatchesBruteForce)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(0.1, 10.0);
    std::vector<std::array<double, 3>> half;
    for (int i = 0; i < 60; ++i)
        half.push_back({coord(rng), coord(rng) - 5, coord(rng) - 5});
    std::vector<std::array<double, 3>> all = half;
    for (auto p : half)
        all.push_back({-p[0], p[1], p[2]});
    std::shuffle(all.begin(), all.end(), rng);
    std::vector<MeshVertex*> verts;
    for (auto p : all)
        verts.push_back(V(p[0], p[1], p[2]));

    ToolXfrmPacket xfrm;
    TVXfrmIdentity(&xfrm);
    for (bool transformed : {false, true}) {
        SCOPED_TRACE(transformed);
        MeshSym* sym = MeshSMValidate(mesh);
        ASSERT_NE(sym, nullptr);
        float axis[3] = {1, 0, 0};
        float offset = 0.0f;
        if (transformed) {
            // Turned 30 degrees about z and moved: the mirror plane x = 0
            // becomes the plane through the offset with normal R (1, 0, 0),
            // which no longer lies along an axis.
            const double c = cos(M_PI / 6), s = sin(M_PI / 6);
            const double m[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
            xfrm.flags = 0x3;
            memcpy(xfrm.matrix, m, sizeof m);
            xfrm.offset[0] = 3.0;
            xfrm.offset[1] = -2.0;
            axis[0] = static_cast<float>(c);
            axis[1] = static_cast<float>(s);
            offset = static_cast<float>(c * 3.0 - s * 2.0);
        }
        MeshSymSetAxis(sym, axis, offset, transformed ? &xfrm : nullptr);
        EXPECT_EQ(sym->xfrmInUse, transformed ? 1 : 0);
        EXPECT_EQ(sym->axisIndex, transformed ? -1 : 0);
        for (size_t i = 0; i < all.size(); ++i) {
            MeshVertex* expect = nullptr;
            for (size_t j = 0; j < all.size(); ++j)
                if (all[j][0] == -all[i][0] && all[j][1] == all[i][1] && all[j][2] == all[i][2])
                    expect = verts[j];
            EXPECT_EQ(MeshSymVertex(sym, verts[i]), expect) << i;
        }
    }
}

TEST_F(SymTest, PlaneChangesRebuildOnlyWhenTheyDiffer)
{
    MeshVertex* a = V(-1, 0);
    MeshVertex* b = V(1, 0);
    MeshVertex* c = V(1, 2);
    AddFace(mesh, {a, b, c});
    MeshSym* sym = MeshSMValidate(mesh);
    ASSERT_NE(sym, nullptr);
    const float x[3] = {1, 0, 0};
    EXPECT_EQ(MeshSymSetAxis(sym, x, 0.0f, nullptr), 2);
    ToolXfrmPacket id;
    TVXfrmIdentity(&id);
    EXPECT_EQ(MeshSymSetAxis(sym, x, 0.0f, &id), 2);
    EXPECT_EQ(MeshSymSetAxis(sym, x, nextafterf(0.0f, 1.0f), nullptr), 1);

    // By plane: (0,0,0)-(0,1,0) about z is x = 0; parallel or a bad index
    // changes nothing.
    const float p0[3] = {0, 0, 0}, p1[3] = {0, 1, 0}, pz[3] = {0, 0, 1};
    EXPECT_EQ(MeshSymSetAxisByPlane(sym, p0, p1, 2, nullptr), 1);
    EXPECT_EQ(sym->axis[0], 1.0f);
    EXPECT_EQ(sym->offset, 0.0f);
    EXPECT_EQ(sym->axisIndex, 0);
    const float q0[3] = {2, 0, 0}, q1[3] = {2, 1, 1}; // a slanted line in the plane x = 2
    EXPECT_EQ(MeshSymSetAxisByPlane(sym, q0, q1, 2, nullptr), 1);
    EXPECT_FLOAT_EQ(sym->offset, 2.0f);
    EXPECT_EQ(MeshSymSetAxisByPlane(sym, p0, p1, 2, nullptr), 1);
    EXPECT_EQ(MeshSymSetAxisByPlane(sym, p0, pz, 2, nullptr), 0);
    EXPECT_EQ(MeshSymSetAxisByPlane(sym, p0, p1, 3, nullptr), 0);
    EXPECT_EQ(MeshSymSetAxisByIndex(sym, -1, 0.0f, nullptr), 0);
    EXPECT_EQ(sym->axisIndex, 0);
    EXPECT_EQ(MeshSymVertex(sym, a), b);

    // Positions change (0x20): the next request rebuilds on the same plane.
    EXPECT_EQ(MeshSymSetAxisByIndex(sym, 1, 1.0f, nullptr), 1);
    EXPECT_EQ(MeshSymVertex(sym, b), c);
    const double moved[3] = {1, 3, 0};
    MeshVertexSet(mesh, c, moved);
    Changed(0x20);
    sym = MeshSMValidate(mesh);
    EXPECT_EQ(sym->axisIndex, 1);
    EXPECT_EQ(MeshSymVertex(sym, b), nullptr);

    // Points added (0x1): the table goes; the next one has the default plane.
    V(7, 7);
    Changed(0x1);
    sym = MeshSMValidate(mesh);
    EXPECT_EQ(sym->axisIndex, 0);
    EXPECT_EQ(MeshSymVertex(sym, a), b);
}

TEST_F(SymTest, BuiltInactiveHoldsNoPairsUntilRebuilt)
{
    MeshVertex* a = V(-1, 0);
    MeshVertex* b = V(1, 0);
    MeshPolygon* p = AddFace(mesh, {a, b, V(0, 1)});
    MeshSym* sym = MeshSMValidate(mesh);
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(MeshSymSetActive(sym, 0), 0);
    EXPECT_EQ(MeshSymVertex(sym, a), nullptr); // pairs kept, queries null
    const float x[3] = {1, 0, 0};
    EXPECT_EQ(MeshSymSetAxis(sym, x, 0.5f, nullptr), 1);
    EXPECT_TRUE(a->head.marks & 0x40);
    EXPECT_TRUE(b->head.marks & 0x40);
    EXPECT_EQ(MeshSymSetActive(sym, 1), 1);
    EXPECT_EQ(MeshSymVertex(sym, a), nullptr);
    EXPECT_EQ(MeshSymPolygon(sym, p), nullptr);
    EXPECT_EQ(MeshSymSetAxis(sym, x, 0.0f, nullptr), 1);
    EXPECT_EQ(MeshSymVertex(sym, a), b);
    EXPECT_EQ(MeshSymPolygon(sym, p), p);
}

// Each allocation of a rebuild failing in turn: the failure reaches the
// caller, the build octree goes, and the record is stale, so the next
// request builds it again on the new plane.
TEST_F(SymTest, AFailedRebuildIsMadeAgainOnRequest)
{
    std::vector<MeshVertex*> left, right;
    for (int i = 0; i < 40; ++i) {
        left.push_back(V(-1 - i, i % 7, i % 3));
        right.push_back(V(1 + i, i % 7, i % 3));
    }
    MeshSym* sym = MeshSMValidate(mesh);
    ASSERT_NE(sym, nullptr);
    for (long k = 1;; ++k) {
        ASSERT_EQ(MeshSymSetAxisByIndex(sym, 0, 1.0f, nullptr), 1);
        bool fired = false;
        int code = 0;
        {
            FaultPoints faults(FaultKind::Alloc, k);
            code = CkptBoundary([&] { MeshSymSetAxisByIndex(sym, 0, 0.0f, nullptr); });
            fired = FaultPoints::fired();
        }
        EXPECT_EQ(sym->buildOctree, nullptr);
        EXPECT_EQ(code, fired ? ZTe_OUTOFMEMORY : ZTe_OK);
        sym = MeshSMValidate(mesh);
        ASSERT_NE(sym, nullptr);
        EXPECT_EQ(sym->offset, 0.0f);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(MeshSymVertex(sym, left[i]), right[i]) << k << " " << i;
        if (!fired) {
            EXPECT_GT(k, 1);
            break;
        }
    }
}

} // namespace
