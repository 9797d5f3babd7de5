// spatial_pointcloud.cpp -- surface point clouds.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathsample.h>
#include <sollum/pointcloud.h>

#include <math.h>
#include <string.h>

namespace {

// Pooled records (zeroed on allocation, dropped with the pool).
struct CloudTriangle;

struct CloudVertex
{
    float density;
    float values[1]; // valueCount of them
};

struct CloudEdge
{
    CloudVertex* a;
    CloudVertex* b;
    float delta[3]; // b - a
    float length;
    CloudTriangle* piece[2];
    CloudEdge* half[2]; // a to the midpoint, the midpoint to b
};

struct CloudTriangle
{
    ListNode node;
    CloudEdge* edge[3];
    float area;
};

// A Poisson mean above this is drawn as a sum of smaller means, so that
// e^(-mean) never underflows.
constexpr double kPoissonPart = 500.0;

constexpr int32_t kInitialCounter = 2251;

const float* Pos(const SurfaceCloud* c, const CloudVertex* v)
{
    return v->values + c->positionIndex;
}

CloudVertex* NewVertex(SurfaceCloud* c, const float* values)
{
    auto* v = static_cast<CloudVertex*>(GoPoolAlloc(c->pool, size_t(c->pooledSize)));
    memcpy(v->values, values, size_t(c->vertexSize));
    v->density = c->densityFn(c->userData, v->values);
    return v;
}

CloudEdge* NewEdge(SurfaceCloud* c, CloudVertex* a, CloudVertex* b)
{
    auto* e = static_cast<CloudEdge*>(GoPoolAlloc(c->pool, sizeof(CloudEdge)));
    e->a = a;
    e->b = b;
    const float* pa = Pos(c, a);
    const float* pb = Pos(c, b);
    for (int i = 0; i < 3; i++)
        e->delta[i] = pb[i] - pa[i];
    e->length = sqrtf(e->delta[0] * e->delta[0] + e->delta[1] * e->delta[1] + e->delta[2] * e->delta[2]);
    return e;
}

bool SplitRule(const SurfaceCloud* c, const CloudEdge* e, float area)
{
    const float len = e->length;
    if (!(len >= c->minEdge))
        return false;
    if (len > c->maxEdge)
        return true;
    const float da = e->a->density, db = e->b->density;
    const float sum = da + db, diff = fabsf(da - db);
    return sum > 0.0f && area * diff > 10.0f && diff / sum > 0.5f;
}

void MoveToWork(SurfaceCloud* c, CloudTriangle* t)
{
    Remove(&t->node);
    AddTail(&c->work, &t->node);
}

void SplitEdge(SurfaceCloud* c, CloudEdge* e)
{
    const int n = c->valueCount;
    for (int i = 0; i < n; i++)
        c->scratch[i] = (e->a->values[i] + e->b->values[i]) * 0.5f;
    CloudVertex* m = NewVertex(c, c->scratch);
    for (int h = 0; h < 2; h++) {
        auto* half = static_cast<CloudEdge*>(GoPoolAlloc(c->pool, sizeof(CloudEdge)));
        half->a = h == 0 ? e->a : m;
        half->b = h == 0 ? m : e->b;
        for (int i = 0; i < 3; i++)
            half->delta[i] = e->delta[i] * 0.5f;
        half->length = e->length * 0.5f;
        e->half[h] = half;
    }
    for (CloudTriangle* t : e->piece)
        if (t)
            MoveToWork(c, t);
}

void Register(CloudTriangle* t)
{
    for (CloudEdge* e : t->edge) {
        if (!e->piece[0])
            e->piece[0] = t;
        else if (!e->piece[1])
            e->piece[1] = t;
    }
}

void Unregister(CloudTriangle* t)
{
    for (CloudEdge* e : t->edge)
        for (CloudTriangle*& p : e->piece)
            if (p == t)
                p = nullptr;
}

// Makes a piece: its area, the splits of its edges, its registration on
// them and its list.
void MakePiece(SurfaceCloud* c, CloudEdge* e0, CloudEdge* e1, CloudEdge* e2)
{
    auto* t = static_cast<CloudTriangle*>(GoPoolAlloc(c->pool, sizeof(CloudTriangle)));
    t->edge[0] = e0;
    t->edge[1] = e1;
    t->edge[2] = e2;
    const float a = e0->length, b = e1->length, d = e2->length;
    const float h = (a + b + d) * 0.5f;
    const float p = (h - a) * h * (h - b) * (h - d);
    t->area = p < 0.0f ? 0.0f : sqrtf(p);
    bool marked = false;
    for (CloudEdge* e : t->edge) {
        if (e->half[0]) {
            marked = true;
        } else if (SplitRule(c, e, t->area)) {
            SplitEdge(c, e);
            marked = true;
        }
    }
    Register(t);
    AddTail(marked ? &c->work : &c->leaves, &t->node);
}

CloudVertex* Common(const CloudEdge* e, const CloudEdge* f)
{
    return e->a == f->a || e->a == f->b ? e->a : e->b;
}

// The half of a split edge that touches the vertex.
CloudEdge* HalfAt(const CloudEdge* e, const CloudVertex* v)
{
    return e->a == v ? e->half[0] : e->half[1];
}

CloudVertex* Mid(const CloudEdge* e)
{
    return e->half[0]->b;
}

float Dist2(const SurfaceCloud* c, const CloudVertex* a, const CloudVertex* b)
{
    const float* p = Pos(c, a);
    const float* q = Pos(c, b);
    float s = 0.0f;
    for (int i = 0; i < 3; i++)
        s += (q[i] - p[i]) * (q[i] - p[i]);
    return s;
}

// A piece's corners run V0, V1, V2 with edge i from Vi to V(i+1).
void Subdivide(SurfaceCloud* c, CloudTriangle* t)
{
    Unregister(t);
    CloudEdge* const* E = t->edge;
    CloudVertex* V[3] = {Common(E[2], E[0]), Common(E[0], E[1]), Common(E[1], E[2])};
    int splits = 0;
    for (CloudEdge* e : t->edge)
        splits += e->half[0] ? 1 : 0;

    if (splits == 0) {
        Register(t);
        AddTail(&c->leaves, &t->node);
    } else if (splits == 1) {
        int i = 0;
        while (!E[i]->half[0])
            i++;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        CloudEdge* n = NewEdge(c, Mid(E[i]), V[k]);
        MakePiece(c, HalfAt(E[i], V[i]), n, E[k]);
        MakePiece(c, HalfAt(E[i], V[j]), E[j], n);
    } else if (splits == 2) {
        int k = 0;
        while (E[k]->half[0])
            k++;
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        CloudVertex* corner = V[k2];
        CloudVertex* m1 = Mid(E[k1]);
        CloudVertex* m2 = Mid(E[k2]);
        CloudEdge* n = NewEdge(c, m1, m2);
        MakePiece(c, HalfAt(E[k1], corner), HalfAt(E[k2], corner), n);
        // The quadrilateral V[k], V[k1], m1, m2.
        if (Dist2(c, V[k], m1) <= Dist2(c, V[k1], m2)) {
            CloudEdge* d = NewEdge(c, V[k], m1);
            MakePiece(c, E[k], HalfAt(E[k1], V[k1]), d);
            MakePiece(c, n, HalfAt(E[k2], V[k]), d);
        } else {
            CloudEdge* d = NewEdge(c, V[k1], m2);
            MakePiece(c, E[k], d, HalfAt(E[k2], V[k]));
            MakePiece(c, HalfAt(E[k1], V[k1]), n, d);
        }
    } else {
        CloudVertex* m[3] = {Mid(E[0]), Mid(E[1]), Mid(E[2])};
        CloudEdge* na = NewEdge(c, m[0], m[1]);
        CloudEdge* nb = NewEdge(c, m[1], m[2]);
        CloudEdge* nc = NewEdge(c, m[2], m[0]);
        MakePiece(c, HalfAt(E[2], V[0]), HalfAt(E[0], V[0]), nc);
        MakePiece(c, HalfAt(E[0], V[1]), HalfAt(E[1], V[1]), na);
        MakePiece(c, HalfAt(E[1], V[2]), HalfAt(E[2], V[2]), nb);
        MakePiece(c, na, nb, nc);
    }
}

struct Collision
{
    const double* p;
    double minDistance;
};

int Closer(void* user, const float* q, void*)
{
    const auto* k = static_cast<const Collision*>(user);
    float s = 0.0f;
    for (int i = 0; i < 3; i++) {
        const float d = float(k->p[i] - double(q[i]));
        s += d * d;
    }
    return sqrt(double(s)) < k->minDistance ? 1 : 0;
}

void Fill(SurfaceCloud* c, CloudTriangle* t)
{
    CloudVertex* P = Common(t->edge[0], t->edge[1]);
    CloudVertex* Q = Common(t->edge[1], t->edge[2]);
    CloudVertex* R = Common(t->edge[2], t->edge[0]);
    const double lambda =
        double(t->area) * (double(P->density) + double(Q->density) + double(R->density)) / 3.0;
    const float* pp = Pos(c, P);
    const float* pq = Pos(c, Q);
    const float* pr = Pos(c, R);
    float key[3];
    for (int i = 0; i < 3; i++)
        key[i] = float((double(pp[i]) + double(pq[i]) + double(pr[i])) * 0.3333);

    // A sum of Poisson counts is a Poisson count of the summed means.
    const int parts = lambda > kPoissonPart ? int(ceil(lambda / kPoissonPart)) : 1;
    const double L = exp(-(parts > 1 ? lambda / parts : lambda));
    const int n = c->valueCount;
    for (int part = 0; part < parts; part++) {
        double prod = 1.0;
        for (;;) {
            const int32_t s = c->counter;
            const float u = Jitter3F(key[0], key[1], key[2], s);
            const float v = Jitter3F(key[0], key[1], key[2], s + 1);
            const double w = 1.0 - double(u) - double(v);
            if (w < 0.0) {
                c->counter = s + 2;
                continue;
            }
            c->counter = s + 3;
            prod *= double(Jitter3F(key[0], key[1], key[2], s + 2));
            if (L > prod)
                break;
            for (int i = 0; i < n; i++)
                c->output[i] = double(u) * P->values[i] + double(v) * Q->values[i] + w * R->values[i];
            const double* p = c->output + c->positionIndex;
            if (c->octree) {
                const double d = c->minDistance;
                const double box[6] = {p[0] - d, p[1] - d, p[2] - d, p[0] + d, p[1] + d, p[2] + d};
                Collision k{p, d};
                if (OctreeScanBBox(c->octree, box, Closer, &k))
                    continue;
            }
            c->emitFn(c->userData, c->output);
            if (c->octree) {
                const float f[3] = {float(p[0]), float(p[1]), float(p[2])};
                OctreeAddPoint(c->octree, f, nullptr);
            }
        }
    }
}

void PoolResetArm(void* pool)
{
    GoPoolReset(static_cast<GoPool*>(pool));
}

void FreeCloud(SurfaceCloud* c)
{
    OctreeDestroy(c->octree);
    if (c->scratch)
        FreeHeap(c->scratch, size_t(c->vertexSize));
    if (c->output)
        FreeHeap(c->output, sizeof(double) * size_t(c->valueCount));
    if (c->pool)
        GoPoolDestroy(c->pool);
    FreeHeap(c, sizeof(SurfaceCloud));
}

void FreeCloudArm(void* c)
{
    FreeCloud(static_cast<SurfaceCloud*>(c));
}

} // namespace

