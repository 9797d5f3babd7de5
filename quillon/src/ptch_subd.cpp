// ptch_subd.cpp -- the subdivision surface of a mesh's subdiv polygons: its
// metadata (a position layer and UV layers), and the construction of each
// layer: one weighted Catmull-Clark step (face, edge and vertex points with
// creases), the inner points of every corner quad, the Bezier controls of
// every edge and the limit points of every vertex.
//
// Sections: values; records; layers; construction passes; validation.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/mt.h>

#include "mesh_internal.h"
#include "ptch_internal.h"

namespace {

constexpr uint32_t kVerx = ZT_ID4('V', 'E', 'R', 'X');
constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
const float kZero[3] = {0, 0, 0};

// --- Values ---------------------------------------------------------------------------------

bool IsSubdiv(const MeshPolygon* polygon)
{
    return polygon && polygon->type && polygon->type->code == POLY_SUBDIV && polygon->vertexCount >= 3
        && polygon->vertexCount <= 255;
}

// The value of a vertex in a polygon: its cached position, or its UV (third
// component 0); null when a UV layer finds none.
const float* Value(SUBDLayer* layer, MeshVertex* vertex, MeshPolygon* polygon, float* scratch)
{
    if (!layer->uv) {
        const float* p = layer->points ? MeshPPosition(layer->points, vertex) : nullptr;
        return p ? p : kZero;
    }
    const float* uv = polygon ? VMapEval(layer->uv, vertex, polygon) : VMapGet(layer->uv, vertex);
    if (!uv)
        return nullptr;
    scratch[0] = uv[0];
    scratch[1] = uv[1];
    scratch[2] = 0.0f;
    return scratch;
}

// The value or zeros.
void ValueOr0(SUBDLayer* layer, MeshVertex* vertex, MeshPolygon* polygon, float* out)
{
    float s[3];
    const float* v = Value(layer, vertex, polygon, s);
    for (int k = 0; k < 3; ++k)
        out[k] = v ? v[k] : 0.0f;
}

bool IsSplit(SUBDLayer* layer, MeshVertex* vertex, MeshPolygon* polygon)
{
    return layer->uv && VMapPGet(layer->uv, vertex, polygon) != nullptr;
}

float EdgeWeight(SUBDLayer* layer, MeshVertex* a, MeshVertex* b)
{
    if (layer->uv || !layer->weights)
        return 0.0f;
    const float* w = VMapEGet(layer->weights, a, b);
    if (!w || !(w[0] == w[0]))
        return 0.0f;
    return w[0] < -1.0f ? -1.0f : (w[0] > 1.0f ? 1.0f : w[0]);
}

void Add3(float* a, const float* b)
{
    a[0] += b[0];
    a[1] += b[1];
    a[2] += b[2];
}

void Set3(float* a, const float* b)
{
    a[0] = b[0];
    a[1] = b[1];
    a[2] = b[2];
}

// --- Records --------------------------------------------------------------------------------

void PolyRecFree(void* value, void*)
{
    auto* rec = static_cast<SUBDPoly*>(value);
    if (rec->corners)
        FreeHeap(rec->corners, sizeof(SUBDCorner) * rec->count);
    rec->corners = nullptr;
    rec->count = 0;
}

SUBDVertex* FirstRecord(SUBDLayer* layer, MeshVertex* vertex)
{
    return MeshElementRegistered(&vertex->head)
        ? static_cast<SUBDVertex*>(XtraFastGet(layer->vertices, &vertex->head))
        : nullptr;
}

SUBDVertex* NewRecord(SUBDLayer* layer, MeshVertex* vertex, MeshPolygon* polygon)
{
    auto* r = static_cast<SUBDVertex*>(BZAlloc(layer->vertexZone));
    memset(r, 0, sizeof(*r));
    r->vertex = vertex;
    r->polygon = polygon;
    return r;
}

// The edge (a, b) in a's vertex list or (b, a) in b's, null when none.
SUBDEdge* FindEdge(SUBDVertex* a, SUBDVertex* b, SUBDLayer* layer)
{
    SUBDVertex* fa = FirstRecord(layer, a->vertex);
    SUBDVertex* fb = FirstRecord(layer, b->vertex);
    for (SUBDEdge* e = fa ? fa->edges : nullptr; e; e = e->next)
        if (e->start == a && e->end == b)
            return e;
    for (SUBDEdge* e = fb ? fb->edges : nullptr; e; e = e->next)
        if (e->start == b && e->end == a)
            return e;
    return nullptr;
}

// Calls fn (edge, neighbour vertex) for every edge between the record and a
// record of one of its vertex's neighbours.
template <class Fn>
void ForRecordEdges(SUBDLayer* layer, SUBDVertex* r, Fn&& fn)
{
    int count = 0;
    MeshVertex** around = layer->ic ? MeshICVertexList(layer->ic, r->vertex, &count) : nullptr;
    for (int i = 0; i < count; ++i) {
        if (around[i] == r->vertex)
            continue;
        for (SUBDVertex* o = FirstRecord(layer, around[i]); o; o = o->next)
            if (SUBDEdge* e = FindEdge(r, o, layer))
                fn(e, around[i]);
    }
}

// Keeps the three largest weights (w[0] >= w[1] >= w[2]) with their neighbours.
struct TopThree
{
    float w[3] = {-5.0f, -5.0f, -5.0f};
    MeshVertex* v[3] = {nullptr, nullptr, nullptr};

