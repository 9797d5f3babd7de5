// psub_vbuf.cpp -- the geometry slots of the multiresolution type (bound,
// tessellation, edge points, sharp edges) and its vertex-buffer build, with
// smooth UVs from UV nets made on demand.
//
// Sections: slots; UV nets; vertex-buffer state; counts; writing; the
// record's operations.
#include <string.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/mt.h>

#include "mesh_internal.h"
#include "poly_internal.h"
#include "psub_internal.h"
#include "ptch_internal.h"

namespace {

// The net of a polygon (map null: positions) without raising; null when the
// mesh has no multiresolution data.
PSNet* NetOf(Mesh* mesh, MeshPolygon* polygon, VMap* map)
{
    return CkptFrame([&] { return PSUBFindNet(mesh, polygon, map); }, []() -> PSNet* { return nullptr; });
}

inline bool Built(const PSNet* net)
{
    return net && (net->netFlags & PSNET_BUILT);
}

// The built position net and the polygon's record in it, or null.
PSPoly* Record(Mesh* mesh, MeshPolygon* polygon, PSNet** net)
{
    if (!PSUBPolygonUsable(polygon))
        return nullptr;
    *net = NetOf(mesh, polygon, nullptr);
    return Built(*net) ? PSUBPolyOf(*net, polygon) : nullptr;
}

// --- Slots -----------------------------------------------------------------------------------

void Bound(MeshPolygon* polygon, Mesh* mesh, void*, float* box)
{
    // The evaluation reads node positions only: the caller's position
    // source is not stored into the shared net.
    PSNet* net = nullptr;
    if (!PSUBPolygonUsable(polygon))
        return;
    net = NetOf(mesh, polygon, nullptr);
    PSPoly* poly = net ? PSUBPolyOf(net, polygon) : nullptr;
    if (!poly)
        return;
    if (poly->flags & PSP_BOUND) {
        memcpy(box, poly->bound, sizeof(poly->bound));
        return;
    }
    PSUBMeta* meta = net->meta;
    bool first = true;
    PSQuad* q = nullptr;
    if (PSUBMultiResGrid(meta)) {
        q = &poly->quads[0];
        while (q && PSQuadLevelOf(q) != meta->curLevel)
            q = q->children;
    }
    if (q) {
        poly->levelList = q;
        PSQuad* at = q;
        do {
            for (int k = 0; k < 4; ++k)
                if (at->flags & (PSQ_OWNS0 << k)) {
                    float p[3];
                    PSUBShownPos(net, at->corner[k], p);
                    for (int m = 0; m < 3; ++m) {
                        if (first || p[m] < box[m])
                            box[m] = p[m];
                        if (first || p[m] > box[3 + m])
                            box[3 + m] = p[m];
                    }
                    first = false;
                }
            at = at->next;
        } while (at && at != q);
    } else {
        // Also the grid whose current level has no quads (level 0).
        for (int i = 0; i < poly->n; ++i)
            PSQuadBound(net, &poly->quads[i], box, &first);
    }
    if (first)
        return;
    memcpy(poly->bound, box, sizeof(poly->bound));
    poly->flags |= PSP_BOUND;
}

// The table as the subdivision type's tessellation answers and buffer
// writers read it (the same arrays; only the parameter records differ,
// which they do not read).
SUBDLevelTable View(const PSLevelTable* t)
{
    SUBDLevelTable v = {};
    v.quads = t->quads;
    v.corners = t->cornerIndex;
    v.outline = t->outline;
    v.weights = t->cornerWeight;
    v.pointCount = t->pointCount;
    v.quadCount = t->quadCount;
    v.weightsPerPoint = t->weightsPerPoint;
    v.outlineCount = t->outlineCount;
    v.cornerCount = t->corners;
    v.level = t->c;
    return v;
}

PSLevelTable* TableFor(Mesh* mesh, MeshPolygon* polygon, PSNet** net)
{
    if (!Record(mesh, polygon, net))
        return nullptr;
    return PSUBLevelTable((*net)->meta, polygon->vertexCount);
}

void Count(MeshPolygon* polygon, Mesh* mesh, PolyTess* t)
{
    SUBDTessNone(t);
    PSNet* net = nullptr;
    if (PSLevelTable* table = TableFor(mesh, polygon, &net)) {
        const SUBDLevelTable view = View(table);
        SUBDTessCounts(t, &view);
    }
}

// The calling thread's pair for count points, null when it cannot be had.
PSPair* ThreadPair(int count)
{
    return CkptFrame([&] { return PSUBThreadPair(count); }, []() -> PSPair* { return nullptr; });
}

void Tessellate(MeshPolygon* polygon, Mesh* mesh, PolyTess* t)
{
    SUBDTessNone(t);
    PSNet* net = nullptr;
    PSLevelTable* table = TableFor(mesh, polygon, &net);
    PSPair* pair = table ? ThreadPair(table->pointCount) : nullptr;
    if (!pair)
        return;
    const bool normals = (t->flags & 0x1) != 0;
    if (normals)
        PSUBTableEvalPosNormal(net, table, pair, polygon, nullptr, table->pointCount);
    else
        PSUBTableEvalPos(net, table, pair, polygon, nullptr, table->pointCount);
    const SUBDLevelTable view = View(table);
    SUBDTessTable(t, &view, pair->a, normals ? pair->b : nullptr);
}

void Edge(MeshPolygon* polygon, Mesh* mesh, PolyEdgeGeom* g)
{
    g->pointCount = 0;
    PSNet* net = nullptr;
    PSPoly* poly = Record(mesh, polygon, &net);
    const int e = g->edge;
    if (!poly || e < 0 || e >= poly->n || !PSUBLevelTable(net->meta, poly->n))
        return;
    const int c = PSUBSegments(net->meta);
    PSPair* pair = ThreadPair(2 * c + 1);
    if (!pair)
        return;
    PSQuad* here = &poly->quads[e];
    PSQuad* next = &poly->quads[(e + 1) % poly->n];
    const double step = 1.0 / c;
    double at = 0.0;
    for (int k = 0; k < c; ++k, at += step)
        PSQuadPointAt(net, here, at, 0.0, pair->a + 3 * k);
    at = 0.0;
    for (int k = 0; k < c; ++k, at += step)
        PSQuadPointAt(net, next, 0.0, 1.0 - at, pair->a + 3 * (c + k));
    PSQuadPointAt(net, next, 0.0, 0.0, pair->a + 3 * (2 * c));
    g->pointCount = 2 * c + 1;
    g->points = pair->a;
}

int Usable(MeshPolygon* polygon)
{
    return polygon->vertexCount >= 3 && polygon->vertexCount <= 255 ? 1 : 0;
}

int HardEdge(MeshPolygon* polygon, Mesh* mesh, int edge)
{
    if (!Usable(polygon))
        return 1;
    PSNet* net = CkptFrame([&] { return PSUBMeshNet(mesh); }, []() -> PSNet* { return nullptr; });
    PSPoly* poly = net ? PSUBPolyOf(net, polygon) : nullptr;
    if (!poly || edge < 0 || edge >= poly->n || !poly->quads[edge].edge)
        return 1;
    return 1.0f <= poly->quads[edge].edge->sharp ? 1 : 0;
}

void MeshInit(Mesh* mesh)
{
    VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 1);
}

} // namespace

