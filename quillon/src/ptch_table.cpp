// ptch_table.cpp -- level tables of subdivision polygons (the sample grid of
// an n-sided polygon at a level: parameters, quads, outline and corner
// weights), the scratch arrays that receive evaluated points, and the
// biquadratic patch of one corner quad with its position and normal.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mt.h>

#include "mesh_internal.h"
#include "ptch_internal.h"

namespace {

template <class T>
T* Array(size_t count)
{
    return static_cast<T*>(StdAlloc(sizeof(T) * (count ? count : 1)));
}

template <class T>
void FreeArray(T* array, size_t count)
{
    if (array)
        FreeHeap(array, sizeof(T) * (count ? count : 1));
}

void TableFreeArm(void* table)
{
    SUBDLevelTableFree(static_cast<SUBDLevelTable*>(table));
}

} // namespace

// --- Level tables ---------------------------------------------------------------------------

void SUBDLevelTableFree(SUBDLevelTable* t)
{
    if (!t)
        return;
    const size_t n = static_cast<size_t>(t->cornerCount);
    FreeArray(t->params, 3 * static_cast<size_t>(t->paramCount));
    FreeArray(t->quads, 4 * static_cast<size_t>(t->quadCount));
    FreeArray(t->corners, n * static_cast<size_t>(t->pointCount));
    FreeArray(t->outline, static_cast<size_t>(t->outlineCount));
    FreeArray(t->weights, n * static_cast<size_t>(t->pointCount));
    FreeHeap(t, sizeof(SUBDLevelTable));
}

SUBDLevelTable* SUBDLevelTableCreate(int n, int level)
{
    return CkptInner<SUBDLevelTable*>(nullptr, [&] {
        const int L = level;
        auto* t = static_cast<SUBDLevelTable*>(StdAlloc(sizeof(SUBDLevelTable)));
        CkptArm1(0, TableFreeArm, t);
        t->cornerCount = n;
        t->level = L;
        t->pointCount = n * L * (L + 1) + 1;
        t->quadCount = n * L * L;
        t->weightsPerPoint = n;
        t->outlineCount = 2 * n * L;
        t->paramCount = n * (L + 1) * (L + 1);
        const size_t points = static_cast<size_t>(t->pointCount);
        t->params = Array<float>(3 * static_cast<size_t>(t->paramCount));
        t->quads = Array<int32_t>(4 * static_cast<size_t>(t->quadCount));
        t->corners = Array<int32_t>(static_cast<size_t>(n) * points);
        t->outline = Array<int32_t>(static_cast<size_t>(t->outlineCount));
        t->weights = Array<float>(static_cast<size_t>(n) * points);
        for (size_t p = 0; p < points; ++p)
            for (int k = 0; k < n; ++k)
                t->corners[p * static_cast<size_t>(n) + static_cast<size_t>(k)] = k;
        auto number = [&](int c, int i, int j) -> int {
            if (i == 0) {
                if (j == 0)
                    return 0;
                c = (c + n - 1) % n;
                i = j;
                j = 0;
            }
            return 1 + c * L * (L + 1) + (i - 1) * (L + 1) + j;
        };
        const float fn = static_cast<float>(n);
        int quad = 0;
        for (int c = 0; c < n; ++c) {
            for (int i = 0; i <= L; ++i)
                for (int j = 0; j <= L; ++j) {
                    if (i == 0 && (j != 0 || c != 0))
                        continue;
                    const int p = number(c, i, j);
                    const float u = static_cast<float>(i) / static_cast<float>(L);
                    const float v = static_cast<float>(j) / static_cast<float>(L);
                    t->params[3 * p] = u;
                    t->params[3 * p + 1] = v;
                    t->params[3 * p + 2] = static_cast<float>(c);
                    float* w = t->weights + static_cast<size_t>(p) * static_cast<size_t>(n);
                    for (int k = 0; k < n; ++k) {
                        const float h = k == c ? 1.0f : 0.0f;
                        const float f = (k == c || k == (c + n - 1) % n) ? 0.5f : 0.0f;
                        const float g = (k == c || k == (c + 1) % n) ? 0.5f : 0.0f;
                        w[k] = (1.0f - v) * ((1.0f - u) / fn + g * u) + ((1.0f - u) * f + h * u) * v;
                    }
                }
            for (int i = 0; i < L; ++i)
                for (int j = 0; j < L; ++j) {
                    int32_t* q = t->quads + 4 * quad++;
                    q[0] = number(c, i, j);
                    q[1] = number(c, i, j + 1);
                    q[2] = number(c, i + 1, j + 1);
                    q[3] = number(c, i + 1, j);
                }
            const int total = t->outlineCount;
            const int start = ((2 * c * L - L) % total + total) % total;
            for (int k = 0; k < L; ++k) {
                t->outline[(start + k) % total] = number(c, k, L);
                t->outline[(start + L + k) % total] = number(c, L, L - k);
            }
        }
        return t;
    });
}

