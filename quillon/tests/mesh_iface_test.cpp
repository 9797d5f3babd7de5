// The mesh interfaces for plug-ins: a C guest module reaching meshes only
// through raw slots, write access of read-only and writable objects, map
// reads, curve end flags, accessor walks, edges and their marks as records
// of the mesh's edge table, maps, the mesh service and the SDK change bits.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include <ztcom.h>
#include <zthost.h>
#include <ztmesh.h>
#include <ztscene.h>

#include <sollum/guid.h>
#include <sollum/math.h>
#include <sollum/xcom.h>

#include <quillon/meshiface.h>
#include <quillon/meshinst.h>
#include <quillon/pvmathedge.h>

#include "mesh_fixture.h"
#include "modules/mesh_guest.h"

namespace {

template <class Table>
const Table* T(void* ifc)
{
    return *static_cast<const Table* const*>(ifc);
}

// A visitor object that records the current point, polygon or edge of an
// accessor at each call, runs `onVisit` when set, and fails after
// `stopAfter` calls when set.
struct Visits
{
    enum Kind { kPoints, kPolygons, kEdges };
    void* accessor = nullptr;
    Kind kind = kPoints;
    int stopAfter = -1;
    std::vector<void*> seen;
    std::function<void()> onVisit;
};

ZTresult VisitEvaluate(void* self) noexcept
{
    auto* v = static_cast<Visits*>(XObjectPtr(self));
    if (v->stopAfter >= 0 && static_cast<int>(v->seen.size()) == v->stopAfter)
        return ZTe_ABORT;
    void* a = v->accessor;
    v->seen.push_back(v->kind == Visits::kPolygons    ? T<IZtPolygonTable>(a)->ID(a)
                          : v->kind == Visits::kEdges ? T<IZtEdgeTable>(a)->ID(a)
                                                      : T<IZtPointTable>(a)->ID(a));
    if (v->onVisit)
        v->onVisit();
    return ZTe_OK;
}

IZtVisitorTable s_visitor;

class MeshIfaceTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
        ASSERT_EQ(VMathStartup(), 1);
        ASSERT_EQ(IZtMeshStartup(), 1);
        if (!XCOMSetPacket("test.visitor", 0, nullptr, nullptr)) {
            s_visitor.Evaluate = VisitEvaluate;
            XCOMDefineObject("test.visitor", nullptr);
            XCOMAddInterface("test.visitor", GUIDLookup(ZT_GUID_VISITOR), &s_visitor);
        }
        for (int i = 0; i < 4; ++i)
            v[i] = Vertex(mesh, i, i * 10.0);
        rw = MeshToExportNEW(mesh, 1);
        ro = MeshToExportNEW(mesh, 0);
        ASSERT_NE(rw, nullptr);
        ASSERT_NE(ro, nullptr);
    }
    void TearDown() override
    {
        XObjectRelease(rw);
        XObjectRelease(ro);
        IZtMeshShutdown();
        OneMeshTest::TearDown();
        VMathShutdown();
    }

    static void* Accessor(void* meshObject, int slot)
    {
        void* out = nullptr;
        auto fn = reinterpret_cast<ZTresult (*)(void*, void**)>(ZT_SLOT(meshObject, slot));
        EXPECT_EQ(fn(meshObject, &out), ZTe_OK);
        return out;
    }

    MeshVertex* v[4] = {};
    void* rw = nullptr;
    void* ro = nullptr;
};

