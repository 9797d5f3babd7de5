// imesh_tess_test.cpp -- tessellation of mesh item elements into a
// triangle soup: the vertex vector (positions, normals, velocity, strand
// tangents and lengths), the subdivision level chosen from the scale, and
// vertex descriptions that ask for too many features or too wide vectors.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <ztcom.h>
#include <zttableau.h>

#include <sollum/xcom.h>

#include <quillon/ptch.h>

#include "imesh_fixture.h"
#include "../src/imesh_internal.h"

namespace {

// --- A vertex description and a soup of the test's own ---

struct Feature
{
    uint32_t type;
    std::string name;
    uint32_t offset;
};

struct FakeVertex
{
    const IZtTableauVertexTable* table;
    std::vector<Feature> features;
};

int32_t NoRefs(void*)
{
    return 1;
}

uint32_t VertexCount(void* self)
{
    return static_cast<uint32_t>(static_cast<FakeVertex*>(self)->features.size());
}

ZTresult VertexByIndex(void* self, uint32_t index, uint32_t* type, const char** name, uint32_t* offset)
{
    auto* v = static_cast<FakeVertex*>(self);
    if (index >= v->features.size())
        return ZTe_OUTOFBOUNDS;
    *type = v->features[index].type;
    *name = v->features[index].name.c_str();
    *offset = v->features[index].offset;
    return ZTe_OK;
}

const IZtTableauVertexTable kVertexTable = {nullptr, NoRefs, NoRefs, nullptr, nullptr, nullptr, VertexCount,
                                            VertexByIndex};

constexpr uint32_t kVrt = ZT_TABLEAU_VERTEX_FEATURE;

FakeVertex Description(std::vector<Feature> extra = {})
{
    FakeVertex v{&kVertexTable, {{kVrt, "pos", 0}, {kVrt, "opos", 3}, {kVrt, "norm", 6}, {kVrt, "vel", 9}}};
    v.features.insert(v.features.end(), extra.begin(), extra.end());
    return v;
}

extern const IZtTriangleSoupTable kSoupTable;

struct FakeSoup
{
    const IZtTriangleSoupTable* table = &kSoupTable;
    std::vector<std::vector<float>> vertices;
    std::vector<uint32_t> triangles;
    int segments = 0;
    int connects = 0;
};

ZTresult SoupBox(void*, const float*)
{
    return 1;
}

ZTresult SoupSegment(void* self, uint32_t, uint32_t)
{
    static_cast<FakeSoup*>(self)->segments++;
    return ZTe_OK;
}

ZTresult SoupVertex(void* self, const float* vector, uint32_t* index)
{
    auto* soup = static_cast<FakeSoup*>(self);
    *index = static_cast<uint32_t>(soup->vertices.size());
    soup->vertices.emplace_back(vector, vector + 16);
    return ZTe_OK;
}

ZTresult SoupTriangle(void* self, uint32_t a, uint32_t b, uint32_t c)
{
    auto* soup = static_cast<FakeSoup*>(self);
    soup->triangles.insert(soup->triangles.end(), {a, b, c});
    return ZTe_OK;
}

ZTresult SoupConnect(void* self, uint32_t)
{
    static_cast<FakeSoup*>(self)->connects++;
    return ZTe_OK;
}

extern const IZtTriangleSoupTable kSoupTable;
const IZtTriangleSoupTable kSoupTable = {nullptr,     NoRefs,    NoRefs,       SoupBox,
                                         SoupSegment, SoupVertex, SoupTriangle, SoupConnect};

// --- Elements over a mesh ---

class TessTest : public IMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IMeshTest::SetUp());
        mesh = MeshCreate();
        ASSERT_NE(mesh, nullptr);
    }
    void TearDown() override
    {
        if (element)
            XObjectRelease(element);
        MeshDestroy(mesh);
        IMeshTest::TearDown();
    }

    // An element over every polygon of the mesh.
    IMeshElement* Element(bool strands)
    {
        element = IMeshElementCreate(nullptr, nullptr, mesh, nullptr, strands);
        IMeshElement* e = IMeshElementOf(element);
        if (e)
            for (int i = 0; i < MeshNumPols(mesh); ++i)
                e->polygons.push_back(MeshPolByIndex(mesh, static_cast<uint32_t>(i)));
        return e;
    }

    // Samples with the description (kept until the test ends: elements
    // hold theirs).
    ZTresult Sample(const FakeVertex& description, FakeSoup& soup, float scale)
    {
        kept.push_back(std::make_unique<FakeVertex>(description));
        const auto* t = *static_cast<const IZtTableauSurfaceTable* const*>(element);
        EXPECT_EQ(t->SetVertexLayout(element, kept.back().get()), ZTe_OK);
        const float box[6] = {-100, -100, -100, 100, 100, 100};
        return t->SampleElement(element, box, scale, &soup);
    }

    Mesh* mesh = nullptr;
    void* element = nullptr;
    std::vector<std::unique_ptr<FakeVertex>> kept;
};

