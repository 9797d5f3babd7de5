// psub_build.cpp -- the topology of a multiresolution net: the change kinds,
// the polygon, vertex and edge records, the level-1 quads and their links
// across polygon edges, splitting level by level (every quad with full
// grids, the irregular ones in adaptive mode), regular patches, trimming,
// and the quads around a node.
//
// Sections: quad helpers; corner queries; rings; records; splitting;
// regular patches; trimming; the build.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/mt.h>

#include "mesh_internal.h"
#include "psub_internal.h"
#include "ptch_internal.h"

int PSQuad_Free(PSNet* net, PSQuad* group, int count, int limit);

namespace {

inline int Mod4(int i)
{
    return i & 3;
}

// The level-1 quads of a polygon come from the heap, the children of a
// split quad from the net's zone of groups of four.
PSQuad* NewGroup(PSNet* net, int count, bool children)
{
    PSQuad* group;
    if (children) {
        group = static_cast<PSQuad*>(BZAlloc(net->quadZone));
        memset(group, 0, 4 * sizeof(PSQuad));
    } else {
        group = static_cast<PSQuad*>(StdAlloc(sizeof(PSQuad) * static_cast<size_t>(count)));
    }
    net->quadCount += count;
    return group;
}

} // namespace

// --- Quad helpers --------------------------------------------------------------------------

int PSQuadSideJoining(const PSQuad* q, const PSNode* a, const PSNode* b)
{
    for (int s = 0; s < 4; ++s) {
        const PSNode* x = q->corner[s];
        const PSNode* y = q->corner[Mod4(s + 1)];
        if ((x == a && y == b) || (x == b && y == a))
            return s;
    }
    return -1;
}

void PSQuadCornerMean(const PSQuad* quad, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = 0.25f
            * (quad->corner[0]->pos[k] + quad->corner[1]->pos[k] + quad->corner[2]->pos[k]
               + quad->corner[3]->pos[k]);
}

int PSQuadIndexOf(const PSQuad* quad, const PSNode* node)
{
    for (int k = 0; k < 4; ++k)
        if (quad->corner[k] == node)
            return k;
    return -1;
}

PSQuad* PSQuadAncestor(PSQuad* quad)
{
    while (quad->parent)
        quad = quad->parent;
    return quad;
}

PSPoly* PSQuadPoly(PSQuad* quad)
{
    PSQuad* top = PSQuadAncestor(quad);
    PSNode* centre = top->corner[2];
    return centre ? static_cast<PSPoly*>(PSNodeMakerLink(centre)) : nullptr;
}

PSQuad* PSQuadFirstAtLevel(PSPoly* poly, int level)
{
    if (!poly || !poly->quads)
        return nullptr;
    PSQuad* q = &poly->quads[0];
    while (q && PSQuadLevelOf(q) < level)
        q = q->children;
    return q && PSQuadLevelOf(q) == level ? q : nullptr;
}

bool PSQuadSideNeighbours(int corner, PSQuad* quad, PSQuad** qa, int* ja, PSQuad** qb, int* jb)
{
    PSNode* node = quad->corner[corner];
    *qa = quad->nbr[corner];
    *qb = quad->nbr[Mod4(corner + 3)];
    *ja = *qa ? PSQuadIndexOf(*qa, node) : -1;
    *jb = *qb ? PSQuadIndexOf(*qb, node) : -1;
    if (*ja < 0)
        *qa = nullptr;
    if (*jb < 0)
        *qb = nullptr;
    return *qa || *qb;
}

PSQuad* PSQuadDiagonal(PSQuad* quad, int k)
{
    PSQuad* n = quad->nbr[k];
    if (!n)
        return nullptr;
    const int j = PSQuadIndexOf(n, quad->corner[k]);
    if (j < 0)
        return nullptr;
    // Of n's two sides at the corner, the one not shared with quad.
    const bool sharedIsJ = n->corner[Mod4(j + 1)] == quad->corner[Mod4(k + 1)];
    return sharedIsJ ? n->nbr[Mod4(j + 3)] : n->nbr[j];
}

int PSQuadInRegularRegion(PSQuad* quad)
{
    if (!(quad->flags & PSQ_PATCH))
        return 0;
    for (int k = 0; k < 4; ++k) {
        if (!quad->nbr[k] || !(quad->nbr[k]->flags & PSQ_PATCH))
            return 0;
        PSQuad* d = PSQuadDiagonal(quad, k);
        if (!d || !(d->flags & PSQ_PATCH))
            return 0;
    }
    return 1;
}

// --- Corner queries ------------------------------------------------------------------------

