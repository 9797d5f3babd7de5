// pvmath_measure.cpp -- measures of one polygon: centroids, bounds,
// tolerance, normals, flatness, areas, a representative point and position
// weights.
//
// Sections: the subdivision hooks; centroids and bounds; normals;
// flatness; areas; points and weights.
//
// Text polygons give no UV corners until their type answers them.
#include <math.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/geombox.h>
#include <sollum/geomdist.h>
#include <sollum/mathvec.h>
#include <sollum/mt.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

// --- The subdivision hooks ---------------------------------------------------------------

int NoLinearUV(Mesh*)
{
    return 0;
}
int NoEdgeBezier(MeshPolygon*, VMap*, int, float*)
{
    return 0;
}
int NoUVBox(MeshPolygon*, VMap*, float*)
{
    return 0;
}
int NoLimitPosition(uint32_t, Mesh*, MeshVertex*, float*)
{
    return 0;
}
int NoLimitNormal(uint32_t, Mesh*, MeshPolygon*, int, float*)
{
    return 0;
}
int NoLimitUV(uint32_t, Mesh*, VMap*, MeshPolygon*, int, float*)
{
    return 0;
}
void NoSmoothEdge(PolyVBuf*, MeshPolygon*, void*, int) {}
const PolySubdivHooks kNoSubdiv = {NoLinearUV, NoEdgeBezier, NoUVBox, NoLimitPosition, NoLimitNormal,
                                   NoLimitUV,  NoSmoothEdge, nullptr, nullptr};
const PolySubdivHooks* s_subdiv = &kNoSubdiv;

// The four UV corners of a text glyph; none until the text type answers.
int TextUVCorners(MeshPolygon*, VMap*, float*)
{
    return 0;
}

Mesh* Owner(Mesh* mesh, MeshPolygon* polygon)
{
    return mesh ? mesh : polygon->head.mesh;
}

void Pos(Mesh* mesh, MeshVertex* v, double* out)
{
    out[0] = out[1] = out[2] = 0.0;
    MeshVertexPos(mesh ? mesh : v->head.mesh, v, out);
}

