// poly_curve.cpp -- the curve and Bezier polygon types: their metadata (a
// spline per polygon, sample arrays, the sampling settings), their geometry
// slots and vertex-buffer builds, and the per-mesh and default settings.
//
// Sections: records; settings; metadata; slots; vertex buffers; the type
// records; interfaces.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/geombox.h>
#include <sollum/heap.h>
#include <sollum/xtra.h>

#include <quillon/polycurve.h>

#include "mesh_internal.h"
#include "poly_internal.h"

namespace {

// --- Records --------------------------------------------------------------------------------

constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr double kDegree = M_PI / 180.0;
constexpr double kMinAngle = 0.15 * kDegree;
constexpr double kMaxAngle = 89.0 * kDegree;
constexpr double kLevelSlack = 1e-6; // angles read back from 32-bit floats

// What sets the two types apart.
struct CurveKind
{
    PolyType type;
    bool bezier;
    double defaults[2]; // angles of settings 0 and 1
};

struct CurveMeta
{
    Mesh* mesh;
    CurveKind* kind;
    XtraSlot* splines; // Spline* on every polygon of the family
    float* points;     // 3 per sample
    uint32_t* lines;   // 2 per line
    int32_t room;      // samples the arrays hold
    int32_t samples;   // the largest sample count of the mesh's polygons
    int32_t level;
    double angles[2];
};

// The defaults live for the process: module restarts keep them.
CurveKind s_curve = {{}, false, {6.0 * kDegree, 5.0 * kDegree}};
CurveKind s_bezier = {{}, true, {6.0 * kDegree, 5.0 * kDegree}};

// --- Settings ---------------------------------------------------------------------------------

double Clamp(double angle)
{
    if (!(angle >= kMinAngle))
        return kMinAngle;
    return angle > kMaxAngle ? kMaxAngle : angle;
}

double LevelAngle(int level)
{
    return level == 2 ? 3.0 * kDegree : level == 1 ? 5.0 * kDegree : 6.0 * kDegree;
}

int AngleLevel(double angle)
{
    if (angle <= 3.0 * kDegree + kLevelSlack)
        return 2;
    return angle <= 5.0 * kDegree + kLevelSlack ? 1 : 0;
}

int ClampLevel(int level)
{
    return level < 0 ? 0 : level > 2 ? 2 : level;
}

float* LevelAngles(CurveKind* kind, Mesh* mesh)
{
    PolyTypeLevels* levels = PolyTypeGetLevels(mesh);
    if (!levels)
        return nullptr;
    return kind->bezier ? levels->bezierAngle : levels->curveAngle;
}

// --- Metadata --------------------------------------------------------------------------------

bool Usable(const CurveKind* kind, const MeshPolygon* polygon)
{
    return polygon->vertexCount > (kind->bezier ? 3 : 1);
}

void SplineFree(void* value, void*)
{
    SplineDestroy(static_cast<Spline*>(value));
}

void FreeArrays(CurveMeta* meta)
{
    if (meta->points)
        FreeHeap(meta->points, sizeof(float) * 3 * static_cast<size_t>(meta->room));
    if (meta->lines)
        FreeHeap(meta->lines, sizeof(uint32_t) * 2 * static_cast<size_t>(meta->room));
    meta->points = nullptr;
    meta->lines = nullptr;
    meta->room = 0;
}

// Grows the sample arrays to hold n samples, keeping their contents.
void GrowArrays(CurveMeta* meta, int n)
{
    if (n <= meta->room)
        return;
    const size_t was = static_cast<size_t>(meta->room), now = static_cast<size_t>(n);
    meta->points =
        static_cast<float*>(StdRealloc(meta->points, sizeof(float) * 3 * was, sizeof(float) * 3 * now));
    meta->room = n; // the point array has the new size from here on
    meta->lines = static_cast<uint32_t*>(
        StdRealloc(meta->lines, sizeof(uint32_t) * 2 * was, sizeof(uint32_t) * 2 * now));
}

void DestroyMeta(void* data)
{
    auto* meta = static_cast<CurveMeta*>(data);
    if (meta->splines)
        XtraFree(meta->splines);
    FreeArrays(meta);
    FreeHeap(meta, sizeof(CurveMeta));
}

void DestroyMetaArm(void* data)
{
    DestroyMeta(data);
}

void* CreateMeta(CurveKind* kind, Mesh* mesh)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* meta = static_cast<CurveMeta*>(StdAlloc(sizeof(CurveMeta)));
        CkptArm1(0, DestroyMetaArm, meta);
        meta->mesh = mesh;
        meta->kind = kind;
        meta->splines = XtraAlloc(kPoly, MeshRootOf(mesh), 0, SplineFree, nullptr);
        const float* angles = LevelAngles(kind, mesh);
        for (int i = 0; i < 2; ++i)
            meta->angles[i] = angles ? angles[i] : kind->defaults[i];
        meta->level = AngleLevel(meta->angles[0]);
        return static_cast<void*>(meta);
    });
}