PSEdge* PSQuadSideEdge(PSQuad* quad, int side)
{
    PSQuad* q = quad;
    while (q->parent) {
        const int i = static_cast<int>(q - q->parent->children);
        if (side == 0)
            side = i;
        else if (side == 3)
            side = Mod4(i + 3);
        else
            return nullptr;
        q = q->parent;
    }
    if (side == 0)
        return q->edge;
    if (side == 3)
        return q->nbr[2] ? q->nbr[2]->edge : nullptr;
    return nullptr;
}

float PSQuadSideSharpness(PSNet* net, PSQuad* quad, int side)
{
    if (side == 1 || side == 2 || !(quad->corner[side]->flags & PSN_EDGE))
        return 0.0f;
    PSEdge* edge = PSQuadSideEdge(quad, side);
    if (!edge)
        return 0.0f;
    float s = 10.0f;
    if (edge->polyB && quad->nbr[side]) {
        MeshVertex* a = edge->fromVert->vertex;
        MeshVertex* b = edge->toVert->vertex;
        const float ab = net->sharpness(net, a, b);
        const float ba = net->sharpness(net, b, a);
        s = ab > ba ? ab : ba;
    }
    s -= static_cast<float>(PSQuadLevelOf(quad));
    return s < 0.0f ? 0.0f : (s > 10.0f ? 10.0f : s);
}

float PSQuadCornerSharpness(PSNet* net, PSQuad* quad, int corner)
{
    if (corner != 0 && corner != 3)
        return 0.0f;
    return PSQuadSideSharpness(net, quad, corner);
}

PSVert* PSQuadCornerVert(PSNet*, PSQuad*, PSNode* node)
{
    if (!node || !(node->flags & PSN_VERTEX))
        return nullptr;
    return static_cast<PSVert*>(PSNodeMakerLink(node));
}

int PSQuadCornerValence(PSNet* net, PSQuad* quad, int corner)
{
    PSNode* x = quad->corner[corner];
    if (x->flags & PSN_VERTEX) {
        if (PSVert* r = PSQuadCornerVert(net, quad, x)) {
            int count = 0;
            if (net->ic)
                MeshICVertexList(net->ic, r->vertex, &count);
            return count;
        }
    }
    if (x->flags & PSN_CENTRE) {
        PSPoly* poly = PSQuadPoly(quad);
        if (poly && poly->centre == x)
            return poly->n;
    }
    if (x->flags & PSN_EDGE) {
        const int a = quad->nbr[corner] ? 1 : 0;
        const int b = quad->nbr[Mod4(corner + 3)] ? 1 : 0;
        return 2 + a + b;
    }
    return 4;
}

int PSQuadCornerTouchesForeign(PSNet* net, PSQuad* quad, int corner)
{
    PSVert* r = PSQuadCornerVert(net, quad, quad->corner[corner]);
    if (!r || !net->ic)
        return 0;
    int count = 0;
    MeshPolygon** around = MeshICPolygonList(net->ic, r->vertex, &count);
    for (int i = 0; i < count; ++i)
        if (!around[i]->type || around[i]->type->code != POLY_PSUBDIV)
            return 1;
    return 0;
}

// --- Rings ---------------------------------------------------------------------------------

namespace {

// The ring buffers of threads other than the main one (the main thread
// uses the record's buffer).
struct ThreadRing
{
    PSQuad** items = nullptr;
    int32_t size = 0;
    ~ThreadRing()
    {
        if (items)
            FreeHeap(items, sizeof(PSQuad*) * static_cast<size_t>(size));
    }
};

thread_local ThreadRing t_ring;

// The calling thread's ring buffer with room for n + 1 entries.
PSQuad** RingBuffer(PSUBMeta* meta, int n, int32_t** sizeOut)
{
    PSQuad*** items;
    int32_t* size;
    if (MTSysMainThread()) {
        items = &meta->ringBuf;
        size = &meta->ringBufSize;
    } else {
        items = &t_ring.items;
        size = &t_ring.size;
        if (*size < 5)
            n = n < 4 ? 4 : n;
    }
    if (n >= *size) {
        const size_t old = sizeof(PSQuad*) * static_cast<size_t>(*size);
        const size_t want = sizeof(PSQuad*) * static_cast<size_t>(n + 1);
        *items = static_cast<PSQuad**>(*items ? StdRealloc(*items, old, want) : StdAlloc(want));
        *size = n + 1;
    }
    *sizeOut = size;
    return *items;
}

} // namespace

