// psub_eval.cpp -- the surface of multiresolution polygons at the current
// level: level tables (a sample grid over an n-sided polygon), the pairs of
// position and normal arrays that receive evaluated points, the descent to
// the leaf quad of a point, the refined grids of regular quads (one per
// thread), points and normals, table evaluation, quad bounds and the quad
// enumeration.
//
// Sections: tables and pairs; shown positions and descent; patch grids;
// points and normals; table evaluation; bounds and enumeration.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/curvepatch.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/mt.h>

#include "mesh_internal.h"
#include "psub_internal.h"
#include "ptch_internal.h"

namespace {

inline bool Regular(const PSQuad* quad)
{
    return (quad->flags & PSQ_PATCH) && quad->patch;
}

void TableFreeArm(void* table)
{
    PSLevelTableFree(static_cast<PSLevelTable*>(table));
}

} // namespace

// --- Tables and pairs ------------------------------------------------------------------------

PSLevelTable* PSLevelTableCreate(int n, int c)
{
    // The layout is the subdivision type's table at level c; only the
    // parameter records hold their corner quad as an integer.
    return CkptInner<PSLevelTable*>(nullptr, [&] {
        auto* t = static_cast<PSLevelTable*>(StdAlloc(sizeof(PSLevelTable)));
        CkptArm1(0, TableFreeArm, t);
        SUBDLevelTable* s = SUBDLevelTableCreate(n, c);
        if (!s)
            CkptRecover(ZTe_OUTOFMEMORY);
        t->params = s->params;
        t->quads = s->quads;
        t->cornerIndex = s->corners;
        t->outline = s->outline;
        t->cornerWeight = s->weights;
        t->pointCount = s->pointCount;
        t->quadCount = s->quadCount;
        t->weightsPerPoint = s->weightsPerPoint;
        t->outlineCount = s->outlineCount;
        t->paramCapacity = s->paramCount;
        t->corners = n;
        t->c = c;
        t->paramSize = static_cast<int32_t>(sizeof(PSTableParam));
        static_assert(sizeof(PSTableParam) == 3 * sizeof(float), "parameter records are three words");
        auto* p = static_cast<PSTableParam*>(t->params);
        for (int k = 0; k < t->pointCount; ++k) {
            float quad;
            memcpy(&quad, &p[k].quad, sizeof(float));
            p[k].quad = static_cast<int32_t>(quad);
        }
        FreeHeap(s, sizeof(SUBDLevelTable));
        return t;
    });
}

PSLevelTable* PSUBLevelTable(PSUBMeta* meta, int n)
{
    if (!meta || n < 3 || n > 255)
        return nullptr;
    // Every thread takes the semaphore: the main thread's fill would
    // otherwise race with a worker's.
    MTSemaphoreWait(meta->sem);
    PSLevelTable* table = meta->levelTables[n];
    if (!table) {
        const int c = PSUBSegments(meta);
        table = CkptFrame([&] { return PSLevelTableCreate(n, c); }, []() -> PSLevelTable* { return nullptr; });
        meta->levelTables[n] = table;
    }
    MTSemaphoreSignal(meta->sem);
    return table;
}

namespace {

void PairArrays(PSPair* pair)
{
    const size_t bytes = 3 * sizeof(float) * static_cast<size_t>(pair->count);
    if (pair->a)
        FreeHeap(pair->a, bytes);
    if (pair->b)
        FreeHeap(pair->b, bytes);
    pair->a = pair->b = nullptr;
    pair->count = 0;
}

struct ThreadPair
{
    PSPair pair = {};
    ~ThreadPair() { PairArrays(&pair); }
};

thread_local ThreadPair t_pair;

} // namespace

PSPair* PSUBPairAlloc(void)
{
    return static_cast<PSPair*>(StdAlloc(sizeof(PSPair)));
}

void PSUBPairFree(PSPair* pair)
{
    if (!pair)
        return;
    PairArrays(pair);
    FreeHeap(pair, sizeof(PSPair));
}

