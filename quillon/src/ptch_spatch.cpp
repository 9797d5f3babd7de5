// ptch_spatch.cpp -- the spline patch type ("spatch", 'SPCH'): three- and
// four-sided polygons drawn as Coons patches whose sides follow the curves
// of the same mesh, blended with cubic Hermite weights.
//
// Sections: records; grids; side curves; evaluation; slots; vertex buffers;
// the type record.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/curvecubic.h>
#include <sollum/heap.h>

#include <quillon/pvmathspline.h>

#include "mesh_internal.h"
#include "poly_internal.h"
#include "ptch_internal.h"

namespace {

// --- Records ----------------------------------------------------------------------------------

struct SPCHGrid
{
    int32_t corners;
    int32_t nu, nv;
    int32_t pointCount;
    int32_t quadCount;
    int32_t outlineCount;
    int32_t pointRoom; // points the arrays hold
    int32_t quadRoom;
    int32_t* quads;
    int32_t* outline; // 2 (nu + nv) segments (start, end)
    int32_t* cornerIndex;
    float* cornerWeight;
    float* positions;
    float* normals;
    float* params; // u, v per point
};

// The two grids of one user (a mesh's callers on one thread, or one build).
struct SPCHGrids
{
    SPCHGrid* grid[2]; // three-sided, four-sided
};

struct SPCHMeta
{
    Mesh* mesh;
    MeshPPCache* points;
    MeshIC* ic;
    MeshGNCache* normals;
    int32_t level;
    int32_t valid;
};

PolyType s_spatch;

void GridFree(SPCHGrid* g)
{
    if (!g)
        return;
    const size_t p = static_cast<size_t>(g->pointRoom), q = static_cast<size_t>(g->quadRoom);
    if (g->quads)
        FreeHeap(g->quads, sizeof(int32_t) * 4 * q);
    if (g->outline)
        FreeHeap(g->outline, sizeof(int32_t) * 4 * (q + p));
    if (g->cornerIndex)
        FreeHeap(g->cornerIndex, sizeof(int32_t) * 4 * p);
    if (g->cornerWeight)
        FreeHeap(g->cornerWeight, sizeof(float) * 4 * p);
    if (g->positions)
        FreeHeap(g->positions, sizeof(float) * 3 * p);
    if (g->normals)
        FreeHeap(g->normals, sizeof(float) * 3 * p);
    if (g->params)
        FreeHeap(g->params, sizeof(float) * 2 * p);
    FreeHeap(g, sizeof(SPCHGrid));
}

void GridFreeArm(void* g)
{
    GridFree(static_cast<SPCHGrid*>(g));
}

void GridsFree(SPCHGrids* grids)
{
    for (auto& g : grids->grid) {
        GridFree(g);
        g = nullptr;
    }
}

// --- Grids ------------------------------------------------------------------------------------

// Fills every table of the grid for its counts.
void GridFill(SPCHGrid* g)
{
    const int nu = g->nu, nv = g->nv;
    g->pointCount = (nu + 1) * (nv + 1);
    g->quadCount = nu * nv;
    g->outlineCount = 4 * (nu + nv);
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const int k = i * (nv + 1) + j;
            const float u = static_cast<float>(i) / static_cast<float>(nu);
            const float v = static_cast<float>(j) / static_cast<float>(nv);
            g->params[2 * k] = u;
            g->params[2 * k + 1] = v;
            const float w[4] = {u * v, (1 - u) * v, (1 - u) * (1 - v), u * (1 - v)};
            for (int c = 0; c < 4; ++c) {
                g->cornerIndex[4 * k + c] = c % g->corners;
                g->cornerWeight[4 * k + c] = w[c];
            }
        }
    int q = 0;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            int32_t* a = g->quads + 4 * q++;
            a[0] = i * (nv + 1) + j;
            a[1] = (i + 1) * (nv + 1) + j;
            a[2] = (i + 1) * (nv + 1) + j + 1;
            a[3] = i * (nv + 1) + j + 1;
        }
    int32_t* o = g->outline;
    auto at = [&](int i, int j) { return i * (nv + 1) + j; };
    for (int i = 0; i < nu; ++i) {
        *o++ = at(i, 0);
        *o++ = at(i + 1, 0);
    }
    for (int j = 0; j < nv; ++j) {
        *o++ = at(nu, j);
        *o++ = at(nu, j + 1);
    }
    for (int i = nu; i >= 1; --i) {
        *o++ = at(i, nv);
        *o++ = at(i - 1, nv);
    }
    for (int j = nv; j >= 1; --j) {
        *o++ = at(0, j);
        *o++ = at(0, j - 1);
    }
}

