// geo_hit.cpp -- the primitive tests of the ray walks: one ray against a run
// of triangle entries (one- and two-sided, static and moving) or of strand
// capsules, and the acceptance of a candidate hit (stencil, hit record,
// early end of shadow rays).
#include <quillon/geo.h>

#include <math.h>
#include <string.h>

#include <sollum/mathmatrix.h>
#include <sollum/mathvec.h>

namespace {

constexpr double kDetEpsilon = 1e-12;
constexpr double kBackFaceOffset = 1e-5;
constexpr float kShadowStop = 1e-12f;

inline double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Cross(double* out, const double* a, const double* b)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline void Sub(double* out, const double* a, const double* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

// A vertex position in doubles; the moving form adds time times velocity.
template <bool kMoving>
inline void VertexPos(double* out, const GeoVert* v, double time)
{
    for (int k = 0; k < 3; k++)
    {
        out[k] = v->pos[k];
        if (kMoving && v->velocity)
            out[k] += time * v->velocity[k];
    }
}

// The candidate stored in the ray passed the geometric test: ask the stencil,
// fill the hit record, end a shadow ray's search at an opaque surface.
// Answers 1 when the search ended, 0 to go on; restores the far distance
// when the stencil rejects the candidate.
int Accept(TraceRay* ray, const GeoTri* entry, float previousFar)
{
    GeoSurface* inst = ray->surface;
    if (inst && inst->stencil && !GeoHitStencilTest(ray, entry))
    {
        ray->farDist = previousFar;
        return 0;
    }
    TraceHit* hit = ray->hit;
    hit->surface = inst;
    hit->segment = ray->segment;
    for (int k = 0; k < 3; k++)
    {
        hit->verts[k] = entry->v[k];
        hit->weights[k] = ray->weights[k];
    }
    memcpy(hit->rotation, ray->rotation, sizeof hit->rotation);
    memcpy(hit->inverse, ray->inverse, sizeof hit->inverse);
    hit->backFacing = ray->backFacing;
    const GeoSurface* geo = ray->geoSurface;
    hit->surfaceFlag = (geo && (geo->extraFlags & GEO_EXTRA_UNDISPLACED_COPY)) ? 1 : 0;
    if ((ray->flags & TRACE_RAY_SHADOW) && !(ray->flags & TRACE_RAY_SHADOW_NEAREST) &&
        !(inst && (inst->visFlags & GEO_VIS_SHADOW_PASSES)))
    {
        ray->farDist = kShadowStop;
        return 1;
    }
    return 0;
}

inline void StoreCandidate(TraceRay* ray, double t, float w0, float w1, float w2, int backFacing)
{
    ray->farDist = (float)t;
    ray->weights[0] = w0;
    ray->weights[1] = w1;
    ray->weights[2] = w2;
    ray->backFacing = (uint16_t)backFacing;
}

template <bool kMoving, bool kTwoSided>
int TriangleHit(TraceRay* ray, const GeoTri* entries, int count)
{
    const double o[3] = {ray->origin[0], ray->origin[1], ray->origin[2]};
    const double* d = ray->dir;
    const double time = ray->time;
    const bool backOnly = (ray->flags & TRACE_RAY_BACK_ONLY) != 0;
    for (int i = 0; i < count; i++)
    {
        const GeoTri* entry = &entries[i];
        double p0[3], p1[3], p2[3];
        VertexPos<kMoving>(p0, entry->v[0], time);
        VertexPos<kMoving>(p1, entry->v[1], time);
        VertexPos<kMoving>(p2, entry->v[2], time);
        double e1[3], e2[3], p[3], s[3], q[3];
        Sub(e1, p1, p0);
        Sub(e2, p2, p0);
        Cross(p, d, e2);
        const double det = Dot(e1, p);
        int back = 0;
        if (det > kDetEpsilon)
        {
            if (kTwoSided && backOnly)
                continue;
        }
        else if (kTwoSided && det < -kDetEpsilon)
            back = 1;
        else
            continue;
        Sub(s, o, p0);
        const double u = Dot(s, p);
        if (back ? (u > 0.0 || u < det) : (u < 0.0 || u > det))
            continue;
        Cross(q, s, e1);
        const double v = Dot(d, q);
        if (back ? (v > 0.0 || u + v < det) : (v < 0.0 || u + v > det))
            continue;
        double t = Dot(e2, q) / det;
        if (t < ray->nearDist)
            continue;
        if (back)
            t += kBackFaceOffset;
        if (t > ray->farDist)
            continue;
        const float w1 = (float)(u / det);
        const float w2 = (float)(v / det);
        const float previousFar = ray->farDist;
        StoreCandidate(ray, t, 1.0f - w1 - w2, w1, w2, back);
        if (Accept(ray, entry, previousFar))
            return 1;
    }
    return 0;
}

// The nearer root of the sphere of radius r around c, or NaN when missed.
inline double SphereRoot(const double* o, const double* d, const double* c, double r, double dd)
{
    double w[3];
    Sub(w, o, c);
    const double e = Dot(d, w);
    const double cc = Dot(w, w) - r * r;
    const double disc = (2.0 * e) * (2.0 * e) - 4.0 * dd * cc;
    if (!(disc > 0.0))
        return NAN;
    return (-2.0 * e - sqrt(disc)) / (2.0 * dd);
}

inline bool InRange(const TraceRay* ray, double t)
{
    return !isnan(t) && !(t < ray->nearDist) && !(t > ray->farDist);
}

template <bool kMoving>
int StrandHit(TraceRay* ray, const GeoTri* entries, int count)
{
    const double o[3] = {ray->origin[0], ray->origin[1], ray->origin[2]};
    const double* d = ray->dir;
    const double time = ray->time;
    const double dd = Dot(d, d);
    for (int i = 0; i < count; i++)
    {
        const GeoTri* entry = &entries[i];
        double p0[3], p1[3], a[3], w[3];
        VertexPos<kMoving>(p0, entry->v[0], time);
        VertexPos<kMoving>(p1, entry->v[1], time);
        const double r = fmax(entry->v[0]->radius, entry->v[1]->radius);
        Sub(a, p1, p0);
        Sub(w, o, p0);
        const double aa = Dot(a, a), da = Dot(d, a), dw = Dot(d, w), aw = Dot(a, w);
        const double c = Dot(w, w) - r * r;
        const double b = aa * dw - da * aw;
        const double m = aa * dd - da * da;
        const double disc = b * b - (aa * c - aw * aw) * m;
        if (!(disc > 0.0))
            continue;
        double t = (-b - sqrt(disc)) / m;
        if (!InRange(ray, t))
            continue;
        // The ray crosses the end plane through p0 at tA and through p1 at
        // tB. A ray parallel to the end planes crosses neither: it runs
        // between them, or wholly beyond one of them, and its place along
        // the axis is aw / aa.
        const double tA = -aw / da;
        const double tB = aa / da + tA;
        int end = -1; // -1 side, 0 sphere at p0, 1 sphere at p1
        if (da > 0.0)
            end = t < tA ? 0 : (t > tB ? 1 : -1);
        else if (da < 0.0)
            end = t > tA ? 0 : (t <= tA && t < tB ? 1 : -1);
        else
            end = aw < 0.0 ? 0 : (aw > aa ? 1 : -1);
        float w0, w1;
        if (end < 0)
        {
            w1 = (float)(da != 0.0 ? (t - tA) / (tB - tA) : aw / aa);
            w0 = 1.0f - w1;
        }
        else
        {
            t = SphereRoot(o, d, end == 0 ? p0 : p1, r, dd);
            if (!InRange(ray, t))
                continue;
            w0 = end == 0 ? 1.0f : 0.0f;
            w1 = end == 0 ? 0.0f : 1.0f;
        }
        const float previousFar = ray->farDist;
        StoreCandidate(ray, t, w0, w1, 0.0f, 0);
        if (Accept(ray, entry, previousFar))
            return 1;
    }
    return 0;
}

} // namespace

int GeoTriangleHit(TraceRay* ray, const GeoTri* entries, int count)
{
    return TriangleHit<false, false>(ray, entries, count);
}

int GeoTriangleHitMoving(TraceRay* ray, const GeoTri* entries, int count)
{
    return TriangleHit<true, false>(ray, entries, count);
}

int GeoTriangleHit2(TraceRay* ray, const GeoTri* entries, int count)
{
    return TriangleHit<false, true>(ray, entries, count);
}

int GeoTriangleHit2Moving(TraceRay* ray, const GeoTri* entries, int count)
{
    return TriangleHit<true, true>(ray, entries, count);
}

int GeoStrandHit(TraceRay* ray, const GeoTri* entries, int count)
{
    return StrandHit<false>(ray, entries, count);
}

int GeoStrandHitMoving(TraceRay* ray, const GeoTri* entries, int count)
{
    return StrandHit<true>(ray, entries, count);
}

int GeoHitStencilTest(TraceRay* ray, const GeoTri* entry)
{
    GeoSurface* inst = ray->surface;
    if (!inst || !inst->stencil)
        return 1;
    GeoStencilSample sample;
    memset(&sample, 0, sizeof sample);
    const double t = ray->farDist;
    for (int k = 0; k < 3; k++)
        sample.wPos[k] = ray->origin[k] + t * ray->dir[k];
    const bool transformed = (inst->kindFlags & GEO_KIND_TRANSFORMED) != 0;
    if (transformed)
    {
        const float local[3] = {(float)sample.wPos[0], (float)sample.wPos[1], (float)sample.wPos[2]};
        float world[3];
        MatrixMultiplyF(world, ray->rotation, local);
        const float time = ray->time;
        for (int k = 0; k < 3; k++)
        {
            float tr = inst->translation0[k];
            if (time != 0.0f)
                tr += time * (inst->translation1[k] - inst->translation0[k]);
            sample.wPos[k] = (double)world[k] + tr;
        }
    }
    const GeoSegment* segment = ray->segment;
    const bool strands = segment && (segment->flags & GEO_SEGMENT_KIND_MASK) != GEO_SEGMENT_TRIANGLES;
    const int corners = strands ? 2 : 3;
    for (int c = 0; c < corners; c++)
    {
        const float* op = entry->v[c]->objPos ? entry->v[c]->objPos : entry->v[c]->pos;
        for (int k = 0; k < 3; k++)
            sample.oPos[k] += ray->weights[c] * op[k];
    }
    float e1[3], e2[3];
    for (int k = 0; k < 3; k++)
    {
        e1[k] = entry->v[1]->pos[k] - entry->v[0]->pos[k];
        e2[k] = entry->v[2]->pos[k] - entry->v[0]->pos[k];
    }
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    if (transformed)
    {
        double normalMatrix[9];
        MatrixCopy(normalMatrix, ray->inverse);
        MatrixTranspose(normalMatrix);
        float rotated[3];
        MatrixMultiplyF(rotated, normalMatrix, n);
        memcpy(n, rotated, sizeof n);
    }
    VNormalizeF(n);
    memcpy(sample.normal, n, sizeof n);
    memcpy(sample.weights, ray->weights, sizeof sample.weights);
    sample.backFacing = ray->backFacing;
    sample.entry = entry;
    const float value = inst->stencil(inst->stencilData, &sample);
    return value >= 0.5f ? 0 : 1;
}
