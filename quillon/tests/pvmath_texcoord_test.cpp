// Texture coordinates, tangents and displacement of display bins: maps by
// exact name, projection, kept and rebuilt coordinates, tangent averages,
// and the displaced positions and normals.
#include <math.h>

#include <map>
#include <vector>

#include <quillon/meshvmap.h>
#include <quillon/pvmathsample.h>
#include <quillon/pvmathvb.h>

#include "../src/pvmath_internal.h"
#include "pvmath_fixture.h"

namespace {

// The shading bin's state kept by these tests' hooks.
struct BinState
{
    std::map<void*, int> valid;
    int displaced = 0;
};
BinState g_bins;

int IsDisplaced(void*)
{
    return g_bins.displaced;
}
void TCData(void* key, uint32_t* word, int* valid)
{
    *word = 0;
    auto it = g_bins.valid.find(key);
    *valid = it == g_bins.valid.end() ? 0 : it->second;
}
void SetTCData(void* key, uint32_t)
{
    g_bins.valid[key] = 1;
}
const MeshBinDisplayHooks kHooks = {IsDisplaced, nullptr, TCData, SetTCData};

int g_transforms;
int g_projections;
std::vector<std::array<float, 9>> g_projected; // position, normal, polygon normal

void Transform(uint32_t, float* uv)
{
    ++g_transforms;
    uv[0] += 10.0f;
}

void Project(uint32_t, const float* p, const float* n, const float* pn, float* uv, uint32_t)
{
    ++g_projections;
    g_projected.push_back({p[0], p[1], p[2], n[0], n[1], n[2], pn[0], pn[1], pn[2]});
    uv[0] = p[0];
    uv[1] = p[1];
}

class TexTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DisplayTest::SetUp());
        g_bins = BinState{};
        g_transforms = g_projections = 0;
        g_projected.clear();
        previous = MeshSetBinDisplayHooks(&kHooks);
        MeshVBSetUVFunc(Project, Transform);
        uv = VMapFindPublic(mesh, VMAP_TEXTURE, "UV", 1);
        uv2 = VMapFindPublic(mesh, VMAP_TEXTURE, "UV2", 1);
        Client(0, 1);
    }
    void TearDown() override
    {
        MeshSetBinDisplayHooks(previous);
        MeshVBSetUVFunc(nullptr, nullptr);
        MeshVBSetDispFunc(nullptr);
        GLSetDisplacement(1);
        DisplayTest::TearDown();
    }
    // A quad of its own vertices at (x, y) with UV (x, y) * scale in "UV"
    // and (x + 5, y) in "UV2".
    MeshPolygon* Quad(double x, double y, float scale = 1.0f, double z = 0.0)
    {
        std::vector<MeshVertex*> v;
        const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            v.push_back(Vertex(mesh, x + c[0], y + c[1], z * c[0]));
            const float a[2] = {static_cast<float>(x + c[0]) * scale, static_cast<float>(y + c[1]) * scale};
            const float b[2] = {static_cast<float>(x + c[0] + 5), static_cast<float>(y + c[1])};
            VMapSet(uv, v.back(), a);
            VMapSet(uv2, v.back(), b);
        }
        return AddFace(mesh, v);
    }
    MeshOTBin* Build()
    {
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        ot = MeshVBValidate(mesh);
        return OnlyBin(ot);
    }
    AVBuffer* Tex(MeshOTBin* bin, const char* name, uint32_t flags = 0, AVBuffer*** frame = nullptr,
                  float* lengths = nullptr)
    {
        return MeshVBValidateTexInfo(ot, bin->key, 7, frame, lengths, 9, flags, 3, name, 0, 0);
    }
    static AVBuffer* Main(MeshOTBin* bin, int kind)
    {
        for (uint32_t i = 0; i < bin->mainCount; ++i)
            if (bin->mainDesc[i].kind == kind && bin->mainDesc[i].pass == 0)
                return bin->mainDesc[i].buffer;
        return nullptr;
    }
    MeshOTEntry* Entry(MeshPolygon* p)
    {
        MeshOTEntry* found = nullptr;
        PVMathWalkEntries(OnlyBin(ot), [&](MeshOTEntry* e) {
            if (e->polygon == p)
                found = e;
        });
        return found;
    }

    const MeshBinDisplayHooks* previous = nullptr;
    VMap* uv = nullptr;
    VMap* uv2 = nullptr;
    MeshOT* ot = nullptr;
};

