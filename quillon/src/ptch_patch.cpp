// ptch_patch.cpp -- the legacy patch type ("patch", 'PTCH'): three- and
// four-sided polygons drawn as cubic Bezier patches (bicubic for quads,
// cubic triangular for triangles) whose edge handles come from the
// neighbouring vertices, tuned per vertex by the 'SUBV' weights. The record
// is built but not registered (the registry answers 'PTCH' with the
// subdivision type); its two queries report that the old evaluator is gone.
//
// Sections: records; tables; construction; slots; the type record and
// queries.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "mesh_internal.h"
#include "poly_internal.h"
#include "ptch_internal.h"

// --- Records ----------------------------------------------------------------------------------

struct PTCHPoly;

struct PTCHEdge
{
    PTCHEdge* next;
    PTCHVertex* other;
    PTCHPoly* polygon[2];
    float handle[3];
    float smooth[3];
};

struct PTCHVertex
{
    PTCHEdge* edges;
    float position[3];
    float weight;
    float d;
};

struct PTCHPoly
{
    PTCHVertex* corner[4];
    PTCHEdge* out[4]; // corner i to i + 1
    PTCHEdge* in[4];  // corner i + 1 to i
    float interior[4][3];
    int32_t count;
};

namespace {

constexpr uint32_t kVerx = ZT_ID4('V', 'E', 'R', 'X');
constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');

PolyType s_patch;

template <class T>
void FreeArray(T*& a, int64_t count)
{
    if (a)
        FreeHeap(a, sizeof(T) * static_cast<size_t>(count));
    a = nullptr;
}

void FreeTables(PTCHMeta* m)
{
    const int64_t q = m->quadCount;
    FreeArray(m->triangles, 3 * q);
    FreeArray(m->quads, 4 * q);
    FreeArray(m->weightIndices, 4 * static_cast<int64_t>(m->quadPoints));
    FreeArray(m->triParams, 3 * static_cast<int64_t>(m->triPoints));
    FreeArray(m->quadWeights, 4 * static_cast<int64_t>(m->quadPoints));
    FreeArray(m->positions, 3 * static_cast<int64_t>(m->quadPoints));
    FreeArray(m->normals, 3 * static_cast<int64_t>(m->quadPoints));
    m->level = m->quadCount = m->triPoints = m->quadPoints = 0;
}

void VertexFree(void* value, void* user)
{
    auto* v = static_cast<PTCHVertex*>(value);
    auto* meta = static_cast<PTCHMeta*>(user);
    while (PTCHEdge* e = v->edges) {
        v->edges = e->next;
        BZFree(meta->edgeZone, e);
    }
}

// --- Tables -----------------------------------------------------------------------------------

// The triangle patch of level a: rows of a + 1 - r points.
void TriTable(PTCHMeta* m, int a)
{
    int t = 0, p = 0;
    auto rowStart = [&](int r) { return r * (a + 1) - r * (r - 1) / 2; };
    for (int r = 0; r <= a; ++r)
        for (int k = 0; k <= a - r; ++k, ++p) {
            const float s = static_cast<float>(k) / static_cast<float>(a);
            const float u = static_cast<float>(r) / static_cast<float>(a);
            m->triParams[3 * p] = s;
            m->triParams[3 * p + 1] = 1.0f - s - u;
            m->triParams[3 * p + 2] = u;
        }
    for (int r = 0; r < a; ++r) {
        const int here = rowStart(r), up = rowStart(r + 1);
        for (int k = 0; k < a - r; ++k) {
            int32_t* tri = m->triangles + 3 * t++;
            tri[0] = here + k;
            tri[1] = here + k + 1;
            tri[2] = up + k;
            if (k < a - r - 1) {
                tri = m->triangles + 3 * t++;
                tri[0] = here + k + 1;
                tri[1] = up + k + 1;
                tri[2] = up + k;
            }
        }
    }
}

void QuadTable(PTCHMeta* m, int a)
{
    int q = 0;
    for (int i = 0; i < a; ++i)
        for (int j = 0; j < a; ++j) {
            const int k = i * (a + 1) + j;
            int32_t* quad = m->quads + 4 * q++;
            quad[0] = k;
            quad[1] = k + a + 1;
            quad[2] = k + a + 2;
            quad[3] = k + 1;
        }
    for (int i = 0; i <= a; ++i)
        for (int j = 0; j <= a; ++j) {
            const float s = static_cast<float>(i) / static_cast<float>(a);
            const float t = static_cast<float>(j) / static_cast<float>(a);
            float* w = m->quadWeights + 4 * (i * (a + 1) + j);
            w[0] = (1 - s) * (1 - t);
            w[1] = (1 - t) * s;
            w[2] = s * t;
            w[3] = t * (1 - s);
        }
}

} // namespace