void* CreateCurveMeta(Mesh* mesh)
{
    return CreateMeta(&s_curve, mesh);
}

void* CreateBezierMeta(Mesh* mesh)
{
    return CreateMeta(&s_bezier, mesh);
}

int ValidateMeta(void* data, Mesh* mesh, uint32_t bits)
{
    auto* meta = static_cast<CurveMeta*>(data);
    CurveKind* kind = meta->kind;
    meta->mesh = mesh;
    const bool deltaOnly =
        (bits & MESH_CHANGE_DELTA) && !(bits & (MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS));
    const uint32_t types[2] = {kind->type.code, 0};
    const double finest = meta->angles[0] < meta->angles[1] ? meta->angles[0] : meta->angles[1];
    if (!deltaOnly)
        meta->samples = 0;
    MeshForLivePolygons(mesh, deltaOnly ? MESH_MARK_DELTA : 0, types, [&](MeshPolygon* polygon) {
        if (!MeshElementRegistered(&polygon->head))
            return;
        Spline* spline = nullptr;
        if (Usable(kind, polygon))
            spline = SplineEncode(mesh, polygon);
        XtraSet(meta->splines, polygon, spline);
        if (!spline)
            return;
        const int fixed = CacheSplineParamsFixed(spline, finest);
        const int adaptive = SplineScanF(spline, nullptr, nullptr, finest);
        const int samples = fixed > adaptive ? fixed : adaptive;
        if (samples > meta->samples)
            meta->samples = samples;
    });
    GrowArrays(meta, meta->samples);
    return 1;
}

const MeshMetaHandlers kCurveHandlers = {CreateCurveMeta, DestroyMeta, ValidateMeta, nullptr, 0};
const MeshMetaHandlers kBezierHandlers = {CreateBezierMeta, DestroyMeta, ValidateMeta, nullptr, 0};

CurveKind* KindOf(const MeshPolygon* polygon)
{
    if (polygon && polygon->type == &s_curve.type)
        return &s_curve;
    if (polygon && polygon->type == &s_bezier.type)
        return &s_bezier;
    return nullptr;
}

CurveMeta* MetaOf(CurveKind* kind, Mesh* mesh)
{
    return kind->type.meta ? static_cast<CurveMeta*>(MeshMetaValidate(kind->type.meta, mesh)) : nullptr;
}

Spline* SplineOf(CurveMeta* meta, MeshPolygon* polygon)
{
    return MeshSlotPeek<Spline>(meta->splines, &polygon->head);
}

// --- Slots -------------------------------------------------------------------------------------

struct Collect
{
    CurveMeta* meta;
    int count;
};

