// geom_prim.cpp -- primitive shapes and ray intersection.
//
// Sections: intersections by shape; primitive records; containment and
// intersection.
#include <sollum/ckpt.h>
#include <sollum/geomprim.h>
#include <sollum/heap.h>

#include <math.h>
#include <string.h>

#include <algorithm>

#include "geom_internal.h"

using geom::Dot;

// --- Intersections by shape --------------------------------------------------

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// The shape's half-size vector around its position.
void HalfSize(const PrimObj* p, double* h)
{
    switch (p->type) {
    case PRIM_CYLINDER:
        h[0] = h[1] = p->size[0];
        h[2] = p->upper;
        break;
    case PRIM_CONE: {
        const double t = tan(p->halfAngle) * p->upper;
        h[0] = h[1] = t;
        h[2] = p->upper;
        break;
    }
    default:
        geom::Copy(h, p->size);
        break;
    }
}

// The world box of the local box [-h, h] turned by the transform, around the
// position.
void CornerBox(PrimObj* p)
{
    double h[3];
    HalfSize(p, h);
    for (int i = 0; i < 3; i++) {
        const double* row = p->xfrm + 3 * i;
        const double e = fabs(row[0] * h[0]) + fabs(row[1] * h[1]) + fabs(row[2] * h[2]);
        p->corner[0][i] = p->position[i] - e;
        p->corner[1][i] = p->position[i] + e;
    }
    p->sized = 1;
}

void SetSurface(PrimHit* hit, const double* o, const double* d, double t)
{
    hit->t = t;
    for (int i = 0; i < 3; i++)
        hit->local[i] = o[i] + t * d[i];
}

// A record at distance 0 at the ray's origin with a zero normal.
void StartRecord(PrimHit* hit, const double* o)
{
    memset(hit, 0, sizeof *hit);
    geom::Copy(hit->local, o);
}

// Hands back the first two of the n hits collected on a cone or cylinder; a
// lone hit (the ray starts inside) is paired with a record of the start.
int TakeHits(PrimHit* got, int n, const double* o, PrimHit* hits)
{
    if (n == 1)
        StartRecord(&got[n++], o);
    if (n == 0)
        return 0;
    hits[0] = got[0];
    hits[1] = got[1];
    return 2;
}

// Surface coordinates of the free axes of a plane or a cube face.
int FaceCoords(const PrimObj* prim, int axis, const double* p, PrimHit* hit)
{
    double uv[2] = {0.0, 0.0};
    int k = 0;
    for (int j = 0; j < 3; j++) {
        if (j == axis)
            continue;
        const double s = prim->size[j];
        if (s > 0.0) {
            if (fabs(p[j]) > s)
                return 0;
            uv[k] = (p[j] + s) / (2.0 * s);
        }
        k++;
    }
    hit->u = uv[0];
    hit->v = uv[1];
    return 1;
}

void FacingNormal(PrimHit* hit, int axis, const double* d)
{
    hit->localNormal[0] = hit->localNormal[1] = hit->localNormal[2] = 0.0;
    hit->localNormal[axis] = d[axis] > 0.0 ? -1.0 : 1.0;
}

// The shape tests write into records that PrimObjIntersect has cleared.
int Plane(const PrimObj* prim, const double* o, const double* d, PrimHit* hits)
{
    const int a = prim->axis;
    if (a < 0 || a > 2 || d[a] == 0.0)
        return 0;
    PrimHit& h = hits[0];
    SetSurface(&h, o, d, -o[a] / d[a]);
    if (!FaceCoords(prim, a, h.local, &h)) {
        memset(&h, 0, sizeof h);
        return 0;
    }
    FacingNormal(&h, a, d);
    return 1;
}

void Roots(double k2, double k1, double D, double* tn, double* tf)
{
    const double r = sqrt(D);
    const double a = (r - k1) / (2.0 * k2);
    const double b = -(k1 + r) / (2.0 * k2);
    *tn = a < b ? a : b;
    *tf = a < b ? b : a;
}

void SphereHit(PrimHit* hit, const double* o, const double* d, double t)
{
    SetSurface(hit, o, d, t);
    double n[3];
    geom::Copy(n, hit->local);
    VNormalize(n);
    geom::Copy(hit->localNormal, n);
    double angles[2];
    VectorToAngles(n, angles);
    hit->u = angles[0] / kTwoPi;
    hit->v = (angles[1] + kPi) / kTwoPi;
}

