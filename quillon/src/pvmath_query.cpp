// pvmath_query.cpp -- picking queries: per-polygon tessellation records
// for other threads, the ray hit test, the nearest polygon to a point, and
// the vertex or corner record nearest to a plane or a line.
//
// Sections: polygon information; triangles of a polygon; the ray test; the
// point distance; nearest vertex and corner; public functions.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/geombox.h>
#include <sollum/geomdist.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/mt.h>

#include <quillon/meshdelta.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathot.h>
#include <quillon/pvmathquery.h>
#include <quillon/pvmathvb.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint16_t kCurveSetMark = 0x800;

// --- Polygon information ------------------------------------------------------------------------

void FreeInfoArm(void* info)
{
    FreeHeap(info, sizeof(MeshPolyInfo));
}

void DestroyGeneratorArm(void* generator)
{
    PolyVBufDestroy(static_cast<PolyVBuf*>(generator));
}

void FreeBuffersArm(void* info)
{
    auto* i = static_cast<MeshPolyInfo*>(info);
    for (int k = 0; k < i->descCount; ++k) {
        AVBDestroy(i->desc[k].buffer);
        i->desc[k].buffer = nullptr;
    }
}

void EndUpdateArm(void* buffer)
{
    AVBUpdateEnd(static_cast<AVBuffer*>(buffer));
}

// --- Triangles of a polygon ----------------------------------------------------------------------

// The triangles of one polygon from the display buffers or a MeshPolyInfo.
struct Triangles
{
    const float* positions = nullptr;
    const float* mapValues = nullptr;
    const uint32_t* triangles = nullptr;
    int count = 0;
    int dimension = 0;
    MeshPolyInfoData data = {};
};

bool Searchable(const MeshPolygon* polygon)
{
    return polygon->vertexCount >= 3 && polygon->type && (polygon->type->flags & POLYTYPE_SURFACE)
        && !(polygon->head.marks & kCurveSetMark);
}

bool Skipped(const MeshPolygon* polygon, uint32_t markMask)
{
    return (polygon->head.marks & (markMask | MESH_MARK_HIDE)) != 0;
}

// The search state of one polygon query.
struct Search
{
    Mesh* mesh;
    MeshPolyInfo* info; // the Thread forms
    VMap* map;
    uint32_t markMask;
    double origin[3];
    double direction[3];
    double scale[3];
    bool scaled;
    int oneSided;
    int ray;
    bool wantDistance;
    MeshOT* ot;
    // Found so far.
    MeshPolygon* found = nullptr;
    double distance = 0.0; // squared for the point query
    float closest[3] = {};
    float normal[3] = {};
    float uv[2] = {};
};

bool Fetch(Search& s, MeshPolygon* polygon, Triangles& t)
{
    t = Triangles{};
    t.dimension = s.map ? VMapDimension(s.map) : 0;
    if (s.info) {
        MeshPolyInfoGetData(s.info, polygon, &t.data);
        t.positions = t.data.positions;
        t.triangles = t.data.triangles;
        t.mapValues = t.data.mapValues;
        t.count = t.data.triangleCount;
    } else {
        float* values = nullptr;
        uint32_t* triangles = nullptr;
        t.positions = MeshVBGetPolyVrts(polygon, s.mesh, nullptr, &triangles, s.map,
                                        s.map ? &values : nullptr, nullptr, &t.count, nullptr);
        t.triangles = triangles;
        t.mapValues = values;
    }
    return t.positions && t.triangles && t.count > 0;
}

void Release(Search& s, Triangles& t)
{
    if (s.info)
        MeshPolyInfoFreeData(s.info, &t.data);
}

void Corner(const Search& s, const Triangles& t, uint32_t index, double* p, float* uv)
{
    for (int k = 0; k < 3; ++k)
        p[k] = t.positions[3 * index + k] * (s.scaled ? s.scale[k] : 1.0);
    uv[0] = uv[1] = 0.0f;
    if (t.mapValues && t.dimension > 0) {
        uv[0] = t.mapValues[t.dimension * index];
        uv[1] = t.dimension > 1 ? t.mapValues[t.dimension * index + 1] : 0.0f;
    }
}

