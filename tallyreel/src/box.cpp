// box.cpp -- boxes with their bounding spheres.
#include <algorithm>
#include <atomic>
#include <cmath>

#include <tallyreel/archive.h>
#include <tallyreel/box.h>

#include "geom_internal.h"

namespace {

std::atomic<bool> s_cubeAfterMerge{false};

gcVec3_c Midpoint(const gcVec3_c& a, const gcVec3_c& b)
{
    return gcVec3Lerp(0.5, a, b);
}

// The smallest sphere (centre c, radius r) enclosing itself and (oc, orad).
void EncloseSphere(gcVec3_c& c, double& r, const gcVec3_c& oc, double orad)
{
    double d = gcVec3Length(gcVec3Sub(oc, c));
    if (d + orad <= r)
        return;
    if (d + r <= orad) {
        c = oc, r = orad;
        return;
    }
    double grown = (d + r + orad) / 2;
    c = gcVec3Add(c, gcVec3Scale((grown - r) / d, gcVec3Sub(oc, c)));
    r = grown;
}

} // namespace

gcBox_c::gcBox_c(const gcVec3_c& c, double r)
{
    setFromSphere(c, r);
}

void gcBox_c::setFromMinMax(const gcVec3_c& lo, const gcVec3_c& hi)
{
    minimum = lo, maximum = hi;
    centre = Midpoint(lo, hi);
    radius = gcVec3Length(gcVec3Sub(hi, lo)) / 2;
}

void gcBox_c::setFromCorners(const gcVec3_c& a, const gcVec3_c& b)
{
    setFromMinMax({std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                  {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)});
}

void gcBox_c::setFromSphere(const gcVec3_c& c, double r)
{
    centre = c, radius = r;
    minimum = gcVec3Sub(c, {r, r, r});
    maximum = gcVec3Add(c, {r, r, r});
}

void gcBox_c::setCorners(const gcVec3_c& lo, const gcVec3_c& hi)
{
    minimum = lo, maximum = hi;
}

void gcBox_c::setSphere(const gcVec3_c& c, double r)
{
    centre = c, radius = r;
}

void gcBox_c::serializeIn(CArchive& ar)
{
    centre.serializeIn(ar);
    maximum.serializeIn(ar);
    minimum.serializeIn(ar);
    ar >> radius;
}

// ---- queries

bool gcBox_c::isEmpty() const
{
    return radius < 0 || maximum.x < minimum.x || maximum.y < minimum.y || maximum.z < minimum.z;
}

gcVec3_c gcBox_c::minCorner() const
{
    return isEmpty() ? gcVec3_c() : minimum;
}

gcVec3_c gcBox_c::maxCorner() const
{
    return isEmpty() ? gcVec3_c() : maximum;
}

gcVec3_c gcBox_c::center() const
{
    return isEmpty() ? gcVec3_c() : Midpoint(minimum, maximum);
}

double gcBox_c::sizeX() const
{
    return isEmpty() ? 0 : std::fabs(maximum.x - minimum.x);
}

double gcBox_c::sizeY() const
{
    return isEmpty() ? 0 : std::fabs(maximum.y - minimum.y);
}

double gcBox_c::sizeZ() const
{
    return isEmpty() ? 0 : std::fabs(maximum.z - minimum.z);
}

double gcBox_c::diagonalLength() const
{
    return gcVec3Length(gcVec3Sub(maxCorner(), minCorner()));
}

gcVec3_c gcBox_c::sphereCentre() const
{
    return isEmpty() ? gcVec3_c() : centre;
}

double gcBox_c::sphereRadius() const
{
    return isEmpty() ? 0 : radius;
}

double gcBox_c::largestExtent() const
{
    return std::max({sizeX(), sizeY(), sizeZ()});
}

gcVec3_c gcBox_c::clampPoint(const gcVec3_c& p) const
{
    return {std::clamp(p.x, std::min(minimum.x, maximum.x), std::max(minimum.x, maximum.x)),
            std::clamp(p.y, std::min(minimum.y, maximum.y), std::max(minimum.y, maximum.y)),
            std::clamp(p.z, std::min(minimum.z, maximum.z), std::max(minimum.z, maximum.z))};
}

bool gcBox_c::containsPoint(const gcVec3_c& p, double t) const
{
    for (int i = 0; i < 3; i++) {
        double v = p.component(i);
        if (v < minimum.component(i) - t || v > maximum.component(i) + t)
            return false;
    }
    return true;
}

