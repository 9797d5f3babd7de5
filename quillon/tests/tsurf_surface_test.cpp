// tsurf_surface_test.cpp -- one triangle surface, filled through its
// plug-in interface: its size and vectors, the checks of the interface,
// tags, the edge list, bounds, normals, UV gradients, converted buffers and
// ray hits, and triangles whose indices leave the vertex count.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include <sollum/geomdist.h>
#include <sollum/mathvec.h>

#include "tsurf_fixture.h"

namespace {

const uint32_t kOpos = VMAP_POSITION, kNorm = VMAP_NORMAL, kUV = VMAP_TEXTURE;
const uint32_t kMatr = ZT_ID4('M', 'A', 'T', 'R'), kPart = ZT_ID4('P', 'A', 'R', 'T');

using SurfaceTest = TSurfTest;

std::vector<float> Floats(AVBuffer* b)
{
    int components = 0, count = 0;
    auto* p = static_cast<float*>(AVBGetSystemData(b, nullptr, &components, &count, nullptr));
    return p ? std::vector<float>(p, p + components * count) : std::vector<float>();
}

std::vector<int32_t> Ints(AVBuffer* b)
{
    int components = 0, count = 0;
    auto* p = static_cast<int32_t*>(AVBGetSystemData(b, nullptr, &components, &count, nullptr));
    return p ? std::vector<int32_t>(p, p + components * count) : std::vector<int32_t>();
}

TEST_F(SurfaceTest, ANewSurfaceHasOnlyItsPositions)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    int32_t v = -1, t = -1;
    EXPECT_EQ(ifc->table->GetSize(ifc, &v, &t), ZTe_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(t, 0);
    uint32_t type = 0;
    const char* name = nullptr;
    int32_t dimension = 0;
    ASSERT_EQ(ifc->table->VectorInfo(ifc, 0, &type, &name, &dimension), ZTe_OK);
    EXPECT_EQ(type, kOpos);
    EXPECT_STREQ(name, "opos");
    EXPECT_EQ(dimension, 3);
    EXPECT_EQ(TriSurfNumVectors(s), 1);
    auto* tags = static_cast<IZtStringTag*>(XObjectQuery(ifc, GUIDLookup(ZT_GUID_STRINGTAG)));
    ASSERT_MADE(Hold(tags));
    int32_t count = -1;
    tags->table->Count(tags, &count);
    EXPECT_EQ(count, 0);
    const char* text = "x";
    EXPECT_EQ(tags->table->Get(tags, kMatr, &text), ZTe_NOTFOUND);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(TriSurfGetTag(s, kMatr), nullptr);
    const BBox* box = TriSurfBound(s);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(box->min[k] == 0.0 && box->max[k] == 0.0);
}

TEST_F(SurfaceTest, TheInterfaceRefusesWhatLeavesTheSurface)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    ASSERT_TRUE(Fill(ifc, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}));
    EXPECT_EQ(ifc->table->SetSize(ifc, -1, 1), ZTe_INVALIDARG);
    EXPECT_EQ(ifc->table->SetSize(ifc, 3, -2), ZTe_INVALIDARG);
    int32_t index = 7;
    EXPECT_EQ(ifc->table->AddVector(ifc, ZT_ID4('N', 'O', 'P', 'E'), "x", &index), ZTe_INVALIDARG);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(TriSurfNumVrts(s), 3);
    EXPECT_EQ(TriSurfNumTris(s), 1);
    EXPECT_EQ(TriSurfNumVectors(s), 1);
    struct Access
    {
        int32_t vector, vertex;
    };
    for (Access a : {Access{1, 0}, Access{-1, 0}, Access{0, 3}, Access{0, -1}})
        EXPECT_EQ(ifc->table->VectorAccess(ifc, a.vector, a.vertex), nullptr) << a.vector << "," << a.vertex;
    EXPECT_NE(ifc->table->VectorAccess(ifc, 0, 2), nullptr);
    EXPECT_EQ(ifc->table->TriangleAccess(ifc, 1), nullptr);
    EXPECT_EQ(ifc->table->TriangleAccess(ifc, -1), nullptr);
    EXPECT_EQ(ifc->table->VectorInfo(ifc, 1, nullptr, nullptr, nullptr), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(ifc->table->VectorInfo(ifc, -1, nullptr, nullptr, nullptr), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(ifc->table->VectorData(ifc, 1), nullptr);
    EXPECT_NE(ifc->table->VectorData(ifc, 0), nullptr);
}

TEST_F(SurfaceTest, SetSizeKeepsEqualCountsAndRemakesWhatChanged)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    ASSERT_TRUE(Fill(ifc, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3}));
    const int32_t uv = AddValues(ifc, kUV, "uv", {0, 0, 1, 0, 0, 1, 1, 1});
    ASSERT_EQ(uv, 1);
    ASSERT_MADE(TriSurfVecGradient(s, uv));
    ASSERT_MADE(TriSurfEdgeList(s));
    const std::vector<float> positions = Floats(TriSurfVector(s, 0));
    double t = 0.0;
    const double o[3] = {0.2, 0.2, 1.0}, d[3] = {0.0, 0.0, -1.0};
    ASSERT_EQ(TriSurfHitTestByRay(s, 0, 0, o, d, nullptr, &t, nullptr, nullptr, nullptr), 1);

    ASSERT_EQ(ifc->table->SetSize(ifc, 4, 2), ZTe_OK);
    EXPECT_EQ(Floats(TriSurfVector(s, 0)), positions);
    EXPECT_EQ(Ints(TriSurfTriList(s)), (std::vector<int32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_NE(Floats(TriSurfVecGradient(s, uv)), std::vector<float>(24, 0.0f));

    // A new triangle count: new (zero) triangles, a new edge list and tree.
    ASSERT_EQ(ifc->table->SetSize(ifc, 4, 1), ZTe_OK);
    EXPECT_EQ(Ints(TriSurfTriList(s)), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(Ints(TriSurfEdgeList(s)).size(), 6u);
    EXPECT_EQ(TriSurfHitTestByRay(s, 0, 0, o, d, nullptr, &t, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Floats(TriSurfVector(s, 0)), positions);

    // A new vertex count: every vector new and zero, the gradients gone.
    int32_t* tri = ifc->table->TriangleAccess(ifc, 0);
    ASSERT_MADE(tri);
    tri[0] = 0, tri[1] = 1, tri[2] = 2;
    ASSERT_EQ(ifc->table->SetSize(ifc, 5, 1), ZTe_OK);
    EXPECT_EQ(Floats(TriSurfVector(s, 0)), std::vector<float>(15, 0.0f));
    EXPECT_EQ(Floats(TriSurfVector(s, uv)), std::vector<float>(10, 0.0f));
    EXPECT_EQ(Floats(TriSurfVecGradient(s, uv)), std::vector<float>(30, 0.0f));
}

TEST_F(SurfaceTest, TheEdgeListHoldsThreeEdgesPerTriangleInOrder)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    ASSERT_TRUE(Fill(ifc, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3}));
    AVBuffer* edges = TriSurfEdgeList(s);
    ASSERT_MADE(edges);
    EXPECT_EQ(Ints(edges), (std::vector<int32_t>{0, 1, 1, 2, 2, 0, 2, 1, 1, 3, 3, 2}));
    EXPECT_EQ(TriSurfEdgeList(s), edges);
    // Writing a triangle drops the list; the next request sees the change.
    int32_t* tri = ifc->table->TriangleAccess(ifc, 1);
    ASSERT_MADE(tri);
    tri[2] = 0;
    edges = TriSurfEdgeList(s);
    ASSERT_MADE(edges);
    EXPECT_EQ(Ints(edges)[9], 0);
}

TEST_F(SurfaceTest, ATagSetTwiceKeepsOneNodeInTheOrderOfFirstSetting)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    auto* tags = static_cast<IZtStringTag*>(XObjectQuery(ifc, GUIDLookup(ZT_GUID_STRINGTAG)));
    ASSERT_MADE(Hold(tags));
    ASSERT_EQ(tags->table->Set(tags, kMatr, "steel"), ZTe_OK);
    ASSERT_EQ(tags->table->Set(tags, kPart, "bolt"), ZTe_OK);
    ASSERT_EQ(tags->table->Set(tags, kMatr, "brass"), ZTe_OK);
    int32_t count = 0;
    tags->table->Count(tags, &count);
    EXPECT_EQ(count, 2);
    uint32_t type = 0;
    const char* text = nullptr;
    ASSERT_EQ(tags->table->ByIndex(tags, 0, &type, &text), ZTe_OK);
    EXPECT_EQ(type, kMatr);
    EXPECT_STREQ(text, "brass");
    ASSERT_EQ(tags->table->ByIndex(tags, 1, &type, &text), ZTe_OK);
    EXPECT_EQ(type, kPart);
    EXPECT_STREQ(text, "bolt");
    EXPECT_EQ(tags->table->ByIndex(tags, 2, &type, &text), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(tags->table->ByIndex(tags, -1, &type, &text), ZTe_OUTOFBOUNDS);
    ASSERT_EQ(tags->table->Get(tags, kPart, &text), ZTe_OK);
    EXPECT_STREQ(text, "bolt");
    EXPECT_STREQ(TriSurfGetTag(s, kMatr), "brass");
}

TEST_F(SurfaceTest, BoundsFollowThePositionsWritten)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    ASSERT_TRUE(Fill(ifc, {1, 2, 3, -1, 5, 0, 2, 0, 1}, {0, 1, 2}));
    const BBox* b = TriSurfBound(s);
    EXPECT_EQ(b->min[0], -1.0);
    EXPECT_EQ(b->min[1], 0.0);
    EXPECT_EQ(b->min[2], 0.0);
    EXPECT_EQ(b->max[0], 2.0);
    EXPECT_EQ(b->max[1], 5.0);
    EXPECT_EQ(b->max[2], 3.0);
    float* p = ifc->table->VectorAccess(ifc, 0, 1);
    ASSERT_MADE(p);
    p[0] = -4.0f;
    EXPECT_EQ(TriSurfBound(s)->min[0], -4.0);
}