void Cross(double* out, const double* a, const double* b)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// --- The ray test ---------------------------------------------------------------------------------

struct Hit
{
    double t;
    float normal[3];
    float uv[2];
};

bool HitTriangle(const Search& s, const double* v0, const double* v1, const double* v2, const float* uv0,
                 const float* uv1, const float* uv2, Hit& hit)
{
    const double tau = DTolerance(0.0);
    double e1[3], e2[3], p[3], d[3], q[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = v1[k] - v0[k];
        e2[k] = v2[k] - v0[k];
        d[k] = s.origin[k] - v0[k];
    }
    Cross(p, s.direction, e2);
    const double det = Dot(e1, p);
    double u = Dot(d, p);
    Cross(q, d, e1);
    double v = Dot(s.direction, q);
    if (s.oneSided) {
        if (det < tau || u < -tau || u > det + tau || v < -tau || u + v > det + tau)
            return false;
        u /= det;
        v /= det;
    } else {
        if (det > -tau && det < tau)
            return false;
        u /= det;
        v /= det;
        if (u < -tau || u > 1.0 + tau || v < -tau || u + v > 1.0 + tau)
            return false;
    }
    hit.t = Dot(e2, q) / det;
    double n[3];
    Cross(n, e1, e2);
    VNormalize(n);
    for (int k = 0; k < 3; ++k)
        hit.normal[k] = static_cast<float>(n[k]);
    for (int k = 0; k < 2; ++k)
        hit.uv[k] = static_cast<float>(uv0[k] * (1.0 - u - v) + uv1[k] * u + uv2[k] * v);
    return true;
}

bool RayPolygon(Search& s, MeshPolygon* polygon, Hit& hit)
{
    if (!Searchable(polygon))
        return false;
    Triangles t;
    bool found = false;
    if (Fetch(s, polygon, t))
        for (int i = 0; i < t.count && !found; ++i) {
            double v[3][3];
            float uv[3][2];
            for (int c = 0; c < 3; ++c)
                Corner(s, t, t.triangles[3 * i + c], v[c], uv[c]);
            found = HitTriangle(s, v[0], v[1], v[2], uv[0], uv[1], uv[2], hit);
        }
    Release(s, t);
    return found;
}

int RayVisit(void* data, MeshPolygon* polygon)
{
    auto& s = *static_cast<Search*>(static_cast<MeshOTQuery*>(data)->data);
    Hit hit;
    if (Skipped(polygon, s.markMask) || !RayPolygon(s, polygon, hit))
        return 1;
    if (s.found && !(fabs(s.distance) > fabs(hit.t)))
        return 1;
    if (s.ray && hit.t < 0.0)
        return 1;
    s.found = polygon;
    s.distance = hit.t;
    memcpy(s.normal, hit.normal, sizeof s.normal);
    memcpy(s.uv, hit.uv, sizeof s.uv);
    return s.wantDistance ? 1 : 0;
}

// --- The point distance -------------------------------------------------------------------------

// The polygon's smallest squared distance to the point, false for none.
bool PointPolygon(Search& s, MeshPolygon* polygon, double& best, float* closest, float* normal, float* uv)
{
    if (!Searchable(polygon))
        return false;
    Triangles t;
    bool any = false;
    best = INFINITY;
    if (Fetch(s, polygon, t))
        for (int i = 0; i < t.count; ++i) {
            double v[3][3];
            float tuv[3][2];
            for (int c = 0; c < 3; ++c)
                Corner(s, t, t.triangles[3 * i + c], v[c], tuv[c]);
            double nearest[3], a = 0.0, b = 0.0;
            const double d = DistancePointTriangle(s.origin, v[0], v[1], v[2], nearest, &a, &b);
            if (!(d < best))
                continue;
            any = true;
            best = d;
            double n[3];
            VCrossNormal(n, v[0], v[1], v[2]);
            for (int k = 0; k < 3; ++k) {
                closest[k] = static_cast<float>(nearest[k]);
                normal[k] = static_cast<float>(n[k]);
            }
            for (int k = 0; k < 2; ++k)
                uv[k] = static_cast<float>(tuv[0][k] * (1.0 - a - b) + tuv[1][k] * a + tuv[2][k] * b);
        }
    Release(s, t);
    return any;
}