void PSUBPairReserve(PSPair* pair, int count)
{
    if (!pair || pair->count >= count)
        return;
    const size_t bytes = 3 * sizeof(float) * static_cast<size_t>(count);
    CkptInnerVoid([&] {
        auto* a = static_cast<float*>(StdAlloc(bytes));
        CkptArm2PS(0, StdFreeArm, a, bytes);
        auto* b = static_cast<float*>(StdAlloc(bytes));
        PairArrays(pair);
        pair->a = a;
        pair->b = b;
        pair->count = count;
    });
}

PSPair* PSUBThreadPair(int count)
{
    PSUBPairReserve(&t_pair.pair, count);
    return &t_pair.pair;
}

// --- Shown positions and descent ----------------------------------------------------------------

void PSUBShownPos(PSNet* net, PSNode* node, float* out)
{
    memcpy(out, node->pos, sizeof(float) * 3);
    PSUBMeta* meta = net->meta;
    if (!PSUBMultiRes(meta) || net->uvMap || !PSUBEditActive(meta))
        return;
    if (const PSDispLong* d = PSDispLongRecord(PSNodeSource(net, node), 0))
        for (int k = 0; k < 3; ++k)
            out[k] += d->delta[k];
}

PSQuad* PSQuadDescend(PSNet* net, PSQuad* quad, double* s, double* t)
{
    const int cur = net->meta->curLevel;
    while (!(quad->flags & PSQ_PATCH) && quad->children && PSQuadLevelOf(quad) < cur) {
        const double a = *s, b = *t;
        if (a <= 0.5 && b <= 0.5) {
            quad = &quad->children[0];
            *s = 2 * a;
            *t = 2 * b;
        } else if (a > 0.5 && b <= 0.5) {
            quad = &quad->children[1];
            *s = 2 * b;
            *t = 2 * (1 - a);
        } else if (a > 0.5) {
            quad = &quad->children[2];
            *s = 2 * (1 - a);
            *t = 2 * (1 - b);
        } else {
            quad = &quad->children[3];
            *s = 2 * (1 - b);
            *t = 2 * a;
        }
    }
    return quad;
}

