// psub_pos.cpp -- node positions of a multiresolution net: Catmull-Clark
// rules with semi-sharp creases and the boundary rule, first from the cage
// values (level 0), then one pass per level over that level's quads with
// the corner moves deferred, and the refresh pass that recomputes only the
// polygons around the changed elements.
//
// Sections: helpers; the vertex rule; level 0; level passes; base
// positions; the passes.
#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/curvepatch.h>
#include <sollum/heap.h>

#include "mesh_internal.h"
#include "psub_internal.h"

namespace {

inline int Mod4(int i)
{
    return i & 3;
}

void Set3(float* a, const float* b)
{
    a[0] = b[0];
    a[1] = b[1];
    a[2] = b[2];
}

void Add3(float* a, const float* b)
{
    a[0] += b[0];
    a[1] += b[1];
    a[2] += b[2];
}

const float kZero[3] = {0, 0, 0};

const float* ValueOrZero(PSNet* net, MeshVertex* vertex, MeshPolygon* polygon)
{
    const float* v = net->value(net, vertex, polygon);
    return v ? v : kZero;
}

// An edge-like node: the smooth point P, the midpoint M at sharpness 1 or
// more, in between the blend; the node marks a positive sharpness.
void PlaceEdgeNode(PSNet* net, PSNode* node, const float* P, const float* M, float sharp)
{
    if (sharp <= 0.0f)
        Set3(node->pos, P);
    else if (sharp >= 1.0f)
        Set3(node->pos, M);
    else
        for (int k = 0; k < 3; ++k)
            node->pos[k] = P[k] + (M[k] - P[k]) * sharp;
    node->flags = static_cast<uint16_t>((node->flags & ~PSN_SHARP) | PSN_UPDATED);
    if (sharp > 0.0f) {
        node->flags |= PSN_SHARP;
        node->sharp = sharp;
    }
    PSUBZeroNormal(net, node);
}

void SetSharp(PSNode* node, float w)
{
    node->flags = static_cast<uint16_t>((node->flags & ~PSN_SHARP) | PSN_UPDATED);
    if (w > 0.0f) {
        node->flags |= PSN_SHARP;
        node->sharp = w;
    }
}

} // namespace

void PSUBZeroNormal(PSNet* net, PSNode* node)
{
    PSUBMeta* meta = net->meta;
    if (net->uvMap || !meta->normCacheOn || !meta->normCache)
        return;
    if (static_cast<int32_t>(node->index) < meta->normCacheCount)
        memset(meta->normCache + 3 * node->index, 0, 3 * sizeof(float));
}

void PSQuadFacePoint(PSQuad* quad, float* out)
{
    if (quad->centre) {
        Set3(out, quad->centre->pos);
        return;
    }
    if ((quad->flags & PSQ_PATCH) && quad->patch) {
        CubicPatchEval0F(CUBIC_BASIS_BSPLINE, reinterpret_cast<const FVector*>(quad->patch), 0.5, 0.5, out);
        return;
    }
    for (int k = 0; k < 3; ++k)
        out[k] = 0.25f
            * (quad->corner[0]->pos[k] + quad->corner[1]->pos[k] + quad->corner[2]->pos[k]
               + quad->corner[3]->pos[k]);
}

// --- The vertex rule -----------------------------------------------------------------------

