// pvmath_loop.cpp -- walks over the edge table: edge loops, edge rings and
// the polygons along a ring, the extended vertex of the interconnect, and
// the fan of edges round a vertex.
//
// The walks leave scratch marks as they go: edge 0x80 on the edges of a
// loop, polygon 0x40 on the polygons a ring crosses and polygon 0x80 on
// those listed along a ring. They belong to the thread that edits the mesh.
//
// Sections: shared helpers; loops; rings; the extended vertex; fans.
#include <math.h>
#include <string.h>

#include <vector>

#include <sollum/math.h>
#include <sollum/ord.h>

#include <quillon/pvmathedge.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathsym.h>

#include "mesh_internal.h"

namespace {

constexpr uint16_t kLoopMark = 0x80;
constexpr uint16_t kRingMark = 0x40;
constexpr uint16_t kListMark = 0x80;
constexpr uint16_t kHidden = 0x8000;
constexpr uint16_t kLocked = 0x2000;

// --- Shared helpers ---

MeshVertex* Other(const MeshEdge* e, const MeshVertex* v)
{
    return e->vrt0 == v ? e->vrt1 : e->vrt0;
}

// The first position at which a is immediately followed by b, or -1.
int PairAt(const MeshPolygon* p, const MeshVertex* a, const MeshVertex* b)
{
    const int n = p->vertexCount;
    for (int i = 0; i < n; ++i)
        if (p->vertexList[i] == a && p->vertexList[(i + 1) % n] == b)
            return i;
    return -1;
}

// The first polygon of the edge in which a is immediately followed by b.
MeshPolygon* PolygonWithPair(MeshEdge* e, const MeshVertex* a, const MeshVertex* b, int* at = nullptr)
{
    const int count = MeshEdgePolyCount(e);
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = MeshEdgePolyByIndex(e, i);
        const int j = PairAt(p, a, b);
        if (j >= 0) {
            if (at)
                *at = j;
            return p;
        }
    }
    return nullptr;
}

template <class T>
T** ToRollBuf(const std::vector<T*>& list)
{
    auto** out = static_cast<T**>(RollBuf(static_cast<uint32_t>(sizeof(T*) * (list.size() + 1))));
    if (!list.empty())
        memcpy(out, list.data(), sizeof(T*) * list.size());
    return out;
}

std::vector<MeshEdge*> EdgesOf(Mesh* mesh, MeshEdgeTable* table, MeshVertex* v)
{
    int n = 0;
    MeshEdge** list = MeshVertexEdgeList(mesh, table, v, &n);
    return std::vector<MeshEdge*>(list, list + n);
}

// --- Loops ---

struct LoopWalk
{
    Mesh* mesh;
    MeshEdgeTable* table;
};

// One rotation round V from polygon p: the edge of V and its neighbour in
// p, forward or backward; p becomes the polygon across that edge, or null.
// False when V is not in p.
bool Rotate(LoopWalk& walk, MeshVertex* V, MeshPolygon*& p, bool forward, MeshEdge*& edge)
{
    const int n = p->vertexCount;
    int j = -1;
    for (int i = 0; i < n && j < 0; ++i)
        if (p->vertexList[i] == V)
            j = i;
    if (j < 0)
        return false;
    MeshVertex* w = p->vertexList[forward ? (j + 1) % n : (j + n - 1) % n];
    edge = MeshGetEdge(walk.mesh, walk.table, V, w);
    p = forward ? PolygonWithPair(edge, w, V) : PolygonWithPair(edge, V, w);
    return true;
}

// Up to times rotations; false when the loop ends (V missing from a polygon).
bool RotateTimes(LoopWalk& walk, MeshVertex* V, MeshPolygon* p, bool forward, int times, MeshEdge*& edge)
{
    edge = nullptr;
    for (int i = 0; i < times && p; ++i)
        if (!Rotate(walk, V, p, forward, edge))
            return false;
    return edge != nullptr;
}

double AngleAt(Mesh* mesh, MeshVertex* V, MeshVertex* a, MeshVertex* b)
{
    double pv[3], pa[3], pb[3];
    MeshVertexPos(mesh, V, pv);
    MeshVertexPos(mesh, a, pa);
    MeshVertexPos(mesh, b, pb);
    double u[3], w[3], uu = 0, ww = 0, uw = 0;
    for (int k = 0; k < 3; ++k) {
        u[k] = pa[k] - pv[k];
        w[k] = pb[k] - pv[k];
        uu += u[k] * u[k];
        ww += w[k] * w[k];
        uw += u[k] * w[k];
    }
    if (uu == 0.0 || ww == 0.0)
        return 0.0;
    return acos(fmax(-1.0, fmin(1.0, uw / sqrt(uu * ww))));
}

