// analytic.h -- exact descriptions of simple faces (plane, cylinder, cone,
// sphere, torus) and edges (line, circle, ellipse), read as archived
// objects by class name. The library keeps them and copies or clones them
// by kind; nothing interprets them.
//
// Stream forms (loading; a point or direction is three doubles):
//   face classes   the edge list (a count, then each edge object), then
//                  plane: point, normal; cylinder: point, axis, radius,
//                  second number; cone: point, axis, two numbers; sphere:
//                  centre, radius; torus: centre, radius, axis, second radius.
//   edge classes   first point, second point, int32, box, int32, then
//                  line: point, direction; circle: centre, radius, axis;
//                  ellipse: centre, two radii, two axes.
// Storing writes a face's edge count only and nothing of an edge.
#pragma once

#include <cstdint>
#include <vector>

#include <tallyreel/box.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/object.h>

class CArchive;

class TALLYREEL_API gcFCEdgeData_c : public CObject
{
    TR_DECLARE_SERIAL(gcFCEdgeData_c)
public:
    gcFCEdgeData_c() = default;
    gcFCEdgeData_c(const gcVec3_c& a, const gcVec3_c& b, int32_t first, const gcBox_c& box, int32_t second);
    void Serialize(CArchive& ar) override;
    virtual int getKind() const { return 3; }

    gcVec3_c firstPoint, secondPoint;
    int32_t firstInteger = 0;
    gcBox_c box;
    int32_t secondInteger = 0;

protected:
    void serializeEdge(CArchive& ar);
};

class TALLYREEL_API gcFCLine_c : public gcFCEdgeData_c
{
    TR_DECLARE_SERIAL(gcFCLine_c)
public:
    gcFCLine_c() = default;
    void Serialize(CArchive& ar) override;
    int getKind() const override { return 0; }
    gcVec3_c point, direction;
};

class TALLYREEL_API gcFCCircle_c : public gcFCEdgeData_c
{
    TR_DECLARE_SERIAL(gcFCCircle_c)
public:
    gcFCCircle_c() = default;
    void Serialize(CArchive& ar) override;
    int getKind() const override { return 1; }
    gcVec3_c centre;
    double radius = 0;
    gcVec3_c axis;
};

class TALLYREEL_API gcFCEllipse_c : public gcFCEdgeData_c
{
    TR_DECLARE_SERIAL(gcFCEllipse_c)
public:
    gcFCEllipse_c() = default;
    void Serialize(CArchive& ar) override;
    int getKind() const override { return 2; }
    gcVec3_c centre;
    double firstRadius = 0, secondRadius = 0;
    gcVec3_c firstAxis, secondAxis;
};

class TALLYREEL_API gcFCAnalyticData_c : public CObject
{
    TR_DECLARE_SERIAL(gcFCAnalyticData_c)
public:
    gcFCAnalyticData_c() = default;
    // Starts empty and clones the other's edges.
    gcFCAnalyticData_c(const gcFCAnalyticData_c& other);
    gcFCAnalyticData_c& operator=(const gcFCAnalyticData_c&) = delete;
    ~gcFCAnalyticData_c() override;
    void Serialize(CArchive& ar) override;
    virtual int getKind() const { return 5; }
    // Frees this face's edges and clones the other's.
    virtual void assignEdges(const gcFCAnalyticData_c& other);
    // Appends a copy of each of the other's edges by kind; a plain edge
    // (kind 3) is appended as a null entry.
    void cloneEdges(const gcFCAnalyticData_c& other);
    // A copy of this face by kind; null for the base kind.
    gcFCAnalyticData_c* clone() const;

    std::vector<gcFCEdgeData_c*> edges; // owned (entries may be null)
    int32_t unused = 0;

protected:
    void freeEdges();
};

class TALLYREEL_API gcFCPlane_c : public gcFCAnalyticData_c
{
    TR_DECLARE_SERIAL(gcFCPlane_c)
public:
    gcFCPlane_c() = default;
    // The normal is the direction made unit length (zero stays zero).
    gcFCPlane_c(const gcVec3_c& point, const gcVec3_c& direction);
    gcFCPlane_c(const gcFCPlane_c& other) = default;
    gcFCPlane_c& operator=(const gcFCPlane_c& other);
    void Serialize(CArchive& ar) override;
    int getKind() const override { return 0; }
    gcVec3_c point, normal;
};

class TALLYREEL_API gcFCCylinder_c : public gcFCAnalyticData_c
{
    TR_DECLARE_SERIAL(gcFCCylinder_c)
public:
    gcFCCylinder_c() = default;
    gcFCCylinder_c(const gcVec3_c& point, const gcVec3_c& axis, double radius);
    gcFCCylinder_c(const gcFCCylinder_c& other) = default;
    gcFCCylinder_c& operator=(const gcFCCylinder_c& other);
    void Serialize(CArchive& ar) override;
    int getKind() const override { return 1; }
    gcVec3_c point, axis{0, 0, 1};
    double radius = 0.01, second = 0;
};

class TALLYREEL_API gcFCCone_c : public gcFCAnalyticData_c
{
    TR_DECLARE_SERIAL(gcFCCone_c)
public:
    gcFCCone_c() = default;
    gcFCCone_c(const gcVec3_c& point, const gcVec3_c& axis, double first, double second);
    gcFCCone_c(const gcFCCone_c& other) = default;
    gcFCCone_c& operator=(const gcFCCone_c& other);
    void Serialize(CArchive& ar) override;
    int getKind() const override { return 2; }
    gcVec3_c point, axis{0, 0, 1};
    double first = -2.0, second = -2.0;
};

class TALLYREEL_API gcFCSphere_c : public gcFCAnalyticData_c
{
    TR_DECLARE_SERIAL(gcFCSphere_c)
public:
    gcFCSphere_c() = default;
    gcFCSphere_c(const gcVec3_c& centre, double radius);
    gcFCSphere_c(const gcFCSphere_c& other) = default;
    gcFCSphere_c& operator=(const gcFCSphere_c& other);
    void Serialize(CArchive& ar) override;
    int getKind() const override { return 3; }
    gcVec3_c centre;
    double radius = 0;
};

class TALLYREEL_API gcFCTorus_c : public gcFCSphere_c
{
    TR_DECLARE_SERIAL(gcFCTorus_c)
public:
    gcFCTorus_c() = default;
    gcFCTorus_c(const gcVec3_c& centre, const gcVec3_c& axis, double radius, double secondRadius);
    gcFCTorus_c(const gcFCTorus_c& other) = default;
    gcFCTorus_c& operator=(const gcFCTorus_c& other);
    void Serialize(CArchive& ar) override;
    int getKind() const override { return 4; }
    double secondRadius = 0;
    gcVec3_c axis;
};
