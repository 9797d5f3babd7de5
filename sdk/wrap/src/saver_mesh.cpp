// saver_mesh.cpp -- scan operations of the scene saver on the geometry of the
// current item: counts, the point, edge and polygon scans (the sorted one
// included), element reads, vertex maps (the selected one too) and bounds.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <ztwrap/saver.h>

namespace {

constexpr uint32_t kPositions = 0x4F504F53; // 'OPOS'
constexpr uint32_t kMaterial = 0x4D415452;  // 'MATR'

// One step and one visit per element.
class CElementVisitor : public CZtImpl_AbstractVisitor
{
public:
    CElementVisitor(CZtSceneSaver& saver, void (CZtSceneSaver::*visit)())
        : m_saver(saver)
        , m_visit(visit)
    {}
    ZTresult evaluate() override
    {
        m_saver.step();
        (m_saver.*m_visit)();
        return ZTe_OK;
    }

private:
    CZtSceneSaver& m_saver;
    void (CZtSceneSaver::*m_visit)();
};

// One step per polygon; visits the polygons of the type (0: all).
class CPolyVisitor : public CZtImpl_AbstractVisitor
{
public:
    CPolyVisitor(CZtSceneSaver& saver, uint32_t type)
        : m_saver(saver)
        , m_type(type)
    {}
    ZTresult evaluate() override
    {
        m_saver.step();
        if (m_type == 0 || m_saver.polygonType() == m_type)
            m_saver.visitPolygon();
        return ZTe_OK;
    }

private:
    CZtSceneSaver& m_saver;
    uint32_t m_type;
};

// One step per polygon; gathers the polygons by material text (not by the
// text's address, which may differ for equal texts and from run to run):
// untagged first, then each material in order of its first polygon, each
// group in walk order.
class CSortingPolyVisitor : public CZtImpl_AbstractVisitor
{
public:
    explicit CSortingPolyVisitor(CZtSceneSaver& saver)
        : m_saver(saver)
    {}
    ZTresult evaluate() override
    {
        m_saver.step();
        const char* material = m_saver.polygonMaterial();
        if (!material) {
            m_untagged.push_back(m_saver.polygonId());
            return ZTe_OK;
        }
        auto found = m_index.find(std::string_view(material));
        if (found == m_index.end()) {
            found = m_index.emplace(material, m_groups.size()).first;
            m_groups.emplace_back();
        }
        m_groups[found->second].push_back(m_saver.polygonId());
        return ZTe_OK;
    }
    template <class F>
    void each(F&& visit) const
    {
        for (ZtPolygonID polygon : m_untagged)
            visit(polygon);
        for (const auto& group : m_groups)
            for (ZtPolygonID polygon : group)
                visit(polygon);
    }

private:
    CZtSceneSaver& m_saver;
    std::vector<ZtPolygonID> m_untagged;
    std::map<std::string, size_t, std::less<>> m_index;
    std::vector<std::vector<ZtPolygonID>> m_groups;
};

} // namespace

bool CZtSceneSaver::isMeshLike() const
{
    return m_scan && m_scan->item.isBound()
        && (m_scan->item.TestType(m_scan->types[CZtSceneScanner::kMesh])
            || m_scan->item.TestType(m_scan->types[CZtSceneScanner::kMeshInst]))
        && m_scan->mesh.isBound();
}

bool CZtSceneSaver::isSurface() const
{
    return m_scan && m_scan->item.isBound() && m_scan->item.TestType(m_scan->types[CZtSceneScanner::kTriSurf])
        && m_scan->triangleGroup.isBound();
}

// --- Counts and scans ------------------------------------------------------------------

int CZtSceneSaver::pointCount()
{
    if (isMeshLike())
        return m_scan->mesh.PointCount();
    if (!isSurface())
        return 0;
    int total = 0;
    CZtUser_TriangleSurface surface;
    for (int32_t i = 0; m_scan->triangleGroup.GetSurface(i, surface); ++i) {
        int32_t points = 0, triangles = 0;
        surface.ifc()->table->GetSize(surface.ifc(), &points, &triangles);
        total += points;
    }
    return total;
}

int CZtSceneSaver::edgeCount()
{
    return isMeshLike() ? m_scan->mesh.EdgeCount() : 0;
}

int CZtSceneSaver::polygonCount()
{
    return isMeshLike() ? m_scan->mesh.PolygonCount() : 0;
}

void CZtSceneSaver::scanPoints()
{
    const int count = pointCount();
    if (!isWritePass()) {
        addSteps(count > 0 ? count : 0);
        return;
    }
    if (isMeshLike()) {
        CElementVisitor visitor(*this, &CZtSceneSaver::visitPoint);
        m_scan->points.Enum(visitor);
    } else if (isSurface()) {
        scanSurfacePoints();
    }
}