    void Add(float weight, MeshVertex* vertex)
    {
        for (int i = 0; i < 3; ++i)
            if (weight > w[i]) {
                for (int k = 2; k > i; --k) {
                    w[k] = w[k - 1];
                    v[k] = v[k - 1];
                }
                w[i] = weight;
                v[i] = vertex;
                return;
            }
    }
};

} // namespace

// --- Layers ---------------------------------------------------------------------------------

SUBDPoly* SUBDPolyOf(SUBDLayer* layer, MeshPolygon* polygon)
{
    if (!layer || !polygon || !MeshElementRegistered(&polygon->head))
        return nullptr;
    if (!XtraTest(layer->polygons, &polygon->head))
        return nullptr;
    auto* rec = static_cast<SUBDPoly*>(XtraFastGet(layer->polygons, &polygon->head));
    return rec && rec->corners && rec->count == polygon->vertexCount ? rec : nullptr;
}

SUBDVertex* SUBDVertexOf(SUBDLayer* layer, MeshVertex* vertex)
{
    return layer && vertex ? FirstRecord(layer, vertex) : nullptr;
}

namespace {

void ClearLayer(SUBDLayer* layer)
{
    XtraClear(layer->polygons);
    XtraClear(layer->vertices);
    BZClear(layer->edgeZone);
    BZClear(layer->vertexZone);
    layer->polygonCount = 0;
}

void LayerFree(SUBDLayer* layer)
{
    if (layer->polygons)
        XtraFree(layer->polygons);
    if (layer->vertices)
        XtraFree(layer->vertices);
    if (layer->edgeZone)
        BZDestroy(layer->edgeZone);
    if (layer->vertexZone)
        BZDestroy(layer->vertexZone);
    if (layer->name)
        StringFree(layer->name);
    FreeHeap(layer, sizeof(SUBDLayer));
}

void LayerFreeArm(void* layer)
{
    LayerFree(static_cast<SUBDLayer*>(layer));
}

void Unlink(SUBDMeta* meta, SUBDLayer* layer)
{
    for (SUBDLayer** at = &meta->layers; *at; at = &(*at)->next)
        if (*at == layer) {
            *at = layer->next;
            return;
        }
}

} // namespace

SUBDLayer* SUBDLayerCreate(SUBDMeta* meta, VMap* map, int link)
{
    return CkptInner<SUBDLayer*>(nullptr, [&] {
        auto* layer = static_cast<SUBDLayer*>(StdAlloc(sizeof(SUBDLayer)));
        CkptArm1(0, LayerFreeArm, layer);
        layer->owner = meta;
        layer->uv = map;
        layer->edgeZone = BZCreate(sizeof(SUBDEdge));
        layer->vertexZone = BZCreate(sizeof(SUBDVertex));
        Mesh* root = MeshRootOf(meta->mesh);
        layer->polygons = XtraAlloc(kPoly, root, sizeof(SUBDPoly), PolyRecFree, nullptr);
        layer->vertices = XtraAlloc(kVerx, root, 0, nullptr, nullptr);
        layer->weights = VMapFindPublic(meta->mesh, VMAP_SUBDIV, "Subdivision", 0);
        if (map && VMapPublicName(map))
            layer->name = StringCopy(VMapPublicName(map));
        if (link)
            SUBDLayerLink(meta, layer);
        return layer;
    });
}