int PointVisit(void* data, MeshPolygon* polygon)
{
    auto& s = *static_cast<Search*>(static_cast<MeshOTBoxQuery*>(data)->data);
    if (s.found && s.distance != 0.0) {
        if (const float* b = MeshBBGet(s.ot, polygon)) {
            BBox box = {};
            for (int k = 0; k < 3; ++k) {
                box.min[k] = b[k];
                box.max[k] = b[k + 3];
            }
            if (!BBoxTestPoint(&box, s.origin) && !(BBoxDistanceToPoint(&box, s.origin) < s.distance))
                return 1;
        }
    }
    if (Skipped(polygon, s.markMask))
        return 1;
    double d = 0.0;
    float closest[3], normal[3], uv[2];
    if (!PointPolygon(s, polygon, d, closest, normal, uv))
        return 1;
    if (s.found && !(fabs(s.distance) > fabs(d)))
        return 1;
    s.found = polygon;
    s.distance = d;
    memcpy(s.closest, closest, sizeof closest);
    memcpy(s.normal, normal, sizeof normal);
    memcpy(s.uv, uv, sizeof uv);
    return 1;
}

void Write(const float* in, double* out, int n)
{
    if (out)
        for (int k = 0; k < n; ++k)
            out[k] = in[k];
}

bool Refused(Mesh* mesh)
{
    return !MTSysMainThread() && MeshIsEditMode(mesh);
}

void DestroyInfoArm(void* info)
{
    MeshPolyInfoDestroy(static_cast<MeshPolyInfo*>(info));
}

// Runs a polygon search in its frame under the shared hold, with the data
// each form validates; walk (ot) walks the octree. False when the search
// failed or found no octree.
template <class Walk>
bool RunSearch(bool threaded, Search& s, Walk&& walk)
{
    Mesh* mesh = s.mesh;
    return CkptFrame(
        [&] {
            PVMathSharedHold hold;
            MeshOT* ot;
            if (threaded) {
                MeshPPValidate(mesh);
                ot = MeshOTValidatePCount(mesh, nullptr);
                s.info = MeshPolyInfoCreate(mesh, s.map, MESHPI_POSITIONS | MESHPI_TRIANGLES | MESHPI_MAP);
                CkptArm1(1, DestroyInfoArm, s.info);
            } else {
                MeshVBValidate(mesh);
                ot = MeshOTValidatePCount(mesh, nullptr);
                MeshPPValidate(mesh);
            }
            if (!ot)
                return false;
            s.ot = ot;
            walk(ot);
            return true;
        },
        [] {
            CkptLatchCode();
            return false;
        });
}

Search Start(Mesh* mesh, VMap* map, uint32_t markMask, const double* origin)
{
    Search s = {};
    s.mesh = mesh;
    s.map = map;
    s.markMask = markMask;
    for (int k = 0; k < 3; ++k)
        s.origin[k] = origin[k];
    return s;
}

MeshPolygon* RayQuery(bool threaded, Mesh* mesh, int tables, uint32_t markMask, int oneSided, int ray,
                      const double* origin, const double* direction, const double* scale, double* distance,
                      double* normal, VMap* uvMap, double* uv)
{
    if (threaded && Refused(mesh))
        return nullptr;
    Search s = Start(mesh, uvMap, markMask, origin);
    s.oneSided = oneSided;
    s.ray = ray;
    s.wantDistance = distance != nullptr;
    for (int k = 0; k < 3; ++k) {
        s.direction[k] = direction[k];
        s.scale[k] = scale ? scale[k] : 1.0;
        s.scaled = s.scaled || DCompare(s.scale[k], 1.0) != 0;
    }
    const bool done = RunSearch(threaded, s, [&](MeshOT* ot) {
        if (ray)
            MeshOTEnumerateRay(ot, tables, s.origin, s.direction, scale, RayVisit, &s);
        else
            MeshOTEnumerateLine(ot, tables, s.origin, s.direction, scale, RayVisit, &s);
    });
    if (!done || !s.found)
        return nullptr;
    if (distance)
        *distance = s.distance;
    Write(s.normal, normal, 3);
    Write(s.uv, uv, 2);
    return s.found;
}

