// ptch_subdop.cpp -- the geometry slots of the subdivision type (bound,
// tessellation, edge points, sharp edges) and its vertex-buffer build,
// including the smoothing of drawn normals across polygon borders.
//
// Sections: slots; vertex-buffer state; counts; writing; shared with the
// multiresolution type (tessellation answers, indices, corner values);
// values and storing; edge smoothing; the record's operations.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include "mesh_internal.h"
#include "poly_internal.h"
#include "ptch_internal.h"

namespace {

bool Countable(const MeshPolygon* polygon)
{
    return polygon->vertexCount >= 3 && polygon->vertexCount <= 255;
}

// The valid position layer and the polygon's record in it, or null.
SUBDPoly* Record(Mesh* mesh, MeshPolygon* polygon, SUBDLayer** layer)
{
    if (!Countable(polygon))
        return nullptr;
    SUBDLayer* base = SUBDBaseLayer(mesh);
    if (!base || !base->valid)
        return nullptr;
    *layer = base;
    return SUBDPolyOf(base, polygon);
}

void Extend(float* box, const float* p, bool& first)
{
    for (int k = 0; k < 3; ++k) {
        if (first || p[k] < box[k])
            box[k] = p[k];
        if (first || p[k] > box[3 + k])
            box[3 + k] = p[k];
    }
    first = false;
}

const float* ControlAt(const SUBDEdge* e, const SUBDVertex* r)
{
    return e->start == r ? e->startControl : e->endControl;
}

const float* OtherControl(const SUBDEdge* e, const SUBDVertex* r)
{
    return e->start == r ? e->endControl : e->startControl;
}

// --- Slots -----------------------------------------------------------------------------------

void Bound(MeshPolygon* polygon, Mesh* mesh, void* points, float* box)
{
    SUBDLayer* layer = nullptr;
    SUBDPoly* rec = Record(mesh, polygon, &layer);
    if (!rec) {
        PolyFaceBound(polygon, mesh, points, box);
        return;
    }
    auto* cache = points ? static_cast<MeshPPCache*>(points) : layer->points;
    bool first = true;
    Extend(box, rec->centre, first);
    for (int i = 0; i < rec->count; ++i) {
        const SUBDCorner& c = rec->corners[i];
        if (const float* p = cache ? MeshPPosition(cache, polygon->vertexList[i]) : nullptr)
            Extend(box, p, first);
        Extend(box, c.record->limit, first);
        Extend(box, c.midpoint, first);
        Extend(box, c.inner, first);
        Extend(box, c.edge->midpoint, first);
        Extend(box, c.edge->startControl, first);
        Extend(box, c.edge->endControl, first);
    }
}

SUBDLevelTable* TableFor(Mesh* mesh, MeshPolygon* polygon, SUBDLayer** layer)
{
    if (!Record(mesh, polygon, layer))
        return nullptr;
    return SUBDSharedTable((*layer)->owner, polygon->vertexCount);
}

void Count(MeshPolygon* polygon, Mesh* mesh, PolyTess* t)
{
    SUBDTessNone(t);
    SUBDLayer* layer = nullptr;
    if (SUBDLevelTable* table = TableFor(mesh, polygon, &layer))
        SUBDTessCounts(t, table);
}

void Tessellate(MeshPolygon* polygon, Mesh* mesh, PolyTess* t)
{
    SUBDTessNone(t);
    SUBDLayer* layer = nullptr;
    SUBDLevelTable* table = TableFor(mesh, polygon, &layer);
    if (!table)
        return;
    SUBDScratch* s = CkptFrame([&] { return SUBDThreadScratch(table->pointCount); },
                               []() -> SUBDScratch* { return nullptr; });
    if (!s)
        return;
    const bool normals = (t->flags & 0x1) != 0;
    SUBDGridEval(layer, polygon, table, nullptr, table->pointCount, s->positions,
                 normals ? s->normals : nullptr);
    SUBDTessTable(t, table, s->positions, normals ? s->normals : nullptr);
}

// The 2L + 1 points of an edge's limit curve into out.
void EdgeCurve(SUBDPoly* rec, int e, int level, float* out)
{
    const SUBDCorner& c = rec->corners[e];
    const SUBDVertex* a = c.record;
    const SUBDVertex* b = rec->corners[(e + 1) % rec->count].record;
    const SUBDEdge* edge = c.edge;
    const float* qa = ControlAt(edge, a);
    const float* qb = OtherControl(edge, a);
    const float* m = edge->midpoint;
    const int L = level;
    memcpy(out, a->limit, sizeof(float) * 3);
    memcpy(out + 3 * (2 * L), b->limit, sizeof(float) * 3);
    memcpy(out + 3 * L, m, sizeof(float) * 3);
    for (int i = 1; i < L; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(L);
        const float w0 = (1 - t) * (1 - t), w1 = 2 * t * (1 - t), w2 = t * t;
        for (int k = 0; k < 3; ++k) {
            out[3 * i + k] = a->limit[k] * w0 + qa[k] * w1 + m[k] * w2;
            out[3 * (2 * L - i) + k] = b->limit[k] * w0 + qb[k] * w1 + m[k] * w2;
        }
    }
}

void Edge(MeshPolygon* polygon, Mesh* mesh, PolyEdgeGeom* g)
{
    g->pointCount = 0;
    SUBDLayer* layer = nullptr;
    SUBDPoly* rec = Record(mesh, polygon, &layer);
    if (!rec || g->edge < 0 || g->edge >= rec->count)
        return;
    const int L = layer->owner->tableLevel;
    SUBDScratch* s =
        CkptFrame([&] { return SUBDThreadScratch(2 * L + 1); }, []() -> SUBDScratch* { return nullptr; });
    if (!s)
        return;
    EdgeCurve(rec, g->edge, L, s->positions);
    g->pointCount = 2 * L + 1;
    g->points = s->positions;
}

int Usable(MeshPolygon* polygon)
{
    return Countable(polygon) ? 1 : 0;
}

int HardEdge(MeshPolygon* polygon, Mesh* mesh, int edge)
{
    SUBDLayer* layer = nullptr;
    SUBDPoly* rec = Record(mesh, polygon, &layer);
    if (!rec || edge < 0 || edge >= rec->count)
        return 1;
    return rec->corners[edge].edge->weight >= 1.0f ? 1 : 0;
}

// --- Vertex-buffer state ----------------------------------------------------------------------

struct VBState
{
    SUBDLayer* base;
    SUBDLayer** layers; // per descriptor
    Mesh* mesh;
    PolyVBDesc* d;
    SUBDLevelTable* own[SUBD_TABLES];
    SUBDScratch scratch;
    int32_t count;
    int32_t level;
    bool normals; // a descriptor wants smooth normals
    bool points;  // a descriptor wants positions or normals
};

PolyType* Type()
{
    return SUBDTypeRecord();
}

void FreeOwnTables(VBState* s)
{
    for (auto& t : s->own) {
        if (t)
            SUBDLevelTableFree(t);
        t = nullptr;
    }
}

void VBFree(void* state)
{
    auto* s = static_cast<VBState*>(state);
    if (!s)
        return;
    FreeOwnTables(s);
    SUBDScratchFree(&s->scratch);
    if (s->layers)
        FreeHeap(s->layers, sizeof(SUBDLayer*) * static_cast<size_t>(s->count));
    FreeHeap(s, sizeof(VBState));
}

void VBFreeArm(void* state)
{
    VBFree(state);
}

void* VBAlloc(Mesh* mesh, PolyVBDesc* d, int count)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        SUBDLayer* base = SUBDBaseLayer(mesh);
        if (!base)
            return nullptr;
        auto* s = static_cast<VBState*>(StdAlloc(sizeof(VBState)));
        CkptArm1(0, VBFreeArm, s);
        s->base = base;
        s->mesh = mesh;
        s->d = d;
        s->count = count;
        s->level = base->owner->tableLevel;
        s->layers =
            static_cast<SUBDLayer**>(StdAlloc(sizeof(SUBDLayer*) * static_cast<size_t>(count ? count : 1)));
        const bool linear = SUBDGetLinearUV(mesh) != 0;
        for (int i = 0; i < count; ++i) {
            s->layers[i] = base;
            if (SUBDVBSmoothUV(d[i], linear)) {
                SUBDLayer* uv = SUBDUVLayer(mesh, d[i].map);
                s->layers[i] = uv ? uv : base;
            }
            if (d[i].pass <= POLYVB_WIRE) {
                if (d[i].kind == POLYVB_NORMALS)
                    s->normals = true;
                if (d[i].kind == POLYVB_POSITIONS || d[i].kind == POLYVB_NORMALS
                    || d[i].kind == POLYVB_POLYNORMAL)
                    s->points = true;
            }
        }
        return s;
    });
}