TEST_F(MeshIfaceTest, AGuestModuleEditsThroughRawSlots)
{
    void* module = dlopen(MESH_GUEST, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto use = reinterpret_cast<GuestUseMeshFn>(dlsym(module, GUEST_MESH_ENTRY));
    ASSERT_NE(use, nullptr);
    int application = 0;
    void* global = XObjectAllocate("global", &application, nullptr);
    ASSERT_NE(global, nullptr);

    GuestMeshAnswers answers{};
    ASSERT_EQ(use(global, ro, &answers), 1);
    EXPECT_EQ(answers.points, 4);
    EXPECT_EQ(answers.setPos, ZTe_NOACCESS);
    EXPECT_EQ(answers.position[0], 0.0f);
    EXPECT_EQ(answers.newPolygon, ZTe_FAILED);
    EXPECT_EQ(MeshNumPols(mesh), 0);

    ASSERT_EQ(use(global, rw, &answers), 1);
    EXPECT_EQ(answers.setPos, ZTe_OK);
    EXPECT_EQ(answers.position[0], 5.0f);
    EXPECT_EQ(answers.position[2], 7.0f);
    EXPECT_EQ(answers.newPolygon, ZTe_OK);
    EXPECT_EQ(answers.setList, ZTe_OK);
    const void* expected[4] = {v[0], v[3], v[2], v[1]};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(answers.stored[i], expected[i]) << i;
    EXPECT_EQ(answers.composed, ZTe_OK);
    EXPECT_EQ(answers.mode, 0x80001000u);
    EXPECT_EQ(answers.unknownMark, ZTe_NOTFOUND);
    EXPECT_EQ(answers.scriptQuery, ZTe_NOTIMPL);
    XObjectRelease(global);
    dlclose(module);
}

TEST_F(MeshIfaceTest, MapReadsAndCurveEnds)
{
    VMap* weight = VMapFindPublic(mesh, VMAP_WEIGHT, "W", 1);
    VMap* texture = VMapFindPublic(mesh, VMAP_TEXTURE, "UV", 1);
    void* points = Accessor(rw, 11);
    const IZtPointTable* p = T<IZtPointTable>(points);
    float values[2] = {9, 9};
    EXPECT_EQ(p->MapValue(points, weight, values), ZTe_FAILED); // no current point
    ASSERT_EQ(p->SelectByIndex(points, 1), ZTe_OK);
    EXPECT_EQ(p->MapValue(points, weight, values), ZTe_FALSE);
    EXPECT_EQ(p->MapEvaluate(points, weight, values), ZTe_OK);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(p->MapEvaluate(points, texture, values), ZTe_FALSE);
    const float uv[2] = {0.5f, 0.25f};
    EXPECT_EQ(p->SetMapValue(points, texture, uv), ZTe_OK);
    EXPECT_EQ(p->MapValue(points, texture, values), ZTe_OK);
    EXPECT_EQ(values[1], 0.25f);
    EXPECT_EQ(p->SelectByIndex(points, 4), ZTe_INVALIDARG);
    EXPECT_EQ(p->Select(points, nullptr), ZTe_INVALIDARG);
    XObjectRelease(points);

    MeshPolygon* face = AddFace(mesh, {v[0], v[1], v[2]});
    ASSERT_MADE(face);
    MeshVertex* ends[3] = {v[0], v[1], v[3]};
    MeshPolygon* curve = MeshNewPolygon(mesh, Curve(), 3, ends, 0);
    ASSERT_MADE(curve);
    curve->head.sysFlags |= 0x1;
    void* polygons = Accessor(rw, 12);
    const IZtPolygonTable* g = T<IZtPolygonTable>(polygons);
    EXPECT_EQ(g->FirstIsControlEndpoint(polygons), ZTe_FAILED);
    ASSERT_EQ(g->Select(polygons, face), ZTe_OK);
    EXPECT_EQ(g->FirstIsControlEndpoint(polygons), ZTe_INVALIDARG);
    EXPECT_EQ(g->SetFirstIsControlEndpoint(polygons, 1), ZTe_INVALIDARG);
    ASSERT_EQ(g->Select(polygons, curve), ZTe_OK);
    EXPECT_EQ(g->FirstIsControlEndpoint(polygons), ZTe_OK);
    EXPECT_EQ(g->LastIsControlEndpoint(polygons), ZTe_FALSE);
    EXPECT_EQ(g->SetLastIsControlEndpoint(polygons, 1), ZTe_OK);
    EXPECT_EQ(g->LastIsControlEndpoint(polygons), ZTe_OK);
    EXPECT_EQ(g->Select(polygons, nullptr), ZTe_FAILED);
    EXPECT_EQ(g->MapValue(polygons, weight, v[0], values), ZTe_FALSE);
    XObjectRelease(polygons);
}

TEST_F(MeshIfaceTest, AccessorsWalkSpawnAndTag)
{
    MeshPolygon* a = AddFace(mesh, {v[0], v[1], v[2]});
    ASSERT_MADE(a);
    MeshPolygon* b = AddFace(mesh, {v[0], v[2], v[3]});
    ASSERT_MADE(b);
    MeshMarkVertex(v[2], 0x1000);
    void* points = Accessor(ro, 11);
    Visits visits;
    visits.accessor = points;
    void* visitor = XObjectAllocate("test.visitor", &visits, nullptr);
    EXPECT_EQ(T<IZtPointTable>(points)->Enumerate(points, 0, visitor, nullptr), ZTe_OK);
    EXPECT_EQ(visits.seen, (std::vector<void*>{v[0], v[1], v[2], v[3]}));
    visits.seen.clear();
    EXPECT_EQ(T<IZtPointTable>(points)->Enumerate(points, 0x1000, visitor, nullptr), ZTe_OK);
    EXPECT_EQ(visits.seen, (std::vector<void*>{v[2]}));
    visits.seen.clear();
    visits.stopAfter = 1;
    EXPECT_EQ(T<IZtPointTable>(points)->Enumerate(points, 0, visitor, nullptr), ZTe_ABORT);
    int32_t count = 0, index = -1;
    void* spawned = nullptr;
    ASSERT_EQ(T<IZtPointTable>(points)->Spawn(points, &spawned), ZTe_OK);
    EXPECT_EQ(T<IZtPointTable>(spawned)->ID(spawned), v[1]);
    EXPECT_EQ(T<IZtPointTable>(spawned)->Index(spawned, &index), ZTe_OK);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(T<IZtPointTable>(spawned)->Select(spawned, v[0]), ZTe_OK);
    EXPECT_EQ(T<IZtPointTable>(spawned)->PolygonCount(spawned, &count), ZTe_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(T<IZtPointTable>(spawned)->Remove(spawned), ZTe_NOACCESS);
    XObjectRelease(spawned);
    XObjectRelease(visitor);
    XObjectRelease(points);

    void* polygons = Accessor(rw, 12);
    ASSERT_EQ(T<IZtPolygonTable>(polygons)->Select(polygons, b), ZTe_OK);
    EXPECT_EQ(T<IZtPolygonTable>(polygons)->Index(polygons, &index), ZTe_OK);
    EXPECT_EQ(index, 1);
    void* tags = XObjectQuery(polygons, GUIDLookup(ZT_GUID_STRINGTAG));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(T<IZtStringTagTable>(tags)->Set(tags, MESH_TAG_MATERIAL, "Gold"), ZTe_OK);
    EXPECT_STREQ(PTagGet(b, MESH_TAG_MATERIAL), "Gold");
    const char* text = nullptr;
    uint32_t type = 0;
    EXPECT_EQ(T<IZtStringTagTable>(tags)->ByIndex(tags, 0, &type, &text), ZTe_OK);
    EXPECT_EQ(type, MESH_TAG_MATERIAL);
    XObjectRelease(tags);
    // A contour from edges chaining into one loop.
    const IZtPolygonTable* g = T<IZtPolygonTable>(polygons);
    g->AddEdge(polygons, v[1], v[3]);
    g->AddEdge(polygons, v[3], v[0]);
    g->AddEdge(polygons, v[1], v[0]);
    ZtPolygonID made = nullptr;
    EXPECT_EQ(g->BuildFromEdges(polygons, 0, &made), ZTe_OK);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<MeshPolygon*>(made)->vertexCount, 3);
    XObjectRelease(polygons);
    (void)a;
}

TEST_F(MeshIfaceTest, EdgesAndMapAccessors)
{
    ASSERT_MADE(AddFace(mesh, {v[0], v[1], v[2], v[3]}));
    int32_t count = 0;
    EXPECT_EQ(T<IZtMeshTable>(rw)->EdgeCount(rw, &count), ZTe_OK);
    EXPECT_EQ(count, 4);
    void* edges = Accessor(rw, 13);
    const IZtEdgeTable* e = T<IZtEdgeTable>(edges);
    EXPECT_EQ(e->SelectEndpoints(edges, v[0], v[2]), ZTe_NOTFOUND);
    ASSERT_EQ(e->SelectEndpoints(edges, v[2], v[1]), ZTe_OK);
    VMap* subdiv = VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 1);
    VMap* weight = VMapFindPublic(mesh, VMAP_WEIGHT, "W", 1);
    float value = 0.75f, out = 0;
    EXPECT_EQ(e->MapValue(edges, weight, &out), ZTe_INVALIDARG);
    EXPECT_EQ(e->MapValue(edges, subdiv, &out), ZTe_FALSE);
    EXPECT_EQ(e->SetMapValue(edges, subdiv, &value), ZTe_OK);
    EXPECT_EQ(*VMapEGet(subdiv, v[1], v[2]), 0.75f);
    XObjectRelease(edges);

    void* maps = Accessor(ro, 14);
    const IZtMeshMapTable* m = T<IZtMeshMapTable>(maps);
    EXPECT_EQ(m->SelectByName(maps, VMAP_WEIGHT, "W"), ZTe_OK);
    EXPECT_EQ(m->ID(maps), weight);
    EXPECT_EQ(m->TestFlagBit2(maps), ZTe_OK);
    EXPECT_EQ(m->TestFlagBit1(maps), ZTe_FALSE);
    EXPECT_EQ(m->SelectByName(maps, 0, "nothing"), ZTe_NOTFOUND);
    EXPECT_EQ(m->FilterByType(maps, VMAP_TEXTURE), ZTe_OK);
    EXPECT_EQ(m->ID(maps), nullptr);
    ZtMeshMapID made = nullptr;
    EXPECT_EQ(m->New(maps, VMAP_TEXTURE, "UV", &made), ZTe_NOACCESS);
    XObjectRelease(maps);
}

