// imesh_proxy_test.cpp -- mesh items in the render snapshot: one proxy per
// item and tableau, its elements per bin and kind (surfaces, strands of
// curves), hide shaders for a dissolved item, elements added only for a box
// that meets the world bound, and instances placed by mesh instances.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <ztcom.h>
#include <ztsample.h>
#include <ztscene.h>
#include <zttableau.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/meshtag.h>
#include <quillon/tblx.h>
#include <quillon/xfrm.h>

#include "imesh_fixture.h"
#include "mbin_fixture.h"
#include "tblx_fixture.h"
#include "../src/imesh_internal.h"

namespace {

constexpr uint32_t kMaterial = ZT_ID4('M', 'A', 'T', 'R');
const float kEverywhere[6] = {-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f};

class ProxyTest : public IMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(IMeshTest::SetUp());
        groups = std::make_unique<MaterialGroups>(scene, std::initializer_list<const char*>{"Steel", "Brass"});
        con = TxConCreate(nullptr, setup);
        ASSERT_MADE(con);
        const double times[2] = {0.0, 0.0};
        TxConSetMultiples(con, 1, times);
        TxConSetFrame(con, 0.0);
        ASSERT_MADE(TxConGetEvalFrame(con));
    }
    void TearDown() override
    {
        TxConDestroy(con);
        groups.reset();
        IMeshTest::TearDown();
    }
    std::unique_ptr<MaterialGroups> groups;

    // A mesh item with a triangle tagged "Steel" and, apart at x 10, a
    // polygon of the type (a triangle, or a two-point curve) tagged "Brass".
    CineItem* TwoBins(uint32_t secondType)
    {
        CineItem* item = Make(IMESH_TYPE_MESH);
        Mesh* mesh = item ? Stored(item) : nullptr;
        if (!mesh)
            return nullptr;
        MeshPolygon* steel = AddFace(mesh, {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 0, 1)});
        std::vector<MeshVertex*> v = {Vertex(mesh, 10), Vertex(mesh, 11)};
        if (secondType == POLY_FACE)
            v.push_back(Vertex(mesh, 10, 1));
        MeshPolygon* brass =
            MeshNewPolygon(mesh, PolyTypeCodeLookup(secondType), static_cast<int>(v.size()), v.data(), 0);
        if (!steel || !brass)
            return nullptr;
        PTagSet(steel, kMaterial, "Steel");
        PTagSet(brass, kMaterial, "Brass");
        return item;
    }

    // Places the item at the position (one undo step).
    void Move(CineItem* item, double x, double y, double z)
    {
        Step([&] {
            CineItem* t = XfrmAddStdTransform(item, XFRM_TRANSLATION);
            ASSERT_MADE(t);
            const double p[3] = {x, y, z};
            for (int k = 0; k < 3; ++k)
                CineActionSetConstant(setup, t, XFRM_CHAN_VALUE + k, p[k]);
        });
    }

    std::vector<TableauElt*> Elements(Tableau* t, int kind)
    {
        std::vector<TableauElt*> out;
        for (int i = 0; i < TableauEltCount(t, kind); ++i)
            out.push_back(TableauEltByIndex(t, kind, i));
        return out;
    }

    // Asks the tableau's one proxy to add the elements that meet the box.
    ZTresult Populate(Tableau* t, const float* box)
    {
        std::vector<TableauElt*> proxies = Elements(t, TABLEAU_PROXY);
        EXPECT_EQ(proxies.size(), 1u);
        if (proxies.size() != 1)
            return ZTe_NOTFOUND;
        void* ifc = TableauEltInterface(proxies[0]);
        void* object = TableauToExport(t);
        const ZTresult code =
            (*static_cast<const IZtTableauProxyTable* const*>(ifc))->Populate(ifc, box, object);
        XObjectRelease(object);
        return code;
    }

    // The step's tableau with every element of its proxies added (null
    // when either step failed).
    Tableau* Populated()
    {
        Tableau* t = TxConUpdate(con, 0);
        return t && Populate(t, kEverywhere) == ZTe_OK ? t : nullptr;
    }

    TxCon* con = nullptr;
};

// A hide shader zeroes the displacement; a bin's shader bounds it.
bool Hidden(TableauElt* elt)
{
    const auto* displace = static_cast<const ZtDisplace*>(LShaderStatic(TableauEltShader(elt), "displace", nullptr));
    return displace && displace->largest == 0.0f;
}