TEST_F(TexTest, CoordinatesComeFromTheMapOfExactlyThatName)
{
    MeshPolygon* q = Quad(0, 0);
    MeshOTBin* bin = Build();
    AVBuffer* second = Tex(bin, "UV2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_transforms, 4);
    MeshOTEntry* e = Entry(q);
    std::vector<float> t = BufferData(second);
    ASSERT_EQ(t.size(), 8u);
    for (int k = 0; k < 4; ++k) {
        double p[3];
        MeshVertexPos(mesh, q->vertexList[k], p);
        EXPECT_EQ(t[2 * (e->vertexStart + k)], static_cast<float>(p[0] + 15.0));
    }
    // "UV" is a part of "UV2" but another map: rebuilt from "UV".
    AVBuffer* first = Tex(bin, "UV");
    EXPECT_EQ(g_transforms, 8);
    t = BufferData(first);
    for (int k = 0; k < 4; ++k) {
        double p[3];
        MeshVertexPos(mesh, q->vertexList[k], p);
        EXPECT_EQ(t[2 * (e->vertexStart + k)], static_cast<float>(p[0] + 10.0));
        EXPECT_EQ(t[2 * (e->vertexStart + k) + 1], static_cast<float>(p[1]));
    }
    EXPECT_EQ(g_projections, 0);
    EXPECT_EQ(
        MeshVBValidateTexInfo(ot, reinterpret_cast<void*>(0x5), 0, nullptr, nullptr, 0, 0, 0, "UV", 0, 0),
        nullptr);
}

TEST_F(TexTest, WithoutTheMapEachDisplayVertexIsProjected)
{
    MeshPolygon* q = Quad(0, 0, 1.0f, 1.0);
    MeshVertex* ends[2] = {q->vertexList[0], q->vertexList[2]};
    MeshNewPolygon(mesh, Curve(), 2, ends, 0);
    AddFace(mesh, {q->vertexList[1], q->vertexList[3]});
    MeshOTBin* bin = Build();
    AVBuffer* t = Tex(bin, "Missing");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(g_projections, 4); // the curve and the two-vertex face get none
    EXPECT_EQ(g_transforms, 0);
    // The polygon normal: (second - first) x (last - first), normalised.
    const float s = static_cast<float>(1.0 / sqrt(2.0));
    for (const auto& call : g_projected) {
        EXPECT_NEAR(call[6], -s, 1e-6);
        EXPECT_NEAR(call[7], 0.0f, 1e-6);
        EXPECT_NEAR(call[8], s, 1e-6);
    }
    MeshOTEntry* e = Entry(q);
    const std::vector<float> c = BufferData(t);
    const std::vector<float> p = BufferData(Main(bin, POLYVB_POSITIONS));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c[2 * (e->vertexStart + k)], p[3 * (e->vertexStart + k)]);
        EXPECT_EQ(c[2 * (e->vertexStart + k) + 1], p[3 * (e->vertexStart + k) + 1]);
    }
}

TEST_F(TexTest, KeptRebuiltRefreshedAndDropped)
{
    MeshPolygon* q = Quad(0, 0);
    MeshOTBin* bin = Build();
    AVBuffer* t = Tex(bin, "UV");
    EXPECT_EQ(g_transforms, 4);
    EXPECT_EQ(Tex(bin, "UV"), t); // kept: nothing transformed again
    EXPECT_EQ(g_transforms, 4);
    g_bins.valid[bin->key] = 0; // the shading bin says its coordinates are stale
    Tex(bin, "UV");
    EXPECT_EQ(g_transforms, 8);

    // An interactive UV edit rewrites the marked polygon's coordinates in place.
    t = bin->texCoords;
    const float moved[2] = {0.25f, 0.75f};
    VMapSet(uv, q->vertexList[2], moved);
    MeshMarkPolygon(q, MESH_MARK_DELTA);
    MeshChangeEvent(mesh, MESH_CHANGE_DELTA | 0x200);
    MeshVBValidate(mesh);
    ASSERT_EQ(bin->texCoords, t);
    MeshOTEntry* e = Entry(q);
    const std::vector<float> c = BufferData(t);
    bool found = false;
    for (int k = 0; k < 4; ++k)
        found = found || (c[2 * (e->vertexStart + k)] == 0.25f && c[2 * (e->vertexStart + k) + 1] == 0.75f);
    EXPECT_TRUE(found);
    MeshMarkPolygon(q, MESH_MARK_DELTA << 16);

    // A position change drops them.
    MeshVertexSet(mesh, q->vertexList[0], std::array<double, 3>{0, 0, 0.5}.data());
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    MeshVBValidate(mesh);
    EXPECT_EQ(bin->texCoords, nullptr);
}

