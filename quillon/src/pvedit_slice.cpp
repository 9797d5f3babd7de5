// pvedit_slice.cpp -- slices: one polygon at a time cut along knife lines
// (between two probe vertices, between two located knife points, or at one
// point on an edge). Crossings split the polygon's edges through the slice's
// edit session (so vertex maps are carried and neighbouring cuts share
// their vertices), the crossings are sorted along the cut, cut edges join
// neighbours whose midpoint lies inside, and finishing rebuilds the polygon
// from its edges.
//
// Sections: Positions, Lifecycle, Recording, Face points, Knife cuts,
// Finishing
#include <cmath>
#include <cstring>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/geomdist.h>
#include <sollum/heap.h>
#include <sollum/mathmatrix.h>

#include <quillon/meshinst.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathpoly.h>

#include "pvedit_internal.h"

namespace {

// --- Positions ---

// The mesh an element is read in.
Mesh* ReadingMesh(PolEdit* s, Mesh* own)
{
    if (s->morph && own != s->mesh && s->base && own == MeshInstRoot(s->base))
        return s->base;
    return own;
}

void ReadingPosF(PolEdit* s, MeshVertex* v, float* out)
{
    MeshVertexPosF(ReadingMesh(s, v->head.mesh), v, out);
}

// The session position of a vertex.
void SessionPos(PolEdit* s, MeshVertex* v, double* out)
{
    Mesh* own = v->head.mesh;
    float f[3];
    if (s->morph && own == s->mesh) {
        MeshVertexPosF(own, v, f);
        if (const float* value = VMapGet(s->morph, v)) {
            const bool spot = VMapType(s->morph) == VMAP_SPOT;
            for (int k = 0; k < 3; ++k)
                f[k] = spot ? value[k] : f[k] + value[k];
        }
    } else if ((s->morph && s->base && own == MeshInstRoot(s->base)) || (!s->morph && own == s->base)) {
        PolEditBasePosF(s, v, f);
    } else
        MeshVertexPosF(own, v, f);
    for (int k = 0; k < 3; ++k)
        out[k] = f[k];
}

EdgeListNode* First(EdgeList* list)
{
    return ListFirst<EdgeListNode>(list);
}

EdgeListNode* Next(EdgeListNode* node)
{
    return ListNext<EdgeListNode>(node);
}

void FreeEdgesArm(void* list)
{
    EdgeFreeList(static_cast<EdgeList*>(list));
}

// --- Recording ---

struct Pass
{
    Slice* slice;
    int recorded = 0;
    int limit = 0; // the edges of the pass: the crossings an edge pass may record
};

void Record(Pass& pass, MeshVertex* v)
{
    Slice* slice = pass.slice;
    if (pass.recorded >= pass.limit) {
        DBfail(PVEDIT_SOURCE, __LINE__, "Slice:", "too many crossings");
        CkptRecover(ZTe_MESH_SLICEOVERFLOW);
        return;
    }
    slice->crossings[pass.recorded++] = v;
}

// Makes sure the crossing and weight arrays hold what one cut needs.
void GrowArrays(Slice* slice, int crossings, int weights)
{
    if (slice->crossingCapacity < crossings) {
        const int capacity = crossings + crossings / 2;
        auto* fresh = static_cast<MeshVertex**>(StdAlloc(sizeof(MeshVertex*) * capacity));
        if (slice->crossings)
            FreeHeap(slice->crossings, sizeof(MeshVertex*) * slice->crossingCapacity);
        slice->crossings = fresh;
        slice->crossingCapacity = capacity;
    }
    if (slice->weightCapacity < weights) {
        auto* fresh = static_cast<double*>(StdAlloc(sizeof(double) * weights));
        if (slice->weights)
            FreeHeap(slice->weights, sizeof(double) * slice->weightCapacity);
        slice->weights = fresh;
        slice->weightCapacity = weights;
    }
}

// Splits the edge at the vertex made at t between from and to (the edge's
// ends, or the whole edge's for a split edge): the new tail runs from the vertex
// to the old end, at the front of the list.
MeshVertex* SplitEdge(Slice* slice, EdgeListNode* e, MeshVertex* from, MeshVertex* to, double t)
{
    PolEdit* s = slice->session;
    MeshVertex* m = PolEditAddMidVertex(s, from, to, t, nullptr, nullptr);
    if (!m)
        CkptRecover(ZTe_OUTOFMEMORY);
    EdgeListNode* tail = EdgeCreate(&slice->edges, e->polygon, m, e->vrt1, e->dir);
    if (!tail)
        CkptRecover(ZTe_OUTOFMEMORY);
    tail->work = e->work | 2;
    tail->user = e->user;
    tail->full0 = e->full0;
    tail->full1 = e->full1;
    e->vrt1 = m;
    return m;
}

// --- Face points ---

struct FacePoint
{
    double point[3];
};

void FacePointPos(void* data, VPos* vpos, MeshPolygon* polygon, const double* weights, double* out)
{
    const auto* fp = static_cast<const FacePoint*>(data);
    if (VPosIsBase(vpos)) {
        memcpy(out, fp->point, sizeof(fp->point));
        return;
    }
    double total = 0.0;
    for (int i = 0; i < polygon->vertexCount; ++i)
        total += weights ? weights[i] : 1.0;
    out[0] = out[1] = out[2] = 0.0;
    if (total == 0.0)
        return;
    for (int i = 0; i < polygon->vertexCount; ++i) {
        double p[3];
        VPosPosition(vpos, polygon->vertexList[i], p);
        const double w = (weights ? weights[i] : 1.0) / total;
        for (int k = 0; k < 3; ++k)
            out[k] += p[k] * w;
    }
}

bool WithinTolerance(PolEdit* s, MeshVertex* v, const double* point)
{
    float p[3];
    ReadingPosF(s, v, p);
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(p[k] - point[k]) <= s->tolerance))
            return false;
    return true;
}