void SUBDLayerLink(SUBDMeta* meta, SUBDLayer* layer)
{
    SUBDLayer** at = &meta->layers;
    while (*at)
        at = &(*at)->next;
    *at = layer;
}

void SUBDLayerFree(SUBDLayer* layer)
{
    LayerFree(layer);
}

SUBDLayer* SUBDFindLayer(SUBDMeta* meta, VMap* map)
{
    if (!meta)
        return nullptr;
    for (SUBDLayer* layer = meta->layers; layer; layer = layer->next)
        if (layer->uv == map)
            return layer;
    return nullptr;
}

// --- Construction passes ----------------------------------------------------------------------

namespace {

// Pass 1: the polygon records and the vertex records of their corners.
void BuildCorners(SUBDLayer* layer, MeshPolygon* polygon)
{
    if (!IsSubdiv(polygon)) {
        if (MeshElementRegistered(&polygon->head) && XtraTest(layer->polygons, &polygon->head))
            XtraSet(layer->polygons, &polygon->head, nullptr);
        return;
    }
    const int n = polygon->vertexCount;
    float values[3];
    if (layer->uv)
        for (int i = 0; i < n; ++i)
            if (!Value(layer, polygon->vertexList[i], polygon, values)) {
                XtraSet(layer->polygons, &polygon->head, nullptr);
                return;
            }
    auto* rec = MeshSlotGet<SUBDPoly>(layer->polygons, &polygon->head);
    if (!rec)
        return;
    if (rec->count != n || !rec->corners) {
        PolyRecFree(rec, nullptr);
        rec->corners = static_cast<SUBDCorner*>(StdAlloc(sizeof(SUBDCorner) * static_cast<size_t>(n)));
        rec->count = static_cast<uint8_t>(n);
    }
    for (int i = 0; i < n; ++i) {
        MeshVertex* vertex = polygon->vertexList[i];
        SUBDVertex* first = FirstRecord(layer, vertex);
        if (!first) {
            first = NewRecord(layer, vertex, nullptr);
            XtraSet(layer->vertices, &vertex->head, first);
        }
        SUBDVertex* chosen = first;
        if (IsSplit(layer, vertex, polygon)) {
            float mine[3], theirs[3];
            ValueOr0(layer, vertex, polygon, mine);
            chosen = nullptr;
            for (SUBDVertex* r = first; r; r = r->next) {
                ValueOr0(layer, vertex, r->polygon, theirs);
                if (mine[0] == theirs[0] && mine[1] == theirs[1]) {
                    chosen = r;
                    break;
                }
            }
            if (!chosen) {
                chosen = NewRecord(layer, vertex, polygon);
                chosen->next = first->next;
                first->next = chosen;
            }
        }
        chosen->uses = (chosen->uses & 0xFF000000u) | ((chosen->uses + 1) & 0xFFFFFFu);
        rec->corners[i].record = chosen;
    }
}

void MarkSeam(SUBDLayer* layer, MeshVertex* vertex)
{
    for (SUBDVertex* r = FirstRecord(layer, vertex); r; r = r->next)
        r->uses |= SUBDV_SEAM << 24;
}

// True when an edge other than skip joins the two mesh vertices.
bool OtherEdgeJoins(SUBDLayer* layer, MeshVertex* a, MeshVertex* b, SUBDEdge* skip)
{
    for (MeshVertex* from : {a, b}) {
        SUBDVertex* f = FirstRecord(layer, from);
        MeshVertex* to = from == a ? b : a;
        for (SUBDEdge* e = f ? f->edges : nullptr; e; e = e->next)
            if (e != skip && e->end->vertex == to)
                return true;
    }
    return false;
}

SUBDEdge* EdgeFind(SUBDLayer* layer, MeshPolygon* polygon, SUBDPoly* rec, int i)
{
    const int n = rec->count;
    const int j = (i + 1) % n;
    SUBDVertex* s = rec->corners[i].record;
    SUBDVertex* t = rec->corners[j].record;
    SUBDVertex* fs = FirstRecord(layer, s->vertex);
    SUBDVertex* ft = FirstRecord(layer, t->vertex);
    SUBDEdge* found = nullptr;
    bool forward = true;
    for (SUBDEdge* e = fs->edges; e && !found; e = e->next)
        if (e->start == s && e->end == t)
            found = e;
    for (SUBDEdge* e = ft->edges; e && !found; e = e->next)
        if (e->start == t && e->end == s) {
            found = e;
            forward = false;
        }
    if (found) {
        if (!found->polygon[0])
            return found;
        if (!found->polygon[1]) {
            found->polygon[1] = polygon;
            found->corner[1] = static_cast<uint8_t>(forward ? i : j);
            found->corner[3] = static_cast<uint8_t>(forward ? j : i);
            return found;
        }
        const bool continuous =
            !layer->uv || (!IsSplit(layer, s->vertex, polygon) && !IsSplit(layer, t->vertex, polygon));
        if (continuous)
            found->polygon[0] = found->polygon[1] = nullptr;
        return found;
    }
    auto* e = static_cast<SUBDEdge*>(BZAlloc(layer->edgeZone));
    memset(e, 0, sizeof(*e));
    e->start = s;
    e->end = t;
    e->polygon[0] = polygon;
    e->corner[0] = static_cast<uint8_t>(i);
    e->corner[2] = static_cast<uint8_t>(j);
    e->next = fs->edges;
    fs->edges = e;
    if (layer->uv && OtherEdgeJoins(layer, s->vertex, t->vertex, e)) {
        MarkSeam(layer, s->vertex);
        MarkSeam(layer, t->vertex);
    }
    return e;
}

// Pass 2: the edges of every polygon.
void BuildEdges(SUBDLayer* layer, MeshPolygon* polygon)
{
    SUBDPoly* rec = SUBDPolyOf(layer, polygon);
    if (!rec)
        return;
    for (int i = 0; i < rec->count; ++i)
        rec->corners[i].edge = EdgeFind(layer, polygon, rec, i);
    layer->polygonCount++;
}

// Pass 3: face points.
void FacePoint(SUBDLayer* layer, MeshPolygon* polygon)
{
    SUBDPoly* rec = SUBDPolyOf(layer, polygon);
    if (!rec)
        return;
    float sum[3] = {0, 0, 0}, v[3];
    for (int i = 0; i < rec->count; ++i) {
        ValueOr0(layer, polygon->vertexList[i], polygon, v);
        Add3(sum, v);
    }
    for (int k = 0; k < 3; ++k)
        rec->face[k] = sum[k] / static_cast<float>(rec->count);
}

const float* FacePointOf(SUBDLayer* layer, MeshPolygon* polygon)
{
    SUBDPoly* rec = SUBDPolyOf(layer, polygon);
    return rec ? rec->face : nullptr;
}

// Pass 4: edge points of the edges listed on a vertex.
void EdgePoints(SUBDLayer* layer, MeshVertex* vertex)
{
    SUBDVertex* first = FirstRecord(layer, vertex);
    for (SUBDVertex* r = first; r; r = r->next) {
        r->sharpness = 0.0f;
        r->crease[0] = r->crease[1] = nullptr;
        r->uses &= ~(static_cast<uint32_t>(SUBDV_FIXED) << 24);
    }
    for (SUBDEdge* e = first ? first->edges : nullptr; e; e = e->next) {
        float vs[3], ve[3];
        ValueOr0(layer, e->start->vertex, e->polygon[0], vs);
        ValueOr0(layer, e->end->vertex, e->polygon[0], ve);
        e->weight = EdgeWeight(layer, e->start->vertex, e->end->vertex);
        const float* f0 = e->polygon[0] ? FacePointOf(layer, e->polygon[0]) : nullptr;
        const float* f1 = e->polygon[1] ? FacePointOf(layer, e->polygon[1]) : nullptr;
        if (f0 && f1 && e->weight < 1.0f) {
            const float o = (e->weight + 1.0f) / 2.0f;
            for (int k = 0; k < 3; ++k) {
                const float f = f0[k] + f1[k];
                e->edgePoint[k] = (f + ((vs[k] + ve[k]) - f) * o) / 2.0f;
            }
        } else {
            for (int k = 0; k < 3; ++k)
                e->edgePoint[k] = (vs[k] + ve[k]) / 2.0f;
        }
    }
}

// Pass 5: vertex points.
void VertexPoints(SUBDLayer* layer, MeshVertex* vertex)
{
    SUBDVertex* first = FirstRecord(layer, vertex);
    if (!first)
        return;
    if (layer->uv) {
        int inUse = 0, total = 0;
        bool seam = false;
        for (SUBDVertex* r = first; r; r = r->next) {
            if (SUBDUses(r) > 0) {
                inUse++;
                total += SUBDUses(r);
            }
            seam = seam || (SUBDFlags(r) & SUBDV_SEAM);
        }
        for (SUBDVertex* r = first; r; r = r->next) {
            bool fixed = inUse == 1 ? seam : true;
            if (inUse > 1 && total == 4 && SUBDUses(r) == 2)
                fixed = false;
            if (inUse >= 1) {
                if (fixed)
                    r->uses |= static_cast<uint32_t>(SUBDV_FIXED) << 24;
                else
                    r->uses &= ~(static_cast<uint32_t>(SUBDV_FIXED) << 24);
            }
        }
    }
    for (SUBDVertex* r = first; r; r = r->next) {
        if (SUBDUses(r) <= 0)
            continue;
        float p[3];
        ValueOr0(layer, vertex, r->polygon, p);
        if (SUBDFlags(r) & SUBDV_FIXED) {
            Set3(r->vertexPoint, p);
            continue;
        }
        int n = 0;
        float s[3] = {0, 0, 0}, boundary[3] = {0, 0, 0};
        float w = 0.0f;
        int boundaryEdges = 0;
        TopThree top;
        ForRecordEdges(layer, r, [&](SUBDEdge* e, MeshVertex* other) {
            float v[3];
            ValueOr0(layer, other, e->polygon[0], v);
            n++;
            Add3(s, v);
            w += e->weight;
            top.Add(e->weight, other);
            if (e->polygon[0] && !e->polygon[1]) {
                boundaryEdges++;
                Add3(boundary, v);
            }
        });
        if (n != SUBDUses(r)) {
            if (boundaryEdges == 2)
                for (int k = 0; k < 3; ++k)
                    r->vertexPoint[k] = 0.75f * p[k] + 0.125f * boundary[k];
            else
                Set3(r->vertexPoint, p);
            continue;
        }
        float f[3] = {0, 0, 0};
        int around = 0;
        MeshPolygon** polys = layer->ic ? MeshICPolygonList(layer->ic, vertex, &around) : nullptr;
        for (int i = 0; i < around; ++i)
            if (const float* fp = FacePointOf(layer, polys[i]))
                Add3(f, fp);
        const float nf = static_cast<float>(n);
        float q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = p[k] * (nf - 2.0f) / nf + (s[k] + f[k]) / (nf * nf);
        if (n <= 2) {
            Set3(r->vertexPoint, q);
            continue;
        }
        float a1[3], a2[3];
        ValueOr0(layer, top.v[0], nullptr, a1);
        ValueOr0(layer, top.v[1], nullptr, a2);
        float crease[3];
        for (int k = 0; k < 3; ++k)
            crease[k] = 0.75f * p[k] + 0.125f * (a1[k] + a2[k]);
        const float sharp = top.w[1] - top.w[2];
        const float a = (w - top.w[0] - top.w[1]) / (nf - 2.0f);
        if (sharp > 0.0f) {
            r->sharpness = sharp;
            r->crease[0] = top.v[0];
            r->crease[1] = top.v[1];
        }
        if (sharp < 1.0f) {
            for (int k = 0; k < 3; ++k) {
                const float qk = a == 0.0f ? q[k] : q[k] + (p[k] - q[k]) * a;
                r->vertexPoint[k] = qk * (1.0f - sharp) + crease[k] * sharp;
            }
        } else {
            Set3(r->vertexPoint, crease);
        }
    }
}

bool IsCreaseNeighbour(const SUBDVertex* r, MeshVertex* v)
{
    return v && (r->crease[0] == v || r->crease[1] == v);
}

bool CreasePair(const SUBDVertex* r, MeshVertex* a, MeshVertex* b)
{
    return (r->crease[0] == a && r->crease[1] == b) || (r->crease[0] == b && r->crease[1] == a);
}

// Pass 6: inner points, corner midpoints and the centre.
void CornerPoints(SUBDLayer* layer, MeshPolygon* polygon)
{
    SUBDPoly* rec = SUBDPolyOf(layer, polygon);
    if (!rec)
        return;
    const int n = rec->count;
    for (int i = 0; i < n; ++i) {
        SUBDCorner& c = rec->corners[i];
        SUBDEdge* prev = rec->corners[(i + n - 1) % n].edge;
        SUBDEdge* next = c.edge;
        SUBDVertex* r = c.record;
        const float a = (prev->weight + 1.0f) / 2.0f;
        const float b = (next->weight + 1.0f) / 2.0f;
        float wf = (1.0f - b) * (1.0f - a), wn = (1.0f - a) * b, wp = (1.0f - b) * a, wv = a * b;
        if (r->sharpness > 0.0f
            && CreasePair(r, polygon->vertexList[(i + n - 1) % n], polygon->vertexList[(i + 1) % n])) {
            const float t = a * b * 0.25f * r->sharpness;
            wn += t;
            wp += t;
            wv -= a * b * 0.5f * r->sharpness;
        }
        for (int k = 0; k < 3; ++k)
            c.inner[k] = wf * rec->face[k] + wn * next->edgePoint[k] + wp * prev->edgePoint[k]
                + wv * r->vertexPoint[k];
    }
    float centre[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const float* before = rec->corners[(i + n - 1) % n].inner;
        for (int k = 0; k < 3; ++k)
            rec->corners[i].midpoint[k] = (before[k] + rec->corners[i].inner[k]) / 2.0f;
        Add3(centre, rec->corners[i].midpoint);
    }
    for (int k = 0; k < 3; ++k)
        rec->centre[k] = centre[k] / static_cast<float>(n);
}

// Whether the polygon's two edges at its corner lead to the record's two
// crease neighbours.
bool FillsCrease(const SUBDVertex* r, MeshPolygon* polygon, int corner)
{
    const int n = polygon->vertexCount;
    return CreasePair(r, polygon->vertexList[(corner + n - 1) % n], polygon->vertexList[(corner + 1) % n]);
}

const float* InnerAt(SUBDLayer* layer, MeshPolygon* polygon, int corner)
{
    SUBDPoly* rec = SUBDPolyOf(layer, polygon);
    return rec && corner < rec->count ? rec->corners[corner].inner : kZero;
}

// Pass 7: the Bezier controls of the edges listed on a vertex.
void EdgeControls(SUBDLayer* layer, MeshVertex* vertex)
{
    SUBDVertex* first = FirstRecord(layer, vertex);
    for (SUBDEdge* e = first ? first->edges : nullptr; e; e = e->next) {
        if (!e->polygon[1] || !e->polygon[0]) {
            for (int k = 0; k < 3; ++k) {
                e->startControl[k] = (e->start->vertexPoint[k] + e->edgePoint[k]) / 2.0f;
                e->endControl[k] = (e->end->vertexPoint[k] + e->edgePoint[k]) / 2.0f;
            }
        } else {
            for (int end = 0; end < 2; ++end) {
                SUBDVertex* x = end ? e->end : e->start;
                SUBDVertex* far = end ? e->start : e->end;
                const int c0 = e->corner[end ? 2 : 0], c1 = e->corner[end ? 3 : 1];
                const float* a = InnerAt(layer, e->polygon[0], c0);
                const float* b = InnerAt(layer, e->polygon[1], c1);
                float t = 0.5f;
                if (x->sharpness > 0.0f && IsCreaseNeighbour(x, far->vertex)) {
                    const bool fill0 = FillsCrease(x, e->polygon[0], c0);
                    const bool fill1 = FillsCrease(x, e->polygon[1], c1);
                    if (fill1 && !fill0)
                        t = (1.0f - x->sharpness) / 2.0f;
                    else if (fill0 && !fill1)
                        t = (1.0f + x->sharpness) / 2.0f;
                }
                float* out = end ? e->endControl : e->startControl;
                for (int k = 0; k < 3; ++k)
                    out[k] = a[k] + (b[k] - a[k]) * t;
            }
        }
        for (int k = 0; k < 3; ++k)
            e->midpoint[k] = (e->startControl[k] + e->endControl[k]) / 2.0f;
    }
}

// Pass 8: limit points.
void VertexLimits(SUBDLayer* layer, MeshVertex* vertex)
{
    for (SUBDVertex* r = FirstRecord(layer, vertex); r; r = r->next) {
        if (SUBDFlags(r) & SUBDV_FIXED) {
            Set3(r->limit, r->vertexPoint);
            continue;
        }
        double s[3] = {0, 0, 0}, sw[3] = {0, 0, 0}, wf = 0.0;
        int k = 0;
        TopThree top;
        ForRecordEdges(layer, r, [&](SUBDEdge* e, MeshVertex*) {
            const float* c = e->start == r ? e->startControl : e->endControl;
            double factor;
            float weight = e->weight;
            if (!e->polygon[1]) {
                factor = 1e20;
                weight = 1.0f;
            } else if (e->weight == 0.0f) {
                factor = 1.0;
            } else {
                factor = pow(1e20, static_cast<double>(e->weight));
            }
            for (int j = 0; j < 3; ++j) {
                s[j] += c[j];
                sw[j] += factor * c[j];
            }
            wf += factor;
            k++;
            top.Add(weight, nullptr);
        });
        if (k == 0) {
            Set3(r->limit, r->vertexPoint);
            continue;
        }
        if (k < 2) {
            for (int j = 0; j < 3; ++j)
                r->limit[j] = static_cast<float>(sw[j] / wf);
            continue;
        }
        double t = static_cast<double>(top.w[1]) - top.w[2];
        if (t > 1.0)
            t = 1.0;
        double u = top.w[2] < 0.0f ? 0.0 : (top.w[2] > 1.0f ? 1.0 : top.w[2]);
        for (int j = 0; j < 3; ++j) {
            const double mean = s[j] / k;
            const double a = mean + (sw[j] / wf - mean) * t;
            r->limit[j] = static_cast<float>(a + (r->vertexPoint[j] - a) * u);
        }
    }
}

template <class Fn>
void ForSubdivs(Mesh* mesh, uint32_t mode, Fn&& fn)
{
    const uint32_t types[2] = {POLY_SUBDIV, 0};
    MeshForLivePolygons(mesh, mode, types, fn);
}

} // namespace

