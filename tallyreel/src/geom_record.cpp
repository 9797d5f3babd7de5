// geom_record.cpp -- planes and axes, cylinder and cone axes.
#include <cmath>

#include <tallyreel/archive.h>
#include <tallyreel/geomrecord.h>

namespace {

double Tolerance(double t)
{
    return t < 0 ? 1e-8 : t;
}

} // namespace

void gcAxis_c::serializeIn(CArchive& ar)
{
    point.serializeIn(ar);
    direction_.serializeIn(ar);
}

bool gcAxis_c::isPointOnPlane(const gcVec3_c& p, double tolerance) const
{
    return std::fabs(gcVec3Dot(gcVec3Sub(p, point), direction_)) < Tolerance(tolerance);
}

bool gcAxis_c::isSamePlane(const gcAxis_c& other, double tolerance) const
{
    return gcVec3Equal(direction_, other.direction_) && isPointOnPlane(other.point, tolerance);
}

bool gcAxis_c::areOnOppositeSides(const gcVec3_c& a, const gcVec3_c& b, double tolerance) const
{
    double t = Tolerance(tolerance);
    double da = gcVec3Dot(gcVec3Sub(a, point), direction_);
    double db = gcVec3Dot(gcVec3Sub(b, point), direction_);
    if (std::fabs(da) < t || std::fabs(db) < t)
        return true;
    return (da < 0) != (db < 0);
}

void gcAxis_c::transform(const gcXform_c& xf)
{
    point.applyTransform(xf);
    direction_.transformDir(xf);
}

void gcPointDir_c::serializeIn(CArchive& ar)
{
    point.serializeIn(ar);
    direction.serializeIn(ar);
    ar >> radius >> angle;
}

void gcPointDir_c::transform(const gcXform_c& xf)
{
    point.applyTransform(xf);
    direction.transformDir(xf);
    if (radius > 0)
        radius *= xf.scale;
}

gcVec3_c gcPointDir_c::projectPoint(const gcVec3_c& p) const
{
    return gcVec3Add(point, gcVec3Scale(gcVec3Dot(gcVec3Sub(p, point), direction), direction));
}

double gcPointDir_c::coneRadiusAt(const gcVec3_c& p, double baseRadius) const
{
    return baseRadius - std::tan(angle) * gcVec3Dot(gcVec3Sub(p, point), direction);
}
