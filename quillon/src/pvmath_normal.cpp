// pvmath_normal.cpp -- vertex normals, smooth normals within smoothing
// angles and groups, corner (limit) positions and UVs, and counts of a
// mesh's elements.
//
// Sections: corner queries of the subdivision types; smooth normals; vertex
// normals and positions; counts.
#include <math.h>

#include <sollum/mathvec.h>

#include <quillon/meshinst.h>
#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/pvmathgeom.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint16_t kCurveSetMark = 0x800;

// --- Corner queries of the subdivision types ------------------------------------------------------
//
// The limit positions, normals and UVs belong to the subdivision surfaces
// (PolySetSubdivHooks); without them no vertex has one and callers take the
// cage.

int LimitPosition(uint32_t code, Mesh* mesh, MeshVertex* vertex, float* out)
{
    return PVMathSubdivHooks()->limitPosition(code, mesh, vertex, out);
}

int LimitNormal(uint32_t code, Mesh* mesh, MeshPolygon* polygon, int corner, float* out)
{
    return PVMathSubdivHooks()->limitNormal(code, mesh, polygon, corner, out);
}

int LimitUV(uint32_t code, Mesh* mesh, VMap* map, MeshPolygon* polygon, int corner, float* out)
{
    return PVMathSubdivHooks()->limitUV(code, mesh, map, polygon, corner, out);
}

bool LinearUV(Mesh* mesh)
{
    return PVMathSubdivHooks()->linearUV(MeshInstRoot(mesh)) != 0;
}

uint32_t CodeOf(const MeshPolygon* polygon)
{
    return polygon->type ? PolyTypeGetID(polygon->type) : 0;
}

bool Limited(uint32_t code)
{
    return code == POLY_PATCH || code == POLY_SUBDIV || code == POLY_PSUBDIV;
}

MeshPolygon** PolygonsOf(Mesh* mesh, MeshVertex* vertex, int* count)
{
    *count = 0;
    MeshIC* ic = MeshICValidate(mesh);
    MeshPolygon** list = ic ? MeshICPolygonList(ic, vertex, count) : nullptr;
    if (!list)
        *count = 0;
    return list;
}

// --- Smooth normals ----------------------------------------------------------------------------

// The blend of the polygon's normal n0 with the normals its neighbours at
// the vertex give through `normalOf` (false: none).
template <class NormalOf, class Dot>
int SmoothNormal(MeshIC* ic, MeshPolygon* polygon, MeshVertex* vertex, const double* n0, double cosLimit,
                 double amount, NormalOf&& normalOf, Dot&& dot, double* out)
{
    if (amount == 0.0) {
        for (int i = 0; i < 3; ++i)
            out[i] = n0[i];
        return 1;
    }
    double sum[3] = {n0[0], n0[1], n0[2]};
    const char* groups = PTagGet(polygon, MESH_TAG_SMOOTHING);
    int count = 0;
    MeshPolygon** around = MeshICPolygonList(ic, vertex, &count);
    for (int i = 0; around && i < count; ++i) {
        MeshPolygon* other = around[i];
        double np[3];
        if (other == polygon || SMGPTagsAreDifferent(other, groups) || !normalOf(other, np))
            continue;
        if (dot(n0, np) > cosLimit)
            for (int k = 0; k < 3; ++k)
                sum[k] += np[k];
    }
    if (!VNormalize(sum))
        return 0;
    for (int i = 0; i < 3; ++i)
        out[i] = n0[i] + (sum[i] - n0[i]) * amount;
    return 1;
}

bool GeoNormalOf(MeshGNCache* normals, MeshPolygon* polygon, double* out)
{
    const float* n = normals ? MeshPolyGeoNormal(normals, polygon) : nullptr;
    for (int k = 0; k < 3; ++k)
        out[k] = n ? n[k] : 0.0;
    return n != nullptr;
}

// --- Counts -----------------------------------------------------------------------------------

template <class Fn>
int MaxOverVertices(Mesh* mesh, uint32_t mode, Fn&& fn)
{
    int largest = 0;
    MeshForLiveVertices(mesh, mode, [&](MeshVertex* v) {
        const int n = fn(v);
        if (n > largest)
            largest = n;
    });
    return largest;
}

} // namespace