void PTCHMetaSetLevel(PTCHMeta* m, int level)
{
    const int a = level < 1 ? 1 : (level > 4095 ? 4095 : level);
    if (a == m->level)
        return;
    PTCHMeta fresh = {};
    fresh.level = a;
    fresh.quadCount = a * a;
    fresh.triPoints = (a + 1) * (a + 2) / 2;
    fresh.quadPoints = (a + 1) * (a + 1);
    const size_t q = static_cast<size_t>(fresh.quadCount), pq = static_cast<size_t>(fresh.quadPoints);
    CkptInnerVoid([&] {
        CkptArm1(
            0, [](void* p) { FreeTables(static_cast<PTCHMeta*>(p)); }, &fresh);
        fresh.triangles = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * 3 * q));
        fresh.quads = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * 4 * q));
        fresh.weightIndices = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * 4 * pq));
        fresh.triParams =
            static_cast<float*>(StdAlloc(sizeof(float) * 3 * static_cast<size_t>(fresh.triPoints)));
        fresh.quadWeights = static_cast<float*>(StdAlloc(sizeof(float) * 4 * pq));
        fresh.positions = static_cast<float*>(StdAlloc(sizeof(float) * 3 * pq));
        fresh.normals = static_cast<float*>(StdAlloc(sizeof(float) * 3 * pq));
    });
    FreeTables(m);
    m->level = fresh.level;
    m->quadCount = fresh.quadCount;
    m->triPoints = fresh.triPoints;
    m->quadPoints = fresh.quadPoints;
    m->triangles = fresh.triangles;
    m->quads = fresh.quads;
    m->weightIndices = fresh.weightIndices;
    m->triParams = fresh.triParams;
    m->quadWeights = fresh.quadWeights;
    m->positions = fresh.positions;
    m->normals = fresh.normals;
    TriTable(m, a);
    QuadTable(m, a);
}

float PTCHHandleScale(float w)
{
    const float d = ((-3.0f - w) * w + 4.0f) / 12.0f;
    return d < 1e-5f ? 1e-5f : (d > 0.5f ? 0.5f : d);
}