namespace {

struct EdgeRec
{
    float end[3];
    float sharp;
    bool cage;  // runs along a cage edge
    bool inner; // that cage edge has two polygons
};

// Positions a vertex-like node from its value V, its edges (sorted by
// descending sharpness, ties in ring order) and the sum of its face points.
void VertexRule(PSNet* net, PSNode* node, const float* V, EdgeRec* edges, int n, const float* faceSum,
                float* out)
{
    int sharpCount = 0, boundaryCount = 0;
    float sumSharp = 0.0f, maxSharp = 0.0f;
    for (int i = 0; i < n; ++i) {
        const EdgeRec& e = edges[i];
        if (e.sharp > 0.0f)
            sharpCount++;
        if (e.cage && !e.inner)
            boundaryCount++;
        if (e.sharp > 0.0f && e.cage && e.inner) {
            sumSharp += e.sharp;
            maxSharp = std::max(maxSharp, e.sharp);
        }
    }
    // The two sharpest: the first two of the stable descending order.
    std::stable_sort(edges, edges + n, [](const EdgeRec& a, const EdgeRec& b) { return a.sharp > b.sharp; });
    const int boundRule = (net->meta->srcMeta ? net->meta->srcMeta : net->meta)->boundRule;
    if (boundaryCount >= 2) {
        if (sharpCount > boundaryCount) {
            sharpCount = boundaryCount;
            sumSharp = boundRule != 0 ? static_cast<float>(boundaryCount) * maxSharp : 0.0f;
        } else if (n == 2) {
            sumSharp = boundRule == 1 ? static_cast<float>(sharpCount) : 0.0f;
        }
    }
    float S[3];
    if (n >= 3) {
        const float nn = static_cast<float>(n) * static_cast<float>(n);
        float esum[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i)
            Add3(esum, edges[i].end);
        for (int k = 0; k < 3; ++k)
            S[k] = faceSum[k] / nn + esum[k] / nn + V[k] * static_cast<float>(n - 2) / static_cast<float>(n);
    } else {
        Set3(S, V);
    }
    float K[3] = {V[0], V[1], V[2]};
    if (n >= 2)
        for (int k = 0; k < 3; ++k)
            K[k] = 0.75f * V[k] + 0.125f * (edges[0].end[k] + edges[1].end[k]);
    float w = 0.0f;
    if (sharpCount < 2) {
        Set3(out, S);
    } else if (sharpCount == 2) {
        w = sumSharp / 2.0f;
        if (boundaryCount > 0) {
            w = std::clamp(w, 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k)
                out[k] = K[k] + (V[k] - K[k]) * w;
        } else if (w >= 1.0f) {
            Set3(out, K);
        } else if (w <= 0.0f) {
            Set3(out, S);
        } else {
            for (int k = 0; k < 3; ++k)
                out[k] = S[k] + (K[k] - S[k]) * w;
        }
    } else {
        w = sumSharp / static_cast<float>(sharpCount);
        if (w >= 1.0f) {
            Set3(out, V);
        } else if (w > 0.0f) {
            for (int k = 0; k < 3; ++k)
                out[k] = V[k] * w + S[k] * (1.0f - w);
        } else {
            // Sharp edges that add nothing (borders, sides without a cage
            // edge) leave the smooth point.
            w = 0.0f;
            Set3(out, S);
        }
    }
    SetSharp(node, w);
    PSUBZeroNormal(net, node);
}

// --- Level 0 -------------------------------------------------------------------------------

void PolyFacePoint(PSNet* net, MeshPolygon* polygon, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
    if (!polygon)
        return;
    if (net->netFlags & PSNET_REFRESH) {
        const int n = polygon->vertexCount;
        for (int i = 0; i < n; ++i)
            Add3(out, ValueOrZero(net, polygon->vertexList[i], polygon));
        for (int k = 0; k < 3; ++k)
            out[k] /= static_cast<float>(n);
        return;
    }
    if (PSPoly* poly = PSUBPolyOf(net, polygon))
        Set3(out, poly->centre->pos);
}

void PolyCentrePos(PSNet* net, MeshPolygon* polygon)
{
    PSPoly* poly = PSUBPolyOf(net, polygon);
    if (!poly)
        return;
    poly->flags = static_cast<uint16_t>(poly->flags & ~(PSP_FRAME | PSP_BOUND));
    float sum[3] = {0, 0, 0};
    for (int i = 0; i < poly->n; ++i)
        Add3(sum, ValueOrZero(net, polygon->vertexList[i], polygon));
    for (int k = 0; k < 3; ++k)
        poly->centre->pos[k] = sum[k] / static_cast<float>(poly->n);
    poly->centre->flags |= PSN_UPDATED;
    net->updatedPolys++;
    PSUBZeroNormal(net, poly->centre);
}

void EdgeSmoothPoint(PSNet* net, MeshVertex* a, MeshVertex* b, MeshPolygon* pa, MeshPolygon* pb, float* out)
{
    float fa[3], fb[3];
    PolyFacePoint(net, pa, fa);
    PolyFacePoint(net, pb, fb);
    const float* va = ValueOrZero(net, a, pa);
    float vac[3];
    Set3(vac, va);
    const float* vb = ValueOrZero(net, b, pa);
    for (int k = 0; k < 3; ++k)
        out[k] = 0.25f * (vac[k] + vb[k] + fa[k] + fb[k]);
}

void VertEdgePoints(PSNet* net, MeshVertex* vertex)
{
    PSVert* head = PSUBVertOf(net, vertex);
    for (PSVert* r = head; r; r = r->next)
        r->flags = static_cast<uint16_t>(r->flags & ~PSV_CORNER);
    for (PSEdge* e = head ? head->edges : nullptr; e; e = e->next) {
        MeshVertex* a = e->fromVert->vertex;
        MeshVertex* b = e->toVert->vertex;
        const float sharp = e->polyB ? net->sharpness(net, a, b) : 10.0f;
        e->sharp = sharp;
        PSNode* node = e->node;
        node->flags = static_cast<uint16_t>((node->flags & ~PSN_SHARP) | PSN_UPDATED);
        float M[3];
        const float* va = ValueOrZero(net, a, e->polyA);
        Set3(M, va);
        const float* vb = ValueOrZero(net, b, e->polyA);
        for (int k = 0; k < 3; ++k)
            M[k] = 0.5f * (M[k] + vb[k]);
        if (net->meta->curLevel == 0) {
            Set3(node->pos, M);
            continue;
        }
        float P[3];
        EdgeSmoothPoint(net, a, b, e->polyA, e->polyB, P);
        PlaceEdgeNode(net, node, P, M, sharp);
    }
}

PSEdge* EdgeBetween(PSNet* net, PSVert* r, PSVert* o)
{
    PSVert* hr = PSUBVertOf(net, r->vertex);
    for (PSEdge* e = hr ? hr->edges : nullptr; e; e = e->next)
        if (e->fromVert == r && e->toVert == o)
            return e;
    PSVert* ho = PSUBVertOf(net, o->vertex);
    for (PSEdge* e = ho ? ho->edges : nullptr; e; e = e->next)
        if (e->fromVert == o && e->toVert == r)
            return e;
    return nullptr;
}

// Scratch of the edge records of one node: at most 256 by the rules.
struct EdgeScratch
{
    EdgeRec recs[PSUB_MAX_EDGE_RECORDS];
};

void VertPoints(PSNet* net, MeshVertex* vertex, EdgeScratch* scratch)
{
    PSVert* head = PSUBVertOf(net, vertex);
    if (!head)
        return;
    head->flags = static_cast<uint16_t>(head->flags & ~PSV_FRAME);
    int polyCount = 0, vertCount = 0;
    MeshPolygon** polys = net->ic ? MeshICPolygonList(net->ic, vertex, &polyCount) : nullptr;
    MeshVertex** verts = net->ic ? MeshICVertexList(net->ic, vertex, &vertCount) : nullptr;
    if (net->uvMap && !(head->flags & PSV_CORNER)) {
        int inUse = 0, total = 0;
        bool seam = false;
        for (PSVert* r = head; r; r = r->next)
            if (PSVertUses(r) > 0) {
                inUse++;
                total += PSVertUses(r);
                seam = seam || (r->flags & PSV_SEAM);
            }
        for (PSVert* r = head; r; r = r->next) {
            bool corner;
            if (inUse == 1)
                corner = seam;
            else if (total == 4)
                corner = PSVertUses(r) != 2;
            else
                corner = true;
            r->flags = static_cast<uint16_t>(corner ? (r->flags | PSV_CORNER) : (r->flags & ~PSV_CORNER));
        }
    }
    for (PSVert* r = head; r; r = r->next) {
        if (PSVertUses(r) <= 0)
            continue;
        float V[3];
        Set3(V, ValueOrZero(net, vertex, r->poly));
        if ((r->flags & PSV_CORNER) || net->meta->curLevel == 0) {
            Set3(r->node->pos, V);
            r->node->flags = static_cast<uint16_t>((r->node->flags & ~PSN_SHARP) | PSN_UPDATED);
            PSUBZeroNormal(net, r->node);
            continue;
        }
        int n = 0;
        for (int i = 0; i < vertCount && n < PSUB_MAX_EDGE_RECORDS; ++i) {
            MeshVertex* w = verts[i];
            if (w == vertex)
                continue;
            for (PSVert* o = PSUBVertOf(net, w); o && n < PSUB_MAX_EDGE_RECORDS; o = o->next) {
                PSEdge* e = EdgeBetween(net, r, o);
                if (!e)
                    continue;
                EdgeRec& rec = scratch->recs[n++];
                Set3(rec.end, ValueOrZero(net, w, e->polyA));
                rec.sharp = e->sharp;
                rec.cage = true;
                rec.inner = e->polyB != nullptr;
            }
        }
        float faceSum[3] = {0, 0, 0};
        for (int i = 0; i < polyCount; ++i) {
            if (!PSUBPolyOf(net, polys[i]))
                continue;
            float f[3];
            PolyFacePoint(net, polys[i], f);
            Add3(faceSum, f);
        }
        float out[3];
        VertexRule(net, r->node, V, scratch->recs, n, faceSum, out);
        Set3(r->node->pos, out);
    }
}

// --- Level passes ---------------------------------------------------------------------------

void QuadCentreUpdate(PSNet* net, PSQuad* quad)
{
    if ((quad->flags & PSQ_PATCH) && quad->patch)
        PSQuadGatherPatch(quad->patch, quad);
    if (PSNode* c = quad->centre) {
        PSQuadCornerMean(quad, c->pos);
        c->flags |= PSN_UPDATED;
        PSUBZeroNormal(net, c);
    }
}

void QuadEdgeUpdate(PSNet* net, PSQuad* quad)
{
    if (!quad->centre)
        return;
    for (int i = 0; i < 4; ++i) {
        PSNode* node = quad->edgeNode[i];
        if (!node || (node->flags & PSN_UPDATED))
            continue;
        const PSNode* a = quad->corner[i];
        const PSNode* b = quad->corner[Mod4(i + 1)];
        PSQuad* nb = quad->nbr[i];
        float s = PSQuadSideSharpness(net, quad, i);
        if (!nb && quad->parent && (quad->parent->flags & PSQ_PATCH))
            s = 10.0f - static_cast<float>(PSQuadLevelOf(quad));
        node->flags = static_cast<uint16_t>(node->flags & ~PSN_SHARP);
        float M[3];
        for (int k = 0; k < 3; ++k)
            M[k] = 0.5f * (a->pos[k] + b->pos[k]);
        float P[3];
        Set3(P, node->pos);
        if (nb) {
            float fq[3], fn[3];
            PSQuadFacePoint(quad, fq);
            PSQuadFacePoint(nb, fn);
            for (int k = 0; k < 3; ++k)
                P[k] = 0.25f * (a->pos[k] + b->pos[k] + fq[k] + fn[k]);
        }
        PlaceEdgeNode(net, node, P, M, s);
    }
}

// The edge records of a node seen from a quad corner, in ring order.
int PSNodeEdgeList(PSNet* net, PSQuad* quad, int corner, EdgeRec* out)
{
    int ringCount = 0;
    PSQuad** ring = PSQuad_QuadIC(net, quad, corner, &ringCount);
    PSNode* node = quad->corner[corner];
    for (int r = 0; r < ringCount; ++r)
        for (PSNode* c : ring[r]->corner)
            c->flags = static_cast<uint16_t>(c->flags & ~PSN_CLAIMED);
    int n = 0;
    for (int r = 0; r < ringCount && n < PSUB_MAX_EDGE_RECORDS; ++r) {
        PSQuad* q = ring[r];
        const int j = PSQuadIndexOf(q, node);
        if (j < 0)
            continue;
        for (int pass = 0; pass < 2 && n < PSUB_MAX_EDGE_RECORDS; ++pass) {
            PSNode* other = q->corner[pass == 0 ? Mod4(j + 1) : Mod4(j + 3)];
            const int side = pass == 0 ? j : Mod4(j + 3);
            if (other->flags & PSN_CLAIMED)
                continue;
            other->flags |= PSN_CLAIMED;
            EdgeRec& rec = out[n++];
            Set3(rec.end, other->pos);
            rec.sharp = PSQuadSideSharpness(net, q, side);
            PSEdge* edge = (q->corner[side]->flags & PSN_EDGE) ? PSQuadSideEdge(q, side) : nullptr;
            rec.cage = edge != nullptr;
            rec.inner = edge && edge->polyB;
        }
    }
    return n;
}

void QuadCornerUpdate(PSNet* net, PSQuad* quad, EdgeScratch* scratch)
{
    if (!quad->centre)
        return;
    PSUBMeta* meta = net->meta;
    for (int e = 0; e < 4; ++e) {
        PSNode* node = quad->corner[e];
        if (node->flags & PSN_UPDATED)
            continue;
        if (net->uvMap && (node->flags & PSN_VERTEX)) {
            PSVert* r = PSQuadCornerVert(net, quad, node);
            if (r && (r->flags & PSV_CORNER))
                continue;
        }
        float faceSum[3] = {0, 0, 0};
        int ringCount = 0;
        PSQuad** ring = PSQuad_QuadIC(net, quad, e, &ringCount);
        for (int r = 0; r < ringCount; ++r) {
            float f[3];
            PSQuadFacePoint(ring[r], f);
            Add3(faceSum, f);
        }
        const int n = PSNodeEdgeList(net, quad, e, scratch->recs);
        float V[3], out[3];
        Set3(V, node->pos);
        VertexRule(net, node, V, scratch->recs, n, faceSum, out);
        PSLevelEntry& entry = meta->levelBuf[meta->levelBufCount++];
        entry.node = node;
        entry.x = out[0];
        entry.y = out[1];
        entry.z = out[2];
    }
}

void LevelBegin(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    const int32_t count = static_cast<int32_t>(PSNodeCount(net));
    if (count > meta->levelBufCapacity) {
        if (meta->levelBuf)
            FreeHeap(meta->levelBuf, sizeof(PSLevelEntry) * static_cast<size_t>(meta->levelBufCapacity));
        meta->levelBuf = nullptr;
        meta->levelBufCapacity = 0;
        meta->levelBuf =
            static_cast<PSLevelEntry*>(StdAlloc(sizeof(PSLevelEntry) * static_cast<size_t>(count)));
        meta->levelBufCapacity = count;
    }
    meta->levelBufCount = 0;
    for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
        PSNode* node = PSNodeAt(net, i);
        node->flags = static_cast<uint16_t>(node->flags & ~PSN_UPDATED);
        if (PSNodeLevelOf(node) > net->buildLevel)
            break;
    }
}