TEST_F(MeshIfaceTest, ServiceAndChangeBits)
{
    EXPECT_EQ(MeshSDKChangeMask(0x3), 0x21u);
    EXPECT_EQ(MeshSDKChangeMask(0x1ff), 0xf37u);
    int application = 0;
    void* global = XObjectAllocate("global", &application, nullptr);
    void* service = XObjectQuery(global, GUIDLookup("meshservice"));
    ASSERT_NE(service, nullptr);
    const IZtMeshServiceTable* s = T<IZtMeshServiceTable>(service);
    uint32_t type = 0, mode = 0;
    EXPECT_EQ(s->VMapLookupType(service, "weight", &type), ZTe_OK);
    EXPECT_EQ(type, VMAP_WEIGHT);
    EXPECT_EQ(s->VMapLookupType(service, "nope", &type), ZTe_NOTFOUND);
    EXPECT_EQ(s->VMapIsEdgeMap(service, VMAP_SUBDIV), ZTe_OK);
    EXPECT_EQ(s->VMapIsContinuous(service, VMAP_WEIGHT), ZTe_FALSE);
    EXPECT_EQ(s->VMapZeroDefault(service, ZT_ID4('N', 'O', 'N', 'E')), ZTe_NOTFOUND);
    EXPECT_EQ(s->ModeCompose(service, "user0 0x2", nullptr, &mode), ZTe_OK);
    EXPECT_EQ(mode, 0x82u);
    XObjectRelease(service);
    XObjectRelease(global);

    void* query = XObjectAllocate("meshservice.sq", nullptr, nullptr);
    ASSERT_NE(query, nullptr);
    const IZtScriptQueryTable* q = T<IZtScriptQueryTable>(query);
    int32_t t = 0;
    const char* name = nullptr;
    EXPECT_EQ(q->Select(query, "a", "b"), ZTe_NOTIMPL);
    EXPECT_EQ(q->QueryValues(query, "a", nullptr), ZTe_NOTIMPL);
    EXPECT_EQ(q->Type(query, "a", &t), ZTe_NOTIMPL);
    EXPECT_EQ(q->TypeName(query, "a", &name), ZTe_NOTIMPL);
    XObjectRelease(query);

    // Reported edits reach the mesh's port; a read-only object may not.
    EventLog log;
    log.AttachMesh(mesh);
    EXPECT_EQ(T<IZtMeshTable>(ro)->SetMeshEdits(ro, 0x2), ZTe_NOACCESS);
    EXPECT_EQ(T<IZtMeshTable>(rw)->SetMeshEdits(rw, 0x2), ZTe_OK);
    EXPECT_EQ(log.Codes("mesh"), (std::vector<uint32_t>{0x1}));
    log.DetachMesh();
}

