// geomrecord.h -- the small geometry records of the document objects:
// planes and axes (`gcAxis_c`, a point and a direction), cylinder and cone
// axes (`gcPointDir_c`, a point, a direction, a radius and a half angle)
// and `gcPlane_c` (a point on the plane, then its unit normal).
//
// Stream forms (little-endian doubles, read from loading archives only; a
// storing archive gives the write-only archive error): an axis is a point
// and a direction (48 bytes); a point-direction record adds the radius and
// the angle (64 bytes). None depends on the document version.
#pragma once

#include <tallyreel/export.h>
#include <tallyreel/geom.h>

class CArchive;

class TALLYREEL_API gcAxis_c
{
public:
    gcAxis_c() = default;
    // Both copied unchanged (no normalisation).
    gcAxis_c(const gcVec3_c& point, const gcVec3_c& direction)
        : point(point)
        , direction_(direction)
    {}
    // From two vectors: the point, then the direction.
    explicit gcAxis_c(const gcVec3_c pair[2])
        : point(pair[0])
        , direction_(pair[1])
    {}

    void serializeIn(CArchive& ar);

    const gcAxis_c& self() const { return *this; }
    const gcVec3_c& direction() const { return direction_; }

    // |(p - point) . direction| below the tolerance (1e-8 when it is negative).
    bool isPointOnPlane(const gcVec3_c& p, double tolerance = -1) const;
    // Equal directions (1e-8) and the other's point on this plane.
    bool isSamePlane(const gcAxis_c& other, double tolerance = -1) const;
    // The signed distances of a and b have opposite signs, or either lies
    // within the tolerance.
    bool areOnOppositeSides(const gcVec3_c& a, const gcVec3_c& b, double tolerance = -1) const;
    // The point as a point, the direction as a direction.
    void transform(const gcXform_c& xf);

    gcVec3_c point;
    gcVec3_c direction_;
};

class TALLYREEL_API gcPointDir_c
{
public:
    gcPointDir_c() = default;
    gcPointDir_c(const gcVec3_c& point, const gcVec3_c& direction, double radius, double angle = 0)
        : point(point)
        , direction(direction)
        , radius(radius)
        , angle(angle)
    {}

    void serializeIn(CArchive& ar);

    double getRadius() const { return radius; }
    void setRadius(double r) { radius = r; }
    double getAngle() const { return angle; }
    void setAngle(double a) { angle = a; }
    void setDirection(const gcVec3_c& d) { direction = d; }

    // Point and direction transformed; a positive radius times the scale.
    void transform(const gcXform_c& xf);
    // point + ((p - point) . direction) direction.
    gcVec3_c projectPoint(const gcVec3_c& p) const;
    // baseRadius - tan(angle) ((p - point) . direction).
    double coneRadiusAt(const gcVec3_c& p, double baseRadius) const;

    gcVec3_c point;
    gcVec3_c direction;
    double radius = 0;
    double angle = 0; // radians; 0 for a cylinder
};

class TALLYREEL_API gcPlane_c
{
public:
    // normal . v
    double dot(const gcVec3_c& v) const { return gcVec3Dot(normal, v); }

    gcVec3_c point;
    gcVec3_c normal;
};
