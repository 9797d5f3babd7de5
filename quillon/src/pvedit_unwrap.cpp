// pvedit_unwrap.cpp -- polygons from edge lists: separate outlines bridged
// by their shortest non-crossing link, faces walked along the sharpest turn;
// vertex loops split at their self-crossings into clean loops; the twist
// test of a polygon; short lead-in vertices at sharp joints of an edge list;
// session vertices along a spline.
//
// Sections: Edge helpers, Walking, Unwrapping, Untwisting, Twist test,
// Lead-ins, Splines
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include <quillon/pvmathedgegeom.h>
#include <quillon/pvmathpoly.h>

#include "pvedit_internal.h"

namespace {

// --- Edge helpers ---

EdgeListNode* First(EdgeList* list)
{
    return ListFirst<EdgeListNode>(list);
}

EdgeListNode* Next(EdgeListNode* node)
{
    return ListNext<EdgeListNode>(node);
}

ListNode* LinkOf(EdgeListNode* node)
{
    return reinterpret_cast<ListNode*>(node);
}

int OpenDirections(const EdgeListNode* e)
{
    return (e->dir & 1) + ((e->dir >> 1) & 1);
}

// A new edge linked after `after` (at the tail when null).
EdgeListNode* EdgeAfter(EdgeList* list, EdgeListNode* after, MeshPolygon* owner, MeshVertex* a, MeshVertex* b,
                        int dir)
{
    EdgeListNode* e = EdgeCreate(list, owner, a, b, dir);
    if (!e)
        CkptRecover(ZTe_OUTOFMEMORY);
    Remove(LinkOf(e));
    if (after)
        Insert(list, LinkOf(e), LinkOf(after));
    else
        AddTail(list, LinkOf(e));
    return e;
}

// --- Walking ---

struct Step
{
    EdgeListNode* edge;
    int dir; // 1: a to b, 2: b to a
};

enum class Pick {
    Smaller,    // a later candidate wins with a smaller angle
    NotSmaller, // ... with an angle that is not smaller
    Larger,
    NotLarger,
};

// Walks one loop from the start edge along open directions; accept filters
// the candidate edges. Fails with the walk codes.
template <class Accept>
std::vector<Step> WalkLoop(EdgeList* list, EdgeListNode* start, const AxisTest* axis, Pick pick, double wrap,
                           size_t capacity, Accept&& accept)
{
    std::vector<Step> walk;
    walk.push_back({start, (start->dir & 1) ? 1 : 2});
    for (;;) {
        const Step& last = walk.back();
        MeshVertex* from = last.dir == 1 ? last.edge->vrt0 : last.edge->vrt1;
        MeshVertex* at = last.dir == 1 ? last.edge->vrt1 : last.edge->vrt0;
        Step chosen{nullptr, 0};
        double best = 0.0;
        for (EdgeListNode* c = First(list); c; c = Next(c)) {
            if (!accept(c))
                continue;
            for (int d = 1; d <= 2; ++d) {
                if (!(c->dir & d) || (d == 1 ? c->vrt0 : c->vrt1) != at)
                    continue;
                MeshVertex* far = d == 1 ? c->vrt1 : c->vrt0;
                double angle = TriangleCornerAngle(axis, from, at, far) * 57.29577951308232;
                if (std::fabs(angle) > 179.99)
                    angle = wrap;
                bool take = !chosen.edge;
                if (!take) {
                    switch (pick) {
                    case Pick::Smaller: take = angle < best; break;
                    case Pick::NotSmaller: take = angle >= best; break;
                    case Pick::Larger: take = angle > best; break;
                    case Pick::NotLarger: take = angle <= best; break;
                    }
                }
                if (take) {
                    chosen = {c, d};
                    best = angle;
                }
            }
        }
        if (!chosen.edge) {
            DBfail(PVEDIT_SOURCE, __LINE__, "edge walk:", "no way on");
            CkptRecover(ZTe_MESH_WALKNOWAY);
        }
        if (chosen.edge == walk.front().edge)
            return walk;
        if (walk.size() >= capacity) {
            DBLprintf(2, "MESH_WINGING MAXV (%d) N (%d)\n", static_cast<int>(capacity), static_cast<int>(walk.size()));
            DBfail(PVEDIT_SOURCE, __LINE__, "edge walk:", "too long");
            CkptRecover(ZTe_MESH_WALKOVERFLOW);
        }
        walk.push_back(chosen);
    }
}

MeshVertex* VertexOf(const Step& step)
{
    return step.dir == 1 ? step.edge->vrt0 : step.edge->vrt1;
}

// --- Unwrapping ---

// Marks (work bit 0) every edge connected to e through shared vertices.
void MarkConnected(EdgeList* list, EdgeListNode* e)
{
    std::unordered_map<MeshVertex*, std::vector<EdgeListNode*>> byVertex;
    for (EdgeListNode* n = First(list); n; n = Next(n)) {
        byVertex[n->vrt0].push_back(n);
        byVertex[n->vrt1].push_back(n);
    }
    std::vector<EdgeListNode*> stack{e};
    e->work |= 1;
    while (!stack.empty()) {
        EdgeListNode* n = stack.back();
        stack.pop_back();
        for (MeshVertex* v : {n->vrt0, n->vrt1})
            for (EdgeListNode* m : byVertex[v])
                if (!(m->work & 1)) {
                    m->work |= 1;
                    stack.push_back(m);
                }
    }
}

// Links one separate outline to the marked one: 1 when a bridge was added.
bool BridgeOnce(EdgeList* list, const AxisTest* axis, double tolerance)
{
    for (EdgeListNode* n = First(list); n; n = Next(n))
        n->work &= ~1;
    EdgeListNode* e = EdgeSingleDir(list);
    if (!e)
        return false;
    MarkConnected(list, e);
    // The a vertices' positions, read once (the same arithmetic as
    // VertexDistance).
    struct End
    {
        EdgeListNode* edge;
        double p[3];
    };
    std::vector<End> unmarked, marked;
    for (EdgeListNode* n = First(list); n; n = Next(n)) {
        if (!n->dir)
            continue;
        End end{n, {0, 0, 0}};
        MeshVertexPos(n->vrt0->head.mesh, n->vrt0, end.p);
        ((n->work & 1) ? marked : unmarked).push_back(end);
    }
    EdgeListNode* bestU = nullptr;
    EdgeListNode* bestM = nullptr;
    double best = 0.0;
    for (const End& u : unmarked) {
        for (const End& m : marked) {
            const double d = std::sqrt((u.p[0] - m.p[0]) * (u.p[0] - m.p[0]) + (u.p[1] - m.p[1]) * (u.p[1] - m.p[1])
                                       + (u.p[2] - m.p[2]) * (u.p[2] - m.p[2]));
            if (bestU && !(d < best))
                continue;
            if (EdgeCrossingTest(list, axis, tolerance, u.edge->vrt0, m.edge->vrt0))
                continue;
            bestU = u.edge;
            bestM = m.edge;
            best = d;
        }
    }
    if (!bestU)
        return false;
    EdgeListNode* bridge = EdgeCreate(list, First(list)->polygon, bestU->vrt0, bestM->vrt0, EDGE_DIR_INNER);
    if (!bridge)
        CkptRecover(ZTe_OUTOFMEMORY);
    return true;
}

void Unwrap(PolEdit* s, EdgeList* list, MeshPolygon* prototype, const AxisTest* axis, int winding,
            double tolerance, OrdArray* result)
{
    if (!First(list))
        return;
    CkptInnerVoid([&] {
        EdgeRemoveNull(list);
        EdgeRemoveExtra(list);
        while (BridgeOnce(list, axis, tolerance)) {
        }
        size_t capacity = 2;
        for (EdgeListNode* n = First(list); n; n = Next(n))
            capacity += OpenDirections(n);
        const bool twoVertex = prototype && prototype->vertexCount == 2;
        const Pick pick = twoVertex ? (winding ? Pick::NotLarger : Pick::Larger)
                                    : (winding ? Pick::NotSmaller : Pick::Smaller);
        const double wrap = winding ? -180.0 : 180.0;
        std::vector<MeshVertex*> vertices, corrected;
        while (EdgeListNode* e = EdgeSingleDir(list)) {
            std::vector<Step> walk =
                WalkLoop(list, e, axis, pick, wrap, capacity, [](EdgeListNode*) { return true; });
            vertices.clear();
            for (const Step& step : walk) {
                vertices.push_back(VertexOf(step));
                step.edge->dir &= ~step.dir;
            }
            const int count = static_cast<int>(vertices.size());
            MeshPolygon* polygon = nullptr;
            if (count > 2) {
                corrected.resize(vertices.size());
                VertexCorrectList(vertices.data(), count, s->mesh, axis, winding, corrected.data());
                polygon = PolEditNewPolygon(s, prototype, count, corrected.data(), 0);
            } else if (count == 2 && twoVertex)
                polygon = PolEditNewPolygon(s, prototype, count, vertices.data(), 0);
            if (!polygon)
                continue;
            if (prototype)
                for (int i = 0; i < polygon->vertexCount; ++i) {
                    MeshVertex* v = polygon->vertexList[i];
                    if (PolEditIsBase(s, v))
                        PolEditVMapPCopy(s, v, polygon, v, prototype);
                }
            if (result)
                OrdAppend(result, polygon);
        }
    });
}

// Where the vertex lies along a-b (0 at a, 1 at b), by projection.
double ParamAlong(MeshVertex* v, MeshVertex* a, MeshVertex* b)
{
    double p[3], pa[3], pb[3];
    MeshVertexPos(v->head.mesh, v, p);
    MeshVertexPos(a->head.mesh, a, pa);
    MeshVertexPos(b->head.mesh, b, pb);
    double num = 0.0, den = 0.0;
    for (int k = 0; k < 3; ++k) {
        num += (p[k] - pa[k]) * (pb[k] - pa[k]);
        den += (pb[k] - pa[k]) * (pb[k] - pa[k]);
    }
    return den > 0.0 ? num / den : 0.0;
}

} // namespace