SUBDLevelTable* SUBDSharedTable(SUBDMeta* meta, int n)
{
    if (!meta || n < 3 || n >= SUBD_TABLES)
        return nullptr;
    MTSemaphoreWait(meta->semaphore);
    SUBDLevelTable* table = meta->tables[n];
    if (!table) {
        table = CkptFrame([&] { return SUBDLevelTableCreate(n, meta->tableLevel); },
                          []() -> SUBDLevelTable* { return nullptr; });
        meta->tables[n] = table;
    }
    MTSemaphoreSignal(meta->semaphore);
    return table;
}

// --- Scratch --------------------------------------------------------------------------------

void SUBDScratchFree(SUBDScratch* s)
{
    if (s->positions)
        FreeHeap(s->positions, sizeof(float) * 3 * static_cast<size_t>(s->capacity));
    if (s->normals)
        FreeHeap(s->normals, sizeof(float) * 3 * static_cast<size_t>(s->capacity));
    s->positions = s->normals = nullptr;
    s->capacity = 0;
}

void SUBDScratchReserve(SUBDScratch* s, int points)
{
    if (points <= s->capacity)
        return;
    SUBDScratchFree(s);
    const size_t size = sizeof(float) * 3 * static_cast<size_t>(points);
    CkptInnerVoid([&] {
        auto* positions = static_cast<float*>(StdAlloc(size));
        CkptArm2PS(0, StdFreeArm, positions, size);
        auto* normals = static_cast<float*>(StdAlloc(size));
        s->positions = positions;
        s->normals = normals;
        s->capacity = points;
    });
}

namespace {

struct ThreadScratch
{
    SUBDScratch s = {};
    ~ThreadScratch() { SUBDScratchFree(&s); }
};

thread_local ThreadScratch t_scratch;

} // namespace

SUBDScratch* SUBDThreadScratch(int points)
{
    SUBDScratchReserve(&t_scratch.s, points);
    return &t_scratch.s;
}

// --- Patches --------------------------------------------------------------------------------