void gcBox_c::projectOnDirection(const gcVec3_c& point, const gcVec3_c& direction, double* low,
                                 double* high) const
{
    for (int k = 0; k < 8; k++) {
        gcVec3_c corner(k & 1 ? maximum.x : minimum.x, k & 2 ? maximum.y : minimum.y,
                        k & 4 ? maximum.z : minimum.z);
        double d = gcVec3Dot(gcVec3Sub(corner, point), direction);
        if (k == 0 || d < *low)
            *low = d;
        if (k == 0 || d > *high)
            *high = d;
    }
}

bool gcBox_c::isConsistent() const
{
    if (isEmpty())
        return false;
    double tolerance = 1e-8 * std::max(1.0, radius);
    double farthest = 0;
    for (int i = 0; i < 3; i++) {
        double lo = std::fabs(minimum.component(i) - centre.component(i));
        double hi = std::fabs(maximum.component(i) - centre.component(i));
        if (lo > radius + tolerance || hi > radius + tolerance)
            return false;
        farthest += std::max(lo, hi) * std::max(lo, hi);
    }
    double reach = gcVec3Length(gcVec3Sub(clampPoint(centre), centre));
    return reach <= radius + tolerance && radius <= std::sqrt(farthest) + tolerance;
}

bool gcBox_c::operator==(const gcBox_c& o) const
{
    bool a = isConsistent(), b = o.isConsistent();
    if (!a || !b)
        return a == b;
    return gcVec3Equal(centre, o.centre) && gcVec3Equal(minimum, o.minimum) && gcVec3Equal(maximum, o.maximum)
        && radius == o.radius;
}

// ---- changes

void gcBox_c::addPoint(const gcVec3_c& p)
{
    if (!isConsistent()) {
        centre = minimum = maximum = p;
        radius = 0;
        return;
    }
    minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
    maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
    double d = gcVec3Length(gcVec3Sub(p, centre));
    double grown = (d + radius) / 2;
    if (grown > radius) {
        centre = gcVec3Add(centre, gcVec3Scale((grown - radius) / d, gcVec3Sub(p, centre)));
        radius = grown;
    }
    tightenSphere();
}

void gcBox_c::merge(const gcBox_c& other)
{
    if (!other.isConsistent())
        return;
    if (isEmpty()) {
        *this = other;
    } else {
        minimum = {std::min(minimum.x, other.minimum.x), std::min(minimum.y, other.minimum.y),
                   std::min(minimum.z, other.minimum.z)};
        maximum = {std::max(maximum.x, other.maximum.x), std::max(maximum.y, other.maximum.y),
                   std::max(maximum.z, other.maximum.z)};
        EncloseSphere(centre, radius, other.centre, other.radius);
        tightenSphere();
    }
    if (cubeAfterMerge())
        setCorners(gcVec3Sub(centre, {radius, radius, radius}), gcVec3Add(centre, {radius, radius, radius}));
}

bool gcBox_c::cubeAfterMerge()
{
    return s_cubeAfterMerge;
}

void gcBox_c::setCubeAfterMerge(bool on)
{
    s_cubeAfterMerge = on;
}

gcBox_c gcBox_c::intersect(const gcBox_c& other) const
{
    gcBox_c out;
    if (isEmpty() || other.isEmpty())
        return out;
    gcVec3_c lo(std::max(minimum.x, other.minimum.x), std::max(minimum.y, other.minimum.y),
                std::max(minimum.z, other.minimum.z));
    gcVec3_c hi(std::min(maximum.x, other.maximum.x), std::min(maximum.y, other.maximum.y),
                std::min(maximum.z, other.maximum.z));
    for (int i = 0; i < 3; i++)
        if (!(hi.component(i) - lo.component(i) > 1e-8))
            return out;
    out.setFromMinMax(lo, hi);
    return out;
}

void gcBox_c::inflate(double distance)
{
    radius += distance;
    if (radius < 0) {
        *this = gcBox_c();
        return;
    }
    for (int i = 0; i < 3; i++) {
        double lo = minimum.component(i) - distance, hi = maximum.component(i) + distance;
        if (lo > hi)
            lo = hi = (lo + hi) / 2;
        minimum.setComponent(i, lo);
        maximum.setComponent(i, hi);
    }
}

void gcBox_c::scaleAboutCentre(double factor)
{
    gcVec3_c mid = Midpoint(minimum, maximum);
    auto scaled = [&](const gcVec3_c& v) { return gcVec3Add(mid, gcVec3Scale(factor, gcVec3Sub(v, mid))); };
    minimum = scaled(minimum);
    maximum = scaled(maximum);
    centre = scaled(centre);
    radius *= factor;
}

