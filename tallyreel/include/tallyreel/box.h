// box.h -- the bounds record of the document's geometry: an axis-aligned
// box with a sphere that encloses it.
//
// A box is empty when its radius is below 0 or when, on some axis, its
// maximum is below its minimum; the default box is empty (centre 0, maximum
// -1, minimum 1, radius -2). A box whose corners coincide and whose radius
// is 0 is a point, not empty. Queries of an empty box answer zeros.
//
// Stream form (80 bytes, loading archives only): the sphere centre, the
// maximum corner, the minimum corner (three doubles each), the radius.
#pragma once

#include <string>

#include <tallyreel/export.h>
#include <tallyreel/geom.h>

class CArchive;

class TALLYREEL_API gcBox_c
{
public:
    gcBox_c() = default;
    // The sphere, with the box from centre - radius to centre + radius.
    gcBox_c(const gcVec3_c& centre, double radius);

    // Corners as given; the sphere through them (centre their midpoint).
    void setFromMinMax(const gcVec3_c& minimum, const gcVec3_c& maximum);
    // Corners from any two opposite points.
    void setFromCorners(const gcVec3_c& a, const gcVec3_c& b);
    // setFromMinMax of pair[0] and pair[1].
    void setFromPair(const gcVec3_c pair[2]) { setFromMinMax(pair[0], pair[1]); }
    // Corners centre -/+ radius, keeping the given centre and radius.
    void setFromSphere(const gcVec3_c& centre, double radius);
    // Only the corners / only the sphere.
    void setCorners(const gcVec3_c& minimum, const gcVec3_c& maximum);
    void setSphere(const gcVec3_c& centre, double radius);
    void serializeIn(CArchive& ar);

    bool isEmpty() const;
    bool isValid() const { return !isEmpty(); }
    gcVec3_c minCorner() const;
    gcVec3_c maxCorner() const;
    // The midpoint of the corners (not the stored sphere centre).
    gcVec3_c center() const;
    double sizeX() const;
    double sizeY() const;
    double sizeZ() const;
    double diagonalLength() const;
    gcVec3_c sphereCentre() const;
    double sphereRadius() const;
    double largestExtent() const;

    // The point becomes part of the box (a box that fails the consistency
    // check becomes the point); the sphere grows to reach it.
    void addPoint(const gcVec3_c& p);
    // The union with another box (nothing when that one fails the
    // consistency check); with the cube switch on, the box then becomes the
    // sphere's bounding cube.
    void merge(const gcBox_c& other);
    static bool cubeAfterMerge();
    static void setCubeAfterMerge(bool on);
    // The overlap; an empty box unless it exceeds 1e-8 on every axis.
    gcBox_c intersect(const gcBox_c& other) const;
    // Corners and radius moved outwards by distance (inwards when negative).
    void inflate(double distance);
    void scaleAboutCentre(double factor);
    // Shrinks a sphere larger than the box's circumscribed sphere to it.
    void tightenSphere();
    // Limits the corners to the sphere's bounding cube; true when one moved.
    bool clipToSphere();
    void transform(const gcXform_c& xf);
    void translate(const gcVec3_c& v);
    gcVec3_c clampPoint(const gcVec3_c& p) const;
    bool containsPoint(const gcVec3_c& p, double tolerance) const;
    // The smallest and largest (corner - point) . direction of the eight corners.
    void projectOnDirection(const gcVec3_c& point, const gcVec3_c& direction, double* low,
                            double* high) const;
    bool overlaps(const gcBox_c& other) const;
    bool overlapsSegment(const gcVec3_c& a, const gcVec3_c& b) const;
    bool overlapsTransformed(const gcBox_c& other, const gcXform_c& xf) const;
    // Not empty; the corners within the sphere's reach; the sphere reaching
    // the box and no larger than the distance to its farthest corner.
    bool isConsistent() const;
    bool operator==(const gcBox_c& other) const;
    bool operator!=(const gcBox_c& other) const { return !(*this == other); }

    // Minimum then maximum corner, "%.16g" each, in the C locale.
    std::string formatText() const;
    // Six numbers: two corners (setFromCorners); false and unchanged when
    // fewer convert.
    bool parseText(const char* text);

    // The box with corners at -/+288.6002886002886 on every axis.
    static gcBox_c largeBox();

    gcVec3_c centre;              // sphere centre
    gcVec3_c maximum{-1, -1, -1}; // maximum corner
    gcVec3_c minimum{1, 1, 1};    // minimum corner
    double radius = -2.0;         // sphere radius
};