int Sphere(const PrimObj* prim, const double* o, const double* d, PrimHit* hits)
{
    double k2 = 0.0, k1 = 0.0, k0 = -1.0;
    for (int i = 0; i < 3; i++) {
        const double w = 1.0 / (prim->size[i] * prim->size[i]);
        k2 += d[i] * d[i] * w;
        k1 += 2.0 * d[i] * o[i] * w;
        k0 += o[i] * o[i] * w;
    }
    const double D = k1 * k1 - 4.0 * k2 * k0;
    if (!(D > 0.0))
        return 0;
    double tn, tf;
    Roots(k2, k1, D, &tn, &tf);
    if (tn == 0.0 || tf == 0.0) {
        memset(hits, 0, 2 * sizeof *hits);
        return 2;
    }
    if (tn > 0.0) {
        SphereHit(&hits[0], o, d, tn);
        SphereHit(&hits[1], o, d, tf);
        return 2;
    }
    if (tf > 0.0) {
        StartRecord(&hits[0], o);
        SphereHit(&hits[1], o, d, tf);
        return 2;
    }
    return 0;
}

int Cube(const PrimObj* prim, const double* o, const double* d, PrimHit* hits)
{
    int kept = 0;
    for (int i = 0; i < 3 && kept < 2; i++) {
        if (d[i] == 0.0)
            continue;
        for (int sign = 0; sign < 2 && kept < 2; sign++) {
            const double f = sign == 0 ? prim->size[i] : -prim->size[i];
            PrimHit& h = hits[kept];
            SetSurface(&h, o, d, (f - o[i]) / d[i]);
            if (!FaceCoords(prim, i, h.local, &h) || !(h.t > 0.0))
                continue;
            bool fresh = true;
            for (int k = 0; k < kept; k++)
                if (!(fabs(h.t - hits[k].t) > 1e-6))
                    fresh = false;
            if (!fresh)
                continue;
            FacingNormal(&h, i, d);
            kept++;
        }
    }
    // A record tried last and not kept is cleared again.
    if (kept < 2)
        memset(&hits[kept], 0, (2 - kept) * sizeof *hits);
    if (kept == 2 && hits[0].t > hits[1].t)
        std::swap(hits[0], hits[1]);
    return kept;
}

// Side hit of a cone or cylinder: the azimuth of the normal gives v.
void SideCoords(PrimHit* hit, double height)
{
    hit->u = height > 0.0 ? hit->local[2] / height : 0.0;
    hit->v = (XYAngle(hit->localNormal[0], hit->localNormal[1]) + kPi) / kTwoPi;
}

void CapHit(PrimHit* hit, const double* o, const double* d, double t, double nz)
{
    memset(hit, 0, sizeof *hit);
    SetSurface(hit, o, d, t);
    hit->localNormal[2] = nz;
}

int Cone(const PrimObj* prim, const double* o, const double* d, PrimHit* hits)
{
    const double c = cos(prim->halfAngle), s = sin(prim->halfAngle);
    const double c2 = c * c, s2 = s * s;
    const double k2 = -(d[0] * d[0] + d[1] * d[1]) * c2 + d[2] * d[2] * s2;
    const double k1 = 2.0 * (-(d[0] * o[0] + d[1] * o[1]) * c2 + d[2] * o[2] * s2);
    const double k0 = -(o[0] * o[0] + o[1] * o[1]) * c2 + o[2] * o[2] * s2;
    const double D = k1 * k1 - 4.0 * k2 * k0;
    if (!(D > 0.0))
        return 0;
    double tn, tf;
    Roots(k2, k1, D, &tn, &tf);
    PrimHit side[2];
    const double ts[2] = {tn, tf};
    for (int k = 0; k < 2; k++) {
        PrimHit& h = side[k];
        memset(&h, 0, sizeof h);
        SetSurface(&h, o, d, ts[k]);
        double r[3] = {h.local[0], h.local[1], 0.0};
        if (!VNormalize(r))
            r[0] = r[1] = 0.0;
        h.localNormal[0] = c * r[0];
        h.localNormal[1] = c * r[1];
        h.localNormal[2] = -s;
        SideCoords(&h, prim->upper);
    }
    const double lo = prim->lower, hi = prim->upper;
    const double z1 = side[0].local[2], z2 = side[1].local[2];
    if (z1 > 0.0 && z2 > 0.0 && ((z1 < lo && z2 < lo) || (z1 > hi && z2 > hi)))
        return 0;
    if (lo < z1 && z1 < hi && lo < z2 && z2 < hi) {
        hits[0] = side[0];
        hits[1] = side[1];
        return 2;
    }
    PrimHit got[4];
    int n = 0;
    if (lo <= z1 && z1 <= hi)
        got[n++] = side[0];
    if (lo <= z2 && z2 <= hi)
        got[n++] = side[1];
    if (d[2] != 0.0) {
        const double caps[2] = {hi, lo};
        for (int k = 0; k < 2; k++) {
            PrimHit h;
            CapHit(&h, o, d, (caps[k] - o[2]) / d[2], k == 0 ? 1.0 : -1.0);
            const double len = sqrt(Dot(h.local, h.local));
            if (h.local[2] / len > c)
                got[n++] = h;
        }
    }
    return TakeHits(got, n, o, hits);
}