MeshPolygon* PointQuery(bool threaded, Mesh* mesh, int tables, uint32_t markMask, const double* point,
                        double maxDistance, double* distance, double* closest, double* normal, VMap* uvMap,
                        double* uv)
{
    if (threaded && Refused(mesh))
        return nullptr;
    Search s = Start(mesh, uvMap, markMask, point);
    const bool done = RunSearch(threaded, s, [&](MeshOT* ot) {
        // The octree's bounds, then the search box: around the point, or
        // the whole mesh.
        MeshOTTableBounds(ot, 1);
        BBox box = {};
        if (maxDistance > 0.0) {
            BBoxInit(&box, point);
            BBoxInflate(&box, maxDistance);
            BBoxSetExtent(&box);
        } else if (threaded) {
            MeshBBGroupBox(ot, &box, tables, nullptr);
        } else if (const BBox* whole = MeshBBGroupAVBBox(mesh)) {
            box = *whole;
        }
        const double search[6] = {box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]};
        MeshOTEnumerateBBox(ot, tables, search, PointVisit, &s);
    });
    if (!done || !s.found)
        return nullptr;
    if (distance)
        *distance = sqrt(s.distance);
    Write(s.closest, closest, 3);
    Write(s.normal, normal, 3);
    Write(s.uv, uv, 2);
    return s.found;
}

// --- Nearest vertex and corner ----------------------------------------------------------------------

struct Nearest
{
    bool any = false;
    double distance = 0.0;
    double foot = 0.0; // the foot's distance from the plane or line point
    double position[3] = {};
};

// Takes the candidate when it is nearer, or as near with a nearer foot.
bool Offer(Nearest& n, double distance, double foot, const double* position)
{
    if (n.any && !(distance < n.distance || (distance == n.distance && foot < n.foot)))
        return false;
    n.any = true;
    n.distance = distance;
    n.foot = foot;
    memcpy(n.position, position, sizeof n.position);
    return true;
}

double SquaredDistance(const double* a, const double* b)
{
    double sum = 0.0;
    for (int k = 0; k < 3; ++k)
        sum += (a[k] - b[k]) * (a[k] - b[k]);
    return sum;
}

void PlaneCandidate(Nearest& n, const double* p, const double* point, const double* normal, bool& taken)
{
    double foot[3];
    const double d = fabs(DistancePointPlane(p, point, normal, foot));
    taken = Offer(n, d, sqrt(SquaredDistance(foot, point)), p);
}

void ReportNearest(const Nearest& n, double* distance, double* position)
{
    if (distance)
        *distance = n.distance;
    if (position)
        memcpy(position, n.position, sizeof n.position);
}

template <class Measure>
MeshVertex* ClosestVertex(Mesh* mesh, uint32_t markMode, uint32_t options, Measure&& measure,
                          double* distance, double* position)
{
    MeshPPCache* points = MeshPPValidate(mesh);
    Nearest n;
    MeshVertex* found = nullptr;
    MeshForLiveVertices(mesh, markMode, [&](MeshVertex* v) {
        if (v->head.marks & MESH_MARK_HIDE)
            return;
        float f[3];
        if (!(options & 0x1) || !VertexCornerPosition(mesh, v, f))
            MeshPPositionF(points, v, f);
        const double p[3] = {f[0], f[1], f[2]};
        if (measure(n, p))
            found = v;
    });
    if (found)
        ReportNearest(n, distance, position);
    return found;
}

} // namespace

