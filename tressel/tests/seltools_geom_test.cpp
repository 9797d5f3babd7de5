// Selection geometry: edges in add mode, disco sides by index, counting and
// walking vertices and edges named by several packets, a visitor that stops
// or changes the selection, and items by type.
#include <vector>

#include <sollum/ord.h>

#include "seltools_test_util.h"

namespace {

using seltest::Fixture;

TEST_F(Fixture, EdgesKeepTheirPlaceAndDiscoSidesWrap)
{
    std::vector<MeshVertex*> v;
    MeshPolygon* quad = Quad(&v);
    SelIntegrateEdge(SELMODE_ADD, v[0], v[1], nullptr);
    SelIntegrateEdge(SELMODE_ADD, v[1], v[2], nullptr);
    SelIntegrateEdge(SELMODE_ADD, v[1], v[0], nullptr);
    auto edges = seltest::Selected<SelEdgePacket>(SELTYPE_EDGE);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_TRUE((edges[0].vertex0 == v[0] && edges[0].vertex1 == v[1])
                || (edges[0].vertex0 == v[1] && edges[0].vertex1 == v[0]));
    // The last side runs from the last vertex to the first.
    SelIntegrateDiscoEdgeByIndex(SELMODE_SET, quad, 3);
    edges = seltest::Selected<SelEdgePacket>(SELTYPE_EDGE);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].polygon, quad);
    EXPECT_TRUE((edges[0].vertex0 == v[3] && edges[0].vertex1 == v[0])
                || (edges[0].vertex0 == v[0] && edges[0].vertex1 == v[3]));
    EXPECT_EQ(SelPacketIsDisco(SELTYPE_EDGE, &edges[0]), 1);
    SelDropDiscos(SELTYPE_EDGE);
    EXPECT_EQ(SelNumElements(SELTYPE_EDGE), 0);
}

int CountVisits(uint32_t, void*, void*, void* data)
{
    ++*static_cast<int*>(data);
    return 0;
}

int StopAtSecond(uint32_t, void*, void*, void* data)
{
    return ++*static_cast<int*>(data) == 2 ? 5 : 0;
}

// Deselects every vertex it visits: the walk goes on over its own copy.
int DeselectVisited(uint32_t type, void* packet, void*, void* data)
{
    SelDeselectElement(type, packet);
    ++*static_cast<int*>(data);
    return 0;
}

TEST_F(Fixture, GeometriesCountOnce)
{
    std::vector<MeshVertex*> v;
    MeshPolygon* quad = Quad(&v);
    SelStartBatch();
    SelIntegrateVertex(SELMODE_ADD, v[0], nullptr);
    SelIntegrateVertex(SELMODE_ADD, v[0], quad);
    SelIntegrateVertex(SELMODE_ADD, v[1], quad);
    SelEndBatch();
    EXPECT_EQ(SelNumElements(SELTYPE_VERX), 3);
    EXPECT_EQ(SelNumGeometries(SELTYPE_VERX), 2);
    int visits = 0;
    EXPECT_EQ(SelEnumerateGeoms(SELTYPE_VERX, CountVisits, &visits), 0);
    EXPECT_EQ(visits, 2);
    visits = 0;
    EXPECT_EQ(SelEnumerateGeoms(SELTYPE_VERX, StopAtSecond, &visits), 5);
    EXPECT_EQ(visits, 2);
    visits = 0;
    EXPECT_EQ(SelEnumerateGeomsFromFirst(SELTYPE_VERX, CountVisits, &visits), 0);
    EXPECT_EQ(visits, 2);

    // A plain edge and its disco count once; polygons count as packets.
    SelIntegrateEdge(SELMODE_ADD, v[0], v[1], nullptr);
    SelIntegrateEdge(SELMODE_ADD, v[0], v[1], quad);
    SelIntegrateEdge(SELMODE_ADD, v[2], v[3], quad);
    EXPECT_EQ(SelNumElements(SELTYPE_EDGE), 3);
    EXPECT_EQ(SelNumGeometries(SELTYPE_EDGE), 2);
    visits = 0;
    EXPECT_EQ(SelEnumerateGeoms(SELTYPE_EDGE, CountVisits, &visits), 0);
    EXPECT_EQ(visits, 2);
    SelPolygonPacket poly = {mesh, quad};
    SelIntegrateElement(SELTYPE_POLY, SELMODE_ADD, &poly);
    EXPECT_EQ(SelNumGeometries(SELTYPE_POLY), 1);

    // A visitor may change the selection.
    visits = 0;
    EXPECT_EQ(SelEnumerateGeoms(SELTYPE_VERX, DeselectVisited, &visits), 0);
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(SelNumElements(SELTYPE_VERX), 1); // the second packet of v[0] was not visited
}

TEST_F(Fixture, ItemsByType)
{
    CineItem* loc = CineItemCreate(scene, locator);
    CineItem* cam = CineItemCreate(scene, camera);
    CineItem* wideCam = CineItemCreate(scene, wide);
    ASSERT_TRUE(loc && cam && wideCam);
    SelStartBatch();
    for (CineItem* item : {wideCam, loc, cam})
        SelSelectElement(SELTYPE_ITEM, item);
    SelEndBatch();
    EXPECT_EQ(SelNumItemsOfType(camera), 2);
    EXPECT_EQ(SelGetPrimaryItemOfType(camera), wideCam);
    EXPECT_EQ(SelGetMostRecentItemOfType(camera), cam);
    OrdArray items = {};
    SelGetItemsOfType(locator, &items);
    ASSERT_EQ(items.count, 3u);
    EXPECT_EQ(items.items[1], loc);
    OrdFree(&items);
    // Without the subtypes flag a derived type does not match.
    CineItem* found = nullptr;
    void* at = SelNextItemType(nullptr, camera, 0, &found);
    EXPECT_EQ(found, cam);
    EXPECT_NE(at, nullptr);
    SelNextItemType(at, camera, 0, &found);
    EXPECT_EQ(found, nullptr);
    SelNextItemType(nullptr, camera, 1, &found);
    EXPECT_EQ(found, wideCam);
}

} // namespace
