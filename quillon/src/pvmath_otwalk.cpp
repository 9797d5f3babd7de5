// pvmath_otwalk.cpp -- walks over the polygon octree, the cell tests of the
// geometric walks, and the intersection of a ray with polygons.
//
// Sections: the common walk; one-bin walks; geometric cell tests; public
// walks; ray intersection.
#include <math.h>
#include <string.h>

#include <atomic>

#include <sollum/ckpt.h>
#include <sollum/geombox.h>
#include <sollum/geomdist.h>
#include <sollum/hash.h>

#include <quillon/meshvmap.h>
#include <quillon/pvmathot.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

struct Walk
{
    MeshOTBinTestFn binTest;
    MeshOTCellTestFn cellTest;
    MeshOTNumberTestFn numberTest;
    MeshOTVisitFn visit;
    void* data;
};

int AcceptBin(void*, void*)
{
    return 1;
}
int AcceptCell(void*, const float*, const float*)
{
    return 1;
}
int AcceptNumber(void*, uint32_t)
{
    return 1;
}

Walk MakeWalk(MeshOTBinTestFn binTest, MeshOTCellTestFn cellTest, MeshOTNumberTestFn numberTest,
              MeshOTVisitFn visit, void* data)
{
    return {binTest ? binTest : AcceptBin, cellTest ? cellTest : AcceptCell,
            numberTest ? numberTest : AcceptNumber, visit, data};
}

// Sets the walk flag for a scope (also when a failure passes through).
struct Walking
{
    explicit Walking(MeshOT* o)
        : ot(o)
    {
        std::atomic_ref<int32_t>(ot->walking).store(1, std::memory_order_relaxed);
    }
    ~Walking() { std::atomic_ref<int32_t>(ot->walking).store(0, std::memory_order_relaxed); }
    MeshOT* ot;
};

// --- The common walk ------------------------------------------------------------------------

void VisitCell(const Walk& w, MeshOTCell* cell)
{
    if (!cell || !w.visit || !w.cellTest(w.data, cell->box, cell->box + 3))
        return;
    for (MeshOTEntry* e = cell->list; e; e = e->next)
        if (w.cellTest(w.data, e->box, e->box + 3) && !w.visit(w.data, e->polygon))
            return;
    for (MeshOTCell* child : cell->children)
        VisitCell(w, child);
}

void WalkTable(MeshOT* ot, int table, bool sort, const Walk& w)
{
    if (sort)
        MeshOTTableSort(ot, table);
    HashCursor cursor;
    HashTable* bins = ot->tables[table];
    for (void* e = HashIterate(bins, &cursor, nullptr); e; e = HashIterate(bins, &cursor, e)) {
        auto* bin = static_cast<MeshOTBin*>(e);
        if (bin->key && w.binTest(w.data, bin->key))
            VisitCell(w, bin->root);
    }
}

void WalkTables(MeshOT* ot, int tables, bool sort, const Walk& w)
{
    Walking walking(ot);
    for (int t = 0; t < 2; ++t)
        if (tables & (1 << t))
            WalkTable(ot, t, sort, w);
}

// --- One-bin walks -------------------------------------------------------------------------

// False when a visit answered 0.
bool VisitBinCell(const Walk& w, MeshOTCell* cell)
{
    if (!cell->list || !w.numberTest(w.data, cell->number))
        return true;
    for (MeshOTEntry* e = cell->list; e; e = e->next)
        if (!w.visit(w.data, e->polygon))
            return false;
    return true;
}

void VisitBinChild(const Walk& w, MeshOTCell* cell)
{
    if (!cell || !w.cellTest(w.data, cell->box, cell->box + 3) || !VisitBinCell(w, cell))
        return;
    for (MeshOTCell* child : cell->children)
        VisitBinChild(w, child);
}

int WalkBin(MeshOT* ot, int tables, void* key, const Walk& w)
{
    if (!w.visit)
        return 1;
    for (int t = 0; t < 2; ++t) {
        if (!(tables & (1 << t)))
            continue;
        MeshOTTableSort(ot, t);
        MeshOTBin* bin = nullptr;
        HashTable* bins = ot->tables[t];
        for (auto* b = static_cast<MeshOTBin*>(HashLookup(bins, HashPointerIndex(key))); b && !bin;
             b = b->next)
            if (b->key == key)
                bin = b;
        MeshOTCell* root = bin ? bin->root : nullptr;
        if (!root || !w.cellTest(w.data, root->box, root->box + 3) || !VisitBinCell(w, root))
            continue;
        for (MeshOTCell* child : root->children)
            VisitBinChild(w, child);
    }
    return 1;
}

// --- Geometric cell tests ------------------------------------------------------------------