// Two triangles over one vertex pair: the gradient of a shared vertex is
// the mean of both triangles'; a vertex no triangle uses stays zero.
TEST_F(SurfaceTest, GradientsAreTheMeanOverTheTrianglesUsingAVertex)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    const std::vector<float> p = {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 3, 1, 9, 9, 9};
    const std::vector<float> uv = {0, 0, 1, 0, 0, 1, 1, 2, 5, 5};
    ASSERT_TRUE(Fill(ifc, p, {0, 1, 2, 2, 1, 3}));
    const int32_t v = AddValues(ifc, kUV, "uv", uv);
    ASSERT_EQ(v, 1);
    float a[6], b[6];
    ASSERT_EQ(UVGradient(&p[0], &p[3], &p[6], &uv[0], &uv[2], &uv[4], a, a + 3), 1);
    ASSERT_EQ(UVGradient(&p[6], &p[3], &p[9], &uv[4], &uv[2], &uv[6], b, b + 3), 1);
    AVBuffer* g = TriSurfVecGradient(s, v);
    ASSERT_MADE(g);
    const std::vector<float> got = Floats(g);
    ASSERT_EQ(got.size(), 30u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(got[static_cast<size_t>(k)], a[k]) << k;                       // vertex 0: first only
        EXPECT_FLOAT_EQ(got[static_cast<size_t>(6 + k)], (a[k] + b[k]) / 2.0f) << k;  // shared
        EXPECT_FLOAT_EQ(got[static_cast<size_t>(18 + k)], b[k]) << k;                 // vertex 3: second only
        EXPECT_EQ(got[static_cast<size_t>(24 + k)], 0.0f) << k;                       // unused
    }
    EXPECT_EQ(TriSurfVecGradient(s, v), g);
    EXPECT_EQ(TriSurfVecGradient(s, 0), nullptr);
}