// A vertex at a position inside the session's polygon.
MeshVertex* FaceVertex(Slice* slice, const double* point)
{
    PolEdit* s = slice->session;
    MeshPolygon* polygon = s->polygon;
    const int n = polygon->vertexCount;
    MeshVertex** v = polygon->vertexList;
    for (int i = 0; i < n; ++i)
        if (WithinTolerance(s, v[i], point))
            return v[i];
    Mesh* reading = ReadingMesh(s, polygon->head.mesh);
    const AxisTest* axis = &s->testAxis;
    std::vector<double> world(3 * n), plane(3 * n);
    for (int i = 0; i < n; ++i) {
        MeshVertexPos(reading, v[i], &world[3 * i]);
        AxisTestMultiply(&plane[3 * i], axis, &world[3 * i]);
    }
    double pointPlane[3];
    AxisTestMultiply(pointPlane, axis, point);
    int tri[3] = {0, 1, 2};
    if (n != 3) {
        double best = -1.0;
        bool found = false;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                for (int k = j + 1; k < n; ++k) {
                    const double *pi = &world[3 * i], *pj = &world[3 * j], *pk = &world[3 * k];
                    const int o1 = AxisTriangleOrient(axis, pj, pi, point);
                    const int o2 = AxisTriangleOrient(axis, pi, pk, point);
                    const int o3 = AxisTriangleOrient(axis, pk, pj, point);
                    if (o1 != o2 || o2 != o3)
                        continue;
                    const double d = std::fabs(AxisTriangleDeterm(axis, pi, pj, pk));
                    if (!found || d < best) {
                        found = true;
                        best = d;
                        tri[0] = i;
                        tri[1] = j;
                        tri[2] = k;
                    }
                }
        if (!found) {
            int nearest = 0;
            double bestD = 0.0;
            for (int i = 0; i < n; ++i) {
                const double du = plane[3 * i + axis->first] - pointPlane[axis->first];
                const double dv = plane[3 * i + axis->second] - pointPlane[axis->second];
                const double d = du * du + dv * dv;
                if (i == 0 || d < bestD) {
                    bestD = d;
                    nearest = i;
                }
            }
            tri[0] = (nearest + n - 1) % n;
            tri[1] = nearest;
            tri[2] = (nearest + 1) % n;
        }
    }
    double m[9], inv[9];
    for (int c = 0; c < 3; ++c) {
        m[0 * 3 + c] = plane[3 * tri[c] + axis->first];
        m[1 * 3 + c] = plane[3 * tri[c] + axis->second];
        m[2 * 3 + c] = 1.0;
    }
    if (MatrixInvert(inv, m)) {
        const double rhs[3] = {pointPlane[axis->first], pointPlane[axis->second], 1.0};
        double* weights = slice->weights;
        for (int i = 0; i < n; ++i)
            weights[i] = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double w = inv[c * 3 + 0] * rhs[0] + inv[c * 3 + 1] * rhs[1] + inv[c * 3 + 2] * rhs[2];
            MeshVertex* corner = v[tri[c]];
            for (int i = 0; i < n; ++i)
                if (v[i] == corner) {
                    weights[i] = w;
                    break;
                }
        }
        FacePoint fp;
        memcpy(fp.point, point, sizeof(fp.point));
        return PolEditFaceVertex(s, polygon, weights, FacePointPos, &fp);
    }
    // A degenerate triangle: the table's vertex there, else a plain new one.
    if (s->searchMode) {
        const float f[3] = {static_cast<float>(point[0]), static_cast<float>(point[1]), static_cast<float>(point[2])};
        if (MeshVertex* found = PolEditFindVertex(s, f))
            return found;
    }
    MeshVertex* made = MeshNewVertex(s->mesh, point);
    if (!made)
        CkptRecover(ZTe_OUTOFMEMORY);
    MeshMarkVertex(made, PVEDIT_MARK_NEW);
    PolEditAdopt(s, made);
    return made;
}

