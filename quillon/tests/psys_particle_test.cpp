// psys_particle_test.cpp -- the particle module's start and the particle
// sources: mesh items (vertex and polygon particles with their matrix
// fallbacks and seeded ids), instances, items without particles, and the
// "mesh.particles" object's own methods.
#include <math.h>

#include <ztscene.h>

#include <sollum/scan.h>

#include <quillon/itemtype.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmathpoly.h>
#include <quillon/tblx.h>
#include <quillon/tsurf.h>

#include "psys_fixture.h"

namespace {

using psys_fixture::Particle;

constexpr uint32_t kXFRM = 0x5846524du;

// m applied to the column vector v.
void Apply(const double* m, const double* v, double* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r * 3] * v[0] + m[r * 3 + 1] * v[1] + m[r * 3 + 2] * v[2];
}

void ExpectVector(const double* got, const double* want)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6) << "component " << i;
}

std::vector<float> Draws(int32_t seed, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back(NextRandom(&seed));
    return out;
}

TEST_F(PSysTest, StartDeclaresTheReplicatorTheGraphTheMapTypeAndTheSources)
{
    ASSERT_EQ(PSysStartup(), 1); // counted: a second start only counts
    PSysShutdown();
    const int32_t type = ReplicatorItemType();
    ASSERT_GT(type, 0);
    EXPECT_EQ(CineLookupType("replicator"), type);
    EXPECT_TRUE(CineTypeIsMask(type));
    CineItem* replicator = Make(type);
    ASSERT_MADE(replicator);
    EXPECT_TRUE(CineItemTestType(replicator, ILOC_TYPE_LOCATOR));
    EXPECT_EQ(CineItemLookupChannel(replicator, "seed"), 23);
    EXPECT_EQ(SetupInt(replicator, CineItemLookupChannel(replicator, "seed")), 401);
    EXPECT_EQ(SetupInt(replicator, CineItemLookupChannel(replicator, "source")), 1);
    EXPECT_EQ(Setup(replicator, CineItemLookupChannel(replicator, "dispDensity")), 1.0);
    EXPECT_GT(CineItemLookupChannel(replicator, "timeRange"), CineItemLookupChannel(replicator, "hierarchy"));
    EXPECT_NE(CinemaGraphLookup(scene, PSYS_GRAPH_PARTICLE), nullptr);
    EXPECT_EQ(VMapTypeByName("transform"), kXFRM);
    EXPECT_EQ(VMapTypeDimension(kXFRM), 9);
    EXPECT_EQ(VMapTypeFlags(kXFRM), 8u);
    EXPECT_TRUE(ReplicatorTestParticle(IMESH_TYPE_MESH));
    EXPECT_TRUE(ReplicatorTestParticle(IMESH_TYPE_INSTANCE));
    EXPECT_FALSE(ReplicatorTestParticle(type));
    EXPECT_FALSE(ReplicatorTestParticle(ILOC_TYPE_CAMERA));
}

// Vertex 0 has an explicit matrix, 1 a normal of length 2, 2 only the
// normal of its face, 3 nothing at all.
TEST_F(PSysTest, VertexParticlesTakeTheMatrixThenTheNormalMapThenTheVirtualNormal)
{
    CineItem* item = Make(IMESH_TYPE_MESH);
    ASSERT_MADE(item);
    Mesh* mesh = Stored(item);
    ASSERT_MADE(mesh);
    MeshVertex* v[6];
    const double at[6][3] = {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}, {7, 8, 9}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 6; ++i)
        ASSERT_MADE(v[i] = Vertex(mesh, at[i][0], at[i][1], at[i][2]));
    ASSERT_MADE(Face(mesh, {v[2], v[4], v[5]}));
    VMap* xfrm = VMapFindPublic(mesh, kXFRM, "xf", 1);
    VMap* norm = VMapFindPublic(mesh, VMAP_NORMAL, "n", 1);
    ASSERT_MADE(xfrm);
    ASSERT_MADE(norm);
    const float columns[9] = {2, 0, 0, 1, 3, 0, 0, 0, 4}; // unnormalised, column by column
    VMapSet(xfrm, v[0], columns);
    const float normal[3] = {2, 0, 0};
    VMapSet(norm, v[1], normal);

    const std::vector<Particle> got = Sample(item, 0, 137);
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(got[i].position[k], static_cast<float>(at[i][k])) << "vertex " << i;
    const double m0[9] = {2, 1, 0, 0, 3, 0, 0, 0, 4};
    for (int k = 0; k < 9; ++k)
        EXPECT_DOUBLE_EQ(got[0].matrix[k], m0[k]);
    const double up[3] = {0, 1, 0};
    double out[3];
    Apply(got[1].matrix, up, out);
    const double twoX[3] = {2, 0, 0};
    ExpectVector(out, twoX); // the up axis turns onto the normal, scaled by its length
    double faceNormal[3];
    ASSERT_TRUE(PolygonAverageNormal(MeshPolByIndex(mesh, 0), faceNormal, mesh));
    Apply(got[2].matrix, up, out);
    ExpectVector(out, faceNormal);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_DOUBLE_EQ(got[3].matrix[k], identity[k]);
    const std::vector<float> ids = Draws(137, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i].id, ids[i]);
    const std::vector<Particle> seeded = Sample(item, 0, 5);
    ASSERT_EQ(seeded.size(), 6u);
    EXPECT_EQ(seeded[0].id, Draws(5, 1)[0]);
}

