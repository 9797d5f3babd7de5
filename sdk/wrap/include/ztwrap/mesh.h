// mesh.h -- wrappers of the mesh interfaces: the mesh object and its point,
// polygon, edge and vertex-map accessors (see ztmesh.h for the rules of
// element IDs, writability and mark modes; localize.h for binding).
//
//   CZtUser_Mesh mesh;     // bound to a "mesh.rw" object
//   CZtUser_Point points;
//   if (mesh.GetPoints(points)) { ZtPointID id; double p[3] = {0, 0, 0}; points.New(p, &id); }
//
//   struct Count : CZtImpl_AbstractVisitor { int n = 0; ZTresult evaluate() override { ++n; return ZTe_OK; } };
//   Count c; points.Enum(c);   // every point, in the mesh's order
//
// The getters unbind the accessor wrapper first, so it is unbound after a
// failure; the counts answer -1 on a failure.
#pragma once

#include <ztwrap/impl.h>
#include <ztwrap/localize.h>

class CZtLoc_Mesh : public CZtLocalize<IZtMesh>
{
public:
    CZtLoc_Mesh()
        : CZtLocalize(ZtGuids::Mesh)
    {}
    ~CZtLoc_Mesh() override = default;
    ZT_FORWARD(PointCount)
    ZT_FORWARD(PolygonCount)
    ZT_FORWARD(EdgeCount)
    ZT_FORWARD(MapCount)
    ZT_FORWARD(BoundingBox)
    ZT_FORWARD(MaxPointPolygons)
    ZT_FORWARD(MaxPolygonSize)
    ZT_FORWARD(PolyTagSetDefault)
    ZT_FORWARD(PointAccessor)
    ZT_FORWARD(PolygonAccessor)
    ZT_FORWARD(EdgeAccessor)
    ZT_FORWARD(MeshMapAccessor)
    ZT_FORWARD(SetMeshEdits)
    ZT_FORWARD(SubdivGetLevel)
    ZT_FORWARD(SubdivSetLevel)
    ZT_FORWARD(SubdivGetLinearUV)
    ZT_FORWARD(SubdivSetLinearUV)
    ZT_FORWARD(PatchGetBoundRule)
    ZT_FORWARD(PatchSetBoundRule)
};

class CZtUser_Mesh : public CZtLoc_Mesh
{
public:
    ~CZtUser_Mesh() override = default;
    int PointCount() const;
    int PolygonCount() const;
    // Builds the edge list when it is not built yet.
    int EdgeCount() const;
    bool GetPoints(CZtLocalizedObject& accessor) const;
    bool GetPolygons(CZtLocalizedObject& accessor) const;
    bool GetEdges(CZtLocalizedObject& accessor) const;
    bool GetMaps(CZtLocalizedObject& accessor) const;
};

class CZtLoc_Point : public CZtLocalize<IZtPoint>
{
public:
    CZtLoc_Point()
        : CZtLocalize(ZtGuids::Point)
    {}
    ~CZtLoc_Point() override = default;
    ZT_FORWARD(Spawn)
    ZT_FORWARD(Enumerate)
    ZT_FORWARD(TestMarks)
    ZT_FORWARD(SetMarks)
    ZT_FORWARD(Select)
    ZT_FORWARD(SelectByIndex)
    ZT_FORWARD(SelectPolygonVertex)
    ZT_FORWARD(ID)
    ZT_FORWARD(Index)
    ZT_FORWARD(Pos)
    ZT_FORWARD(Normal)
    ZT_FORWARD(MapValue)
    ZT_FORWARD(MapEvaluate)
    ZT_FORWARD(PolygonCount)
    ZT_FORWARD(PolygonByIndex)
    ZT_FORWARD(New)
    ZT_FORWARD(Copy)
    ZT_FORWARD(Remove)
    ZT_FORWARD(SetPos)
    ZT_FORWARD(SetMapValue)
    ZT_FORWARD(ClearMapValue)
};

