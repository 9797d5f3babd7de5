// tsurf_trigen.cpp -- the triangle builder (TriGen): vertices with their
// vector values collected through a point octree that welds equal ones,
// triangles in chunks of 1000, written out as one compact surface; and the
// conversion of a mesh into one surface per distinct polygon tag set
// (TriGroupFromMesh).
//
// Sections: The builder, Mesh to surfaces, Exported functions.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/geombox.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/octree.h>

#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/polyvbuf.h>
#include <quillon/ptch.h>

#include "tsurf_internal.h"

namespace {

constexpr int kChunkTriangles = 1000;
constexpr float kWeldValue = 1e-5f;

// --- The builder ---------------------------------------------------------------------

struct TriGenDesc
{
    const char* name; // pooled copy
    uint32_t type;
    int32_t slot;
    int32_t dimension;
};

// A vertex: its index and the values of every slot that existed when it
// was made (later vectors read as zeros).
struct TriGenVertex
{
    int32_t index;
    int32_t count;
    float values[1];
};

struct TriGenChunk
{
    TriGenChunk* next;
    int32_t triangles[kChunkTriangles][3];
    int32_t count;
};

size_t VertexBytes(int32_t count)
{
    return offsetof(TriGenVertex, values) + static_cast<size_t>(count > 0 ? count : 1) * sizeof(float);
}

struct Match
{
    TriGen* gen;
    TriGenVertex* found;
};

} // namespace

struct TriGen
{
    Octree* points;
    OrdArray records;   // TriGenVertex*, in creation order
    OrdArray slots;     // TriGenDesc* at a vector's first slot, else null
    TriGenChunk* chunks; // newest first
    float* current;
    uint32_t currentSize; // floats allocated for current
    GoPool* pool;
    int32_t vertexCount;
    int32_t triangleCount;
    int32_t lastMatch;
};

namespace {

int MatchVertex(void* user, const float*, void* data)
{
    auto* m = static_cast<Match*>(user);
    auto* v = static_cast<TriGenVertex*>(data);
    const int32_t n = static_cast<int32_t>(m->gen->slots.count);
    for (int32_t i = 0; i < n; ++i) {
        const float stored = i < v->count ? v->values[i] : 0.0f;
        if (!(fabsf(m->gen->current[i] - stored) <= kWeldValue))
            return 0;
    }
    m->found = v;
    return 1;
}

void GrowCurrent(TriGen* gen, uint32_t size)
{
    if (size <= gen->currentSize)
        return;
    gen->current = static_cast<float*>(
        StdRealloc(gen->current, gen->currentSize * sizeof(float), size * sizeof(float)));
    for (uint32_t i = gen->currentSize; i < size; ++i)
        gen->current[i] = 0.0f;
    gen->currentSize = size;
}

TriGenDesc* DescAt(TriGen* gen, uint32_t slot)
{
    return slot < gen->slots.count ? static_cast<TriGenDesc*>(gen->slots.items[slot]) : nullptr;
}

} // namespace

// --- Exported functions ----------------------------------------------------------------