void PolEditUnwrapPolygons(PolEdit* s, EdgeList* list, MeshPolygon* prototype, const AxisTest* axis, int winding,
                           double tolerance)
{
    Unwrap(s, list, prototype, axis, winding, tolerance, nullptr);
}

void PolEditUnwrapPolygonsList(PolEdit* s, EdgeList* list, MeshPolygon* prototype, const AxisTest* axis,
                               int winding, double tolerance, OrdArray* result)
{
    Unwrap(s, list, prototype, axis, winding, tolerance, result);
}

// --- Untwisting ---

int PolEditCreateUnTwistedEdges(PolEdit* s, int count, MeshVertex** vertices, void* user, const AxisTest* axis,
                                double tolerance, EdgeList* out, EdgeList* removed)
{
    if (count < 2)
        return 0;
    return CkptInner<int>(0, [&]() -> int {
        EdgeFreeList(out);
        if (removed)
            EdgeFreeList(removed);
        for (int i = 0; i < count; ++i) {
            EdgeListNode* e = EdgeAfter(out, nullptr, nullptr, vertices[i], vertices[(i + 1) % count], 1);
            e->user = user;
            e->full0 = e->vrt0;
            e->full1 = e->vrt1;
        }
        if (count < 4)
            return 0;
        int crossings = 0;
        for (int i = 0; i < count; ++i) {
            MeshVertex* s0 = vertices[i];
            MeshVertex* s1 = vertices[(i + 1) % count];
            for (EdgeListNode* e = First(out); e; e = Next(e)) {
                if (e->vrt0 == s0 && e->vrt1 == s1)
                    continue;
                double t = 0.0;
                if (EdgeIntersectTol(axis, e->vrt0, e->vrt1, s0, s1, tolerance, &t) != EDGE_HIT_CROSS)
                    continue;
                const double t0 = e->vrt0 == e->full0 ? 0.0 : ParamAlong(e->vrt0, e->full0, e->full1);
                const double t1 = e->vrt1 == e->full1 ? 1.0 : ParamAlong(e->vrt1, e->full0, e->full1);
                MeshVertex* m = PolEditAddMidVertex(s, e->full0, e->full1, t0 + (t1 - t0) * t, nullptr, nullptr);
                if (!m)
                    CkptRecover(ZTe_OUTOFMEMORY);
                EdgeListNode* tail = EdgeAfter(out, e, e->polygon, m, e->vrt1, e->dir);
                tail->full0 = e->full0;
                tail->full1 = e->full1;
                tail->work |= 1;
                tail->user = m;
                e->vrt1 = m;
                e->user = m;
                ++crossings;
            }
        }
        if (!crossings)
            return 0;
        int value = 1;
        for (EdgeListNode* e = First(out); e; e = Next(e)) {
            if (e->work & 1)
                value = value == 1 ? 2 : 1;
            e->dir = value;
        }
        struct Loop
        {
            int value;
            void* user;
            std::vector<EdgeListNode*> edges;
        };
        std::vector<Loop> loops;
        const size_t capacity = static_cast<size_t>(count + crossings);
        int lastCount = 0;
        int reference = 0;
        std::vector<MeshVertex*> loopVertices;
        while (EdgeListNode* start = EdgeSingleDir(out)) {
            const int value0 = start->dir;
            std::vector<Step> walk = WalkLoop(out, start, axis, Pick::NotSmaller, -180.0, capacity,
                                              [&](EdgeListNode* c) { return c->dir == value0; });
            Loop loop{value0, start->user, {}};
            loopVertices.clear();
            for (const Step& step : walk) {
                if (!loop.user && step.edge->user)
                    loop.user = step.edge->user;
                loop.edges.push_back(step.edge);
                loopVertices.push_back(VertexOf(step));
            }
            for (const Step& step : walk)
                step.edge->dir &= ~step.dir;
            lastCount = static_cast<int>(walk.size());
            if (loops.empty()) {
                const int orientation =
                    VertexListOrientation(axis, s->mesh, lastCount, loopVertices.data());
                reference = orientation == 1 ? 2 : 1;
            }
            loops.push_back(std::move(loop));
        }
        for (const Loop& loop : loops) {
            if (loop.value != reference)
                continue;
            for (EdgeListNode* e : loop.edges) {
                Remove(LinkOf(e));
                if (removed) {
                    e->user = e->vrt0->head.mesh == s->mesh   ? static_cast<void*>(e->vrt0)
                              : e->vrt1->head.mesh == s->mesh ? static_cast<void*>(e->vrt1)
                                                              : loop.user;
                    AddTail(removed, LinkOf(e));
                } else {
                    EdgeList one;
                    NewList(&one);
                    AddTail(&one, LinkOf(e));
                    EdgeFreeList(&one);
                }
            }
        }
        for (EdgeListNode* e = First(out); e; e = Next(e))
            e->dir = 1;
        if (removed)
            for (EdgeListNode* e = First(removed); e; e = Next(e))
                e->dir = 1;
        return lastCount;
    });
}