void LevelCommit(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    for (int32_t i = 0; i < meta->levelBufCount; ++i) {
        const PSLevelEntry& e = meta->levelBuf[i];
        e.node->pos[0] = e.x;
        e.node->pos[1] = e.y;
        e.node->pos[2] = e.z;
    }
    meta->levelBufCount = 0;
}

} // namespace

void PSUBLevelBufFree(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    if (meta->levelBuf)
        FreeHeap(meta->levelBuf, sizeof(PSLevelEntry) * static_cast<size_t>(meta->levelBufCapacity));
    meta->levelBuf = nullptr;
    meta->levelBufCapacity = 0;
    meta->levelBufCount = 0;
}

namespace {

// The level passes buildLevel = from .. to - 1 over the polygons of a mark mode.
void LevelPassRange(PSNet* net, uint32_t mode, int from, int to, EdgeScratch* scratch)
{
    PSUBMeta* meta = net->meta;
    Mesh* mesh = meta->mesh;
    for (net->buildLevel = from; net->buildLevel < to; ++net->buildLevel) {
        const int level = net->buildLevel;
        LevelBegin(net);
        PSUBForPolygons(mesh, mode, [&](MeshPolygon* p) {
            PSUBForQuadsAtLevel(net, PSUBPolyOf(net, p), level, [&](PSQuad* q) { QuadCentreUpdate(net, q); });
        });
        PSUBForPolygons(mesh, mode, [&](MeshPolygon* p) {
            PSUBForQuadsAtLevel(net, PSUBPolyOf(net, p), level, [&](PSQuad* q) { QuadEdgeUpdate(net, q); });
        });
        PSUBForPolygons(mesh, mode, [&](MeshPolygon* p) {
            PSUBForQuadsAtLevel(net, PSUBPolyOf(net, p), level,
                                [&](PSQuad* q) { QuadCornerUpdate(net, q, scratch); });
        });
        LevelCommit(net);
    }
}

void LevelPasses(PSNet* net, uint32_t mode, EdgeScratch* scratch)
{
    LevelPassRange(net, mode, 1, net->meta->level, scratch);
    net->buildLevel = net->meta->level;
}

// --- Base positions --------------------------------------------------------------------------

void BaseReserve(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    const int32_t count = static_cast<int32_t>(PSNodeCount(net));
    if (meta->basePosCount >= count && meta->basePos)
        return;
    if (meta->basePos)
        FreeHeap(meta->basePos, 3 * sizeof(float) * static_cast<size_t>(meta->basePosCount));
    meta->basePos = nullptr;
    meta->basePosCount = 0;
    meta->basePos = static_cast<float*>(StdAlloc(3 * sizeof(float) * static_cast<size_t>(count)));
    meta->basePosCount = count;
}

void QuadBaseSwap(PSNet* net, PSQuad* quad, bool save)
{
    PSUBMeta* meta = net->meta;
    if (quad->children && !(quad->flags & PSQ_PATCH) && PSQuadLevelOf(quad) < meta->level) {
        for (int c = 0; c < 4; ++c)
            QuadBaseSwap(net, &quad->children[c], save);
        return;
    }
    for (PSNode* c : quad->corner) {
        float* at = meta->basePos + 3 * c->index;
        if (save)
            Set3(at, c->pos);
        else
            Set3(c->pos, at);
    }
    if (!(quad->flags & PSQ_PATCH) || !quad->patch)
        return;
    const size_t set = 16 * 3 * sizeof(float);
    if (save) {
        if (quad->patchSets < 2) {
            quad->patch = static_cast<float*>(StdRealloc(quad->patch, set, 2 * set));
            quad->patchSets = 2;
        }
        memcpy(quad->patch + 48, quad->patch, set);
    } else if (quad->patchSets == 2) {
        memcpy(quad->patch, quad->patch + 48, set);
        quad->patch = static_cast<float*>(StdRealloc(quad->patch, 2 * set, set));
        quad->patchSets = 1;
    }
}

void PolyBaseSwap(PSNet* net, MeshPolygon* polygon, bool save)
{
    PSPoly* poly = PSUBPolyOf(net, polygon);
    if (!poly || (polygon->head.marks & PSUB_MARK_AROUND))
        return;
    PSUBMeta* meta = net->meta;
    if (save)
        BaseReserve(net);
    if (!meta->basePos)
        return;
    if (PSUBMultiResGrid(meta)) {
        PSUBForQuadsAtLevel(net, poly, meta->level, [&](PSQuad* q) {
            for (int k = 0; k < 4; ++k) {
                if (!(q->flags & (PSQ_OWNS0 << k)))
                    continue;
                float* at = meta->basePos + 3 * q->corner[k]->index;
                if (save)
                    Set3(at, q->corner[k]->pos);
                else
                    Set3(q->corner[k]->pos, at);
            }
        });
        return;
    }
    for (int i = 0; i < poly->n; ++i)
        QuadBaseSwap(net, &poly->quads[i], save);
}

} // namespace