// The tested box in doubles, enlarged about its centre on each axis whose
// |scale| is above 1.
BBox QueryBox(const MeshOTQuery* q, const float* min, const float* max)
{
    BBox box;
    for (int k = 0; k < 3; ++k) {
        box.min[k] = min[k];
        box.max[k] = max[k];
    }
    BBoxSetExtent(&box);
    if (q->scale[0] == 1.0 && q->scale[1] == 1.0 && q->scale[2] == 1.0)
        return box;
    for (int k = 0; k < 3; ++k)
        if (fabs(q->scale[k]) > 1.0) {
            const double extent = box.extent[k] * q->scale[k];
            box.min[k] = box.center[k] - extent * 0.5;
            box.max[k] = box.center[k] + extent * 0.5;
        }
    BBoxSetExtent(&box);
    return box;
}

int RayTest(void* data, const float* min, const float* max)
{
    auto* q = static_cast<MeshOTQuery*>(data);
    const BBox box = QueryBox(q, min, max);
    return BBoxRayIntersect(&box, q->origin, q->direction, nullptr);
}

int LineTest(void* data, const float* min, const float* max)
{
    auto* q = static_cast<MeshOTQuery*>(data);
    const BBox box = QueryBox(q, min, max);
    return BBoxLineIntersect(&box, q->origin, q->direction, nullptr);
}

int SegmentTest(void* data, const float* min, const float* max)
{
    auto* q = static_cast<MeshOTQuery*>(data);
    const BBox box = QueryBox(q, min, max);
    return BBoxRayIntersectTest(&box, q->origin, q->direction, q->start, q->end);
}

// The cone and cylinder tests: the axis ray meets the box, or the box
// centre lies within reach of the axis line. reach (query, distance of the
// foot from the origin) gives the allowance beyond 0.707 times the box's
// largest extent.
template <class Reach>
int AxisTest(void* data, const float* min, const float* max, Reach&& reach)
{
    auto* q = static_cast<MeshOTQuery*>(data);
    const BBox box = QueryBox(q, min, max);
    if (BBoxRayIntersect(&box, q->origin, q->direction, nullptr))
        return 1;
    double foot[3];
    const double d = DistancePointLine(box.center, q->origin, q->direction, foot);
    const double largest = fmax(box.extent[0], fmax(box.extent[1], box.extent[2]));
    const double f[3] = {foot[0] - q->origin[0], foot[1] - q->origin[1], foot[2] - q->origin[2]};
    const double a = sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    return !(d - 0.707 * largest - reach(q, a) > 0.0 && d > 0.0);
}

int ConeTest(void* data, const float* min, const float* max)
{
    return AxisTest(data, min, max, [](const MeshOTQuery* q, double a) { return a * q->coneSine; });
}

int CylTest(void* data, const float* min, const float* max)
{
    return AxisTest(data, min, max, [](const MeshOTQuery* q, double) { return q->radius; });
}

int BoxTest(void* data, const float* min, const float* max)
{
    const double* b = static_cast<MeshOTBoxQuery*>(data)->box;
    for (int k = 0; k < 3; ++k)
        if (b[k] > max[k] || min[k] > b[k + 3])
            return 0;
    return 1;
}

MeshOTQuery MakeQuery(const double* origin, const double* direction, const double* scale, bool absolute,
                      void* data)
{
    MeshOTQuery q{};
    for (int k = 0; k < 3; ++k) {
        q.origin[k] = origin[k];
        q.direction[k] = direction[k];
        q.scale[k] = scale ? (absolute ? fabs(scale[k]) : scale[k]) : 1.0;
    }
    q.data = data;
    return q;
}

// The ray and line walks run each table in a frame of its own.
void WalkTablesFramed(MeshOT* ot, int tables, const Walk& w)
{
    Walking walking(ot);
    for (int t = 0; t < 2; ++t)
        if (tables & (1 << t))
            CkptInnerVoid([&] { WalkTable(ot, t, true, w); });
}

// --- Ray intersection ------------------------------------------------------------------------

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Widen(const float* f, double* d)
{
    for (int k = 0; k < 3; ++k)
        d[k] = f[k];
}

// The UV of a tessellation vertex: its source points' values, weighted.
void VertexUV(const PolyTess& tess, MeshPolygon* polygon, VMap* map, int vertex, double* uv)
{
    uv[0] = uv[1] = 0.0;
    const int per = tess.weighted > 0 ? tess.weighted : 0;
    for (int k = 0; k < per; ++k) {
        const int source = tess.sourceIndices[vertex * per + k];
        if (source < 0 || source >= polygon->vertexCount)
            continue;
        if (const float* value = VMapEval(map, polygon->vertexList[source], polygon)) {
            uv[0] += value[0] * tess.sourceWeights[vertex * per + k];
            uv[1] += value[1] * tess.sourceWeights[vertex * per + k];
        }
    }
}