namespace {

void Copy3(float* a, const float* b)
{
    a[0] = b[0];
    a[1] = b[1];
    a[2] = b[2];
}

void Sub3(float* out, const float* a, const float* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void Cross(float* out, const float* a, const float* b)
{
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

float Length(const float* a)
{
    return sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

void Normalize(float* a)
{
    const float l = Length(a);
    if (l > 0.0f)
        for (int k = 0; k < 3; ++k)
            a[k] /= l;
}

bool IsZero(const float* a)
{
    return a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f;
}

// Quadratic de Casteljau from p0 (t 0) over pm to p1 (t 1); exact ends.
void Quad(const float* p0, const float* pm, const float* p1, float t, float* out)
{
    if (t == 0.0f) {
        Copy3(out, p0);
        return;
    }
    if (t == 1.0f) {
        Copy3(out, p1);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        const float a = p0[k] + (pm[k] - p0[k]) * t;
        const float b = pm[k] + (p1[k] - pm[k]) * t;
        out[k] = a + (b - a) * t;
    }
}

void Rows(SUBDPatch* p, float u)
{
    if (u == p->u)
        return;
    for (int r = 0; r < 3; ++r) {
        const int b = 2 - r;
        Quad(p->net[0][b], p->net[1][b], p->net[2][b], u, p->row[r]);
    }
    p->u = u;
}

void Columns(SUBDPatch* p, float v)
{
    if (v == p->v)
        return;
    for (int c = 0; c < 3; ++c) {
        const int a = 2 - c;
        Quad(p->net[a][0], p->net[a][1], p->net[a][2], v, p->column[c]);
    }
    p->v = v;
}

const float* ControlAt(const SUBDEdge* e, const SUBDVertex* r)
{
    return e->start == r ? e->startControl : e->endControl;
}

// Blends unit n with unit nk by factor; ref receives the reference size.
void Blend(float* out, const float* n, const float* nk, float factor, float* ref)
{
    double a[3], b[3];
    double la = 0, lb = 0;
    for (int k = 0; k < 3; ++k) {
        a[k] = n[k];
        b[k] = nk[k];
        la += a[k] * a[k];
        lb += b[k] * b[k];
    }
    la = sqrt(la);
    lb = sqrt(lb);
    double o[3], lo = 0;
    for (int k = 0; k < 3; ++k) {
        const double ua = la > 0 ? a[k] / la : 0.0;
        const double ub = lb > 0 ? b[k] / lb : 0.0;
        o[k] = ua + (ub - ua) * factor;
        lo += o[k] * o[k];
    }
    lo = sqrt(lo);
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(lo > 0 ? o[k] / lo : 0.0);
    *ref = static_cast<float>(la + factor * (lb - la));
}

void Fallback(SUBDPatch* p, const float* position, float* normal, float u, float v)
{
    const float h = p->step;
    const float su = u > 0.5f ? -1.0f : 1.0f, sv = v > 0.5f ? -1.0f : 1.0f;
    auto clamp = [](float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };
    float p1[3], p2[3], d1[3], d2[3];
    SUBDPatchPosition(p, p1, clamp(u + su * h), clamp(v + sv * h / 2.0f));
    SUBDPatchPosition(p, p2, clamp(u + su * h / 2.0f), clamp(v + sv * h));
    Sub3(d1, p1, position);
    Sub3(d2, p2, position);
    Cross(normal, d1, d2);
    if (su == sv)
        for (int k = 0; k < 3; ++k)
            normal[k] = -normal[k];
    Normalize(normal);
}

} // namespace

void SUBDQuadSpan(const float* p1, const float* pm, const float* p0, float t, float* position,
                  float* derivative)
{
    if (t == 0.0f) {
        Copy3(position, p0);
        Sub3(derivative, p0, pm);
        if (IsZero(derivative))
            Sub3(derivative, p0, p1);
        return;
    }
    if (t == 1.0f) {
        Copy3(position, p1);
        Sub3(derivative, pm, p1);
        if (IsZero(derivative))
            Sub3(derivative, p0, p1);
        return;
    }
    float a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = p0[k] + (pm[k] - p0[k]) * t;
        b[k] = pm[k] + (p1[k] - pm[k]) * t;
        position[k] = a[k] + (b[k] - a[k]) * t;
    }
    Sub3(derivative, a, b);
}

void SUBDPatchSetup(SUBDLayer* layer, MeshPolygon* polygon, SUBDPatch* p, int c, int creases, int level)
{
    memset(p, 0, sizeof(*p));
    p->u = p->v = -1.0f;
    p->step = 0.8f / static_cast<float>(level < 1 ? 1 : level);
    SUBDPoly* rec = SUBDPolyOf(layer, polygon);
    if (!rec)
        return;
    const int n = rec->count;
    const SUBDCorner& corner = rec->corners[c];
    const SUBDCorner& next = rec->corners[(c + 1) % n];
    const SUBDEdge* prevEdge = rec->corners[(c + n - 1) % n].edge;
    const SUBDEdge* nextEdge = corner.edge;
    const SUBDVertex* r = corner.record;
    Copy3(p->net[2][2], r->limit);
    Copy3(p->net[1][2], ControlAt(prevEdge, r));
    Copy3(p->net[0][2], prevEdge->midpoint);
    Copy3(p->net[2][1], ControlAt(nextEdge, r));
    Copy3(p->net[1][1], corner.inner);
    Copy3(p->net[0][1], corner.midpoint);
    Copy3(p->net[2][0], nextEdge->midpoint);
    Copy3(p->net[1][0], next.midpoint);
    Copy3(p->net[0][0], rec->centre);
    if (!creases)
        return;
    if (r->sharpness > 0.75f) {
        p->crease = (r->sharpness - 0.75f) * 4.0f;
        p->crease2 = p->crease * p->crease;
        MeshVertex* before = polygon->vertexList[(c + n - 1) % n];
        MeshVertex* after = polygon->vertexList[(c + 1) % n];
        const bool b = r->crease[0] == before || r->crease[1] == before;
        const bool a = r->crease[0] == after || r->crease[1] == after;
        p->creaseType = a && b ? 1 : (b ? 2 : (a ? 3 : 0));
    } else if (SUBDUses(r) == 1) {
        p->crease = p->crease2 = 1.0f;
        p->creaseType = 1;
    }
    float d1[3], d2[3];
    Sub3(d1, p->net[2][2], p->net[0][0]);
    Sub3(d2, p->net[0][2], p->net[2][0]);
    const float a = d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2];
    const float b = d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2];
    p->tolerance = (a > b ? a : b) / 100.0f;
}