void PSUBBasePosStore(PSNet* net, int updatedOnly)
{
    PSUBMeta* meta = net->meta;
    if (PSNodeCount(net) == 0)
        return;
    BaseReserve(net);
    for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
        PSNode* node = PSNodeAt(net, i);
        if (!updatedOnly || (node->flags & PSN_UPDATED))
            Set3(meta->basePos + 3 * i, node->pos);
    }
}

int PSQuadGatherPatch(float* patch, PSQuad* quad)
{
    static const int kFill[4][4] = {{5, 4, 0, 1}, {6, 2, 3, 7}, {10, 11, 15, 14}, {9, 13, 12, 8}};
    for (int k = 0; k < 4; ++k) {
        PSQuad* d = PSQuadDiagonal(quad, k);
        if (!d)
            return 0;
        const int j = PSQuadIndexOf(d, quad->corner[k]);
        if (j < 0)
            return 0;
        for (int m = 0; m < 4; ++m)
            Set3(patch + 3 * kFill[k][m], d->corner[Mod4(j + m)]->pos);
    }
    return 1;
}

// --- The passes -----------------------------------------------------------------------------

void PSUBPositionsFull(PSNet* net)
{
    PSUBMeta* meta = net->meta;
    Mesh* mesh = meta->mesh;
    CkptInnerVoid([&] {
        auto* scratch = static_cast<EdgeScratch*>(StdAlloc(sizeof(EdgeScratch)));
        CkptArm2PS(0, StdFreeArm, scratch, sizeof(EdgeScratch));
        net->updatedPolys = 0;
        PSUBForPolygons(mesh, 0, [&](MeshPolygon* p) { PolyCentrePos(net, p); });
        MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) { VertEdgePoints(net, v); });
        MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) { VertPoints(net, v, scratch); });
        if (meta->curLevel > 0) {
            LevelPasses(net, 0, scratch);
            PSUBLevelBufFree(net);
        }
        FreeHeap(scratch, sizeof(EdgeScratch));
    });
}