TEST_F(TexTest, TangentAveragesLeaveOutOutliersAndZeros)
{
    MeshPolygon* stretched = Quad(4, 0, 0.01f); // |dP/du| = 100
    MeshPolygon* flat = Quad(6, 0, 0.0f);       // no UV extent: zero derivatives
    Quad(2, 0);
    MeshPolygon* normal = Quad(0, 0);
    MeshOTBin* bin = Build();
    // The outlier only counts when it comes first; these tests want it later.
    MeshPolygon* first = nullptr;
    PVMathWalkEntries(bin, [&](MeshOTEntry* e) {
        if (!first)
            first = e->polygon;
    });
    ASSERT_NE(first, stretched);
    ASSERT_NE(first, flat);

    AVBuffer** frame = nullptr;
    AVBuffer** untouched = reinterpret_cast<AVBuffer**>(0x1);
    float lengths[2] = {};
    Tex(bin, "UV", 0x2, &untouched, lengths); // bit 0 clear: no frame handed out
    EXPECT_EQ(untouched, reinterpret_cast<AVBuffer**>(0x1));
    EXPECT_FLOAT_EQ(lengths[0], 1.0f);
    EXPECT_FLOAT_EQ(lengths[1], 1.0f);
    g_bins.valid[bin->key] = 0;
    Tex(bin, "UV", 0x3, &frame, lengths);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame[2], bin->shadingNormals);
    EXPECT_FLOAT_EQ(lengths[0], 1.0f);
    const std::vector<float> tu = BufferData(frame[0]);
    const std::vector<float> tv = BufferData(frame[1]);
    for (MeshPolygon* p : {normal, stretched}) {
        MeshOTEntry* e = Entry(p);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(tu[3 * (e->vertexStart + k)], 1.0f, 1e-5);
            EXPECT_NEAR(tv[3 * (e->vertexStart + k) + 1], 1.0f, 1e-5);
        }
    }
    MeshOTEntry* e = Entry(flat);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(tu[3 * e->vertexStart + k], 0.0f);
}

// --- Displacement ---

int g_dispCalls;
double g_query;
float g_lift;
float g_moved[3];

int Lift(uint32_t value, MeshDispSample* s, uint32_t flags)
{
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(flags & 0x2, 0x2u);
    if (s->mode == 1) {
        s->maxDisplacement = g_query;
        return 0;
    }
    ++g_dispCalls;
    EXPECT_EQ(s->reserved[0], 0);
    if (g_lift == 0.0f)
        return 0;
    g_moved[0] = s->position[0];
    g_moved[1] = s->position[1];
    g_moved[2] = s->position[2] + g_lift;
    s->position = g_moved;
    return 1;
}

class DispTest : public TexTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TexTest::SetUp());
        g_bins.displaced = 1;
        g_dispCalls = 0;
        g_query = 0.0;
        g_lift = 0.0f;
        MeshVBSetDispFunc(Lift);
    }
};