int SUBDLayerBuild(SUBDLayer* layer, uint32_t bits)
{
    Mesh* mesh = layer->owner->mesh;
    layer->ic = MeshICValidate(mesh);
    layer->points = MeshPPValidate(mesh);
    layer->weights = VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 0);
    return CkptFrame(
        [&]() -> int {
            const bool topology = (bits & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS))
                || (layer->uv && (bits & 0x10)) || !layer->valid;
            if (topology) {
                ClearLayer(layer);
                MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) { BuildCorners(layer, p); });
                ForSubdivs(mesh, 0, [&](MeshPolygon* p) { BuildEdges(layer, p); });
            }
            uint32_t mode = 0;
            if ((bits & MESH_CHANGE_DELTA) && !topology) {
                if (layer->polygonCount == 0) {
                    layer->valid = 1;
                    return 1;
                }
                mode = MESH_MARK_DELTA;
            }
            ForSubdivs(mesh, mode, [&](MeshPolygon* p) { FacePoint(layer, p); });
            MeshForLiveVertices(mesh, mode, [&](MeshVertex* v) { EdgePoints(layer, v); });
            MeshForLiveVertices(mesh, mode, [&](MeshVertex* v) { VertexPoints(layer, v); });
            ForSubdivs(mesh, mode, [&](MeshPolygon* p) { CornerPoints(layer, p); });
            MeshForLiveVertices(mesh, mode, [&](MeshVertex* v) { EdgeControls(layer, v); });
            MeshForLiveVertices(mesh, mode, [&](MeshVertex* v) { VertexLimits(layer, v); });
            layer->valid = 1;
            return 1;
        },
        [&]() -> int {
            ClearLayer(layer);
            layer->valid = 0;
            return 0;
        });
}