int Cylinder(const PrimObj* prim, const double* o, const double* d, PrimHit* hits)
{
    const double r = prim->size[0], height = prim->upper;
    const double k2 = d[0] * d[0] + d[1] * d[1];
    const double k1 = 2.0 * (d[0] * o[0] + d[1] * o[1]);
    const double k0 = o[0] * o[0] + o[1] * o[1] - r * r;
    PrimHit got[4];
    int n = 0;
    auto capInside = [&](const PrimHit& h) {
        return h.t > 0.0 && h.local[0] * h.local[0] + h.local[1] * h.local[1] < r * r;
    };
    if (k2 == 0.0) {
        // Along the axis: no side hits; the caps are met inside the tube.
        if (d[2] == 0.0 || !(k0 < 0.0))
            return 0;
        PrimHit h;
        CapHit(&h, o, d, (height - o[2]) / d[2], 1.0);
        if (capInside(h))
            got[n++] = h;
        CapHit(&h, o, d, -o[2] / d[2], -1.0);
        if (capInside(h))
            got[n++] = h;
    } else {
        const double D = k1 * k1 - 4.0 * k2 * k0;
        if (!(D > 0.0))
            return 0;
        double tn, tf;
        Roots(k2, k1, D, &tn, &tf);
        if (tn <= 0.0 && tf <= 0.0)
            return 0;
        PrimHit rec[2];
        auto sideHit = [&](PrimHit& h, double t) {
            memset(&h, 0, sizeof h);
            SetSurface(&h, o, d, t);
            double nv[3] = {h.local[0], h.local[1], 0.0};
            VNormalize(nv);
            geom::Copy(h.localNormal, nv);
            SideCoords(&h, height);
        };
        if (tn > 0.0) {
            sideHit(rec[0], tn);
            sideHit(rec[1], tf);
        } else {
            sideHit(rec[1], tf);
            memset(&rec[0], 0, sizeof rec[0]);
            SetSurface(&rec[0], o, d, tn);
            if (!(rec[0].local[2] <= 0.0))
                StartRecord(&rec[0], o);
        }
        const double z1 = rec[0].local[2], z2 = rec[1].local[2];
        if (0.0 < z1 && z1 < height && 0.0 < z2 && z2 < height) {
            hits[0] = rec[0];
            hits[1] = rec[1];
            return 2;
        }
        if (0.0 <= z1 && z1 <= height)
            got[n++] = rec[0];
        if (0.0 <= z2 && z2 <= height)
            got[n++] = rec[1];
        if (d[2] != 0.0) {
            PrimHit h;
            if (z1 > height || z2 > height) {
                CapHit(&h, o, d, (height - o[2]) / d[2], 1.0);
                if (capInside(h))
                    got[n++] = h;
            }
            if (z1 < 0.0 || z2 < 0.0) {
                CapHit(&h, o, d, -o[2] / d[2], -1.0);
                if (capInside(h))
                    got[n++] = h;
            }
        }
    }
    return TakeHits(got, n, o, hits);
}

bool DistanceBefore(const PrimHit& a, const PrimHit& b)
{
    // NaN distances go last, so that the order stays strict.
    const bool na = isnan(a.t), nb = isnan(b.t);
    if (na != nb)
        return nb;
    return a.t < b.t;
}

} // namespace

// --- Primitive records -------------------------------------------------------

PrimObj* PrimObjCreate(int type, void* data)
{
    return CkptInner<PrimObj*>(nullptr, [&] {
        auto* p = static_cast<PrimObj*>(StdAlloc(sizeof(PrimObj)));
        p->type = type;
        p->data = data;
        p->size[0] = p->size[1] = p->size[2] = 1.0;
        MatrixIdent(p->xfrm);
        MatrixIdent(p->ixfrm);
        return p;
    });
}

void PrimObjDestroy(PrimObj* prim)
{
    if (prim)
        FreeHeap(prim, sizeof(PrimObj));
}

