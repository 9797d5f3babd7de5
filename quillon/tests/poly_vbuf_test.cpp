// Polygon vertex buffers: counting and allocation, the nine kinds with
// absolute indices, map values with missing entries, the generic slots of a
// quad-tessellating type, and the lines of one polygon edge.
#include <array>

#include <quillon/polyvbuf.h>

#include "mesh_fixture.h"

namespace {

using PolyVBufTest = OneMeshTest;

template <class T>
std::vector<T> Data(const PolyVBDesc& d)
{
    int components = 0, count = 0;
    auto* data = static_cast<T*>(AVBGetSystemData(d.buffer, nullptr, &components, &count, nullptr));
    return std::vector<T>(data, data + static_cast<size_t>(components) * static_cast<size_t>(count));
}

// Runs a whole build over the mesh's polygons.
void Build(Mesh* mesh, PolyVBDesc* descriptors, int count)
{
    PolyVBuf* buffer = PolyVBufCreate(mesh, descriptors, count);
    ASSERT_NE(buffer, nullptr);
    const int polygons = MeshNumPols(mesh);
    PolyVBufResetCount(buffer);
    for (int i = 0; i < polygons; ++i)
        PolyVBufCountPoly(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), buffer);
    EXPECT_EQ(PolyVBufAllocate(buffer, 0), 1);
    PolyVBufResetCount(buffer);
    for (int i = 0; i < count; ++i)
        if (descriptors[i].buffer)
            AVBUpdateBegin(descriptors[i].buffer, 0);
    for (int i = 0; i < polygons; ++i)
        PolyVBufGenPoly(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), buffer);
    for (int i = 0; i < count; ++i)
        if (descriptors[i].buffer)
            AVBUpdateEnd(descriptors[i].buffer);
    PolyVBufDestroy(buffer);
}

void FreeBuffers(PolyVBDesc* descriptors, int count)
{
    for (int i = 0; i < count; ++i)
        if (descriptors[i].buffer)
            AVBDestroy(descriptors[i].buffer);
}

PolyVBDesc Desc(int pass, int kind, int width = 0)
{
    PolyVBDesc d = {};
    d.pass = pass;
    d.kind = kind;
    d.width = width;
    return d;
}

const float* Constant(void* data, MeshVertex*, MeshPolygon*)
{
    return static_cast<const float*>(data);
}