SurfaceCloud* SurfaceCloudCreate(int valueCount, int positionIndex, double maxEdge, double minEdge,
                                 SurfaceCloudDensityFn densityFn, SurfaceCloudEmitFn emitFn, void* userData)
{
    return CkptInner<SurfaceCloud*>(nullptr, [&] {
        if (valueCount < 3 || valueCount > (1 << 24) || positionIndex < 0 || positionIndex > valueCount - 3
            || !densityFn || !emitFn || !(maxEdge > 0.0 || minEdge > 0.0))
            CkptRecover(ZTe_INVALIDARG);
        auto* c = static_cast<SurfaceCloud*>(StdAlloc(sizeof(SurfaceCloud)));
        CkptArm1(0, FreeCloudArm, c);
        c->maxEdge = float(maxEdge);
        c->minEdge = float(minEdge);
        c->densityFn = densityFn;
        c->emitFn = emitFn;
        c->userData = userData;
        c->minDistance = 0.0;
        c->valueCount = valueCount;
        c->vertexSize = valueCount * 4;
        c->pooledSize = valueCount * 4 + 4;
        c->positionIndex = positionIndex;
        c->counter = kInitialCounter;
        NewList(&c->leaves);
        NewList(&c->work);
        c->pool = GoPoolCreate();
        c->scratch = static_cast<float*>(StdAlloc(size_t(c->vertexSize)));
        c->output = static_cast<double*>(StdAlloc(sizeof(double) * size_t(valueCount)));
        return c;
    });
}