// The end-point rule: records a vertex at the knife end projected onto the
// polygon's plane when it lies inside the polygon.
void AddEnd(Pass& pass, MeshVertex* end)
{
    Slice* slice = pass.slice;
    PolEdit* s = slice->session;
    MeshPolygon* polygon = s->polygon;
    MeshVertex* reference = polygon->vertexList[0];
    if (MeshPolygon* mirror = SymActive() && s->base ? SymPolygon(s->base, polygon) : nullptr) {
        double rep[3];
        PolygonRepresentativePoint(s->base, polygon, rep);
        if (SymTestSide(rep, 0) < 0 && mirror->vertexCount > 0) {
            MeshVertex* first = mirror->vertexList[0];
            MeshVertex* image = SymVertex(s->base, first);
            reference = image ? image : first;
        }
    }
    float refPos[3], endPos[3];
    PolEditBasePosF(s, reference, refPos);
    MeshVertexPosF(end->head.mesh, end, endPos);
    double projected[3];
    if (!AxisProjectVertex(&slice->testAxis, slice->normal, refPos, endPos, projected))
        return;
    for (int i = 0; i < pass.recorded; ++i)
        if (WithinTolerance(s, slice->crossings[i], projected))
            return;
    const float f[3] = {static_cast<float>(projected[0]), static_cast<float>(projected[1]),
                        static_cast<float>(projected[2])};
    if (!PolygonTestPosF(ReadingMesh(s, polygon->head.mesh), polygon, &s->testAxis, f))
        return;
    MeshVertex* v = FaceVertex(slice, projected);
    if (v && pass.recorded < slice->crossingCapacity)
        slice->crossings[pass.recorded++] = v;
}