void PosF(Mesh* mesh, MeshVertex* v, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
    MeshVertexPosF(mesh ? mesh : v->head.mesh, v, out);
}

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const double* a, const double* b, double* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The unit normal (b - a) x (c - a) of float points; false when degenerate.
bool TriangleNormal(const float* a, const float* b, const float* c, double* out)
{
    const double e[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double f[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    Cross(e, f, out);
    if (FCompare(static_cast<float>(Dot(out, out)), 0.0f) == 0)
        return false;
    return VNormalize(out) != 0;
}

// Triangles of a surface polygon: a triangle itself, else the ear method.
template <class Fn>
void ForTriangles(MeshPolygon* polygon, Fn&& fn)
{
    if (polygon->vertexCount == 3) {
        fn(polygon->vertexList[0], polygon->vertexList[1], polygon->vertexList[2]);
        return;
    }
    PolygonTriangulateEars(
        polygon,
        [](void* data, MeshPolygon*, MeshVertex* a, MeshVertex* b, MeshVertex* c) {
            (*static_cast<std::remove_reference_t<Fn>*>(data))(a, b, c);
        },
        &fn);
}

// Grows the box (when given) by a triangle's corners; the first call starts it.
void GrowBox(BBox* box, const float (*corners)[3], bool* first)
{
    if (!box)
        return;
    for (int k = 0; k < 3; ++k) {
        if (*first)
            BBoxInitF(box, corners[k]);
        else
            BBoxExpandF(box, corners[k]);
        *first = false;
    }
    BBoxSetExtent(box);
}

bool Surface(const MeshPolygon* polygon)
{
    return (MeshPolygonTypeFlags(polygon) & POLYTYPE_SURFACE) != 0;
}

} // namespace

const PolySubdivHooks* PVMathSubdivHooks(void)
{
    return s_subdiv;
}

extern "C" {

const PolySubdivHooks* PolySetSubdivHooks(const PolySubdivHooks* hooks)
{
    const PolySubdivHooks* old = s_subdiv == &kNoSubdiv ? nullptr : s_subdiv;
    s_subdiv = hooks ? hooks : &kNoSubdiv;
    return old;
}

// --- Centroids and bounds ------------------------------------------------------------------------

void PolygonGetCentroid(MeshPolygon* polygon, double* center, Mesh* mesh)
{
    center[0] = center[1] = center[2] = 0.0;
    const int n = polygon->vertexCount;
    for (int i = 0; i < n; ++i) {
        double p[3];
        Pos(mesh, polygon->vertexList[i], p);
        for (int k = 0; k < 3; ++k)
            center[k] += p[k];
    }
    if (n > 0)
        for (int k = 0; k < 3; ++k)
            center[k] /= n;
}

int PolygonGetUVCentroid(MeshPolygon* polygon, VMap* map, double* center)
{
    const uint32_t code = MeshPolygonTypeCode(polygon);
    Mesh* mesh = polygon->head.mesh;
    float box[4];
    bool boxed = false;
    if (code == POLY_SUBDIV && !s_subdiv->linearUV(mesh)) {
        for (int e = 0; e < polygon->vertexCount; ++e) {
            float points[14];
            if (!s_subdiv->uvEdgeBezier(polygon, map, e, points))
                continue;
            for (int k = 0; k < 7; ++k) {
                const float u = points[2 * k], v = points[2 * k + 1];
                if (!boxed) {
                    box[0] = box[2] = u;
                    box[1] = box[3] = v;
                    boxed = true;
                }
                box[0] = std::min(box[0], u);
                box[1] = std::min(box[1], v);
                box[2] = std::max(box[2], u);
                box[3] = std::max(box[3], v);
            }
        }
        if (!boxed)
            return 0;
    } else if (code == POLY_PSUBDIV && !s_subdiv->linearUV(mesh)) {
        if (!s_subdiv->uvBox(polygon, map, box))
            return 0;
        boxed = true;
    } else if (code == POLY_TEXT) {
        float corners[8];
        if (!TextUVCorners(polygon, map, corners))
            return 0;
        box[0] = box[2] = corners[0];
        box[1] = box[3] = corners[1];
        for (int k = 1; k < 4; ++k) {
            box[0] = std::min(box[0], corners[2 * k]);
            box[1] = std::min(box[1], corners[2 * k + 1]);
            box[2] = std::max(box[2], corners[2 * k]);
            box[3] = std::max(box[3], corners[2 * k + 1]);
        }
        boxed = true;
    }
    if (boxed) {
        center[0] = static_cast<float>((double(box[0]) + box[2]) / 2.0);
        center[1] = static_cast<float>((double(box[1]) + box[3]) / 2.0);
        return 1;
    }
    const int n = polygon->vertexCount;
    if (n == 0)
        return 0;
    double u = 0.0, v = 0.0;
    for (int i = 0; i < n; ++i) {
        const float* value = VMapEval(map, polygon->vertexList[i], polygon);
        if (!value)
            return 0;
        u += value[0];
        v += value[1];
    }
    center[0] = u / n;
    center[1] = v / n;
    return 1;
}

void PolygonGetBound(MeshPolygon* polygon, BBox* box, Mesh* mesh)
{
    Mesh* owner = Owner(mesh, polygon);
    float b[6] = {0, 0, 0, 0, 0, 0};
    if (polygon->type && polygon->type->bound)
        polygon->type->bound(polygon, owner, MeshPPValidate(owner), b);
    BBoxInitF(box, b);
    BBoxExpandF(box, b + 3);
    BBoxSetExtent(box);
}

double PolygonGetTolerance(MeshPolygon* polygon, Mesh* mesh)
{
    BBox box;
    PolygonGetBound(polygon, &box, mesh);
    return BBoxTolerance(&box);
}

} // extern "C"

namespace {

struct OBBoxFeed
{
    MeshPolygon* polygon;
    Mesh* mesh;
};

void FeedVertices(void* data, OBBoxVisitFn visit, void* visitData)
{
    const auto* feed = static_cast<const OBBoxFeed*>(data);
    for (int i = 0; i < feed->polygon->vertexCount; ++i) {
        double p[3];
        Pos(feed->mesh, feed->polygon->vertexList[i], p);
        visit(p, visitData);
    }
}

} // namespace

extern "C" {

void PolygonGetOrientedBound(Mesh* mesh, MeshPolygon* polygon, OBBox* box)
{
    CkptInnerVoid([&] {
        *box = OBBox{};
        for (int k = 0; k < 3; ++k)
            box->axis[k][k] = 1.0;
        const int n = polygon->vertexCount;
        if (n == 0)
            return;
        OBBoxFeed feed{polygon, mesh};
        const int aligned = OBBoxMakeByEnum(box, FeedVertices, &feed);
        if (n == 1) {
            Mesh* owner = Owner(mesh, polygon);
            const float* normal = MeshVertexGeoNormal(MeshVNValidate(owner), polygon->vertexList[0]);
            if (!normal)
                return;
            double* a0 = box->axis[0];
            double* a1 = box->axis[1];
            double* a2 = box->axis[2];
            for (int k = 0; k < 3; ++k)
                a2[k] = normal[k];
            const double up[3] = {0.0, AxisMaxExtent(a2) == 1 ? 0.0 : 1.0,
                                  AxisMaxExtent(a2) == 1 ? 1.0 : 0.0};
            Cross(up, a2, a0);
            Cross(a2, a0, a1);
            return;
        }
        if (aligned)
            return;
        BBox aabb{};
        for (int i = 0; i < n; ++i) {
            double p[3];
            Pos(mesh, polygon->vertexList[i], p);
            if (i == 0)
                BBoxInit(&aabb, p);
            else
                BBoxExpand(&aabb, p);
        }
        BBoxSetExtent(&aabb);
        double towards[3] = {box->center[0] - aabb.center[0], box->center[1] - aabb.center[1],
                             box->center[2] - aabb.center[2]};
        VNormalize(towards);
        int thin = 0;
        for (int k = 1; k < 3; ++k)
            if (box->extent[k] < box->extent[thin])
                thin = k;
        if (Dot(box->axis[thin], towards) < 0.0)
            for (auto& axis : box->axis)
                for (double& c : axis)
                    c = -c;
    });
}

// --- Normals -------------------------------------------------------------------------------------------

int PolygonGetNormal(MeshPolygon* polygon, double* normal, Mesh* mesh)
{
    if (polygon->vertexCount < 3)
        return 0;
    if (PVMathFirstCornerNormal(mesh, polygon->vertexList, polygon->vertexCount, normal))
        return 1;
    normal[0] = normal[1] = normal[2] = 0.0;
    return 0;
}

double PolygonGetSphere(MeshPolygon* polygon, double* center, Mesh* mesh)
{
    const int n = polygon->vertexCount;
    center[0] = center[1] = center[2] = 0.0;
    if (n == 0)
        return 0.0;
    float lo[3][3], hi[3][3];
    for (int i = 0; i < n; ++i) {
        float p[3];
        PosF(mesh, polygon->vertexList[i], p);
        for (int k = 0; k < 3; ++k) {
            if (i == 0 || p[k] < lo[k][k])
                std::copy(p, p + 3, lo[k]);
            if (i == 0 || p[k] > hi[k][k])
                std::copy(p, p + 3, hi[k]);
        }
    }
    double spans[3];
    for (int k = 0; k < 3; ++k) {
        double d2 = 0.0;
        for (int j = 0; j < 3; ++j)
            d2 += (double(hi[k][j]) - lo[k][j]) * (double(hi[k][j]) - lo[k][j]) / 4.0;
        spans[k] = d2;
    }
    const int pick = AxisMaxExtent(spans);
    for (int j = 0; j < 3; ++j)
        center[j] = (double(hi[pick][j]) + lo[pick][j]) / 2.0;
    double r = sqrt(spans[pick]);
    for (int i = 0; i < n; ++i) {
        float p[3];
        PosF(mesh, polygon->vertexList[i], p);
        const double d3[3] = {p[0] - center[0], p[1] - center[1], p[2] - center[2]};
        const double d = sqrt(Dot(d3, d3));
        if (d > r) {
            const double grown = (r + d) / 2.0;
            const double move = d - grown;
            for (int j = 0; j < 3; ++j)
                center[j] += d3[j] / d * move;
            r = grown;
        }
    }
    return r;
}

int PolygonGetScaledNormal(MeshPolygon* polygon, double* center, double* normal, Mesh* mesh)
{
    if (polygon->vertexCount < 3)
        return 0;
    const double scale = PolygonGetSphere(polygon, center, mesh) * 0.7071;
    if (scale == 0.0)
        return 0;
    if (!PolygonGetNormal(polygon, normal, mesh))
        return 0;
    for (int k = 0; k < 3; ++k)
        normal[k] *= scale;
    return 1;
}

int PolygonAverageNormal(MeshPolygon* polygon, double* normal, Mesh* mesh)
{
    const int n = polygon->vertexCount;
    if (n < 3)
        return 0;
    double n0[3];
    if (!PVMathFirstCornerNormal(mesh, polygon->vertexList, n, n0)) {
        normal[0] = normal[1] = normal[2] = 0.0;
        return 0;
    }
    std::copy(n0, n0 + 3, normal);
    if (n == 3 || !Surface(polygon) || PolygonFlatness(mesh, polygon) == 0.0)
        return 1;
    Mesh* owner = Owner(mesh, polygon);
    MeshPPCache* cache = MTSysMainThread() ? MeshPPValidate(owner) : nullptr;
    auto position = [&](MeshVertex* v, float* out) {
        if (cache)
            MeshPPositionF(cache, v, out);
        else
            PosF(owner, v, out);
    };
    double sum[3] = {n0[0], n0[1], n0[2]};
    for (int i = 1; i < n; ++i) {
        float prev[3], cur[3], next[3];
        position(polygon->vertexList[i - 1], prev);
        position(polygon->vertexList[i], cur);
        position(polygon->vertexList[(i + 1) % n], next);
        double corner[3];
        if (!TriangleNormal(cur, next, prev, corner))
            continue;
        if (Dot(corner, n0) < 0.0) {
            sum[0] = sum[1] = sum[2] = 0.0;
            ForTriangles(polygon, [&](MeshVertex* a, MeshVertex* b, MeshVertex* c) {
                float pa[3], pb[3], pc[3];
                position(a, pa);
                position(b, pb);
                position(c, pc);
                double t[3];
                if (TriangleNormal(pa, pb, pc, t))
                    for (int k = 0; k < 3; ++k)
                        sum[k] += t[k];
            });
            break;
        }
        for (int k = 0; k < 3; ++k)
            sum[k] += corner[k];
    }
    if (VNormalize(sum)) {
        const double sign = Dot(sum, n0) < 0.0 ? -1.0 : 1.0;
        for (int k = 0; k < 3; ++k)
            normal[k] = sum[k] * sign;
    }
    return 1;
}

// --- Flatness --------------------------------------------------------------------------------------------

double VertexArrayFlatness(Mesh*, MeshVertex** list, int count)
{
    if (count < 3)
        return 0.0;
    double n0[3];
    if (!PVMathFirstCornerNormal(nullptr, list, count, n0))
        return -1.0;
    if (count == 3)
        return 0.0;
    double p0[3];
    Pos(nullptr, list[0], p0);
    double far = 0.0;
    for (int i = 2; i <= count - 2; ++i) {
        double p[3];
        Pos(nullptr, list[i], p);
        const double d[3] = {p[0] - p0[0], p[1] - p0[1], p[2] - p0[2]};
        far = std::max(far, fabs(Dot(d, n0)));
    }
    if (far == 0.0)
        return 0.0;
    BBox box{};
    for (int i = 0; i < count; ++i) {
        double p[3];
        Pos(nullptr, list[i], p);
        if (i == 0)
            BBoxInit(&box, p);
        else
            BBoxExpand(&box, p);
    }
    BBoxSetExtent(&box);
    const double extent = std::max({box.extent[0], box.extent[1], box.extent[2]});
    return extent == 0.0 ? 0.0 : far / extent;
}

double PolygonFlatness(Mesh* mesh, MeshPolygon* polygon)
{
    return VertexArrayFlatness(mesh, polygon->vertexList, polygon->vertexCount);
}

int PolygonBadFlatness(Mesh* mesh, MeshPolygon* polygon, double limit)
{
    if (MeshPolygonTypeCode(polygon) != POLY_FACE)
        return 0;
    const double flatness = PolygonFlatness(mesh, polygon);
    return flatness > limit || flatness < 0.0 ? 1 : 0;
}

// --- Areas ----------------------------------------------------------------------------------------------------

double PolygonArea(Mesh* mesh, MeshPolygon* polygon, BBox* box)
{
    if (!Surface(polygon) || polygon->vertexCount < 3)
        return 0.0;
    Mesh* owner = Owner(mesh, polygon);
    MeshPPCache* cache = MeshPPValidate(owner);
    double area = 0.0;
    bool first = true;
    ForTriangles(polygon, [&](MeshVertex* a, MeshVertex* b, MeshVertex* c) {
        float p[3][3];
        MeshPPositionF(cache, a, p[0]);
        MeshPPositionF(cache, b, p[1]);
        MeshPPositionF(cache, c, p[2]);
        area += AreaTriangleF(p[0], p[1], p[2]);
        GrowBox(box, p, &first);
    });
    return area;
}

double PolygonAreaUV(VMap* map, MeshPolygon* polygon, BBox* box)
{
    if (!Surface(polygon) || polygon->vertexCount < 3)
        return 0.0;
    double area = 0.0;
    bool first = true;
    ForTriangles(polygon, [&](MeshVertex* a, MeshVertex* b, MeshVertex* c) {
        MeshVertex* corners[3] = {a, b, c};
        float p[3][3];
        for (int k = 0; k < 3; ++k) {
            const float* uv = VMapEval(map, corners[k], polygon);
            if (!uv)
                return;
            p[k][0] = uv[0];
            p[k][1] = uv[1];
            p[k][2] = 0.0f;
        }
        area += fabs(AreaTriangleF(p[0], p[1], p[2]));
        GrowBox(box, p, &first);
    });
    return area;
}

// --- Points and weights -------------------------------------------------------------------------------------

double* PolygonRepresentativePoint(Mesh* mesh, MeshPolygon* polygon, double* point)
{
    point[0] = point[1] = point[2] = 0.0;
    const int n = polygon->vertexCount;
    if (n == 0)
        return point;
    int corner = 0;
    if (n > 3) {
        EarTestContext context{};
        PolygonSetTestAxis(mesh, polygon, &context.axis);
        context.mesh = mesh;
        context.list = polygon->vertexList;
        context.count = n;
        BBox box;
        PolygonGetBound(polygon, &box, mesh);
        context.tolerance = BBoxTolerance(&box);
        context.orientation = PolygonOrientation(mesh, polygon, &context.axis);
        corner = PVMathBestEar(&context);
    }
    MeshVertex* three[3] = {polygon->vertexList[(corner + n - 1) % n], polygon->vertexList[corner],
                            polygon->vertexList[(corner + 1) % n]};
    for (MeshVertex* v : three) {
        double p[3];
        Pos(mesh, v, p);
        for (int k = 0; k < 3; ++k)
            point[k] += p[k] / 3.0;
    }
    return point;
}

int PolygonPositionWeights(Mesh* mesh, MeshPolygon* polygon, const double* position, double* weights)
{
    const int n = polygon->vertexCount;
    if (n == 0)
        return 0;
    if (n == 1) {
        weights[0] = 1.0;
        return 1;
    }
    std::fill(weights, weights + n, 0.0);
    Mesh* owner = Owner(mesh, polygon);
    MeshPPCache* cache = MeshPPValidate(owner);
    auto at = [&](int i, double* out) {
        float p[3];
        MeshPPositionF(cache, polygon->vertexList[(i + n) % n], p);
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
    };
    int nearest = 0;
    double nearestD2 = INFINITY;
    for (int i = 0; i < n; ++i) {
        double p[3];
        at(i, p);
        const double d[3] = {p[0] - position[0], p[1] - position[1], p[2] - position[2]};
        const double d2 = Dot(d, d);
        if (DCompare(d2, 0.0) == 0) {
            weights[i] = 1.0;
            return 1;
        }
        if (d2 < nearestD2) {
            nearestD2 = d2;
            nearest = i;
        }
    }
    for (int i = 0; i < n; ++i) {
        double a[3], b[3], distance = 0.0;
        at(i, a);
        at(i + 1, b);
        const double t = DistancePointLineSegment(position, a, b, &distance);
        if (DCompare(distance, 0.0) == 0 || n == 2) {
            weights[i] = 1.0 - t;
            weights[(i + 1) % n] += t;
            return 1;
        }
    }
    double prev[3], cur[3], next[3], s = 0.0, t = 0.0;
    at(nearest - 1, prev);
    at(nearest, cur);
    at(nearest + 1, next);
    if (PointInTriangle(position, prev, cur, next, &s, &t)) {
        const int ip = (nearest + n - 1) % n, in = (nearest + 1) % n;
        if (s == 1.0) {
            weights[nearest] = 1.0;
        } else {
            weights[in] = t;
            weights[nearest] = s;
            weights[ip] += (1.0 - s) * (1.0 - t / (1.0 - s));
        }
        return 1;
    }
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        double p[3];
        at(i, p);
        const double d[3] = {p[0] - position[0], p[1] - position[1], p[2] - position[2]};
        weights[i] = 1.0 / Dot(d, d);
        total += weights[i];
    }
    for (int i = 0; i < n; ++i)
        weights[i] /= total;
    return 0;
}

} // extern "C"