SUBDLevelTable* PickTable(VBState* s, int n)
{
    SUBDMeta* meta = s->base->owner;
    if (s->level == meta->tableLevel)
        return SUBDSharedTable(meta, n);
    if (!s->own[n])
        s->own[n] = CkptFrame([&] { return SUBDLevelTableCreate(n, s->level); },
                              []() -> SUBDLevelTable* { return nullptr; });
    return s->own[n];
}

// --- Counts -----------------------------------------------------------------------------------

// The vertices and elements a descriptor receives for an n-gon.
void Sizes(const PolyVBDesc& d, const SUBDLevelTable* t, int n, int* vertices, int* elements)
{
    const int L = t->level;
    *vertices = 0;
    *elements = 0;
    switch (d.pass) {
    case 0:
        *vertices = t->pointCount;
        break;
    case 1:
        *vertices = 2 * n * L;
        break;
    case 2:
        *vertices = 2 * n;
        break;
    case 3:
        *vertices = n;
        break;
    default:
        return;
    }
    const int b = d.pass <= 1 ? 2 * n * L : n;
    switch (d.kind) {
    case POLYVB_TRIANGLES:
        *elements = d.pass == 0 ? 2 * t->quadCount : 0;
        break;
    case POLYVB_LINES:
        *elements = b;
        break;
    case POLYVB_EDGE:
        *elements = b / n;
        break;
    case POLYVB_VERTEX:
        *elements = 1;
        break;
    default:
        break;
    }
}