// Sorts the recorded vertices along the cut and joins neighbours whose
// midpoint lies inside the polygon by a cut edge.
void JoinCrossings(Pass& pass)
{
    Slice* slice = pass.slice;
    PolEdit* s = slice->session;
    if (pass.recorded < 1)
        return;
    PVEditSetSortAxis(PVEditMaxExtentAxis(slice->crossings, pass.recorded));
    OrdArray view{reinterpret_cast<void**>(slice->crossings), static_cast<uint32_t>(pass.recorded),
                  static_cast<uint32_t>(pass.recorded)};
    OrdSort(&view, PVEditCompareVertices);
    MeshPolygon* polygon = s->polygon;
    Mesh* reading = ReadingMesh(s, polygon->head.mesh);
    for (int i = 0; i + 1 < pass.recorded; ++i) {
        MeshVertex* a = slice->crossings[i];
        MeshVertex* b = slice->crossings[i + 1];
        // One vertex recorded twice (a corner met from both of its edges)
        // joins nothing.
        if (a == b)
            continue;
        double pa[3], pb[3];
        SessionPos(s, a, pa);
        SessionPos(s, b, pb);
        float mid[3];
        for (int k = 0; k < 3; ++k)
            mid[k] = (static_cast<float>(pa[k]) + static_cast<float>(pb[k])) * 0.5f;
        if (!PolygonTestPosF(reading, polygon, &s->testAxis, mid))
            continue;
        EdgeListNode* e = EdgeCreate(&slice->edges, polygon, a, b, EDGE_DIR_INNER);
        if (!e)
            CkptRecover(ZTe_OUTOFMEMORY);
        ++slice->cuts;
    }
}

// Matches an edge against a knife point: 1 with the fraction along the
// whole edge and whether the edge is a split part of p's edge.
bool MatchPoint(PolEdit* s, EdgeListNode* e, const SliceKnifePoint* p, bool split, double* fraction)
{
    if (!split) {
        if (e->vrt0 == p->edgeStart && e->vrt1 == p->edgeEnd) {
            *fraction = p->fraction;
            return true;
        }
        if (e->vrt0 == p->edgeEnd && e->vrt1 == p->edgeStart) {
            *fraction = 1.0 - p->fraction;
            return true;
        }
        return false;
    }
    if (!e->full0 || !e->full1)
        return false;
    const bool same = e->full0 == p->edgeStart && e->full1 == p->edgeEnd;
    const bool reversed = e->full0 == p->edgeEnd && e->full1 == p->edgeStart;
    if (!same && !reversed)
        return false;
    double probe[3], a[3], b[3];
    MeshVertexPos(p->probe->head.mesh, p->probe, probe);
    SessionPos(s, e->vrt0, a);
    SessionPos(s, e->vrt1, b);
    const double t = DistancePointLineSegment(probe, a, b, nullptr);
    if (!(t > 0.0 && t < 1.0))
        return false;
    *fraction = reversed ? 1.0 - p->fraction : p->fraction;
    return true;
}

// Records (or makes) the vertex at the fraction along the edge's whole
// length; split edges use the whole edge's ends.
void CutAtFraction(Pass& pass, EdgeListNode* e, double f)
{
    MeshVertex* start = e->full0 ? e->full0 : e->vrt0;
    MeshVertex* end = e->full1 ? e->full1 : e->vrt1;
    if (DCompare(f, 0.0) == 0)
        Record(pass, start);
    else if (DCompare(f, 1.0) == 0)
        Record(pass, end);
    else
        Record(pass, SplitEdge(pass.slice, e, start, end, f));
}

// Tries the knife points on the edge in order (exact a, exact b, split part of
// a, split part of b): true when one matched (and was recorded).
bool MatchEdge(Pass& pass, EdgeListNode* e, const SliceKnifePoint* a, const SliceKnifePoint* b)
{
    PolEdit* s = pass.slice->session;
    const SliceKnifePoint* points[2] = {a, b};
    for (int split = 0; split < 2; ++split)
        for (const SliceKnifePoint* p : points) {
            double f;
            if (!p || p->polygon || !MatchPoint(s, e, p, split != 0, &f))
                continue;
            CutAtFraction(pass, e, f);
            return true;
        }
    return false;
}