PSQuad** PSQuad_QuadIC(PSNet* net, PSQuad* quad, int corner, int* countOut)
{
    const int n = PSQuadCornerValence(net, quad, corner);
    int32_t* sizeAt = nullptr;
    PSQuad** ring = RingBuffer(net->meta, n, &sizeAt);
    const int size = *sizeAt;
    int count = 0;
    ring[count++] = quad;
    PSNode* node = quad->corner[corner];
    if ((node->flags & PSN_CENTRE) && corner == 2) {
        for (PSQuad* q = quad->nbr[1]; q && q != quad; q = q->nbr[1]) {
            if (count >= n || count >= size - 1) {
                DBfail(PTCH_SOURCE, __LINE__, "PSQuad_QuadIC:", "invalid topology");
                DBprintf("\tn (%d) nval (%d) bufSize (%d)\n", count, n, size);
                ring[0] = nullptr;
                *countOut = 0;
                return ring;
            }
            ring[count++] = q;
        }
    } else {
        auto walk = [&](bool secondFirst, PSQuad* prev) {
            PSQuad* cur = quad;
            int idx = corner;
            while (count < n && count < size - 1) {
                PSQuad *qa, *qb;
                int ja, jb;
                PSQuadSideNeighbours(idx, cur, &qa, &ja, &qb, &jb);
                PSQuad* last = ring[count - 1];
                auto fits = [&](PSQuad* q) { return q && q != prev && q != quad && q != last; };
                PSQuad* first = secondFirst ? qb : qa;
                PSQuad* second = secondFirst ? qa : qb;
                const int jfirst = secondFirst ? jb : ja;
                const int jsecond = secondFirst ? ja : jb;
                PSQuad* taken = nullptr;
                int j = -1;
                if (fits(first)) {
                    taken = first;
                    j = jfirst;
                } else if (fits(second)) {
                    taken = second;
                    j = jsecond;
                }
                if (!taken)
                    break;
                ring[count++] = taken;
                prev = cur;
                cur = taken;
                idx = j;
            }
        };
        walk(false, nullptr);
        if (count < n)
            walk(true, count > 1 ? ring[1] : nullptr);
    }
    ring[count] = nullptr;
    *countOut = count;
    return ring;
}

// --- Change kinds ---------------------------------------------------------------------------

namespace {

int CountMatching(PSNet* net, Mesh* mesh, int* counter)
{
    const uint32_t types[2] = {POLY_PSUBDIV, 0};
    struct Data
    {
        PSNet* net;
        int* counter;
    } data = {net, counter};
    return MeshEnumeratePols(
        mesh, 0, types,
        [](MeshPolygon* polygon, void* d, void*) -> int {
            auto* data = static_cast<Data*>(d);
            if ((polygon->head.sysFlags & MESH_SYS_DEAD) || polygon->vertexCount < 3
                || polygon->vertexCount > 255)
                return 0;
            if (PSUBPolyOf(data->net, polygon)) {
                (*data->counter)++;
                return 0;
            }
            return 1;
        },
        &data, nullptr, nullptr);
}

} // namespace

int PSUBNetChangeKind(uint32_t bits, PSNet* net, Mesh* mesh)
{
    PSUBMeta* meta = net->meta;
    if (!(net->netFlags & PSNET_BUILT) || (net->uvMap && (bits & 0x10)) || (net->weightMap && (bits & 0x800)))
        return 2;
    const bool multi = PSUBMultiRes(meta);
    if (bits & MESH_CHANGE_VERTICES) {
        if (meta->level != meta->builtLevel)
            return 1;
        if (!multi || meta->curLevel == meta->builtCurLevel)
            return 2;
        if (meta->curLevel > meta->builtCurLevel)
            return 3;
    }
    if (bits & MESH_CHANGE_POLYGONS) {
        if (meta->level != meta->builtLevel)
            return 1;
        if (multi && meta->curLevel > meta->builtCurLevel)
            return 3;
        if (!multi)
            return 2;
        if (meta->curLevel != meta->builtCurLevel)
            return 0;
        int counter = 0;
        if (CountMatching(net, mesh, &counter) || counter != meta->polyCount)
            return 2;
        return 0;
    }
    return 0;
}

// --- Records -------------------------------------------------------------------------------

