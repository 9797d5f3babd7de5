// subd_fuzz.cpp -- libFuzzer target for the subdivision surface: the input
// describes a small cage (vertices, some at NaN or repeated positions, and
// polygons of 0 to 300 corners, repeated vertices, edges of three polygons,
// 2- and 256-gons), edge weights and UVs with seams; the target builds the
// surface, refreshes it after an incremental update, asks every query and
// fills vertex buffers. Nothing may loop, crash or leak.
//
// Build and run: see mesh_fuzz.cpp (target quillon_subd_fuzz, seeds
// quillon/fuzz/subd-seeds).
#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/math.h>
#include <sollum/zone.h>

#include <quillon/mesh.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/polyvbuf.h>
#include <quillon/ptch.h>
#include <quillon/pvmath.h>

namespace {

bool Started()
{
    static const bool started = [] {
        CkptInitialize();
        return VMathStartup() == 1 && PVMathStartup() == 1;
    }();
    return started;
}

struct Input
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : -1; }
    bool More() const { return at < size; }
};

float Coordinate(int b)
{
    if (b == 255)
        return NAN;
    return static_cast<float>(b % 16) / 4.0f;
}

void Exercise(Mesh* mesh, Input& in)
{
    const int vertexCount = 2 + in.Byte() % 14;
    std::vector<MeshVertex*> v;
    for (int i = 0; i < vertexCount; ++i) {
        const double p[3] = {Coordinate(in.Byte() & 255), Coordinate(in.Byte() & 255), Coordinate(in.Byte() & 255)};
        v.push_back(MeshNewVertex(mesh, p));
    }
    PolyType* subd = PolyTypeCodeLookup(POLY_SUBDIV);
    std::vector<MeshPolygon*> polygons;
    for (int p = 0; p < 8 && in.More(); ++p) {
        const int b = in.Byte() & 255;
        const int n = b == 250 ? 256 : (b == 251 ? 2 : b % 7);
        std::vector<MeshVertex*> list;
        for (int k = 0; k < n; ++k)
            list.push_back(v[static_cast<size_t>((in.Byte() & 255) + k) % v.size()]);
        polygons.push_back(MeshNewPolygon(mesh, subd, n, list.data(), 0));
    }
    VMap* weights = VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 1);
    VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
    for (int k = 0; k < 6 && in.More(); ++k) {
        MeshVertex* a = v[static_cast<size_t>(in.Byte() & 255) % v.size()];
        MeshVertex* b = v[static_cast<size_t>(in.Byte() & 255) % v.size()];
        const float w = (static_cast<float>(in.Byte() & 255) - 128.0f) / 32.0f;
        if (a != b)
            VMapESet(weights, a, b, &w);
        const float value[2] = {Coordinate(in.Byte() & 255), Coordinate(in.Byte() & 255)};
        if (!polygons.empty() && (in.Byte() & 1) && polygons[0]->vertexCount > 0)
            VMapPSet(uv, polygons[0]->vertexList[0], polygons[0], value);
        else
            VMapSet(uv, a, value);
    }
    SUBDSetLevel(mesh, 1 + (in.Byte() & 3));
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    SUBDSolveUVs(mesh, uv);
    float out[27];
    for (MeshVertex* vertex : v)
        SUBDGetCorner(mesh, vertex, out);
    for (MeshPolygon* polygon : polygons) {
        PolyTess tess = {};
        tess.flags = 0x1;
        subd->tessellate(polygon, mesh, &tess);
        for (int c = 0; c < polygon->vertexCount && c < 8; ++c) {
            SUBDGetUVCorner(mesh, uv, polygon, c, out);
            SUBDCornerNormal(mesh, polygon, c, out);
            SUBDGetEdgeBezier(mesh, polygon, c, out);
            SUBDGetUVEdgeBezier(mesh, uv, polygon, c, out);
            PolyEdgeGeom edge = {};
            edge.edge = c;
            subd->edge(polygon, mesh, &edge);
        }
        float box[6];
        subd->bound(polygon, mesh, nullptr, box);
    }
    // An incremental update of one vertex.
    MeshMarkVertex(v[0], MESH_MARK_DELTA);
    const double moved[3] = {1.5, NAN, 0.25};
    MeshVertexSet(mesh, v[0], moved);
    MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA);
    PolyVBDesc d[4] = {};
    d[0].kind = POLYVB_TRIANGLES;
    d[1].kind = POLYVB_NORMALS;
    d[2].pass = POLYVB_WIRE;
    d[2].kind = POLYVB_EDGE;
    d[2].width = 1;
    d[3].kind = POLYVB_MAP;
    d[3].map = uv;
    PolyVBuf* build = PolyVBufCreate(mesh, d, 4);
    if (!build)
        return;
    PolyVBufResetCount(build);
    for (MeshPolygon* polygon : polygons)
        PolyVBufCountPoly(polygon, build);
    PolyVBufAllocate(build, 0);
    PolyVBufResetCount(build);
    for (PolyVBDesc& desc : d)
        if (desc.buffer)
            AVBUpdateBegin(desc.buffer, 0);
    for (MeshPolygon* polygon : polygons) {
        PolyVBufGenPoly(polygon, build);
        if (d[1].buffer)
            SUBDVBufSmoothEdge(build, polygon, d[1].buffer, 0);
    }
    for (PolyVBDesc& desc : d)
        if (desc.buffer)
            AVBUpdateEnd(desc.buffer);
    PolyVBufFree(build);
    PolyVBufDestroy(build);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Started() || size == 0)
        return 0;
    Input in{data, size};
    Mesh* mesh = MeshCreate();
    CkptBoundary([&] { Exercise(mesh, in); });
    MeshDestroy(mesh);
    return 0;
}