// --- Twist test ---

int PolEditTestPolyTwisted(PolEdit* s, MeshPolygon* polygon)
{
    const int n = polygon->vertexCount;
    if (n <= 3)
        return 0;
    double normal[3] = {0, 0, 1};
    PolygonAverageNormal(polygon, normal, s->base);
    AxisTest axis;
    AxisTestSetFromVector(&axis, normal);
    const double tolerance = PolygonGetTolerance(polygon, s->base);
    MeshVertex** v = polygon->vertexList;
    for (int k = 0; k < n; ++k)
        for (int j = k + 1; j < n; ++j) {
            double t;
            if (EdgeIntersectTol(&axis, v[j], v[(j + 1) % n], v[k], v[(k + 1) % n], tolerance, &t) == EDGE_HIT_CROSS)
                return 1;
        }
    return 0;
}

// --- Lead-ins ---

void PolEditTinyJoinEdges(PolEdit* s, EdgeList* list, double distance)
{
    CkptInnerVoid([&] {
        struct Entry
        {
            EdgeListNode* edge;
            double length;
            bool flagged[2];
        };
        std::vector<Entry> table;
        for (EdgeListNode* e = First(list); e; e = Next(e))
            table.push_back({e, VertexDistance(e->vrt0, e->vrt1), {false, false}});
        auto position = [&](MeshVertex* v, double* out) {
            float f[3];
            PolEditBasePosF(s, v, f);
            out[0] = f[0];
            out[1] = f[1];
            out[2] = f[2];
        };
        for (Entry& entry : table) {
            if (entry.length == 0.0)
                continue;
            for (int end = 0; end < 2; ++end) {
                MeshVertex* joint = end == 0 ? entry.edge->vrt0 : entry.edge->vrt1;
                MeshVertex* farThis = end == 0 ? entry.edge->vrt1 : entry.edge->vrt0;
                const Entry* other = nullptr;
                int touching = 0;
                for (const Entry& o : table)
                    if (&o != &entry && (o.edge->vrt0 == joint || o.edge->vrt1 == joint)) {
                        other = &o;
                        ++touching;
                    }
                if (touching != 1 || other->length == 0.0)
                    continue;
                MeshVertex* farOther = other->edge->vrt0 == joint ? other->edge->vrt1 : other->edge->vrt0;
                double p[3], u[3], v[3];
                position(joint, p);
                position(farOther, u);
                position(farThis, v);
                double dot = 0.0;
                for (int k = 0; k < 3; ++k)
                    dot += (u[k] - p[k]) * (v[k] - p[k]);
                const double cosine = dot / (other->length * entry.length);
                if (cosine > -0.707 && cosine < 0.5)
                    entry.flagged[end] = true;
            }
        }
        for (Entry& entry : table) {
            const double length = entry.length;
            if (!(entry.flagged[0] || entry.flagged[1]) || length < distance)
                continue;
            double cuts[2];
            int n = 0;
            if (entry.flagged[0] && entry.flagged[1] && 3.0 * distance > length)
                cuts[n++] = 0.5;
            else {
                if (entry.flagged[0])
                    cuts[n++] = distance / length;
                if (entry.flagged[1])
                    cuts[n++] = 1.0 - distance / length;
            }
            EdgeListNode* e = entry.edge;
            MeshVertex* a = e->vrt0;
            MeshVertex* b = e->vrt1;
            MeshVertex* previous = b;
            for (int i = n - 1; i >= 0; --i) {
                MeshVertex* m = PolEditAddMidVertex(s, a, b, cuts[i], nullptr, nullptr);
                if (!m)
                    CkptRecover(ZTe_OUTOFMEMORY);
                if (!EdgeCreate(list, nullptr, m, previous, e->dir))
                    CkptRecover(ZTe_OUTOFMEMORY);
                previous = m;
            }
            e->vrt1 = previous;
        }
    });
}

