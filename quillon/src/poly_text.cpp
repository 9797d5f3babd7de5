// poly_text.cpp -- the text polygon type.
//
// Sections: records and metadata; getting a polygon's record (font, text,
// justification, placement); building the outlines (glyph handlers, contour
// orientation, bridging, face walking, ear clipping); the type's slots; the
// interfaces.
#include <quillon/polytext.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <lingra/lang.h>
#include <sollum/ckpt.h>
#include <sollum/curvecubic.h>
#include <sollum/debug.h>
#include <sollum/font.h>
#include <sollum/list.h>
#include <sollum/mathvec.h>
#include <sollum/xtra.h>

#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmath.h>
#include <quillon/pvmathedgegeom.h>
#include <quillon/pvmathedgelist.h>
#include <quillon/pvmathgeom.h>
#include <quillon/polyvbuf.h>
#include <quillon/pvmathspline.h>

#include "mesh_internal.h"
#include "poly_internal.h"

namespace {

// --- Records and metadata ------------------------------------------------------------------------

constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr uint32_t kTagText = ZT_ID4('T', 'E', 'X', 'T');
constexpr uint32_t kTagFont = ZT_ID4('F', 'O', 'N', 'T');
constexpr uint32_t kTagJust = ZT_ID4('J', 'U', 'S', 'T');
constexpr double kClipAreaLimit = 1e-8;

constexpr int32_t kBridge = 0x10; // an edge list node's work flag: a bridge edge

struct TextPoint
{
    int32_t index;
    float x, y; // font units
    float pen;  // font units
    uint16_t flags;
    uint16_t character;
};

enum { V_TOP = 0, V_MIDDLE = 1, V_BASE = 2 };
enum { H_LEFT = 0, H_CENTRE = 1, H_RIGHT = 2 };

struct TextPolyRecord
{
    OFont* font = nullptr;
    std::string text;
    bool hasText = false;
    float origin[3] = {0, 0, 0};
    float normal[3] = {0, 0, 1};
    float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // columns: x, y, z axes
    float spacing = 0;
    float size = 0.001f;
    float hOffset = 0, vOffset = 0;
    std::vector<TextPoint> points;
    std::vector<int32_t> edges;     // the outline: 2 point indices each
    std::vector<int32_t> triangles; // 3 point indices each
    int flip = 0;
    double curveAngle = -1;
    int vertical = V_BASE, horizontal = H_LEFT;
};

struct TextMeta
{
    Mesh* mesh;
    XtraSlot* records; // a TextPolyRecord* per polygon
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> edges;
    std::vector<int32_t> sources;
    std::vector<float> weights;
    std::vector<float> positions;
    std::vector<float> normals;
};

PolyType s_text;

void RecordFree(void* value, void*)
{
    auto** slot = static_cast<TextPolyRecord**>(value);
    if (*slot) {
        OFontDestroy((*slot)->font);
        delete *slot;
        *slot = nullptr;
    }
}

void DestroyMeta(void* data)
{
    auto* meta = static_cast<TextMeta*>(data);
    if (meta->records)
        XtraFree(meta->records);
    delete meta;
}

void* CreateMeta(Mesh* mesh)
{
    auto meta = std::make_unique<TextMeta>(); // freed if the table cannot be made
    meta->mesh = mesh;
    meta->records = XtraAlloc(kPoly, MeshRootOf(mesh), sizeof(TextPolyRecord*), RecordFree, nullptr);
    return meta.release();
}

int ValidateMeta(void*, Mesh*, uint32_t)
{
    return 1;
}

const MeshMetaHandlers kMetaHandlers = {CreateMeta, DestroyMeta, ValidateMeta, nullptr, 0};

TextMeta* MetaOf(Mesh* mesh)
{
    return s_text.meta ? static_cast<TextMeta*>(MeshMetaValidate(s_text.meta, mesh)) : nullptr;
}

// --- Getting the record ----------------------------------------------------------------------------

void VertexPosition(Mesh* mesh, MeshPolygon* polygon, int i, double* out)
{
    MeshVertexPos(mesh, polygon->vertexList[i], out);
}

double Length(const double* v)
{
    return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A placement from three points: axes, spacing and size.
struct Placement
{
    double origin[3] = {0, 0, 0};
    double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    double spacing = 0, height = 0;
    bool axes = false;
};

Placement Place(const double* v0, const double* v1, const double* v2)
{
    Placement p;
    double dx[3], dy[3];
    for (int k = 0; k < 3; ++k) {
        p.origin[k] = v0[k];
        dx[k] = v1[k] - v0[k];
        dy[k] = v2[k] - v0[k];
    }
    const double lx = Length(dx), ly = Length(dy);
    p.spacing = lx - ly;
    p.height = ly;
    double dz[3] = {dy[1] * dx[2] - dy[2] * dx[1], dy[2] * dx[0] - dy[0] * dx[2],
                    dy[0] * dx[1] - dy[1] * dx[0]};
    const double lz = Length(dz);
    if (lx > 0 && ly > 0 && lz > 0) {
        p.axes = true;
        for (int k = 0; k < 3; ++k) {
            p.x[k] = dx[k] / lx;
            p.y[k] = dy[k] / ly;
            p.z[k] = dz[k] / lz;
        }
    }
    return p;
}

void ParseJust(TextPolyRecord* rec, const char* just, bool* changed)
{
    int vertical = V_BASE, horizontal = H_LEFT, flip = 0;
    for (const char* c = just ? just : ""; *c; ++c) {
        switch (*c) {
        case 'B':
        case 'b':
            vertical = V_BASE;
            break;
        case 'M':
        case 'm':
            vertical = V_MIDDLE;
            break;
        case 'T':
        case 't':
            vertical = V_TOP;
            break;
        case 'L':
        case 'l':
            horizontal = H_LEFT;
            break;
        case 'C':
        case 'c':
            horizontal = H_CENTRE;
            break;
        case 'R':
        case 'r':
            horizontal = H_RIGHT;
            break;
        case 'F':
        case 'f':
            flip = 1;
            break;
        default:
            break;
        }
    }
    if (flip != rec->flip)
        *changed = true;
    rec->flip = flip;
    rec->vertical = vertical;
    rec->horizontal = horizontal;
}

// Layout position of a point (X, Y in the text's plane).
void Layout(const TextPolyRecord* rec, const TextPoint& p, double* out)
{
    out[0] = (p.x + p.pen) * rec->size + p.character * rec->spacing + rec->hOffset;
    out[1] = p.y * rec->size + rec->vOffset;
}

void ToModel(const TextPolyRecord* rec, double X, double Y, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(rec->orientation[k] * X + rec->orientation[3 + k] * Y + rec->origin[k]);
}

void ModelPoint(const TextPolyRecord* rec, const TextPoint& p, float* out)
{
    double l[2];
    Layout(rec, p, l);
    ToModel(rec, l[0], l[1], out);
}

// The box of all layout points: minimum X, Y, maximum X, Y. False without points.
bool LayoutBox(const TextPolyRecord* rec, double* box)
{
    bool any = false;
    for (const TextPoint& p : rec->points) {
        if (!p.flags)
            continue;
        double l[2];
        Layout(rec, p, l);
        for (int k = 0; k < 2; ++k) {
            if (!any || l[k] < box[k])
                box[k] = l[k];
            if (!any || l[k] > box[k + 2])
                box[k + 2] = l[k];
        }
        any = true;
    }
    return any;
}

void BuildOutlines(TextPolyRecord* rec, Mesh* mesh, MeshPolygon* polygon, TextFaceFn fn, void* data);

void ClearOutlines(TextPolyRecord* rec)
{
    rec->points.clear();
    rec->edges.clear();
    rec->triangles.clear();
}

TextPolyRecord* GetRecord(TextMeta* meta, Mesh* mesh, MeshPolygon* polygon)
{
    if (!meta || !polygon)
        return nullptr;
    const char* text = PTagGet(polygon, kTagText);
    const char* fontId = PTagGet(polygon, kTagFont);
    if (!text || !fontId)
        return nullptr;
    auto** slot = MeshSlotGet<TextPolyRecord*>(meta->records, &polygon->head);
    if (!slot)
        return nullptr;
    if (!*slot)
        *slot = new TextPolyRecord;
    TextPolyRecord* rec = *slot;
    bool changed = false;
    if (rec->font && LingraCompare(OFontCacheName(rec->font), fontId) != 0) {
        OFontDestroy(rec->font);
        rec->font = nullptr;
    }
    if (!rec->font) {
        rec->font = CkptInner<OFont*>(nullptr, [&] { return OFontLoad(fontId); });
        changed = true;
    }
    if (!rec->font || !OFontCacheName(rec->font)) {
        ClearOutlines(rec);
        return nullptr;
    }
    rec->size = 0.001f;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    memcpy(rec->orientation, identity, sizeof(identity));
    rec->normal[0] = rec->normal[1] = 0;
    rec->normal[2] = 1;
    rec->spacing = 0;
    if (polygon->vertexCount >= 1) {
        double v0[3];
        VertexPosition(mesh, polygon, 0, v0);
        for (int k = 0; k < 3; ++k)
            rec->origin[k] = static_cast<float>(v0[k]);
    }
    if (!rec->hasText || LingraCompare(rec->text.c_str(), text) != 0) {
        rec->text = text;
        rec->hasText = true;
        changed = true;
    }
    ParseJust(rec, PTagGet(polygon, kTagJust), &changed);
    const double angle = PolyTypeGetLevels(mesh) ? PolyTypeGetLevels(mesh)->curveAngle[0] : 0.0;
    if (angle != rec->curveAngle) {
        rec->curveAngle = angle;
        changed = true;
    }
    if (polygon->vertexCount >= 3) {
        double v[3][3];
        for (int i = 0; i < 3; ++i)
            VertexPosition(mesh, polygon, i, v[i]);
        const Placement p = Place(v[0], v[1], v[2]);
        rec->spacing = static_cast<float>(p.spacing);
        if (p.axes) {
            for (int k = 0; k < 3; ++k) {
                rec->orientation[k] = static_cast<float>(p.x[k]);
                rec->orientation[3 + k] = static_cast<float>(p.y[k]);
                rec->orientation[6 + k] = static_cast<float>(p.z[k]);
                rec->normal[k] = static_cast<float>(p.z[k]);
            }
        }
        if (p.height > 0)
            rec->size = static_cast<float>(0.001 * p.height);
    }
    if (changed) {
        ClearOutlines(rec);
        BuildOutlines(rec, mesh, polygon, nullptr, nullptr);
    }
    rec->hOffset = rec->vOffset = 0;
    double box[4];
    if ((rec->horizontal != H_LEFT || rec->vertical != V_BASE) && LayoutBox(rec, box)) {
        if (rec->horizontal == H_CENTRE)
            rec->hOffset = static_cast<float>(-(box[0] + box[2]) / 2);
        else if (rec->horizontal == H_RIGHT)
            rec->hOffset = static_cast<float>(-box[2]);
        if (rec->vertical == V_MIDDLE)
            rec->vOffset = static_cast<float>(-(box[1] + box[3]) / 2);
        else if (rec->vertical == V_TOP)
            rec->vOffset = static_cast<float>(-box[3]);
    }
    return rec;
}

// --- Building the outlines ---------------------------------------------------------------------------

// The working state of one build. Everything the build scribbles on lives
// here, so builds of different meshes may run at once. Each outline point is
// also a vertex of the build's own mesh, at (x, y, 0) in font units, so that
// the character's edges form an edge list whose crossings, turns and ears
// are measured in the plane of the axis test.
struct Build
{
    TextPolyRecord* rec = nullptr;
    Mesh* mesh = nullptr;
    MeshPolygon* polygon = nullptr;
    TextFaceFn freeze = nullptr;
    void* data = nullptr;
    double curveAngle = 0;
    int winding = 0; // the font's winding rule
    float pen = 0;
    int character = 0;
    int current = -1; // the point the next segment continues from
    Spline* spline = nullptr;
    double tangent[2] = {0, 0}; // end tangent of the last curve segment
    bool haveTangent = false;
    int lastSample = -1;
    Mesh* points = nullptr;            // the points' vertices
    std::vector<MeshVertex*> vertices; // by point index
    std::unordered_map<const MeshVertex*, int> indices;
    EdgeList glyph; // the character's edges, the newest at the head
    AxisTest axis;  // the text's plane
};

// The character's edges in the order they were made.
EdgeListNode* Oldest(EdgeList* list)
{
    return ListLast<EdgeListNode>(list);
}

EdgeListNode* Newer(const EdgeListNode* node)
{
    return ListPrev<EdgeListNode>(node);
}

int IndexOf(const Build* b, const MeshVertex* vertex)
{
    return b->indices.at(vertex);
}

const TextPoint& PointOf(const Build* b, const MeshVertex* vertex)
{
    return b->rec->points[static_cast<size_t>(IndexOf(b, vertex))];
}

// Frees what the build holds besides the record: the pending spline, the
// character's edges and the points' mesh. Runs when the build ends, also
// when it fails.
void ReleaseBuild(void* data)
{
    auto* b = static_cast<Build*>(data);
    if (b->spline)
        SplineDestroy(b->spline);
    b->spline = nullptr;
    EdgeFreeList(&b->glyph);
    MeshDestroy(b->points);
    b->points = nullptr;
}

void ClearOutlinesArm(void* rec)
{
    ClearOutlines(static_cast<TextPolyRecord*>(rec));
}

int GetPoint(Build* b, double x, double y)
{
    TextPolyRecord* rec = b->rec;
    const float q[2] = {static_cast<float>(x), static_cast<float>(y)};
    for (EdgeListNode* n = Oldest(&b->glyph); n; n = Newer(n)) {
        for (const MeshVertex* end : {n->vrt0, n->vrt1}) {
            const TextPoint& p = PointOf(b, end);
            const float at[2] = {p.x, p.y};
            if (p.flags && FVecEqual(at, q, 2))
                return p.index;
        }
    }
    TextPoint p = {};
    p.index = static_cast<int32_t>(rec->points.size());
    p.x = q[0];
    p.y = q[1];
    p.pen = b->pen;
    p.character = static_cast<uint16_t>(b->character);
    rec->points.push_back(p);
    const double position[3] = {q[0], q[1], 0};
    MeshVertex* vertex = MeshNewVertex(b->points, position);
    b->vertices.push_back(vertex);
    b->indices.emplace(vertex, p.index);
    return p.index;
}

void AddEdge(Build* b, int from, int to)
{
    EdgeCreate(&b->glyph, nullptr, b->vertices[static_cast<size_t>(from)],
               b->vertices[static_cast<size_t>(to)], b->winding ? EDGE_DIR_BACKWARD : EDGE_DIR_FORWARD);
    b->current = to;
}

void SampleFn(void* data, double parameter, const double* position)
{
    auto* b = static_cast<Build*>(data);
    const int p = GetPoint(b, position[0], position[1]);
    TextPoint& point = b->rec->points[static_cast<size_t>(p)];
    if (parameter <= 0)
        point.flags |= 0x1;
    if (parameter >= 1)
        point.flags |= 0x2;
    if (!point.flags)
        point.flags = 0x4; // in use, neither end
    if (b->lastSample >= 0)
        AddEdge(b, b->lastSample, p);
    b->lastSample = p;
    b->current = p;
}

void FlushSpline(Build* b)
{
    if (!b->spline)
        return;
    b->lastSample = b->current;
    SplineScanFixed(b->spline, SampleFn, b, 2 * b->curveAngle);
    SplineDestroy(b->spline);
    b->spline = nullptr;
    b->lastSample = -1;
}

int LineFn(void* user, int x0, int y0, int x1, int y1, int flag)
{
    auto* b = static_cast<Build*>(user);
    FlushSpline(b);
    b->haveTangent = false;
    const int end = GetPoint(b, x1, y1);
    const int start = (flag != 0 && b->current >= 0) ? b->current : GetPoint(b, x0, y0);
    b->rec->points[static_cast<size_t>(start)].flags |= 0x1;
    b->rec->points[static_cast<size_t>(end)].flags |= 0x2;
    AddEdge(b, start, end);
    return 0;
}

int CurveFn(void* user, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, int flag)
{
    auto* b = static_cast<Build*>(user);
    if (flag == 0) {
        FlushSpline(b);
        b->current = -1;
        b->haveTangent = false;
    } else if (b->haveTangent) {
        double t[2] = {static_cast<double>(x1 - x0), static_cast<double>(y1 - y0)};
        const double l = hypot(t[0], t[1]);
        if (l > 0 && (t[0] * b->tangent[0] + t[1] * b->tangent[1]) / l < 0.996)
            FlushSpline(b);
    } else {
        FlushSpline(b);
    }
    if (b->current < 0)
        b->current = GetPoint(b, x0, y0);
    const double p0[3] = {double(x0), double(y0), 0}, p1[3] = {double(x1), double(y1), 0},
                 p2[3] = {double(x2), double(y2), 0}, p3[3] = {double(x3), double(y3), 0};
    Cubic cubic;
    CubicBezier(&cubic, p0, p1, p2, p3);
    b->spline = SplineAddCubic(b->spline, &cubic);
    double t[2] = {double(x3 - x2), double(y3 - y2)};
    if (t[0] == 0 && t[1] == 0) {
        t[0] = x3 - x1;
        t[1] = y3 - y1;
    }
    const double l = hypot(t[0], t[1]);
    b->haveTangent = l > 0;
    if (l > 0) {
        b->tangent[0] = t[0] / l;
        b->tangent[1] = t[1] / l;
    }
    return 0;
}

// The character's points, in font units.
struct Pt
{
    double x, y;
};

Pt At(const Build* b, const MeshVertex* vertex)
{
    const TextPoint& p = PointOf(b, vertex);
    return {p.x, p.y};
}

// Point components of the character's edges (union-find over point indices).
struct Components
{
    std::vector<int> parent;
    int Find(int i)
    {
        while (parent[static_cast<size_t>(i)] != i)
            i = parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        return i;
    }
    void Join(int a, int c) { parent[static_cast<size_t>(Find(a))] = Find(c); }
};

Components Connect(Build* b)
{
    Components c;
    c.parent.resize(b->rec->points.size());
    for (size_t i = 0; i < c.parent.size(); ++i)
        c.parent[i] = static_cast<int>(i);
    for (EdgeListNode* n = Oldest(&b->glyph); n; n = Newer(n))
        c.Join(IndexOf(b, n->vrt0), IndexOf(b, n->vrt1));
    return c;
}

// Makes the largest contour run counter-clockwise in its walk direction.
void NormaliseOrientation(Build* b)
{
    Components c = Connect(b);
    std::vector<double> area(b->rec->points.size(), 0.0);
    for (EdgeListNode* n = Oldest(&b->glyph); n; n = Newer(n)) {
        Pt p = At(b, n->vrt0), q = At(b, n->vrt1);
        if (n->dir == EDGE_DIR_BACKWARD)
            std::swap(p, q);
        area[static_cast<size_t>(c.Find(IndexOf(b, n->vrt0)))] += p.x * q.y - q.x * p.y;
    }
    double largest = 0;
    for (double a : area)
        if (fabs(a) > fabs(largest))
            largest = a;
    if (largest < 0)
        for (EdgeListNode* n = Oldest(&b->glyph); n; n = Newer(n))
            if (n->dir != EDGE_DIR_INNER)
                n->dir ^= EDGE_DIR_INNER;
}

// Drops null edges, and every edge that repeats an older one on the same
// two points (in either direction).
void RemoveNullAndRepeats(Build* b)
{
    EdgeRemoveNull(&b->glyph);
    EdgeList kept, repeats;
    EdgeInitList(&kept);
    EdgeInitList(&repeats);
    while (ListNode* node = RemTail(&b->glyph)) {
        const auto* n = reinterpret_cast<const EdgeListNode*>(node);
        AddHead(EdgeFindAny(&kept, n->vrt0, n->vrt1) ? &repeats : &kept, node);
    }
    MoveList(&b->glyph, &kept);
    EdgeFreeList(&repeats);
}

// Joins the contours of the character: again and again, the nearest pair of
// points, one on the contours joined to the oldest edge and one off them,
// whose joining segment crosses no edge, gets a bridge walkable both ways.
void Bridge(Build* b)
{
    const double tolerance = DTolerance(1.0);
    for (;;) {
        EdgeListNode* first = Oldest(&b->glyph);
        if (!first)
            return;
        Components c = Connect(b);
        const int root = c.Find(IndexOf(b, first->vrt0));
        std::vector<MeshVertex*> inside, outside;
        for (EdgeListNode* n = first; n; n = Newer(n))
            for (MeshVertex* end : {n->vrt0, n->vrt1})
                (c.Find(IndexOf(b, end)) == root ? inside : outside).push_back(end);
        if (outside.empty())
            return;
        double best = -1;
        MeshVertex *bp = nullptr, *bq = nullptr;
        for (MeshVertex* p : inside) {
            for (MeshVertex* q : outside) {
                const Pt a = At(b, p), o = At(b, q);
                const double d = (a.x - o.x) * (a.x - o.x) + (a.y - o.y) * (a.y - o.y);
                if (best >= 0 && d >= best)
                    continue;
                if (!EdgeCrossingTest(&b->glyph, &b->axis, tolerance, p, q)) {
                    best = d;
                    bp = p;
                    bq = q;
                }
            }
        }
        if (!bp)
            return;
        EdgeCreate(&b->glyph, nullptr, bp, bq, EDGE_DIR_INNER)->work = kBridge;
    }
}

void Triangulate(Build* b, const std::vector<MeshVertex*>& face);

// The oldest edge that is no bridge and can still be walked.
EdgeListNode* WalkStart(Build* b)
{
    for (EdgeListNode* n = Oldest(&b->glyph); n; n = Newer(n))
        if (!(n->work & kBridge) && n->dir)
            return n;
    return nullptr;
}

// Walks the faces of the character's edges (the region on the left of each
// walk) and triangulates them.
void ExtractFaces(Build* b)
{
    size_t available = 0;
    for (EdgeListNode* n = Oldest(&b->glyph); n; n = Newer(n))
        available += static_cast<size_t>((n->dir & EDGE_DIR_FORWARD) + ((n->dir & EDGE_DIR_BACKWARD) >> 1));
    const size_t room = available + 2;
    while (EdgeListNode* start = WalkStart(b)) {
        const bool forward = start->dir & EDGE_DIR_FORWARD;
        EdgeListNode* edge = start;
        MeshVertex* from = forward ? start->vrt0 : start->vrt1;
        MeshVertex* to = forward ? start->vrt1 : start->vrt0;
        start->dir &= ~(forward ? EDGE_DIR_FORWARD : EDGE_DIR_BACKWARD);
        std::vector<MeshVertex*> face = {from};
        for (;;) {
            if (face.size() > room) {
                DBprintf("MESH_WINGING MAXV (%d) N (%d)\n", static_cast<int>(room),
                         static_cast<int>(face.size()));
                break;
            }
            // The leftmost turn; of equal turns the oldest edge's (the
            // search runs from the newest).
            EdgeListNode* next = nullptr;
            bool nextForward = true;
            double bestTurn = 0;
            for (EdgeListNode* n = EdgeFindVertexEdge(&b->glyph, to, 0, nullptr); n;
                 n = EdgeFindVertexEdge(&b->glyph, to, 0, n)) {
                if (n == edge)
                    continue;
                const bool fwd = (n->dir & EDGE_DIR_FORWARD) && n->vrt0 == to;
                double turn = TriangleCornerAngle(&b->axis, from, to, fwd ? n->vrt1 : n->vrt0) * 180.0 / M_PI;
                if (fabs(turn) > 179.99)
                    turn = -180;
                if (!next || turn >= bestTurn) {
                    next = n;
                    nextForward = fwd;
                    bestTurn = turn;
                }
            }
            if (!next || next == start)
                break;
            face.push_back(to);
            edge = next;
            from = to;
            to = nextForward ? next->vrt1 : next->vrt0;
            next->dir &= ~(nextForward ? EDGE_DIR_FORWARD : EDGE_DIR_BACKWARD);
        }
        if (face.size() >= 3)
            Triangulate(b, face);
    }
}

void AddTriangle(Build* b, const MeshVertex* p, const MeshVertex* q, const MeshVertex* r)
{
    auto& t = b->rec->triangles;
    // Faces run counter-clockwise in the text's plane; triangles are stored
    // clockwise, facing the normal (V2 - V0) x (V1 - V0), unless flipped.
    if (b->rec->flip)
        t.insert(t.end(), {IndexOf(b, p), IndexOf(b, q), IndexOf(b, r)});
    else
        t.insert(t.end(), {IndexOf(b, r), IndexOf(b, q), IndexOf(b, p)});
}

void HandOver(Build* b, const std::vector<MeshVertex*>& face)
{
    const size_t n = face.size();
    size_t first = 0;
    for (size_t i = 0; i < n; ++i) {
        if (TriangleDeterm(&b->axis, face[(i + n - 1) % n], face[i], face[(i + 1) % n]) >= 0) {
            first = i;
            break;
        }
    }
    std::vector<float> positions(3 * n);
    for (size_t k = 0; k < n; ++k)
        ModelPoint(b->rec, PointOf(b, face[(first + n - k) % n]), &positions[3 * k]);
    b->freeze(b->data, b->polygon, static_cast<int>(n), positions.data(), b->character);
}

// Ear clipping in the text's plane; the face runs counter-clockwise.
void Triangulate(Build* b, const std::vector<MeshVertex*>& face)
{
    if (b->freeze)
        HandOver(b, face);
    const AxisTest* axis = &b->axis;
    std::vector<MeshVertex*> ring = face;
    while (ring.size() > 3) {
        const size_t n = ring.size();
        double area = 0;
        bool clipped = false;
        for (size_t i = 0; i < n && !clipped; ++i) {
            MeshVertex *a = ring[(i + n - 1) % n], *c = ring[i], *d = ring[(i + 1) % n];
            const double cross = TriangleDeterm(axis, a, c, d);
            area += fabs(cross) / 2;
            if (cross <= 0)
                continue;
            bool empty = true;
            for (MeshVertex* k : ring) {
                if (k == a || k == c || k == d)
                    continue;
                if (TriangleDeterm(axis, a, c, k) >= 0 && TriangleDeterm(axis, c, d, k) >= 0
                    && TriangleDeterm(axis, d, a, k) >= 0) {
                    empty = false;
                    break;
                }
            }
            if (!empty)
                continue;
            AddTriangle(b, a, c, d);
            ring.erase(ring.begin() + static_cast<long>(i));
            clipped = true;
        }
        if (clipped)
            continue;
        if (area > kClipAreaLimit) {
            DBprintf("// TestAxis %d flags [%x]\n", axis->axis, static_cast<unsigned>(axis->flags));
            for (size_t k = 0; k < n; ++k) {
                const TextPoint& p = PointOf(b, ring[k]);
                DBprintf("[%d] (%x) %f %f %f\n", static_cast<int>(k), p.index, p.x, p.y, p.pen);
            }
            return;
        }
        AddTriangle(b, ring[n - 1], ring[0], ring[1]);
        ring.erase(ring.begin());
    }
    AddTriangle(b, ring[0], ring[1], ring[2]);
}

// Moves the character's outline edges (not the bridges) to the record, in
// the order they were made, and empties the edge list.
void HoldOutline(Build* b)
{
    for (EdgeListNode* n = Oldest(&b->glyph); n; n = Newer(n))
        if (!(n->work & kBridge))
            b->rec->edges.insert(b->rec->edges.end(), {IndexOf(b, n->vrt0), IndexOf(b, n->vrt1)});
    EdgeFreeList(&b->glyph);
}

void BuildOutlines(TextPolyRecord* rec, Mesh* mesh, MeshPolygon* polygon, TextFaceFn fn, void* data)
{
    Build b;
    b.rec = rec;
    b.mesh = mesh;
    b.polygon = polygon;
    b.freeze = fn;
    b.data = data;
    b.curveAngle = rec->curveAngle > 0 ? rec->curveAngle : 0.1;
    b.winding = OFontWinding(rec->font);
    EdgeInitList(&b.glyph);
    const double up[3] = {0, 0, 1};
    AxisTestSetFromVector(&b.axis, up);
    CkptInnerVoid([&] {
        CkptArm1(0, ClearOutlinesArm, rec);
        CkptArm1(1, ReleaseBuild, &b);
        b.points = MeshCreate();
        b.points->flags |= MESHF_QUIET; // made and dropped unseen
        const char* at = rec->text.c_str();
        int code = 0;
        while ((at = LingraPullChar(at, &code, nullptr)) != nullptr && code) {
            b.current = -1;
            b.haveTangent = false;
            const int advance =
                static_cast<int16_t>(OFontBuildChar(rec->font, code, LineFn, CurveFn, &b) & 0xFFFF);
            FlushSpline(&b);
            NormaliseOrientation(&b);
            RemoveNullAndRepeats(&b);
            Bridge(&b);
            ExtractFaces(&b);
            HoldOutline(&b);
            b.pen += static_cast<float>(advance);
            ++b.character;
        }
    });
}

} // namespace

// --- The type's slots --------------------------------------------------------------------------

namespace {

TextPolyRecord* RecordOf(Mesh* mesh, MeshPolygon* polygon)
{
    if (!polygon || polygon->type != &s_text)
        return nullptr;
    return GetRecord(MetaOf(mesh), mesh, polygon);
}

void Bound(MeshPolygon* polygon, Mesh* mesh, void*, float* box)
{
    bool any = false;
    auto grow = [&](const float* p) {
        for (int k = 0; k < 3; ++k) {
            if (!any || p[k] < box[k])
                box[k] = p[k];
            if (!any || p[k] > box[k + 3])
                box[k + 3] = p[k];
        }
        any = true;
    };
    if (TextPolyRecord* rec = RecordOf(mesh, polygon)) {
        for (const TextPoint& p : rec->points) {
            float m[3];
            ModelPoint(rec, p, m);
            grow(m);
        }
    }
    for (int i = 0; i < polygon->vertexCount; ++i) {
        float p[3];
        MeshVertexPosF(mesh, polygon->vertexList[i], p);
        grow(p);
    }
}

void Fill(MeshPolygon* polygon, Mesh* mesh, PolyTess* tess, bool withData)
{
    tess->kind = 3;
    tess->vertexCount = tess->elementCount = 0;
    tess->weighted = 0;
    TextPolyRecord* rec = RecordOf(mesh, polygon);
    if (!rec)
        return;
    const size_t n = rec->points.size();
    tess->vertexCount = static_cast<int32_t>(n);
    tess->elementCount = static_cast<int32_t>(rec->triangles.size() / 3);
    if (!withData)
        return;
    TextMeta* meta = MetaOf(mesh);
    meta->positions.resize(3 * n);
    meta->normals.resize(3 * n);
    meta->sources.resize(3 * n);
    meta->weights.assign(3 * n, 1.0f / 3.0f);
    meta->triangles.assign(rec->triangles.begin(), rec->triangles.end());
    meta->edges.assign(rec->edges.begin(), rec->edges.end());
    for (size_t i = 0; i < n; ++i) {
        ModelPoint(rec, rec->points[i], &meta->positions[3 * i]);
        memcpy(&meta->normals[3 * i], rec->normal, sizeof(rec->normal));
        for (int k = 0; k < 3; ++k)
            meta->sources[3 * i + static_cast<size_t>(k)] = k;
    }
    tess->elements = meta->triangles.data();
    tess->positions = meta->positions.data();
    if (tess->flags & 0x1)
        tess->normals = meta->normals.data();
    if (tess->flags & 0x2) {
        tess->sourceIndices = meta->sources.data();
        tess->sourceWeights = meta->weights.data();
        tess->weighted = 3;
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

// Every outline edge as a pair of points, whatever edge is asked for.
void Edge(MeshPolygon* polygon, Mesh* mesh, PolyEdgeGeom* geometry)
{
    geometry->pointCount = 0;
    TextPolyRecord* rec = RecordOf(mesh, polygon);
    if (!rec)
        return;
    TextMeta* meta = MetaOf(mesh);
    meta->positions.resize(3 * rec->edges.size());
    for (size_t i = 0; i < rec->edges.size(); ++i)
        ModelPoint(rec, rec->points[static_cast<size_t>(rec->edges[i])], &meta->positions[3 * i]);
    geometry->pointCount = static_cast<int32_t>(rec->edges.size());
    geometry->points = meta->positions.data();
}

int Usable(MeshPolygon* polygon)
{
    Mesh* mesh = polygon ? polygon->head.mesh : nullptr;
    return mesh && RecordOf(mesh, polygon) ? 1 : 0;
}

// --- Vertex buffers ------------------------------------------------------------------------

void* VBCreate(Mesh* mesh, PolyVBDesc* descriptors, int count)
{
    return PolyVBStateCreate(MetaOf(mesh), mesh, descriptors, count);
}

bool Drawn(const PolyVBDesc& d)
{
    return d.pass == POLYVB_SURFACE || d.pass == POLYVB_WIRE;
}

int ElementsOf(const PolyVBDesc& d, const TextPolyRecord* rec)
{
    switch (d.kind) {
    case POLYVB_TRIANGLES:
        return static_cast<int>(rec->triangles.size() / 3);
    case POLYVB_LINES:
    case POLYVB_EDGE:
        return static_cast<int>(rec->edges.size() / 2);
    case POLYVB_VERTEX:
        return 1;
    default:
        return 0;
    }
}

void VBCount(void* state, MeshPolygon* polygon)
{
    auto* build = static_cast<PolyVBState*>(state);
    TextPolyRecord* rec = RecordOf(build->mesh, polygon);
    if (!rec)
        return;
    for (int i = 0; i < build->count; ++i) {
        PolyVBDesc& d = build->descriptors[i];
        if (!Drawn(d))
            continue;
        d.vertexCount += static_cast<int32_t>(rec->points.size());
        d.elementCount += ElementsOf(d, rec);
    }
}

void WriteVB(PolyVBDesc& d, const TextPolyRecord* rec)
{
    const uint32_t base = static_cast<uint32_t>(d.vertexCount);
    const int n = static_cast<int>(rec->points.size());
    const int elements = ElementsOf(d, rec);
    switch (d.kind) {
    case POLYVB_TRIANGLES:
        if (auto* out = PolyVBGrab<uint32_t>(&d, elements)) {
            for (size_t k = 0; k < rec->triangles.size(); ++k)
                out[k] = base + static_cast<uint32_t>(rec->triangles[k]);
            AVBDrop(d.buffer);
        }
        break;
    case POLYVB_LINES:
    case POLYVB_EDGE:
        if (auto* out = PolyVBGrab<uint32_t>(&d, elements)) {
            for (size_t i = 0; i < rec->edges.size(); ++i)
                out[i] = base + static_cast<uint32_t>(rec->edges[i]);
            AVBDrop(d.buffer);
        }
        break;
    case POLYVB_VERTEX:
        if (auto* out = PolyVBGrab<uint32_t>(&d, 1)) {
            *out = base;
            AVBDrop(d.buffer);
        }
        break;
    case POLYVB_POSITIONS:
        if (auto* out = PolyVBGrab<float>(&d, n)) {
            for (int i = 0; i < n; ++i)
                ModelPoint(rec, rec->points[static_cast<size_t>(i)], out + 3 * i);
            AVBDrop(d.buffer);
        }
        break;
    case POLYVB_NORMALS:
    case POLYVB_POLYNORMAL:
        // Every point lies in the text's plane: its normal is the plane's.
        if (auto* out = PolyVBGrab<float>(&d, n)) {
            for (int i = 0; i < n; ++i)
                memcpy(out + 3 * i, rec->normal, sizeof(rec->normal));
            AVBDrop(d.buffer);
        }
        break;
    default:
        break;
    }
    d.vertexCount += n;
    d.elementCount += elements;
}

void VBGenerate(void* state, MeshPolygon* polygon, void*)
{
    auto* build = static_cast<PolyVBState*>(state);
    TextPolyRecord* rec = RecordOf(build->mesh, polygon);
    if (!rec)
        return;
    for (int i = 0; i < build->count; ++i)
        if (Drawn(build->descriptors[i]))
            WriteVB(build->descriptors[i], rec);
}

PolyType MakeText()
{
    PolyType type = {};
    type.code = POLY_TEXT;
    type.name = "text";
    type.flags = POLYTYPE_SURFACE;
    type.bound = Bound;
    type.tessellate = Tessellate;
    type.count = Count;
    type.edge = Edge;
    type.usable = Usable;
    type.vbCreate = VBCreate;
    type.vbDestroy = PolyVBStateFree;
    type.vbCount = VBCount;
    type.vbGenerate = VBGenerate;
    type.metaHandlers = &kMetaHandlers;
    type.metaChangeMask = 0x27;
    type.metaDeleteMask = 0;
    return type;
}

void CornersOf(const TextPolyRecord* rec, const double* box, float* c0, float* c1, float* c2, float* c3)
{
    const double xs[4] = {box[0], box[2], box[2], box[0]}, ys[4] = {box[1], box[1], box[3], box[3]};
    float* out[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i)
        ToModel(rec, xs[i], ys[i], out[i]);
}

} // namespace

PolyType* TEXTPolyType(void)
{
    s_text = MakeText();
    return &s_text;
}

// --- Interfaces ----------------------------------------------------------------------------------

namespace {

struct Scan
{
    TextPolyRecord* rec;
    TextLineFn line;
    TextCurveFn curve;
    void* data;
    double pen; // model units
    int character;
};

void ScanPoint(const Scan* s, int x, int y, double* out)
{
    const double X = x * s->rec->size + s->pen, Y = y * s->rec->size;
    const float* o = s->rec->orientation;
    for (int k = 0; k < 3; ++k)
        out[k] = o[k] * X + o[3 + k] * Y + s->rec->origin[k];
}

int ScanLine(void* user, int x0, int y0, int x1, int y1, int flag)
{
    auto* s = static_cast<Scan*>(user);
    if (s->line) {
        double a[3], c[3];
        ScanPoint(s, x0, y0, a);
        ScanPoint(s, x1, y1, c);
        s->line(s->data, a, c, flag, s->character);
    }
    return 0;
}

int ScanCurve(void* user, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, int flag)
{
    auto* s = static_cast<Scan*>(user);
    if (s->curve) {
        double p[4][3];
        ScanPoint(s, x0, y0, p[0]);
        ScanPoint(s, x1, y1, p[1]);
        ScanPoint(s, x2, y2, p[2]);
        ScanPoint(s, x3, y3, p[3]);
        s->curve(s->data, p[0], p[1], p[2], p[3], flag, s->character);
    }
    return 0;
}

} // namespace

int TEXTScanGlyphs(Mesh* mesh, MeshPolygon* polygon, TextLineFn line, TextCurveFn curve, void* data)
{
    TextPolyRecord* rec = RecordOf(mesh, polygon);
    if (!rec)
        return 0;
    Scan s = {rec, line, curve, data, 0.0, 0};
    const char* at = rec->text.c_str();
    int code = 0;
    while ((at = LingraPullChar(at, &code, nullptr)) != nullptr && code) {
        const int advance = static_cast<int16_t>(
            CkptInner<int>(0, [&] { return OFontBuildChar(rec->font, code, ScanLine, ScanCurve, &s); })
            & 0xFFFF);
        s.pen += advance * rec->size + rec->spacing;
        ++s.character;
    }
    return s.character;
}

int TEXTGetPolyInfo(Mesh* mesh, MeshPolygon* polygon, TextPolyInfo* info)
{
    TextPolyRecord* rec = RecordOf(mesh, polygon);
    if (!rec || !info)
        return 0;
    *info = TextPolyInfo{};
    info->fontName = OFontName(rec->font);
    info->fontCacheName = OFontCacheName(rec->font);
    info->text = rec->text.c_str();
    for (int k = 0; k < 3; ++k)
        info->origin[k] = rec->origin[k];
    if (polygon->vertexCount >= 3) {
        double v[3][3];
        for (int i = 0; i < 3; ++i)
            VertexPosition(mesh, polygon, i, v[i]);
        double up[3], reading[3];
        for (int k = 0; k < 3; ++k) {
            up[k] = v[2][k] - info->origin[k];
            reading[k] = v[1][k] - info->origin[k];
        }
        info->height = Length(up);
        const double lr = Length(reading);
        for (int k = 0; k < 3; ++k) {
            info->up[k] = info->height > 0 ? up[k] / info->height : 0;
            info->reading[k] = lr > 0 ? reading[k] / lr : 0;
        }
    }
    info->spacing = rec->spacing;
    info->vertical = rec->vertical;
    info->horizontal = rec->horizontal;
    info->flip = rec->flip;
    return 1;
}

int TEXTGetCorners(Mesh* mesh, MeshPolygon* polygon, float* c0, float* c1, float* c2, float* c3)
{
    TextPolyRecord* rec = RecordOf(mesh, polygon);
    if (!rec)
        return 0;
    double box[4] = {0, 0, 0, 0};
    LayoutBox(rec, box);
    box[0] -= rec->hOffset;
    box[2] -= rec->hOffset;
    box[1] -= rec->vOffset;
    box[3] -= rec->vOffset;
    CornersOf(rec, box, c0, c1, c2, c3);
    return 1;
}

int TEXTGetUVCorners(Mesh* mesh, VMap* map, MeshPolygon* polygon, float* c0, float* c1, float* c2, float* c3)
{
    TextPolyRecord* rec = RecordOf(mesh, polygon);
    if (!rec || !map || polygon->vertexCount < 3)
        return 0;
    double v[3][3] = {};
    for (int i = 0; i < 3; ++i) {
        const float* value = VMapEval(map, polygon->vertexList[i], polygon);
        for (int k = 0; k < 2 && value; ++k)
            v[i][k] = value[k];
    }
    const Placement p = Place(v[0], v[1], v[2]);
    // The same layout as the model's, in UV units and without justification.
    TextPolyRecord uv;
    uv.size = static_cast<float>(p.height > 0 ? 0.001 * p.height : 0.001);
    uv.spacing = static_cast<float>(p.spacing);
    for (int k = 0; k < 3; ++k) {
        uv.origin[k] = static_cast<float>(p.origin[k]);
        uv.orientation[k] = static_cast<float>(p.x[k]);
        uv.orientation[3 + k] = static_cast<float>(p.y[k]);
        uv.orientation[6 + k] = static_cast<float>(p.z[k]);
    }
    uv.points = rec->points;
    double box[4] = {0, 0, 0, 0};
    LayoutBox(&uv, box);
    CornersOf(&uv, box, c0, c1, c2, c3);
    return 1;
}

int TEXTFreeze(Mesh* mesh, MeshPolygon* polygon, TextFaceFn fn, void* data)
{
    TextPolyRecord* rec = RecordOf(mesh, polygon);
    if (!rec)
        return 0;
    ClearOutlines(rec);
    BuildOutlines(rec, mesh, polygon, fn, data);
    return 1;
}