// --- Validation -----------------------------------------------------------------------------

int SUBDTableLevel(Mesh* mesh)
{
    PolyTypeLevels* levels = PolyTypeGetLevels(mesh);
    int level = levels ? levels->subdivLevel[0] : 1;
    return level < 1 ? 1 : (level > SUBD_MAX_LEVEL ? SUBD_MAX_LEVEL : level);
}

void SUBDFreeTables(SUBDMeta* meta)
{
    MTSemaphoreWait(meta->semaphore);
    for (auto& table : meta->tables) {
        if (table)
            SUBDLevelTableFree(table);
        table = nullptr;
    }
    MTSemaphoreSignal(meta->semaphore);
}

namespace {

void DestroyMeta(void* data)
{
    auto* meta = static_cast<SUBDMeta*>(data);
    while (SUBDLayer* layer = meta->layers) {
        meta->layers = layer->next;
        LayerFree(layer);
    }
    if (meta->semaphore) {
        SUBDFreeTables(meta);
        MTDestroySemaphore(meta->semaphore);
    }
    FreeHeap(meta, sizeof(SUBDMeta));
}

void DestroyMetaArm(void* data)
{
    DestroyMeta(data);
}

void* CreateMeta(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* meta = static_cast<SUBDMeta*>(StdAlloc(sizeof(SUBDMeta)));
        CkptArm1(0, DestroyMetaArm, meta);
        meta->mesh = mesh;
        meta->tableLevel = SUBDTableLevel(mesh);
        meta->semaphore = MTCreateSemaphore(1, 1);
        if (!meta->semaphore)
            CkptRecover(ZTe_OUTOFMEMORY);
        if (!SUBDLayerCreate(meta, nullptr, 1))
            CkptRecover(ZTe_OUTOFMEMORY);
        return static_cast<void*>(meta);
    });
}