extern "C" {

TriGen* TriGenCreate(void)
{
    return CkptInner<TriGen*>(nullptr, [&] {
        auto* gen = static_cast<TriGen*>(StdAlloc(sizeof(TriGen)));
        CkptArm1(0, [](void* g) { TriGenDestroy(static_cast<TriGen*>(g)); }, gen);
        gen->pool = GoPoolCreate();
        gen->points = OctreeCreate(8, nullptr);
        OrdSetMax(&gen->slots, 8);
        for (int i = 0; i < 3; ++i)
            OrdAppend(&gen->slots, nullptr);
        GrowCurrent(gen, 3);
        return gen;
    });
}

void TriGenDestroy(TriGen* gen)
{
    if (!gen)
        return;
    if (gen->points)
        OctreeDestroy(gen->points);
    if (gen->pool)
        GoPoolDestroy(gen->pool);
    OrdFree(&gen->records);
    OrdFree(&gen->slots);
    if (gen->current)
        FreeHeap(gen->current, gen->currentSize * sizeof(float));
    FreeHeap(gen, sizeof(TriGen));
}

int32_t TriGenAddVector(TriGen* gen, uint32_t type, const char* name)
{
    return CkptInner<int32_t>(-1, [&] {
        if (gen->vertexCount > 0)
            DBfail(TSURF_SOURCE, __LINE__, "TriGenAddVector", "attempting to add a vector to a non-empty TriGen");
        const int dimension = VMapTypeDimension(type);
        if (dimension < 1)
            CkptRecover(ZTe_INVALIDARG);
        const uint32_t first = gen->slots.count;
        OrdSetMax(&gen->slots, first + static_cast<uint32_t>(dimension));
        GrowCurrent(gen, first + static_cast<uint32_t>(dimension));
        auto* d = static_cast<TriGenDesc*>(GoPoolAlloc(gen->pool, sizeof(TriGenDesc)));
        d->name = name ? GoPoolString(gen->pool, name) : nullptr;
        d->type = type;
        d->slot = static_cast<int32_t>(first);
        d->dimension = dimension;
        OrdAppend(&gen->slots, d);
        for (int i = 1; i < dimension; ++i)
            OrdAppend(&gen->slots, nullptr);
        return static_cast<int32_t>(first);
    });
}

void TriGenSetVector(TriGen* gen, int32_t slot, const float* values)
{
    const TriGenDesc* d = DescAt(gen, static_cast<uint32_t>(slot));
    if (d)
        memcpy(gen->current + slot, values, static_cast<size_t>(d->dimension) * sizeof(float));
}

int32_t TriGenAddVert(TriGen* gen, const float* position)
{
    return CkptInner<int32_t>(-1, [&] {
        memcpy(gen->current, position, 3 * sizeof(float));
        BBox box;
        BBoxInitF(&box, position);
        BBoxFudge(&box);
        const double scan[6] = {box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]};
        Match m = {gen, nullptr};
        OctreeScanBBox(gen->points, scan, MatchVertex, &m);
        if (m.found) {
            gen->lastMatch = m.found->index;
            return m.found->index;
        }
        const auto n = static_cast<int32_t>(gen->slots.count);
        auto* v = static_cast<TriGenVertex*>(GoPoolAlloc(gen->pool, VertexBytes(n)));
        v->index = gen->vertexCount;
        v->count = n;
        memcpy(v->values, gen->current, static_cast<size_t>(n) * sizeof(float));
        OrdSetMax(&gen->records, gen->records.count + 1);
        OctreeAddPoint(gen->points, position, v);
        OrdAppend(&gen->records, v);
        return gen->vertexCount++;
    });
}

void TriGenAddTriangle(TriGen* gen, int32_t a, int32_t b, int32_t c)
{
    CkptInnerVoid([&] {
        if (!gen->chunks || gen->chunks->count >= kChunkTriangles) {
            auto* chunk = static_cast<TriGenChunk*>(GoPoolAlloc(gen->pool, sizeof(TriGenChunk)));
            chunk->count = 0;
            chunk->next = gen->chunks;
            gen->chunks = chunk;
        }
        int32_t* t = gen->chunks->triangles[gen->chunks->count++];
        t[0] = a;
        t[1] = b;
        t[2] = c;
        gen->triangleCount++;
    });
}

void TriGenMakeSurf(TriGen* gen, TriSurf* surface)
{
    CkptInnerVoid([&] {
        TriSurfClearVectors(surface);
        TriSurfSetSize(surface, gen->vertexCount, gen->triangleCount);
        // Entry k of the compacted list describes surface vector k.
        for (uint32_t slot = 3; slot < gen->slots.count; ++slot)
            if (const TriGenDesc* d = DescAt(gen, slot))
                TriSurfAddVector(surface, d->type, d->name);
        for (uint32_t r = 0; r < gen->records.count; ++r) {
            const auto* v = static_cast<const TriGenVertex*>(gen->records.items[r]);
            float* p = TriSurfVertexAccess(surface, 0, v->index);
            memcpy(p, v->values, 3 * sizeof(float));
            int32_t k = 1;
            for (uint32_t slot = 3; slot < gen->slots.count; ++slot) {
                const TriGenDesc* d = DescAt(gen, slot);
                if (!d)
                    continue;
                float* out = TriSurfVertexAccess(surface, k++, v->index);
                for (int32_t i = 0; i < d->dimension; ++i)
                    out[i] = d->slot + i < v->count ? v->values[d->slot + i] : 0.0f;
            }
        }
        int32_t t = 0;
        for (const TriGenChunk* chunk = gen->chunks; chunk; chunk = chunk->next)
            for (int32_t i = 0; i < chunk->count; ++i)
                memcpy(TriSurfTriangleAccess(surface, t++), chunk->triangles[i], 3 * sizeof(int32_t));
        // The descriptors stay (they live in the pool until the builder goes).
        OctreeClear(gen->points);
        gen->records.count = 0;
        gen->chunks = nullptr;
    });
}

} // extern "C"

// --- Mesh to surfaces ----------------------------------------------------------------