namespace {

// --- Construction -----------------------------------------------------------------------------

PTCHVertex* VertexOf(PTCHMeta* m, MeshVertex* v)
{
    return MeshSlotGet<PTCHVertex>(m->vertices, &v->head);
}

PTCHPoly* PolyOf(PTCHMeta* m, MeshPolygon* p)
{
    if (!MeshElementRegistered(&p->head) || !XtraTest(m->polygons, &p->head))
        return nullptr;
    auto* rec = static_cast<PTCHPoly*>(XtraFastGet(m->polygons, &p->head));
    return rec && rec->count == p->vertexCount ? rec : nullptr;
}

// The edge record on from toward to, made when missing, with the polygon.
PTCHEdge* EdgeOn(PTCHMeta* m, PTCHVertex* from, PTCHVertex* to, PTCHPoly* polygon)
{
    PTCHEdge* e = from->edges;
    while (e && e->other != to)
        e = e->next;
    if (!e) {
        e = static_cast<PTCHEdge*>(BZAlloc(m->edgeZone));
        memset(e, 0, sizeof(*e));
        e->other = to;
        e->next = from->edges;
        from->edges = e;
        e->polygon[0] = polygon;
        return e;
    }
    if (e->polygon[0] && !e->polygon[1])
        e->polygon[1] = polygon;
    else
        e->polygon[0] = e->polygon[1] = nullptr;
    return e;
}

bool IsPatch(const MeshPolygon* p)
{
    return p->type && p->type->code == POLY_PATCH && (p->vertexCount == 3 || p->vertexCount == 4);
}

void BuildTopology(PTCHMeta* m, Mesh* mesh)
{
    XtraClear(m->vertices);
    BZClear(m->edgeZone);
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
        if (!p->type) {
            DBfail(PTCH_SOURCE, __LINE__, "Patch Poly Problem", "Null Type!");
            return;
        }
        if (!IsPatch(p)) {
            if (MeshElementRegistered(&p->head) && XtraTest(m->polygons, &p->head))
                XtraSet(m->polygons, &p->head, nullptr);
            return;
        }
        auto* rec = MeshSlotGet<PTCHPoly>(m->polygons, &p->head);
        if (!rec)
            return;
        const int n = p->vertexCount;
        rec->count = n;
        for (int i = 0; i < n; ++i)
            rec->corner[i] = VertexOf(m, p->vertexList[i]);
        for (int i = 0; i < n; ++i) {
            PTCHVertex* a = rec->corner[i];
            PTCHVertex* b = rec->corner[(i + 1) % n];
            rec->out[i] = EdgeOn(m, a, b, rec);
            rec->in[i] = EdgeOn(m, b, a, rec);
        }
    });
}

// The handle at corner x of the record toward corner y.
const float* Handle(PTCHPoly* rec, int x, int y, bool smooth)
{
    const int n = rec->count;
    x = ((x % n) + n) % n;
    y = ((y % n) + n) % n;
    const PTCHEdge* e = y == (x + 1) % n ? rec->out[x] : rec->in[y];
    return smooth ? e->smooth : e->handle;
}

void Interior(PTCHPoly* rec)
{
    const int n = rec->count;
    auto d = [&](int i) { return rec->corner[((i % n) + n) % n]->d; };
    if (n == 3) {
        float sum[3] = {0, 0, 0}, w = 0;
        for (int k = 0; k < 3; ++k) {
            const float f = 1.0f - rec->corner[k]->d;
            for (int c = 0; c < 3; ++c)
                sum[c] += rec->corner[k]->position[c] * f;
            w += f;
        }
        for (int c = 0; c < 3; ++c)
            rec->interior[0][c] = w != 0.0f ? sum[c] / w : 0.0f;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        const float mm = (d(i - 1) + 1.0f - d(i)) * d(i);
        const float l = d(i) * (1.0f - d(i) + d(i + 1));
        const float* a = Handle(rec, i, i + 1, false);
        const float* b = Handle(rec, i - 1, i + 2, false);
        const float* c = Handle(rec, i, i - 1, false);
        const float* e = Handle(rec, i + 1, i + 2, false);
        for (int k = 0; k < 3; ++k)
            rec->interior[i][k] = ((a[k] + (b[k] - a[k]) * mm) + (c[k] + (e[k] - c[k]) * l)) / 2.0f;
    }
}

// The point of a polygon next to the handle of corner x toward corner y.
void NextToHandle(PTCHPoly* rec, PTCHVertex* x, PTCHVertex* y, float* out)
{
    int ix = 0;
    while (ix < rec->count && rec->corner[ix] != x)
        ++ix;
    if (rec->count == 4) {
        memcpy(out, rec->interior[ix % 4], sizeof(float) * 3);
        return;
    }
    int iz = 0;
    while (iz < 3 && (rec->corner[iz] == x || rec->corner[iz] == y))
        ++iz;
    const float g = (1.0f - x->d) / 2.0f;
    const float* other = Handle(rec, ix, iz % 3, false);
    for (int k = 0; k < 3; ++k)
        out[k] = rec->interior[0][k] * g + other[k] * (1.0f - g);
}