bool Takes(VBState* s, MeshPolygon* polygon)
{
    return s && s->base->valid && Countable(polygon) && SUBDPolyOf(s->base, polygon);
}

void VBCount(void* state, MeshPolygon* polygon)
{
    auto* s = static_cast<VBState*>(state);
    if (!Takes(s, polygon))
        return;
    SUBDLevelTable* t = PickTable(s, polygon->vertexCount);
    if (!t)
        return;
    for (int i = 0; i < s->count; ++i) {
        int v, e;
        Sizes(s->d[i], t, polygon->vertexCount, &v, &e);
        s->d[i].vertexCount += v;
        s->d[i].elementCount += e;
    }
}

// --- Writing ----------------------------------------------------------------------------------

// The point numbers a pass describes: all table points, or the outline.
const int32_t* PointList(const SUBDLevelTable* t, int pass, int* count)
{
    *count = pass == 0 ? t->pointCount : t->outlineCount;
    return pass == 0 ? nullptr : t->outline;
}

} // namespace

// --- Shared with the multiresolution type -----------------------------------------------------

void SUBDTessNone(PolyTess* t)
{
    t->kind = 0;
    t->vertexCount = 0;
    t->elementCount = 0;
    t->weighted = 0;
}

void SUBDTessCounts(PolyTess* t, const SUBDLevelTable* table)
{
    t->kind = 4;
    t->vertexCount = table->pointCount;
    t->elementCount = table->quadCount;
}

void SUBDTessTable(PolyTess* t, const SUBDLevelTable* table, float* positions, float* normals)
{
    SUBDTessCounts(t, table);
    t->weighted = table->weightsPerPoint;
    t->elements = reinterpret_cast<uint32_t*>(table->quads);
    t->sourceIndices = table->corners;
    t->sourceWeights = table->weights;
    t->positions = positions;
    t->normals = normals;
}