namespace {

struct BucketTag
{
    ListNode node;
    uint32_t type;
    char* value;
};

// The polygons of one tag set and their builder.
struct TagBucket
{
    TagBucket* link;
    uint32_t hash;
    ListHeader tags; // BucketTag, in the order of the polygon that made the bucket
    TriGen* gen;
    int32_t tagCount;
};

uint32_t BucketHash(const void* element)
{
    return static_cast<const TagBucket*>(element)->hash;
}

uint32_t PolygonHash(MeshPolygon* p)
{
    uint32_t hash = 0;
    const int n = PTagCount(p);
    for (int i = 0; i < n; ++i) {
        uint32_t type = 0;
        const char* text = PTagGetByIndex(p, i, &type);
        hash += text ? HashStringIndex(text) : 0u;
    }
    return hash;
}

bool BucketMatches(const TagBucket* b, MeshPolygon* p)
{
    if (b->tagCount != PTagCount(p))
        return false;
    for (const ListNode* n = b->tags.head; n->succ; n = n->succ) {
        const auto* tag = reinterpret_cast<const BucketTag*>(n);
        const char* text = PTagGet(p, tag->type);
        if (!text || !tag->value || strcmp(text, tag->value) != 0)
            return false;
    }
    return true;
}

void FreeBucket(void* element)
{
    auto* b = static_cast<TagBucket*>(element);
    while (ListNode* n = RemHead(&b->tags)) {
        auto* tag = reinterpret_cast<BucketTag*>(n);
        StringFree(tag->value);
        FreeHeap(tag, sizeof(BucketTag));
    }
    TriGenDestroy(b->gen);
    FreeHeap(b, sizeof(TagBucket));
}

struct FromMesh
{
    Mesh* mesh;
    HashTable* buckets;
    OrdArray maps;          // the vertex maps that become vectors
    PolyVBDesc* desc;       // triangles, positions, normals, then one per map
    int32_t descCount;
    PolyVBuf* vbuf;
    PolyVBDesc sizeDesc; // the size pass: triangles only
    PolyVBuf* sizes;
    int32_t* kept;          // builder index of each generated vertex
    int32_t keptRoom;
};

void FreeFromMesh(void* data)
{
    auto* f = static_cast<FromMesh*>(data);
    if (f->sizes)
        PolyVBufDestroy(f->sizes);
    if (f->vbuf) {
        PolyVBufFree(f->vbuf);
        PolyVBufDestroy(f->vbuf);
    }
    if (f->desc)
        FreeHeap(f->desc, static_cast<size_t>(f->descCount) * sizeof(PolyVBDesc));
    if (f->kept)
        FreeHeap(f->kept, static_cast<size_t>(f->keptRoom) * sizeof(int32_t));
    OrdFree(&f->maps);
    if (f->buckets) {
        HashFlush(f->buckets, FreeBucket);
        HashDestroy(f->buckets);
    }
}

bool KeepMap(VMap* map)
{
    const uint32_t type = VMapType(map);
    return VMapDimension(map) > 0 && !(VMapTypeFlags(type) & 2u) && VMapPublicName(map)
        && type != VMAP_POSITION && type != VMAP_NORMAL;
}

TagBucket* Bucket(FromMesh* f, MeshPolygon* p)
{
    const uint32_t hash = PolygonHash(p);
    for (auto* b = static_cast<TagBucket*>(HashLookup(f->buckets, hash)); b; b = b->link)
        if (b->hash == hash && BucketMatches(b, p))
            return b;
    auto* b = static_cast<TagBucket*>(StdAlloc(sizeof(TagBucket)));
    NewList(&b->tags);
    b->hash = hash;
    HashAdd(f->buckets, b); // from here the clean-up frees it
    const int n = PTagCount(p);
    for (int i = 0; i < n; ++i) {
        uint32_t type = 0;
        const char* text = PTagGetByIndex(p, i, &type);
        auto* tag = static_cast<BucketTag*>(StdAlloc(sizeof(BucketTag)));
        AddTail(&b->tags, &tag->node);
        tag->type = type;
        tag->value = StringCopy(text);
        b->tagCount++;
    }
    b->gen = TriGenCreate();
    TriGenAddVector(b->gen, VMAP_NORMAL, "normals");
    for (uint32_t i = 0; i < f->maps.count; ++i) {
        auto* map = static_cast<VMap*>(f->maps.items[i]);
        TriGenAddVector(b->gen, VMapType(map), VMapPublicName(map));
    }
    return b;
}

void AddPolygon(FromMesh* f, MeshPolygon* p)
{
    TagBucket* b = Bucket(f, p);
    PolyVBufResetCount(f->vbuf);
    for (int32_t i = 0; i < f->descCount; ++i)
        AVBUpdateBegin(f->desc[i].buffer, 0);
    PolyVBufGenPoly(p, f->vbuf);
    if (PolyTypeGetID(p->type) == POLY_SUBDIV)
        SUBDVBufSmoothEdge(f->vbuf, p, f->desc[2].buffer, 0);
    for (int32_t i = 0; i < f->descCount; ++i)
        AVBUpdateEnd(f->desc[i].buffer);
    const int32_t vertices = f->desc[1].vertexCount;
    const int32_t triangles = f->desc[0].elementCount;
    if (vertices > f->keptRoom)
        return;
    const float* positions = TriSurfFloats(f->desc[1].buffer);
    for (int32_t v = 0; v < vertices; ++v) {
        int32_t slot = 3;
        for (int32_t c = 2; c < f->descCount; ++c) {
            const int dim = c == 2 ? 3 : VMapDimension(f->desc[c].map);
            TriGenSetVector(b->gen, slot, TriSurfFloats(f->desc[c].buffer) + static_cast<ptrdiff_t>(v) * dim);
            slot += dim;
        }
        f->kept[v] = TriGenAddVert(b->gen, positions + 3 * v);
    }
    const int32_t* t = TriSurfInts(f->desc[0].buffer);
    for (int32_t i = 0; i < triangles; ++i) {
        const int32_t* tri = t + 3 * i;
        if (static_cast<uint32_t>(tri[0]) >= static_cast<uint32_t>(vertices)
            || static_cast<uint32_t>(tri[1]) >= static_cast<uint32_t>(vertices)
            || static_cast<uint32_t>(tri[2]) >= static_cast<uint32_t>(vertices))
            continue;
        TriGenAddTriangle(b->gen, f->kept[tri[0]], f->kept[tri[1]], f->kept[tri[2]]);
    }
}

void Convert(TriGroup* group, Mesh* mesh, FromMesh* f)
{
    f->mesh = mesh;
    f->buckets = HashCreate(BucketHash);
    const int polygons = MeshNumPols(mesh);

    // Size pass: the largest vertex and triangle counts of one polygon.
    int32_t maxVertices = 0, maxTriangles = 0;
    f->sizeDesc.pass = POLYVB_SURFACE;
    f->sizeDesc.kind = POLYVB_TRIANGLES;
    f->sizes = PolyVBufCreate(mesh, &f->sizeDesc, 1);
    for (int i = 0; i < polygons; ++i) {
        PolyVBufResetCount(f->sizes);
        PolyVBufCountPoly(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), f->sizes);
        if (f->sizeDesc.vertexCount > maxVertices)
            maxVertices = f->sizeDesc.vertexCount;
        if (f->sizeDesc.elementCount > maxTriangles)
            maxTriangles = f->sizeDesc.elementCount;
    }

