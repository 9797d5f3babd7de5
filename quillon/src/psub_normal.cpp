// psub_normal.cpp -- node normals of a multiresolution net: the sum of the
// cross products of the quads around a node, cached per node index when the
// normal cache is on, and leaning towards the start quad's side of a crease
// by the node's sharpness.
//
// The cache is read and written under the metadata's semaphore on every
// thread, so render workers may ask for normals while the main thread does.
#include <math.h>
#include <string.h>

#include <sollum/heap.h>
#include <sollum/mt.h>

#include "psub_internal.h"

namespace {

inline int Mod4(int i)
{
    return i & 3;
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

int Normalize(float* v)
{
    const double len = sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1]
                            + static_cast<double>(v[2]) * v[2]);
    if (len <= 0.0) {
        v[0] = v[1] = v[2] = 0.0f;
        return 0;
    }
    for (int k = 0; k < 3; ++k)
        v[k] = static_cast<float>(v[k] / len);
    return 1;
}

// The crease value of a side (no level taken off): above 0 when it runs
// along a creased or open cage edge.
float CreaseValue(PSNet* net, PSQuad* q, int side)
{
    if ((side != 0 && side != 3) || !(q->corner[side]->flags & PSN_EDGE))
        return 0.0f;
    PSEdge* edge = PSQuadSideEdge(q, side);
    if (!edge)
        return 0.0f;
    if (!edge->polyB || !q->nbr[side])
        return 10.0f;
    MeshVertex* a = edge->fromVert->vertex;
    MeshVertex* b = edge->toVert->vertex;
    const float ab = net->sharpness(net, a, b);
    const float ba = net->sharpness(net, b, a);
    return ab > ba ? ab : ba;
}

// The position of a node as the normal sees it: with objectSpace during an
// edit of the position net, moved by the object-space delta.
void NodePos(PSNet* net, PSNode* node, bool withDelta, float* out)
{
    if (withDelta)
        PSUBShownPos(net, node, out);
    else
        memcpy(out, node->pos, sizeof(float) * 3);
}

bool CacheLookup(PSUBMeta* meta, const PSNode* node, float* out)
{
    bool found = false;
    MTSemaphoreWait(meta->sem);
    if (meta->normCache && static_cast<int32_t>(node->index) < meta->normCacheCount) {
        const float* n = meta->normCache + 3 * node->index;
        if (n[0] != 0.0f || n[1] != 0.0f || n[2] != 0.0f) {
            memcpy(out, n, sizeof(float) * 3);
            found = true;
        }
    }
    MTSemaphoreSignal(meta->sem);
    return found;
}

} // namespace

int PSUBNormCacheStore(PSNet* net, PSNode* node, const float* normal)
{
    PSUBMeta* meta = net->meta;
    if (net->uvMap || !meta->normCacheOn)
        return 0;
    MTSemaphoreWait(meta->sem);
    const int32_t count = static_cast<int32_t>(PSNodeCount(net));
    if (meta->normCacheCount < count) {
        auto* grown = static_cast<float*>(AllocHeap(3 * sizeof(float) * static_cast<size_t>(count)));
        if (!grown) {
            MTSemaphoreSignal(meta->sem);
            return 0;
        }
        memset(grown, 0, 3 * sizeof(float) * static_cast<size_t>(count));
        if (meta->normCache)
            FreeHeap(meta->normCache, 3 * sizeof(float) * static_cast<size_t>(meta->normCacheCount));
        meta->normCache = grown;
        meta->normCacheCount = count;
    }
    int stored = 0;
    if (static_cast<int32_t>(node->index) < meta->normCacheCount) {
        memcpy(meta->normCache + 3 * node->index, normal, sizeof(float) * 3);
        stored = 1;
    }
    MTSemaphoreSignal(meta->sem);
    return stored;
}

void PSUBNormCacheFree(PSUBMeta* meta)
{
    if (meta->sem)
        MTSemaphoreWait(meta->sem);
    if (meta->normCache)
        FreeHeap(meta->normCache, 3 * sizeof(float) * static_cast<size_t>(meta->normCacheCount));
    meta->normCache = nullptr;
    meta->normCacheCount = 0;
    if (meta->sem)
        MTSemaphoreSignal(meta->sem);
}

