// tsurf_render_test.cpp -- render elements of "triSurf" items: one element
// per tag set, the per-tableau records, sampling into a recording soup, the
// item filter and instances, and the road of a surface filled by a C guest
// through raw slots to the renderer.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <ztlocator.h>
#include <ztsurface.h>

#include <sollum/guid.h>
#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/evalmod.h>
#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/tblx.h>

#include "modules/tsurf_guest.h"
#include "tblx_fixture.h"
#include "mbin_fixture.h"
#include "tsurf_fixture.h"

namespace {

constexpr uint32_t kMATR = 0x4d415452u;
constexpr uint32_t kPART = 0x50415254u;
constexpr uint32_t kTXUV = 0x54585556u;
constexpr uint32_t kNORM = 0x4e4f524du;

class RenderTest : public TSurfSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TSurfSceneTest::SetUp());
        tblx_fixture::Define();
        con = TxConCreate(nullptr, setup);
        ASSERT_MADE(con);
        const double times[2] = {0.0, 1.0};
        TxConSetMultiples(con, 1, times);
        TxConSetFrame(con, 0.0);
        ASSERT_MADE(TxConGetEvalFrame(con));
    }
    void TearDown() override
    {
        TxConDestroy(con);
        TSurfSceneTest::TearDown();
    }

    // A "triSurf" item and its group in "setup".
    CineItem* Item(TriGroup** out)
    {
        CineItem* item = Make(TriGroupItemType());
        *out = item ? static_cast<TriGroup*>(CineActionWriteCustom2(setup, item, TRISURF_CHAN_SURF)) : nullptr;
        return *out ? item : nullptr;
    }
    // A one-triangle surface of the group with the tags (null: none).
    IZtTriangleSurface* Triangle(TriGroup* g, const char* material, const char* part, float x = 0.0f)
    {
        TriSurf* s = TriGroupAddSurf(g);
        if (!s)
            return nullptr;
        auto* ifc = Hold(static_cast<IZtTriangleSurface*>(TriSurfToExport(s)));
        if (!ifc || !Fill(ifc, {x, 0, 0, x + 1, 0, 0, x, 1, 0}, {0, 1, 2}))
            return nullptr;
        if (material)
            TriSurfSetTag(s, kMATR, material);
        if (part)
            TriSurfSetTag(s, kPART, part);
        return ifc;
    }
    std::vector<TableauElt*> Surfaces(Tableau* t)
    {
        std::vector<TableauElt*> out;
        for (int i = 0; i < TableauEltCount(t, TABLEAU_SURFACE); ++i)
            out.push_back(TableauEltByIndex(t, TABLEAU_SURFACE, i));
        return out;
    }

    TxCon* con = nullptr;
};

IZtTableauSurface* SurfaceOf(TableauElt* elt)
{
    return static_cast<IZtTableauSurface*>(TableauEltInterface(elt));
}

TEST_F(RenderTest, SurfacesOfOneTagSetShareAnElementAndARecordIsBuiltOncePerTableau)
{
    MaterialGroups groups(scene, {"steel", "brass"});
    TriGroup* g = nullptr;
    CineItem* item = Item(&g);
    ASSERT_MADE(item);
    ASSERT_MADE(Triangle(g, "steel", "bolt"));
    ASSERT_MADE(Triangle(g, "brass", "bolt", 2));
    ASSERT_MADE(Triangle(g, "steel", "bolt", 4));
    Tableau* t = TxConUpdate(con, 0);
    ASSERT_MADE(t);
    std::vector<TableauElt*> elts = Surfaces(t);
    ASSERT_EQ(elts.size(), 2u);
    MeshBin* steel = MeshBinLookupObj(item, Hold(TriSurfToExport(TriGroupByIndex(g, 0))));
    MeshBin* brass = MeshBinLookupObj(item, Hold(TriSurfToExport(TriGroupByIndex(g, 1))));
    // Each element is asked for its bound: the steel one covers surfaces 0 and 2.
    float box[6];
    for (TableauElt* elt : elts) {
        ASSERT_EQ(SurfaceOf(elt)->table->SurfaceBounds(SurfaceOf(elt), box), ZTe_OK);
        EXPECT_EQ(LShaderGetMeshBin(TableauEltShader(elt)), box[3] == 5.0f ? steel : brass);
        EXPECT_EQ(TableauEltItem(elt), item);
    }
    EXPECT_NE(steel, brass);

    // A second build for the tableau adds nothing; after the surfaces were
    // dropped (event 3, word 0) the item builds anew.
    auto* ctx = static_cast<IZtTableauSource*>(
        Hold(XObjectQuery(CineItemAsXObject(item), GUIDLookup(ZT_GUID_TABLEAUSOURCE))));
    ASSERT_MADE(ctx);
    void* context = Hold(TxConToExport(con));
    ASSERT_EQ(ctx->table->AddElements(ctx, context), ZTe_OK);
    EXPECT_EQ(TableauEltCount(t, TABLEAU_SURFACE), 2);
    TxConFlushElements(con, 0, TABLEAU_SURFACE);
    ASSERT_EQ(ctx->table->AddElements(ctx, context), ZTe_OK);
    EXPECT_EQ(TableauEltCount(t, TABLEAU_SURFACE), 2);
}