TEST_F(PolyVBufTest, AllNineKindsFillWithAbsoluteIndices)
{
    // A triangle, then a quad: the quad's indices start at 3.
    MeshVertex* v[5] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1),
                        Vertex(mesh, 2, 0)};
    MeshPolygon* triangle = AddFace(mesh, {v[1], v[4], v[2]});
    AddFace(mesh, {v[0], v[1], v[2], v[3]});
    VMap* weights = VMapCreate(mesh, VMAP_WEIGHT);
    const float w = 0.5f;
    VMapSet(weights, v[1], &w);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    const float constant[2] = {7, 8};

    PolyVBDesc d[] = {Desc(POLYVB_SURFACE, POLYVB_TRIANGLES),  Desc(POLYVB_WIRE, POLYVB_LINES),
                      Desc(POLYVB_WIRE, POLYVB_EDGE, 1),       Desc(POLYVB_SURFACE, POLYVB_VERTEX, 2),
                      Desc(POLYVB_SURFACE, POLYVB_POSITIONS),  Desc(POLYVB_SURFACE, POLYVB_NORMALS),
                      Desc(POLYVB_SURFACE, POLYVB_POLYNORMAL), Desc(POLYVB_SURFACE, POLYVB_MAP),
                      Desc(POLYVB_SURFACE, POLYVB_VALUES, 2),  Desc(2, POLYVB_TRIANGLES)};
    d[7].map = weights;
    d[8].value = Constant;
    d[8].userData = const_cast<float*>(constant);
    Build(mesh, d, 10);

    EXPECT_EQ(Data<uint32_t>(d[0]), (std::vector<uint32_t>{0, 1, 2, 3, 4, 6, 5, 6, 4}));
    EXPECT_EQ(Data<uint32_t>(d[1]), (std::vector<uint32_t>{0, 1, 1, 2, 2, 0, 3, 4, 4, 5, 5, 6, 6, 3}));
    EXPECT_EQ(Data<uint32_t>(d[2]), (std::vector<uint32_t>{1, 2, 4, 5}));
    EXPECT_EQ(Data<uint32_t>(d[3]), (std::vector<uint32_t>{2, 5}));
    EXPECT_EQ(Data<float>(d[4]),
              (std::vector<float>{1, 0, 0, 2, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    const std::vector<float> normals = Data<float>(d[5]);
    ASSERT_EQ(normals.size(), 21u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(normals[3 * i + 2], 1.0f) << i;
    EXPECT_EQ(Data<float>(d[6]), Data<float>(d[5])); // flat faces in one plane
    // Weights count missing values as zeros, vertex by vertex.
    EXPECT_EQ(Data<float>(d[7]), (std::vector<float>{0.5f, 0, 0, 0, 0.5f, 0, 0}));
    EXPECT_EQ(Data<float>(d[8]).size(), 14u);
    EXPECT_EQ(Data<float>(d[8])[13], 8.0f);
    // Another pass receives nothing and gets an empty buffer.
    EXPECT_EQ(d[9].vertexCount, 0);
    EXPECT_EQ(d[9].elementCount, 0);
    ASSERT_NE(d[9].buffer, nullptr);
    EXPECT_TRUE(Data<uint32_t>(d[9]).empty());
    (void)triangle;
    FreeBuffers(d, 10);
}

TEST_F(PolyVBufTest, AMapWhoseMissingValuesAreNotZerosEmptiesThePolygon)
{
    MeshVertex* v[3] = {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 0, 1)};
    AddFace(mesh, {v[0], v[1], v[2]});
    VMap* uv = VMapCreate(mesh, VMAP_TEXTURE);
    const float a[2] = {0.25f, 0.75f};
    VMapSet(uv, v[0], a);
    VMapSet(uv, v[1], a);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    PolyVBDesc d = Desc(POLYVB_SURFACE, POLYVB_MAP);
    d.map = uv;
    Build(mesh, &d, 1);
    EXPECT_EQ(Data<float>(d), std::vector<float>(6, 0.0f));
    FreeBuffers(&d, 1);
}

TEST_F(PolyVBufTest, WireLinesAndASecondAllocation)
{
    MeshVertex* v[4] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1)};
    AddFace(mesh, {v[0], v[1], v[2]});
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    PolyVBDesc d[2] = {Desc(POLYVB_WIRE, POLYVB_LINES), Desc(POLYVB_WIRE, POLYVB_TRIANGLES)};
    PolyVBuf* buffer = PolyVBufCreate(mesh, d, 2);
    PolyVBufCountPoly(MeshPolByIndex(mesh, 0), buffer);
    EXPECT_EQ(d[0].vertexCount, 3);
    EXPECT_EQ(d[0].elementCount, 3);
    EXPECT_EQ(d[1].elementCount, 0); // triangles only in the surface pass
    PolyVBufAllocate(buffer, 0);
    AVBuffer* first = d[0].buffer;
    AVBDestroy(d[1].buffer);
    d[1].buffer = nullptr;
    PolyVBufAllocate(buffer, 0);
    EXPECT_EQ(d[0].buffer, first);
    EXPECT_NE(d[1].buffer, nullptr);
    PolyVBufFree(buffer);
    EXPECT_EQ(d[0].buffer, nullptr);
    EXPECT_EQ(d[1].buffer, nullptr);
    EXPECT_EQ(PolyVBufGetData(buffer, Face()) != nullptr, true);
    EXPECT_EQ(PolyVBufGetData(buffer, Curve()), nullptr); // no curves in the mesh
    PolyVBufDestroy(buffer);
}

// A type that tessellates into one quad and whose edges are straight.
void QuadCount(MeshPolygon*, Mesh*, PolyTess* tess)
{
    tess->kind = 4;
    tess->vertexCount = 4;
    tess->elementCount = 1;
}

void QuadTessellate(MeshPolygon* polygon, Mesh* mesh, PolyTess* tess)
{
    static uint32_t quad[4] = {0, 1, 2, 3};
    static float positions[12];
    QuadCount(polygon, mesh, tess);
    for (int i = 0; i < 4; ++i)
        MeshVertexPosF(mesh, polygon->vertexList[i], positions + 3 * i);
    tess->elements = quad;
    tess->positions = positions;
}