// The next edge of the loop after e (walking on at vrt1 for side 0, vrt0
// for side 1), marked and with its side; null when the loop ends.
MeshEdge* LoopStep(LoopWalk& walk, MeshEdge* e, int& side)
{
    MeshVertex* V = side == 0 ? e->vrt1 : e->vrt0;
    MeshVertex* far = Other(e, V);
    const std::vector<MeshEdge*> L = EdgesOf(walk.mesh, walk.table, V);
    const int S = static_cast<int>(L.size());
    const int polys = MeshEdgePolyCount(e);
    MeshEdge* candidate = nullptr;
    if (S % 2 == 1 && polys > 1)
        return nullptr;
    if (S == 2) {
        candidate = L[0] != e ? L[0] : L[1];
    } else if (S < 2) {
        return nullptr;
    } else {
        if (polys == 1)
            for (MeshEdge* x : L)
                if (x != e && MeshEdgePolyCount(x) == 1) {
                    candidate = x;
                    break;
                }
        if (!candidate) {
            MeshPolygon* p1 = PolygonWithPair(e, far, V);
            MeshPolygon* p2 = PolygonWithPair(e, V, far);
            if (!p1 && !p2)
                return nullptr;
            if (p1 && p2) {
                const bool backward = p2->vertexCount > p1->vertexCount;
                if (!RotateTimes(walk, V, backward ? p2 : p1, !backward, S / 2, candidate))
                    return nullptr;
            } else {
                if (!RotateTimes(walk, V, p1 ? p1 : p2, p1 != nullptr, S - 1, candidate))
                    return nullptr;
                if (!(AngleAt(walk.mesh, V, far, Other(candidate, V)) > 1.5707963267948966))
                    return nullptr;
            }
        }
    }
    if (!candidate)
        return nullptr;
    const uint16_t refuse = kHidden | kLocked;
    if ((candidate->vrt0->head.marks & refuse) || (candidate->vrt1->head.marks & refuse)
        || (candidate->marks & kLoopMark))
        return nullptr;
    candidate->marks |= kLoopMark;
    side = candidate->vrt1 == V ? 1 : 0;
    return candidate;
}

// --- Rings ---

bool Eligible(const MeshPolygon* p, uint32_t mask)
{
    if (p->head.marks & (kHidden | kRingMark))
        return false;
    if (!(MeshPolygonTypeFlags(p) & POLYTYPE_SURFACE) || p->vertexCount % 2 != 0)
        return false;
    return mask == 0 || (p->head.marks & mask) != 0;
}

MeshPolygon* FirstEligible(MeshEdge* e, uint32_t mask)
{
    const int count = MeshEdgePolyCount(e);
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = MeshEdgePolyByIndex(e, i);
        if (Eligible(p, mask)) {
            p->head.marks |= kRingMark;
            return p;
        }
    }
    return nullptr;
}

void RingWalk(Mesh* mesh, MeshEdgeTable* table, MeshEdge* e, MeshPolygon* p, uint32_t mask,
              std::vector<MeshEdge*>& out)
{
    while (p) {
        const int n = p->vertexCount;
        const int w = MeshEdgePolygonIndex(e, p);
        MeshEdge* opposite =
            MeshGetEdge(mesh, table, p->vertexList[(w + n / 2) % n], p->vertexList[(w + n / 2 + 1) % n]);
        out.push_back(opposite);
        const int count = MeshEdgePolyCount(opposite);
        p = count == 1 || count == 2 ? FirstEligible(opposite, mask) : nullptr;
        e = opposite;
    }
}

// --- Fans ---

int PairCount(const MeshPolygon* p, const MeshVertex* a, const MeshVertex* b)
{
    const int n = p->vertexCount;
    int pairs = 0;
    for (int i = 0; i < n; ++i) {
        const MeshVertex* x = p->vertexList[i];
        const MeshVertex* y = p->vertexList[(i + 1) % n];
        if ((x == a && y == b) || (x == b && y == a))
            ++pairs;
    }
    return pairs;
}

bool Holds(const OrdArray* array, const void* item)
{
    for (uint32_t i = 0; i < array->count; ++i)
        if (array->items[i] == item)
            return true;
    return false;
}

bool HasPolygon(MeshEdge* e, const MeshPolygon* p)
{
    const int count = MeshEdgePolyCount(e);
    for (int i = 0; i < count; ++i)
        if (MeshEdgePolyByIndex(e, i) == p)
            return true;
    return false;
}

} // namespace