extern "C" {

// --- Polygon information ---------------------------------------------------------------------------

MeshPolyInfo* MeshPolyInfoCreate(Mesh* mesh, VMap* uvMap, uint32_t mode)
{
    return CkptInner<MeshPolyInfo*>(nullptr, [&] {
        auto* info = static_cast<MeshPolyInfo*>(StdAlloc(sizeof(MeshPolyInfo)));
        *info = MeshPolyInfo{};
        CkptArm1(0, FreeInfoArm, info);
        info->mesh = mesh;
        info->map = uvMap;
        info->mode = mode;
        const int kinds[3] = {POLYVB_TRIANGLES, POLYVB_POSITIONS, POLYVB_NORMALS};
        for (int k = 0; k < 3; ++k)
            info->desc[k].kind = kinds[k];
        // Normals nobody asked for are not generated (a set no type fills):
        // they would read the interconnect's lazily cleaned lists, which
        // queries on other threads must leave alone.
        if (!(mode & MESHPI_NORMALS))
            info->desc[2].pass = -1;
        info->descCount = 3;
        if ((mode & MESHPI_MAP) && uvMap) {
            info->desc[3].kind = POLYVB_MAP;
            info->desc[3].map = uvMap;
            info->descCount = 4;
        }
        info->generator = PolyVBufCreate(mesh, info->desc, info->descCount);
        CkptArm1(0, DestroyGeneratorArm, info->generator);
        MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
            PolyVBufResetCount(info->generator);
            PolyVBufCountPoly(p, info->generator);
            const auto triangles = static_cast<uint32_t>(info->desc[0].elementCount);
            const auto vertices = static_cast<uint32_t>(info->desc[0].vertexCount);
            if (triangles > info->maxTriangles)
                info->maxTriangles = triangles;
            if (vertices > info->maxVertices)
                info->maxVertices = vertices;
            info->totalTriangles += triangles;
        });
        PolyVBufSetCount(info->generator, static_cast<int>(info->maxTriangles),
                         static_cast<int>(info->maxVertices));
        CkptArm1(0, FreeBuffersArm, info);
        PolyVBufAllocate(info->generator, 0);
        for (int k = 0; k < info->descCount; ++k) {
            AVBUpdateBegin(info->desc[k].buffer, 0);
            CkptArm1(0, EndUpdateArm, info->desc[k].buffer);
        }
        return info;
    });
}

MeshPolyInfoData* MeshPolyInfoGetData(MeshPolyInfo* info, MeshPolygon* polygon, MeshPolyInfoData* out)
{
    *out = MeshPolyInfoData{};
    PolyVBufResetCount(info->generator);
    PolyVBufGenPoly(polygon, info->generator);
    out->triangleCount = info->desc[0].elementCount;
    out->vertexCount = info->desc[0].vertexCount;
    if ((info->mode & MESHPI_TRIANGLES) && out->triangleCount > 0)
        out->triangles = static_cast<uint32_t*>(AVBGrab(info->desc[0].buffer, 0, out->triangleCount));
    if ((info->mode & MESHPI_POSITIONS) && info->desc[1].vertexCount > 0)
        out->positions = static_cast<float*>(AVBGrab(info->desc[1].buffer, 0, info->desc[1].vertexCount));
    if ((info->mode & MESHPI_NORMALS) && info->desc[2].vertexCount > 0)
        out->normals = static_cast<float*>(AVBGrab(info->desc[2].buffer, 0, info->desc[2].vertexCount));
    if (info->descCount > 3 && info->desc[3].vertexCount > 0)
        out->mapValues = static_cast<float*>(AVBGrab(info->desc[3].buffer, 0, info->desc[3].vertexCount));
    return out;
}

void MeshPolyInfoFreeData(MeshPolyInfo* info, MeshPolyInfoData* data)
{
    void** arrays[4] = {reinterpret_cast<void**>(&data->triangles),
                        reinterpret_cast<void**>(&data->positions), reinterpret_cast<void**>(&data->normals),
                        reinterpret_cast<void**>(&data->mapValues)};
    for (int k = 0; k < 4; ++k)
        if (*arrays[k]) {
            AVBDrop(info->desc[k].buffer);
            *arrays[k] = nullptr;
        }
}

void MeshPolyInfoDestroy(MeshPolyInfo* info)
{
    if (!info)
        return;
    for (int k = 0; k < info->descCount; ++k)
        if (info->desc[k].buffer) {
            AVBUpdateEnd(info->desc[k].buffer);
            AVBDestroy(info->desc[k].buffer);
        }
    PolyVBufDestroy(info->generator);
    FreeHeap(info, sizeof(MeshPolyInfo));
}

// --- Polygon queries -----------------------------------------------------------------------------