void SUBDQuadCross(const float* positions, const int32_t* quad, float* out)
{
    const float* pa = positions + 3 * quad[0];
    const float* pb = positions + 3 * quad[1];
    const float* pc = positions + 3 * quad[2];
    const float u[3] = {pa[0] - pc[0], pa[1] - pc[1], pa[2] - pc[2]};
    const float v[3] = {pb[0] - pc[0], pb[1] - pc[1], pb[2] - pc[2]};
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}

bool SUBDVBSmoothUV(const PolyVBDesc& d, bool linearUV)
{
    return d.kind == POLYVB_MAP && d.map && VMapType(d.map) == VMAP_TEXTURE && !linearUV;
}

void SUBDVBWriteIndices(PolyVBDesc& d, MeshPolygon* polygon, const SUBDLevelTable* t, int elements)
{
    const int n = polygon->vertexCount;
    const int L = t->level;
    const int loop = 2 * n * L;
    auto* out = elements > 0 ? PolyVBGrab<uint32_t>(&d, elements) : nullptr;
    if (!out)
        return;
    const uint32_t base = static_cast<uint32_t>(d.vertexCount);
    const int e = ((d.width % n) + n) % n;
    auto outlineAt = [&](int k) -> uint32_t {
        k %= loop;
        return base + static_cast<uint32_t>(d.pass == 0 ? t->outline[k] : k);
    };
    uint32_t* w = out;
    switch (d.kind) {
    case POLYVB_TRIANGLES:
        for (int q = 0; q < t->quadCount; ++q) {
            const int32_t* a = t->quads + 4 * q;
            const uint32_t tri[6] = {static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1]),
                                     static_cast<uint32_t>(a[2]), static_cast<uint32_t>(a[3]),
                                     static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[2])};
            for (uint32_t idx : tri)
                *w++ = base + idx;
        }
        break;
    case POLYVB_LINES:
        if (d.pass <= 1) {
            for (int k = 0; k < loop; ++k) {
                *w++ = outlineAt(k);
                *w++ = outlineAt(k + 1);
            }
        } else if (d.pass == 3) {
            for (int k = 0; k < n; ++k) {
                *w++ = base + static_cast<uint32_t>(k);
                *w++ = base + static_cast<uint32_t>((k + 1) % n);
            }
        } else {
            for (int k = 0; k < n; ++k) {
                *w++ = base + static_cast<uint32_t>(2 * k);
                *w++ = base + static_cast<uint32_t>(2 * k + 1);
            }
        }
        break;
    case POLYVB_EDGE:
        if (d.pass <= 1) {
            for (int k = 0; k < 2 * L; ++k) {
                *w++ = outlineAt(2 * e * L + k);
                *w++ = outlineAt(2 * e * L + k + 1);
            }
        } else if (d.pass == 3) {
            *w++ = base + static_cast<uint32_t>(e);
            *w++ = base + static_cast<uint32_t>((e + 1) % n);
        } else {
            *w++ = base + static_cast<uint32_t>(2 * e);
            *w++ = base + static_cast<uint32_t>(2 * e + 1);
        }
        break;
    default:
        *w++ = d.pass <= 1 ? outlineAt(2 * e * L) : base + static_cast<uint32_t>(d.pass == 3 ? e : 2 * e);
        break;
    }
    AVBDrop(d.buffer);
}

namespace {

void Normalize(float* a)
{
    const float l = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (l > 0.0f)
        for (int k = 0; k < 3; ++k)
            a[k] /= l;
}

} // namespace