// The grid of a patch size at the counts, made or grown as needed (it never
// shrinks); null when memory runs out.
SPCHGrid* GridGet(SPCHGrids* grids, int corners, int nu, int nv)
{
    SPCHGrid*& slot = grids->grid[corners == 3 ? 0 : 1];
    if (slot && slot->nu == nu && slot->nv == nv)
        return slot;
    const int64_t points = static_cast<int64_t>(nu + 1) * (nv + 1);
    const int64_t quads = static_cast<int64_t>(nu) * nv;
    if (slot && points <= slot->pointRoom && quads <= slot->quadRoom) {
        slot->nu = nu;
        slot->nv = nv;
        GridFill(slot);
        return slot;
    }
    GridFree(slot);
    slot = nullptr;
    return slot = CkptFrame(
               [&] {
                   auto* g = static_cast<SPCHGrid*>(StdAlloc(sizeof(SPCHGrid)));
                   CkptArm1(0, GridFreeArm, g);
                   g->corners = corners;
                   g->nu = nu;
                   g->nv = nv;
                   const size_t p = static_cast<size_t>(points), q = static_cast<size_t>(quads);
                   g->quads = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * 4 * q));
                   g->quadRoom = static_cast<int32_t>(q);
                   g->outline = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * 4 * (q + p)));
                   g->cornerIndex = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * 4 * p));
                   g->cornerWeight = static_cast<float*>(StdAlloc(sizeof(float) * 4 * p));
                   g->positions = static_cast<float*>(StdAlloc(sizeof(float) * 3 * p));
                   g->normals = static_cast<float*>(StdAlloc(sizeof(float) * 3 * p));
                   g->params = static_cast<float*>(StdAlloc(sizeof(float) * 2 * p));
                   g->pointRoom = static_cast<int32_t>(p);
                   GridFill(g);
                   return g;
               },
               []() -> SPCHGrid* { return nullptr; });
}

struct ThreadGrids
{
    SPCHGrids grids = {};
    ~ThreadGrids() { GridsFree(&grids); }
};

// The polygon operations' grids belong to the calling thread, so that
// workers can tessellate one mesh at once.
thread_local ThreadGrids t_grids;

// --- Side curves ------------------------------------------------------------------------------

struct CurveHit
{
    MeshPolygon* curve;
    int a, b;
};

int LastIndex(MeshPolygon* p, MeshVertex* v, int from, int to)
{
    int found = -1;
    for (int i = from; i <= to; ++i)
        if (p->vertexList[i] == v)
            found = i;
    return found;
}

bool Valid(int a, int b)
{
    return a >= 0 && b >= 0 && a != b;
}

CurveHit EdgeCurve(SPCHMeta* meta, MeshVertex* from, MeshVertex* to)
{
    int count = 0;
    MeshPolygon** list = meta->ic ? MeshICPolygonList(meta->ic, from, &count) : nullptr;
    for (int i = 0; i < count; ++i) {
        MeshPolygon* p = list[i];
        if (!(MeshPolygonTypeFlags(p) & POLYTYPE_CURVE))
            continue;
        const int n = p->vertexCount;
        const bool loop = (p->head.sysFlags & 3) == 3;
        if (!loop) {
            const int a = LastIndex(p, from, 0, n - 1), b = LastIndex(p, to, 0, n - 1);
            if (Valid(a, b))
                return {p, a, b};
            continue;
        }
        const int m = n - 1;
        if (m <= 2)
            continue;
        const int a = LastIndex(p, from, 2, m - 1), b = LastIndex(p, to, 2, m - 1);
        if (!Valid(a, b))
            continue;
        const int period = m - 2;
        int ra = -1, rb = -1;
        if (b > a) {
            if (b - a <= (a - b) + period) {
                ra = a;
                rb = b;
            } else if (a + period < m) {
                ra = a + period;
                rb = b;
            } else if (b - period >= 0) {
                ra = a;
                rb = b - period;
            }
        } else {
            if (a - b <= period - (a - b)) {
                ra = a;
                rb = b;
            } else if (b + period < m) {
                ra = a;
                rb = b + period;
            } else if (a - period >= 0) {
                ra = a - period;
                rb = b;
            }
        }
        if (Valid(ra, rb))
            return {p, ra, rb};
    }
    return {nullptr, -1, -1};
}