// Dissolve 1.0 switches the item's shading off: every element gets a hide
// shader; below it each element keeps the shader of its bin.
TEST_F(ProxyTest, ADissolvedItemIsAddedWithHideShaders)
{
    for (double dissolve : {0.5, 1.0}) {
        SCOPED_TRACE(dissolve);
        CineItem* item = TwoBins(POLY_FACE);
        ASSERT_MADE(item);
        Step([&] { CineActionSetConstant(setup, item, ILOC_CHAN_DISSOLVE, dissolve); });
        Tableau* t = Populated();
        ASSERT_MADE(t);
        std::vector<TableauElt*> surfaces = Elements(t, TABLEAU_SURFACE);
        ASSERT_EQ(surfaces.size(), 2u);
        for (TableauElt* elt : surfaces) {
            ASSERT_MADE(TableauEltShader(elt));
            EXPECT_EQ(Hidden(elt), dissolve == 1.0);
        }
        Step([&] { CineItemDestroy(item); });
    }
}

// A bin of curves only still gets a surface element, and a strand element
// (with the strand features) when the item renders curves.
TEST_F(ProxyTest, CurveBinsGetStrandsOnlyWithCurvesOn)
{
    for (int curves : {0, 1}) {
        SCOPED_TRACE(curves);
        CineItem* item = TwoBins(POLY_CURVE);
        ASSERT_MADE(item);
        Step([&] { CineActionSetConstantInt(setup, item, IMESH_CHAN_CURVES, curves); });
        Tableau* t = Populated();
        ASSERT_MADE(t);
        std::vector<TableauElt*> surfaces = Elements(t, TABLEAU_SURFACE);
        ASSERT_EQ(surfaces.size(), 2u + static_cast<size_t>(curves));
        int strands = 0;
        for (TableauElt* elt : surfaces) {
            auto* ifc = static_cast<IZtTableauSurface*>(TableauEltInterface(elt));
            strands += ifc->table->CountFeatures(ifc, ZT_TABLEAU_VERTEX_FEATURE) == 6;
        }
        EXPECT_EQ(strands, curves);
        Step([&] { CineItemDestroy(item); });
    }
}

// Elements enter only for a box their world bound meets; a proxy asked
// for a box that misses everything adds nothing and stays incomplete. One
// proxy serves the item for the tableau.
TEST_F(ProxyTest, ElementsEnterOnlyForBoxesTheyMeet)
{
    CineItem* item = TwoBins(POLY_FACE);
    ASSERT_MADE(item);
    Tableau* t = TxConUpdate(con, 0);
    ASSERT_MADE(t);
    std::vector<TableauElt*> proxies = Elements(t, TABLEAU_PROXY);
    ASSERT_EQ(proxies.size(), 1u);
    float bound[6];
    void* ifc = TableauEltInterface(proxies[0]);
    const auto* table = *static_cast<const IZtTableauProxyTable* const*>(ifc);
    ASSERT_EQ(table->ProxyBounds(ifc, bound), ZTe_OK);
    EXPECT_FLOAT_EQ(bound[0], 0.0f);
    EXPECT_FLOAT_EQ(bound[3], 11.0f);
    IMeshProxy* proxy = IMeshProxyGet(con, item, 1);
    ASSERT_MADE(proxy);
    EXPECT_EQ(XObjectPtr(ifc), proxy);

    const float away[6] = {100, 100, 100, 101, 101, 101};
    ASSERT_EQ(Populate(t, away), ZTe_OK);
    EXPECT_EQ(TableauEltCount(t, TABLEAU_SURFACE), 0);
    EXPECT_FALSE(proxy->complete);

    const float nearSteel[6] = {-1, -1, -1, 2, 2, 1};
    ASSERT_EQ(Populate(t, nearSteel), ZTe_OK);
    EXPECT_EQ(TableauEltCount(t, TABLEAU_SURFACE), 1);
    EXPECT_FALSE(proxy->complete);
    ASSERT_EQ(Populate(t, kEverywhere), ZTe_OK);
    EXPECT_EQ(TableauEltCount(t, TABLEAU_SURFACE), 2);
    EXPECT_TRUE(proxy->complete);
    ASSERT_EQ(Populate(t, kEverywhere), ZTe_OK);
    EXPECT_EQ(TableauEltCount(t, TABLEAU_SURFACE), 2);

    // The elements sample the item's mesh, placed where the item is.
    TableauElt* elt = TableauEltByIndex(t, TABLEAU_SURFACE, 0);
    double position[3] = {9, 9, 9}, matrix[9] = {};
    TableauEltXfrm(elt, 0, position, matrix);
    EXPECT_EQ(position[0], 0.0);
    EXPECT_EQ(matrix[0], 1.0);
    RecordingSoup soup;
    soup.Sample(elt);
    ASSERT_EQ(soup.segments.size(), 1u);
    EXPECT_EQ(soup.segments[0].triangles.size(), 3u);

    // An element outlives its proxy's entries in the tableau and the cache.
    void* kept = XObjectQuery(TableauEltInterface(elt), GUIDLookup(ZT_GUID_TABLEAUINSTANCE));
    ASSERT_MADE(kept);
    TxConFlushElements(con, 0, TABLEAU_PROXY);
    TxConFlushElements(con, 0, TABLEAU_SURFACE);
    auto* placement = static_cast<IZtTableauInstance*>(kept);
    EXPECT_EQ(placement->table->InstanceTransform(placement, 0, position, matrix), ZTe_OK);
    EXPECT_EQ(matrix[8], 1.0);
    XObjectRelease(kept);
}