namespace {

PSVert* NewVert(PSNet* net, MeshVertex* vertex, MeshPolygon* polygon, MeshPolygon* owner)
{
    auto* r = static_cast<PSVert*>(BZAlloc(net->vertZone));
    memset(r, 0, sizeof(*r));
    r->vertex = vertex;
    r->poly = owner;
    r->node = PSNodeCreate(net, r);
    r->node->flags |= PSN_VERTEX | PSN_EDGE;
    if (const float* p = net->value(net, vertex, polygon))
        memcpy(r->node->pos, p, sizeof(float) * 3);
    return r;
}

void AddUse(PSVert* r)
{
    r->uses = (r->uses & 0xFF000000u) | ((r->uses + 1) & 0xFFFFFFu);
}

void PolyPrepare(PSNet* net, MeshPolygon* polygon)
{
    if (!MeshElementRegistered(&polygon->head))
        return;
    if (!PSUBPolygonUsable(polygon)) {
        if (XtraTest(net->polySlot, &polygon->head))
            XtraSet(net->polySlot, &polygon->head, nullptr);
        return;
    }
    PSUBMeta* meta = net->meta;
    const int n = polygon->vertexCount;
    if (net->uvMap)
        for (int i = 0; i < n; ++i)
            if (!net->value(net, polygon->vertexList[i], polygon)) {
                XtraSet(net->polySlot, &polygon->head, nullptr);
                return;
            }
    auto* poly = static_cast<PSPoly*>(XtraFastGet(net->polySlot, &polygon->head));
    if (!poly) {
        poly = static_cast<PSPoly*>(BZAlloc(net->polyZone));
        memset(poly, 0, sizeof(*poly));
        XtraSet(net->polySlot, &polygon->head, poly);
    } else if (poly->quads) {
        PSQuad_Free(net, poly->quads, poly->n, 0);
    }
    poly->flags = 0;
    poly->polygon = polygon;
    poly->quads = nullptr;
    poly->quads = NewGroup(net, n, false);
    poly->n = static_cast<uint8_t>(n);
    // Level 1 from the start: a build that fails before the corners are
    // filled frees the group as a level-1 group.
    for (int i = 0; i < n; ++i)
        poly->quads[i].flags = 1;
    meta->polyCount++;
    for (int i = 0; i < n; ++i) {
        MeshVertex* v = polygon->vertexList[i];
        auto* head = static_cast<PSVert*>(XtraFastGet(net->vertSlot, &v->head));
        if (!head) {
            head = NewVert(net, v, polygon, nullptr);
            XtraSet(net->vertSlot, &v->head, head);
        }
        PSVert* used = head;
        if (net->isSplit(net, v, polygon)) {
            float mine[2] = {0, 0};
            if (const float* p = net->value(net, v, polygon)) {
                mine[0] = p[0];
                mine[1] = p[1];
            }
            used = nullptr;
            for (PSVert* r = head; r; r = r->next) {
                const float* t = net->value(net, v, r->poly);
                if (t && t[0] == mine[0] && t[1] == mine[1]) {
                    used = r;
                    break;
                }
            }
            if (!used) {
                used = NewVert(net, v, polygon, polygon);
                used->next = head->next;
                head->next = used;
            }
        }
        AddUse(used);
        poly->quads[i].vert = used;
        poly->quads[i].flags = 1;
    }
    for (int i = 0; i < n; ++i) {
        PSQuad* q = &poly->quads[i];
        q->nbr[1] = &poly->quads[(i + 1) % n];
        q->nbr[2] = &poly->quads[(i + n - 1) % n];
        q->next = q->nbr[1];
    }
    poly->levelList = &poly->quads[0];
}

void PolyCentre(PSNet* net, PSPoly* poly)
{
    PSNode* centre = PSNodeCreate(net, poly);
    centre->flags |= PSN_CENTRE;
    float sum[3] = {0, 0, 0};
    for (int i = 0; i < poly->n; ++i)
        for (int k = 0; k < 3; ++k)
            sum[k] += poly->quads[i].vert->node->pos[k];
    for (int k = 0; k < 3; ++k)
        centre->pos[k] = sum[k] / static_cast<float>(poly->n);
    poly->centre = centre;
}

PSEdge* FindEdgeFrom(PSNet* net, PSVert* from, PSVert* to)
{
    PSVert* head = PSUBVertOf(net, from->vertex);
    for (PSEdge* e = head ? head->edges : nullptr; e; e = e->next)
        if (e->fromVert == from && e->toVert == to)
            return e;
    return nullptr;
}

bool JoinsSameVertices(PSNet* net, MeshVertex* a, MeshVertex* b)
{
    for (MeshVertex* v : {a, b}) {
        PSVert* head = PSUBVertOf(net, v);
        for (PSEdge* e = head ? head->edges : nullptr; e; e = e->next) {
            MeshVertex* x = e->fromVert->vertex;
            MeshVertex* y = e->toVert->vertex;
            if ((x == a && y == b) || (x == b && y == a))
                return true;
        }
    }
    return false;
}

void MarkSeam(PSNet* net, MeshVertex* v)
{
    for (PSVert* r = PSUBVertOf(net, v); r; r = r->next)
        r->flags |= PSV_SEAM;
}

} // namespace