bool SUBDVBCornerValues(const PolyVBDesc& d, MeshPolygon* polygon, const SUBDLevelTable* t, const int32_t* list,
                        int count, int dim, float* out)
{
    const int n = polygon->vertexCount;
    bool missing = false;
    std::vector<const float*> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        values[static_cast<size_t>(i)] = PolyVBValue(&d, polygon->vertexList[i], polygon);
        missing = missing || !values[static_cast<size_t>(i)];
    }
    for (int k = 0; k < count; ++k) {
        const int p = list ? list[k] : k;
        const float* w = t->weights + static_cast<size_t>(p) * static_cast<size_t>(n);
        float* at = out + static_cast<size_t>(k) * static_cast<size_t>(dim);
        for (int c = 0; c < dim; ++c)
            at[c] = 0.0f;
        for (int i = 0; i < n; ++i)
            if (const float* v = values[static_cast<size_t>(i)])
                for (int c = 0; c < dim; ++c)
                    at[c] += w[i] * v[c];
    }
    return !missing;
}

// --- Values and storing ---------------------------------------------------------------------

namespace {

void WriteValues(VBState* s, int index, MeshPolygon* polygon, SUBDLevelTable* t, int vertices,
                 const float* positions, const float* normals, void* points)
{
    PolyVBDesc& d = s->d[index];
    const int dim = PolyVBComponents(&d);
    auto* out = vertices > 0 ? PolyVBGrab<float>(&d, vertices) : nullptr;
    if (!out)
        return;
    memset(out, 0, sizeof(float) * static_cast<size_t>(dim) * static_cast<size_t>(vertices));
    const int n = polygon->vertexCount;
    int count = 0;
    const int32_t* list = PointList(t, d.pass, &count);
    auto pointOf = [&](int k) { return list ? list[k] : k; };
    auto* cache = points ? static_cast<MeshPPCache*>(points) : s->base->points;
    switch (d.kind) {
    case POLYVB_POSITIONS:
        if (d.pass <= 1 && positions) {
            for (int k = 0; k < count; ++k)
                memcpy(out + 3 * k, positions + 3 * pointOf(k), sizeof(float) * 3);
        } else if (d.pass >= 2) {
            SUBDPoly* rec = SUBDPolyOf(s->base, polygon);
            for (int i = 0; i < n; ++i) {
                const float* p = cache ? MeshPPosition(cache, polygon->vertexList[i]) : nullptr;
                float* at = out + 3 * (d.pass == 2 ? 2 * i : i);
                if (p)
                    memcpy(at, p, sizeof(float) * 3);
                if (d.pass == 2 && rec)
                    memcpy(at + 3, rec->corners[i].record->limit, sizeof(float) * 3);
            }
        }
        break;
    case POLYVB_NORMALS:
        if (d.pass <= 1 && normals)
            for (int k = 0; k < count; ++k)
                memcpy(out + 3 * k, normals + 3 * pointOf(k), sizeof(float) * 3);
        break;
    case POLYVB_POLYNORMAL:
        if (d.pass == 0 && positions)
            for (int q = 0; q < t->quadCount; ++q) {
                const int32_t* a = t->quads + 4 * q;
                float* at = out + 3 * a[2];
                if (at[0] != 0.0f || at[1] != 0.0f || at[2] != 0.0f)
                    continue;
                SUBDQuadCross(positions, a, at);
                Normalize(at);
            }
        break;
    case POLYVB_MAP:
    case POLYVB_VALUES:
        if (d.pass > 1)
            break;
        if (d.kind == POLYVB_MAP && s->layers[index] != s->base) {
            SUBDLayer* uv = s->layers[index];
            if (uv->valid && SUBDPolyOf(uv, polygon)) {
                std::vector<float> grid(3 * static_cast<size_t>(count));
                SUBDGridEval(uv, polygon, t, list, count, grid.data(), nullptr);
                for (int k = 0; k < count; ++k)
                    for (int c = 0; c < dim && c < 2; ++c)
                        out[k * dim + c] = grid[3 * static_cast<size_t>(k) + static_cast<size_t>(c)];
            }
            break;
        }
        if (d.kind == POLYVB_MAP && !d.map)
            break;
        if (!SUBDVBCornerValues(d, polygon, t, list, count, dim, out) && d.kind == POLYVB_MAP
            && !(VMapFlags(d.map) & VMAP_ZERO_MISSING))
            memset(out, 0, sizeof(float) * static_cast<size_t>(dim) * static_cast<size_t>(vertices));
        break;
    default:
        break;
    }
    AVBDrop(d.buffer);
}

void VBStore(void* state, MeshPolygon* polygon, void* points)
{
    auto* s = static_cast<VBState*>(state);
    if (!Takes(s, polygon))
        return;
    const int n = polygon->vertexCount;
    SUBDLevelTable* t = PickTable(s, n);
    if (!t)
        return;
    float* positions = nullptr;
    float* normals = nullptr;
    if (s->points) {
        if (!CkptFrame(
                [&] {
                    SUBDScratchReserve(&s->scratch, t->pointCount);
                    return 1;
                },
                [] { return 0; }))
            return;
        positions = s->scratch.positions;
        normals = s->normals ? s->scratch.normals : nullptr;
        SUBDGridEval(s->base, polygon, t, nullptr, t->pointCount, positions, normals);
    }
    for (int i = 0; i < s->count; ++i) {
        PolyVBDesc& d = s->d[i];
        int vertices, elements;
        Sizes(d, t, n, &vertices, &elements);
        if (PolyVBCountsElements(d.kind))
            SUBDVBWriteIndices(d, polygon, t, elements);
        else if (d.kind < POLYVB_KINDS)
            WriteValues(s, i, polygon, t, vertices, positions, normals, points);
        d.vertexCount += vertices;
        d.elementCount += elements;
    }
}

} // namespace