void QuadEdge(MeshPolygon* polygon, Mesh* mesh, PolyEdgeGeom* geometry)
{
    static float points[6];
    const int n = polygon->vertexCount;
    MeshVertexPosF(mesh, polygon->vertexList[geometry->edge], points);
    MeshVertexPosF(mesh, polygon->vertexList[(geometry->edge + 1) % n], points + 3);
    geometry->pointCount = 2;
    geometry->points = points;
}

TEST_F(PolyVBufTest, TheGenericSlotsTurnQuadsIntoTwoTriangles)
{
    PolyType patch = {};
    patch.code = ZT_ID4('Q', 'U', 'A', 'D');
    patch.flags = POLYTYPE_SURFACE | POLYTYPE_CONTROL;
    patch.count = QuadCount;
    patch.tessellate = QuadTessellate;
    patch.edge = QuadEdge;
    MeshVertex* v[4] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1)};
    MeshPolygon* quads[2] = {MeshNewPolygon(mesh, &patch, 4, v, 0), MeshNewPolygon(mesh, &patch, 4, v, 0)};

    PolyVBDesc d[4] = {Desc(POLYVB_SURFACE, POLYVB_TRIANGLES), Desc(POLYVB_WIRE, POLYVB_EDGE, 2),
                       Desc(POLYVB_SURFACE, POLYVB_POSITIONS), Desc(POLYVB_WIRE, POLYVB_VERTEX, 1)};
    void* state = PolygonVBAlloc(mesh, d, 4);
    for (MeshPolygon* q : quads)
        PolygonVBCount(state, q);
    EXPECT_EQ(d[0].vertexCount, 8);
    EXPECT_EQ(d[0].elementCount, 4); // two triangles per quad
    EXPECT_EQ(d[1].vertexCount, 16);
    EXPECT_EQ(d[1].elementCount, 2); // the selected edge of each
    EXPECT_EQ(d[3].elementCount, 2); // one vertex each
    d[0].buffer = AVBCreateI(0, d[0].elementCount, 3, nullptr);
    d[1].buffer = AVBCreateI(0, d[1].elementCount, 2, nullptr);
    d[2].buffer = AVBCreateV(0, d[2].vertexCount, 3, nullptr);
    d[3].buffer = AVBCreateI(0, d[3].elementCount, 1, nullptr);
    for (PolyVBDesc& desc : d)
        desc.vertexCount = desc.elementCount = 0;
    for (MeshPolygon* q : quads)
        PolygonVBStore(state, q, nullptr);
    EXPECT_EQ(Data<uint32_t>(d[0]), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(Data<uint32_t>(d[1]), (std::vector<uint32_t>{4, 5, 12, 13}));
    EXPECT_EQ(Data<float>(d[2])[3 * 6], 1.0f); // vertex 2 of the second quad at (1, 1, 0)
    EXPECT_EQ(d[0].elementCount, 4);
    EXPECT_EQ(d[1].vertexCount, 16);
    EXPECT_EQ(Data<uint32_t>(d[3]), (std::vector<uint32_t>{2, 10})); // the first sample of edge 1
    FreeBuffers(d, 4);
    PolygonVBFree(state);
}

TEST_F(PolyVBufTest, AnEdgeIsDrawnAsItsWirePassDrawsIt)
{
    MeshVertex* v[4] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1)};
    MeshPolygon* quad = AddFace(mesh, {v[0], v[1], v[2], v[3]});
    MeshVertex* ends[2] = {v[0], v[2]};
    MeshPolygon* curve = MeshNewPolygon(mesh, Curve(), 2, ends, 0);
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);

    PolyEdgeRequest request = {};
    request.edge = 1;
    ASSERT_EQ(PolygonVBGenEdge(quad, mesh, nullptr, &request), 1);
    ASSERT_EQ(request.vertexCount, 4);
    EXPECT_EQ(request.lines[0], 1u);
    EXPECT_EQ(request.lines[1], 2u);
    EXPECT_EQ(request.positions[3 * 2 + 1], 1.0f); // vertex 2 at (1, 1)

    // A curve has no surface lines: its edge comes from its wire samples.
    request.edge = 0;
    ASSERT_EQ(PolygonVBGenEdge(curve, mesh, nullptr, &request), 30);
    EXPECT_EQ(request.vertexCount, 31);
    EXPECT_EQ(request.lines[2 * 29 + 1], 30u);
    EXPECT_FLOAT_EQ(request.positions[3 * 30], 1.0f);
}

} // namespace