PSEdge* PSUBEdgeGet(PSNet* net, PSPoly* poly, MeshPolygon* polygon, int i)
{
    const int n = poly->n;
    PSVert* s = poly->quads[i].vert;
    PSVert* r = poly->quads[(i + 1) % n].vert;
    PSEdge* e = FindEdgeFrom(net, s, r);
    if (!e)
        e = FindEdgeFrom(net, r, s);
    if (e) {
        if (!e->polyA)
            return e;
        if (!e->polyB) {
            e->polyB = polygon;
            const bool forward = e->fromVert == s;
            e->corner[1] = static_cast<uint8_t>(forward ? i : (i + 1) % n);
            e->corner[3] = static_cast<uint8_t>(forward ? (i + 1) % n : i);
            return e;
        }
        // A third polygon: the edge becomes a border of all of them.
        bool drop = true;
        if (net->uvMap)
            drop = net->value(net, s->vertex, nullptr) && net->value(net, r->vertex, nullptr);
        if (drop)
            e->polyA = e->polyB = nullptr;
        return e;
    }
    const bool seam = net->uvMap && JoinsSameVertices(net, s->vertex, r->vertex);
    e = static_cast<PSEdge*>(BZAlloc(net->edgeZone));
    memset(e, 0, sizeof(*e));
    e->corner[0] = static_cast<uint8_t>(i);
    e->corner[2] = static_cast<uint8_t>((i + 1) % n);
    e->polyA = polygon;
    e->fromVert = s;
    e->toVert = r;
    e->node = PSNodeCreate(net, poly);
    e->node->flags |= PSN_EDGE;
    for (int k = 0; k < 3; ++k)
        e->node->pos[k] = (s->node->pos[k] + r->node->pos[k]) * 0.5f;
    if (seam) {
        MarkSeam(net, s->vertex);
        MarkSeam(net, r->vertex);
    }
    PSVert* head = PSUBVertOf(net, s->vertex);
    e->next = head->edges;
    head->edges = e;
    return e;
}

namespace {

void PolyEdges(PSNet* net, MeshPolygon* polygon, PSPoly* poly)
{
    for (int i = 0; i < poly->n; ++i)
        poly->quads[i].edge = PSUBEdgeGet(net, poly, polygon, i);
    net->edgePolys++;
}

// Gives each corner node of a level list to the first quad that has it.
void AssignOwnership(PSQuad* list)
{
    if (!list)
        return;
    PSQuad* q = list;
    do {
        for (PSNode* c : q->corner)
            c->flags = static_cast<uint16_t>(c->flags & ~PSN_CLAIMED);
        q = q->next;
    } while (q && q != list);
    q = list;
    do {
        q->flags = static_cast<uint16_t>(q->flags & 0x0FFF);
        for (int k = 0; k < 4; ++k) {
            PSNode* c = q->corner[k];
            if (!(c->flags & PSN_CLAIMED)) {
                c->flags |= PSN_CLAIMED;
                q->flags = static_cast<uint16_t>(q->flags | (PSQ_OWNS0 << k));
            }
        }
        q = q->next;
    } while (q && q != list);
}

// Links quad side `side` (nodes a, b) to the level-1 quads of the polygon
// across the edge.
void LinkAcross(PSNet* net, PSQuad* quad, int side, PSEdge* edge, MeshPolygon* polygon, PSPoly* poly)
{
    if (!edge)
        return;
    MeshPolygon* other = nullptr;
    if (edge->polyA == polygon)
        other = edge->polyB;
    else if (edge->polyB == polygon)
        other = edge->polyA;
    PSPoly* op = other ? PSUBPolyOf(net, other) : nullptr;
    if (!op || op == poly)
        return;
    PSNode* a = quad->corner[side];
    PSNode* b = quad->corner[Mod4(side + 1)];
    for (int i = 0; i < op->n; ++i) {
        PSQuad* q = &op->quads[i];
        const int t = PSQuadSideJoining(q, a, b);
        if (t >= 0) {
            quad->nbr[side] = q;
            q->nbr[t] = quad;
            poly->flags |= PSP_LINKED;
            return;
        }
    }
}

void PolyLinkQuads(PSNet* net, MeshPolygon* polygon, PSPoly* poly)
{
    const int n = poly->n;
    for (int k = 0; k < n; ++k) {
        PSQuad* q = &poly->quads[k];
        PSQuad* prev = &poly->quads[(k + n - 1) % n];
        q->corner[0] = q->vert->node;
        q->corner[1] = q->edge->node;
        q->corner[2] = poly->centre;
        q->corner[3] = prev->edge->node;
        q->nbr[1] = &poly->quads[(k + 1) % n];
        q->nbr[2] = prev;
    }
    for (int k = 0; k < n; ++k) {
        PSQuad* q = &poly->quads[k];
        PSQuad* prev = &poly->quads[(k + n - 1) % n];
        LinkAcross(net, q, 0, q->edge, polygon, poly);
        LinkAcross(net, q, 3, prev->edge, polygon, poly);
        q->flags = static_cast<uint16_t>((q->flags & ~PSQ_LEVEL) | 1);
    }
    AssignOwnership(poly->levelList);
}

} // namespace

// --- Splitting -----------------------------------------------------------------------------