int PSNodeCreaseSide(PSNet* net, PSQuad* quad, int corner, PSQuad* target)
{
    if (target == quad)
        return 1;
    PSNode* node = quad->corner[corner];
    for (int way = 0; way < 2; ++way) {
        PSQuad* cur = quad;
        int side = way == 0 ? corner : Mod4(corner + 3);
        PSQuad* seen[64];
        int seenCount = 0;
        for (int step = 0; step < 256; ++step) {
            if (CreaseValue(net, cur, side) > 0.0f)
                break;
            PSQuad* q = cur->nbr[side];
            if (!q || q == quad)
                break;
            if (q == target)
                return 1;
            bool repeat = false;
            for (int i = 0; i < seenCount; ++i)
                repeat = repeat || seen[i] == q;
            if (repeat)
                break;
            if (seenCount < 64)
                seen[seenCount++] = q;
            const int j = PSQuadIndexOf(q, node);
            const int t = PSQuadSideJoining(q, cur->corner[side], cur->corner[Mod4(side + 1)]);
            if (j < 0 || t < 0)
                break;
            side = t == j ? Mod4(j + 3) : j;
            cur = q;
        }
    }
    return 0;
}

int PSNodeNormal(PSNet* net, PSQuad* quad, int c, int objectSpace, float* out)
{
    PSUBMeta* meta = net->meta;
    PSNode* node = quad->corner[c];
    if (meta->curLevel == 0) {
        float a[3], b[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = quad->corner[Mod4(c + 1)]->pos[k] - node->pos[k];
            b[k] = quad->corner[Mod4(c + 3)]->pos[k] - node->pos[k];
        }
        Cross(a, b, out);
        return Normalize(out);
    }
    const bool crease = (node->flags & PSN_SHARP) != 0;
    PSPoly* startPoly = crease ? PSQuadPoly(quad) : nullptr;
    bool useCache = false;
    if (!crease && !(objectSpace == 0 && PSUBEditActive(meta)) && meta->normCacheOn && !net->uvMap) {
        useCache = true;
        if (CacheLookup(meta, node, out))
            return 1;
    }
    const bool withDelta = objectSpace && !net->uvMap && PSUBMultiRes(meta) && PSUBEditActive(meta);
    float sum[3] = {0, 0, 0}, side[3] = {0, 0, 0};
    float p[3];
    NodePos(net, node, withDelta, p);
    auto addTerm = [&](PSQuad* q, int j, float* into) {
        float x[3], y[3], t[3];
        NodePos(net, q->corner[Mod4(j + 1)], withDelta, x);
        NodePos(net, q->corner[Mod4(j + 3)], withDelta, y);
        for (int k = 0; k < 3; ++k) {
            x[k] -= p[k];
            y[k] -= p[k];
        }
        Cross(x, y, t);
        for (int k = 0; k < 3; ++k)
            into[k] += t[k];
    };
    if ((node->flags & PSN_CENTRE) && c == 2) {
        PSQuad* q = quad;
        int guard = 0;
        do {
            addTerm(q, 2, sum);
            q = q->nbr[1];
        } while (q && q != quad && ++guard < 512);
    } else {
        int count = 0;
        PSQuad** ring = PSQuad_QuadIC(net, quad, c, &count);
        for (int r = 0; r < count; ++r) {
            PSQuad* q = ring[r];
            const int j = PSQuadIndexOf(q, node);
            if (j < 0)
                continue;
            float term[3] = {0, 0, 0};
            addTerm(q, j, term);
            for (int k = 0; k < 3; ++k)
                sum[k] += term[k];
            if (crease && (PSQuadPoly(q) == startPoly || PSNodeCreaseSide(net, quad, c, q)))
                for (int k = 0; k < 3; ++k)
                    side[k] += term[k];
        }
    }
    const float s = node->sharp;
    if (!crease || s <= 0.0f) {
        memcpy(out, sum, sizeof(sum));
        const int ok = Normalize(out);
        if (ok && useCache)
            PSUBNormCacheStore(net, node, out);
        return ok;
    }
    if (s >= 1.0f) {
        memcpy(out, side, sizeof(side));
        return Normalize(out);
    }
    Normalize(sum);
    Normalize(side);
    for (int k = 0; k < 3; ++k)
        out[k] = sum[k] + (side[k] - sum[k]) * s;
    return out[0] != 0.0f || out[1] != 0.0f || out[2] != 0.0f;
}