TEST_F(SurfaceTest, KindZeroIsTheBufferItselfAndKindOneOneCopyUntilTheSourceGoes)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    ASSERT_TRUE(Fill(ifc, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}));
    AVBuffer* positions = TriSurfVector(s, 0);
    EXPECT_EQ(TriSurfCastAVBType(s, positions, TRISURF_AVB_SYSTEM), positions);
    AVBuffer* copy = TriSurfCastAVBType(s, positions, TRISURF_AVB_DISPLAY);
    ASSERT_MADE(copy);
    EXPECT_NE(copy, positions);
    EXPECT_EQ(TriSurfCastAVBType(s, positions, TRISURF_AVB_DISPLAY), copy);
    EXPECT_EQ(Floats(copy), Floats(positions));
    AVBuffer* tris = TriSurfCastAVBType(s, TriSurfTriList(s), TRISURF_AVB_DISPLAY);
    ASSERT_MADE(tris);
    EXPECT_EQ(Ints(tris), (std::vector<int32_t>{0, 1, 2}));
    // A new size discards the sources together with their copies (the
    // leak check sees any copy left behind); the new ones convert afresh.
    ASSERT_EQ(ifc->table->SetSize(ifc, 2, 2), ZTe_OK);
    AVBuffer* fresh = TriSurfCastAVBType(s, TriSurfVector(s, 0), TRISURF_AVB_DISPLAY);
    ASSERT_MADE(fresh);
    EXPECT_EQ(Floats(fresh), std::vector<float>(6, 0.0f));
    // A kind without a definition gives nothing.
    EXPECT_EQ(TriSurfCastAVBType(s, TriSurfVector(s, 0), 3), nullptr);
}