// The quad's first edge gives the frame (the up axis turns onto the normal,
// the x axis onto minus the first edge). A polygon whose first two vertices
// coincide has no first-corner normal, hence no average normal: no particle.
TEST_F(PSysTest, PolygonParticlesSitAtCentroidsInThePolygonFrame)
{
    CineItem* item = Make(IMESH_TYPE_MESH);
    ASSERT_MADE(item);
    Mesh* mesh = Stored(item);
    ASSERT_MADE(mesh);
    MeshVertex* q[4];
    const double quad[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    for (int i = 0; i < 4; ++i)
        ASSERT_MADE(q[i] = Vertex(mesh, quad[i][0], quad[i][1], quad[i][2]));
    ASSERT_MADE(Face(mesh, {q[0], q[1], q[2], q[3]}));
    MeshVertex* d[4];
    const double degenerate[4][3] = {{5, 0, 0}, {5, 0, 0}, {6, 0, 1}, {5, 0, 1}};
    for (int i = 0; i < 4; ++i)
        ASSERT_MADE(d[i] = Vertex(mesh, degenerate[i][0], degenerate[i][1], degenerate[i][2]));
    ASSERT_MADE(Face(mesh, {d[0], d[1], d[2], d[3]}));

    const std::vector<Particle> got = Sample(item, 1, 137);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FLOAT_EQ(got[0].position[0], 1.0f);
    EXPECT_FLOAT_EQ(got[0].position[2], 1.0f);
    const double up[3] = {0, 1, 0};
    const double x[3] = {1, 0, 0};
    double n[3], out[3];
    ASSERT_TRUE(PolygonAverageNormal(MeshPolByIndex(mesh, 0), n, mesh));
    Apply(got[0].matrix, up, out);
    ExpectVector(out, n);
    Apply(got[0].matrix, x, out);
    const double minusE[3] = {-1, 0, 0};
    ExpectVector(out, minusE);
    EXPECT_FALSE(PolygonAverageNormal(MeshPolByIndex(mesh, 1), n, mesh));
}

TEST_F(PSysTest, InstancesForwardToTheirSourceAndOtherItemsGiveNothing)
{
    CineItem* item = Make(IMESH_TYPE_MESH);
    ASSERT_MADE(item);
    Mesh* mesh = Stored(item);
    ASSERT_MADE(mesh);
    ASSERT_MADE(Vertex(mesh, 1));
    ASSERT_MADE(Vertex(mesh, 2));
    CineItem* instance = Make(IMESH_TYPE_INSTANCE);
    ASSERT_MADE(instance);
    Step([&] { IInstSetSource(instance, item); });
    const std::vector<Particle> got = Sample(instance, 0, 137);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[1].position[0], 2.0f);

    for (int32_t type : {ReplicatorItemType(), static_cast<int32_t>(ILOC_TYPE_CAMERA)}) {
        CineItem* other = Make(type);
        ASSERT_MADE(other);
        EXPECT_TRUE(Sample(other, 0, 137).empty());
    }

    // An instance without a source, and one whose source has no particles.
    ASSERT_EQ(TriSurfStartup(), 1);
    CineItem* lone = Make(IMESH_TYPE_INSTANCE);
    CineItem* surf = Make(TriGroupItemType());
    CineItem* ofSurf = Make(IMESH_TYPE_INSTANCE);
    if (lone && surf && ofSurf) {
        Step([&] { IInstSetSource(ofSurf, surf); });
        CineEval* eval = Evaluation();
        if (eval) {
            std::vector<Particle> none;
            EXPECT_EQ(CkptBoundary([&] { ParticleItemSample(lone, eval, 0, 1, psys_fixture::Record, &none); }),
                      ZTe_NOTFOUND);
            EXPECT_EQ(CkptBoundary([&] { ParticleItemSample(ofSurf, eval, 0, 1, psys_fixture::Record, &none); }),
                      ZTe_NOINTERFACE);
            EXPECT_TRUE(none.empty());
            CineEvalDestroy(eval);
        }
    }
    TriSurfShutdown();
    ASSERT_MADE(lone);
    ASSERT_MADE(surf);
    ASSERT_MADE(ofSurf);
}