Spline* SideSpline(SPCHMeta* meta, MeshVertex* from, MeshVertex* to)
{
    const CurveHit hit = EdgeCurve(meta, from, to);
    if (hit.curve && Valid(hit.a, hit.b))
        if (Spline* s = SplinePartialEncode(meta->mesh, hit.curve, hit.a, hit.b)) {
            SplineReparmLen(s);
            return s;
        }
    double ends[2][3];
    MeshVertexPos(meta->mesh, from, ends[0]);
    MeshVertexPos(meta->mesh, to, ends[1]);
    return SplineEncodeV(ends, 2);
}

// --- Evaluation -------------------------------------------------------------------------------

struct SPCHEval
{
    Spline* s[4];
    int corners;
    float cu, cv;
    double hu[4], hv[4];
    double p20[3], p21[3], p00[3], p01[3];
};

void EvalFree(SPCHEval* e)
{
    for (Spline*& s : e->s) {
        if (s)
            SplineDestroy(s);
        s = nullptr;
    }
}

// Builds the side splines: S0 and S1 backwards, S2 and S3 forwards.
bool EvalInit(SPCHEval* e, SPCHMeta* meta, MeshPolygon* polygon)
{
    memset(e, 0, sizeof(*e));
    const int n = polygon->vertexCount;
    e->corners = n;
    for (int side = 0; side < n; ++side) {
        MeshVertex* a = polygon->vertexList[side];
        MeshVertex* b = polygon->vertexList[(side + 1) % n];
        e->s[side] = side < 2 ? SideSpline(meta, b, a) : SideSpline(meta, a, b);
        if (!e->s[side]) {
            EvalFree(e);
            return false;
        }
    }
    Hermite(0.0, e->hu);
    Hermite(0.0, e->hv);
    SplineEval0(e->s[2], 0.0, e->p20);
    SplineEval0(e->s[2], 1.0, e->p21);
    SplineEval0(e->s[0], 0.0, e->p00);
    SplineEval0(e->s[0], 1.0, e->p01);
    return true;
}

void Position(SPCHEval* e, float u, float v, float* out)
{
    if (u != e->cu || u != u) {
        Hermite(u, e->hu);
        e->cu = u;
    }
    if (v != e->cv || v != v) {
        Hermite(v, e->hv);
        e->cv = v;
    }
    double a[3], b[3], s1[3], g[3], r[3];
    SplineEval0(e->s[2], u, a);
    SplineEval0(e->s[0], u, b);
    SplineEval0(e->s[1], v, s1);
    for (int k = 0; k < 3; ++k)
        g[k] = s1[k] - (e->hv[1] * e->p00[k] + e->hv[0] * e->p20[k]);
    if (e->corners == 4) {
        double s3[3];
        SplineEval0(e->s[3], v, s3);
        for (int k = 0; k < 3; ++k) {
            const double d = s3[k] - (e->hv[1] * e->p01[k] + e->hv[0] * e->p21[k]);
            r[k] = e->hu[0] * g[k] + e->hu[1] * d;
        }
    } else {
        for (int k = 0; k < 3; ++k)
            r[k] = (1.0 - u) * g[k];
    }
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(r[k] + e->hv[0] * a[k] + e->hv[1] * b[k]);
}

void Normalize(float* a)
{
    const float l = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (l > 0.0f)
        for (int k = 0; k < 3; ++k)
            a[k] /= l;
}