namespace {

// The corner of a leaf nearest to (s, t); exactly 1/2 goes to the lower side.
int NearestCorner(double s, double t)
{
    if (t <= 0.5)
        return s <= 0.5 ? 0 : 1;
    return s > 0.5 ? 2 : 3;
}

// --- Patch grids --------------------------------------------------------------------------------

// The calling thread's refined grid: keyed by the control points it was
// refined from and the step count, so that a quad whose net moved, or a
// quad freed and made again at the same place, never meets a stale grid.
struct GridCache
{
    float key[48] = {};
    int32_t steps = 0; // 0: empty
    float* vectors = nullptr;
    int32_t capacity = 0; // vectors
    void Drop()
    {
        if (vectors)
            FreeHeap(vectors, 3 * sizeof(float) * static_cast<size_t>(capacity));
        vectors = nullptr;
        capacity = 0;
        steps = 0;
    }
    ~GridCache() { Drop(); }
};

thread_local GridCache t_grid;

inline void Face(const float* p, int w, int i, int j, double* out)
{
    const float* a = p + 3 * (j * w + i);
    const float* b = a + 3 * w;
    for (int k = 0; k < 3; ++k)
        out[k] = 0.25 * (static_cast<double>(a[k]) + a[3 + k] + b[k] + b[3 + k]);
}

// One Catmull-Clark step of a regular net of w x w points into the
// (2w - 3)^2 points that the net defines completely.
void RefineStep(const float* p, int w, float* q)
{
    const int wq = 2 * w - 3;
    for (int J = 0; J < wq; ++J) {
        const int Y = J + 1;
        for (int I = 0; I < wq; ++I) {
            const int X = I + 1;
            double r[3];
            const int i = X >> 1, j = Y >> 1;
            if ((X & 1) && (Y & 1)) {
                Face(p, w, i, j, r);
            } else if (Y & 1) { // between (i, j) and (i, j + 1)
                double f0[3], f1[3];
                Face(p, w, i - 1, j, f0);
                Face(p, w, i, j, f1);
                const float* a = p + 3 * (j * w + i);
                const float* b = a + 3 * w;
                for (int k = 0; k < 3; ++k)
                    r[k] = 0.25 * (static_cast<double>(a[k]) + b[k] + f0[k] + f1[k]);
            } else if (X & 1) { // between (i, j) and (i + 1, j)
                double f0[3], f1[3];
                Face(p, w, i, j - 1, f0);
                Face(p, w, i, j, f1);
                const float* a = p + 3 * (j * w + i);
                for (int k = 0; k < 3; ++k)
                    r[k] = 0.25 * (static_cast<double>(a[k]) + a[3 + k] + f0[k] + f1[k]);
            } else {
                double f[4][3];
                Face(p, w, i - 1, j - 1, f[0]);
                Face(p, w, i, j - 1, f[1]);
                Face(p, w, i - 1, j, f[2]);
                Face(p, w, i, j, f[3]);
                const float* v = p + 3 * (j * w + i);
                for (int k = 0; k < 3; ++k) {
                    const double around = static_cast<double>(v[k - 3]) + v[3 + k] + v[k - 3 * w] + v[k + 3 * w];
                    r[k] = (around + f[0][k] + f[1][k] + f[2][k] + f[3][k]) / 16.0 + 0.5 * v[k];
                }
            }
            float* out = q + 3 * (J * wq + I);
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<float>(r[k]);
        }
    }
}

// Refines the 4 x 4 net k times, each step over the central face and its
// ring of neighbours ((2^s + 3)^2 points after step s), and leaves the
// (2^k + 1)^2 corners of the central faces at the start of the vectors.
bool RefineGrid(const float* patch, int k, GridCache& g)
{
    const int wk = (1 << k) + 3;
    const int need = 2 * wk * wk;
    if (g.capacity < need) {
        g.Drop();
        const size_t bytes = 3 * sizeof(float) * static_cast<size_t>(need);
        g.vectors = CkptFrame([&] { return static_cast<float*>(StdAlloc(bytes)); },
                              []() -> float* { return nullptr; });
        if (!g.vectors)
            return false;
        g.capacity = need;
    }
    float* cur = g.vectors;
    float* next = g.vectors + 3 * wk * wk;
    memcpy(cur, patch, 48 * sizeof(float));
    int w = 4;
    for (int step = 0; step < k; ++step) {
        RefineStep(cur, w, next);
        w = 2 * w - 3;
        float* swap = cur;
        cur = next;
        next = swap;
    }
    const int side = (1 << k) + 1;
    for (int b = 0; b < side; ++b)
        memmove(g.vectors + 3 * b * side, cur + 3 * ((b + 1) * w + 1), 3 * sizeof(float) * side);
    return true;
}

} // namespace

const float* PSQuadPatchGrid(PSNet* net, PSQuad* quad, int compute)
{
    if (!Regular(quad))
        return nullptr;
    const int k = net->meta->curLevel - PSQuadLevelOf(quad);
    if (k < 1)
        return nullptr;
    GridCache& g = t_grid;
    if (g.steps == k && memcmp(g.key, quad->patch, sizeof(g.key)) == 0)
        return g.vectors;
    if (!compute)
        return nullptr;
    g.steps = 0;
    if (!RefineGrid(quad->patch, k, g))
        return nullptr;
    memcpy(g.key, quad->patch, sizeof(g.key));
    g.steps = k;
    return g.vectors;
}

// --- Points and normals -------------------------------------------------------------------------

void PSQuadPointAt(PSNet* net, PSQuad* quad, double s, double t, float* out)
{
    PSQuad* leaf = PSQuadDescend(net, quad, &s, &t);
    const int k = net->meta->curLevel - PSQuadLevelOf(leaf);
    if (Regular(leaf) && k > 0) {
        if (const float* grid = PSQuadPatchGrid(net, leaf, 1)) {
            const int c = 1 << k;
            const int a = static_cast<int>(floor(s * c)), b = static_cast<int>(floor(t * c));
            memcpy(out, grid + 3 * (a + (c + 1) * b), sizeof(float) * 3);
        } else {
            CubicPatchEval0F(CUBIC_BASIS_BSPLINE, reinterpret_cast<const FVector*>(leaf->patch), s, t, out);
        }
        return;
    }
    PSUBShownPos(net, leaf->corner[NearestCorner(s, t)], out);
}

