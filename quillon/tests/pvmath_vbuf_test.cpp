// Display buffers of the octree's bins: the descriptors the clients choose,
// the curve set, in-place refreshes against fresh builds, one polygon's
// arrays, displaced bins, failures and the drawing layer's definition.
#include <set>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/zone.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathvb.h>

#include "fault_points.h"
#include "pvmath_fixture.h"

namespace {

class VBTest : public DisplayTest
{};

template <class T = float>
std::vector<T> Data(AVBuffer* buffer)
{
    return BufferData<T>(buffer);
}

std::vector<std::pair<int, int>> Kinds(const MeshOTBin* bin)
{
    std::vector<std::pair<int, int>> kinds;
    for (uint32_t i = 0; i < bin->mainCount; ++i)
        kinds.emplace_back(bin->mainDesc[i].pass, bin->mainDesc[i].kind);
    return kinds;
}

AVBuffer* BufferOf(MeshOTBin* bin, int set, int kind)
{
    for (uint32_t i = 0; i < bin->mainCount; ++i)
        if (bin->mainDesc[i].pass == set && bin->mainDesc[i].kind == kind)
            return bin->mainDesc[i].buffer;
    return nullptr;
}

using KindList = std::vector<std::pair<int, int>>;

TEST_F(VBTest, WithoutClientsTheFirstBuildMakesShadedBuffersAndSetsEveryCounter)
{
    EXPECT_EQ(MeshVBGLPolyCount(mesh), 0);
    MeshPolygon* quad = Polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(MeshVBClientCount(i), 0);
    MeshOT* ot = MeshVBValidate(mesh);
    ASSERT_NE(ot, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(MeshVBClientCount(i), 1);
    MeshOTBin* bin = OnlyBin(ot);
    EXPECT_EQ(Kinds(bin), (KindList{{0, 0}, {0, 4}, {0, 5}, {0, 1}}));
    EXPECT_EQ(Data(BufferOf(bin, 0, 4)), (std::vector<float>{0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0}));
    EXPECT_EQ(Data(BufferOf(bin, 0, 5)), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(Data<uint32_t>(BufferOf(bin, 0, 1)), (std::vector<uint32_t>{0, 1, 1, 2, 2, 3, 3, 0}));
    EXPECT_EQ(Data<uint32_t>(BufferOf(bin, 0, 0)).size(), 6u);
    EXPECT_EQ(bin->vertexCount, 4);
    EXPECT_EQ(bin->elementCount, 2);
    EXPECT_EQ(bin->largestVertices, 4u);
    EXPECT_EQ(MeshVBGLPolyCount(mesh), 2);
    EXPECT_NE(bin->shadingNormals, nullptr);
    EXPECT_EQ(bin->basePositions, nullptr); // not displaced
    int start = -1, indexStart = -1;
    AVBuffer* indices = nullptr;
    EXPECT_EQ(MeshVBGetPolyAVB(quad, ot, &start, &indices, &indexStart), BufferOf(bin, 0, 4));
    EXPECT_EQ(indices, BufferOf(bin, 0, 0));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(indexStart, 0);
    EXPECT_NE(ot->tableState[1] & 0x4, 0u);
}

TEST_F(VBTest, WireframeClientsReadTheirOwnSetUntilAShadedClientExists)
{
    MeshVBClient* wire = Client(1, 0);
    Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    MeshOT* ot = MeshVBValidate(mesh);
    MeshOTBin* bin = OnlyBin(ot);
    EXPECT_EQ(Kinds(bin), (KindList{{1, 1}, {1, 4}}));
    AVBuffer *positions = nullptr, *normals = nullptr, *indices = nullptr;
    ASSERT_EQ(MeshVBGet(ot, wire, bin->key, 1, &positions, &normals, nullptr, &indices), 1);
    EXPECT_EQ(positions, bin->mainDesc[1].buffer);
    EXPECT_EQ(indices, bin->mainDesc[0].buffer);
    EXPECT_EQ(normals, nullptr);
    EXPECT_EQ(MeshVBGet(ot, wire, bin->key, 0, &positions, &normals, nullptr, &indices), 0); // no hidden bin

    Client(0, 1);
    MeshVBFreeAVBs(mesh);
    EXPECT_EQ(ot->tableState[1] & 0x4, 0u);
    EXPECT_EQ(bin->mainDesc[0].buffer, nullptr);
    ot = MeshVBValidate(mesh);
    EXPECT_EQ(Kinds(bin), (KindList{{0, 0}, {0, 4}, {0, 5}, {0, 1}}));
    ASSERT_EQ(MeshVBGet(ot, wire, bin->key, 1, &positions, &normals, nullptr, &indices), 1);
    EXPECT_EQ(positions, BufferOf(bin, 0, 4));
    EXPECT_EQ(indices, BufferOf(bin, 0, 1));
}

TEST_F(VBTest, PolygonsWithoutSurfaceVerticesAreDrawnFromTheCurveSet)
{
    MeshPolygon* quad = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    MeshMarkPolygon(quad, MESHVB_CURVE_MARK); // a stale mark: the build clears it
    MeshPolygon* two = Polygon({{3, 0}, {4, 1}});
    MeshPolygon* one = Polygon({{5, 5}});
    MeshPolygon* curve = Polygon({{0, 3}, {1, 4}, {2, 3}, {3, 4}}, Curve());
    MeshOT* ot = MeshVBValidate(mesh);
    MeshOTBin* bin = OnlyBin(ot);
    EXPECT_EQ(quad->head.marks & MESHVB_CURVE_MARK, 0);
    for (MeshPolygon* p : {two, one, curve})
        EXPECT_NE(p->head.marks & MESHVB_CURVE_MARK, 0);
    EXPECT_EQ(ot->curveSet, 1);
    EXPECT_EQ(bin->vertexCount, 4); // only the quad is a surface

    int start = -1, indexStart = -1;
    AVBuffer* lines = nullptr;
    AVBuffer* positions = MeshVBGetPolyAVB(two, ot, &start, &lines, &indexStart);
    ASSERT_EQ(positions, bin->curveDesc[1].buffer);
    EXPECT_EQ(lines, bin->curveDesc[0].buffer);
    const std::vector<float> p = Data(positions);
    ASSERT_GE(p.size(), static_cast<size_t>(3 * start + 6));
    EXPECT_EQ(std::vector<float>(p.begin() + 3 * start, p.begin() + 3 * start + 6),
              (std::vector<float>{3, 0, 0, 4, 1, 0}));
    const std::vector<uint32_t> l = Data<uint32_t>(lines);
    EXPECT_EQ(l[2 * indexStart], static_cast<uint32_t>(start));
    EXPECT_NE(MeshVBGetPolyAVB(curve, ot, &start, nullptr, nullptr), nullptr);

    int triangles = -1, vertices = -1;
    EXPECT_EQ(
        MeshVBGetPolyVrts(two, mesh, nullptr, nullptr, nullptr, nullptr, nullptr, &triangles, &vertices),
        nullptr);
    EXPECT_EQ(triangles, 0);
}

TEST_F(VBTest, RefreshesRewriteVertexBuffersInPlaceAndKeepTheIndexBuffers)
{
    Grid(3);
    MeshPolygon* two = Polygon({{5, 0}, {6, 1}});
    MeshOT* ot = MeshVBValidate(mesh);
    MeshOTBin* bin = OnlyBin(ot);
    AVBuffer* triangles = BufferOf(bin, 0, 0);
    AVBuffer* lines = BufferOf(bin, 0, 1);
    const auto triangleData = Data<uint32_t>(triangles);
    const auto lineData = Data<uint32_t>(lines);

    for (uint32_t bits : {0x20u, 0xa0u}) {
        SCOPED_TRACE(bits);
        // Move a corner vertex of the grid and one of the two-vertex face.
        for (MeshVertex* v : {MeshVrtByIndex(mesh, 5), two->vertexList[1]}) {
            double p[3];
            MeshVertexPos(mesh, v, p);
            p[2] += 0.75;
            p[0] += 0.25;
            MeshVertexSet(mesh, v, p);
            MeshMarkVertex(v, MESH_MARK_DELTA);
        }
        MeshMarkPols(mesh, 0, MESH_MARK_DELTA, nullptr, nullptr, nullptr, nullptr);
        MeshChangeEvent(mesh, bits);
        ASSERT_EQ(MeshVBValidate(mesh), ot);
        EXPECT_EQ(BufferOf(bin, 0, 0), triangles);
        EXPECT_EQ(BufferOf(bin, 0, 1), lines);
        EXPECT_EQ(Data<uint32_t>(triangles), triangleData);
        EXPECT_EQ(Data<uint32_t>(lines), lineData);
        const auto positions = Data(BufferOf(bin, 0, 4));
        const auto normals = Data(BufferOf(bin, 0, 5));
        const auto curves = Data(bin->curveDesc[1].buffer);
        MeshMarkPols(mesh, 0, MESH_MARK_DELTA << 16, nullptr, nullptr, nullptr, nullptr);
        MeshMarkVrts(mesh, 0, MESH_MARK_DELTA << 16, nullptr, nullptr, nullptr);

        MeshVBFreeAVBs(mesh); // a fresh build to compare with
        MeshVBValidate(mesh);
        EXPECT_EQ(Data(BufferOf(bin, 0, 4)), positions);
        EXPECT_EQ(Data(BufferOf(bin, 0, 5)), normals);
        EXPECT_EQ(Data(bin->curveDesc[1].buffer), curves);
        triangles = BufferOf(bin, 0, 0);
        lines = BufferOf(bin, 0, 1);
    }

    MeshChangeEvent(mesh, MESH_CHANGE_POLYTYPE);
    EXPECT_EQ(OnlyBin(ot), bin); // the bins stay
    EXPECT_EQ(BufferOf(bin, 0, 4), nullptr);
    EXPECT_EQ(bin->curveDesc[1].buffer, nullptr);
    EXPECT_EQ(ot->tableState[1] & 0x4, 0u);
    EXPECT_EQ(ot->displayWanted, 0);
    MeshVBValidate(mesh);
    EXPECT_NE(BufferOf(bin, 0, 4), nullptr);
}

TEST_F(VBTest, OnePolygonsArraysMatchTheBinForAFourComponentMap)
{
    Polygon({{0, 0}, {1, 0}, {0, 1}});
    MeshPolygon* quad = Polygon3({{2, 0, 0}, {3, 0, 1}, {3, 1, 1}, {2, 1, 0}});
    VMap* rgba = VMapFindPublic(mesh, VMAP_RGBA, "paint", 1);
    for (int i = 0; i < 4; ++i) {
        const float value[4] = {0.1f * i, 0.2f, 0.3f, 1.0f - 0.1f * i};
        VMapSet(rgba, quad->vertexList[i], value);
    }
    MeshChangeEvent(mesh, MESH_CHANGE_MAPS);
    float *normals = nullptr, *values = nullptr;
    uint32_t* triangles = nullptr;
    int triangleCount = 0, vertexCount = 0;
    const float* positions = MeshVBGetPolyVrts(quad, mesh, &normals, &triangles, rgba, &values, nullptr,
                                               &triangleCount, &vertexCount);
    ASSERT_NE(positions, nullptr);
    ASSERT_EQ(vertexCount, 4);
    ASSERT_EQ(triangleCount, 2);
    MeshOT* ot = MeshVBValidate(mesh);
    MeshOTBin* bin = OnlyBin(ot);
    int start = 0, indexStart = 0;
    AVBuffer* indexBuffer = nullptr;
    MeshVBGetPolyAVB(quad, ot, &start, &indexBuffer, &indexStart);
    const auto binPositions = Data(BufferOf(bin, 0, 4));
    const auto binNormals = Data(BufferOf(bin, 0, 5));
    const auto binTriangles = Data<uint32_t>(indexBuffer);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(positions[i], binPositions[3 * start + i]);
        EXPECT_EQ(normals[i], binNormals[3 * start + i]);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(triangles[i] + static_cast<uint32_t>(start), binTriangles[3 * indexStart + i]);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(values[4 * i + k], VMapGet(rgba, quad->vertexList[i])[k]);
}

TEST_F(VBTest, AnEdgeOfAPolygonDrawnFromABinUsesTheBinsPositions)
{
    Polygon({{0, 0}, {1, 0}, {0, 1}});
    MeshPolygon* quad = Polygon({{2, 0}, {3, 0}, {3, 1}, {2, 1}});
    MeshOT* ot = MeshVBValidate(mesh);
    MeshOTBin* bin = OnlyBin(ot);
    int start = 0;
    MeshVBGetPolyAVB(quad, ot, &start, nullptr, nullptr);
    // The bin's copy is what is drawn: make it differ from the mesh.
    auto* positions =
        static_cast<float*>(AVBGetSystemData(BufferOf(bin, 0, 4), nullptr, nullptr, nullptr, nullptr));
    positions[3 * start + 3 * 2 + 2] = 0.5f;
    PolyEdgeRequest request = {};
    request.edge = 1;
    ASSERT_EQ(PolygonVBGenEdge(quad, mesh, ot, &request), 1);
    ASSERT_EQ(request.vertexCount, 4);
    EXPECT_EQ(request.lines[0], 1u);
    EXPECT_EQ(request.lines[1], 2u);
    EXPECT_EQ(request.positions[3 * 2 + 2], 0.5f);
    EXPECT_EQ(request.positions[3 * 1 + 0], 3.0f);
    ASSERT_EQ(PolygonVBGenEdge(quad, mesh, nullptr, &request), 1); // the wire pass: the mesh's own
    EXPECT_EQ(request.positions[3 * request.lines[1] + 2], 0.0f);
}

int Displaced(void*)
{
    return 1;
}
const MeshBinDisplayHooks kDisplaced = {Displaced, nullptr, nullptr, nullptr};

TEST_F(VBTest, ADisplacedBinGetsBaseCopiesOfItsPositionsAndNormals)
{
    const MeshBinDisplayHooks* previous = MeshSetBinDisplayHooks(&kDisplaced);
    Grid(2);
    MeshOT* ot = MeshVBValidate(mesh);
    MeshOTBin* bin = OnlyBin(ot);
    ASSERT_NE(bin->basePositions, nullptr);
    EXPECT_EQ(Data(bin->basePositions), Data(BufferOf(bin, 0, 4)));
    EXPECT_EQ(Data(bin->baseNormals), Data(BufferOf(bin, 0, 5)));
    // A position change rewrites the copies in place.
    MeshVertexSet(mesh, MeshVrtByIndex(mesh, 4), std::array<double, 3>{1, 1, 2}.data());
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL);
    MeshVBValidate(mesh);
    EXPECT_EQ(Data(bin->basePositions), Data(BufferOf(bin, 0, 4)));
    EXPECT_EQ(Data(bin->baseNormals), Data(BufferOf(bin, 0, 5)));
    MeshSetBinDisplayHooks(previous);
}

TEST_F(VBTest, AFailedAllocationLeavesNoDisplayValidMark)
{
    Grid(2);
    Polygon({{5, 0}, {6, 1}});
    MeshOT* ot = MeshOTValidatePCount(mesh, nullptr);
    int failed = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        MeshVBFreeAVBs(mesh);
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            const int built = CkptInner(0, [&] {
                MeshVBValidate(mesh);
                return 1;
            });
            fired = faults.fired();
            if (!built) {
                CkptLatchCode();
                EXPECT_EQ(ot->tableState[1] & 0x4, 0u);
                ++failed;
            }
        }
        if (!fired)
            break;
    }
    EXPECT_GT(failed, 3);
    MeshVBValidate(mesh);
    EXPECT_NE(ot->tableState[1] & 0x4, 0u);
    EXPECT_EQ(OnlyBin(ot)->vertexCount, 16); // 4 quads of 4 display vertices
}