TEST_F(TessTest, SurfacesWithoutDeformersSendPositionsNormalsAndNoVelocity)
{
    MeshVertex* v[5] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1),
                        Vertex(mesh, 2, 0)};
    for (MeshVertex* vertex : v)
        ASSERT_NE(vertex, nullptr);
    ASSERT_MADE(AddFace(mesh, {v[0], v[1], v[2], v[3]}));
    ASSERT_MADE(AddFace(mesh, {v[1], v[4], v[2]}));
    ASSERT_NE(Element(false), nullptr);
    FakeVertex vertex = Description();
    FakeSoup soup;
    ASSERT_EQ(Sample(vertex, soup, -1.0f), ZTe_OK);
    EXPECT_EQ(soup.segments, 1);
    ASSERT_EQ(soup.vertices.size(), 7u);
    ASSERT_EQ(soup.triangles.size(), 9u);
    for (uint32_t index : soup.triangles)
        EXPECT_LT(index, 7u);
    for (const std::vector<float>& f : soup.vertices) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(f[k], f[3 + k]);   // "pos" is "opos"
            EXPECT_EQ(f[9 + k], 0.0f);   // no velocity
        }
        EXPECT_NEAR(fabs(f[8]), 1.0, 1e-6); // the unit normal of the plane
    }
}

TEST_F(TessTest, StrandsSendLengthsAndTangentsAlongTheCurve)
{
    std::vector<MeshVertex*> v;
    for (int i = 0; i < 5; ++i)
        ASSERT_MADE(v.emplace_back(Vertex(mesh, i, 0.5 * i)));
    ASSERT_MADE(MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_CURVE), 5, v.data(), 0));
    IMeshElement* e = Element(true);
    ASSERT_NE(e, nullptr);
    e->proxy->radius = 0.25f;
    FakeVertex vertex = Description({{kVrt, "rad", 12}, {kVrt, "plen", 13}});
    FakeSoup soup;
    ASSERT_EQ(Sample(vertex, soup, -1.0f), ZTe_OK);
    // The curve is sampled along its spline, span by span.
    const size_t n = soup.vertices.size();
    ASSERT_GE(n, 5u);
    EXPECT_EQ(soup.connects, 2);
    for (size_t j = 0; j < n; ++j) {
        const std::vector<float>& f = soup.vertices[j];
        EXPECT_FLOAT_EQ(f[12], 0.25f);
        const double length = sqrt(f[6] * f[6] + f[7] * f[7] + f[8] * f[8]);
        EXPECT_NEAR(length, j == 0 || j == n - 1 ? 0.0 : 1.0, 1e-5) << j;
    }
    for (size_t j = 0; j < n; ++j) // j / n, and 1 at the tip
        EXPECT_FLOAT_EQ(soup.vertices[j][13], j == n - 1 ? 1.0f : static_cast<float>(j) / static_cast<float>(n));
    ASSERT_FALSE(soup.triangles.empty());
    for (size_t k = 0; k + 2 < soup.triangles.size(); k += 3) // segments as (a, b, a)
        EXPECT_EQ(soup.triangles[k], soup.triangles[k + 2]);
}

// 24 entries fit; the 25th feature fails. An entry reaching past the
// 128-float vector fails before anything is sent.
TEST_F(TessTest, DescriptionsAskingForTooMuchFail)
{
    ASSERT_NO_FATAL_FAILURE(Fill(mesh, 3));
    std::vector<Feature> many;
    for (int i = 0; i < 25; ++i) {
        const std::string name = "w" + std::to_string(i);
        ASSERT_NE(VMapFindPublic(mesh, VMAP_WEIGHT, name.c_str(), 1), nullptr);
        many.push_back({VMAP_WEIGHT, name, static_cast<uint32_t>(12 + i)});
    }
    struct Case
    {
        const char* what;
        std::vector<Feature> features;
        ZTresult code;
    };
    const Case cases[] = {
        {"21 maps", std::vector<Feature>(many.begin(), many.begin() + 21), ZTe_OK},
        {"25 maps", many, ZT_RESULT(0x85200015)},
        {"past 128", {{VMAP_WEIGHT, "w0", 128}}, ZT_RESULT(0x85200016)},
        {"rad past 128", {{kVrt, "rad", 130}}, ZT_RESULT(0x85200016)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (element)
            XObjectRelease(element);
        ASSERT_NE(Element(false), nullptr);
        FakeVertex vertex = Description(c.features);
        FakeSoup soup;
        EXPECT_EQ(Sample(vertex, soup, -1.0f), c.code);
        EXPECT_EQ(soup.vertices.empty(), c.code != ZTe_OK);
    }
}

// A cube of subdivision polygons 4 units wide: the level follows the scale.
TEST_F(TessTest, TheSubdivisionLevelFollowsTheScale)
{
    MeshVertex* v[8];
    for (int i = 0; i < 8; ++i)
        ASSERT_MADE(v[i] = Vertex(mesh, (i & 1) ? 2 : -2, (i & 2) ? 2 : -2, (i & 4) ? 2 : -2));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        MeshVertex* q[4] = {v[f[0]], v[f[1]], v[f[2]], v[f[3]]};
        ASSERT_MADE(MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_SUBDIV), 4, q, 0));
    }
    ASSERT_NE(Element(false), nullptr);
    const int own = SUBDGetLevel(mesh);
    struct Case
    {
        float scale;
        int level;
    };
    for (const Case& c : {Case{0.5f, 4}, Case{0.1f, 8}, Case{10.0f, 1}, Case{-1.0f, own}}) {
        SCOPED_TRACE(c.scale);
        FakeVertex vertex = Description();
        FakeSoup soup;
        ASSERT_EQ(Sample(vertex, soup, c.scale), ZTe_OK);
        // Each quad is four corner quads of level x level cells, two triangles each.
        EXPECT_EQ(soup.triangles.size() / 3, static_cast<size_t>(6 * 4 * c.level * c.level * 2));
    }
}

} // namespace