void PSQuadPatchNormal(PSNet* net, PSQuad* quad, double s, double t, float* out)
{
    int k = net->meta->curLevel - PSQuadLevelOf(quad);
    if (k < 0)
        k = 0;
    const int c = 1 << k;
    const int a = static_cast<int>(floor(s * c)), b = static_cast<int>(floor(t * c));
    const float* grid = (a > 0 && a < c && b > 0 && b < c) ? PSQuadPatchGrid(net, quad, 1) : nullptr;
    if (grid) {
        const int p = a + (c + 1) * b;
        const int step[4] = {1, c + 1, -1, -(c + 1)};
        float e[4][3];
        for (int i = 0; i < 4; ++i)
            for (int m = 0; m < 3; ++m)
                e[i][m] = grid[3 * (p + step[i]) + m] - grid[3 * p + m];
        out[0] = out[1] = out[2] = 0.0f;
        for (int i = 0; i < 4; ++i) {
            const float* x = e[i];
            const float* y = e[(i + 1) & 3];
            out[0] += x[1] * y[2] - x[2] * y[1];
            out[1] += x[2] * y[0] - x[0] * y[2];
            out[2] += x[0] * y[1] - x[1] * y[0];
        }
    } else {
        const auto* patch = reinterpret_cast<const FVector*>(quad->patch);
        float du[3], dv[3];
        CubicPatchEval1uF(CUBIC_BASIS_BSPLINE, patch, s, t, du);
        CubicPatchEval1vF(CUBIC_BASIS_BSPLINE, patch, s, t, dv);
        out[0] = du[1] * dv[2] - du[2] * dv[1];
        out[1] = du[2] * dv[0] - du[0] * dv[2];
        out[2] = du[0] * dv[1] - du[1] * dv[0];
    }
    VNormalizeF(out);
}

void PSUBTablePoint(PSNet* net, PSQuad* quad, double v, double x, float* pos)
{
    PSQuadPointAt(net, quad, 1 - x, 1 - v, pos);
}

void PSUBTablePointNormal(PSNet* net, PSQuad* quad, double v, double x, float* pos, float* normal)
{
    double s = 1 - x, t = 1 - v;
    PSQuad* leaf = PSQuadDescend(net, quad, &s, &t);
    PSQuadPointAt(net, leaf, s, t, pos);
    if (Regular(leaf) && PSQuadLevelOf(leaf) < net->meta->curLevel)
        PSQuadPatchNormal(net, leaf, s, t, normal);
    else
        PSNodeNormal(net, leaf, NearestCorner(s, t), 1, normal);
}

// --- Table evaluation ---------------------------------------------------------------------------

namespace {

template <class Fn>
void ForTablePoints(PSNet* net, const PSLevelTable* table, MeshPolygon* polygon, const int32_t* list, int count,
                    Fn&& fn)
{
    PSPoly* poly = PSUBPolyOf(net, polygon);
    if (!poly)
        return;
    const PSTableParam* params = PSTableParams(table);
    for (int k = 0; k < count; ++k) {
        const PSTableParam& p = params[list ? list[k] : k];
        if (p.quad < 0 || p.quad >= poly->n)
            continue;
        fn(k, &poly->quads[p.quad], p.v, p.x);
    }
}

} // namespace

void PSUBTableEvalPos(PSNet* net, const PSLevelTable* table, PSPair* pair, MeshPolygon* polygon,
                      const int32_t* list, int count)
{
    ForTablePoints(net, table, polygon, list, count, [&](int k, PSQuad* quad, float v, float x) {
        PSUBTablePoint(net, quad, v, x, pair->a + 3 * k);
    });
}

void PSUBTableEvalPosNormal(PSNet* net, const PSLevelTable* table, PSPair* pair, MeshPolygon* polygon,
                            const int32_t* list, int count)
{
    ForTablePoints(net, table, polygon, list, count, [&](int k, PSQuad* quad, float v, float x) {
        PSUBTablePointNormal(net, quad, v, x, pair->a + 3 * k, pair->b + 3 * k);
    });
}