extern "C" {

MeshEdge** MeshLoopEdgeList(Mesh* mesh, MeshEdgeTable* table, MeshEdge* start, int* count)
{
    for (MeshEdge* e = MeshIterateEdges(table, nullptr); e; e = MeshIterateEdges(table, e))
        e->marks &= static_cast<uint16_t>(~0xc0u);
    LoopWalk walk{mesh, table};
    std::vector<MeshEdge*> list{start};
    for (int first = 0; first < 2; ++first) {
        int side = first;
        for (MeshEdge* e = start; (e = LoopStep(walk, e, side));)
            list.push_back(e);
    }
    if (list.size() == 1) {
        MeshPolygon* best = nullptr;
        const int polys = MeshEdgePolyCount(start);
        for (int i = 0; i < polys; ++i) {
            MeshPolygon* p = MeshEdgePolyByIndex(start, i);
            if (p->type && p->type->code == POLY_FACE && (!best || p->vertexCount > best->vertexCount))
                best = p;
        }
        if (best && best->vertexCount >= 2) {
            const int n = best->vertexCount;
            const int w = MeshEdgePolygonIndex(start, best);
            for (int k = 1; k < n; ++k) {
                MeshEdge* e = MeshGetEdge(mesh, table, best->vertexList[(w + k) % n],
                                          best->vertexList[(w + k + 1) % n]);
                e->marks |= kLoopMark;
                list.push_back(e);
            }
        }
    }
    *count = static_cast<int>(list.size());
    return ToRollBuf(list);
}

int EdgeRingList(Mesh* mesh, MeshEdge* start, uint32_t mask, OrdArray* out)
{
    OrdInit(out);
    std::vector<MeshEdge*> a, b;
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    if (!table)
        return 0;
    MeshForLivePolygons(mesh, 0, nullptr,
                        [](MeshPolygon* p) { p->head.marks &= static_cast<uint16_t>(~kRingMark); });
    for (std::vector<MeshEdge*>* side : {&a, &b}) {
        const int polys = MeshEdgePolyCount(start);
        if (polys == 1 || polys == 2)
            if (MeshPolygon* p = FirstEligible(start, mask))
                RingWalk(mesh, table, start, p, mask, *side);
    }
    for (size_t i = b.size(); i-- > 0;)
        OrdAppend(out, b[i]);
    if (!((!a.empty() && a.back() == start) || (!b.empty() && b.back() == start)))
        OrdAppend(out, start);
    for (MeshEdge* e : a)
        OrdAppend(out, e);
    if (out->count > 1 && out->items[out->count - 1] == start) {
        OrdPop(out);
        OrdInsertX(out, start, 0);
    }
    return static_cast<int>(out->count);
}

MeshPolygon** MeshLoopPolygonList(Mesh* mesh, MeshEdgeTable*, MeshEdge* start, int* count)
{
    *count = 0;
    OrdArray rings[2];
    EdgeRingList(mesh, start, 0, &rings[0]);
    OrdInit(&rings[1]);
    if (rings[0].count == 0) {
        OrdFree(&rings[0]);
        return nullptr;
    }
    // With symmetry on, the strip of the mirrored ring joins the list.
    if (MeshEdge* mirror = SymEdge(mesh, start))
        EdgeRingList(mesh, mirror, 0, &rings[1]);
    std::vector<MeshPolygon*> list;
    for (int pass = 0; pass < 2; ++pass)
        for (OrdArray& ring : rings)
            for (uint32_t i = 0; i < ring.count; ++i) {
                auto* e = static_cast<MeshEdge*>(ring.items[i]);
                const int polys = MeshEdgePolyCount(e);
                for (int k = 0; k < polys; ++k) {
                    MeshPolygon* p = MeshEdgePolyByIndex(e, k);
                    if (pass == 0) {
                        p->head.marks &= static_cast<uint16_t>(~kListMark);
                    } else if (!(p->head.marks & kListMark)) {
                        if (p->vertexCount % 2 == 0)
                            list.push_back(p);
                        p->head.marks |= kListMark;
                    }
                }
            }
    OrdFree(&rings[0]);
    OrdFree(&rings[1]);
    if (list.empty())
        return nullptr;
    *count = static_cast<int>(list.size());
    return ToRollBuf(list);
}

// --- The extended vertex ---

MeshVertex* MeshICExtendedVertex(MeshIC* ic, MeshVertex* v, MeshVertex* w)
{
    int valence = 0;
    MeshVertex** around = MeshICVertexList(ic, w, &valence);
    const std::vector<MeshVertex*> neighbours(around, around + valence);
    Mesh* mesh = v->head.mesh;
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    if (!table)
        return nullptr;
    MeshEdge* e = MeshGetPolyEdge(mesh, table, v, w);
    if (!e)
        return nullptr;
    const int polys = MeshEdgePolyCount(e);
    if (polys == 1) {
        for (MeshVertex* u : neighbours) {
            if (u == v)
                continue;
            MeshEdge* x = MeshGetPolyEdge(mesh, table, u, w);
            if (x && MeshEdgePolyCount(x) == 1)
                return u;
        }
        return nullptr;
    }
    auto across = [&](MeshPolygon* p, MeshVertex* c) -> MeshVertex* {
        const int n = p->vertexCount;
        const int j = PolygonVertexIndex(p, w);
        if (j < 0)
            return nullptr;
        MeshVertex* after = p->vertexList[(j + 1) % n];
        MeshVertex* before = p->vertexList[(j + n - 1) % n];
        return after == c ? before : before == c ? after : nullptr;
    };
    if (valence == 3 && polys == 2) {
        MeshPolygon* p0 = MeshEdgePolyByIndex(e, 0);
        MeshPolygon* p1 = MeshEdgePolyByIndex(e, 1);
        if (p0->vertexCount == p1->vertexCount)
            return nullptr;
        return across(p0->vertexCount > p1->vertexCount ? p0 : p1, v);
    }
    if (valence % 2 != 0 || valence == 0)
        return nullptr;
    MeshVertex* c = v;
    MeshPolygon* previous = nullptr;
    for (int step = 0; step < valence / 2; ++step) {
        MeshEdge* x = MeshGetPolyEdge(mesh, table, c, w);
        if (!x || MeshEdgePolyCount(x) != 2)
            return nullptr;
        MeshPolygon* p = MeshEdgePolyByIndex(x, 0);
        if (p == previous)
            p = MeshEdgePolyByIndex(x, 1);
        if (!(c = across(p, c)))
            return nullptr;
        previous = p;
    }
    return c;
}

// --- Fans ---

int VertexEdgeFanList(Mesh* mesh, MeshVertex* c, OrdArray* out)
{
    OrdInit(out);
    MeshIC* ic = MeshICValidate(mesh);
    if (!ic)
        return 0;
    int polyCount = 0;
    MeshPolygon** polys = MeshICPolygonList(ic, c, &polyCount);
    for (int i = 0; i < polyCount; ++i) {
        const uint32_t flags = MeshPolygonTypeFlags(polys[i]);
        if (flags & POLYTYPE_SURFACE)
            break;
        if (flags & POLYTYPE_CURVE) {
            MeshEdgeTable* table = MeshEdgesValidate(mesh);
            if (!table)
                return 0;
            int n = 0;
            MeshVertex** around = MeshICVertexList(ic, c, &n);
            const std::vector<MeshVertex*> neighbours(around, around + n);
            for (MeshVertex* w : neighbours)
                OrdAppend(out, MeshGetEdge(mesh, table, c, w));
            return 1;
        }
    }
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    if (!table)
        return 0;
    const std::vector<MeshEdge*> edges = EdgesOf(mesh, table, c);
    const uint32_t count = static_cast<uint32_t>(edges.size());
    if (count < 1)
        return 0;
    std::vector<MeshEdge*> repeated;
    MeshEdge* edge = nullptr;
    MeshPolygon* polygon = nullptr;
    int at = 0;
    for (MeshEdge* x : edges) {
        MeshVertex* w = Other(x, c);
        const int n = MeshEdgePolyCount(x);
        bool twice = false;
        for (int i = 0; i < n && !twice; ++i)
            twice = PairCount(MeshEdgePolyByIndex(x, i), c, w) >= 2;
        if (twice) {
            repeated.push_back(x);
            continue;
        }
        int j = -1;
        if (n == 1 && (j = PairAt(MeshEdgePolyByIndex(x, 0), c, w)) >= 0) {
            edge = x;
            polygon = MeshEdgePolyByIndex(x, 0);
            at = j;
        } else if (!polygon) {
            if (MeshPolygon* p = PolygonWithPair(x, c, w, &j)) {
                edge = x;
                polygon = p;
                at = j;
            }
        }
    }
    if (!polygon)
        return 0;
    bool complete = false;
    for (;;) {
        if (out->count == count) {
            complete = true;
            break;
        }
        OrdAppend(out, edge);
        for (MeshEdge* r : repeated)
            if (polygon && HasPolygon(r, polygon))
                OrdAppend(out, r);
        if (!polygon)
            break;
        const int n = polygon->vertexCount;
        MeshEdge* next = nullptr;
        for (int k = 0; k < n && !next; ++k)
            if (polygon->vertexList[(at + k + 1) % n] == c) {
                MeshEdge* f = MeshGetEdge(mesh, table, polygon->vertexList[(at + k) % n], c);
                if (!Holds(out, f))
                    next = f;
            }
        if (!next)
            break;
        MeshVertex* w = Other(next, c);
        polygon = PolygonWithPair(next, c, w, &at);
        edge = next;
    }
    if (!complete)
        for (MeshEdge* x : edges)
            if (!Holds(out, x))
                OrdAppend(out, x);
    return out->count == count ? 1 : 0;
}

} // extern "C"