int PSQuadSplit(PSNet* net, PSQuad* quad)
{
    if (PSQuadInRegularRegion(quad))
        return 0;
    if (quad->children) {
        if (quad->flags & PSQ_PATCH)
            return 1;
        for (int c = 0; c < 4; ++c)
            PSQuadSplit(net, &quad->children[c]);
        return 1;
    }
    PSUBMeta* meta = net->meta;
    for (int s = 0; s < 4; ++s) {
        if (quad->edgeNode[s])
            continue;
        PSNode* a = quad->corner[s];
        PSNode* b = quad->corner[Mod4(s + 1)];
        PSQuad* n = quad->nbr[s];
        const int t = n ? PSQuadSideJoining(n, a, b) : -1;
        if (t >= 0 && n->edgeNode[t]) {
            quad->edgeNode[s] = n->edgeNode[t];
            continue;
        }
        PSNode* e = PSNodeCreate(net, quad);
        for (int k = 0; k < 3; ++k)
            e->pos[k] = a->pos[k] + (b->pos[k] - a->pos[k]) * 0.5f;
        if ((a->flags & PSN_EDGE) && (b->flags & PSN_EDGE))
            e->flags |= PSN_EDGE;
        quad->edgeNode[s] = e;
    }
    PSNode* centre = PSNodeCreate(net, quad);
    centre->flags |= PSN_CENTRE;
    PSQuadCornerMean(quad, centre->pos);
    quad->centre = centre;
    PSQuad* kids = NewGroup(net, 4, true);
    quad->children = kids;
    const int level = PSQuadLevelOf(quad) + 1;
    for (int c = 0; c < 4; ++c) {
        PSQuad* k = &kids[c];
        k->flags = static_cast<uint16_t>(level);
        k->corner[0] = quad->corner[c];
        k->corner[1] = quad->edgeNode[c];
        k->corner[2] = centre;
        k->corner[3] = quad->edgeNode[Mod4(c + 3)];
        k->parent = quad;
        k->nbr[1] = &kids[Mod4(c + 1)];
        k->nbr[2] = &kids[Mod4(c + 3)];
    }
    for (int c = 0; c < 4; ++c) {
        PSQuad* k = &kids[c];
        for (int side : {0, 3}) {
            PSQuad* n = quad->nbr[side == 0 ? c : Mod4(c + 3)];
            if (!n || !n->children)
                continue;
            const int j = PSQuadIndexOf(n, quad->corner[c]);
            if (j < 0)
                continue;
            PSQuad* nk = &n->children[j];
            const int t = PSQuadSideJoining(nk, k->corner[0], k->corner[side == 0 ? 1 : 3]);
            if (t >= 0) {
                k->nbr[side] = nk;
                nk->nbr[t] = k;
            }
        }
    }
    PSPoly* poly = meta->scratchPoly;
    for (int c = 0; c < 4; ++c) {
        PSQuad* k = &kids[c];
        if (poly && !poly->levelList)
            poly->levelList = k;
        if (meta->scratchQuad)
            meta->scratchQuad->next = k;
        meta->scratchQuad = k;
        for (PSNode* x : k->corner)
            x->flags = static_cast<uint16_t>(x->flags & ~PSN_CLAIMED);
    }
    if (quad->vert) {
        kids[0].edge = quad->edge;
        kids[0].vert = quad->vert;
    }
    return 1;
}

namespace {

void PolySplitLevel(PSNet* net, PSPoly* poly)
{
    PSUBMeta* meta = net->meta;
    meta->scratchPoly = poly;
    meta->scratchQuad = nullptr;
    poly->levelList = nullptr;
    for (int i = 0; i < poly->n; ++i)
        PSQuadSplit(net, &poly->quads[i]);
    if (meta->scratchQuad)
        meta->scratchQuad->next = poly->levelList;
    AssignOwnership(poly->levelList);
    meta->scratchPoly = nullptr;
    meta->scratchQuad = nullptr;
}

} // namespace

// --- Regular patches -----------------------------------------------------------------------

int PSQuadMarkRegular(PSNet* net, PSQuad* quad)
{
    if (PSUBMultiResGrid(net->meta))
        return 0;
    if (quad->flags & PSQ_PATCH)
        return 1;
    for (int c = 0; c < 4; ++c) {
        PSNode* x = quad->corner[c];
        if (net->uvMap && (x->flags & PSN_VERTEX)) {
            PSVert* r = PSQuadCornerVert(net, quad, x);
            if (r && (r->flags & PSV_SEAM))
                return 0;
        }
        if (PSQuadCornerValence(net, quad, c) != 4 || PSQuadCornerTouchesForeign(net, quad, c)
            || PSQuadCornerSharpness(net, quad, c) > 0.0f)
            return 0;
        PSQuad *qa, *qb;
        int ja, jb;
        PSQuadSideNeighbours(c, quad, &qa, &ja, &qb, &jb);
        if (!qa || !qb)
            return 0;
        for (int w = 0; w < 2; ++w) {
            PSQuad* q = w ? qb : qa;
            const int j = w ? jb : ja;
            PSNode* next = q->corner[Mod4(j + 1)];
            const bool shared = next == quad->corner[Mod4(c + 1)] || next == quad->corner[Mod4(c + 3)];
            const int side = shared ? Mod4(j + 3) : j;
            if (PSQuadSideSharpness(net, q, side) > 0.0f)
                return 0;
        }
    }
    quad->flags |= PSQ_PATCH;
    quad->patch = static_cast<float*>(StdAlloc(16 * 3 * sizeof(float)));
    quad->patchSets = 1;
    return 1;
}