// Vertex 0 joins a large triangle facing +z and a small one facing +x: the
// face normals count alike, whatever their area.
TEST_F(SurfaceTest, NormalsAreTheMeanOfUnweightedFaceNormals)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    ASSERT_TRUE(Fill(ifc,
                     {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0.1f, 0, 0, 0, 0.1f, 5, 5, 5, 1, 1, 1, 2, 2, 2, 3, 3, 3},
                     {0, 1, 2, 0, 3, 4, 6, 7, 8}));
    ASSERT_EQ(ifc->table->ComputeNormals(ifc), ZTe_OK);
    uint32_t type = 0;
    const char* name = nullptr;
    ASSERT_EQ(ifc->table->VectorInfo(ifc, 1, &type, &name, nullptr), ZTe_OK);
    EXPECT_EQ(type, kNorm);
    EXPECT_STREQ(name, "Normals");
    const float* n = ifc->table->VectorData(ifc, 1);
    ASSERT_MADE(n);
    const float h = static_cast<float>(sqrt(0.5));
    EXPECT_NEAR(n[0], h, 1e-6);
    EXPECT_NEAR(n[1], 0.0, 1e-6);
    EXPECT_NEAR(n[2], h, 1e-6);
    // Vertex 5 is used by no triangle, 6 to 8 only by a degenerate one.
    for (int v : {5, 6, 7, 8}) {
        EXPECT_EQ(n[3 * v + 0], 0.0f) << v;
        EXPECT_EQ(n[3 * v + 1], 0.0f) << v;
        EXPECT_EQ(n[3 * v + 2], 1.0f) << v;
    }
}

// 100 separate triangles facing +z whose stored normals (length 2) point
// along -z at the first vertex of the first `against` triangles.
TEST_F(SurfaceTest, StoredNormalsFlipWhenMoreThanThreeQuartersDisagree)
{
    struct Case
    {
        int against;
        bool flipped;
    };
    for (Case c : {Case{76, true}, Case{75, false}}) {
        IZtTriangleSurface* ifc = NewSurface();
        ASSERT_MADE(ifc);
        std::vector<float> p, n;
        std::vector<int32_t> t;
        for (int i = 0; i < 100; ++i) {
            const float x = static_cast<float>(2 * i);
            p.insert(p.end(), {x, 0, 0, x + 1, 0, 0, x, 1, 0});
            t.insert(t.end(), {3 * i, 3 * i + 1, 3 * i + 2});
            const float z = i < c.against ? -2.0f : 2.0f;
            n.insert(n.end(), {0, 0, z, 0, 0, 2, 0, 0, 2});
        }
        ASSERT_TRUE(Fill(ifc, p, t));
        ASSERT_EQ(AddValues(ifc, kNorm, "n", n), 1);
        ASSERT_EQ(ifc->table->ComputeNormals(ifc), ZTe_OK);
        const float* got = ifc->table->VectorData(ifc, 1);
        ASSERT_MADE(got);
        EXPECT_EQ(ifc->table->VectorData(ifc, 2), nullptr) << "no second normal vector";
        const float sign = c.flipped ? -1.0f : 1.0f;
        EXPECT_EQ(got[2], sign * -1.0f) << c.against;   // a disagreeing normal
        EXPECT_EQ(got[5], sign * 1.0f) << c.against;    // an agreeing one
        EXPECT_EQ(got[899], sign * 1.0f) << c.against;  // the last
    }
}