MeshPolygon* MeshHitTestByRay(Mesh* mesh, int tables, uint32_t markMask, int oneSided, int ray,
                              const double* origin, const double* direction, const double* scale,
                              double* distance, double* normal, VMap* uvMap, double* uv)
{
    return RayQuery(false, mesh, tables, markMask, oneSided, ray, origin, direction, scale, distance, normal,
                    uvMap, uv);
}

MeshPolygon* MeshHitTestByRayThread(Mesh* mesh, int tables, uint32_t markMask, int oneSided, int ray,
                                    const double* origin, const double* direction, const double* scale,
                                    double* distance, double* normal, VMap* uvMap, double* uv)
{
    return RayQuery(true, mesh, tables, markMask, oneSided, ray, origin, direction, scale, distance, normal,
                    uvMap, uv);
}

MeshPolygon* MeshDistanceToPoint(Mesh* mesh, int tables, uint32_t markMask, const double* point,
                                 double maxDistance, double* distance, double* closest, double* normal,
                                 VMap* uvMap, double* uv)
{
    return PointQuery(false, mesh, tables, markMask, point, maxDistance, distance, closest, normal, uvMap,
                      uv);
}

MeshPolygon* MeshDistanceToPointThread(Mesh* mesh, int tables, uint32_t markMask, const double* point,
                                       double maxDistance, double* distance, double* closest, double* normal,
                                       VMap* uvMap, double* uv)
{
    return PointQuery(true, mesh, tables, markMask, point, maxDistance, distance, closest, normal, uvMap, uv);
}

// --- Nearest vertex and corner -----------------------------------------------------------------------

MeshVertex* MeshClosestVertexToPlane(Mesh* mesh, uint32_t markMode, uint32_t options,
                                     const double* planePoint, const double* planeNormal, double* distance,
                                     double* position)
{
    return ClosestVertex(
        mesh, markMode, options,
        [&](Nearest& n, const double* p) {
            bool taken = false;
            PlaneCandidate(n, p, planePoint, planeNormal, taken);
            return taken;
        },
        distance, position);
}

MeshVertex* MeshClosestVertexToLine(Mesh* mesh, uint32_t markMode, uint32_t options, const double* linePoint,
                                    const double* lineDirection, double* distance, double* position)
{
    return ClosestVertex(
        mesh, markMode, options,
        [&](Nearest& n, const double* p) {
            double foot[3];
            const double d = DistancePointLine(p, linePoint, lineDirection, foot);
            return Offer(n, d, SquaredDistance(foot, linePoint), p);
        },
        distance, position);
}

MeshDisco* MeshClosestDiscoToPlane(VMap* uvMap, uint32_t marks, uint32_t options, const double* planePoint,
                                   const double* planeNormal, double* distance, double* position)
{
    if (!uvMap)
        return nullptr;
    Mesh* mesh = VMapMesh(uvMap);
    MeshPPValidate(mesh);
    MeshDiscoTable* table = MeshDiscoValidate(mesh);
    if (!table)
        return nullptr;
    struct Walk
    {
        VMap* map;
        Mesh* mesh;
        uint32_t options;
        const double* point;
        const double* normal;
        Nearest n;
        MeshDisco* found;
    } walk = {uvMap, mesh, options, planePoint, planeNormal, {}, nullptr};
    MeshEnumerateDiscos(
        table, marks, uvMap,
        [](MeshDisco* d, void* data, void*) {
            auto& w = *static_cast<Walk*>(data);
            if ((d->vertex->head.marks & MESH_MARK_HIDE) || (d->polygon->head.marks & MESH_MARK_HIDE))
                return 0;
            double p[3] = {0, 0, 0};
            if (w.options & 0x1) {
                if (!VertexUVPosition(w.mesh, w.map, d->vertex, d->polygon, p))
                    return 0;
            } else {
                const float* value = VMapEval(w.map, d->vertex, d->polygon);
                p[0] = value[0];
                p[1] = VMapDimension(w.map) > 1 ? value[1] : 0.0;
            }
            bool taken = false;
            PlaneCandidate(w.n, p, w.point, w.normal, taken);
            if (taken)
                w.found = d;
            return 0;
        },
        &walk, nullptr);
    if (walk.found)
        ReportNearest(walk.n, distance, position);
    return walk.found;
}

} // extern "C"