namespace {

void MarkTree(PSNet* net, PSQuad* quad)
{
    const int l = PSQuadLevelOf(quad);
    if (l == net->buildLevel) {
        PSQuadMarkRegular(net, quad);
        return;
    }
    if (l < net->buildLevel && quad->children && !(quad->flags & PSQ_PATCH))
        for (int c = 0; c < 4; ++c)
            MarkTree(net, &quad->children[c]);
}

void PolyMarkRegular(PSNet* net, MeshPolygon* polygon, PSPoly* poly)
{
    const int n = poly->n;
    if (n > 4) {
        // A polygon that uses a vertex twice gets no patches.
        for (int i = 0; i < n; ++i)
            polygon->vertexList[i]->head.marks &= static_cast<uint16_t>(~0x40);
        for (int i = 0; i < n; ++i) {
            uint16_t& marks = polygon->vertexList[i]->head.marks;
            if (marks & 0x40) {
                for (int j = 0; j < n; ++j)
                    polygon->vertexList[j]->head.marks &= static_cast<uint16_t>(~0x40);
                return;
            }
            marks |= 0x40;
        }
        for (int i = 0; i < n; ++i)
            polygon->vertexList[i]->head.marks &= static_cast<uint16_t>(~0x40);
    }
    for (int i = 0; i < n; ++i)
        MarkTree(net, &poly->quads[i]);
}

} // namespace

// --- Trimming ------------------------------------------------------------------------------

int PSQuad_Free(PSNet* net, PSQuad* group, int count, int limit)
{
    PSUBMeta* meta = net->meta;
    for (int i = count - 1; i >= 0; --i)
        if (group[i].children && PSQuad_Free(net, group[i].children, 4, limit))
            group[i].children = nullptr;
    if (PSQuadLevelOf(&group[0]) <= limit) {
        for (int i = 0; i < count; ++i) {
            PSQuad* q = &group[i];
            for (PSNode* c : q->corner)
                if (c)
                    c->flags |= PSN_CLAIMED;
            if (PSQuadLevelOf(q) == meta->level) {
                for (PSNode*& e : q->edgeNode)
                    e = nullptr;
                q->centre = nullptr;
            }
        }
        if (!meta->scratchQuad)
            meta->scratchQuad = group;
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        PSQuad* q = &group[i];
        if (q->patch) {
            if (!(q->flags & PSQ_PATCH))
                DBfail(PTCH_SOURCE, __LINE__, "PSQuad_Free", "Unknown vectors are allocated in quad.");
            FreeHeap(q->patch, 16 * 3 * sizeof(float) * (q->patchSets ? q->patchSets : 1));
            q->patch = nullptr;
        }
        PSNode* made[5] = {q->centre, q->edgeNode[0], q->edgeNode[1], q->edgeNode[2], q->edgeNode[3]};
        for (PSNode* x : made) {
            if (!x || PSNodeLevelOf(x) == 0 || PSNodeMakerLink(x) != q)
                continue;
            if (x->flags & PSN_DISP)
                static_cast<PSDisp*>(x->link)->link = nullptr;
            else
                x->link = nullptr;
        }
    }
    if (PSQuadLevelOf(&group[0]) > 1)
        BZFree(net->quadZone, group);
    else
        FreeHeap(group, sizeof(PSQuad) * static_cast<size_t>(count));
    net->quadCount -= count;
    return 1;
}

// --- The build -----------------------------------------------------------------------------