std::set<AVBuffer*> g_drawn;

AVBuffer* DrawnV(int count, int components, const void* data)
{
    AVBuffer* b = AVBSystemKind.createV(count, components, data);
    g_drawn.insert(b);
    return b;
}

AVBuffer* DrawnI(int count, int components, const void* data)
{
    AVBuffer* b = AVBSystemKind.createI(count, components, data);
    g_drawn.insert(b);
    return b;
}

const AVBKind kDrawn = {DrawnV, DrawnI};

TEST_F(VBTest, WithTheDrawingLayersTypeTheBuffersComeOutInItsDefinition)
{
    const AVBKind* previous = AVBSetDefinition(1, &kDrawn);
    g_drawn.clear();
    MeshVBSetAVBType(1);
    Polygon({{0, 0}, {1, 0}, {1, 1}});
    Polygon({{5, 0}, {6, 1}});
    MeshOT* ot = MeshVBValidate(mesh);
    MeshOTBin* bin = OnlyBin(ot);
    for (uint32_t i = 0; i < bin->mainCount; ++i)
        EXPECT_EQ(g_drawn.count(bin->mainDesc[i].buffer), 1u) << i;
    for (const PolyVBDesc& d : bin->curveDesc)
        EXPECT_EQ(g_drawn.count(d.buffer), 1u);
    EXPECT_EQ(g_drawn.count(bin->shadingNormals), 1u);
    EXPECT_EQ(Data(BufferOf(bin, 0, 4)), (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
    MeshVBSetAVBType(0);
    AVBSetDefinition(1, previous);
}

} // namespace