void SurfaceCloudSetSeed(SurfaceCloud* c, int seed)
{
    c->counter = seed;
}

void SurfaceCloudSetCollision(SurfaceCloud* c, double distance)
{
    CkptInnerVoid([&] {
        c->minDistance = distance;
        if (distance > 0.0 && !c->octree)
            c->octree = OctreeCreate(4, nullptr);
    });
}

void SurfaceCloudTriangle(SurfaceCloud* c, const float* v0, const float* v1, const float* v2)
{
    for (const float* v : {v0, v1, v2})
        for (int i = 0; i < 3; i++)
            if (!isfinite(v[c->positionIndex + i]))
                return; // its edges would split for ever
    CkptInnerVoid([&] {
        NewList(&c->leaves);
        NewList(&c->work);
        CkptArm1(0, PoolResetArm, c->pool);
        CloudVertex* a = NewVertex(c, v0);
        CloudVertex* b = NewVertex(c, v1);
        CloudVertex* d = NewVertex(c, v2);
        CloudEdge* e0 = NewEdge(c, a, b);
        CloudEdge* e1 = NewEdge(c, b, d);
        CloudEdge* e2 = NewEdge(c, d, a);
        MakePiece(c, e0, e1, e2);
        while (ListNode* n = RemHead(&c->work))
            Subdivide(c, reinterpret_cast<CloudTriangle*>(n));
        for (CloudTriangle* t : ListItems<CloudTriangle>(&c->leaves))
            Fill(c, t);
        NewList(&c->leaves);
        GoPoolReset(c->pool);
    });
}

void SurfaceCloudDestroy(SurfaceCloud* c)
{
    if (c)
        FreeCloud(c);
}