// A mesh instance places an instance of each of its source's elements,
// with its own item and placement; the source's proxy is shared, and its
// world bound takes the instances in.
TEST_F(ProxyTest, InstancesPlaceTheSourcesElements)
{
    CineItem* item = TwoBins(POLY_FACE);
    ASSERT_MADE(item);
    CineItem* instance = Instance(item);
    ASSERT_MADE(instance);
    ASSERT_NO_FATAL_FAILURE(Move(item, 20, 0, 0));
    ASSERT_NO_FATAL_FAILURE(Move(instance, 0, 5, 0));
    Tableau* t = TxConUpdate(con, 0);
    ASSERT_MADE(t);
    std::vector<TableauElt*> proxies = Elements(t, TABLEAU_PROXY);
    ASSERT_EQ(proxies.size(), 1u);
    float bound[6];
    void* ifc = TableauEltInterface(proxies[0]);
    ASSERT_EQ((*static_cast<const IZtTableauProxyTable* const*>(ifc))->ProxyBounds(ifc, bound), ZTe_OK);
    EXPECT_FLOAT_EQ(bound[0], 0.0f);  // the instance at x 0
    EXPECT_FLOAT_EQ(bound[3], 31.0f); // the item at x 20
    EXPECT_FLOAT_EQ(bound[4], 6.0f);  // the instance at y 5

    ASSERT_EQ(Populate(t, kEverywhere), ZTe_OK);
    std::vector<TableauElt*> surfaces = Elements(t, TABLEAU_SURFACE);
    ASSERT_EQ(surfaces.size(), 2u);
    for (TableauElt* elt : surfaces) {
        double position[3] = {9, 9, 9}, matrix[9] = {};
        TableauEltXfrm(elt, 0, position, matrix);
        EXPECT_EQ(position[0], 20.0);
        EXPECT_EQ(matrix[0], 1.0);
        ASSERT_EQ(TableauInstCount(elt), 1);
        EXPECT_EQ(TableauInstItem(elt, 0), instance);
        EXPECT_NE(TableauInstShader(elt, 0), nullptr);
        TableauInstXfrm(elt, 0, 1, position, matrix);
        EXPECT_EQ(position[0], 0.0);
        EXPECT_EQ(position[1], 5.0);
        EXPECT_EQ(matrix[4], 1.0);
    }
}

// A tag set asked for strands: the item's curves whose tags match it.
struct HairTags
{
    const IZtStringTagTable* table;
};

ZTresult HairCount(void*, int32_t* count)
{
    *count = 2;
    return ZTe_OK;
}

ZTresult HairByIndex(void*, int32_t index, uint32_t* tag, const char** text)
{
    *tag = index == 0 ? kMaterial : ZT_ID4('P', 'A', 'R', 'T');
    *text = index == 0 ? "Hair" : ""; // an empty tag is not compared
    return ZTe_OK;
}

const IZtStringTagTable kHairTable = {nullptr, nullptr, nullptr, nullptr, nullptr, HairCount, HairByIndex};

TEST_F(ProxyTest, StrandsOfATagSetTakeItsCurvesOnly)
{
    CineItem* item = Make(IMESH_TYPE_MESH);
    Mesh* mesh = item ? Stored(item) : nullptr;
    ASSERT_MADE(mesh);
    struct
    {
        uint32_t type;
        const char* material;
    } polygons[] = {{POLY_CURVE, "Hair"}, {POLY_CURVE, "Wire"}, {POLY_FACE, "Hair"}, {POLY_CURVE, "Hair"}};
    std::vector<MeshPolygon*> made;
    for (const auto& p : polygons) {
        std::vector<MeshVertex*> v = {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 1, 1)};
        MeshPolygon* polygon = MeshNewPolygon(mesh, PolyTypeCodeLookup(p.type), 3, v.data(), 0);
        ASSERT_MADE(polygon);
        PTagSet(polygon, kMaterial, p.material);
        made.push_back(polygon);
    }
    ASSERT_MADE(TxConUpdate(con, 0));
    HairTags tags{&kHairTable};
    void* object = IMeshTaggedStrands(item, con, &tags);
    ASSERT_MADE(object);
    IMeshElement* e = IMeshElementOf(object);
    ASSERT_MADE(e);
    EXPECT_EQ(e->kind, IMESH_KIND_STRANDS);
    ASSERT_EQ(e->polygons.size(), 2u);
    EXPECT_EQ(e->polygons[0], made[0]);
    EXPECT_EQ(e->polygons[1], made[3]);
    XObjectRelease(object);
}

} // namespace