// --- Edge smoothing ---------------------------------------------------------------------------

namespace {

// The normals at a polygon's outline entries of one edge (2L + 1 points,
// from its corner edge to edge + 1), with creases.
void EdgeNormals(SUBDLayer* layer, MeshPolygon* polygon, SUBDLevelTable* t, int edge, float* out)
{
    const int L = t->level;
    const int loop = t->outlineCount;
    std::vector<int32_t> list(static_cast<size_t>(2 * L + 1));
    for (int k = 0; k <= 2 * L; ++k)
        list[static_cast<size_t>(k)] = t->outline[(2 * edge * L + k) % loop];
    std::vector<float> positions(3 * list.size());
    SUBDGridEval(layer, polygon, t, list.data(), 2 * L + 1, positions.data(), out);
}

// The corner normal of a polygon at a vertex, with creases.
bool CornerNormalAt(SUBDLayer* layer, MeshPolygon* polygon, MeshVertex* vertex, int level, float* out)
{
    const int corner = PolygonVertexIndex(polygon, vertex);
    if (corner < 0 || !SUBDPolyOf(layer, polygon))
        return false;
    SUBDPatch patch;
    float position[3];
    SUBDPatchSetup(layer, polygon, &patch, corner, 1, level);
    SUBDPatchEval(&patch, position, out, 1.0f, 1.0f);
    return true;
}

MeshPolygon* Across(const SUBDEdge* e, const MeshPolygon* polygon)
{
    if (!e->polygon[0] || !e->polygon[1])
        return nullptr;
    return e->polygon[0] == polygon ? e->polygon[1] : e->polygon[0];
}

} // namespace