// The object's own methods: features of other types, the layout it is
// given, and "usePol" ignored when polygons are not allowed.
TEST_F(PSysTest, MeshParticleObjectAnswersOnlyParticleFeatures)
{
    Mesh* mesh = MeshCreate();
    ASSERT_MADE(mesh);
    MeshVertex* v[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_MADE(v[i] = Vertex(mesh, i));
    ASSERT_MADE(Face(mesh, {v[0], v[1], v[2]}));
    auto* object = static_cast<IZtTableauSurface*>(MeshAsParticleObject(mesh, 0));
    ASSERT_MADE(object);
    const char* name = nullptr;
    EXPECT_EQ(object->table->CountFeatures(object, ZT_PARTICLE_FEATURE), 3u);
    EXPECT_EQ(object->table->CountFeatures(object, ZT_TABLEAU_VERTEX_FEATURE), 0u);
    EXPECT_EQ(object->table->FeatureName(object, ZT_TABLEAU_VERTEX_FEATURE, 0, &name), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(object->table->FeatureName(object, ZT_PARTICLE_FEATURE, 3, &name), ZTe_OUTOFBOUNDS);
    ASSERT_EQ(object->table->FeatureName(object, ZT_PARTICLE_FEATURE, 1, &name), ZTe_OK);
    EXPECT_STREQ(name, "xfrm");
    float box[6];
    EXPECT_EQ(object->table->SurfaceBounds(object, box), ZTe_NOTIMPL);

    auto* attributes = static_cast<IZtAttributes*>(XObjectQuery(object, GUIDLookup(ZT_GUID_ATTRIBUTES)));
    ASSERT_MADE(attributes);
    uint32_t usePol = 0;
    ASSERT_EQ(attributes->table->Lookup(attributes, "usePol", &usePol), ZTe_OK);
    EXPECT_EQ(attributes->table->SetInt(attributes, usePol, 1), ZTe_OK);
    XObjectRelease(attributes);

    // A layout of "id" alone: one id per vertex, drawn from seed 137.
    auto* layout = static_cast<IZtTableauVertex*>(TableauVertexAllocate());
    ASSERT_MADE(layout);
    EXPECT_EQ(layout->table->AddFeature(layout, ZT_PARTICLE_FEATURE, "id", nullptr), ZTe_OK);
    EXPECT_EQ(object->table->SetVertexLayout(object, layout), ZTe_OK);
    psys_fixture::SoupRecord record;
    record.size = 1;
    void* soup = psys_fixture::MakeSoup(&record);
    ASSERT_MADE(soup);
    EXPECT_EQ(object->table->SampleElement(object, nullptr, -1.0f, soup), ZTe_OK);
    ASSERT_EQ(record.vertices.size(), 3u); // the vertices, not the polygon
    const std::vector<float> ids = Draws(137, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(record.vertices[i][0], ids[i]);
    XObjectRelease(soup);
    XObjectRelease(layout);
    XObjectRelease(object);
    MeshDestroy(mesh);
}

} // namespace