// --- UV nets ---------------------------------------------------------------------------------

PSNet* PSUBUVNet(Mesh* mesh, VMap* map)
{
    PSUBMeta* meta = PSUBMetaOf(mesh);
    if (!meta || !map)
        return nullptr;
    // Looked up, built apart and linked in under the semaphore, so that
    // other threads never meet a half-built net or make a second one.
    MTSemaphoreWait(meta->sem);
    PSNet* found = nullptr;
    for (PSNet* net = meta->nets; net && !found; net = net->next)
        if (net->uvMap == map)
            found = net;
    MTSemaphoreSignal(meta->sem);
    if (found)
        return found;
    if (!DBonMainThread()) {
        // A new net adds extra-data slots to the mesh, which lays out the
        // value arrays of all its elements again while other threads read
        // them: workers do without (their requests take linear UVs).
        DBfail(PTCH_SOURCE, __LINE__, "ERROR:", "validating PSUB UVs in thread");
        return nullptr;
    }
    // What the builder takes is made valid first, so that it does not wait
    // for the metadata lock while it holds the semaphore.
    MeshICValidate(mesh);
    MeshPPValidate(mesh);
    MTSemaphoreWait(meta->sem);
    PSNet* net = CkptFrame([&] { return PSUBNetCreateApart(meta, map); }, []() -> PSNet* { return nullptr; });
    if (net && PSUBNetBuild(net, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS)) {
        PSUBNetLink(meta, net);
        found = net;
    } else if (net) {
        PSUBNetDestroy(meta, net);
    }
    MTSemaphoreSignal(meta->sem);
    return found;
}