bool MapChanged(VMap* map)
{
    return map && (VMapMarks(map) & MESH_MARK_DELTA);
}

int ValidateMeta(void* data, Mesh* mesh, uint32_t bits)
{
    auto* meta = static_cast<SUBDMeta*>(data);
    meta->mesh = mesh;
    const int level = SUBDTableLevel(mesh);
    if (level != meta->tableLevel) {
        meta->tableLevel = level;
        SUBDFreeTables(meta);
    }
    int result = 1;
    SUBDLayer* next = nullptr;
    for (SUBDLayer* layer = meta->layers; layer; layer = next) {
        next = layer->next;
        const bool isUV = layer->uv != nullptr;
        bool build = false;
        if (isUV && (bits & MESH_CHANGE_MAPS)
            && (!layer->name || VMapFindPublic(mesh, VMAP_TEXTURE, layer->name, 0) != layer->uv)) {
            Unlink(meta, layer);
            LayerFree(layer);
            continue;
        }
        if (bits & MESH_CHANGE_DELTA) {
            VMap* weights = VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 0);
            if (!isUV)
                build = (bits & MESH_CHANGE_VIRTUAL) || ((bits & 0xE00) && MapChanged(weights));
            else
                build = MapChanged(layer->uv) || MapChanged(weights);
        } else if (!isUV) {
            build = !(bits == 0 || bits == MESH_CHANGE_MAPS);
        } else if (bits & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS)) {
            Unlink(meta, layer);
            LayerFree(layer);
            continue;
        } else {
            build = true;
        }
        if (!layer->valid)
            build = true;
        if (build && !SUBDLayerBuild(layer, bits))
            result = 0;
    }
    return result;
}

const MeshMetaHandlers kHandlers = {CreateMeta, DestroyMeta, ValidateMeta, nullptr, 0};

} // namespace

const MeshMetaHandlers* SUBDMetaHandlers(void)
{
    return &kHandlers;
}

SUBDMeta* SUBDMetaOf(Mesh* mesh)
{
    PolyType* type = SUBDTypeRecord();
    if (!mesh || !type || !type->meta)
        return nullptr;
    return static_cast<SUBDMeta*>(MeshMetaValidate(type->meta, mesh));
}

SUBDLayer* SUBDBaseLayer(Mesh* mesh)
{
    SUBDMeta* meta = SUBDMetaOf(mesh);
    return meta ? meta->layers : nullptr;
}