void PSUBLevelZeroPass(PSNet* net)
{
    Mesh* mesh = net->meta->mesh;
    CkptInnerVoid([&] {
        auto* scratch = static_cast<EdgeScratch*>(StdAlloc(sizeof(EdgeScratch)));
        CkptArm2PS(1, StdFreeArm, scratch, sizeof(EdgeScratch));
        PSUBForPolygons(mesh, 0, [&](MeshPolygon* p) { PolyCentrePos(net, p); });
        MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) { VertEdgePoints(net, v); });
        MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) { VertPoints(net, v, scratch); });
    });
}

void PSUBLevelPasses(PSNet* net, uint32_t markMode, int from, int to)
{
    CkptInnerVoid([&] {
        auto* scratch = static_cast<EdgeScratch*>(StdAlloc(sizeof(EdgeScratch)));
        CkptArm2PS(1, StdFreeArm, scratch, sizeof(EdgeScratch));
        LevelPassRange(net, markMode, from, to, scratch);
    });
}

void PSUBPositionsRefresh(PSNet* net)
{
    if (net->edgePolys == 0)
        return;
    PSUBMeta* meta = net->meta;
    Mesh* mesh = meta->mesh;
    CkptInnerVoid([&] {
        auto* scratch = static_cast<EdgeScratch*>(StdAlloc(sizeof(EdgeScratch)));
        CkptArm2PS(0, StdFreeArm, scratch, sizeof(EdgeScratch));
        net->updatedPolys = 0;
        PSUBNodesClearFlags(net, PSN_UPDATED);
        MeshMarkVrts(mesh, 0, static_cast<uint32_t>(PSUB_MARK_AROUND) << 16, nullptr, nullptr, nullptr);
        const uint32_t types[2] = {POLY_PSUBDIV, 0};
        MeshMarkPols(mesh, 0, static_cast<uint32_t>(PSUB_MARK_AROUND | PSUB_MARK_RING2) << 16, types, nullptr,
                     nullptr, nullptr);
        auto markAround = [&](MeshVertex* v) {
            int count = 0;
            MeshPolygon** polys = net->ic ? MeshICPolygonList(net->ic, v, &count) : nullptr;
            for (int i = 0; i < count; ++i) {
                if (!PSUBPolygonUsable(polys[i]))
                    continue;
                MeshMarkPolygon(polys[i], PSUB_MARK_AROUND);
                for (int k = 0; k < polys[i]->vertexCount; ++k)
                    MeshMarkVertex(polys[i]->vertexList[k], PSUB_MARK_AROUND);
            }
        };
        MeshForLiveVertices(mesh, MESH_MARK_DELTA, markAround);
        PSUBForPolygons(mesh, MESH_MARK_DELTA, [&](MeshPolygon* p) {
            for (int k = 0; k < p->vertexCount; ++k)
                if (!(p->vertexList[k]->head.marks & MESH_MARK_DELTA))
                    markAround(p->vertexList[k]);
        });
        const bool multi = PSUBMultiRes(meta);
        if (!multi) {
            MeshForLiveVertices(mesh, PSUB_MARK_AROUND, [&](MeshVertex* v) {
                int count = 0;
                MeshPolygon** polys = net->ic ? MeshICPolygonList(net->ic, v, &count) : nullptr;
                for (int i = 0; i < count; ++i)
                    if (PSUBPolygonUsable(polys[i]))
                        MeshMarkPolygon(polys[i], PSUB_MARK_RING2);
            });
            PSUBForPolygons(mesh, PSUB_MARK_RING2, [&](MeshPolygon* p) { PolyBaseSwap(net, p, true); });
        }
        PSUBForPolygons(mesh, PSUB_MARK_AROUND, [&](MeshPolygon* p) { PolyCentrePos(net, p); });
        MeshForLiveVertices(mesh, PSUB_MARK_AROUND, [&](MeshVertex* v) { VertEdgePoints(net, v); });
        MeshForLiveVertices(mesh, PSUB_MARK_AROUND, [&](MeshVertex* v) { VertPoints(net, v, scratch); });
        if (meta->curLevel > 0) {
            LevelPasses(net, PSUB_MARK_AROUND, scratch);
            PSUBLevelBufFree(net);
        }
        if (!multi)
            PSUBForPolygons(mesh, PSUB_MARK_RING2, [&](MeshPolygon* p) { PolyBaseSwap(net, p, false); });
        else if (!net->uvMap)
            PSUBDispApply(net, 1);
        FreeHeap(scratch, sizeof(EdgeScratch));
    });
}