void SUBDPatchPosition(SUBDPatch* p, float* position, float u, float v)
{
    Rows(p, u);
    Quad(p->row[2], p->row[1], p->row[0], v, position);
}

void SUBDPatchEval(SUBDPatch* p, float* position, float* normal, float u, float v)
{
    Rows(p, u);
    float ref = 0.0f;
    if (u == 1.0f && v == 1.0f) {
        const float* corner = p->net[2][2];
        Copy3(position, corner);
        float a[3], b[3], n0[3];
        Sub3(a, p->net[2][1], corner);
        Sub3(b, p->net[1][2], corner);
        Cross(n0, a, b);
        if (p->creaseType == 0) {
            Copy3(normal, n0);
            Normalize(normal);
            ref = Length(n0);
        } else {
            float nk[3], factor = p->crease2;
            if (p->creaseType == 1) {
                Sub3(a, p->net[1][0], corner);
                Sub3(b, p->net[0][0], corner);
                factor = p->crease;
            } else if (p->creaseType == 2) {
                Sub3(a, p->net[2][0], corner);
                Sub3(b, p->net[1][2], corner);
            } else {
                Sub3(a, p->net[2][1], corner);
                Sub3(b, p->net[0][2], corner);
            }
            Cross(nk, a, b);
            Blend(normal, n0, nk, factor, &ref);
        }
    } else {
        Columns(p, v);
        float a[3], b[3], pos[3], n[3];
        SUBDQuadSpan(p->row[0], p->row[1], p->row[2], v, position, a);
        SUBDQuadSpan(p->column[0], p->column[1], p->column[2], u, pos, b);
        Cross(n, a, b);
        float nk[3];
        bool withK = false;
        if (v == 1.0f && (p->creaseType == 1 || p->creaseType == 2)) {
            float d[3];
            Sub3(d, p->row[2], p->row[0]);
            Cross(nk, d, b);
            withK = true;
        } else if (u == 1.0f && (p->creaseType == 1 || p->creaseType == 3)) {
            float d[3];
            Sub3(d, p->column[2], p->column[0]);
            Cross(nk, a, d);
            withK = true;
        }
        if (withK) {
            Blend(normal, n, nk, p->crease2, &ref);
        } else {
            Copy3(normal, n);
            Normalize(normal);
            ref = Length(n);
        }
    }
    if (p->creaseType != 0 && ref < p->tolerance)
        Fallback(p, position, normal, u, v);
}

void SUBDGridEval(SUBDLayer* layer, MeshPolygon* polygon, SUBDLevelTable* table, const int32_t* list,
                  int count, float* positions, float* normals)
{
    SUBDPatch patch;
    int current = -1;
    for (int k = 0; k < count; ++k) {
        const int point = list ? list[k] : k;
        const float* param = table->params + 3 * point;
        const int corner = static_cast<int>(param[2]);
        if (corner != current) {
            SUBDPatchSetup(layer, polygon, &patch, corner, normals != nullptr, table->level);
            current = corner;
        }
        if (normals)
            SUBDPatchEval(&patch, positions + 3 * k, normals + 3 * k, param[0], param[1]);
        else
            SUBDPatchPosition(&patch, positions + 3 * k, param[0], param[1]);
    }
}