TEST_F(MeshIfaceTest, EdgeAccessorsWalkAndMarkTheTablesRecords)
{
    // Two quads side by side: 7 edges, w1-w4 shared.
    MeshVertex* w[6];
    for (int i = 0; i < 6; ++i) {
        w[i] = Vertex(mesh, i % 3, i / 3);
        ASSERT_MADE(w[i]);
    }
    ASSERT_MADE(AddFace(mesh, {w[0], w[1], w[4], w[3]}));
    MeshPolygon* right = AddFace(mesh, {w[1], w[2], w[5], w[4]});
    ASSERT_MADE(right);
    void* edges = Accessor(rw, 13);
    const IZtEdgeTable* e = T<IZtEdgeTable>(edges);
    ASSERT_EQ(e->SelectEndpoints(edges, w[4], w[1]), ZTe_OK);
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    MeshEdge* shared = MeshGetEdge(mesh, table, w[1], w[4]);
    EXPECT_EQ(e->ID(edges), shared);
    EXPECT_EQ(e->SelectEndpoints(edges, w[0], w[4]), ZTe_NOTFOUND); // a diagonal

    // A mark set through the accessor is the record's; one the engine sets
    // is seen through the accessor.
    ASSERT_EQ(e->Select(edges, shared), ZTe_OK);
    EXPECT_EQ(e->SetMarks(edges, 0x1000), ZTe_OK);
    EXPECT_EQ(shared->marks & 0x1000, 0x1000);
    MeshEdge* border = MeshGetEdge(mesh, table, w[2], w[5]);
    MeshMarkEdge(border, 0x1000);
    ASSERT_EQ(e->Select(edges, border), ZTe_OK);
    EXPECT_EQ(e->TestMarks(edges, 0x1000), ZTe_OK);
    EXPECT_EQ(e->TestMarks(edges, 0x1000u << 16), ZTe_FALSE);
    ZtPointID ends[2] = {};
    ASSERT_EQ(e->Endpoints(edges, &ends[0], &ends[1]), ZTe_OK);
    EXPECT_EQ(ends[0], border->vrt0);
    EXPECT_EQ(ends[1], border->vrt1);

    Visits visits;
    visits.accessor = edges;
    visits.kind = Visits::kEdges;
    void* visitor = XObjectAllocate("test.visitor", &visits, nullptr);
    EXPECT_EQ(e->Enumerate(edges, 0x1000, visitor, nullptr), ZTe_OK);
    EXPECT_EQ(std::set<void*>(visits.seen.begin(), visits.seen.end()), (std::set<void*>{shared, border}));
    visits.seen.clear();
    EXPECT_EQ(e->Enumerate(edges, 0, visitor, nullptr), ZTe_OK); // the walk fills the table
    EXPECT_EQ(visits.seen.size(), 7u);
    EXPECT_EQ(std::set<void*>(visits.seen.begin(), visits.seen.end()).size(), 7u);

    // The marks stay with the records across a refresh.
    const double raised[3] = {0, 0, 1};
    MeshVertexSet(mesh, w[0], raised);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES);
    EXPECT_EQ(MeshEdgesValidate(mesh), table);
    ASSERT_EQ(e->Select(edges, shared), ZTe_OK);
    EXPECT_EQ(e->TestMarks(edges, 0x1000), ZTe_OK);

    // A visitor that removes a quad: the walk goes on over the edges left.
    visits.seen.clear();
    visits.onVisit = [&] {
        if (visits.seen.size() == 1) {
            MeshFreePolygon(mesh, right);
            MeshEdgesValidate(mesh);
        }
    };
    EXPECT_EQ(e->Enumerate(edges, 0, visitor, nullptr), ZTe_OK);
    ASSERT_EQ(MeshNumEdges(mesh, table), 4);
    std::set<void*> live;
    for (MeshEdge* x = MeshIterateEdges(table, nullptr); x; x = MeshIterateEdges(table, x))
        live.insert(x);
    const std::set<void*> seen(visits.seen.begin(), visits.seen.end());
    EXPECT_EQ(seen.size(), visits.seen.size());
    for (size_t i = 1; i < visits.seen.size(); ++i)
        EXPECT_TRUE(live.count(visits.seen[i])) << i;
    for (void* x : live)
        EXPECT_TRUE(seen.count(x));
    XObjectRelease(visitor);
    XObjectRelease(edges);
}