void CollectPoint(void* data, double, const double* position)
{
    auto* c = static_cast<Collect*>(data);
    if (c->count >= c->meta->room)
        GrowArrays(c->meta, c->meta->room ? 2 * c->meta->room : 64);
    float* at = c->meta->points + 3 * c->count++;
    for (int i = 0; i < 3; ++i)
        at[i] = static_cast<float>(position[i]);
}

// Samples of the whole spline (segment < 0) or of one segment into the
// metadata's point array; answers their number.
int Sample(CurveMeta* meta, Spline* spline, double angle, bool adaptive, int segment, bool withData)
{
    Collect collect = {meta, 0};
    SplineScanFunc fn = withData ? CollectPoint : nullptr;
    if (segment >= 0)
        return SplineScanSegmentFixed(spline, fn, &collect, angle, segment);
    return adaptive ? SplineScanF(spline, fn, &collect, angle) : SplineScanFixed(spline, fn, &collect, angle);
}

void CurveBound(MeshPolygon* polygon, Mesh* mesh, void* points, float* box)
{
    CurveKind* kind = KindOf(polygon);
    CurveMeta* meta = kind ? MetaOf(kind, mesh) : nullptr;
    Spline* spline = meta ? SplineOf(meta, polygon) : nullptr;
    if (polygon->vertexCount < 2 || !spline) {
        auto* cache = static_cast<MeshPPCache*>(points);
        float p[3] = {0, 0, 0};
        if (polygon->vertexCount > 0)
            MeshPPositionF(cache ? cache : MeshPPValidate(mesh), polygon->vertexList[0], p);
        memcpy(box, p, sizeof p);
        memcpy(box + 3, p, sizeof p);
        return;
    }
    BBox bbox;
    for (int s = 0; s < spline->count; ++s) {
        double control[4][3];
        CubicGetBezier(&spline->cubics[s], control[0], control[1], control[2], control[3]);
        for (int k = 0; k < 4; ++k) {
            if (s == 0 && k == 0)
                BBoxInit(&bbox, control[k]);
            else
                BBoxExpand(&bbox, control[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        box[k] = static_cast<float>(bbox.min[k]);
        box[k + 3] = static_cast<float>(bbox.max[k]);
    }
}

void FillLines(CurveMeta* meta, int samples)
{
    GrowArrays(meta, samples);
    for (int i = 0; i + 1 < samples; ++i) {
        meta->lines[2 * i] = static_cast<uint32_t>(i);
        meta->lines[2 * i + 1] = static_cast<uint32_t>(i + 1);
    }
}

void Fill(MeshPolygon* polygon, Mesh* mesh, PolyTess* tess, bool withData)
{
    CurveKind* kind = KindOf(polygon);
    CurveMeta* meta = kind ? MetaOf(kind, mesh) : nullptr;
    Spline* spline = meta && Usable(kind, polygon) ? SplineOf(meta, polygon) : nullptr;
    tess->weighted = 0;
    if (!spline) {
        tess->kind = 0;
        tess->vertexCount = 0;
        tess->elementCount = 0;
        return;
    }
    const double angle = meta->angles[(tess->flags & 0x8) ? 1 : 0];
    const int samples = Sample(meta, spline, withData ? angle : meta->angles[0],
                               withData && (tess->flags & 0x4), -1, withData);
    tess->kind = 2;
    tess->vertexCount = samples;
    tess->elementCount = samples > 0 ? samples - 1 : 0;
    if (!withData)
        return;
    FillLines(meta, samples);
    tess->positions = meta->points;
    tess->elements = meta->lines;
}

void CurveTessellate(MeshPolygon* polygon, Mesh* mesh, PolyTess* tess)
{
    Fill(polygon, mesh, tess, true);
}

void CurveCount(MeshPolygon* polygon, Mesh* mesh, PolyTess* tess)
{
    Fill(polygon, mesh, tess, false);
}

void CurveEdge(MeshPolygon* polygon, Mesh* mesh, PolyEdgeGeom* geometry)
{
    geometry->pointCount = 0;
    CurveKind* kind = KindOf(polygon);
    CurveMeta* meta = kind ? MetaOf(kind, mesh) : nullptr;
    Spline* spline = meta ? SplineOf(meta, polygon) : nullptr;
    const int i = geometry->edge;
    if (!spline || i < 0 || i >= polygon->vertexCount)
        return;
    geometry->pointCount = Sample(meta, spline, meta->angles[0], false, i, true);
    geometry->points = meta->points;
}

int CurveUsable(MeshPolygon* polygon)
{
    return polygon->vertexCount > 1;
}

int BezierUsable(MeshPolygon* polygon)
{
    return polygon->vertexCount > 3;
}

// --- Vertex buffers -----------------------------------------------------------------------------

void* VBCreate(CurveKind* kind, Mesh* mesh, PolyVBDesc* descriptors, int count)
{
    return PolyVBStateCreate(MetaOf(kind, mesh), mesh, descriptors, count);
}

void* CurveVBCreate(Mesh* mesh, PolyVBDesc* descriptors, int count)
{
    return VBCreate(&s_curve, mesh, descriptors, count);
}

void* BezierVBCreate(Mesh* mesh, PolyVBDesc* descriptors, int count)
{
    return VBCreate(&s_bezier, mesh, descriptors, count);
}

bool Drawn(const PolyVBDesc& d)
{
    return d.pass == POLYVB_WIRE && d.kind != POLYVB_TRIANGLES && d.kind != POLYVB_NORMALS
        && d.kind != POLYVB_POLYNORMAL;
}

void VBCount(void* state, MeshPolygon* polygon)
{
    auto* build = static_cast<PolyVBState*>(state);
    auto* meta = static_cast<CurveMeta*>(build->meta);
    Spline* spline = SplineOf(meta, polygon);
    if (meta->samples <= 0 || !spline)
        return;
    const int perSegment = Sample(meta, spline, meta->angles[0], false, 0, false);
    for (int i = 0; i < build->count; ++i) {
        PolyVBDesc& d = build->descriptors[i];
        if (!Drawn(d))
            continue;
        for (int s = 0; s < spline->count; ++s) {
            d.vertexCount += perSegment;
            if (d.kind == POLYVB_LINES || (d.kind == POLYVB_EDGE && s == d.width))
                d.elementCount += perSegment - 1;
            else if (d.kind == POLYVB_VERTEX && s == d.width)
                d.elementCount += 1;
        }
    }
}

// The two vertices whose values the samples of segment s interpolate.
void SegmentEnds(const CurveKind* kind, const MeshPolygon* polygon, int s, int* start, int* end)
{
    const int n = polygon->vertexCount;
    if (kind->bezier) {
        *start = (3 * s) % n;
        *end = (3 * s + 3) % n;
        return;
    }
    *start = s + (polygon->head.sysFlags & 1);
    *end = *start + 1 < n ? *start + 1 : *start;
    if (*start >= n)
        *start = *end = n - 1;
}

void VBGenerate(void* state, MeshPolygon* polygon, void*)
{
    auto* build = static_cast<PolyVBState*>(state);
    auto* meta = static_cast<CurveMeta*>(build->meta);
    Spline* spline = SplineOf(meta, polygon);
    if (meta->samples <= 0 || !spline)
        return;
    CurveKind* kind = meta->kind;
    for (int s = 0; s < spline->count; ++s) {
        const int k = Sample(meta, spline, meta->angles[0], false, s, true);
        int first = 0, last = 0;
        SegmentEnds(kind, polygon, s, &first, &last);
        for (int i = 0; i < build->count; ++i) {
            PolyVBDesc& d = build->descriptors[i];
            if (!Drawn(d))
                continue;
            const uint32_t base = static_cast<uint32_t>(d.vertexCount);
            const bool selected = s == d.width;
            if (d.kind == POLYVB_LINES || (d.kind == POLYVB_EDGE && selected)) {
                if (auto* out = PolyVBGrab<uint32_t>(&d, k - 1)) {
                    for (int j = 0; j + 1 < k; ++j) {
                        out[2 * j] = base + static_cast<uint32_t>(j);
                        out[2 * j + 1] = base + static_cast<uint32_t>(j) + 1;
                    }
                    AVBDrop(d.buffer);
                }
                d.elementCount += k - 1;
            } else if (d.kind == POLYVB_VERTEX && selected) {
                if (auto* out = PolyVBGrab<uint32_t>(&d, 1)) {
                    *out = base;
                    AVBDrop(d.buffer);
                }
                d.elementCount += 1;
            } else if (d.kind == POLYVB_POSITIONS) {
                if (auto* out = PolyVBGrab<float>(&d, k)) {
                    memcpy(out, meta->points, sizeof(float) * 3 * static_cast<size_t>(k));
                    AVBDrop(d.buffer);
                }
            } else if (d.kind == POLYVB_MAP || d.kind == POLYVB_VALUES) {
                if (auto* out = PolyVBGrab<float>(&d, k)) {
                    PolyVBInterpolate(out, PolyVBComponents(&d),
                                      PolyVBValue(&d, polygon->vertexList[first], polygon),
                                      PolyVBValue(&d, polygon->vertexList[last], polygon), k);
                    AVBDrop(d.buffer);
                }
            }
            d.vertexCount += k;
        }
    }
}

// --- The type records ------------------------------------------------------------------------

void Define(CurveKind* kind, uint32_t code, const char* name, uint32_t flags,
            const MeshMetaHandlers* handlers, int (*usable)(MeshPolygon*),
            void* (*vbCreate)(Mesh*, PolyVBDesc*, int))
{
    PolyType& type = kind->type;
    type = PolyType{};
    type.code = code;
    type.name = name;
    type.flags = flags;
    type.bound = CurveBound;
    type.tessellate = CurveTessellate;
    type.count = CurveCount;
    type.edge = CurveEdge;
    type.usable = usable;
    type.vbCreate = vbCreate;
    type.vbDestroy = PolyVBStateFree;
    type.vbCount = VBCount;
    type.vbGenerate = VBGenerate;
    type.metaHandlers = handlers;
    type.metaChangeMask = 0xa3;
}

// --- Interfaces ----------------------------------------------------------------------------------

Spline* SplineFor(CurveKind* kind, Mesh* mesh, MeshPolygon* polygon)
{
    if (KindOf(polygon) != kind)
        return nullptr;
    CurveMeta* meta = MetaOf(kind, mesh);
    return meta ? SplineOf(meta, polygon) : nullptr;
}

int SetLevel(CurveKind* kind, Mesh* mesh, int level)
{
    MeshChangeEvent(mesh, MESH_NOTIFY_DELTA);
    CurveMeta* meta = MetaOf(kind, mesh);
    if (!meta)
        return 0;
    level = ClampLevel(level);
    const int previous = meta->level;
    meta->level = level;
    if (float* angles = LevelAngles(kind, mesh))
        angles[0] = angles[1] = static_cast<float>(LevelAngle(level));
    MeshChangeEvent(mesh, MESH_CHANGE_POLYTYPE);
    return previous;
}

int GetLevel(CurveKind* kind, Mesh* mesh)
{
    CurveMeta* meta = MetaOf(kind, mesh);
    return meta ? meta->level : 0;
}

double SetMaxAngle(CurveKind* kind, Mesh* mesh, int flag, double angle)
{
    MeshChangeEvent(mesh, MESH_NOTIFY_DELTA);
    CurveMeta* meta = MetaOf(kind, mesh);
    if (!meta)
        return 0.0;
    angle = Clamp(angle);
    const double previous = meta->angles[flag ? 1 : 0];
    meta->angles[0] = meta->angles[1] = angle;
    if (float* angles = LevelAngles(kind, mesh))
        angles[0] = angles[1] = static_cast<float>(angle);
    MeshChangeEvent(mesh, MESH_CHANGE_POLYTYPE);
    return previous;
}

double GetMaxAngle(CurveKind* kind, Mesh* mesh, int flag)
{
    CurveMeta* meta = MetaOf(kind, mesh);
    return meta ? meta->angles[flag ? 1 : 0] : 0.0;
}

} // namespace

PolyType* PolyCurveType(void)
{
    Define(&s_curve, POLY_CURVE, "curve", POLYTYPE_CURVE, &kCurveHandlers, CurveUsable, CurveVBCreate);
    return &s_curve.type;
}

PolyType* PolyBezierType(void)
{
    Define(&s_bezier, POLY_BEZIER, "bezier", POLYTYPE_CURVE | POLYTYPE_CONTROL, &kBezierHandlers,
           BezierUsable, BezierVBCreate);
    s_bezier.type.bound = PolyFaceBound;
    return &s_bezier.type;
}

float PolyDefaultCurveAngle(int setting)
{
    return static_cast<float>(s_curve.defaults[setting ? 1 : 0]);
}

float PolyDefaultBezierAngle(int setting)
{
    return static_cast<float>(s_bezier.defaults[setting ? 1 : 0]);
}

extern "C" {

Spline* CURVSpline(Mesh* mesh, MeshPolygon* polygon)
{
    return SplineFor(&s_curve, mesh, polygon);
}

Spline* BEZRSpline(Mesh* mesh, MeshPolygon* polygon)
{
    return SplineFor(&s_bezier, mesh, polygon);
}

int CURVSetLevel(Mesh* mesh, int level)
{
    return SetLevel(&s_curve, mesh, level);
}

int BEZRSetLevel(Mesh* mesh, int level)
{
    return SetLevel(&s_bezier, mesh, level);
}

int CURVGetLevel(Mesh* mesh)
{
    return GetLevel(&s_curve, mesh);
}

int BEZRGetLevel(Mesh* mesh)
{
    return GetLevel(&s_bezier, mesh);
}

double CURVSetMaxAngle(Mesh* mesh, int flag, double angle)
{
    return SetMaxAngle(&s_curve, mesh, flag, angle);
}

double BEZRSetMaxAngle(Mesh* mesh, int flag, double angle)
{
    return SetMaxAngle(&s_bezier, mesh, flag, angle);
}

double CURVGetMaxAngle(Mesh* mesh, int flag)
{
    return GetMaxAngle(&s_curve, mesh, flag);
}

double BEZRGetMaxAngle(Mesh* mesh, int flag)
{
    return GetMaxAngle(&s_bezier, mesh, flag);
}

double CURVSetDefaultAngle(double angle, int flag)
{
    return s_curve.defaults[flag ? 1 : 0] = Clamp(angle);
}

double BEZRSetDefaultAngle(double angle, int flag)
{
    return s_bezier.defaults[flag ? 1 : 0] = Clamp(angle);
}

double CURVGetDefaultAngle(int flag)
{
    return s_curve.defaults[flag ? 1 : 0];
}

double BEZRGetDefaultAngle(int flag)
{
    return s_bezier.defaults[flag ? 1 : 0];
}

int CURVSetDefaultLevel(int level, int flag)
{
    s_curve.defaults[flag ? 1 : 0] = LevelAngle(level);
    return level;
}

int BEZRSetDefaultLevel(int level, int flag)
{
    s_bezier.defaults[flag ? 1 : 0] = LevelAngle(level);
    return level;
}

int CURVGetDefaultLevel(int flag)
{
    return AngleLevel(s_curve.defaults[flag ? 1 : 0]);
}

int BEZRGetDefaultLevel(int flag)
{
    return AngleLevel(s_bezier.defaults[flag ? 1 : 0]);
}

} // extern "C"