void Cross(float* out, const float* a, const float* b)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normal(SPCHEval* e, const SPCHGrid* g, int k, float* out)
{
    const int nu = g->nu, nv = g->nv;
    const int i = k / (nv + 1), j = k % (nv + 1);
    out[0] = out[1] = out[2] = 0.0f;
    if (i > 0 && i < nu && j > 0 && j < nv) {
        const float* p = g->positions + 3 * k;
        const int around[4] = {(i + 1) * (nv + 1) + j, i * (nv + 1) + j + 1, (i - 1) * (nv + 1) + j,
                               i * (nv + 1) + j - 1};
        float d[4][3];
        bool zero[4];
        for (int t = 0; t < 4; ++t) {
            for (int c = 0; c < 3; ++c)
                d[t][c] = g->positions[3 * around[t] + c] - p[c];
            zero[t] = d[t][0] == 0.0f && d[t][1] == 0.0f && d[t][2] == 0.0f;
            Normalize(d[t]);
        }
        for (int t = 0; t < 4; ++t) {
            const int s = (t + 1) % 4;
            if (zero[t] || zero[s])
                continue;
            float c[3];
            Cross(c, d[t], d[s]);
            for (int q = 0; q < 3; ++q)
                out[q] += c[q];
        }
        Normalize(out);
        return;
    }
    const float u = static_cast<float>(i) / static_cast<float>(nu);
    const float v = static_cast<float>(j) / static_cast<float>(nv);
    double hu[4], hv[4], d2[3], d0[3], d1[3];
    Hermite(v, hv);
    Hermite(u, hu);
    SplineEval1(e->s[2], u, d2);
    SplineEval1(e->s[0], u, d0);
    SplineEval1(e->s[1], v, d1);
    float tu[3], tv[3];
    for (int c = 0; c < 3; ++c)
        tu[c] = static_cast<float>(hv[0] * d2[c] + hv[1] * d0[c]);
    if (e->corners == 4) {
        double d3[3];
        SplineEval1(e->s[3], v, d3);
        for (int c = 0; c < 3; ++c)
            tv[c] = static_cast<float>(hu[0] * d1[c] + hu[1] * d3[c]);
    } else {
        for (int c = 0; c < 3; ++c)
            tv[c] = static_cast<float>(d1[c]);
    }
    Cross(out, tu, tv);
    Normalize(out);
}

// --- Slots ------------------------------------------------------------------------------------

SPCHMeta* MetaOf(Mesh* mesh)
{
    return s_spatch.meta ? static_cast<SPCHMeta*>(MeshMetaValidate(s_spatch.meta, mesh)) : nullptr;
}

bool Patchable(const MeshPolygon* polygon)
{
    return polygon->vertexCount == 3 || polygon->vertexCount == 4;
}

// The meta and the thread's grid for the polygon, or null.
SPCHGrid* GridOf(Mesh* mesh, MeshPolygon* polygon, SPCHMeta** meta, SPCHGrids* grids)
{
    if (!Patchable(polygon))
        return nullptr;
    *meta = MetaOf(mesh);
    if (!*meta || !(*meta)->valid)
        return nullptr;
    return GridGet(grids, polygon->vertexCount, (*meta)->level, (*meta)->level);
}

void Empty(PolyTess* t)
{
    t->kind = 0;
    t->vertexCount = 0;
    t->elementCount = 0;
    t->weighted = 0;
}

void Count(MeshPolygon* polygon, Mesh* mesh, PolyTess* t)
{
    Empty(t);
    SPCHMeta* meta = nullptr;
    SPCHGrid* g = GridOf(mesh, polygon, &meta, &t_grids.grids);
    if (!g)
        return;
    t->kind = 4;
    t->vertexCount = g->pointCount;
    t->elementCount = g->quadCount;
}

// Evaluates the points (and normals) of the grid.
bool EvaluateGrid(SPCHMeta* meta, MeshPolygon* polygon, SPCHGrid* g, bool normals)
{
    SPCHEval e;
    if (!EvalInit(&e, meta, polygon))
        return false;
    for (int k = 0; k < g->pointCount; ++k)
        Position(&e, g->params[2 * k], g->params[2 * k + 1], g->positions + 3 * k);
    if (normals)
        for (int k = 0; k < g->pointCount; ++k)
            Normal(&e, g, k, g->normals + 3 * k);
    EvalFree(&e);
    return true;
}

void Tessellate(MeshPolygon* polygon, Mesh* mesh, PolyTess* t)
{
    Empty(t);
    SPCHMeta* meta = nullptr;
    SPCHGrid* g = GridOf(mesh, polygon, &meta, &t_grids.grids);
    const bool normals = (t->flags & 0x1) != 0;
    if (!g || !EvaluateGrid(meta, polygon, g, normals))
        return;
    t->kind = 4;
    t->vertexCount = g->pointCount;
    t->elementCount = g->quadCount;
    t->weighted = 4;
    t->elements = reinterpret_cast<uint32_t*>(g->quads);
    t->positions = g->positions;
    t->normals = normals ? g->normals : nullptr;
    t->sourceIndices = g->cornerIndex;
    t->sourceWeights = g->cornerWeight;
}