// One knife pass between the knife line's ends ka and kb (test-axis frame).
void Knife(Slice* slice, const double* ka, const double* kb, const SliceKnifePoint* pa, const SliceKnifePoint* pb,
           MeshVertex* endA, MeshVertex* endB)
{
    PolEdit* s = slice->session;
    std::vector<EdgeListNode*> edges;
    for (EdgeListNode* e = First(&slice->edges); e; e = Next(e))
        edges.push_back(e);
    const int n = static_cast<int>(edges.size());
    GrowArrays(slice, n + 2, s->polygon->vertexCount);
    Pass pass{slice, 0, n};
    for (EdgeListNode* e : edges) {
        if ((pa || pb) && MatchEdge(pass, e, pa, pb))
            continue;
        double a[3], b[3], ta[3], tb[3], t = 0.0;
        SessionPos(s, e->vrt0, a);
        SessionPos(s, e->vrt1, b);
        AxisTestMultiply(ta, &slice->testAxis, a);
        AxisTestMultiply(tb, &slice->testAxis, b);
        switch (EdgeIntersectTolByPos(&slice->testAxis, ta, tb, ka, kb, s->tolerance, &t)) {
        case 1: Record(pass, e->vrt0); break;
        case 2: Record(pass, e->vrt1); break;
        case 0: Record(pass, SplitEdge(slice, e, e->vrt0, e->vrt1, t)); break;
        default: break;
        }
    }
    if (pass.recorded == 2 && s->polygon->vertexCount == 2)
        ++slice->cuts;
    if (endA)
        AddEnd(pass, endA);
    if (endB)
        AddEnd(pass, endB);
    JoinCrossings(pass);
}

} // namespace

// --- Lifecycle ---

Slice* SliceCreate(void)
{
    return CkptInner<Slice*>(nullptr, [] {
        auto* slice = static_cast<Slice*>(StdAlloc(sizeof(Slice)));
        CkptArm2PS(0, StdFreeArm, slice, sizeof(Slice));
        slice->session = PolEditCreate();
        if (!slice->session)
            CkptRecover(ZTe_OUTOFMEMORY);
        NewList(&slice->edges);
        AxisTestSet(&slice->testAxis, 1);
        return slice;
    });
}

void SliceDestroy(Slice* slice)
{
    if (!slice)
        return;
    PolEditDestroy(slice->session);
    EdgeFreeList(&slice->edges);
    if (slice->crossings)
        FreeHeap(slice->crossings, sizeof(MeshVertex*) * slice->crossingCapacity);
    if (slice->weights)
        FreeHeap(slice->weights, sizeof(double) * slice->weightCapacity);
    FreeHeap(slice, sizeof(Slice));
}

void SliceStart(Slice* slice, Mesh* mesh, Mesh* base, MeshPolygon* polygon, int takeAxis)
{
    CkptInnerVoid([&] {
        PolEdit* s = slice->session;
        // Edges a failed finish left behind belong to the previous polygon.
        EdgeFreeList(&slice->edges);
        // A failed start leaves no polygon: the cuts and the finish that
        // follow do nothing.
        CkptArm1(0, [](void* session) { static_cast<PolEdit*>(session)->polygon = nullptr; }, s);
        PolEditSetMesh(s, mesh, base);
        PolEditSetSearchPolygon(s, polygon, 1);
        SymSafePolygonGetNormal(base, polygon, slice->normal);
        if (takeAxis)
            slice->testAxis = s->testAxis;
        CkptArm1(0, FreeEdgesArm, &slice->edges);
        EdgeAddFromPoly(&slice->edges, polygon);
        EdgeConsolidate(&slice->edges, 0);
        EdgeRemoveNull(&slice->edges);
        for (EdgeListNode* e = First(&slice->edges); e; e = Next(e)) {
            e->work = 0;
            e->user = nullptr;
            e->full0 = e->vrt0;
            e->full1 = e->vrt1;
        }
        slice->cuts = 0;
    });
}

