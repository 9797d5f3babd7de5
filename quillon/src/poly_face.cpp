// poly_face.cpp -- the face polygon type: its metadata (triangle lists per
// polygon, normal caches per vertex, scratch arrays), triangulation by ear
// clipping, smoothed vertex normals, its geometry slots and its
// vertex-buffer build.
//
// Sections: records; metadata; triangulation; normals; slots; vertex
// buffers; the type record; interfaces.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/geomaxis.h>
#include <sollum/heap.h>
#include <sollum/xtra.h>

#include <quillon/polyface.h>

#include "mesh_internal.h"
#include "poly_internal.h"

namespace {

// --- Records --------------------------------------------------------------------------------

constexpr uint32_t kVerx = ZT_ID4('V', 'E', 'R', 'X');
constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr double kClipAreaLimit = 1e-8;
constexpr float kSmoothEdgeCosine = 0.998f;

// The state byte of a polygon.
enum {
    FACE_AXIS_MASK = 0x3, // 0 x, 1 y, 2 z, 3 zero normal
    FACE_AXIS_NONE = 3,
    FACE_SMOOTH_MASK = 0xC,
    FACE_FLAT = 0x4,
    FACE_SMOOTH = 0x8,
    FACE_VALID = 0x10,
};

// A triangle shares one static list.
const uint16_t kTriangle[3] = {0, 1, 2};

struct FacePolygon
{
    uint16_t* triangles; // 3 per triangle, indices into the vertex list
    uint32_t room;       // entries
    uint32_t state;
};

struct NormalNode
{
    NormalNode* next;
    float normal[3];
    MeshPolygon* polygon;
};

// Vertex normal caches
enum {
    NORMALS_NONE = 0,
    NORMALS_SHARED = 1, // one normal for all its face polygons
    NORMALS_LISTED = 2, // one node per face polygon
};

struct FaceVertex
{
    NormalNode* head;
    float shared[3];
    int32_t state;
};

// A vertex projected onto the plane of triangulation.
struct Point2
{
    double x, y;
};

struct FaceMeta
{
    Mesh* mesh;
    XtraSlot* polygons; // FacePolygon
    XtraSlot* vertices; // FaceVertex
    BZZone* nodes;
    MeshPPCache* points;
    MeshIC* ic;
    MeshGNCache* normals;
    VMap* normalMap;
    void* material;
    FACEMaterialFreeFn freeMaterial; // the free that goes with the material
    // Scratch arrays for the largest face polygon.
    int32_t room;
    float* positions;     // 3 per vertex
    float* vertexNormals; // 3 per vertex
    float* weights;       // all 1
    uint32_t* triangles;
    int32_t* sources; // 0 .. room - 1
    int32_t* work;
    Point2* projected;
    float edgePoints[6];
};

struct Materials
{
    FACEMaterialCreateFn create;
    FACEMaterialFreeFn free;
    FACESmoothingFn smoothing;
} s_materials;

const FACESmoothing kFlat = {0.0, 1.0};

PolyType s_face;

bool IsFace(const MeshPolygon* polygon)
{
    return polygon && polygon->type == &s_face;
}

FaceMeta* MetaOf(Mesh* mesh)
{
    return s_face.meta ? static_cast<FaceMeta*>(MeshMetaValidate(s_face.meta, mesh)) : nullptr;
}

const float* Position(FaceMeta* meta, MeshVertex* vertex)
{
    static const float kOrigin[3] = {0, 0, 0};
    const float* p = meta->points ? MeshPPosition(meta->points, vertex) : nullptr;
    return p ? p : kOrigin;
}

const float* GeoNormal(FaceMeta* meta, MeshPolygon* polygon)
{
    static const float kNone[3] = {0, 0, 0};
    const float* n = meta->normals ? MeshPolyGeoNormal(meta->normals, polygon) : nullptr;
    return n ? n : kNone;
}

// --- Metadata --------------------------------------------------------------------------------

void FreeTriangles(FacePolygon* fp)
{
    if (fp->triangles && fp->triangles != kTriangle)
        FreeHeap(fp->triangles, sizeof(uint16_t) * fp->room);
    fp->triangles = nullptr;
    fp->room = 0;
}

void FacePolygonFree(void* value, void*)
{
    FreeTriangles(static_cast<FacePolygon*>(value));
}

void ClearNormals(FaceMeta* meta, FaceVertex* fv)
{
    while (NormalNode* node = fv->head) {
        fv->head = node->next;
        BZFree(meta->nodes, node);
    }
    fv->state = NORMALS_NONE;
}

void FaceVertexFree(void* value, void* user)
{
    ClearNormals(static_cast<FaceMeta*>(user), static_cast<FaceVertex*>(value));
}

template <class T>
void FreeArray(T*& array, int32_t count)
{
    if (array)
        FreeHeap(array, sizeof(T) * static_cast<size_t>(count));
    array = nullptr;
}

void FreeScratch(FaceMeta* meta)
{
    const int32_t n = meta->room;
    FreeArray(meta->positions, 3 * n);
    FreeArray(meta->vertexNormals, 3 * n);
    FreeArray(meta->weights, n);
    FreeArray(meta->triangles, 3 * n);
    FreeArray(meta->sources, n);
    FreeArray(meta->work, n);
    FreeArray(meta->projected, n);
    meta->room = 0;
}

// Grows the scratch arrays to n vertices (at least 3).
void GrowScratch(FaceMeta* meta, int n)
{
    if (n < 3)
        n = 3;
    if (n <= meta->room)
        return;
    FreeScratch(meta);
    const size_t count = static_cast<size_t>(n);
    meta->positions = static_cast<float*>(StdAlloc(sizeof(float) * 3 * count));
    meta->vertexNormals = static_cast<float*>(StdAlloc(sizeof(float) * 3 * count));
    meta->weights = static_cast<float*>(StdAlloc(sizeof(float) * count));
    meta->triangles = static_cast<uint32_t*>(StdAlloc(sizeof(uint32_t) * 3 * count));
    meta->sources = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * count));
    meta->work = static_cast<int32_t*>(StdAlloc(sizeof(int32_t) * count));
    meta->projected = static_cast<Point2*>(StdAlloc(sizeof(Point2) * count));
    meta->room = n;
    for (int i = 0; i < n; ++i) {
        meta->weights[i] = 1.0f;
        meta->sources[i] = i;
    }
}