void Edge(MeshPolygon* polygon, Mesh* mesh, PolyEdgeGeom* geometry)
{
    geometry->pointCount = 0;
    const int n = polygon->vertexCount;
    if (!Patchable(polygon) || geometry->edge < 0 || geometry->edge >= n)
        return;
    SPCHMeta* meta = nullptr;
    SPCHGrid* g = GridOf(mesh, polygon, &meta, &t_grids.grids);
    if (!g)
        return;
    const int e = geometry->edge;
    const int count = (e & 1) ? g->nv + 1 : g->nu + 1;
    Spline* s = SideSpline(meta, polygon->vertexList[e], polygon->vertexList[(e + 1) % n]);
    if (!s)
        return;
    for (int i = 0; i < count; ++i) {
        double p[3];
        SplineEval0(s, static_cast<double>(i) / (count - 1), p);
        for (int k = 0; k < 3; ++k)
            g->positions[3 * i + k] = static_cast<float>(p[k]);
    }
    SplineDestroy(s);
    geometry->pointCount = count;
    geometry->points = g->positions;
}

void Bound(MeshPolygon* polygon, Mesh* mesh, void* points, float* box)
{
    SPCHMeta* meta = MetaOf(mesh);
    auto* cache = points ? static_cast<MeshPPCache*>(points) : (meta ? meta->points : nullptr);
    const int n = polygon->vertexCount;
    bool first = true;
    auto add = [&](MeshVertex* v) {
        float p[3];
        if (cache)
            MeshPPositionF(cache, v, p);
        else
            MeshVertexPosF(mesh, v, p);
        for (int k = 0; k < 3; ++k) {
            if (first || p[k] < box[k])
                box[k] = p[k];
            if (first || p[k] > box[3 + k])
                box[3 + k] = p[k];
        }
        first = false;
    };
    for (int s = 0; s < n; ++s) {
        MeshVertex* from = polygon->vertexList[s];
        const CurveHit hit =
            meta ? EdgeCurve(meta, from, polygon->vertexList[(s + 1) % n]) : CurveHit{nullptr, -1, -1};
        if (!hit.curve) {
            add(from);
            continue;
        }
        const int count = hit.curve->vertexCount;
        const int last = hit.b < hit.a ? hit.b + count : hit.b;
        for (int i = hit.a; i <= last; ++i)
            add(hit.curve->vertexList[i % count]);
    }
    if (first)
        memset(box, 0, sizeof(float) * 6);
}

int Usable(MeshPolygon* polygon)
{
    return Patchable(polygon) ? 1 : 0;
}

void MeshInit(Mesh*) {}

// --- Metadata ---------------------------------------------------------------------------------

void DestroyMeta(void* data)
{
    FreeHeap(data, sizeof(SPCHMeta));
}

void* CreateMeta(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* meta = static_cast<SPCHMeta*>(StdAlloc(sizeof(SPCHMeta)));
        meta->mesh = mesh;
        meta->level = SPCHGetLevel(mesh);
        return static_cast<void*>(meta);
    });
}

int ValidateMeta(void* data, Mesh* mesh, uint32_t)
{
    auto* meta = static_cast<SPCHMeta*>(data);
    meta->mesh = mesh;
    meta->ic = MeshICValidate(mesh);
    meta->points = MeshPPValidate(mesh);
    meta->normals = MeshGNValidate(mesh);
    const int level = SPCHGetLevel(mesh);
    meta->level = level < 1 ? 1 : (level > 4095 ? 4095 : level);
    meta->valid = 1;
    return 1;
}

const MeshMetaHandlers kHandlers = {CreateMeta, DestroyMeta, ValidateMeta, nullptr, 0};

// --- Vertex buffers ---------------------------------------------------------------------------

struct VBState
{
    SPCHMeta* meta;
    Mesh* mesh;
    PolyVBDesc* d;
    int32_t count;
    SPCHGrids grids; // the build's own, apart from other threads'
    bool points;
    bool normals;
};

