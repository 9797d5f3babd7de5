// geom_vec.cpp -- vector operations of the geometry kit.
#include <cmath>

#include <tallyreel/archive.h>
#include <tallyreel/geom.h>

namespace {

// Built when the library is loaded.
struct AxisConstants
{
    gcVec3_c x, y, z, origin;
    AxisConstants()
    {
        x.setNormalized(1, 0, 0);
        y.setNormalized(0, 1, 0);
        z.setNormalized(0, 0, 1);
    }
};
const AxisConstants s_axes;

double Sq(const gcVec3_c& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

} // namespace

const gcVec3_c* gcVec3_c::xAxis()
{
    return &s_axes.x;
}
const gcVec3_c* gcVec3_c::yAxis()
{
    return &s_axes.y;
}
const gcVec3_c* gcVec3_c::zAxis()
{
    return &s_axes.z;
}
const gcVec3_c* gcVec3_c::origin()
{
    return &s_axes.origin;
}

void gcVec3_c::setNormalized(double ax, double ay, double az)
{
    double sq = ax * ax + ay * ay + az * az;
    if (sq < 1e-17) {
        x = y = z = 0;
        return;
    }
    double len = std::sqrt(sq);
    x = ax / len, y = ay / len, z = az / len;
}

int gcVec3_c::normalizeChecked()
{
    if (isZero())
        return 0;
    normalize();
    return 1;
}

gcVec3_c& gcVec3_c::operator+=(const gcVec3_c& v)
{
    x += v.x, y += v.y, z += v.z;
    return *this;
}

gcVec3_c& gcVec3_c::operator-=(const gcVec3_c& v)
{
    x -= v.x, y -= v.y, z -= v.z;
    return *this;
}

gcVec3_c& gcVec3_c::operator*=(double s)
{
    x *= s, y *= s, z *= s;
    return *this;
}

bool gcVec3_c::equals(const gcVec3_c& v) const
{
    return std::fabs(x - v.x) < 1e-12 && std::fabs(y - v.y) < 1e-12 && std::fabs(z - v.z) < 1e-12;
}

bool gcVec3_c::isZero() const
{
    return std::fabs(x) < 1e-8 && std::fabs(y) < 1e-8 && std::fabs(z) < 1e-8;
}

bool gcVec3_c::isAxisAligned() const
{
    if (isZero())
        return false;
    int small = (std::fabs(x) < 1e-8) + (std::fabs(y) < 1e-8) + (std::fabs(z) < 1e-8);
    return small >= 2;
}

bool gcVec3_c::isParallel(const gcVec3_c& b) const
{
    if (isZero() || b.isZero())
        return false;
    return std::fabs(std::fabs(gcVec3Dot(gcVec3NormalizedCopy(*this), gcVec3NormalizedCopy(b))) - 1) < 1e-8;
}

bool gcVec3_c::isPerpendicular(const gcVec3_c& b) const
{
    if (isZero() || b.isZero())
        return false;
    return std::fabs(gcVec3Dot(gcVec3NormalizedCopy(*this), gcVec3NormalizedCopy(b))) < 1e-8;
}

bool gcVec3_c::isSameDirection(const gcVec3_c& b) const
{
    if (isZero() || b.isZero())
        return false;
    return gcVec3Dot(gcVec3NormalizedCopy(*this), gcVec3NormalizedCopy(b)) > 0.99999999;
}

bool gcVec3_c::isOpposite(const gcVec3_c& b) const
{
    if (isZero() || b.isZero())
        return false;
    return gcVec3Dot(gcVec3NormalizedCopy(*this), gcVec3NormalizedCopy(b)) < -0.99999999;
}

bool gcVec3_c::isParallelWithin(const gcVec3_c& b, double degrees) const
{
    if (isZero() || b.isZero())
        return false;
    if (degrees < 1e-8)
        return isParallel(b);
    double d = std::fabs(gcVec3Dot(gcVec3NormalizedCopy(*this), gcVec3NormalizedCopy(b)));
    return d > std::cos(degrees * gcPi / 180);
}

bool gcVec3_c::isParallelWithinSin(const gcVec3_c& b, double degrees) const
{
    if (degrees < 1e-15)
        return isParallel(b);
    if (isZero() || b.isZero())
        return false;
    double s = gcSinDegrees(degrees);
    return s * s * Sq(*this) * Sq(b) >= Sq(gcVec3Cross(*this, b));
}

void gcVec3_c::decompose(const gcVec3_c& a, const gcVec3_c& b, double* s, double* t, double* u) const
{
    double A = Sq(a), B = Sq(b), C = gcVec3Dot(a, b), E = gcVec3Dot(a, *this), F = gcVec3Dot(b, *this);
    double G = A * B - C * C;
    if (std::sqrt(A) < 1e-8) {
        *s = 0;
        *t = std::sqrt(B) < 1e-8 ? 0 : F / B;
    } else if (std::sqrt(B) < 1e-8) {
        *s = E / A;
        *t = 0;
    } else if (std::fabs(G) < 1.0000000000000001e-16) {
        *s = *t = 0;
    } else {
        *s = (B * E - C * F) / G;
        *t = (A * F - C * E) / G;
    }
    *u = 0;
}

gcVec3_c gcVec3_c::perpendicular(int flag) const
{
    gcVec3_c out;
    if (flag) {
        if (std::fabs(x) < 1e-10)
            return *xAxis();
        if (std::fabs(y) < 1e-10)
            return *yAxis();
        if (std::fabs(z) < 1e-10)
            return *zAxis();
    }
    double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    gcVec3_c w(1, 1, 1);
    if (ax > ay && ax > az) {
        w.x = -(y + z) / x;
    } else if (ay >= ax && ay > az) {
        w.y = -(x + z) / y;
    } else if (z != 0) {
        w.z = -(x + y) / z;
    }
    out.setUnitOf(w);
    return out;
}

void gcVec3_c::transformDir(const gcXform_c& xf)
{
    *this = gcVec3TransformDir(*this, xf);
}
void gcVec3_c::rotateUnit(const gcXform_c& xf)
{
    *this = gcVec3RotateUnit(*this, xf);
}

void gcVec3_c::serializeIn(CArchive& ar)
{
    ar >> x >> y >> z;
}

gcVec3_c gcVec3ReadArchive(CArchive& ar)
{
    gcVec3_c v;
    v.serializeIn(ar);
    return v;
}

void gcVec3WriteArchive(CArchive& ar, const gcVec3_c& v)
{
    ar << v.x << v.y << v.z;
}

gcVec3_c gcVec3NormalizedCopy(const gcVec3_c& v)
{
    gcVec3_c out;
    out.setUnitOf(v);
    return out;
}

gcVec3_c gcVec3NegatedUnit(const gcVec3_c& v)
{
    return gcVec3NormalizedCopy(gcVec3Negate(v));
}
gcVec3_c gcVec3Negate(const gcVec3_c& v)
{
    return {-v.x, -v.y, -v.z};
}
gcVec3_c gcVec3Add2(const gcVec3_c& a, const gcVec3_c& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
gcVec3_c gcVec3Sub2(const gcVec3_c& a, const gcVec3_c& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
gcVec3_c gcVec3Lerp(double t, const gcVec3_c& a, const gcVec3_c& b)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

gcVec3_c gcVec3Scale(double s, const gcVec3_c& v)
{
    return {s * v.x, s * v.y, s * v.z};
}
gcVec3_c gcVec3ScaleBy(const gcVec3_c& v, double s)
{
    return gcVec3Scale(s, v);
}

gcVec3_c gcVec3Divide(const gcVec3_c& v, double s)
{
    if (std::fabs(s) < 1e-8)
        return {};
    return {v.x / s, v.y / s, v.z / s};
}

double gcVec3Dot(const gcVec3_c& a, const gcVec3_c& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

gcVec3_c gcVec3Cross(const gcVec3_c& a, const gcVec3_c& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double gcVec3Length(const gcVec3_c& v)
{
    return std::sqrt(Sq(v));
}
double gcVec3Triple(const gcVec3_c& a, const gcVec3_c& b, const gcVec3_c& n)
{
    return gcVec3Dot(n, gcVec3Cross(a, b));
}

bool gcVec3Equal2(const gcVec3_c& a, const gcVec3_c& b)
{
    return std::fabs(a.x - b.x) < 1e-8 && std::fabs(a.y - b.y) < 1e-8 && std::fabs(a.z - b.z) < 1e-8;
}

bool gcVec3Differ2(const gcVec3_c& a, const gcVec3_c& b)
{
    return std::fabs(a.x - b.x) > 1e-8 || std::fabs(a.y - b.y) > 1e-8 || std::fabs(a.z - b.z) > 1e-8;
}

double gcVec3AngleBetween(const gcVec3_c& a, const gcVec3_c& b)
{
    return std::atan2(gcVec3Length(gcVec3Cross(a, b)), gcVec3Dot(a, b));
}

double gcVec3AngleAround(const gcVec3_c& a, const gcVec3_c& b, const gcVec3_c& n)
{
    double angle = gcVec3AngleBetween(a, b);
    return gcVec3Triple(a, b, n) < 0 ? gcTwoPi - angle : angle;
}

double gcVec3AngleXY(const gcVec3_c& a, const gcVec3_c& b)
{
    double angle = std::atan2(gcVec3Cross(a, b).z, gcVec3Dot(a, b));
    return angle < 0 ? angle + gcTwoPi : angle;
}

bool gcVec3IsParallel(const gcVec3_c& a, const gcVec3_c& b)
{
    return a.isParallel(b);
}

double gcSinDegrees(double degrees)
{
    double r = degrees * gcDegToRad;
    return r <= 1e-7 ? r : std::sin(r);
}

bool gcSameQuantum(double a, double b, double n)
{
    return std::fabs(std::floor(n * a) - std::floor(n * b)) < 1e-8;
}

double gcClampUnit(double x)
{
    if (std::fabs(1 - std::fabs(x)) < 1e-10 || std::fabs(x) >= 1)
        return x >= 0 ? 1.0 : -1.0;
    return x;
}

double gcWrapAngle(double x)
{
    if (!std::isfinite(x))
        return x;
    while (x < -1e-11)
        x += gcTwoPi;
    return x;
}