void Shape(PTCHMeta* m, Mesh* mesh)
{
    m->weights = VMapByIndex(mesh, VMAP_SUBDIV, 0);
    MeshPPCache* points = MeshPPValidate(mesh);
    auto vertices = [&](auto&& fn) {
        MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
            if (XtraTest(m->vertices, &v->head))
                fn(v, static_cast<PTCHVertex*>(XtraFastGet(m->vertices, &v->head)));
        });
    };
    auto patches = [&](auto&& fn) {
        MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
            if (PTCHPoly* rec = IsPatch(p) ? PolyOf(m, p) : nullptr)
                fn(rec);
        });
    };
    vertices([&](MeshVertex* v, PTCHVertex* r) {
        if (points)
            MeshPPositionF(points, v, r->position);
        else
            MeshVertexPosF(mesh, v, r->position);
        const float* w = m->weights ? VMapGet(m->weights, v) : nullptr;
        r->weight = w && w[0] == w[0] ? (w[0] < -1 ? -1 : (w[0] > 1 ? 1 : w[0])) : 0.0f;
        r->d = PTCHHandleScale(r->weight);
    });
    vertices([&](MeshVertex*, PTCHVertex* r) {
        for (PTCHEdge* e = r->edges; e; e = e->next)
            for (int k = 0; k < 3; ++k)
                e->handle[k] = r->position[k] + (e->other->position[k] - r->position[k]) * r->d;
    });
    patches([&](PTCHPoly* rec) { Interior(rec); });
    vertices([&](MeshVertex*, PTCHVertex* r) {
        for (PTCHEdge* e = r->edges; e; e = e->next) {
            if (!e->polygon[0] || !e->polygon[1]) {
                memcpy(e->smooth, e->handle, sizeof(float) * 3);
                continue;
            }
            float a[3], b[3];
            NextToHandle(e->polygon[0], r, e->other, a);
            NextToHandle(e->polygon[1], r, e->other, b);
            for (int k = 0; k < 3; ++k)
                e->smooth[k] = (a[k] + b[k]) / 2.0f;
        }
    });
    vertices([&](MeshVertex*, PTCHVertex* r) {
        float inner[3] = {0, 0, 0}, border[3] = {0, 0, 0};
        int ni = 0, nb = 0;
        for (PTCHEdge* e = r->edges; e; e = e->next) {
            const bool boundary = !e->polygon[0] || !e->polygon[1];
            float* sum = boundary ? border : inner;
            for (int k = 0; k < 3; ++k)
                sum[k] += e->smooth[k];
            (boundary ? nb : ni)++;
        }
        if (nb >= 2)
            for (int k = 0; k < 3; ++k)
                r->position[k] = border[k] / static_cast<float>(nb);
        else if (ni > 0)
            for (int k = 0; k < 3; ++k)
                r->position[k] = inner[k] / static_cast<float>(ni);
    });
}

// --- Metadata ---------------------------------------------------------------------------------

void DestroyMeta(void* data)
{
    auto* m = static_cast<PTCHMeta*>(data);
    FreeTables(m);
    if (m->polygons)
        XtraFree(m->polygons);
    if (m->vertices)
        XtraFree(m->vertices);
    if (m->edgeZone)
        BZDestroy(m->edgeZone);
    FreeHeap(m, sizeof(PTCHMeta));
}

void* CreateMeta(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* m = static_cast<PTCHMeta*>(StdAlloc(sizeof(PTCHMeta)));
        CkptArm1(0, DestroyMeta, m);
        m->mesh = mesh;
        Mesh* root = MeshRootOf(mesh);
        m->edgeZone = BZCreate(sizeof(PTCHEdge));
        m->polygons = XtraAlloc(kPoly, root, sizeof(PTCHPoly), nullptr, nullptr);
        m->vertices = XtraAlloc(kVerx, root, sizeof(PTCHVertex), VertexFree, m);
        PTCHMetaSetLevel(m, PTCHGetLevel(mesh));
        return static_cast<void*>(m);
    });
}

