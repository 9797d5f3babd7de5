// mesh.cpp -- the convenience methods of the mesh wrapper: element counts and
// the accessor getters.
#include <ztwrap/mesh.h>

namespace {

template <class F>
int CountOr(F&& call)
{
    int32_t count = 0;
    return ZT_FAILED(call(&count)) ? -1 : count;
}

} // namespace

int CZtUser_Mesh::PointCount() const
{
    return CountOr([&](int32_t* n) { return m_ifc->table->PointCount(m_ifc, n); });
}

int CZtUser_Mesh::PolygonCount() const
{
    return CountOr([&](int32_t* n) { return m_ifc->table->PolygonCount(m_ifc, n); });
}

int CZtUser_Mesh::EdgeCount() const
{
    return CountOr([&](int32_t* n) { return m_ifc->table->EdgeCount(m_ifc, n); });
}

bool CZtUser_Mesh::GetPoints(CZtLocalizedObject& accessor) const
{
    accessor.unbind();
    return ZtAdoptFrom(accessor, [&](void** out) { return m_ifc->table->PointAccessor(m_ifc, out); });
}

bool CZtUser_Mesh::GetPolygons(CZtLocalizedObject& accessor) const
{
    accessor.unbind();
    return ZtAdoptFrom(accessor, [&](void** out) { return m_ifc->table->PolygonAccessor(m_ifc, out); });
}

bool CZtUser_Mesh::GetEdges(CZtLocalizedObject& accessor) const
{
    accessor.unbind();
    return ZtAdoptFrom(accessor, [&](void** out) { return m_ifc->table->EdgeAccessor(m_ifc, out); });
}

bool CZtUser_Mesh::GetMaps(CZtLocalizedObject& accessor) const
{
    accessor.unbind();
    return ZtAdoptFrom(accessor, [&](void** out) { return m_ifc->table->MeshMapAccessor(m_ifc, out); });
}