// --- Knife cuts ---

void SliceKnife(Slice* slice, MeshVertex* a, MeshVertex* b)
{
    if (!slice->session->polygon)
        return;
    CkptInnerVoid([&] {
        double ka[3], kb[3];
        VertexTestAxisPos(&slice->testAxis, a->head.mesh, a, ka);
        VertexTestAxisPos(&slice->testAxis, b->head.mesh, b, kb);
        Knife(slice, ka, kb, nullptr, nullptr, a, b);
    });
}

void SliceKnifePols(Slice* slice, const SliceKnifePoint* a, const SliceKnifePoint* b)
{
    if (!slice->session->polygon)
        return;
    CkptInnerVoid([&] {
        double ka[3], kb[3];
        VertexTestAxisPos(&slice->testAxis, a->probe->head.mesh, a->probe, ka);
        VertexTestAxisPos(&slice->testAxis, b->probe->head.mesh, b->probe, kb);
        Knife(slice, ka, kb, a, b, a->polygon ? a->probe : nullptr, b->polygon ? b->probe : nullptr);
    });
}

int SliceKnifeEdges(Slice* slice, const SliceKnifePoint* p)
{
    if (!slice->session->polygon)
        return 0;
    return CkptInner<int>(0, [&] {
        std::vector<EdgeListNode*> edges;
        for (EdgeListNode* e = First(&slice->edges); e; e = Next(e))
            edges.push_back(e);
        const int n = static_cast<int>(edges.size());
        GrowArrays(slice, n + 2, slice->session->polygon->vertexCount);
        Pass pass{slice, 0, n + 2};
        for (EdgeListNode* e : edges)
            MatchEdge(pass, e, p, nullptr);
        if (pass.recorded > 0)
            ++slice->cuts;
        return pass.recorded;
    });
}

// --- Finishing ---

int SliceDone(Slice* slice)
{
    return CkptInner<int>(0, [&] {
        PolEdit* s = slice->session;
        if (slice->cuts != 0 && s->polygon) {
            const int winding = PolygonOrientation(s->base, s->polygon, &s->testAxis);
            PolEditUnwrapPolygons(s, &slice->edges, s->polygon, &s->testAxis, winding, s->tolerance);
            PolEditDelPolygon(s, s->polygon);
        }
        EdgeFreeList(&slice->edges);
        return slice->cuts;
    });
}

// --- Settings and accessors ---

void SliceSetTestAxis(Slice* slice, const AxisTest* axis)
{
    slice->testAxis = *axis;
}

void SliceSetAxis(Slice* slice, int axis)
{
    AxisTestSet(&slice->testAxis, axis);
}

AxisTest* SliceTestAxis(Slice* slice)
{
    return &slice->testAxis;
}

void SliceSetNewPolygon(Slice* slice, PolEditNewPolygonFn fn, void* data)
{
    PolEditSetNewPolygon(slice->session, fn, data);
}

void SliceSetDelPolygon(Slice* slice, PolEditDelPolygonFn fn, void* data)
{
    PolEditSetDelPolygon(slice->session, fn, data);
}

MeshPolygon* SlicePolygon(Slice* slice)
{
    return slice->session->polygon;
}

Mesh* SliceEditMesh(Slice* slice)
{
    return slice->session->mesh;
}

Mesh* SliceBaseMesh(Slice* slice)
{
    return slice->session->base;
}

BBox* SlicePolygonBound(Slice* slice)
{
    return &slice->session->searchBox;
}

void SliceEnableShared(Slice* slice, int on)
{
    slice->session->shared = on;
}

OrdArray* SliceNewVertexList(Slice* slice)
{
    return &slice->session->vertices;
}

void SliceSetTolerance(Slice* slice, double tolerance)
{
    VerxTableSetTolerance(slice->session->table, 1, tolerance);
}
