// tsurf_surface.cpp -- one triangle surface: its record, vectors and tags,
// resizing, and the data it derives on first use (edge list, bounds,
// normals, UV gradients, converted buffers, the hit-test tree with the ray
// hit test and the front box).
//
// Sections: Buffers and conversions, Creation and destruction, Size and
// vectors, Tags, Edges and bounds, Normals and gradients, Hit-test tree and
// rays, Exported functions.
#include <math.h>
#include <string.h>

#include <ztcom.h>

#include <sollum/ckpt.h>
#include <sollum/geomdist.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/xcom.h>

#include <zttrisurf.h>

#include <quillon/meshvmap.h>

#include "tsurf_internal.h"

namespace {

// --- Buffers and conversions -------------------------------------------------------

uint32_t ConversionHash(const void* element)
{
    const auto* c = static_cast<const TriConversion*>(element);
    return HashPointerIndex(c->source) + static_cast<uint32_t>(c->kind);
}

TriConversion* FindConversion(TriSurf* s, AVBuffer* buffer, int kind)
{
    const uint32_t hash = HashPointerIndex(buffer) + static_cast<uint32_t>(kind);
    for (auto* c = static_cast<TriConversion*>(HashLookup(s->conversions, hash)); c; c = c->link)
        if (c->source == buffer && c->kind == kind)
            return c;
    return nullptr;
}

void FreeConversion(TriConversion* c)
{
    AVBDestroy(c->converted);
    FreeHeap(c, sizeof(TriConversion));
}

// A buffer leaves with its converted copies, so that the cache never holds
// a copy of a buffer that is gone.
void Discard(TriSurf* s, AVBuffer* buffer)
{
    if (!buffer)
        return;
    for (int kind = 1; kind < AVB_KIND_COUNT; ++kind)
        if (TriConversion* c = FindConversion(s, buffer, kind)) {
            HashRemove(s->conversions, c);
            FreeConversion(c);
        }
    AVBDestroy(buffer);
}

// A new system buffer with zeroed data.
AVBuffer* NewBuffer(bool integer, int32_t count, int components)
{
    AVBuffer* b = integer ? AVBCreateI(0, count, components, nullptr) : AVBCreateV(0, count, components, nullptr);
    int n = 0;
    void* data = AVBGetSystemData(b, nullptr, nullptr, &n, nullptr);
    if (data && n && components)
        memset(data, 0, static_cast<size_t>(n) * static_cast<size_t>(components) * sizeof(float));
    return b;
}

void DestroyArm(void* buffer)
{
    AVBDestroy(static_cast<AVBuffer*>(buffer));
}

void DropEdges(TriSurf* s)
{
    Discard(s, s->edges);
    s->edges = nullptr;
}

void DropTree(TriSurf* s)
{
    if (s->tree)
        BoxTreeDestroy(s->tree);
    if (s->elements)
        FreeHeap(s->elements, static_cast<size_t>(s->numTris) * sizeof(TriElement));
    s->tree = nullptr;
    s->elements = nullptr;
}

void FreeVector(TriSurf* s, TriVector* v)
{
    Discard(s, v->data);
    Discard(s, v->gradient);
    StringFree(v->name);
    FreeHeap(v, sizeof(TriVector));
}

const float* Positions(TriSurf* s)
{
    return TriSurfFloats(TriSurfVec(s, 0)->data);
}

const int32_t* Triangle(TriSurf* s, int32_t t)
{
    return TriSurfInts(s->triangles) + static_cast<ptrdiff_t>(t) * 3;
}

void Face(const float* p0, const float* p1, const float* p2, double* n)
{
    const double e[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
    const double f[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
    n[0] = e[1] * f[2] - e[2] * f[1];
    n[1] = e[2] * f[0] - e[0] * f[2];
    n[2] = e[0] * f[1] - e[1] * f[0];
    const double len = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0.0)
        for (int k = 0; k < 3; ++k)
            n[k] /= len;
}

// --- Hit-test tree and rays --------------------------------------------------------

const float* ElementBox(void* context, void* element, float* scratch)
{
    auto* s = static_cast<TriSurf*>(context);
    const int32_t* t = Triangle(s, static_cast<TriElement*>(element)->index);
    if (!TriSurfTriangleValid(s, t)) {
        memset(scratch, 0, 6 * sizeof(float));
        return scratch;
    }
    const float* p = Positions(s);
    for (int k = 0; k < 3; ++k) {
        scratch[k] = scratch[3 + k] = p[3 * t[0] + k];
        for (int c = 1; c < 3; ++c) {
            const float x = p[3 * t[c] + k];
            if (x < scratch[k])
                scratch[k] = x;
            if (x > scratch[3 + k])
                scratch[3 + k] = x;
        }
    }
    return scratch;
}

struct RayWalk
{
    TriSurf* surface;
    const double* origin;
    const double* direction;
    int cull;
    int forward;
    int hit;
    int32_t triangle;
    double t, u, v;
    double normal[3];
};

// The slab test of the line through the origin (the ray from it with
// `forward`) against the box.
int RayBoxTest(void* user, const float* min, const float* max)
{
    const auto* w = static_cast<const RayWalk*>(user);
    double lo = w->forward ? 0.0 : -INFINITY, hi = INFINITY;
    for (int k = 0; k < 3; ++k) {
        const double o = w->origin[k], d = w->direction[k];
        if (d == 0.0) {
            if (o < min[k] || o > max[k])
                return 0;
            continue;
        }
        double a = (min[k] - o) / d, b = (max[k] - o) / d;
        if (a > b) {
            const double x = a;
            a = b;
            b = x;
        }
        if (a > lo)
            lo = a;
        if (b < hi)
            hi = b;
        if (lo > hi)
            return 0;
    }
    return 1;
}

int RayVisit(void* user, void* element)
{
    auto* w = static_cast<RayWalk*>(user);
    TriSurf* s = w->surface;
    const int32_t index = static_cast<TriElement*>(element)->index;
    const int32_t* t = Triangle(s, index);
    if (!TriSurfTriangleValid(s, t))
        return 0;
    const float* p = Positions(s);
    double c[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            c[i][k] = p[3 * t[i] + k];
    double dist = 0.0, u = 0.0, v = 0.0;
    if (!IntersectTriangle(w->origin, w->direction, c[0], c[1], c[2], w->cull, &dist, &u, &v))
        return 0;
    if (w->forward && dist < 0.0)
        return 0;
    if (w->hit && !(fabs(dist) < fabs(w->t)))
        return 0;
    w->hit = 1;
    w->triangle = index;
    w->t = dist;
    w->u = u;
    w->v = v;
    VCrossNormal(w->normal, c[0], c[1], c[2]);
    return 0;
}

bool InFront(const float* p, const double* point, const double* axis)
{
    return (p[0] - point[0]) * axis[0] + (p[1] - point[1]) * axis[1] + (p[2] - point[2]) * axis[2] >= 0.0;
}

} // namespace

// --- Library-wide helpers ----------------------------------------------------------

float* TriSurfFloats(AVBuffer* buffer)
{
    return static_cast<float*>(AVBGetSystemData(buffer, nullptr, nullptr, nullptr, nullptr));
}

int32_t* TriSurfInts(AVBuffer* buffer)
{
    return static_cast<int32_t*>(AVBGetSystemData(buffer, nullptr, nullptr, nullptr, nullptr));
}

float* TriSurfVertexAccess(TriSurf* s, int32_t vector, int32_t vertex)
{
    TriVector* v = TriSurfVec(s, vector);
    s->boundsValid = 0;
    s->changes++;
    if (s->tree)
        BoxTreeInvalidate(s->tree);
    return TriSurfFloats(v->data) + static_cast<ptrdiff_t>(vertex) * v->dimension;
}

int32_t* TriSurfTriangleAccess(TriSurf* s, int32_t triangle)
{
    DropEdges(s);
    // The triangle's box changes with its indices.
    if (s->tree)
        BoxTreeInvalidate(s->tree);
    return TriSurfInts(s->triangles) + static_cast<ptrdiff_t>(triangle) * 3;
}

// --- Size and vectors ---------------------------------------------------------------

void TriSurfSetSize(TriSurf* s, int32_t vertices, int32_t triangles)
{
    CkptInnerVoid([&] {
        // Everything new is made before anything old goes, so a failure
        // leaves the surface as it was.
        AVBuffer* tris = nullptr;
        if (triangles != s->numTris) {
            tris = NewBuffer(true, triangles, 3);
            CkptArm1(0, DestroyArm, tris);
        }
        const uint32_t n = vertices != s->numVrts ? s->vectors.count : 0;
        AVBuffer** data = nullptr;
        if (n) {
            data = static_cast<AVBuffer**>(StdAlloc(n * sizeof(AVBuffer*)));
            CkptArm2PS(1, StdFreeArm, data, n * sizeof(AVBuffer*));
            for (uint32_t i = 0; i < n; ++i) {
                data[i] = NewBuffer(false, vertices, TriSurfVec(s, static_cast<int32_t>(i))->dimension);
                CkptArm1(0, DestroyArm, data[i]);
            }
        }
        if (tris) {
            DropTree(s);
            DropEdges(s);
            Discard(s, s->triangles);
            s->triangles = tris;
            s->numTris = triangles;
        }
        if (n) {
            for (uint32_t i = 0; i < n; ++i) {
                TriVector* v = TriSurfVec(s, static_cast<int32_t>(i));
                Discard(s, v->data);
                Discard(s, v->gradient);
                v->data = data[i];
                v->gradient = nullptr;
            }
            s->numVrts = vertices;
            s->boundsValid = 0;
            s->changes++;
            if (s->tree)
                BoxTreeInvalidate(s->tree);
        }
    });
}

int32_t TriSurfAddVector(TriSurf* s, uint32_t type, const char* name)
{
    return CkptInner<int32_t>(-1, [&] {
        const int dimension = VMapTypeDimension(type);
        if (dimension < 0)
            CkptRecover(ZTe_INVALIDARG);
        auto* v = static_cast<TriVector*>(StdAlloc(sizeof(TriVector)));
        CkptArm2PS(0, StdFreeArm, v, sizeof(TriVector));
        v->name = StringCopy(name);
        CkptArm1(0, StringFreeArm, v->name);
        v->type = type;
        v->dimension = dimension;
        v->data = NewBuffer(false, s->numVrts, dimension);
        CkptArm1(0, DestroyArm, v->data);
        OrdSetMax(&s->vectors, s->vectors.count + 1);
        OrdAppend(&s->vectors, v);
        return static_cast<int32_t>(s->vectors.count - 1);
    });
}

void TriSurfClearVectors(TriSurf* s)
{
    while (s->vectors.count > 1)
        FreeVector(s, static_cast<TriVector*>(OrdPop(&s->vectors)));
}

int32_t TriSurfFindVector(TriSurf* s, uint32_t type, int32_t from)
{
    for (uint32_t i = static_cast<uint32_t>(from); i < s->vectors.count; ++i)
        if (TriSurfVec(s, static_cast<int32_t>(i))->type == type)
            return static_cast<int32_t>(i);
    return -1;
}

// --- Normals and gradients -----------------------------------------------------------

void TriSurfComputeNormals(TriSurf* s)
{
    int32_t index = TriSurfFindVector(s, VMAP_NORMAL, 1);
    bool flip = false;
    const float* p = Positions(s);
    if (index < 0) {
        index = TriSurfAddVector(s, VMAP_NORMAL, "Normals");
        float* n = TriSurfFloats(TriSurfVec(s, index)->data);
        for (int32_t t = 0; t < s->numTris; ++t) {
            const int32_t* tri = Triangle(s, t);
            if (!TriSurfTriangleValid(s, tri))
                continue;
            double f[3];
            Face(p + 3 * tri[0], p + 3 * tri[1], p + 3 * tri[2], f);
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k)
                    n[3 * tri[c] + k] += static_cast<float>(f[k]);
        }
    } else {
        const float* n = TriSurfFloats(TriSurfVec(s, index)->data);
        const int dim = TriSurfVec(s, index)->dimension;
        int checked = 0, disagreeing = 0;
        for (int32_t t = 0; t < s->numTris && checked < 100; ++t) {
            const int32_t* tri = Triangle(s, t);
            if (!TriSurfTriangleValid(s, tri))
                continue;
            double f[3];
            Face(p + 3 * tri[0], p + 3 * tri[1], p + 3 * tri[2], f);
            const float* v = n + static_cast<ptrdiff_t>(dim) * tri[0];
            ++checked;
            if (f[0] * v[0] + f[1] * v[1] + f[2] * v[2] < 0.0)
                ++disagreeing;
        }
        flip = 4 * disagreeing > 3 * checked;
    }
    TriVector* v = TriSurfVec(s, index);
    float* n = TriSurfFloats(v->data);
    if (v->dimension < 3)
        return;
    for (int32_t i = 0; i < s->numVrts; ++i) {
        float* x = n + static_cast<ptrdiff_t>(v->dimension) * i;
        const double len = sqrt(double(x[0]) * x[0] + double(x[1]) * x[1] + double(x[2]) * x[2]);
        if (len > 0.0) {
            for (int k = 0; k < 3; ++k)
                x[k] = static_cast<float>(x[k] / len);
        } else {
            x[0] = 0.0f;
            x[1] = 0.0f;
            x[2] = 1.0f;
        }
        if (flip)
            for (int k = 0; k < 3; ++k)
                x[k] = -x[k];
    }
}

// --- Hit-test tree and front box ------------------------------------------------------

BoxTree* TriSurfTree(TriSurf* s)
{
    if (s->tree)
        return s->tree;
    return CkptInner<BoxTree*>(nullptr, [&] {
        if (s->numTris <= 0)
            CkptRecover(ZTe_FAILED);
        BoxTree* tree = BoxTreeCreate(s, ElementBox);
        CkptArm1(0, [](void* t) { BoxTreeDestroy(static_cast<BoxTree*>(t)); }, tree);
        const size_t bytes = static_cast<size_t>(s->numTris) * sizeof(TriElement);
        auto* elements = static_cast<TriElement*>(StdAlloc(bytes));
        for (int32_t i = 0; i < s->numTris; ++i) {
            elements[i].index = i;
            BoxTreeAddElement(tree, &elements[i]);
        }
        s->tree = tree;
        s->elements = elements;
        return tree;
    });
}

int TriSurfFrontBox(TriSurf* s, const double* point, const double* axis, BBox* box)
{
    const float* p = Positions(s);
    int count = 0;
    for (int32_t t = 0; t < s->numTris; ++t) {
        const int32_t* tri = Triangle(s, t);
        if (!TriSurfTriangleValid(s, tri))
            continue;
        const float* c[3] = {p + 3 * tri[0], p + 3 * tri[1], p + 3 * tri[2]};
        if (!InFront(c[0], point, axis) || !InFront(c[1], point, axis) || !InFront(c[2], point, axis))
            continue;
        for (int k = 0; k < 3; ++k) {
            if (count == 0 && k == 0)
                BBoxInitF(box, c[0]);
            else
                BBoxExpandF(box, c[k]);
        }
        count += 3;
    }
    return count;
}

// --- Exported functions -----------------------------------------------------------------

extern "C" {

TriSurf* TriSurfCreate(void)
{
    return CkptInner<TriSurf*>(nullptr, [&] {
        auto* s = static_cast<TriSurf*>(StdAlloc(sizeof(TriSurf)));
        CkptArm2PS(0, StdFreeArm, s, sizeof(TriSurf));
        NewList(&s->tags);
        s->conversions = HashCreate(ConversionHash);
        CkptArm1(0, [](void* h) { HashDestroy(static_cast<HashTable*>(h)); }, s->conversions);
        CkptArm1(0, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &s->vectors);
        s->triangles = NewBuffer(true, 0, 3);
        CkptArm1(0, DestroyArm, s->triangles);
        s->object = XObjectAllocate(TSURF_OBJECT, s, GUIDLookup(ZT_GUID_TRIANGLESURFACE));
        CkptArm1(0, [](void* o) { XObjectRelease(o); }, s->object);
        if (TriSurfAddVector(s, VMAP_POSITION, "opos") != 0)
            CkptRecover(ZTe_FAILED);
        return s;
    });
}

void TriSurfDestroy(TriSurf* s)
{
    if (!s)
        return;
    // Converted copies first, then the tags, the vectors, the tree, the
    // edges and the containers.
    HashFlush(s->conversions, [](void* c) { FreeConversion(static_cast<TriConversion*>(c)); });
    while (ListNode* node = RemHead(&s->tags)) {
        auto* tag = reinterpret_cast<TriTag*>(node);
        StringFree(tag->value);
        FreeHeap(tag, sizeof(TriTag));
    }
    while (s->vectors.count)
        FreeVector(s, static_cast<TriVector*>(OrdPop(&s->vectors)));
    DropTree(s);
    DropEdges(s);
    HashDestroy(s->conversions);
    OrdFree(&s->vectors);
    AVBDestroy(s->triangles);
    XObjectRelease(s->object);
    FreeHeap(s, sizeof(TriSurf));
}

void* TriSurfToExport(TriSurf* s)
{
    return XObjectAddRef(s->object);
}

int32_t TriSurfNumVrts(TriSurf* s)
{
    return s->numVrts;
}

int32_t TriSurfNumTris(TriSurf* s)
{
    return s->numTris;
}

AVBuffer* TriSurfTriList(TriSurf* s)
{
    return s->triangles;
}

AVBuffer* TriSurfEdgeList(TriSurf* s)
{
    if (s->edges)
        return s->edges;
    return CkptInner<AVBuffer*>(nullptr, [&] {
        AVBuffer* edges = NewBuffer(true, 3 * s->numTris, 2);
        int32_t* e = TriSurfInts(edges);
        for (int32_t t = 0; t < s->numTris; ++t) {
            const int32_t* tri = Triangle(s, t);
            for (int k = 0; k < 3; ++k) {
                *e++ = tri[k];
                *e++ = tri[(k + 1) % 3];
            }
        }
        s->edges = edges;
        return edges;
    });
}

const char* TriSurfGetTag(TriSurf* s, uint32_t type)
{
    for (ListNode* n = s->tags.head; n->succ; n = n->succ)
        if (reinterpret_cast<TriTag*>(n)->type == type)
            return reinterpret_cast<TriTag*>(n)->value;
    return nullptr;
}

void TriSurfSetTag(TriSurf* s, uint32_t type, const char* value)
{
    CkptInnerVoid([&] {
        for (ListNode* n = s->tags.head; n->succ; n = n->succ)
            if (reinterpret_cast<TriTag*>(n)->type == type) {
                StringSwap(&reinterpret_cast<TriTag*>(n)->value, value);
                return;
            }
        auto* tag = static_cast<TriTag*>(StdAlloc(sizeof(TriTag)));
        CkptArm2PS(0, StdFreeArm, tag, sizeof(TriTag));
        tag->type = type;
        tag->value = StringCopy(value);
        AddTail(&s->tags, &tag->node);
    });
}

int32_t TriSurfNumVectors(TriSurf* s)
{
    return static_cast<int32_t>(s->vectors.count);
}

uint32_t TriSurfVecType(TriSurf* s, int32_t index)
{
    return TriSurfVec(s, index)->type;
}

const char* TriSurfVecName(TriSurf* s, int32_t index)
{
    return TriSurfVec(s, index)->name;
}

AVBuffer* TriSurfVector(TriSurf* s, int32_t index)
{
    return TriSurfVec(s, index)->data;
}

AVBuffer* TriSurfVecGradient(TriSurf* s, int32_t index)
{
    TriVector* vec = TriSurfVec(s, index);
    if (vec->type != VMAP_TEXTURE || vec->dimension < 2)
        return nullptr;
    if (vec->gradient)
        return vec->gradient;
    return CkptInner<AVBuffer*>(nullptr, [&] {
        AVBuffer* buffer = NewBuffer(false, s->numVrts, 6);
        CkptArm1(0, DestroyArm, buffer);
        const size_t bytes = static_cast<size_t>(s->numVrts) * sizeof(int32_t) + 1;
        auto* counts = static_cast<int32_t*>(StdAlloc(bytes));
        CkptArm2PS(1, StdFreeArm, counts, bytes);
        float* g = TriSurfFloats(buffer);
        const float* p = Positions(s);
        const float* uv = TriSurfFloats(vec->data);
        const int dim = vec->dimension;
        for (int32_t t = 0; t < s->numTris; ++t) {
            const int32_t* tri = Triangle(s, t);
            if (!TriSurfTriangleValid(s, tri))
                continue;
            float d[6] = {0, 0, 0, 0, 0, 0};
            UVGradient(p + 3 * tri[0], p + 3 * tri[1], p + 3 * tri[2], uv + dim * tri[0], uv + dim * tri[1],
                       uv + dim * tri[2], d, d + 3);
            for (int c = 0; c < 3; ++c) {
                for (int k = 0; k < 6; ++k)
                    g[6 * tri[c] + k] += d[k];
                counts[tri[c]]++;
            }
        }
        // A vertex that no triangle uses keeps a zero gradient.
        for (int32_t i = 0; i < s->numVrts; ++i)
            if (counts[i] > 0)
                for (int k = 0; k < 6; ++k)
                    g[6 * i + k] /= static_cast<float>(counts[i]);
        vec->gradient = buffer;
        return buffer;
    });
}

AVBuffer* TriSurfCastAVBType(TriSurf* s, AVBuffer* buffer, int kind)
{
    if (kind == TRISURF_AVB_SYSTEM || !buffer)
        return buffer;
    if (TriConversion* c = FindConversion(s, buffer, kind))
        return c->converted;
    return CkptInner<AVBuffer*>(nullptr, [&]() -> AVBuffer* {
        int components = 0, count = 0, dataKind = 0;
        void* data = AVBGetSystemData(buffer, nullptr, &components, &count, &dataKind);
        if (!data)
            CkptRecover(ZTe_INVALIDARG);
        AVBuffer* converted = dataKind ? AVBCreateI(kind, count, components, data)
                                       : AVBCreateV(kind, count, components, data);
        if (!converted)
            return nullptr;
        CkptArm1(0, DestroyArm, converted);
        auto* c = static_cast<TriConversion*>(StdAlloc(sizeof(TriConversion)));
        c->source = buffer;
        c->converted = converted;
        c->kind = kind;
        HashAdd(s->conversions, c);
        return converted;
    });
}

const BBox* TriSurfBound(TriSurf* s)
{
    if (!s->boundsValid && s->numVrts > 0) {
        const float* p = Positions(s);
        BBoxInitF(&s->bounds, p);
        for (int32_t i = 1; i < s->numVrts; ++i)
            BBoxExpandF(&s->bounds, p + 3 * i);
        s->boundsValid = 1;
    }
    return &s->bounds;
}

int TriSurfHitTestByRay(TriSurf* s, int cull, int forward, const double* origin, const double* direction,
                        int32_t* triangle, double* distance, double* u, double* v, double* normal)
{
    if (s->numTris <= 0)
        return 0;
    RayWalk w = {};
    w.surface = s;
    w.origin = origin;
    w.direction = direction;
    w.cull = cull;
    w.forward = forward;
    const int found = CkptFrame(
        [&] {
            BoxTreeEnumerate(TriSurfTree(s), &w, RayBoxTest, RayVisit);
            return w.hit;
        },
        [] { return 0; });
    if (!found)
        return 0;
    if (triangle)
        *triangle = w.triangle;
    if (distance)
        *distance = w.t;
    if (u)
        *u = w.u;
    if (v)
        *v = w.v;
    if (normal)
        for (int k = 0; k < 3; ++k)
            normal[k] = w.normal[k];
    return 1;
}

} // extern "C"