// --- Vertex-buffer state ---------------------------------------------------------------------

namespace {

enum {
    NEED_ALL = 0x1,
    NEED_OUTLINE = 0x2,
};

struct VBState
{
    PSNet* posNet;
    PSNet** nets; // per request
    Mesh* mesh;
    PolyVBDesc* d;
    PSPair* pair;
    int32_t count;
    int32_t positionNeed;
    int32_t normalNeed;
    int32_t fullSet;
    int32_t evaluate;
};

void VBFree(void* state)
{
    auto* s = static_cast<VBState*>(state);
    if (!s)
        return;
    PSUBPairFree(s->pair);
    if (s->nets)
        FreeHeap(s->nets, sizeof(PSNet*) * static_cast<size_t>(s->count ? s->count : 1));
    FreeHeap(s, sizeof(VBState));
}

void VBFreeArm(void* state)
{
    VBFree(state);
}

void* VBAlloc(Mesh* mesh, PolyVBDesc* d, int count)
{
    PSNet* posNet = CkptFrame([&] { return PSUBMeshNet(mesh); }, []() -> PSNet* { return nullptr; });
    if (!posNet)
        return nullptr;
    return CkptInner<void*>(nullptr, [&]() -> void* {
        auto* s = static_cast<VBState*>(StdAlloc(sizeof(VBState)));
        CkptArm1(0, VBFreeArm, s);
        s->mesh = mesh;
        s->d = d;
        s->count = count;
        s->nets = static_cast<PSNet**>(StdAlloc(sizeof(PSNet*) * static_cast<size_t>(count ? count : 1)));
        s->pair = PSUBPairAlloc();
        s->posNet = posNet;
        const bool linear = SUBDGetLinearUV(mesh) != 0;
        for (int i = 0; i < count; ++i) {
            s->nets[i] = s->posNet;
            if (SUBDVBSmoothUV(d[i], linear)) {
                PSNet* uv = PSUBUVNet(mesh, d[i].map);
                s->nets[i] = uv ? uv : posNet;
            }
            const int bit = d[i].pass == POLYVB_SURFACE ? NEED_ALL : NEED_OUTLINE;
            if (d[i].kind == POLYVB_POSITIONS || d[i].kind == POLYVB_POLYNORMAL)
                s->positionNeed |= bit;
            else if (d[i].kind == POLYVB_NORMALS)
                s->normalNeed |= bit;
        }
        s->fullSet = ((s->positionNeed | s->normalNeed) & NEED_ALL) != 0;
        s->evaluate = (s->positionNeed | s->normalNeed) != 0;
        return s;
    });
}

// --- Counts ----------------------------------------------------------------------------------

// What a request receives for a polygon of n corners: vertices and
// elements; false for the combinations that write nothing.
bool Sizes(const PolyVBDesc& d, const PSLevelTable* t, int n, int* vertices, int* elements)
{
    *vertices = *elements = 0;
    const int pass = d.pass;
    if (pass < 0 || pass > 3)
        return false;
    const bool table = pass <= 1;
    switch (d.kind) {
    case POLYVB_TRIANGLES:
        if (pass != 0)
            return false;
        *elements = 2 * t->quadCount;
        break;
    case POLYVB_LINES:
        *elements = table ? t->outlineCount : n;
        break;
    case POLYVB_EDGE:
        *elements = table ? 2 * t->c : 1;
        break;
    case POLYVB_VERTEX:
        *elements = 1;
        break;
    case POLYVB_POSITIONS:
        break;
    case POLYVB_POLYNORMAL:
        if (pass != 0)
            return false;
        break;
    case POLYVB_NORMALS:
    case POLYVB_MAP:
    case POLYVB_VALUES:
        if (!table)
            return false;
        break;
    default:
        return false;
    }
    *vertices = pass == 0 ? t->pointCount : pass == 1 ? t->outlineCount : pass == 2 ? 2 * n : n;
    return true;
}

// The polygon's record when the build fills it, with its table and the
// pairs reserved.
PSPoly* Prepare(VBState* s, MeshPolygon* polygon, PSLevelTable** table)
{
    if (!s || !Built(s->posNet) || !PSUBPolygonUsable(polygon))
        return nullptr;
    PSPoly* poly = PSUBPolyOf(s->posNet, polygon);
    if (!poly)
        return nullptr;
    *table = PSUBLevelTable(s->posNet->meta, polygon->vertexCount);
    if (!*table)
        return nullptr;
    const int points = (*table)->pointCount;
    const bool ok = CkptFrame(
        [&] {
            PSUBPairReserve(s->pair, points);
            return true;
        },
        [] { return false; });
    return ok ? poly : nullptr;
}

void VBCount(void* state, MeshPolygon* polygon)
{
    auto* s = static_cast<VBState*>(state);
    PSLevelTable* t = nullptr;
    if (!Prepare(s, polygon, &t))
        return;
    for (int i = 0; i < s->count; ++i) {
        int v, e;
        if (!Built(s->nets[i]) || !Sizes(s->d[i], t, polygon->vertexCount, &v, &e))
            continue;
        s->d[i].vertexCount += v;
        s->d[i].elementCount += e;
    }
}

// --- Writing ---------------------------------------------------------------------------------

bool IsZero(const float* a)
{
    return a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f;
}

void WriteValues(VBState* s, int index, MeshPolygon* polygon, PSPoly* poly, const PSLevelTable* t,
                 int vertices, void* points)
{
    PolyVBDesc& d = s->d[index];
    const int dim = PolyVBComponents(&d);
    auto* out = vertices > 0 && dim > 0 ? PolyVBGrab<float>(&d, vertices) : nullptr;
    if (!out)
        return;
    const size_t floats = static_cast<size_t>(dim) * static_cast<size_t>(vertices);
    const int n = polygon->vertexCount;
    const int32_t* list = d.pass == 0 ? nullptr : t->outline;
    const float* a = s->pair->a;
    const float* b = s->pair->b;
    // Without a full evaluation the pair holds the outline points packed.
    auto pointAt = [&](int k) { return s->fullSet && list ? list[k] : k; };
    switch (d.kind) {
    case POLYVB_POSITIONS:
        if (d.pass <= 1) {
            for (int k = 0; k < vertices; ++k)
                memcpy(out + 3 * k, a + 3 * pointAt(k), sizeof(float) * 3);
        } else {
            auto* cache = points ? static_cast<MeshPPCache*>(points) : s->posNet->pp;
            for (int i = 0; i < n; ++i) {
                float* at = out + 3 * (d.pass == 2 ? 2 * i : i);
                at[0] = at[1] = at[2] = 0.0f;
                if (cache)
                    MeshPPositionF(cache, polygon->vertexList[i], at);
                if (d.pass == 2)
                    PSUBShownPos(s->posNet, poly->quads[i].vert->node, at + 3);
            }
        }
        break;
    case POLYVB_NORMALS:
        for (int k = 0; k < vertices; ++k)
            memcpy(out + 3 * k, b + 3 * pointAt(k), sizeof(float) * 3);
        break;
    case POLYVB_POLYNORMAL:
        memset(out, 0, floats * sizeof(float));
        for (int q = 0; q < t->quadCount; ++q) {
            const int32_t* x = t->quads + 4 * q;
            const bool multi = PSUBMultiRes(s->posNet->meta);
            if (!multi && !IsZero(out + 3 * x[2]))
                continue;
            float nrm[3];
            SUBDQuadCross(a, x, nrm);
            VNormalizeF(nrm);
            for (int target : {x[2], x[1]}) {
                float* at = out + 3 * target;
                if (IsZero(at))
                    memcpy(at, nrm, sizeof(nrm));
                if (!multi)
                    break;
            }
        }
        break;
    case POLYVB_MAP:
    case POLYVB_VALUES: {
        PSNet* net = s->nets[index];
        if (d.kind == POLYVB_MAP && net != s->posNet) {
            memset(out, 0, floats * sizeof(float));
            if (PSUBPolyOf(net, polygon)) {
                std::vector<float> uv(2 * static_cast<size_t>(vertices));
                PSUBTableEvalUV(net, t, uv.data(), polygon, list, vertices);
                for (int k = 0; k < vertices; ++k)
                    for (int m = 0; m < dim && m < 2; ++m)
                        out[k * dim + m] = uv[2 * static_cast<size_t>(k) + static_cast<size_t>(m)];
            }
            break;
        }
        const SUBDLevelTable view = View(t);
        if (!SUBDVBCornerValues(d, polygon, &view, list, vertices, dim, out) && d.kind == POLYVB_MAP
            && (!d.map || !(VMapFlags(d.map) & VMAP_ZERO_MISSING)))
            memset(out, 0, floats * sizeof(float));
        break;
    }
    default:
        break;
    }
    AVBDrop(d.buffer);
}

void VBStore(void* state, MeshPolygon* polygon, void* points)
{
    auto* s = static_cast<VBState*>(state);
    PSLevelTable* t = nullptr;
    PSPoly* poly = Prepare(s, polygon, &t);
    if (!poly)
        return;
    const int n = polygon->vertexCount;
    if (s->evaluate) {
        if (s->fullSet && s->normalNeed)
            PSUBTableEvalPosNormal(s->posNet, t, s->pair, polygon, nullptr, t->pointCount);
        else if (s->fullSet)
            PSUBTableEvalPos(s->posNet, t, s->pair, polygon, nullptr, t->pointCount);
        else if (s->normalNeed)
            PSUBTableEvalPosNormal(s->posNet, t, s->pair, polygon, t->outline, t->outlineCount);
        else
            PSUBTableEvalPos(s->posNet, t, s->pair, polygon, t->outline, t->outlineCount);
    }
    for (int i = 0; i < s->count; ++i) {
        PolyVBDesc& d = s->d[i];
        int vertices, elements;
        if (!Built(s->nets[i]) || !Sizes(d, t, n, &vertices, &elements))
            continue;
        if (PolyVBCountsElements(d.kind)) {
            const SUBDLevelTable view = View(t);
            SUBDVBWriteIndices(d, polygon, &view, elements);
        }
        else
            WriteValues(s, i, polygon, poly, t, vertices, points);
        d.vertexCount += vertices;
        d.elementCount += elements;
    }
}

} // namespace

// --- The record's operations -----------------------------------------------------------------

void PSUBFillOperations(PolyType* type)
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
    type->meshInit = MeshInit;
}