TEST_F(RenderTest, SamplingFillsTheFeaturesFromEachSurfacesOwnVectors)
{
    TriGroup* g = nullptr;
    CineItem* item = Item(&g);
    ASSERT_MADE(item);
    IZtTriangleSurface* a = Triangle(g, "m", nullptr);
    IZtTriangleSurface* b = Triangle(g, "m", nullptr, 2);
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    // a: UVs "uv" and normals; b: neither.
    ASSERT_GE(AddValues(a, kTXUV, "uv", {0, 0, 1, 0, 0, 1}), 0);
    ASSERT_GE(AddValues(a, kNORM, "n", {0, 0, 1, 0, 0, 1, 0, 0, 1}), 0);
    Tableau* t = TxConUpdate(con, 0);
    ASSERT_MADE(t);
    ASSERT_EQ(TableauEltCount(t, TABLEAU_SURFACE), 1);
    TableauElt* elt = TableauEltByIndex(t, TABLEAU_SURFACE, 0);
    IZtTableauSurface* s = SurfaceOf(elt);

    // Before a vertex description, sampling is refused.
    EXPECT_EQ(s->table->SampleElement(s, nullptr, 1.0f, nullptr), ZTe_INVALIDARG);
    // The features: four ' vrt' (index 4 refused), "uv" as 'TXUV' and 'dpdu'.
    const char* name = nullptr;
    EXPECT_EQ(s->table->CountFeatures(s, TABLEAU_FEATURE_VRT), 4u);
    EXPECT_EQ(s->table->FeatureName(s, TABLEAU_FEATURE_VRT, 4, &name), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(s->table->CountFeatures(s, TABLEAU_FEATURE_DPDU), 1u);
    ASSERT_EQ(s->table->FeatureName(s, kTXUV, 0, &name), ZTe_OK);
    EXPECT_STREQ(name, "uv");

    // A description asking for "uv" twice (values and gradients) and a weight map nobody has.
    auto* v = static_cast<IZtTableauVertex*>(Hold(TableauVertexAllocate()));
    ASSERT_MADE(v);
    for (const char* f : {"pos", "opos", "norm", "vel"})
        v->table->AddFeature(v, TABLEAU_FEATURE_VRT, f, nullptr);
    uint32_t uvAt = 0, dpduAt = 0, weightAt = 0;
    v->table->AddFeature(v, kTXUV, "uv", nullptr);
    v->table->AddFeature(v, TABLEAU_FEATURE_DPDU, "uv", nullptr);
    v->table->AddFeature(v, 0x57474854u, "w", nullptr);
    v->table->LookupFeature(v, kTXUV, "uv", &uvAt);
    v->table->LookupFeature(v, TABLEAU_FEATURE_DPDU, "uv", &dpduAt);
    v->table->LookupFeature(v, 0x57474854u, "w", &weightAt);
    ASSERT_MADE(TableauEltVertex(elt)); // the tableau's own, built once: replaced by ours
    ASSERT_EQ(s->table->SetVertexLayout(s, v), ZTe_OK);

    RecordingSoup soup;
    soup.vertexSize = v->table->Size(v);
    soup.rejected = {1}; // the second surface's segment is refused
    TableauSampleSurface(elt, nullptr, 1.0f, soup.Ops(), &soup);
    ASSERT_EQ(soup.segments.size(), 1u);
    soup.rejected.clear();
    soup.segments.clear();
    TableauSampleSurface(elt, nullptr, 1.0f, soup.Ops(), &soup);
    ASSERT_EQ(soup.segments.size(), 2u);
    const auto& va = soup.segments[0].vertices;
    const auto& vb = soup.segments[1].vertices;
    ASSERT_EQ(va.size(), 3u);
    ASSERT_EQ(vb.size(), 3u);
    EXPECT_EQ(soup.segments[1].triangles, (std::vector<uint32_t>{0, 1, 2}));
    // pos and opos are the position; a's normal is its own, b's (0, 1, 0); vel 0.
    EXPECT_EQ(vb[1][0], 3.0f);
    EXPECT_EQ(vb[1][3], 3.0f);
    EXPECT_EQ(va[0][8], 1.0f);
    EXPECT_EQ(vb[0][7], 1.0f);
    EXPECT_EQ(vb[0][9] + vb[0][10] + vb[0][11], 0.0f);
    // "uv": a's values, b's zeros; the weight is zero everywhere.
    EXPECT_EQ(va[1][uvAt], 1.0f);
    EXPECT_EQ(vb[1][uvAt], 0.0f);
    EXPECT_EQ(va[1][weightAt], 0.0f);
    // The gradients of a's map: u runs along x, v along y.
    EXPECT_FLOAT_EQ(va[0][dpduAt + 0], 1.0f);
    EXPECT_FLOAT_EQ(va[0][dpduAt + 4], 1.0f);
    EXPECT_EQ(vb[0][dpduAt], 0.0f);
}

TEST_F(RenderTest, AnInstancedItemTheFilterRejectsKeepsHideShadersButItsInstancesGetTheirOwn)
{
    TriGroup* g = nullptr;
    CineItem* item = Item(&g);
    CineItem* instancer = Make(ILOC_TYPE_LOCATOR);
    ASSERT_MADE(item);
    ASSERT_MADE(instancer);
    ASSERT_MADE(Triangle(g, "m", nullptr));
    TxConSetItemFilter(con, [](void* data, CineItem* it) { return it != data ? 1 : 0; }, item);
    Tableau* t = TxConUpdate(con, 0);
    ASSERT_MADE(t);
    EXPECT_EQ(TableauEltCount(t, TABLEAU_SURFACE), 0); // filtered out of the render

    TxConInstanceDesc desc{};
    for (int i = 0; i < 9; i += 4)
        desc.startMatrix[i] = desc.endMatrix[i] = 1.0;
    desc.dissolve = 0.5;
    TxConAddInstanceItem(con, instancer, item, &desc);
    ASSERT_EQ(TableauEltCount(t, TABLEAU_SURFACE), 1);
    TableauElt* elt = TableauEltByIndex(t, TABLEAU_SURFACE, 0);
    void* hide = TableauEltShader(elt);
    EXPECT_EQ(LShaderGetMeshBin(hide), nullptr);
    uint32_t size = 0;
    EXPECT_NE(LShaderStatic(hide, "displace", &size), nullptr);
    ASSERT_EQ(TableauInstCount(elt), 1);
    void* own = TableauInstShader(elt, 0);
    EXPECT_NE(own, hide);
    EXPECT_NE(LShaderGetMeshBin(own), nullptr);
    const auto* dissolve = static_cast<const float*>(LShaderStatic(own, "sample.dissolve", &size));
    ASSERT_MADE(dissolve);
    EXPECT_EQ(*dissolve, 0.5f);
    EXPECT_EQ(TableauInstItem(elt, 0), instancer);
}

TEST_F(RenderTest, AnItemsSurfaceInAnActionComesFromItsSurfaceItem)
{
    TriGroup* g = nullptr;
    CineItem* item = Item(&g);
    CineItem* locator = Make(ILOC_TYPE_LOCATOR);
    ASSERT_MADE(item);
    ASSERT_MADE(locator);
    ASSERT_MADE(Triangle(g, "m", nullptr));
    auto* surface = static_cast<IZtSurface*>(Hold(CineItemGetActionSurface(item, setup, 0)));
    ASSERT_MADE(surface);
    int32_t bins = 0;
    EXPECT_EQ(surface->table->BinCount(surface, &bins), ZTe_OK);
    EXPECT_EQ(bins, 1);
    EXPECT_EQ(CineItemGetActionSurface(locator, setup, 0), nullptr);
}

// A bin of an item's surface answers a render element over its one surface:
// its bounds are that surface's, whatever else the group holds.
TEST_F(RenderTest, ABinAnswersARenderElementOverItsOwnSurface)
{
    TriGroup* g = nullptr;
    CineItem* item = Item(&g);
    ASSERT_MADE(item);
    ASSERT_MADE(Triangle(g, "m", nullptr));
    ASSERT_MADE(Triangle(g, "n", nullptr, 2));
    auto* surface = static_cast<IZtSurface*>(Hold(CineItemGetActionSurface(item, setup, 0)));
    ASSERT_MADE(surface);
    for (uint32_t i = 0; i < 2; ++i) {
        void* bin = nullptr;
        ASSERT_EQ(surface->table->BinByIndex(surface, i, &bin), ZTe_OK);
        ASSERT_MADE(bin);
        Hold(bin);
        auto* elt = static_cast<IZtTableauSurface*>(XObjectQuery(bin, GUIDLookup(ZT_GUID_TABLEAUSURFACE)));
        ASSERT_MADE(elt);
        Hold(elt);
        float box[6] = {};
        ASSERT_EQ(elt->table->SurfaceBounds(elt, box), ZTe_OK);
        EXPECT_EQ(box[0], 2.0f * static_cast<float>(i)) << "bin " << i;
        EXPECT_EQ(box[3], 2.0f * static_cast<float>(i) + 1.0f) << "bin " << i;
        EXPECT_EQ(elt->table->CountFeatures(elt, TABLEAU_FEATURE_VRT), 4u);
        EXPECT_EQ(XObjectQuery(elt, GUIDLookup(ZT_GUID_TABLEAUINSTANCE)), nullptr);
    }
}

TEST_F(RenderTest, ACadPartFilledByAGuestReachesTheRendererInItsPlace)
{
    CineItem* root = Make(ILOC_TYPE_GROUP_LOCATOR);
    CineItem* camera = Make(ILOC_TYPE_CAMERA);
    TriGroup* g = nullptr;
    CineItem* item = Item(&g);
    ASSERT_MADE(root);
    ASSERT_MADE(camera);
    ASSERT_MADE(item);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    CineItemSetParent(item, root, -1);
    auto* locator = static_cast<IZtLocator*>(Hold(XObjectQuery(CineItemAsXObject(item), GUIDLookup(ZT_GUID_LOCATOR))));
    const double offset[3] = {10.0, 0.0, -2.0};
    const ZTresult moved = locator ? locator->table->SetTransformVector(locator, nullptr, ZT_XFRM_TRANSLATION, offset)
                                   : ZTe_FAILED;
    UndoBlockEnd();
    ASSERT_EQ(moved, ZTe_OK);

    GuestTriSurfRun r = {};
    ASSERT_NO_FATAL_FAILURE(RunGuest(item, g, &r));
    ASSERT_EQ(r.sized, ZTe_OK);
    ASSERT_EQ(r.normals, ZTe_OK);
    ASSERT_EQ(r.tagSet[0], ZTe_OK);
    ASSERT_EQ(r.tagSet[1], ZTe_OK);

    Tableau* t = TxConUpdate(con, 0);
    ASSERT_MADE(t);
    ASSERT_EQ(TableauEltCount(t, TABLEAU_SURFACE), 1); // one tag set
    TableauElt* elt = TableauEltByIndex(t, TABLEAU_SURFACE, 0);
    RecordingSoup soup;
    soup.Sample(elt);
    ASSERT_EQ(soup.segments.size(), 1u);
    const auto& vertices = soup.segments[0].vertices;
    ASSERT_EQ(static_cast<int32_t>(vertices.size()), r.vertices);
    TriSurf* surface = TriGroupByIndex(g, 0);
    const float* positions = static_cast<const float*>(AVBGrab(TriSurfVector(surface, 0), 0, r.vertices));
    ASSERT_MADE(positions);
    for (size_t i = 0; i < vertices.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(vertices[i][k], positions[3 * i + k]);
            EXPECT_EQ(vertices[i][3 + k], positions[3 * i + k]);
            EXPECT_EQ(vertices[i][9 + k], 0.0f);
        }
    AVBDrop(TriSurfVector(surface, 0));
    EXPECT_EQ(vertices[0][6], r.normal[0]);
    EXPECT_EQ(vertices[0][8], r.normal[2]);
    ASSERT_EQ(soup.segments[0].triangles.size(), static_cast<size_t>(3 * r.triangles));
    for (int i = 0; i < 3 * r.triangles; ++i)
        EXPECT_EQ(soup.segments[0].triangles[static_cast<size_t>(i)], static_cast<uint32_t>(r.triangleData[i]));

    // The element's place: the translation at the shutter's start and end.
    double position[3], matrix[9];
    for (int end : {0, 1}) {
        TableauEltXfrm(elt, end, position, matrix);
        EXPECT_EQ(position[0], 10.0);
        EXPECT_EQ(position[2], -2.0);
        EXPECT_EQ(matrix[0], 1.0);
    }
}

} // namespace