void PSUBTableEvalUV(PSNet* net, const PSLevelTable* table, float* out, MeshPolygon* polygon,
                     const int32_t* list, int count)
{
    ForTablePoints(net, table, polygon, list, count, [&](int k, PSQuad* quad, float v, float x) {
        float p[3];
        PSUBTablePoint(net, quad, v, x, p);
        out[2 * k] = p[0];
        out[2 * k + 1] = p[1];
    });
}

// --- Bounds and enumeration ---------------------------------------------------------------------

namespace {

void Grow(float* box, const float* p, bool* first)
{
    for (int k = 0; k < 3; ++k) {
        if (*first || p[k] < box[k])
            box[k] = p[k];
        if (*first || p[k] > box[3 + k])
            box[3 + k] = p[k];
    }
    *first = false;
}

void GrowCorners(PSNet* net, PSQuad* quad, float* box, bool* first)
{
    for (PSNode* node : quad->corner) {
        float p[3];
        PSUBShownPos(net, node, p);
        Grow(box, p, first);
    }
}

} // namespace

void PSQuadBound(PSNet* net, PSQuad* quad, float* box, bool* first)
{
    if (Regular(quad)) {
        if (const float* grid = PSQuadPatchGrid(net, quad, 0)) {
            const int side = (1 << (net->meta->curLevel - PSQuadLevelOf(quad))) + 1;
            for (int i = 0; i < side * side; ++i)
                Grow(box, grid + 3 * i, first);
            return;
        }
        FVector bezier[16];
        CubicPatchConvertF(CUBIC_BASIS_BEZIER, bezier, CUBIC_BASIS_BSPLINE,
                           reinterpret_cast<const FVector*>(quad->patch));
        for (const FVector& p : bezier)
            Grow(box, p, first);
        GrowCorners(net, quad, box, first);
        return;
    }
    if (quad->children && PSQuadLevelOf(quad) < net->meta->curLevel) {
        for (int c = 0; c < 4; ++c)
            PSQuadBound(net, &quad->children[c], box, first);
        return;
    }
    GrowCorners(net, quad, box, first);
}

namespace {

struct QuadWalk
{
    PSNet* net;
    PSQuadVisitFn visit;
    void* user;
    int limit;
};

int QuadEnumerate(QuadWalk& w, PSQuad* quad)
{
    PSNet* net = w.net;
    const int level = PSQuadLevelOf(quad);
    float normals[12];
    if (Regular(quad)) {
        if (const float* grid = PSQuadPatchGrid(net, quad, 1)) {
            const double at[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k)
                PSQuadPatchNormal(net, quad, at[k][0], at[k][1], normals + 3 * k);
            return w.visit(w.user, grid, normals, 1, level, w.limit);
        }
    }
    if (quad->children && level < w.limit) {
        for (int c = 0; c < 4; ++c)
            if (int r = QuadEnumerate(w, &quad->children[c]))
                return r;
        return 0;
    }
    float positions[12];
    for (int k = 0; k < 4; ++k) {
        PSUBShownPos(net, quad->corner[k], positions + 3 * k);
        PSNodeNormal(net, quad, k, 1, normals + 3 * k);
    }
    return w.visit(w.user, positions, normals, 0, level, w.limit);
}

} // namespace

extern "C" int PSUBEnumeratePolyQuads(Mesh* mesh, MeshPolygon* polygon, PSQuadVisitFn visit, uint32_t flags,
                                      void* user)
{
    if (!polygon || polygon->vertexCount < 3 || polygon->vertexCount > 255 || !visit)
        return 0;
    PSNet* net = CkptFrame([&] { return PSUBFindNet(mesh, polygon, nullptr); }, []() -> PSNet* { return nullptr; });
    PSPoly* poly = net ? PSUBPolyOf(net, polygon) : nullptr;
    if (!poly)
        return 0;
    QuadWalk w = {net, visit, user, (flags & PSUB_OPT_FINEST) ? net->meta->level : net->meta->curLevel};
    for (int i = 0; i < poly->n; ++i)
        if (int r = QuadEnumerate(w, &poly->quads[i]))
            return r;
    return 0;
}