void DestroyMeta(void* data)
{
    auto* meta = static_cast<FaceMeta*>(data);
    if (meta->polygons)
        XtraFree(meta->polygons);
    if (meta->vertices)
        XtraFree(meta->vertices);
    if (meta->nodes)
        BZDestroy(meta->nodes);
    FreeScratch(meta);
    if (meta->material && meta->freeMaterial)
        meta->freeMaterial(meta->material);
    FreeHeap(meta, sizeof(FaceMeta));
}

void DestroyMetaArm(void* data)
{
    DestroyMeta(data);
}

void* CreateMeta(Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* meta = static_cast<FaceMeta*>(StdAlloc(sizeof(FaceMeta)));
        CkptArm1(0, DestroyMetaArm, meta);
        meta->mesh = mesh;
        Mesh* root = MeshRootOf(mesh);
        meta->polygons = XtraAlloc(kPoly, root, sizeof(FacePolygon), FacePolygonFree, nullptr);
        meta->nodes = BZCreate(sizeof(NormalNode));
        meta->vertices = XtraAlloc(kVerx, root, sizeof(FaceVertex), FaceVertexFree, meta);
        if (s_materials.create) {
            meta->material = s_materials.create(mesh, nullptr);
            meta->freeMaterial = s_materials.free;
        }
        return static_cast<void*>(meta);
    });
}

template <class Fn>
void ForFaces(Mesh* mesh, uint32_t mode, Fn&& fn)
{
    const uint32_t faces[2] = {POLY_FACE, 0};
    MeshForLivePolygons(mesh, mode, faces, fn);
}