void PrimObjSetType(PrimObj* prim, int type)
{
    prim->type = type;
}

int PrimObjType(const PrimObj* prim)
{
    return prim->type;
}

void PrimObjSetIndex(PrimObj* prim, int index)
{
    prim->index = index;
}

int PrimObjIndex(const PrimObj* prim)
{
    return prim->index;
}

void PrimObjSetData(PrimObj* prim, void* data)
{
    prim->data = data;
}

void* PrimObjData(const PrimObj* prim)
{
    return prim->data;
}

void PrimObjSetPos(PrimObj* prim, const double* position)
{
    geom::Copy(prim->position, position);
    for (int i = 0; i < 3; i++) {
        const double half = (prim->corner[1][i] - prim->corner[0][i]) / 2.0;
        prim->corner[0][i] = position[i] - half;
        prim->corner[1][i] = position[i] + half;
    }
}

void PrimObjPos(const PrimObj* prim, double* out)
{
    geom::Copy(out, prim->position);
}

void PrimObjRot(const PrimObj* prim, double* out)
{
    geom::Copy(out, prim->rotation);
}

void PrimObjSetRot(PrimObj* prim, const double* angles)
{
    geom::Copy(prim->rotation, angles);
    prim->rotated = !(angles[0] == 0.0) || !(angles[1] == 0.0) || !(angles[2] == 0.0);
    MatrixHPB(prim->xfrm, angles);
    MatrixInvert(prim->ixfrm, prim->xfrm);
    if (prim->sized)
        CornerBox(prim);
}

int PrimObjSetXfrm(PrimObj* prim, const double* matrix)
{
    MatrixCopy(prim->xfrm, matrix);
    prim->rotated = 1;
    const int ok = MatrixInvert(prim->ixfrm, prim->xfrm);
    if (prim->sized)
        CornerBox(prim);
    return ok ? -1 : 0;
}

int PrimObjRotated(const PrimObj* prim)
{
    return prim->rotated;
}

double* PrimObjXfrm(PrimObj* prim)
{
    return prim->xfrm;
}

double* PrimObjIXfrm(PrimObj* prim)
{
    return prim->ixfrm;
}

void PPlaneSetAxis(PrimObj* prim, int axis)
{
    prim->axis = axis;
}

int PPlaneAxis(const PrimObj* prim)
{
    return prim->axis;
}

void PPlaneSetSize(PrimObj* prim, double size)
{
    prim->size[0] = prim->size[1] = prim->size[2] = size;
}

double PPlaneSize(const PrimObj* prim)
{
    return prim->size[0];
}

void PSphereSetSize(PrimObj* prim, double x, double y, double z)
{
    prim->size[0] = x;
    prim->size[1] = y;
    prim->size[2] = z;
    CornerBox(prim);
}

void PSphereSize(const PrimObj* prim, double* x, double* y, double* z)
{
    *x = prim->size[0];
    *y = prim->size[1];
    *z = prim->size[2];
}

void PCubeSetSize(PrimObj* prim, double x, double y, double z)
{
    PSphereSetSize(prim, x, y, z);
}

void PCubeSize(const PrimObj* prim, double* x, double* y, double* z)
{
    PSphereSize(prim, x, y, z);
}

void PConeSetSize(PrimObj* prim, double halfAngle, double lower, double upper)
{
    prim->halfAngle = halfAngle;
    prim->lower = lower;
    prim->upper = upper;
    CornerBox(prim);
}

void PConeSize(const PrimObj* prim, double* halfAngle, double* lower, double* upper)
{
    *halfAngle = prim->halfAngle;
    *lower = prim->lower;
    *upper = prim->upper;
}

void PCylinderSetSize(PrimObj* prim, double radius, double height)
{
    prim->size[0] = prim->size[1] = prim->size[2] = radius;
    prim->lower = 0.0;
    prim->upper = height;
    CornerBox(prim);
}

void PCylinderSize(const PrimObj* prim, double* radius, double* height)
{
    *radius = prim->size[0];
    *height = prim->upper;
}

// --- Containment and intersection --------------------------------------------