void VBFree(void* state)
{
    auto* s = static_cast<VBState*>(state);
    GridsFree(&s->grids);
    FreeHeap(s, sizeof(VBState));
}

void* VBAlloc(Mesh* mesh, PolyVBDesc* d, int count)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* s = static_cast<VBState*>(StdAlloc(sizeof(VBState)));
        s->meta = MetaOf(mesh);
        s->mesh = mesh;
        s->d = d;
        s->count = count;
        for (int i = 0; i < count; ++i) {
            if (d[i].pass > POLYVB_WIRE)
                continue;
            const int kind = d[i].kind;
            s->points =
                s->points || kind == POLYVB_POSITIONS || kind == POLYVB_POLYNORMAL || kind == POLYVB_NORMALS;
            s->normals = s->normals || kind == POLYVB_NORMALS;
        }
        return static_cast<void*>(s);
    });
}

// The vertices and elements a descriptor receives: what the store writes.
void Sizes(const PolyVBDesc& d, const SPCHGrid* g, int* vertices, int* elements)
{
    *vertices = *elements = 0;
    if (d.pass > POLYVB_WIRE)
        return;
    const int points = d.pass == 0 ? g->pointCount : g->outlineCount;
    const int side = ((d.width % g->corners) + g->corners) % g->corners;
    switch (d.kind) {
    case POLYVB_TRIANGLES:
        if (d.pass == 0) {
            *vertices = points;
            *elements = 2 * g->quadCount;
        }
        break;
    case POLYVB_LINES:
        *vertices = points;
        *elements = g->outlineCount;
        break;
    case POLYVB_EDGE:
        *vertices = points;
        *elements = (side & 1) ? g->nv : g->nu;
        break;
    case POLYVB_VERTEX:
        *vertices = points;
        *elements = 1;
        break;
    case POLYVB_POLYNORMAL:
        if (d.pass == 0)
            *vertices = points;
        break;
    default:
        *vertices = points;
        break;
    }
}

SPCHGrid* VBGrid(VBState* s, MeshPolygon* polygon)
{
    if (!s->meta || !s->meta->valid || !Patchable(polygon))
        return nullptr;
    return GridGet(&s->grids, polygon->vertexCount, s->meta->level, s->meta->level);
}

void VBCount(void* state, MeshPolygon* polygon)
{
    auto* s = static_cast<VBState*>(state);
    SPCHGrid* g = VBGrid(s, polygon);
    if (!g)
        return;
    for (int i = 0; i < s->count; ++i) {
        int v, e;
        Sizes(s->d[i], g, &v, &e);
        s->d[i].vertexCount += v;
        s->d[i].elementCount += e;
    }
}

// The first outline entry of a side: sides 2, 3, 0, 1 run in that order.
int SideStart(const SPCHGrid* g, int side)
{
    switch (side) {
    case 2:
        return 0;
    case 3:
        return 2 * g->nu;
    case 0:
        return 2 * g->nu + 2 * g->nv;
    default:
        return 4 * g->nu + 2 * g->nv;
    }
}

void WriteIndices(PolyVBDesc& d, const SPCHGrid* g, int elements)
{
    auto* out = elements > 0 ? PolyVBGrab<uint32_t>(&d, elements) : nullptr;
    if (!out)
        return;
    const uint32_t base = static_cast<uint32_t>(d.vertexCount);
    auto entry = [&](int k) { return base + static_cast<uint32_t>(d.pass == 0 ? g->outline[k] : k); };
    uint32_t* w = out;
    const int side = ((d.width % g->corners) + g->corners) % g->corners;
    switch (d.kind) {
    case POLYVB_TRIANGLES:
        for (int q = 0; q < g->quadCount; ++q) {
            const int32_t* a = g->quads + 4 * q;
            const int tri[6] = {a[0], a[1], a[2], a[3], a[0], a[2]};
            for (int idx : tri)
                *w++ = base + static_cast<uint32_t>(idx);
        }
        break;
    case POLYVB_LINES:
        for (int k = 0; k < g->outlineCount; ++k) {
            *w++ = entry(k);
            *w++ = entry((k + 1) % g->outlineCount);
        }
        break;
    case POLYVB_EDGE:
        for (int k = 0; k < elements; ++k) {
            *w++ = entry(SideStart(g, side) + 2 * k);
            *w++ = entry(SideStart(g, side) + 2 * k + 1);
        }
        break;
    default:
        *w = entry(SideStart(g, side));
        break;
    }
    AVBDrop(d.buffer);
}