struct NearestHit
{
    MeshOT* ot;
    MeshPolygon* polygon;
    double distance;
    double normal[3];
    bool wantNormal;
};

int NearestVisit(void* data, MeshPolygon* polygon)
{
    auto* q = static_cast<MeshOTQuery*>(data);
    auto* hit = static_cast<NearestHit*>(q->data);
    double normal[3];
    const double t = PolygonRayIntersect(hit->ot->mesh, polygon, q->origin, q->direction,
                                         hit->wantNormal ? normal : nullptr, nullptr, nullptr);
    if (t > 0.0 && (!hit->polygon || t < hit->distance)) {
        hit->polygon = polygon;
        hit->distance = t;
        if (hit->wantNormal)
            memcpy(hit->normal, normal, sizeof normal);
    }
    return 1;
}

} // namespace

extern "C" {

// --- Public walks ----------------------------------------------------------------------------

int MeshOTEnumerate(MeshOT* ot, int tables, MeshOTBinTestFn binTest, MeshOTCellTestFn cellTest,
                    MeshOTVisitFn visit, void* data)
{
    WalkTables(ot, tables, true, MakeWalk(binTest, cellTest, nullptr, visit, data));
    return 1;
}

void MeshOTEnumerateFlat(MeshOT* ot, int tables, MeshOTBinTestFn binTest, MeshOTVisitFn visit, void* data)
{
    WalkTables(ot, tables, false, MakeWalk(binTest, nullptr, nullptr, visit, data));
}

int MeshOTEnumerateMBin(MeshOT* ot, int tables, void* binKey, MeshOTVisitFn visit, void* data)
{
    return WalkBin(ot, tables, binKey, MakeWalk(nullptr, nullptr, nullptr, visit, data));
}

int MeshOTEnumerateMBinCull(MeshOT* ot, int tables, void* binKey, MeshOTCellTestFn cellTest,
                            MeshOTNumberTestFn numberTest, MeshOTVisitFn visit, void* data)
{
    return WalkBin(ot, tables, binKey, MakeWalk(nullptr, cellTest, numberTest, visit, data));
}

void MeshOTEnumerateRay(MeshOT* ot, int tables, const double* origin, const double* direction,
                        const double* scale, MeshOTVisitFn visit, void* data)
{
    MeshOTQuery q = MakeQuery(origin, direction, scale, true, data);
    WalkTablesFramed(ot, tables, MakeWalk(nullptr, RayTest, nullptr, visit, &q));
}

void MeshOTEnumerateLine(MeshOT* ot, int tables, const double* origin, const double* direction,
                         const double* scale, MeshOTVisitFn visit, void* data)
{
    MeshOTQuery q = MakeQuery(origin, direction, scale, true, data);
    WalkTablesFramed(ot, tables, MakeWalk(nullptr, LineTest, nullptr, visit, &q));
}

void MeshOTEnumerateRaySegment(MeshOT* ot, int tables, const double* origin, const double* direction,
                               const double* scale, double start, double end, MeshOTVisitFn visit, void* data)
{
    MeshOTQuery q = MakeQuery(origin, direction, scale, false, data);
    q.start = start;
    q.end = end;
    WalkTables(ot, tables, true, MakeWalk(nullptr, SegmentTest, nullptr, visit, &q));
}

void MeshOTEnumerateCone(MeshOT* ot, int tables, const double* apex, const double* axis, const double* scale,
                         double halfAngle, MeshOTVisitFn visit, void* data)
{
    MeshOTQuery q = MakeQuery(apex, axis, scale, true, data);
    q.coneAngle = halfAngle;
    q.coneSine = sin(halfAngle);
    WalkTables(ot, tables, true, MakeWalk(nullptr, ConeTest, nullptr, visit, &q));
}

void MeshOTEnumerateCyl(MeshOT* ot, int tables, const double* origin, const double* axis, const double* scale,
                        double radius, MeshOTVisitFn visit, void* data)
{
    MeshOTQuery q = MakeQuery(origin, axis, scale, true, data);
    q.radius = radius;
    WalkTables(ot, tables, true, MakeWalk(nullptr, CylTest, nullptr, visit, &q));
}

void MeshOTEnumerateBBox(MeshOT* ot, int tables, const double* box, MeshOTVisitFn visit, void* data)
{
    MeshOTBoxQuery q = {box, data};
    WalkTables(ot, tables, true, MakeWalk(nullptr, BoxTest, nullptr, visit, &q));
}

// --- Ray intersection ------------------------------------------------------------------------

MeshPolygon* MeshOTPolygonIntersect(MeshOT* ot, const double* origin, const double* direction, double* normal,
                                    double* distance)
{
    NearestHit hit{ot, nullptr, 0.0, {0.0, 0.0, 0.0}, normal != nullptr};
    MeshOTEnumerateRay(ot, 0x2, origin, direction, nullptr, NearestVisit, &hit);
    if (!hit.polygon)
        return nullptr;
    if (normal)
        memcpy(normal, hit.normal, sizeof hit.normal);
    if (distance)
        *distance = hit.distance;
    return hit.polygon;
}

double PolygonRayIntersect(Mesh* mesh, MeshPolygon* polygon, const double* origin, const double* direction,
                           double* normal, VMap* uvMap, float* uv)
{
    if (!polygon->type || !polygon->type->tessellate)
        return -1.0;
    PolyTess tess{};
    tess.flags = (polygon->type->flags & 0x1) | (uvMap ? 0x2u : 0u);
    polygon->type->tessellate(polygon, mesh, &tess);
    const int per = tess.kind;
    if (per <= 0 || tess.vertexCount <= 0 || !tess.positions)
        return -1.0;
    double best = -1.0;
    bool found = false;
    auto position = [&](int vertex, double* out) { Widen(tess.positions + 3 * vertex, out); };

    if (per == 1) {
        // Points: the foot of each point on the ray's line, measured from the
        // origin (negative behind it).
        for (int i = 0; i < tess.vertexCount; ++i) {
            double p[3], foot[3];
            position(i, p);
            DistancePointLine(p, origin, direction, foot);
            const double f[3] = {foot[0] - origin[0], foot[1] - origin[1], foot[2] - origin[2]};
            const double t = copysign(sqrt(Dot(f, f)), Dot(f, direction));
            if (!found || t < best) {
                best = t;
                found = true;
            }
        }
        return found ? best : -1.0;
    }
    if (per == 2) {
        for (int i = 0; i + 1 < tess.vertexCount; ++i) {
            double a[3], b[3], u = 0.0, gap = 0.0;
            position(i, a);
            position(i + 1, b);
            if (DistanceRayLineSegment(origin, direction, a, b, &u, &gap) != 1 || u < 0.0 || u > 1.0)
                continue;
            const double d[3] = {a[0] + (b[0] - a[0]) * u - origin[0], a[1] + (b[1] - a[1]) * u - origin[1],
                                 a[2] + (b[2] - a[2]) * u - origin[2]};
            const double t = sqrt(Dot(d, d));
            if (!found || t < best) {
                best = t;
                found = true;
            }
        }
        return found ? best : -1.0;
    }
    for (int f = 0; f < tess.elementCount; ++f) {
        const uint32_t* face = tess.elements + static_cast<size_t>(f) * per;
        for (int j = 2; j < per; ++j) {
            double v0[3], v1[3], v2[3], t = 0.0, s = 0.0, u = 0.0;
            position(static_cast<int>(face[0]), v0);
            position(static_cast<int>(face[j - 1]), v1);
            position(static_cast<int>(face[j]), v2);
            if (!IntersectTriangle(origin, direction, v0, v1, v2, 0, &t, &s, &u))
                continue;
            if (!found || t < best) {
                best = t;
                found = true;
                const double w[3] = {1.0 - s - u, s, u};
                const int corners[3] = {static_cast<int>(face[0]), static_cast<int>(face[j - 1]),
                                        static_cast<int>(face[j])};
                if (normal) {
                    normal[0] = normal[1] = normal[2] = 0.0;
                    if (tess.normals) {
                        for (int c = 0; c < 3; ++c)
                            for (int k = 0; k < 3; ++k)
                                normal[k] += tess.normals[3 * corners[c] + k] * w[c];
                    } else {
                        const double e1[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
                        const double e2[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
                        normal[0] = e1[1] * e2[2] - e1[2] * e2[1];
                        normal[1] = e1[2] * e2[0] - e1[0] * e2[2];
                        normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
                        const double length = sqrt(Dot(normal, normal));
                        for (int k = 0; k < 3 && length > 0.0; ++k)
                            normal[k] /= length;
                    }
                }
                if (uvMap && uv && tess.sourceIndices && tess.sourceWeights) {
                    double sum[2] = {0.0, 0.0};
                    for (int c = 0; c < 3; ++c) {
                        double value[2];
                        VertexUV(tess, polygon, uvMap, corners[c], value);
                        sum[0] += value[0] * w[c];
                        sum[1] += value[1] * w[c];
                    }
                    uv[0] = static_cast<float>(sum[0]);
                    uv[1] = static_cast<float>(sum[1]);
                }
            }
            break; // the first triangle of a face that is hit ends the face
        }
    }
    return found ? best : -1.0;
}

} // extern "C"