namespace {

void ClearRecords(PSNet* net)
{
    XtraClear(net->vertSlot);
    XtraClear(net->polySlot);
    BZClear(net->edgeZone);
    BZClear(net->vertZone);
    BZClear(net->polyZone);
}

template <class Fn>
void ForPolys(PSNet* net, Fn&& fn)
{
    PSUBForPolygons(net->meta->mesh, 0, [&](MeshPolygon* polygon) {
        if (PSPoly* poly = PSUBPolyOf(net, polygon))
            fn(polygon, poly);
    });
}

void SplitPasses(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    while (net->buildLevel < meta->level) {
        if (!PSUBMultiResGrid(meta))
            ForPolys(net, [&](MeshPolygon* polygon, PSPoly* poly) { PolyMarkRegular(net, polygon, poly); });
        ForPolys(net, [&](MeshPolygon*, PSPoly* poly) { PolySplitLevel(net, poly); });
        net->buildLevel++;
    }
}

void Trim(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    PSUBNodesClearFlags(net, PSN_CLAIMED);
    ForPolys(net, [&](MeshPolygon*, PSPoly* poly) {
        meta->scratchQuad = nullptr;
        PSQuad_Free(net, poly->quads, poly->n, meta->level);
        poly->flags = static_cast<uint16_t>(poly->flags & ~PSP_BOUND);
        poly->levelList = meta->scratchQuad;
    });
    meta->scratchQuad = nullptr;
    // The polygons' own nodes stay even when no quad of theirs has them
    // as a corner any more (a polygon without quads keeps its centre).
    ForPolys(net, [&](MeshPolygon*, PSPoly* poly) { poly->centre->flags |= PSN_CLAIMED; });
    PSUBNodesCompact(net);
    net->curCount = static_cast<int32_t>(PSNodeCount(net));
    net->buildLevel = meta->level;
}

void FullRebuild(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    Mesh* mesh = meta->mesh;
    ClearRecords(net);
    if (!net->uvMap && meta->frameZone)
        BZClear(meta->frameZone);
    PSUBNodesFree(net);
    PSUBNodesReserve(net);
    net->edgePolys = 0;
    net->quadCount = 0;
    meta->polyCount = 0;
    net->buildLevel = 0;
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* polygon) { PolyPrepare(net, polygon); });
    if (meta->polyCount <= 0)
        return;
    // Centres, edges and links in three passes: a polygon links across an
    // edge only once every polygon has met it, so that an edge of three
    // polygons is a border for all of them.
    ForPolys(net, [&](MeshPolygon*, PSPoly* poly) { PolyCentre(net, poly); });
    ForPolys(net, [&](MeshPolygon* polygon, PSPoly* poly) { PolyEdges(net, polygon, poly); });
    ForPolys(net, [&](MeshPolygon* polygon, PSPoly* poly) { PolyLinkQuads(net, polygon, poly); });
    net->buildLevel = 1;
    SplitPasses(net);
}

} // namespace

int PSUBNetBuild(PSNet* net, uint32_t bits)
{
    PSUBMeta* meta = net->meta;
    Mesh* mesh = meta->mesh;
    net->ic = MeshICValidate(mesh);
    net->pp = MeshPPValidate(mesh);
    net->weightMap = VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 0);
    return CkptFrame(
        [&]() -> int {
            const int kind = PSUBNetChangeKind(bits, net, mesh);
            int prevLevel = meta->level;
            if (kind == 1) {
                if (meta->level > meta->builtLevel) {
                    net->buildLevel = meta->builtLevel;
                    SplitPasses(net);
                } else {
                    PSUBSessionOctreeDestroy(net);
                    Trim(net);
                }
            } else if (kind == 2) {
                // Displacements of the finest level ride across the rebuild
                // in object space.
                PSUBSessionOctreeDestroy(net);
                PSUBFramesSave(net);
                FullRebuild(net);
                PSUBFramesRestore(net);
            }
            if (kind != 0) {
                if (meta->level > meta->builtLevel)
                    prevLevel = meta->builtLevel;
                meta->builtLevel = meta->level;
                meta->builtCurLevel = meta->curLevel;
                if (PSUBMultiRes(meta) && !net->uvMap) {
                    net->netFlags &= static_cast<uint8_t>(~PSNET_COUNTED);
                    PSUBNetCountCurrent(net);
                }
            } else {
                meta->builtLevel = meta->level;
                meta->builtCurLevel = meta->curLevel;
            }
            if (bits & MESH_CHANGE_DELTA)
                net->netFlags |= PSNET_REFRESH;
            else
                net->netFlags &= static_cast<uint8_t>(~PSNET_REFRESH);
            if (bits & MESH_CHANGE_DELTA) {
                PSUBPositionsRefresh(net);
            } else if (!PSUBNetCopySource(net) && meta->polyCount > 0) {
                PSUBPositionsFull(net);
                if (!net->uvMap && PSUBMultiRes(meta)) {
                    net->netFlags |= PSNET_BUILT; // frames need a built net
                    if (prevLevel < meta->level)
                        PSUBNetRaiseLevel(net, prevLevel);
                    else
                        PSUBDispApply(net, 0);
                }
            }
            if (meta->polyCount > 0)
                net->netFlags |= PSNET_BUILT;
            else
                net->netFlags &= static_cast<uint8_t>(~PSNET_BUILT);
            return 1;
        },
        [&]() -> int {
            if (net->frameSlot)
                XtraFree(net->frameSlot);
            net->frameSlot = nullptr;
            ClearRecords(net);
            net->netFlags &= static_cast<uint8_t>(~PSNET_BUILT);
            return 0;
        });
}