class CZtLoc_Polygon : public CZtLocalize<IZtPolygon>
{
public:
    CZtLoc_Polygon()
        : CZtLocalize(ZtGuids::Polygon)
    {}
    ~CZtLoc_Polygon() override = default;
    ZT_FORWARD(Spawn)
    ZT_FORWARD(Enumerate)
    ZT_FORWARD(TestMarks)
    ZT_FORWARD(SetMarks)
    ZT_FORWARD(Select)
    ZT_FORWARD(SelectByIndex)
    ZT_FORWARD(ID)
    ZT_FORWARD(Index)
    ZT_FORWARD(Type)
    ZT_FORWARD(VertexCount)
    ZT_FORWARD(VertexByIndex)
    ZT_FORWARD(FirstIsControlEndpoint)
    ZT_FORWARD(LastIsControlEndpoint)
    ZT_FORWARD(Normal)
    ZT_FORWARD(MapValue)
    ZT_FORWARD(MapEvaluate)
    ZT_FORWARD(New)
    ZT_FORWARD(NewProto)
    ZT_FORWARD(Remove)
    ZT_FORWARD(SetFirstIsControlEndpoint)
    ZT_FORWARD(SetLastIsControlEndpoint)
    ZT_FORWARD(SetVertexList)
    ZT_FORWARD(SetMapValue)
    ZT_FORWARD(ClearMapValue)
    ZT_FORWARD(ClearEdges)
    ZT_FORWARD(AddEdge)
    ZT_FORWARD(BuildFromEdges)
    ZT_FORWARD(BuildFromEdgesInto)
};

class CZtLoc_Edge : public CZtLocalize<IZtEdge>
{
public:
    CZtLoc_Edge()
        : CZtLocalize(ZtGuids::Edge)
    {}
    ~CZtLoc_Edge() override = default;
    ZT_FORWARD(Spawn)
    ZT_FORWARD(Enumerate)
    ZT_FORWARD(TestMarks)
    ZT_FORWARD(SetMarks)
    ZT_FORWARD(Select)
    ZT_FORWARD(SelectEndpoints)
    ZT_FORWARD(ID)
    ZT_FORWARD(Endpoints)
    ZT_FORWARD(MapValue)
    ZT_FORWARD(MapEvaluate)
    ZT_FORWARD(SetMapValue)
    ZT_FORWARD(ClearMapValue)
};

class CZtLoc_MeshMap : public CZtLocalize<IZtMeshMap>
{
public:
    CZtLoc_MeshMap()
        : CZtLocalize(ZtGuids::MeshMap)
    {}
    ~CZtLoc_MeshMap() override = default;
    ZT_FORWARD(Spawn)
    ZT_FORWARD(Enumerate)
    ZT_FORWARD(Select)
    ZT_FORWARD(SelectByName)
    ZT_FORWARD(FilterByType)
    ZT_FORWARD(ID)
    ZT_FORWARD(Name)
    ZT_FORWARD(Type)
    ZT_FORWARD(Dimension)
    ZT_FORWARD(TestFlagBit1)
    ZT_FORWARD(TestFlagBit0)
    ZT_FORWARD(TestFlagBit2)
    ZT_FORWARD(New)
    ZT_FORWARD(Remove)
    ZT_FORWARD(Clear)
};

// Walks the accessor's elements (mark mode 0, no monitor) with the visitor:
// ZTe_OK after a full walk, or the visitor's failure code.
template <class I>
ZTresult ZtEnumerate(I* accessor, CZtImpl_AbstractVisitor& visitor)
{
    CZtInst_OneVisitor<CZtGenericVisitor> walker(&visitor);
    return accessor->table->Enumerate(accessor, 0, walker.visitorInterface(), nullptr);
}

// The accessor wrappers add Enum to their forwarding class.
template <class Loc>
class CZtUser_Accessor : public Loc
{
public:
    ~CZtUser_Accessor() override = default;
    ZTresult Enum(CZtImpl_AbstractVisitor& visitor) const { return ZtEnumerate(this->m_ifc, visitor); }
};

class CZtUser_Point : public CZtUser_Accessor<CZtLoc_Point>
{};

class CZtUser_Polygon : public CZtUser_Accessor<CZtLoc_Polygon>
{};

class CZtUser_Edge : public CZtUser_Accessor<CZtLoc_Edge>
{};

// Enum walks the maps that pass the type filter (FilterByType).
class CZtUser_MeshMap : public CZtUser_Accessor<CZtLoc_MeshMap>
{};