int ValidateMeta(void* data, Mesh* mesh, uint32_t bits)
{
    auto* m = static_cast<PTCHMeta*>(data);
    m->mesh = mesh;
    return CkptFrame(
        [&] {
            PTCHMetaSetLevel(m, PTCHGetLevel(mesh));
            if (bits & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS))
                BuildTopology(m, mesh);
            if (bits)
                Shape(m, mesh);
            m->valid = 1;
            return 1;
        },
        [&] {
            XtraClear(m->vertices);
            XtraClear(m->polygons);
            BZClear(m->edgeZone);
            m->valid = 0;
            return 0;
        });
}

const MeshMetaHandlers kHandlers = {CreateMeta, DestroyMeta, ValidateMeta, nullptr, 0};

// --- Slots ------------------------------------------------------------------------------------

PTCHMeta* MetaOf(Mesh* mesh)
{
    return s_patch.meta ? static_cast<PTCHMeta*>(MeshMetaValidate(s_patch.meta, mesh)) : nullptr;
}

PTCHPoly* Record(Mesh* mesh, MeshPolygon* polygon, PTCHMeta** meta)
{
    if (polygon->vertexCount != 3 && polygon->vertexCount != 4)
        return nullptr;
    *meta = MetaOf(mesh);
    return *meta && (*meta)->valid ? PolyOf(*meta, polygon) : nullptr;
}

// The 16 (quad, b[i][j] at 4i + j) or 10 (triangle) control points.
int Net(PTCHPoly* rec, float (*net)[3])
{
    auto put = [&](int at, const float* p) { memcpy(net[at], p, sizeof(float) * 3); };
    if (rec->count == 4) {
        put(0, rec->corner[0]->position);
        put(12, rec->corner[1]->position);
        put(15, rec->corner[2]->position);
        put(3, rec->corner[3]->position);
        put(4, Handle(rec, 0, 1, true));
        put(8, Handle(rec, 1, 0, true));
        put(13, Handle(rec, 1, 2, true));
        put(14, Handle(rec, 2, 1, true));
        put(11, Handle(rec, 2, 3, true));
        put(7, Handle(rec, 3, 2, true));
        put(2, Handle(rec, 3, 0, true));
        put(1, Handle(rec, 0, 3, true));
        put(5, rec->interior[0]);
        put(9, rec->interior[1]);
        put(10, rec->interior[2]);
        put(6, rec->interior[3]);
        return 16;
    }
    // Triangle: P0, P1, P2, then the handles 0-1, 1-0, 1-2, 2-1, 2-0, 0-2, the centre.
    put(0, rec->corner[0]->position);
    put(1, rec->corner[1]->position);
    put(2, rec->corner[2]->position);
    put(3, Handle(rec, 0, 1, true));
    put(4, Handle(rec, 1, 0, true));
    put(5, Handle(rec, 1, 2, true));
    put(6, Handle(rec, 2, 1, true));
    put(7, Handle(rec, 2, 0, true));
    put(8, Handle(rec, 0, 2, true));
    put(9, rec->interior[0]);
    return 10;
}

void Bernstein(float t, float* b, float* db)
{
    const float s = 1.0f - t;
    b[0] = s * s * s;
    b[1] = 3 * t * s * s;
    b[2] = 3 * t * t * s;
    b[3] = t * t * t;
    db[0] = -3 * s * s;
    db[1] = 3 * s * s - 6 * t * s;
    db[2] = 6 * t * s - 3 * t * t;
    db[3] = 3 * t * t;
}

void Cross(float* out, const float* a, const float* b)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
    const float l = sqrtf(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (l > 0.0f)
        for (int k = 0; k < 3; ++k)
            out[k] /= l;
}