void gcBox_c::tightenSphere()
{
    gcVec3_c diagonal = gcVec3Sub(maximum, minimum);
    double halfSquared = gcVec3Dot(diagonal, diagonal) / 4;
    double squared = radius * radius;
    if (halfSquared + 5e-9 < squared || (radius > 1e-10 && halfSquared * 1.000000005 < squared)) {
        centre = Midpoint(minimum, maximum);
        radius = std::sqrt(halfSquared);
    }
}

bool gcBox_c::clipToSphere()
{
    bool moved = false;
    for (int i = 0; i < 3; i++) {
        double lo = centre.component(i) - radius, hi = centre.component(i) + radius;
        for (gcVec3_c* corner : {&minimum, &maximum}) {
            double v = corner->component(i);
            double clipped = std::min(std::max(v, lo), hi);
            if (clipped != v) {
                corner->setComponent(i, clipped);
                moved = true;
            }
        }
    }
    return moved;
}

void gcBox_c::transform(const gcXform_c& xf)
{
    if (isEmpty())
        return;
    gcVec3_c half = gcVec3Scale(0.5, gcVec3Sub(maximum, minimum));
    gcVec3_c extent;
    for (int i = 0; i < 3; i++) {
        gcVec3_c offset;
        offset.setComponent(i, half.component(i));
        gcVec3_c turned = gcVec3TransformDir(offset, xf);
        extent = gcVec3Add(extent, {std::fabs(turned.x), std::fabs(turned.y), std::fabs(turned.z)});
    }
    gcVec3_c mid = gcVec3TransformPoint(Midpoint(minimum, maximum), xf);
    minimum = gcVec3Sub(mid, extent);
    maximum = gcVec3Add(mid, extent);
    centre.applyTransform(xf);
    radius *= xf.scale;
    clipToSphere();
}

void gcBox_c::translate(const gcVec3_c& v)
{
    centre += v;
    minimum += v;
    maximum += v;
}

// ---- overlap tests

bool gcBox_c::overlaps(const gcBox_c& o) const
{
    if (isEmpty() || o.isEmpty())
        return false;
    if (gcVec3Length(gcVec3Sub(centre, o.centre)) > radius + o.radius + 1e-8)
        return false;
    for (int i = 0; i < 3; i++)
        if (minimum.component(i) > o.maximum.component(i) + 1e-8
            || o.minimum.component(i) > maximum.component(i) + 1e-8)
            return false;
    return true;
}

bool gcBox_c::overlapsSegment(const gcVec3_c& a, const gcVec3_c& b) const
{
    if (isEmpty())
        return false;
    // The sphere first: the segment's nearest point to the centre.
    gcVec3_c d = gcVec3Sub(b, a);
    double length2 = gcVec3Dot(d, d);
    double t = length2 > 0 ? std::clamp(gcVec3Dot(gcVec3Sub(centre, a), d) / length2, 0.0, 1.0) : 0.0;
    if (gcVec3Length(gcVec3Sub(gcVec3Lerp(t, a, b), centre)) > radius + 1e-8)
        return false;
    // Then the slabs of the box.
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 3; i++) {
        double lo = minimum.component(i) - 1e-8, hi = maximum.component(i) + 1e-8;
        double start = a.component(i), step = d.component(i);
        if (std::fabs(step) < 1e-15) {
            if (start < lo || start > hi)
                return false;
            continue;
        }
        double ta = (lo - start) / step, tb = (hi - start) / step;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return false;
    }
    return true;
}

bool gcBox_c::overlapsTransformed(const gcBox_c& other, const gcXform_c& xf) const
{
    gcBox_c moved = other;
    moved.transform(xf);
    return overlaps(moved);
}

// ---- text and constants

std::string gcBox_c::formatText() const
{
    const double v[6] = {minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z};
    return gcFormatNumbers(v, 6);
}

bool gcBox_c::parseText(const char* text)
{
    double v[6];
    if (!gcParseNumbers(text, v, 6))
        return false;
    setFromCorners(gcVec3_c(v), gcVec3_c(v + 3));
    return true;
}

gcBox_c gcBox_c::largeBox()
{
    const double k = 288.6002886002886;
    gcBox_c box;
    box.setFromMinMax({-k, -k, -k}, {k, k, k});
    return box;
}