// A triangle at z = 0 (distance 2 along the ray from z = 2 downwards) and
// one at z = 3 (distance -1), both facing +z.
TEST_F(SurfaceTest, TheNearestHitWinsAndForwardRefusesHitsBehind)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    ASSERT_TRUE(Fill(ifc, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3, 1, 0, 3, 0, 1, 3}, {0, 1, 2, 3, 4, 5}));
    const double o[3] = {0.25, 0.5, 2.0}, d[3] = {0.0, 0.0, -1.0};
    struct Case
    {
        int cull, forward;
        int hit;
        int32_t triangle;
        double distance;
    };
    for (Case c : {Case{0, 0, 1, 1, -1.0}, Case{0, 1, 1, 0, 2.0}, Case{1, 1, 1, 0, 2.0}}) {
        int32_t tri = -1;
        double t = 0.0, u = 0.0, v = 0.0, n[3] = {0, 0, 0};
        ASSERT_EQ(TriSurfHitTestByRay(s, c.cull, c.forward, o, d, &tri, &t, &u, &v, n), c.hit);
        EXPECT_EQ(tri, c.triangle);
        EXPECT_DOUBLE_EQ(t, c.distance);
        EXPECT_DOUBLE_EQ(u, 0.25);
        EXPECT_DOUBLE_EQ(v, 0.5);
        EXPECT_DOUBLE_EQ(n[2], 1.0);
    }
    // From below, culling: both faces point away.
    const double below[3] = {0.25, 0.5, -2.0}, up[3] = {0.0, 0.0, 1.0};
    EXPECT_EQ(TriSurfHitTestByRay(s, 1, 0, below, up, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(TriSurfHitTestByRay(s, 0, 0, below, up, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    // A moved vertex is seen by the next test (the tree is rebuilt).
    float* p = ifc->table->VectorAccess(ifc, 0, 0);
    ASSERT_MADE(p);
    p[0] = 5.0f;
    int32_t tri = -1;
    ASSERT_EQ(TriSurfHitTestByRay(s, 0, 1, o, d, &tri, nullptr, nullptr, nullptr, nullptr), 0);
    // A surface without triangles misses.
    TriSurf* empty = TriGroupAddSurf(group);
    ASSERT_MADE(empty);
    EXPECT_EQ(TriSurfHitTestByRay(empty, 0, 0, o, d, &tri, nullptr, nullptr, nullptr, nullptr), 0);
}

// Triangle 1 names vertex 7 of a surface of 4: every reader leaves it out
// (the sanitizers see any read past the vectors).
TEST_F(SurfaceTest, ReadersSkipTrianglesWhoseIndicesLeaveTheVertexCount)
{
    TriSurf* s = nullptr;
    IZtTriangleSurface* ifc = NewSurface(&s);
    ASSERT_MADE(ifc);
    ASSERT_TRUE(Fill(ifc, {0, 0, 0, 1, 0, 0, 0, 1, 0, 3, 3, 3}, {0, 1, 2, 1, 3, 7, -1, 0, 1}));
    ASSERT_EQ(AddValues(ifc, kUV, "uv", {0, 0, 1, 0, 0, 1, 1, 1}), 1);
    ASSERT_EQ(ifc->table->ComputeNormals(ifc), ZTe_OK);
    const float* n = ifc->table->VectorData(ifc, 2);
    ASSERT_MADE(n);
    EXPECT_EQ(n[11], 1.0f) << "vertex 3 is used by no valid triangle";
    const std::vector<float> g = Floats(TriSurfVecGradient(s, 1));
    ASSERT_EQ(g.size(), 24u);
    EXPECT_EQ(std::vector<float>(g.begin() + 18, g.end()), std::vector<float>(6, 0.0f));
    const double o[3] = {2.0, 2.0, 5.0}, d[3] = {-0.2, -0.2, -1.0};
    EXPECT_EQ(TriSurfHitTestByRay(s, 0, 0, o, d, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    struct Count
    {
        static int Triangle(void* data, TriSurf*, int32_t, const float*, const float*, const float*)
        {
            ++*static_cast<int*>(data);
            return 0;
        }
    };
    int visited = 0;
    EXPECT_EQ(TriGroupEnumerate(group, nullptr, Count::Triangle, &visited), 0);
    EXPECT_EQ(visited, 1);
}

} // namespace
