// scene_mesh.cpp -- mesh building in the scene helper: the mesh of a new
// "mesh" item, its points, polygons with tags, vertex maps and their values
// at points, polygon corners and edges. Everything is addressed by the
// loader's own indexes into the state's lists.
#include "scene_internal.h"

namespace {

// The element IDs a map value call names by index.
struct MapTarget
{
    ZtMeshMapID map = nullptr;
    ZtPointID point = nullptr;
    ZtPolygonID polygon = nullptr;
};

// Looks the map and the point up, and the polygon when one is named: the
// first index outside its list gives ZTe_OUTOFBOUNDS.
ZTresult FindTarget(const CZtSceneState& s, int map, int point, const int* polygon, MapTarget* t)
{
    ZTresult code = ZtSceneAt(s.mapList, map, &t->map);
    if (ZT_SUCCEEDED(code))
        code = ZtSceneAt(s.pointList, point, &t->point);
    if (ZT_SUCCEEDED(code) && polygon)
        code = ZtSceneAt(s.polygonList, *polygon, &t->polygon);
    return code;
}

} // namespace

bool CZtSceneHelper::hasMesh() const
{
    return m_state && m_state->mesh.isBound();
}

bool CZtSceneHelper::meshReady() const
{
    return hasMesh();
}

int CZtSceneHelper::addMesh()
{
    if (!usable())
        return 0;
    CZtSceneState& s = *m_state;
    s.mesh.unbind();
    s.pointList.clear();
    s.polygonList.clear();
    s.mapList.clear();
    const int index = addItem("mesh");
    int32_t channel = -1;
    if (ZT_FAILED(s.item.ChannelLookup("mesh", &channel)))
        channel = -1;
    void* value = nullptr;
    const ZTresult got = s.setup.ValueObj(s.item.pointer(), channel, &value);
    if (ZT_FAILED(got) && value)
        static_cast<IZtUnknown*>(value)->table->Release(value);
    capture(got);
    if (!s.mesh.adopt(value) || !s.mesh.GetPoints(s.points) || !s.mesh.GetPolygons(s.polygons)
        || !s.mesh.GetMaps(s.maps) || !s.polygonTags.bind(s.polygons.pointer()))
        capture(ZTe_FAILED);
    return index;
}

int CZtSceneHelper::addPoint(const double position[3])
{
    if (!meshReady())
        return 0;
    CZtSceneState& s = *m_state;
    ZtPointID id = nullptr;
    capture(s.points.New(position, &id));
    capture(ZtSceneAppend(s.pointList, id));
    return static_cast<int>(s.pointList.size()) - 1;
}

int CZtSceneHelper::addPoint(const float position[3])
{
    const double p[3] = {position[0], position[1], position[2]};
    return addPoint(p);
}

int CZtSceneHelper::addPoint(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    return addPoint(p);
}

void CZtSceneHelper::beginPolygon(uint32_t type)
{
    if (!meshReady())
        return;
    m_state->vertices.clear();
    m_state->polygonType = type;
}

void CZtSceneHelper::addVertex(int point)
{
    if (!meshReady())
        return;
    CZtSceneState& s = *m_state;
    ZtPointID id = nullptr;
    capture(ZtSceneAt(s.pointList, point, &id));
    capture(s.points.Select(id));
    capture(ZtSceneAppend(s.vertices, s.points.ID()));
}

int CZtSceneHelper::addPolygon(bool reverse)
{
    if (!meshReady())
        return 0;
    CZtSceneState& s = *m_state;
    if (s.vertices.empty())
        capture(ZTe_INVALIDARG);
    ZtPolygonID id = nullptr;
    capture(s.polygons.New(s.polygonType, s.vertices.data(), static_cast<int32_t>(s.vertices.size()),
                           reverse ? 1 : 0, &id));
    capture(ZtSceneAppend(s.polygonList, id));
    return static_cast<int>(s.polygonList.size()) - 1;
}