void CZtSceneSaver::scanSurfacePoints()
{
    CZtSceneScanner& s = *m_scan;
    CElementVisitor visitor(*this, &CZtSceneSaver::visitPoint);
    for (int32_t i = 0; s.triangleGroup.GetSurface(i, s.triangleSurface); ++i) {
        IZtTriangleSurface* surface = s.triangleSurface.ifc();
        int32_t points = 0, triangles = 0;
        surface->table->GetSize(surface, &points, &triangles);
        s.positionVector = -1;
        for (int32_t v = 0;; ++v) {
            uint32_t type = 0;
            const char* name = nullptr;
            int32_t dimension = 0;
            if (ZT_FAILED(surface->table->VectorInfo(surface, v, &type, &name, &dimension)))
                break;
            if (type == kPositions) {
                s.positionVector = v;
                break;
            }
        }
        if (s.positionVector < 0)
            continue;
        for (int32_t p = 0; p < points; ++p) {
            s.surfacePoint = p;
            visitor.evaluate();
        }
    }
}

void CZtSceneSaver::scanEdges()
{
    const int count = edgeCount();
    if (!isWritePass()) {
        addSteps(count > 0 ? count : 0);
        return;
    }
    if (isMeshLike()) {
        CElementVisitor visitor(*this, &CZtSceneSaver::visitEdge);
        m_scan->edges.Enum(visitor);
    }
}

void CZtSceneSaver::scanPolygons(uint32_t type, bool sortByMaterial)
{
    const int count = polygonCount();
    if (!isWritePass()) {
        addSteps(count > 0 ? count : 0);
        return;
    }
    if (!isMeshLike())
        return;
    if (!sortByMaterial) {
        CPolyVisitor visitor(*this, type);
        m_scan->polygons.Enum(visitor);
        return;
    }
    CSortingPolyVisitor sorter(*this);
    m_scan->polygons.Enum(sorter);
    sorter.each([this](ZtPolygonID polygon) {
        if (ZT_SUCCEEDED(selectPolygon(polygon)))
            visitPolygon();
    });
}

// --- Points ------------------------------------------------------------------------------

ZTresult CZtSceneSaver::selectPoint(ZtPointID point)
{
    if (!m_scan || !m_scan->points.isBound())
        return ZTe_NOTFOUND;
    const ZTresult code = m_scan->points.Select(point);
    fail(code);
    return code;
}

ZtPointID CZtSceneSaver::pointId()
{
    return m_scan && m_scan->points.isBound() ? m_scan->points.ID() : nullptr;
}

bool CZtSceneSaver::readPosition(float out[3])
{
    if (isMeshLike())
        return ZT_SUCCEEDED(m_scan->points.Pos(out));
    if (!isSurface() || !m_scan->triangleSurface.isBound() || m_scan->positionVector < 0)
        return false;
    IZtTriangleSurface* surface = m_scan->triangleSurface.ifc();
    int32_t points = 0, triangles = 0;
    surface->table->GetSize(surface, &points, &triangles);
    const float* data = surface->table->VectorData(surface, m_scan->positionVector);
    if (!data || m_scan->surfacePoint < 0 || m_scan->surfacePoint >= points)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = data[3 * m_scan->surfacePoint + i];
    return true;
}

void CZtSceneSaver::pointPosition(float out[3])
{
    float pos[3];
    if (readPosition(pos))
        out[0] = pos[0], out[1] = pos[1], out[2] = pos[2];
}

void CZtSceneSaver::pointPosition(double out[3])
{
    float pos[3];
    if (readPosition(pos))
        out[0] = pos[0], out[1] = pos[1], out[2] = pos[2];
}

bool CZtSceneSaver::pointNormal(ZtPolygonID polygon, double out[3])
{
    return m_scan && m_scan->points.isBound() && !ZT_FAILED(m_scan->points.Normal(polygon, out));
}

bool CZtSceneSaver::pointMapValue(float* out)
{
    if (!m_scan || !m_scan->points.isBound() || !m_scan->maps.isBound())
        return false;
    const ZTresult code = m_scan->points.MapEvaluate(m_scan->maps.ID(), out);
    return !ZT_FAILED(code) && code != ZTe_FALSE;
}

// --- Edges -------------------------------------------------------------------------------

ZtEdgeID CZtSceneSaver::edgeId()
{
    return m_scan && m_scan->edges.isBound() ? m_scan->edges.ID() : nullptr;
}