int InsidePrimObj(const PrimObj* prim, const double* p)
{
    double q[3];
    geom::Sub(q, p, prim->position);
    if (prim->rotated) {
        // Into the local frame, then back around the position.
        double r[3], w[3];
        geom::Mul(r, prim->ixfrm, q);
        for (int i = 0; i < 3; i++)
            w[i] = r[i] + prim->position[i];
        geom::Sub(q, w, prim->position);
    }
    switch (prim->type) {
    case PRIM_SPHERE: {
        double sum = 0.0;
        for (int i = 0; i < 3; i++) {
            const double x = q[i] / prim->size[i];
            sum += x * x;
        }
        return sum <= 1.0;
    }
    case PRIM_CUBE:
        for (int i = 0; i < 3; i++)
            if (!(fabs(q[i]) <= prim->size[i]))
                return 0;
        return 1;
    default:
        return 0;
    }
}

int PrimObjIntersect(PrimObj* prim, const double* origin, const double* direction, PrimHit* hits, int closest)
{
    // Constant sizes let the compiler clear with plain stores.
    if (closest)
        memset(hits, 0, 3 * sizeof *hits);
    else
        memset(hits, 0, 2 * sizeof *hits);
    double o[3], d[3];
    geom::Sub(o, origin, prim->position);
    if (prim->rotated) {
        double r[3];
        geom::Mul(r, prim->ixfrm, o);
        geom::Copy(o, r);
        geom::Mul(d, prim->ixfrm, direction);
    } else {
        geom::Copy(d, direction);
    }
    int n = 0;
    switch (prim->type) {
    case PRIM_PLANE:
        n = Plane(prim, o, d, hits);
        break;
    case PRIM_SPHERE:
        n = Sphere(prim, o, d, hits);
        break;
    case PRIM_CONE:
        n = Cone(prim, o, d, hits);
        break;
    case PRIM_CYLINDER:
        n = Cylinder(prim, o, d, hits);
        break;
    case PRIM_CUBE:
        n = Cube(prim, o, d, hits);
        break;
    default:
        return 0;
    }
    if (n == 0)
        return 0;
    if (n == 2) {
        if (hits[0].t > hits[1].t)
            std::swap(hits[0], hits[1]);
        if (hits[0].t <= 0.0) {
            hits[0].t = 0.0;
            hits[0].kind = PRIMHIT_INSIDE;
        } else {
            hits[0].kind = PRIMHIT_FIRST;
        }
        if (hits[1].t > 0.0)
            hits[1].kind = PRIMHIT_SECOND;
    }
    if (closest) {
        hits[2] = hits[1];
        PrimHit& c = hits[1];
        memset(&c, 0, sizeof c);
        c.kind = PRIMHIT_CLOSEST;
        c.t = -Dot(o, d);
        for (int i = 0; i < 3; i++)
            c.local[i] = o[i] + c.t * d[i];
        geom::Copy(c.localNormal, d);
        n++;
        const double chord = hits[2].t - hits[0].t;
        for (int k = 0; k < 3; k++)
            hits[k].chord = chord;
    }
    for (int k = 0; k < n; k++) {
        PrimHit& h = hits[k];
        h.prim = prim;
        h.index = prim->index;
        for (int i = 0; i < 3; i++)
            h.world[i] = origin[i] + h.t * direction[i];
        if (prim->rotated)
            geom::Mul(h.worldNormal, prim->xfrm, h.localNormal);
        else
            geom::Copy(h.worldNormal, h.localNormal);
    }
    return n;
}

void PrimObjToSSubObj(SSubObj* sub, PrimObj* prim)
{
    for (int i = 0; i < 3; i++) {
        sub->box[i] = static_cast<float>(prim->corner[0][i]);
        sub->box[3 + i] = static_cast<float>(prim->corner[1][i]);
    }
    sub->prim = prim;
}

int SSubObjListIntersect(SSubObj** list, const double* origin, const double* direction, PrimHit* out,
                         int closest, int usePrims)
{
    int total = 0;
    for (SSubObj** it = list; *it; ++it) {
        const SSubObj* sub = *it;
        if (usePrims) {
            total += PrimObjIntersect(sub->prim, origin, direction, out + total, closest);
            continue;
        }
        PrimObj box;
        memset(&box, 0, sizeof box);
        box.type = PRIM_CUBE;
        MatrixIdent(box.xfrm);
        MatrixIdent(box.ixfrm);
        for (int i = 0; i < 3; i++) {
            box.position[i] = (double(sub->box[i]) + double(sub->box[3 + i])) / 2.0;
            box.size[i] = (double(sub->box[3 + i]) - double(sub->box[i])) / 2.0;
        }
        const int n = PrimObjIntersect(&box, origin, direction, out + total, closest);
        for (int k = 0; k < n; k++)
            out[total + k].prim = nullptr;
        total += n;
    }
    if (total > 1)
        std::sort(out, out + total, DistanceBefore);
    return total;
}