TEST_F(DispTest, NothingDisplacedKeepsTheBuildAndARefreshRecomputesNormals)
{
    Grid(2);
    MeshOTBin* bin = Build();
    const std::vector<float> positions = BufferData(Main(bin, POLYVB_POSITIONS));
    const std::vector<float> normals = BufferData(Main(bin, POLYVB_NORMALS));
    ASSERT_NE(bin->basePositions, nullptr);
    // UVs make the bin's map present.
    for (uint32_t i = 0; i < 9; ++i) {
        const float value[2] = {static_cast<float>(i % 3), static_cast<float>(i / 3)};
        VMapSet(uv, MeshVrtByIndex(mesh, i), value);
    }
    Tex(bin, "UV", 0x2);
    EXPECT_EQ(g_dispCalls, bin->vertexCount);
    EXPECT_EQ(BufferData(Main(bin, POLYVB_POSITIONS)), positions);
    EXPECT_EQ(BufferData(Main(bin, POLYVB_NORMALS)), normals);

    MeshVBDisplaceBin(ot, bin->key, 1);
    EXPECT_EQ(BufferData(Main(bin, POLYVB_POSITIONS)), BufferData(bin->basePositions));
    const std::vector<float> base = BufferData(bin->baseNormals);
    const std::vector<uint32_t> triangles = BufferData<uint32_t>(Main(bin, POLYVB_TRIANGLES));
    const std::vector<float> got = BufferData(Main(bin, POLYVB_NORMALS));
    PVMathWalkEntries(bin, [&](MeshOTEntry* e) {
        std::vector<float> sum(base.begin() + 3 * e->vertexStart, base.begin() + 3 * (e->vertexStart + 4));
        for (int t = 0; t < e->indexCount; ++t) {
            const uint32_t* c = &triangles[3 * static_cast<size_t>(e->indexStart + t)];
            const float* p0 = &positions[3 * c[0]];
            const float* p1 = &positions[3 * c[1]];
            const float* p2 = &positions[3 * c[2]];
            const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const float f[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                a[0] * b[1] - a[1] * b[0]};
            for (int k = 0; k < 3; ++k)
                for (int x = 0; x < 3; ++x)
                    sum[3 * (c[k] - static_cast<uint32_t>(e->vertexStart)) + static_cast<uint32_t>(x)] +=
                        f[x];
        }
        for (int k = 0; k < 4; ++k) {
            const float* s = &sum[3 * static_cast<size_t>(k)];
            const float l = sqrtf(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            for (int x = 0; x < 3; ++x)
                EXPECT_NEAR(got[3 * static_cast<size_t>(e->vertexStart + k) + static_cast<size_t>(x)],
                            s[x] / l, 1e-5);
        }
    });
}

TEST_F(DispTest, AConstantLiftKeepsAFlatQuadFlatAndGrowsItsBox)
{
    MeshPolygon* q = Quad(0, 0);
    MeshOTBin* bin = Build();
    g_lift = 2.0f;
    g_query = 0.5;
    Tex(bin, "UV", 0x2);
    const std::vector<float> p = BufferData(Main(bin, POLYVB_POSITIONS));
    const std::vector<float> n = BufferData(Main(bin, POLYVB_NORMALS));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p[3 * static_cast<size_t>(k) + 2], 2.0f);
        EXPECT_NEAR(n[3 * static_cast<size_t>(k) + 2], 1.0f, 1e-6);
    }
    const float* box = MeshBBGet(ot, q);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box[5], 2.0f);
    EXPECT_EQ(box[2], 0.0f);
    EXPECT_DOUBLE_EQ(MeshVBGetMaxDisp(ot), 0.5);
    // A refresh keeps the larger of the query and the stored value.
    g_query = 0.25;
    MeshVBDisplaceBin(ot, bin->key, 1);
    EXPECT_DOUBLE_EQ(MeshVBGetMaxDisp(ot), 0.5);
    g_query = 0.75;
    MeshVBDisplaceBin(ot, bin->key, 1);
    EXPECT_DOUBLE_EQ(MeshVBGetMaxDisp(ot), 0.75);
}

TEST_F(DispTest, WithTheSwitchOffNothingIsDisplaced)
{
    GLSetDisplacement(0);
    Quad(0, 0);
    MeshOTBin* bin = Build();
    g_lift = 2.0f;
    Tex(bin, "UV", 0x2);
    for (size_t k = 2; k < 12; k += 3)
        EXPECT_EQ(BufferData(Main(bin, POLYVB_POSITIONS))[k], 0.0f);
    EXPECT_EQ(g_dispCalls, 0);
}

} // namespace