// The cubic triangular patch at barycentric (a0, a1, a2) of P0, P1, P2.
void TriPoint(float (*net)[3], float a0, float a1, float a2, float* out, float* du, float* dv)
{
    // Control points by exponents (i of P0, j of P1, k of P2).
    float c[4][4][3] = {};
    auto at = [&](int i, int j, int k, const float* p) { memcpy(c[i][j], p, sizeof(float) * 3), (void)k; };
    at(3, 0, 0, net[0]);
    at(0, 3, 0, net[1]);
    at(0, 0, 3, net[2]);
    at(2, 1, 0, net[3]);
    at(1, 2, 0, net[4]);
    at(0, 2, 1, net[5]);
    at(0, 1, 2, net[6]);
    at(1, 0, 2, net[7]);
    at(2, 0, 1, net[8]);
    at(1, 1, 1, net[9]);
    const float f[4] = {1, 1, 2, 6};
    // Tangents by small steps along the two parameter directions.
    float p1[3], p2[3];
    const float h = 1e-3f;
    auto eval = [&](float b0, float b1, float b2, float* o) {
        for (int q = 0; q < 3; ++q) {
            o[q] = 0.0f;
            for (int i = 0; i <= 3; ++i)
                for (int j = 0; i + j <= 3; ++j) {
                    const int k = 3 - i - j;
                    const float coef = 6.0f / (f[i] * f[j] * f[k]);
                    o[q] += coef * powf(b0, static_cast<float>(i)) * powf(b1, static_cast<float>(j))
                        * powf(b2, static_cast<float>(k)) * c[i][j][q];
                }
        }
    };
    eval(a0, a1, a2, out);
    eval(a0 - h, a1 + h, a2, p1);
    eval(a0 - h, a1, a2 + h, p2);
    for (int q = 0; q < 3; ++q) {
        du[q] = p1[q] - out[q];
        dv[q] = p2[q] - out[q];
    }
}

void Tessellate(MeshPolygon* polygon, Mesh* mesh, PolyTess* t)
{
    t->kind = 0;
    t->vertexCount = t->elementCount = t->weighted = 0;
    PTCHMeta* m = nullptr;
    PTCHPoly* rec = Record(mesh, polygon, &m);
    if (!rec)
        return;
    float net[16][3];
    const int a = m->level;
    const bool normals = (t->flags & 0x1) != 0;
    if (Net(rec, net) == 16) {
        for (int i = 0; i <= a; ++i)
            for (int j = 0; j <= a; ++j) {
                float bs[4], dbs[4], bt[4], dbt[4];
                Bernstein(static_cast<float>(i) / a, bs, dbs);
                Bernstein(static_cast<float>(j) / a, bt, dbt);
                float p[3] = {0, 0, 0}, ds[3] = {0, 0, 0}, dt[3] = {0, 0, 0};
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        for (int q = 0; q < 3; ++q) {
                            p[q] += bs[r] * bt[c] * net[4 * r + c][q];
                            ds[q] += dbs[r] * bt[c] * net[4 * r + c][q];
                            dt[q] += bs[r] * dbt[c] * net[4 * r + c][q];
                        }
                const int k = i * (a + 1) + j;
                memcpy(m->positions + 3 * k, p, sizeof(p));
                if (normals)
                    Cross(m->normals + 3 * k, ds, dt);
            }
        t->kind = 4;
        t->vertexCount = m->quadPoints;
        t->elements = reinterpret_cast<uint32_t*>(m->quads);
        if (t->flags & 0x2) {
            for (int k = 0; k < m->quadPoints; ++k)
                for (int c = 0; c < 4; ++c)
                    m->weightIndices[4 * k + c] = c;
            t->weighted = 4;
            t->sourceWeights = m->quadWeights;
            t->sourceIndices = m->weightIndices;
        }
    } else {
        for (int k = 0; k < m->triPoints; ++k) {
            const float* b = m->triParams + 3 * k; // weights of corners 2, 0, 1
            float du[3], dv[3];
            TriPoint(net, b[1], b[2], b[0], m->positions + 3 * k, du, dv);
            if (normals)
                Cross(m->normals + 3 * k, du, dv);
        }
        t->kind = 3;
        t->vertexCount = m->triPoints;
        t->elements = reinterpret_cast<uint32_t*>(m->triangles);
        if (t->flags & 0x2) {
            const int order[3] = {2, 0, 1};
            for (int k = 0; k < m->triPoints; ++k)
                for (int c = 0; c < 3; ++c)
                    m->weightIndices[3 * k + c] = order[c];
            t->weighted = 3;
            t->sourceWeights = m->triParams;
            t->sourceIndices = m->weightIndices;
        }
    }
    t->elementCount = m->quadCount;
    t->positions = m->positions;
    t->normals = normals ? m->normals : nullptr;
}