extern "C" void SUBDVBufSmoothEdge(PolyVBuf* buffer, MeshPolygon* polygon, void* normalBuffer, int start)
{
    if (!buffer || !polygon || !normalBuffer || !Countable(polygon))
        return;
    auto* s = static_cast<VBState*>(PolyVBufGetData(buffer, Type()));
    if (!s || !s->base->valid)
        return;
    SUBDLayer* layer = s->base;
    SUBDPoly* rec = SUBDPolyOf(layer, polygon);
    if (!rec)
        return;
    const int n = rec->count;
    bool regular = true;
    for (int i = 0; i < n && regular; ++i) {
        int around = 0;
        if (layer->ic)
            MeshICVertexList(layer->ic, polygon->vertexList[i], &around);
        regular = rec->corners[i].edge->weight < 0.75f && around == 4;
    }
    if (regular)
        return;
    SUBDLevelTable* t = PickTable(s, n);
    if (!t)
        return;
    auto* normals = static_cast<float*>(AVBGrab(static_cast<AVBuffer*>(normalBuffer), start, t->pointCount));
    if (!normals)
        return;
    const int L = t->level;
    std::vector<float> theirs(3 * static_cast<size_t>(2 * L + 1));
    for (int e = 0; e < n; ++e) {
        const SUBDEdge* edge = rec->corners[e].edge;
        MeshPolygon* other = edge->weight < 1.0f ? Across(edge, polygon) : nullptr;
        SUBDPoly* orec = other ? SUBDPolyOf(layer, other) : nullptr;
        if (!orec)
            continue;
        int oe = -1;
        for (int k = 0; k < orec->count; ++k)
            if (orec->corners[k].edge == edge)
                oe = k;
        if (oe < 0)
            continue;
        SUBDLevelTable* ot = PickTable(s, orec->count);
        if (!ot)
            continue;
        EdgeNormals(layer, other, ot, oe, theirs.data());
        for (int k = 1; k < 2 * L; ++k) {
            float* mine = normals + 3 * t->outline[(2 * e * L + k) % t->outlineCount];
            const float* add = theirs.data() + 3 * (2 * L - k);
            for (int c = 0; c < 3; ++c)
                mine[c] += add[c];
            Normalize(mine);
        }
    }
    for (int i = 0; i < n; ++i) {
        const SUBDCorner& corner = rec->corners[i];
        if (SUBDUses(corner.record) == 4)
            continue;
        MeshVertex* vertex = polygon->vertexList[i];
        float* mine = normals + 3 * (1 + i * L * (L + 1) + (L - 1) * (L + 1) + L);
        // Polygons already summed, kept here rather than in shared marks so
        // that render threads can smooth at once.
        std::vector<MeshPolygon*> visited{polygon};
        std::vector<const SUBDEdge*> front{corner.edge, rec->corners[(i + n - 1) % n].edge};
        while (!front.empty()) {
            const SUBDEdge* edge = front.back();
            front.pop_back();
            if (edge->weight >= 1.0f)
                continue;
            for (MeshPolygon* next : {edge->polygon[0], edge->polygon[1]}) {
                if (!next || std::find(visited.begin(), visited.end(), next) != visited.end())
                    continue;
                visited.push_back(next);
                float add[3];
                if (!CornerNormalAt(layer, next, vertex, L, add))
                    continue;
                for (int c = 0; c < 3; ++c)
                    mine[c] += add[c];
                SUBDPoly* nrec = SUBDPolyOf(layer, next);
                const int at = PolygonVertexIndex(next, vertex);
                if (nrec && at >= 0) {
                    front.push_back(nrec->corners[at].edge);
                    front.push_back(nrec->corners[(at + nrec->count - 1) % nrec->count].edge);
                }
            }
        }
        Normalize(mine);
    }
    AVBDrop(static_cast<AVBuffer*>(normalBuffer));
}

extern "C" void SUBDVBufSetLevel(PolyVBuf* buffer, int level)
{
    auto* s = buffer ? static_cast<VBState*>(PolyVBufGetData(buffer, Type())) : nullptr;
    if (!s)
        return;
    FreeOwnTables(s);
    s->level = level < 1 ? 1 : (level > SUBD_MAX_LEVEL ? SUBD_MAX_LEVEL : level);
}

// --- The record's operations ------------------------------------------------------------------

void SUBDFillOperations(PolyType* type)
{
    type->bound = Bound;
    type->tessellate = Tessellate;
    type->count = Count;
    type->edge = Edge;
    type->usable = Usable;
    type->hardEdge = HardEdge;
    type->vbCreate = VBAlloc;
    type->vbDestroy = VBFree;
    type->vbCount = VBCount;
    type->vbGenerate = VBStore;
}

int SUBDEdgeCurve(SUBDLayer* layer, MeshPolygon* polygon, int edge, int level, float* out)
{
    SUBDPoly* rec = SUBDPolyOf(layer, polygon);
    if (!rec || edge < 0 || edge >= rec->count)
        return 0;
    EdgeCurve(rec, edge, level, out);
    return 1;
}