// Made ready for a new triangulation and new normals.
void RefreshPolygon(FaceMeta* meta, MeshPolygon* polygon)
{
    const int n = polygon->vertexCount;
    auto* fp = MeshSlotGet<FacePolygon>(meta->polygons, &polygon->head);
    if (!fp || n < 3)
        return;
    const float* normal = GeoNormal(meta, polygon);
    const float squared = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
    const uint32_t axis = squared > 0.0f ? static_cast<uint32_t>(AxisMaxExtentF(normal))
                                         : static_cast<uint32_t>(FACE_AXIS_NONE);
    const bool wasValid = (fp->state & FACE_VALID) != 0;
    fp->state = axis;
    if (n == 3) {
        FreeTriangles(fp);
        fp->triangles = const_cast<uint16_t*>(kTriangle);
        fp->state |= FACE_VALID;
        return;
    }
    const uint32_t needed = 3u * static_cast<uint32_t>(n - 2);
    if (fp->room < needed || fp->triangles == kTriangle) {
        FreeTriangles(fp);
        fp->triangles = static_cast<uint16_t*>(StdAlloc(sizeof(uint16_t) * needed));
        fp->room = needed;
    } else if (wasValid && meta->mesh->metaFast) {
        fp->state |= FACE_VALID; // tools that drag keep the old triangles
    }
}

int LargestFace(Mesh* mesh)
{
    int largest = 3;
    ForFaces(mesh, 0, [&](MeshPolygon* polygon) {
        if (polygon->vertexCount > largest)
            largest = polygon->vertexCount;
    });
    return largest;
}

void ClearVertexNormals(FaceMeta* meta, MeshVertex* vertex)
{
    if (auto* fv = MeshSlotGet<FaceVertex>(meta->vertices, &vertex->head))
        ClearNormals(meta, fv);
}

VMap* FirstNormalMap(Mesh* mesh)
{
    return VMapByIndex(mesh, VMAP_NORMAL, 0);
}

int ValidateMeta(void* data, Mesh* mesh, uint32_t bits)
{
    auto* meta = static_cast<FaceMeta*>(data);
    VMap* normalMap = FirstNormalMap(mesh);
    const bool mapsOnly = bits == MESH_CHANGE_MAPS || bits == (MESH_CHANGE_MAPS | MESH_CHANGE_DELTA);
    if (mapsOnly && normalMap == meta->normalMap)
        return 1;
    meta->mesh = mesh;
    meta->points = MeshPPValidate(mesh);
    meta->ic = MeshICValidate(mesh);
    meta->normals = MeshGNValidate(mesh);
    meta->normalMap = normalMap;
    const bool topology = (bits & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS)) != 0;
    if (topology)
        GrowScratch(meta, LargestFace(mesh));
    if (!mapsOnly) {
        if ((bits & MESH_CHANGE_DELTA) && !topology) {
            ForFaces(mesh, MESH_MARK_DELTA, [&](MeshPolygon* polygon) {
                RefreshPolygon(meta, polygon);
                for (int i = 0; i < polygon->vertexCount; ++i)
                    ClearVertexNormals(meta, polygon->vertexList[i]);
            });
            return 1;
        }
        ForFaces(mesh, 0, [&](MeshPolygon* polygon) { RefreshPolygon(meta, polygon); });
    }
    MeshForLiveVertices(mesh, 0, [&](MeshVertex* vertex) { ClearVertexNormals(meta, vertex); });
    return 1;
}

const MeshMetaHandlers kMetaHandlers = {CreateMeta, DestroyMeta, ValidateMeta, nullptr, 0};

// --- Triangulation ---------------------------------------------------------------------------

