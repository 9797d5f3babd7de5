// analytic.cpp -- analytic face and edge records: reading, copies by kind.
#include <tallyreel/analytic.h>

#include <tallyreel/archive.h>
#include <tallyreel/except.h>

TR_IMPLEMENT_SERIAL(gcFCEdgeData_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(gcFCLine_c, gcFCEdgeData_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(gcFCCircle_c, gcFCEdgeData_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(gcFCEllipse_c, gcFCEdgeData_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(gcFCAnalyticData_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(gcFCPlane_c, gcFCAnalyticData_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(gcFCCylinder_c, gcFCAnalyticData_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(gcFCCone_c, gcFCAnalyticData_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(gcFCSphere_c, gcFCAnalyticData_c, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(gcFCTorus_c, gcFCSphere_c, 1 | VERSIONABLE_SCHEMA)

// ---- edges

gcFCEdgeData_c::gcFCEdgeData_c(const gcVec3_c& a, const gcVec3_c& b, int32_t first, const gcBox_c& edgeBox,
                               int32_t second)
    : firstPoint(a)
    , secondPoint(b)
    , firstInteger(first)
    , box(edgeBox)
    , secondInteger(second)
{}

void gcFCEdgeData_c::serializeEdge(CArchive& ar)
{
    firstPoint.serializeIn(ar);
    secondPoint.serializeIn(ar);
    ar >> firstInteger;
    box.serializeIn(ar);
    ar >> secondInteger;
}

void gcFCEdgeData_c::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        serializeEdge(ar);
}

void gcFCLine_c::Serialize(CArchive& ar)
{
    if (!ar.IsLoading())
        return;
    serializeEdge(ar);
    point.serializeIn(ar);
    direction.serializeIn(ar);
}

void gcFCCircle_c::Serialize(CArchive& ar)
{
    if (!ar.IsLoading())
        return;
    serializeEdge(ar);
    centre.serializeIn(ar);
    ar >> radius;
    axis.serializeIn(ar);
}

void gcFCEllipse_c::Serialize(CArchive& ar)
{
    if (!ar.IsLoading())
        return;
    serializeEdge(ar);
    centre.serializeIn(ar);
    ar >> firstRadius >> secondRadius;
    firstAxis.serializeIn(ar);
    secondAxis.serializeIn(ar);
}

// ---- faces

gcFCAnalyticData_c::gcFCAnalyticData_c(const gcFCAnalyticData_c& other)
    : CObject(other)
{
    cloneEdges(other);
}

gcFCAnalyticData_c::~gcFCAnalyticData_c()
{
    freeEdges();
}

void gcFCAnalyticData_c::freeEdges()
{
    for (gcFCEdgeData_c* e : edges)
        if (e)
            suDeleteObject(e);
    edges.clear();
}

void gcFCAnalyticData_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(edges.size());
        return;
    }
    const uint64_t n = ar.ReadCount();
    ar.checkCount(n, 2); // every object takes at least its tag
    freeEdges();
    edges.reserve(size_t(n));
    for (uint64_t i = 0; i < n; i++)
        edges.push_back(static_cast<gcFCEdgeData_c*>(ar.ReadObject(gcFCEdgeData_c::staticClass())));
}

void gcFCAnalyticData_c::cloneEdges(const gcFCAnalyticData_c& other)
{
    edges.reserve(edges.size() + other.edges.size());
    for (const gcFCEdgeData_c* e : other.edges) {
        gcFCEdgeData_c* copy = nullptr;
        switch (e ? e->getKind() : 3) {
        case 0:
            copy = new gcFCLine_c(*static_cast<const gcFCLine_c*>(e));
            break;
        case 1:
            copy = new gcFCCircle_c(*static_cast<const gcFCCircle_c*>(e));
            break;
        case 2:
            copy = new gcFCEllipse_c(*static_cast<const gcFCEllipse_c*>(e));
            break;
        default:
            break;
        }
        edges.push_back(copy);
    }
}

void gcFCAnalyticData_c::assignEdges(const gcFCAnalyticData_c& other)
{
    if (&other == this)
        return;
    freeEdges();
    cloneEdges(other);
}

gcFCAnalyticData_c* gcFCAnalyticData_c::clone() const
{
    switch (getKind()) {
    case 0:
        return new gcFCPlane_c(*static_cast<const gcFCPlane_c*>(this));
    case 1:
        return new gcFCCylinder_c(*static_cast<const gcFCCylinder_c*>(this));
    case 2:
        return new gcFCCone_c(*static_cast<const gcFCCone_c*>(this));
    case 3:
        return new gcFCSphere_c(*static_cast<const gcFCSphere_c*>(this));
    case 4:
        return new gcFCTorus_c(*static_cast<const gcFCTorus_c*>(this));
    default:
        return nullptr;
    }
}

gcFCPlane_c::gcFCPlane_c(const gcVec3_c& p, const gcVec3_c& direction)
    : point(p)
{
    if (direction.x != 0 || direction.y != 0 || direction.z != 0)
        normal.setUnitOf(direction);
}

gcFCPlane_c& gcFCPlane_c::operator=(const gcFCPlane_c& other)
{
    assignEdges(other);
    point = other.point;
    normal = other.normal;
    return *this;
}

void gcFCPlane_c::Serialize(CArchive& ar)
{
    gcFCAnalyticData_c::Serialize(ar);
    if (!ar.IsLoading())
        return;
    point.serializeIn(ar);
    normal.serializeIn(ar);
}

gcFCCylinder_c::gcFCCylinder_c(const gcVec3_c& p, const gcVec3_c& a, double r)
    : point(p)
    , axis(a)
    , radius(r)
{}

gcFCCylinder_c& gcFCCylinder_c::operator=(const gcFCCylinder_c& other)
{
    assignEdges(other);
    point = other.point;
    axis = other.axis;
    radius = other.radius;
    second = other.second;
    return *this;
}

void gcFCCylinder_c::Serialize(CArchive& ar)
{
    gcFCAnalyticData_c::Serialize(ar);
    if (!ar.IsLoading())
        return;
    point.serializeIn(ar);
    axis.serializeIn(ar);
    ar >> radius >> second;
}

gcFCCone_c::gcFCCone_c(const gcVec3_c& p, const gcVec3_c& a, double f, double s)
    : point(p)
    , axis(a)
    , first(f)
    , second(s)
{}

gcFCCone_c& gcFCCone_c::operator=(const gcFCCone_c& other)
{
    assignEdges(other);
    point = other.point;
    axis = other.axis;
    first = other.first;
    second = other.second;
    return *this;
}

void gcFCCone_c::Serialize(CArchive& ar)
{
    gcFCAnalyticData_c::Serialize(ar);
    if (!ar.IsLoading())
        return;
    point.serializeIn(ar);
    axis.serializeIn(ar);
    ar >> first >> second;
}

gcFCSphere_c::gcFCSphere_c(const gcVec3_c& c, double r)
    : centre(c)
    , radius(r)
{}

gcFCSphere_c& gcFCSphere_c::operator=(const gcFCSphere_c& other)
{
    assignEdges(other);
    centre = other.centre;
    radius = other.radius;
    return *this;
}

void gcFCSphere_c::Serialize(CArchive& ar)
{
    gcFCAnalyticData_c::Serialize(ar);
    if (!ar.IsLoading())
        return;
    centre.serializeIn(ar);
    ar >> radius;
}

gcFCTorus_c::gcFCTorus_c(const gcVec3_c& c, const gcVec3_c& a, double r, double r2)
    : gcFCSphere_c(c, r)
    , secondRadius(r2)
    , axis(a)
{}

gcFCTorus_c& gcFCTorus_c::operator=(const gcFCTorus_c& other)
{
    gcFCSphere_c::operator=(other);
    secondRadius = other.secondRadius;
    axis = other.axis;
    return *this;
}

void gcFCTorus_c::Serialize(CArchive& ar)
{
    gcFCAnalyticData_c::Serialize(ar);
    if (!ar.IsLoading())
        return;
    centre.serializeIn(ar);
    ar >> radius;
    axis.serializeIn(ar);
    ar >> secondRadius;
}