bool CZtSceneSaver::edgeEndpoints(ZtPointID* a, ZtPointID* b)
{
    if (!m_scan || !m_scan->edges.isBound())
        return false;
    const ZTresult code = m_scan->edges.Endpoints(a, b);
    return !ZT_FAILED(code) && code != ZTe_FALSE;
}

bool CZtSceneSaver::edgeMapValue(float* out)
{
    if (!m_scan || !m_scan->edges.isBound() || !m_scan->maps.isBound())
        return false;
    const ZTresult code = m_scan->edges.MapEvaluate(m_scan->maps.ID(), out);
    return !ZT_FAILED(code) && code != ZTe_FALSE;
}

// --- Polygons ------------------------------------------------------------------------------

ZTresult CZtSceneSaver::selectPolygon(ZtPolygonID polygon)
{
    if (!m_scan || !m_scan->polygons.isBound())
        return ZTe_NOTFOUND;
    const ZTresult code = m_scan->polygons.Select(polygon);
    fail(code);
    return code;
}

ZtPolygonID CZtSceneSaver::polygonId()
{
    return m_scan && m_scan->polygons.isBound() ? m_scan->polygons.ID() : nullptr;
}

uint32_t CZtSceneSaver::polygonType()
{
    uint32_t type = 0;
    if (!m_scan || !m_scan->polygons.isBound() || ZT_FAILED(m_scan->polygons.Type(&type)))
        return 0;
    return type;
}

int CZtSceneSaver::polygonVertexCount()
{
    int32_t count = 0;
    if (!m_scan || !m_scan->polygons.isBound() || ZT_FAILED(m_scan->polygons.VertexCount(&count)))
        return 0;
    return count;
}

ZtPointID CZtSceneSaver::polygonVertex(int index)
{
    ZtPointID point = nullptr;
    if (!m_scan || !m_scan->polygons.isBound() || ZT_FAILED(m_scan->polygons.VertexByIndex(index, &point)))
        return nullptr;
    return point;
}

const char* CZtSceneSaver::polygonMaterial()
{
    const char* text = nullptr;
    if (!m_scan || !m_scan->polygonTags.isBound() || ZT_FAILED(m_scan->polygonTags.Get(kMaterial, &text)))
        return nullptr;
    return text;
}

bool CZtSceneSaver::polygonNormal(ZtPointID point, double out[3])
{
    if (!m_scan || !m_scan->polygons.isBound())
        return false;
    if (!point)
        return !ZT_FAILED(m_scan->polygons.Normal(out));
    if (!m_scan->points.isBound())
        return false;
    m_scan->points.Select(point);
    return !ZT_FAILED(m_scan->points.Normal(m_scan->polygons.ID(), out));
}

bool CZtSceneSaver::polygonMapValue(float* out, ZtPointID point)
{
    if (!m_scan || !m_scan->polygons.isBound() || !m_scan->maps.isBound())
        return false;
    ZtMeshMapID map = m_scan->maps.ID();
    return map && m_scan->polygons.MapEvaluate(map, point, out) == ZTe_OK;
}

// --- Vertex maps and bounds ------------------------------------------------------------------

bool CZtSceneSaver::selectMap(uint32_t type, const char* name)
{
    if (!m_scan || !m_scan->maps.isBound())
        return false;
    if (name)
        return !ZT_FAILED(m_scan->maps.SelectByName(type, name));
    // The first map of the type.
    m_scan->maps.FilterByType(type);
    struct First : CZtImpl_AbstractVisitor
    {
        ZTresult evaluate() override { return ZTe_ABORT; } // stop on the first
    } first;
    m_scan->maps.Enum(first);
    return m_scan->maps.ID() != nullptr;
}

bool CZtSceneSaver::selectSelectedMap(uint32_t type)
{
    if (!m_scan)
        return false;
    CZtUser_SelectionService selection;
    CZtUser_VMapPacketTranslation translation;
    if (!selection.isBound() || !translation.autoInit())
        return false;
    const uint32_t mapType = selection.LookupType("vmap");
    for (int32_t i = selection.Count(mapType) - 1; i >= 0; --i) {
        void* packet = selection.ByIndex(mapType, i);
        uint32_t packetType = 0;
        if (!packet || ZT_FAILED(translation.Type(packet, &packetType)) || packetType != type)
            continue;
        const char* name = nullptr;
        if (ZT_FAILED(translation.Name(packet, &name)) || !name)
            return false;
        return selectMap(type, name);
    }
    return false;
}

ZTresult CZtSceneSaver::meshBounds(double box[12])
{
    if (!isMeshLike())
        return ZTe_NOTFOUND;
    const ZTresult code = m_scan->mesh.BoundingBox(0, box);
    fail(code);
    return code;
}