double Cross(Point2 o, Point2 a, Point2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Inside the triangle or on one of its edges.
bool InTriangle(Point2 a, Point2 b, Point2 c, Point2 q)
{
    const double d1 = Cross(a, b, q);
    const double d2 = Cross(b, c, q);
    const double d3 = Cross(c, a, q);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// Writes the triangles of an ear-clipped polygon into fp: n - 2 triangles of
// its own vertices, always.
void Triangulate(FaceMeta* meta, MeshPolygon* polygon, FacePolygon* fp)
{
    const int n = polygon->vertexCount;
    GrowScratch(meta, n);
    uint32_t axis = fp->state & FACE_AXIS_MASK;
    const bool zeroNormal = axis == FACE_AXIS_NONE;
    if (zeroNormal)
        axis = 0;
    const int first = static_cast<int>((axis + 1) % 3);
    const int second = static_cast<int>((axis + 2) % 3);
    Point2* points = meta->projected;
    double area = 0;
    for (int i = 0; i < n; ++i) {
        const float* p = Position(meta, polygon->vertexList[i]);
        points[i] = {p[first], p[second]};
    }
    for (int i = 0; i < n; ++i) {
        const Point2 a = points[i], b = points[(i + 1) % n];
        area += a.x * b.y - a.y * b.x;
    }
    const bool ccw = area >= 0;
    const bool mirrored = !zeroNormal && ccw == (GeoNormal(meta, polygon)[axis] < 0);

    int* work = meta->work;
    for (int i = 0; i < n; ++i)
        work[i] = i;
    int count = n;
    uint16_t* out = fp->triangles;
    auto emit = [&](int a, int b, int c) {
        *out++ = static_cast<uint16_t>(a);
        *out++ = static_cast<uint16_t>(b);
        *out++ = static_cast<uint16_t>(c);
    };
    // A corner (previous, current, next) written as the polygon turns.
    auto cut = [&](int c) {
        const int prev = work[(c + count - 1) % count], cur = work[c], next = work[(c + 1) % count];
        if (mirrored)
            emit(cur, prev, next);
        else
            emit(cur, next, prev);
        memmove(work + c, work + c + 1, sizeof(int) * static_cast<size_t>(count - c - 1));
        --count;
    };
    while (count > 3) {
        double roundArea = 0;
        int ear = -1;
        for (int c = 0; c < count && ear < 0; ++c) {
            const int prev = work[(c + count - 1) % count], cur = work[c], next = work[(c + 1) % count];
            const Point2 a = points[prev], b = points[cur], d = points[next];
            const double turn = Cross(a, b, d);
            roundArea += fabs(turn) * 0.5;
            if ((turn >= 0) != ccw)
                continue;
            MeshVertex* va = polygon->vertexList[prev];
            MeshVertex* vb = polygon->vertexList[cur];
            MeshVertex* vd = polygon->vertexList[next];
            bool blocked = false;
            for (int k = 0; k < count && !blocked; ++k) {
                MeshVertex* other = polygon->vertexList[work[k]];
                if (other == va || other == vb || other == vd)
                    continue;
                blocked = InTriangle(a, b, d, points[work[k]]);
            }
            if (!blocked)
                ear = c;
        }
        if (ear >= 0) {
            cut(ear);
        } else if (roundArea <= kClipAreaLimit) {
            cut(0);
        } else {
            // No ear and a real area: the rest as a fan, so that the list
            // still holds n - 2 triangles of the polygon's own vertices.
            for (int i = 1; i + 1 < count; ++i) {
                if (mirrored)
                    emit(work[0], work[i + 1], work[i]);
                else
                    emit(work[0], work[i], work[i + 1]);
            }
            fp->state |= FACE_VALID;
            return;
        }
    }
    if (mirrored)
        emit(work[1], work[0], work[2]);
    else
        emit(work[1], work[2], work[0]);
    fp->state |= FACE_VALID;
}

// The polygon's triangle list, made valid; null for fewer than 3 vertices.
const uint16_t* Triangles(FaceMeta* meta, MeshPolygon* polygon)
{
    if (polygon->vertexCount < 3)
        return nullptr;
    auto* fp = MeshSlotGet<FacePolygon>(meta->polygons, &polygon->head);
    if (!fp)
        return nullptr;
    if (!fp->triangles)
        RefreshPolygon(meta, polygon);
    if (!(fp->state & FACE_VALID))
        Triangulate(meta, polygon, fp);
    return fp->triangles;
}

// --- Normals -------------------------------------------------------------------------------

const FACESmoothing& SmoothingOf(FaceMeta* meta, MeshPolygon* polygon)
{
    const FACESmoothing* s =
        s_materials.smoothing ? s_materials.smoothing(meta->material, meta->mesh, polygon) : nullptr;
    return s ? *s : kFlat;
}

void Copy3(float* out, const float* in)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

NormalNode* NodeOf(FaceVertex* fv, MeshPolygon* polygon)
{
    for (NormalNode* node = fv->head; node; node = node->next)
        if (node->polygon == polygon)
            return node;
    return nullptr;
}

void AddNode(FaceMeta* meta, FaceVertex* fv, MeshPolygon* polygon, MeshVertex* vertex)
{
    const FACESmoothing& s = SmoothingOf(meta, polygon);
    auto* node = static_cast<NormalNode*>(BZAlloc(meta->nodes));
    node->polygon = polygon;
    double smooth[3];
    if (MeshICGetSmoothNormal(meta->ic, meta->mesh, polygon, vertex, s.minCosine, s.amount, smooth)) {
        for (int i = 0; i < 3; ++i)
            node->normal[i] = static_cast<float>(smooth[i]);
    } else {
        node->normal[0] = 0.0f;
        node->normal[1] = 1.0f;
        node->normal[2] = 0.0f;
    }
    node->next = fv->head;
    fv->head = node;
}

// The smoothed normal of the vertex on the face polygon.
void SmoothNormal(FaceMeta* meta, MeshPolygon* polygon, MeshVertex* vertex, float* out)
{
    const FACESmoothing& s = SmoothingOf(meta, polygon);
    auto* fp = MeshSlotGet<FacePolygon>(meta->polygons, &polygon->head);
    if (fp && !(fp->state & FACE_SMOOTH_MASK))
        fp->state |= s.amount == 0.0 ? FACE_FLAT : FACE_SMOOTH;
    const float* flatNormal = GeoNormal(meta, polygon);
    if (!fp || (fp->state & FACE_FLAT) || meta->mesh->metaFast) {
        Copy3(out, flatNormal);
        return;
    }
    auto* fv = MeshSlotGet<FaceVertex>(meta->vertices, &vertex->head);
    if (!fv) {
        Copy3(out, flatNormal);
        return;
    }
    if (fv->state == NORMALS_SHARED) {
        Copy3(out, fv->shared);
        return;
    }
    if (fv->state == NORMALS_LISTED)
        if (NormalNode* node = NodeOf(fv, polygon)) {
            Copy3(out, node->normal);
            return;
        }
    int count = 0;
    MeshPolygon** around = MeshICPolygonList(meta->ic, vertex, &count);
    if (fv->state == NORMALS_NONE && s.amount == 1.0) {
        // One normal for all: every polygon in the same groups, with the same
        // smoothing, and within the angle.
        const char* groups = PTagGet(polygon, MESH_TAG_SMOOTHING);
        double sum[3] = {0, 0, 0};
        float least = 2.0f;
        bool all = true;
        for (int i = 0; i < count && all; ++i) {
            MeshPolygon* other = around[i];
            const FACESmoothing& os = SmoothingOf(meta, other);
            if (PTagGet(other, MESH_TAG_SMOOTHING) != groups || os.amount != s.amount
                || os.minCosine != s.minCosine) {
                all = false;
                break;
            }
            const float* n = GeoNormal(meta, other);
            const float c = Dot(n, flatNormal);
            if (c < least)
                least = c;
            for (int k = 0; k < 3; ++k)
                sum[k] += n[k];
        }
        const double length = sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        if (all && least >= s.minCosine && length > 0.0) {
            for (int k = 0; k < 3; ++k)
                fv->shared[k] = static_cast<float>(sum[k] / length);
            fv->state = NORMALS_SHARED;
            Copy3(out, fv->shared);
            return;
        }
    }
    fv->state = NORMALS_LISTED;
    if (!NodeOf(fv, polygon))
        AddNode(meta, fv, polygon, vertex);
    for (int i = 0; i < count; ++i)
        if (IsFace(around[i]) && around[i] != polygon && !NodeOf(fv, around[i]))
            AddNode(meta, fv, around[i], vertex);
    Copy3(out, NodeOf(fv, polygon)->normal);
}

// The normal of the vertex on the polygon, from the normal map when asked
// and it holds one.
void VertexNormal(FaceMeta* meta, MeshPolygon* polygon, MeshVertex* vertex, float* out, bool useMap)
{
    if (useMap && meta->normalMap)
        if (const float* value = VMapEval(meta->normalMap, vertex, polygon)) {
            Copy3(out, value);
            return;
        }
    SmoothNormal(meta, polygon, vertex, out);
}

// --- Slots -----------------------------------------------------------------------------------

} // namespace

void PolyFaceBound(MeshPolygon* polygon, Mesh* mesh, void* points, float* box)
{
    auto* cache = static_cast<MeshPPCache*>(points);
    if (!cache)
        cache = MeshPPValidate(mesh);
    for (int i = 0; i < polygon->vertexCount; ++i) {
        float p[3];
        MeshPPositionF(cache, polygon->vertexList[i], p);
        for (int k = 0; k < 3; ++k) {
            if (i == 0 || p[k] < box[k])
                box[k] = p[k];
            if (i == 0 || p[k] > box[k + 3])
                box[k + 3] = p[k];
        }
    }
}

namespace {

void Fill(MeshPolygon* polygon, Mesh* mesh, PolyTess* tess, bool withData)
{
    const int n = polygon->vertexCount;
    tess->weighted = 0;
    if (n < 3) {
        tess->kind = n;
        tess->vertexCount = n;
        tess->elementCount = 1;
        if (!withData)
            return;
        FaceMeta* meta = MetaOf(mesh);
        if (!meta)
            return;
        GrowScratch(meta, 3);
        for (int i = 0; i < n; ++i) {
            meta->triangles[i] = static_cast<uint32_t>(i);
            Copy3(meta->positions + 3 * i, Position(meta, polygon->vertexList[i]));
        }
        tess->elements = meta->triangles;
        tess->positions = meta->positions;
        return;
    }
    tess->kind = 3;
    tess->vertexCount = n;
    tess->elementCount = n - 2;
    if (!withData)
        return;
    FaceMeta* meta = MetaOf(mesh);
    if (!meta)
        return;
    GrowScratch(meta, n);
    const uint16_t* triangles = Triangles(meta, polygon);
    for (int i = 0; i < 3 * (n - 2); ++i)
        meta->triangles[i] = triangles ? triangles[i] : 0;
    for (int i = 0; i < n; ++i)
        Copy3(meta->positions + 3 * i, Position(meta, polygon->vertexList[i]));
    tess->elements = meta->triangles;
    tess->positions = meta->positions;
    if (tess->flags & 0x2) {
        tess->sourceIndices = meta->sources;
        tess->sourceWeights = meta->weights;
        tess->weighted = 1;
    }
    if (tess->flags & 0x1) {
        for (int i = 0; i < n; ++i)
            VertexNormal(meta, polygon, polygon->vertexList[i], meta->vertexNormals + 3 * i, true);
        tess->normals = meta->vertexNormals;
    }
}

void Tessellate(MeshPolygon* polygon, Mesh* mesh, PolyTess* tess)
{
    Fill(polygon, mesh, tess, true);
}

void Count(MeshPolygon* polygon, Mesh* mesh, PolyTess* tess)
{
    Fill(polygon, mesh, tess, false);
}

void Edge(MeshPolygon* polygon, Mesh* mesh, PolyEdgeGeom* geometry)
{
    const int n = polygon->vertexCount;
    const int i = geometry->edge;
    geometry->pointCount = 0;
    if (n < 2 || i < 0 || i >= n)
        return;
    FaceMeta* meta = MetaOf(mesh);
    if (!meta)
        return;
    Copy3(meta->edgePoints, Position(meta, polygon->vertexList[i]));
    Copy3(meta->edgePoints + 3, Position(meta, polygon->vertexList[(i + 1) % n]));
    geometry->pointCount = 2;
    geometry->points = meta->edgePoints;
}

int Usable(MeshPolygon*)
{
    return 1;
}

int HardEdge(MeshPolygon* polygon, Mesh* mesh, int edge)
{
    const int n = polygon->vertexCount;
    FaceMeta* meta = MetaOf(mesh);
    if (!meta || n < 2)
        return 1;
    MeshPolygon* other = MeshICNeighborPol(meta->ic, polygon, edge, nullptr);
    if (!other || other->type != polygon->type)
        return 1;
    const int at = ((edge % n) + n) % n;
    for (MeshVertex* vertex : {polygon->vertexList[at], polygon->vertexList[(at + 1) % n]}) {
        float mine[3], theirs[3];
        VertexNormal(meta, polygon, vertex, mine, true);
        VertexNormal(meta, other, vertex, theirs, true);
        if (!(Dot(mine, theirs) > kSmoothEdgeCosine))
            return 1;
    }
    return 0;
}

// --- Vertex buffers ------------------------------------------------------------------------

void* VBCreate(Mesh* mesh, PolyVBDesc* descriptors, int count)
{
    return PolyVBStateCreate(MetaOf(mesh), mesh, descriptors, count);
}

// A surface pass needs 3 or more vertices; a wire pass takes any polygon.
bool Takes(const PolyVBDesc& d, int n)
{
    return (d.pass == POLYVB_SURFACE && n >= 3) || (d.pass == POLYVB_WIRE && n > 0);
}

int ElementsOf(const PolyVBDesc& d, int n)
{
    switch (d.kind) {
    case POLYVB_TRIANGLES:
        return d.pass == POLYVB_SURFACE ? n - 2 : 0;
    case POLYVB_LINES:
        return n;
    case POLYVB_EDGE:
    case POLYVB_VERTEX:
        return 1;
    default:
        return 0;
    }
}

// Calls fn (descriptor) for each descriptor that takes the polygon.
template <class Fn>
void ForTaken(void* state, MeshPolygon* polygon, Fn&& fn)
{
    auto* build = static_cast<PolyVBState*>(state);
    for (int i = 0; i < build->count; ++i)
        if (Takes(build->descriptors[i], polygon->vertexCount))
            fn(build->descriptors[i]);
}

void VBCount(void* state, MeshPolygon* polygon)
{
    const int n = polygon->vertexCount;
    ForTaken(state, polygon, [&](PolyVBDesc& d) {
        d.vertexCount += n;
        d.elementCount += ElementsOf(d, n);
    });
}

void WriteIndices(PolyVBDesc& d, FaceMeta* meta, MeshPolygon* polygon)
{
    const int n = polygon->vertexCount;
    const int elements = ElementsOf(d, n);
    if (elements <= 0)
        return;
    const uint32_t base = static_cast<uint32_t>(d.vertexCount);
    if (auto* out = PolyVBGrab<uint32_t>(&d, elements)) {
        const uint32_t w = static_cast<uint32_t>(((d.width % n) + n) % n);
        switch (d.kind) {
        case POLYVB_TRIANGLES: {
            const uint16_t* triangles = Triangles(meta, polygon);
            for (int k = 0; k < 3 * elements; ++k)
                out[k] = base + (triangles ? triangles[k] : 0u);
            break;
        }
        case POLYVB_LINES:
            for (int k = 0; k < n; ++k) {
                out[2 * k] = base + static_cast<uint32_t>(k);
                out[2 * k + 1] = base + static_cast<uint32_t>((k + 1) % n);
            }
            break;
        case POLYVB_EDGE:
            out[0] = base + w;
            out[1] = base + (w + 1) % static_cast<uint32_t>(n);
            break;
        default:
            out[0] = base + w;
            break;
        }
        AVBDrop(d.buffer);
    }
    d.elementCount += elements;
}

void WriteValues(PolyVBDesc& d, FaceMeta* meta, MeshPolygon* polygon)
{
    const int n = polygon->vertexCount;
    const int dim = PolyVBComponents(&d);
    auto* out = PolyVBGrab<float>(&d, n);
    if (!out)
        return;
    bool missing = false;
    for (int i = 0; i < n; ++i) {
        MeshVertex* vertex = polygon->vertexList[i];
        float* at = out + dim * i;
        switch (d.kind) {
        case POLYVB_POSITIONS:
            Copy3(at, Position(meta, vertex));
            break;
        case POLYVB_NORMALS:
            VertexNormal(meta, polygon, vertex, at, true);
            break;
        case POLYVB_POLYNORMAL:
            Copy3(at, GeoNormal(meta, polygon));
            break;
        default: {
            const float* value = PolyVBValue(&d, vertex, polygon);
            missing = missing || !value;
            for (int k = 0; k < dim; ++k)
                at[k] = value ? value[k] : 0.0f;
        }
        }
    }
    // A map whose missing values do not count as zeros gives zeros for the
    // whole polygon when any vertex lacks one.
    if (missing && d.kind == POLYVB_MAP && d.map && !(VMapFlags(d.map) & VMAP_ZERO_MISSING))
        memset(out, 0, sizeof(float) * static_cast<size_t>(dim) * static_cast<size_t>(n));
    AVBDrop(d.buffer);
}

void VBGenerate(void* state, MeshPolygon* polygon, void*)
{
    auto* meta = static_cast<FaceMeta*>(static_cast<PolyVBState*>(state)->meta);
    ForTaken(state, polygon, [&](PolyVBDesc& d) {
        if (PolyVBCountsElements(d.kind))
            WriteIndices(d, meta, polygon);
        else if (d.kind < POLYVB_KINDS)
            WriteValues(d, meta, polygon);
        d.vertexCount += polygon->vertexCount;
    });
}

// --- The type record ------------------------------------------------------------------------

PolyType MakeFace()
{
    PolyType type = {};
    type.code = POLY_FACE;
    type.name = "face";
    type.flags = POLYTYPE_SURFACE | POLYTYPE_FLAT;
    type.bound = PolyFaceBound;
    type.tessellate = Tessellate;
    type.count = Count;
    type.edge = Edge;
    type.usable = Usable;
    type.hardEdge = HardEdge;
    type.vbCreate = VBCreate;
    type.vbDestroy = PolyVBStateFree;
    type.vbCount = VBCount;
    type.vbGenerate = VBGenerate;
    type.metaHandlers = &kMetaHandlers;
    type.metaChangeMask = 0xab;
    return type;
}

int FaceVertexNormal(Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, float* out, bool useMap)
{
    FaceMeta* meta = IsFace(polygon) ? MetaOf(mesh) : nullptr;
    if (!meta)
        return 0;
    VertexNormal(meta, polygon, vertex, out, useMap);
    return 1;
}

int HasFace(MeshPolygon*, void*, void*)
{
    return 1;
}

int InvalidateMesh(void*, Mesh* mesh)
{
    FACESmoothInvalidate(mesh);
    return 0;
}

} // namespace

PolyType* PolyFaceType(void)
{
    s_face = MakeFace();
    return &s_face;
}

extern "C" {

// --- Interfaces -----------------------------------------------------------------------------

void FACESetMaterials(FACEMaterialCreateFn create, FACEMaterialFreeFn free, FACESmoothingFn smoothing)
{
    s_materials = {create, free, smoothing};
}

int FACEPolyValidate(Mesh* mesh, MeshPolygon* polygon)
{
    if (!IsFace(polygon) || polygon->vertexCount < 3)
        return 1;
    FaceMeta* meta = MetaOf(mesh);
    if (!meta)
        return 1;
    GrowScratch(meta, polygon->vertexCount);
    Triangles(meta, polygon);
    for (int i = 0; i < polygon->vertexCount; ++i)
        VertexNormal(meta, polygon, polygon->vertexList[i], meta->vertexNormals + 3 * i, true);
    return 1;
}

int FACEVertexNormal(Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, float* out)
{
    return FaceVertexNormal(mesh, polygon, vertex, out, true);
}

int FACEComputeVertexNormal(Mesh* mesh, MeshPolygon* polygon, MeshVertex* vertex, float* out)
{
    return FaceVertexNormal(mesh, polygon, vertex, out, false);
}

void FACESmoothInvalidate(Mesh* mesh)
{
    if (!mesh) {
        MeshEnumMeshes(InvalidateMesh, nullptr);
        return;
    }
    const uint32_t faces[2] = {POLY_FACE, 0};
    if (MeshEnumeratePols(mesh, 0, faces, HasFace, nullptr, nullptr, nullptr))
        MeshChangeEvent(mesh, MESH_CHANGE_VIRTUAL | MESH_CHANGE_POLYTYPE);
}

} // extern "C"