void WriteValues(PolyVBDesc& d, const SPCHGrid* g, MeshPolygon* polygon, int vertices)
{
    const int dim = PolyVBComponents(&d);
    auto* out = vertices > 0 ? PolyVBGrab<float>(&d, vertices) : nullptr;
    if (!out)
        return;
    memset(out, 0, sizeof(float) * static_cast<size_t>(dim) * static_cast<size_t>(vertices));
    auto pointOf = [&](int k) { return d.pass == 0 ? k : g->outline[k]; };
    switch (d.kind) {
    case POLYVB_POSITIONS:
    case POLYVB_NORMALS: {
        const float* from = d.kind == POLYVB_POSITIONS ? g->positions : g->normals;
        for (int k = 0; k < vertices; ++k)
            memcpy(out + 3 * k, from + 3 * pointOf(k), sizeof(float) * 3);
        break;
    }
    case POLYVB_POLYNORMAL:
        for (int q = 0; q < g->quadCount; ++q) {
            const int32_t* a = g->quads + 4 * q;
            float* at = out + 3 * a[2];
            if (at[0] != 0.0f || at[1] != 0.0f || at[2] != 0.0f)
                continue;
            const float* p2 = g->positions + 3 * a[2];
            float u[3], v[3];
            for (int c = 0; c < 3; ++c) {
                u[c] = g->positions[3 * a[0] + c] - p2[c];
                v[c] = g->positions[3 * a[1] + c] - p2[c];
            }
            Cross(at, u, v);
            Normalize(at);
        }
        break;
    case POLYVB_MAP:
    case POLYVB_VALUES: {
        const int n = polygon->vertexCount;
        const float* values[4] = {};
        bool missing = false;
        for (int i = 0; i < n; ++i) {
            values[i] = PolyVBValue(&d, polygon->vertexList[i], polygon);
            missing = missing || !values[i];
        }
        if (d.kind == POLYVB_MAP && (!d.map || (missing && !(VMapFlags(d.map) & VMAP_ZERO_MISSING))))
            break;
        for (int k = 0; k < vertices; ++k) {
            const int p = pointOf(k);
            for (int c = 0; c < 4; ++c)
                if (const float* v = values[g->cornerIndex[4 * p + c]])
                    for (int q = 0; q < dim && q < 32; ++q)
                        out[k * dim + q] += g->cornerWeight[4 * p + c] * v[q];
        }
        break;
    }
    default:
        break;
    }
    AVBDrop(d.buffer);
}

void VBStore(void* state, MeshPolygon* polygon, void*)
{
    auto* s = static_cast<VBState*>(state);
    SPCHGrid* g = VBGrid(s, polygon);
    if (!g)
        return;
    if (s->points && !EvaluateGrid(s->meta, polygon, g, s->normals))
        return;
    for (int i = 0; i < s->count; ++i) {
        PolyVBDesc& d = s->d[i];
        int vertices, elements;
        Sizes(d, g, &vertices, &elements);
        if (PolyVBCountsElements(d.kind))
            WriteIndices(d, g, elements);
        else if (d.kind < POLYVB_KINDS)
            WriteValues(d, g, polygon, vertices);
        d.vertexCount += vertices;
        d.elementCount += elements;
    }
}

} // namespace

// --- The type record --------------------------------------------------------------------------

PolyType* SPCHTypeRecord(void)
{
    return s_spatch.code ? &s_spatch : nullptr;
}

extern "C" PolyType* SPCHPolyType(void)
{
    PolyType type = {};
    type.code = POLY_SPATCH;
    type.name = "spatch";
    type.flags = POLYTYPE_SURFACE | POLYTYPE_CONTROL;
    type.bound = Bound;
    type.tessellate = Tessellate;
    type.count = Count;
    type.edge = Edge;
    type.usable = Usable;
    type.vbCreate = VBAlloc;
    type.vbDestroy = VBFree;
    type.vbCount = VBCount;
    type.vbGenerate = VBStore;
    type.meshInit = MeshInit;
    type.metaHandlers = &kHandlers;
    type.metaChangeMask = 0xe23;
    s_spatch = type;
    return &s_spatch;
}