TEST_F(MeshIfaceTest, EngineInterfacesReadTheEdgeTableAndPolygonGeometry)
{
    MeshPolygon* quad = AddFace(mesh, {v[0], v[1], v[2], v[3]});
    ASSERT_MADE(quad);
    PTagSet(quad, MESH_TAG_MATERIAL, "Brass");
    void* first = MeshToExport(mesh, 1);
    void* second = MeshToExport(mesh, 0);
    const auto* r = T<MeshReadTable>(first);
    EXPECT_EQ(r->EdgeCount(first), 4);
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    // Next edge and edge by index give the table's records, each once.
    std::set<void*> walked, indexed;
    MeshEdgeInfo a = {};
    while (r->NextEdge(first, &a) == ZTe_OK && a.edge)
        walked.insert(a.edge);
    EXPECT_EQ(walked.size(), 4u);
    for (int i = 0; r->EdgeByIndex(first, i, &a) == ZTe_OK; ++i)
        indexed.insert(a.edge);
    EXPECT_EQ(indexed, walked);
    EXPECT_EQ(r->EdgeByIndex(first, 4, &a), ZTe_OUTOFBOUNDS);
    EXPECT_EQ(r->EdgeByIndex(first, -1, &a), ZTe_OUTOFBOUNDS);
    // The full build put the vertex first in the mesh's order first.
    ASSERT_EQ(r->EdgeBetween(second, v[2], v[1], &a), ZTe_OK);
    EXPECT_EQ(a.edge, MeshGetEdge(mesh, table, v[1], v[2]));
    EXPECT_EQ(a.vertex1, v[1]);
    EXPECT_EQ(a.index2, 2);
    ASSERT_EQ(a.polygonCount, 1);
    EXPECT_EQ(a.polygons[0], quad);
    EXPECT_EQ(r->EdgeBetween(first, v[0], v[2], &a), ZTe_NOTFOUND);
    MeshEdgeInfo b = {};
    ASSERT_EQ(r->EdgeInfo(first, MeshGetEdge(mesh, table, v[3], v[0]), &b), ZTe_OK);
    EXPECT_EQ(b.vertex1, v[0]);
    EXPECT_EQ(b.vertex2, v[3]);
    EXPECT_EQ(r->EdgeInfo(first, nullptr, &b), ZTe_NOTFOUND);
    void* const* list = nullptr;
    ASSERT_EQ(r->VertexEdges(first, v[1], &list), 2);
    EXPECT_EQ(std::set<void*>(list, list + 2),
              (std::set<void*>{MeshGetEdge(mesh, table, v[0], v[1]), MeshGetEdge(mesh, table, v[1], v[2])}));
    ASSERT_EQ(r->PolygonEdges(first, quad, &list), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list[i], MeshGetEdge(mesh, table, v[i], v[(i + 1) % 4])) << i;

    MeshVertexInfo vertex = {};
    EXPECT_EQ(r->VertexByIndex(first, 4, &vertex), ZTe_OUTOFBOUNDS);
    ASSERT_EQ(r->VertexByIndex(first, 3, &vertex), ZTe_OK);
    EXPECT_EQ(vertex.position[1], 30.0f);
    EXPECT_EQ(vertex.polygonCount, 1);
    EXPECT_EQ(r->MaterialCount(first), 1);
    EXPECT_STREQ(r->MaterialByIndex(first, 0), "Brass");
    EXPECT_STREQ(r->MapName(first, nullptr), "(- null vmap -)");
    MeshPolygonInfo hit = {};
    const double origin[3] = {0.5, 4, -1}, up[3] = {0, 0, 1};
    EXPECT_EQ(r->RayHit(first, origin, up, &hit), ZTe_FALSE); // the quad's corners lie on one line
    MeshVertex* x = Vertex(mesh, 0, 0, 0);
    ASSERT_MADE(x);
    MeshVertex* y = Vertex(mesh, 2, 0, 0);
    ASSERT_MADE(y);
    MeshVertex* z = Vertex(mesh, 0, 2, 0);
    ASSERT_MADE(z);
    MeshPolygon* flat = AddFace(mesh, {x, y, z});
    ASSERT_MADE(flat);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS); // refreshes the octree
    const double below[3] = {0.5, 0.5, -1};
    ASSERT_EQ(r->RayHit(first, below, up, &hit), ZTe_OK);
    EXPECT_EQ(hit.polygon, flat);
    double normal[3];
    EXPECT_EQ(r->PolygonNormal(first, flat, normal), ZTe_OK);
    EXPECT_DOUBLE_EQ(fabs(normal[2]), 1.0);
    // The first corner: with the polygon, against it (a dart listed from its
    // notch), and not to be told (the quad's corners lie on one line).
    MeshPolygon* dart =
        AddFace(mesh, {Vertex(mesh, 1, 1), Vertex(mesh, 0, 0), Vertex(mesh, 3, 1), Vertex(mesh, 0, 2)});
    ASSERT_MADE(dart);
    int32_t turn = 9;
    EXPECT_EQ(r->FirstConvexCorner(first, flat, &turn), ZTe_OK);
    EXPECT_EQ(turn, 1);
    EXPECT_EQ(r->FirstConvexCorner(first, dart, &turn), ZTe_OK);
    EXPECT_EQ(turn, -1);
    EXPECT_EQ(r->FirstConvexCorner(first, quad, &turn), ZTe_OK);
    EXPECT_EQ(turn, 0);

    void* writer = XObjectQuery(first, GUIDLookup(MESH_GUID_WRITE));
    ASSERT_NE(writer, nullptr);
    const auto* w = T<MeshWriteTable>(writer);
    MeshPolygonInfo made = {nullptr, "nosuch", nullptr, 0, 0};
    EXPECT_EQ(w->NewPolygon(writer, &made), ZTe_INVALIDARG);
    MeshVertex* three[3] = {v[0], v[1], v[2]};
    made = {nullptr, "face", three, 3, 0};
    EXPECT_EQ(w->NewPolygon(writer, &made), ZTe_OK);
    EXPECT_EQ(MeshNumPols(mesh), 4);
    EXPECT_EQ(XObjectQuery(second, GUIDLookup(MESH_GUID_WRITE)), nullptr);
    XObjectRelease(writer);
    XObjectRelease(first);
    XObjectRelease(second);
}

} // namespace