    VMapGetList(&f->maps, mesh, nullptr);
    for (uint32_t i = f->maps.count; i-- > 0;)
        if (!KeepMap(static_cast<VMap*>(f->maps.items[i])))
            OrdRemove(&f->maps, f->maps.items[i], i);

    f->descCount = 3 + static_cast<int32_t>(f->maps.count);
    f->desc = static_cast<PolyVBDesc*>(StdAlloc(static_cast<size_t>(f->descCount) * sizeof(PolyVBDesc)));
    f->desc[0].kind = POLYVB_TRIANGLES;
    f->desc[1].kind = POLYVB_POSITIONS;
    f->desc[2].kind = POLYVB_NORMALS;
    for (uint32_t i = 0; i < f->maps.count; ++i) {
        f->desc[3 + i].kind = POLYVB_MAP;
        f->desc[3 + i].map = static_cast<VMap*>(f->maps.items[i]);
    }
    for (int32_t i = 0; i < f->descCount; ++i)
        f->desc[i].pass = POLYVB_SURFACE;
    f->vbuf = PolyVBufCreate(mesh, f->desc, f->descCount);
    PolyVBufSetCount(f->vbuf, maxTriangles, maxVertices);
    PolyVBufAllocate(f->vbuf, 0);
    f->keptRoom = maxVertices;
    f->kept = static_cast<int32_t*>(StdAlloc(static_cast<size_t>(maxVertices > 0 ? maxVertices : 1) * sizeof(int32_t)));
    if (maxVertices <= 0)
        f->keptRoom = 1;

    for (int i = 0; i < polygons; ++i)
        AddPolygon(f, MeshPolByIndex(mesh, static_cast<uint32_t>(i)));

    HashCursor cursor;
    for (auto* b = static_cast<TagBucket*>(HashIterate(f->buckets, &cursor, nullptr)); b;
         b = static_cast<TagBucket*>(HashIterate(f->buckets, &cursor, b))) {
        TriSurf* s = TriGroupAddSurf(group);
        for (const ListNode* n = b->tags.head; n->succ; n = n->succ)
            TriSurfSetTag(s, reinterpret_cast<const BucketTag*>(n)->type, reinterpret_cast<const BucketTag*>(n)->value);
        TriGenMakeSurf(b->gen, s);
    }
}

} // namespace

extern "C" int TriGroupFromMesh(TriGroup* group, Mesh* mesh)
{
    FromMesh f = {};
    return CkptFrame(
        [&] {
            CkptArm1(1, FreeFromMesh, &f);
            Convert(group, mesh, &f);
            return 1;
        },
        [] { return 0; });
}