extern "C" {

// --- Smooth normals ----------------------------------------------------------------------------

int MeshICGetSmoothNormal(MeshIC* ic, Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, double cosLimit,
                          double amount, double* out)
{
    MeshGNCache* normals = MeshGNValidate(mesh);
    double n0[3];
    GeoNormalOf(normals, polygon, n0);
    return SmoothNormal(
        ic, polygon, vertex, n0, cosLimit, amount,
        [&](MeshPolygon* other, double* np) { return GeoNormalOf(normals, other, np); },
        [](const double* a, const double* b) {
            // The polygon normals are floats: their dot product is too.
            return static_cast<double>(static_cast<float>(a[0]) * static_cast<float>(b[0])
                                       + static_cast<float>(a[1]) * static_cast<float>(b[1])
                                       + static_cast<float>(a[2]) * static_cast<float>(b[2]));
        },
        out);
}

int MeshICGetSmoothNormalAverage(MeshIC* ic, Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex,
                                 double cosLimit, double amount, double* out)
{
    double n0[3];
    if (!PolygonVertexNormal(mesh, polygon, vertex, n0))
        GeoNormalOf(MeshGNValidate(mesh), polygon, n0);
    return SmoothNormal(
        ic, polygon, vertex, n0, cosLimit, amount,
        [&](MeshPolygon* other, double* np) { return PolygonVertexNormal(mesh, other, vertex, np) != 0; },
        [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }, out);
}

// --- Vertex normals and positions -----------------------------------------------------------------

int VertexGeoNormal(MeshVertex* vertex, double* out)
{
    Mesh* mesh = vertex->head.mesh;
    out[0] = out[1] = out[2] = 0.0;
    int count = 0;
    MeshPolygon** list = PolygonsOf(mesh, vertex, &count);
    if (count == 0)
        return 0;
    MeshGNCache* normals = MeshGNValidate(mesh);
    for (int i = 0; i < count; ++i) {
        double n[3];
        if (GeoNormalOf(normals, list[i], n))
            for (int k = 0; k < 3; ++k)
                out[k] += n[k];
    }
    return VNormalize(out) ? 1 : 0;
}

int VertexVirtualNormal(Mesh* mesh, MeshVertex* vertex, double* out)
{
    out[0] = out[1] = out[2] = 0.0;
    int count = 0;
    MeshPolygon** list = PolygonsOf(mesh, vertex, &count);
    if (count == 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        double n[3];
        if (PolygonVertexNormal(mesh, list[i], vertex, n))
            for (int k = 0; k < 3; ++k)
                out[k] += n[k];
    }
    VNormalize(out); // a zero sum stays zero
    return 1;
}

int VertexCornerNormal(Mesh* mesh, MeshVertex* vertex, float* out)
{
    int count = 0;
    MeshPolygon** list = PolygonsOf(mesh, vertex, &count);
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = list[i];
        if (p->head.marks & kCurveSetMark)
            continue;
        if (p->vertexCount == 0)
            break;
        const int corner = PolygonVertexIndex(p, vertex);
        if (corner < 0)
            break;
        const uint32_t code = CodeOf(p);
        if ((code == POLY_SUBDIV || code == POLY_PSUBDIV) && LimitNormal(code, mesh, p, corner, out))
            return 1;
    }
    double n[3];
    VertexVirtualNormal(mesh, vertex, n);
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(n[k]);
    return 0;
}

int VertexCornerPosition(Mesh* mesh, MeshVertex* vertex, float* out)
{
    int count = 0;
    MeshPolygon** list = PolygonsOf(mesh, vertex, &count);
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = list[i];
        if (p->head.marks & kCurveSetMark)
            break;
        const uint32_t code = CodeOf(p);
        if (Limited(code) && LimitPosition(code, mesh, vertex, out))
            return 1;
    }
    MeshPPositionF(MeshPPValidate(mesh), vertex, out);
    return 0;
}

int VertexPositionToProject(Mesh* mesh, MeshVertex* vertex, float* out)
{
    int count = 0;
    MeshPolygon** list = PolygonsOf(mesh, vertex, &count);
    const bool linear = LinearUV(mesh);
    for (int i = 0; i < count; ++i) {
        const uint32_t code = CodeOf(list[i]);
        if (code == POLY_PATCH || (!linear && Limited(code)))
            if (LimitPosition(code, mesh, vertex, out))
                return 1;
    }
    MeshVertexPosF(mesh, vertex, out);
    return 0;
}

int VertexUVPosition(Mesh* mesh, VMap* map, MeshVertex* vertex, MeshPolygon* polygon, double* out)
{
    if (!polygon) {
        int count = 0;
        MeshPolygon** list = PolygonsOf(mesh, vertex, &count);
        if (count == 0)
            return 0;
        polygon = list[0];
    }
    const uint32_t code = CodeOf(polygon);
    if ((code == POLY_SUBDIV || code == POLY_PSUBDIV) && !LinearUV(mesh)) {
        float uv[3];
        if (!LimitUV(code, mesh, map, polygon, PolygonVertexIndex(polygon, vertex), uv))
            return 0;
        for (int k = 0; k < 3; ++k)
            out[k] = uv[k];
        return 1;
    }
    const float* value = map ? VMapEval(map, vertex, polygon) : nullptr;
    if (!value)
        return 0;
    out[0] = value[0];
    out[1] = VMapDimension(map) > 1 ? value[1] : 0.0;
    out[2] = 0.0;
    return 1;
}

// --- Counts -------------------------------------------------------------------------------------

int MeshMaxValence(Mesh* mesh, uint32_t mode)
{
    MeshIC* ic = MeshICValidate(mesh);
    return MaxOverVertices(mesh, mode, [&](MeshVertex* v) {
        int count = 0;
        MeshICVertexList(ic, v, &count);
        return count;
    });
}

int MeshMaxVertPolygons(Mesh* mesh, uint32_t mode)
{
    return MaxOverVertices(mesh, mode, [&](MeshVertex* v) {
        int count = 0;
        PolygonsOf(mesh, v, &count);
        return count;
    });
}

int MeshMaxPolygonSize(Mesh* mesh, uint32_t mode)
{
    int largest = 0;
    MeshForLivePolygons(mesh, mode, nullptr, [&](MeshPolygon* p) {
        if (p->vertexCount > largest)
            largest = p->vertexCount;
    });
    return largest;
}

int MeshNumMarkVrts(Mesh* mesh, uint32_t mode)
{
    int count = 0;
    MeshForLiveVertices(mesh, mode, [&](MeshVertex*) { ++count; });
    return count;
}

int MeshNumMarkPols(Mesh* mesh, const uint32_t* types, uint32_t mode)
{
    int count = 0;
    MeshForLivePolygons(mesh, mode, types, [&](MeshPolygon*) { ++count; });
    return count;
}

} // extern "C"