void Count(MeshPolygon* polygon, Mesh* mesh, PolyTess* t)
{
    t->kind = 0;
    t->vertexCount = t->elementCount = t->weighted = 0;
    PTCHMeta* m = nullptr;
    if (!Record(mesh, polygon, &m))
        return;
    t->kind = polygon->vertexCount;
    t->vertexCount = polygon->vertexCount == 4 ? m->quadPoints : m->triPoints;
    t->elementCount = m->quadCount;
}

void Edge(MeshPolygon* polygon, Mesh* mesh, PolyEdgeGeom* g)
{
    g->pointCount = 0;
    PTCHMeta* m = nullptr;
    PTCHPoly* rec = Record(mesh, polygon, &m);
    const int n = polygon->vertexCount;
    if (!rec || g->edge < 0 || g->edge >= n)
        return;
    const int c = g->edge;
    const float* p0 = rec->corner[c]->position;
    const float* p1 = Handle(rec, c, c + 1, true);
    const float* p2 = Handle(rec, c + 1, c, true);
    const float* p3 = rec->corner[(c + 1) % n]->position;
    for (int k = 0; k <= m->level; ++k) {
        float b[4], db[4];
        Bernstein(static_cast<float>(k) / m->level, b, db);
        for (int q = 0; q < 3; ++q)
            m->positions[3 * k + q] = b[0] * p0[q] + b[1] * p1[q] + b[2] * p2[q] + b[3] * p3[q];
    }
    g->pointCount = m->level + 1;
    g->points = m->positions;
}

void Bound(MeshPolygon* polygon, Mesh* mesh, void* points, float* box)
{
    PolyFaceBound(polygon, mesh, points, box);
    PTCHMeta* m = nullptr;
    PTCHPoly* rec = Record(mesh, polygon, &m);
    if (!rec)
        return;
    float net[16][3];
    const int count = Net(rec, net);
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            box[k] = net[i][k] < box[k] ? net[i][k] : box[k];
            box[3 + k] = net[i][k] > box[3 + k] ? net[i][k] : box[3 + k];
        }
}

int Usable(MeshPolygon* polygon)
{
    return polygon->vertexCount == 3 || polygon->vertexCount == 4 ? 1 : 0;
}

} // namespace

// --- The type record and queries -----------------------------------------------------------

const MeshMetaHandlers* PTCHMetaHandlers(void)
{
    return &kHandlers;
}

PolyType* PTCHTypeRecord(void)
{
    return s_patch.code ? &s_patch : nullptr;
}

extern "C" {

PolyType* PTCHPolyType(void)
{
    PolyType type = {};
    type.code = POLY_PATCH;
    type.name = "patch";
    type.flags = POLYTYPE_SURFACE | POLYTYPE_CONTROL | POLYTYPE_PATCH;
    type.bound = Bound;
    type.tessellate = Tessellate;
    type.count = Count;
    type.edge = Edge;
    type.usable = Usable;
    type.vbCreate = PolygonVBAlloc;
    type.vbDestroy = PolygonVBFree;
    type.vbCount = PolygonVBCount;
    type.vbGenerate = PolygonVBStore;
    type.metaHandlers = &kHandlers;
    type.metaChangeMask = 0xe23;
    s_patch = type;
    return &s_patch;
}

int PTCHGetCorner(Mesh* mesh, MeshVertex* vertex, float* out)
{
    DBfail(PTCH_SOURCE, __LINE__, "PTCHGetCorner: SubPatch was removed.", "");
    if (vertex && out)
        MeshVertexPosF(mesh, vertex, out);
    return 0;
}

int PTCHGetEdgeBezier(Mesh*, MeshPolygon*, int, float*)
{
    DBfail(PTCH_SOURCE, __LINE__, "PTCHGetEdgeBezier: SubPatch was removed.", "");
    return 0;
}

} // extern "C"