// --- Splines ---

SplineVerts* PolEditSplineVertsCreate(PolEdit* s, Spline* spline, double sampling)
{
    return CkptInner<SplineVerts*>(nullptr, [&] {
        auto* verts = static_cast<SplineVerts*>(StdAlloc(sizeof(SplineVerts)));
        CkptArm1(0, [](void* v) { SplineVertsDestroy(static_cast<SplineVerts*>(v)); }, verts);
        verts->closed = spline && spline->count > 0 ? SplineIsClosed(spline) : 0;
        struct Builder
        {
            PolEdit* s;
            SplineVerts* verts;
            double first[3];
        } b{s, verts, {0, 0, 0}};
        SplineScanF(
            spline,
            [](void* user, double u, const double* position) {
                auto* bd = static_cast<Builder*>(user);
                SplineVerts* v = bd->verts;
                if (v->count == v->capacity) {
                    const size_t old = sizeof(MeshVertex*) * static_cast<size_t>(v->capacity);
                    v->vertices = static_cast<MeshVertex**>(
                        StdRealloc(v->vertices, old, old + sizeof(MeshVertex*) * 100));
                    v->capacity += 100;
                }
                if (v->count > 0 && u > 0.99 && DVecEqual(position, bd->first, 3)) {
                    v->vertices[v->count++] = v->vertices[0];
                    return;
                }
                if (v->count == 0)
                    memcpy(bd->first, position, sizeof(bd->first));
                MeshVertex* vertex = PolEditVertexAt(bd->s, position, nullptr);
                if (!vertex)
                    CkptRecover(ZTe_OUTOFMEMORY);
                v->vertices[v->count++] = vertex;
            },
            &b, sampling);
        return verts;
    });
}