void CZtSceneHelper::setPolygonTag(int polygon, uint32_t tag, const char* text)
{
    if (!meshReady())
        return;
    CZtSceneState& s = *m_state;
    ZtPolygonID id = nullptr;
    capture(ZtSceneAt(s.polygonList, polygon, &id));
    if (!id)
        return;
    capture(s.polygons.Select(id));
    capture(s.polygonTags.Set(tag, text));
}

int CZtSceneHelper::addVertexMap(uint32_t type, const char* name)
{
    if (!meshReady())
        return 0;
    CZtSceneState& s = *m_state;
    ZtMeshMapID id = nullptr;
    capture(s.maps.New(type, name, &id));
    capture(ZtSceneAppend(s.mapList, id));
    return static_cast<int>(s.mapList.size()) - 1;
}

bool CZtSceneHelper::selectMap(uint32_t type, const char* name)
{
    if (!meshReady())
        return false;
    CZtSceneState& s = *m_state;
    if (name)
        return ZT_SUCCEEDED(s.maps.SelectByName(type, name));
    s.maps.FilterByType(type);
    CFirstMapVisitor first;
    s.maps.Enum(first);
    return s.maps.ID() != nullptr;
}

void CZtSceneHelper::setPointMapValue(int map, const float* values, int point)
{
    if (!meshReady())
        return;
    CZtSceneState& s = *m_state;
    MapTarget t;
    capture(FindTarget(s, map, point, nullptr, &t));
    capture(s.points.Select(t.point));
    capture(s.points.SetMapValue(t.map, values));
}

void CZtSceneHelper::setPolygonMapValue(int map, const float* values, int point, int polygon)
{
    if (!meshReady())
        return;
    CZtSceneState& s = *m_state;
    MapTarget t;
    capture(FindTarget(s, map, point, &polygon, &t));
    capture(s.polygons.Select(t.polygon));
    capture(s.polygons.SetMapValue(t.point, t.map, values));
}

// The map's dimension is asked before the stored value is read, and the
// buffer it is read into has that many floats.
void CZtSceneHelper::setMapValue(int map, const float* values, int point, int polygon)
{
    if (!meshReady())
        return;
    CZtSceneState& s = *m_state;
    MapTarget t;
    capture(FindTarget(s, map, point, &polygon, &t));
    const ZtMeshMapID mapId = t.map;
    const ZtPointID pointId = t.point;
    const ZtPolygonID polygonId = t.polygon;
    capture(s.points.Select(pointId));

    capture(s.maps.Select(mapId));
    int32_t dimension = 0;
    capture(s.maps.Dimension(&dimension));
    const size_t count = dimension > 0 ? static_cast<size_t>(dimension) : 0;
    try {
        if (s.stored.size() < count + 1)
            s.stored.resize(count + 1);
    } catch (const std::bad_alloc&) {
        capture(ZTe_OUTOFMEMORY);
    }

    const ZTresult read = s.points.MapValue(mapId, s.stored.data());
    if (read == ZTe_FALSE) {
        capture(s.points.SetMapValue(mapId, values));
        return;
    }
    capture(read);
    bool same = true; // exact equality, float by float
    for (size_t k = 0; k < count && same; ++k)
        same = s.stored[k] == values[k];
    if (same)
        return;
    capture(s.polygons.Select(polygonId));
    capture(s.polygons.SetMapValue(pointId, mapId, values));
}

void CZtSceneHelper::setEdgeMapValue(const float* values, int pointA, int pointB)
{
    if (!meshReady())
        return;
    CZtSceneState& s = *m_state;
    ZtPointID a = nullptr, b = nullptr;
    capture(ZtSceneAt(s.pointList, pointA, &a));
    capture(ZtSceneAt(s.pointList, pointB, &b));
    if (!s.mesh.GetEdges(s.edges))
        return;
    // A missing edge or a map that is no edge map changes nothing.
    if (ZT_FAILED(s.edges.SelectEndpoints(a, b)))
        return;
    const ZtMeshMapID mapId = s.maps.ID();
    if (mapId)
        s.edges.SetMapValue(mapId, values);
}
