// mesh.cpp -- meshes of the fake engine.
//
// Sections: mesh data (map types, the edge list, the dump); walks; the mesh
// object; point, polygon, edge and vertex-map accessors.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>

#include <ztfake/mesh.h>

namespace ztfake {

namespace {

const ZtGUID kMesh = Guid(ZT_GUID_MESH);
const ZtGUID kPoint = Guid(ZT_GUID_POINT);
const ZtGUID kPolygon = Guid(ZT_GUID_POLYGON);
const ZtGUID kEdge = Guid(ZT_GUID_EDGE);
const ZtGUID kMeshMap = Guid(ZT_GUID_MESHMAP);
const ZtGUID kStringTag = Guid(ZT_GUID_STRINGTAG);
const ZtGUID kVisitor = Guid(ZT_GUID_VISITOR);
const ZtGUID kMonitor = Guid(ZT_GUID_MONITOR);

constexpr uint32_t kCurve = Code("CURV");

void* IdOf(int index)
{
    return index < 0 ? nullptr : reinterpret_cast<void*>(static_cast<uintptr_t>(index) + 1);
}

int IndexOf(void* id)
{
    return id ? static_cast<int>(reinterpret_cast<uintptr_t>(id) - 1) : -1;
}

bool Matches(uint32_t marks, uint32_t mode)
{
    const uint32_t want = mode & 0xFFFF, refuse = mode >> 16;
    return (marks & want) == want && (marks & refuse) == 0;
}

void ApplyMarks(uint32_t& marks, uint32_t mode)
{
    marks = (marks | (mode & 0xFFFF)) & ~(mode >> 16);
}

std::string Number(double v)
{
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

std::string Values(const std::vector<float>& v)
{
    std::string s = " =";
    for (float f : v)
        s += " " + Number(f);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Mesh data

namespace {

std::map<uint32_t, std::pair<int, uint32_t>>& DefinedTypes()
{
    static std::map<uint32_t, std::pair<int, uint32_t>> types;
    return types;
}

} // namespace

void MeshData::DefineType(uint32_t type, int dimension, uint32_t flags)
{
    DefinedTypes()[type] = {dimension, flags};
}

int MeshData::Dimension(uint32_t type)
{
    auto defined = DefinedTypes().find(type);
    if (defined != DefinedTypes().end())
        return defined->second.first;
    switch (type) {
    case Code("TXUV"):
        return 2;
    case Code("RGB "):
    case Code("MORF"):
    case Code("SPOT"):
    case Code("NORM"):
    case Code("OPOS"): // triangle surface positions
        return 3;
    case Code("RGBA"):
        return 4;
    case Code("PICK"):
    case Code("EPCK"):
        return 0;
    default:
        return 1;
    }
}

uint32_t MeshData::Flags(uint32_t type)
{
    auto defined = DefinedTypes().find(type);
    if (defined != DefinedTypes().end())
        return defined->second.second;
    switch (type) {
    case Code("WGHT"):
        return 4;
    case Code("SUBV"):
    case Code("EPCK"):
        return 2;
    default:
        return 0;
    }
}

const std::vector<std::pair<int, int>>& MeshData::edgeList()
{
    if (m_edgesValid)
        return m_edges;
    m_edges.clear();
    for (const Polygon& p : polygons) {
        const size_t n = p.points.size();
        const size_t sides = p.type == kCurve ? (n ? n - 1 : 0) : (n > 2 ? n : (n ? n - 1 : 0));
        for (size_t k = 0; k < sides; ++k) {
            int a = p.points[k], b = p.points[(k + 1) % n];
            if (a > b)
                std::swap(a, b);
            if (a != b)
                m_edges.emplace_back(a, b);
        }
    }
    std::sort(m_edges.begin(), m_edges.end());
    m_edges.erase(std::unique(m_edges.begin(), m_edges.end()), m_edges.end());
    m_edgesValid = true;
    ++m_builds;
    return m_edges;
}

void MeshData::dump(const std::string& prefix, std::vector<std::string>& lines) const
{
    for (size_t i = 0; i < points.size(); ++i)
        lines.push_back(prefix + "point " + std::to_string(i) + " " + Number(points[i].pos[0]) + " "
                        + Number(points[i].pos[1]) + " " + Number(points[i].pos[2]));
    for (size_t i = 0; i < polygons.size(); ++i) {
        std::string line = prefix + "poly " + std::to_string(i) + " " + CodeText(polygons[i].type);
        for (int p : polygons[i].points)
            line += " " + std::to_string(p);
        lines.push_back(line);
        for (const auto& t : polygons[i].tags)
            lines.push_back(prefix + "poly " + std::to_string(i) + " tag " + CodeText(t.first) + "="
                            + t.second);
    }
    for (const Map& m : maps) {
        const std::string mp = prefix + "map " + CodeText(m.type) + " \"" + m.name + "\"";
        lines.push_back(mp);
        for (const auto& v : m.points)
            lines.push_back(mp + " point " + std::to_string(v.first) + Values(v.second));
        for (const auto& v : m.corners)
            lines.push_back(mp + " corner " + std::to_string(v.first.first) + "/"
                            + std::to_string(v.first.second) + Values(v.second));
        for (const auto& v : m.edges)
            lines.push_back(mp + " edge " + std::to_string(v.first.first) + "-"
                            + std::to_string(v.first.second) + Values(v.second));
    }
}

// ---------------------------------------------------------------------------
// Walks

namespace {

// Walks count elements: moves to each matching one and calls the visitor; a
// visitor failure ends the walk with its code, a monitor failure with ZTe_OK.
ZTresult Walk(void* visitorObject, void* monitorObject, int count, const std::function<bool(int)>& select,
              bool useMonitor)
{
    void* visitor = nullptr;
    if (!visitorObject
        || ZT_FAILED(
            static_cast<IZtUnknown*>(visitorObject)->table->Query(visitorObject, &kVisitor, &visitor)))
        return ZTe_INVALIDARG;
    void* monitor = nullptr;
    if (useMonitor && monitorObject)
        static_cast<IZtUnknown*>(monitorObject)->table->Query(monitorObject, &kMonitor, &monitor);
    ZTresult result = ZTe_OK;
    for (int i = 0; i < count; ++i) {
        if (!select(i))
            continue;
        const ZTresult code = static_cast<IZtVisitor*>(visitor)->table->Evaluate(visitor);
        if (ZT_FAILED(code)) {
            result = code;
            break;
        }
        if (monitor && ZT_FAILED(static_cast<IZtMonitor*>(monitor)->table->Increment(monitor, 1)))
            break;
    }
    ReleaseIfc(monitor);
    ReleaseIfc(visitor);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// The mesh object

struct MeshSlots
{
    static Mesh* M(void* self) { return Object::as<Mesh>(self); }
    static MeshData& D(void* self) { return *M(self)->m_data; }
    template <Accessor::Kind K>
    static ZTresult Make(void* self, void** out) noexcept
    {
        ZTFAKE_ENTER(self, 11 + static_cast<int>(K));
        auto* a = new Accessor(K, M(self)->m_data, M(self)->m_writable);
        *out = a->first();
        return ZTe_OK;
    }
    template <int MeshData::*Field, int Slot>
    static ZTresult Get(void* self, int32_t* out) noexcept
    {
        ZTFAKE_ENTER(self, Slot);
        *out = D(self).*Field;
        return ZTe_OK;
    }
    template <int MeshData::*Field, int Slot>
    static ZTresult Set(void* self, int32_t value) noexcept
    {
        ZTFAKE_ENTER(self, Slot);
        if (!M(self)->m_writable)
            return ZTe_NOACCESS;
        D(self).*Field = value;
        return ZTe_OK;
    }
};

Mesh::Mesh(std::shared_ptr<MeshData> data, bool writable)
    : Object(writable ? "mesh.rw" : "mesh.ro")
    , m_data(std::move(data))
    , m_writable(writable)
{
    static const IZtMeshTable table = [] {
        IZtMeshTable t{};
        ZTFAKE_COMMON(t);
        t.PointCount = [](void* self, int32_t* n) noexcept {
            ZTFAKE_ENTER(self, 3);
            *n = static_cast<int32_t>(MeshSlots::D(self).points.size());
            return ZTe_OK;
        };
        t.PolygonCount = [](void* self, int32_t* n) noexcept {
            ZTFAKE_ENTER(self, 4);
            *n = static_cast<int32_t>(MeshSlots::D(self).polygons.size());
            return ZTe_OK;
        };
        t.EdgeCount = [](void* self, int32_t* n) noexcept {
            ZTFAKE_ENTER(self, 5);
            *n = static_cast<int32_t>(MeshSlots::D(self).edgeList().size());
            return ZTe_OK;
        };
        t.MapCount = [](void* self, int32_t* n) noexcept {
            ZTFAKE_ENTER(self, 6);
            *n = static_cast<int32_t>(MeshSlots::D(self).maps.size());
            return ZTe_OK;
        };
        t.BoundingBox = [](void* self, uint32_t mode, double* box) noexcept {
            ZTFAKE_ENTER(self, 7);
            double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
            bool any = false;
            for (const auto& p : MeshSlots::D(self).points) {
                if (!Matches(p.marks, mode))
                    continue;
                for (int k = 0; k < 3; ++k) {
                    lo[k] = any ? std::min(lo[k], p.pos[k]) : p.pos[k];
                    hi[k] = any ? std::max(hi[k], p.pos[k]) : p.pos[k];
                }
                any = true;
            }
            for (int k = 0; k < 3; ++k) {
                box[k] = lo[k];
                box[3 + k] = hi[k];
                box[6 + k] = hi[k] - lo[k];
                box[9 + k] = (hi[k] + lo[k]) / 2;
            }
            return ZTe_OK;
        };
        t.MaxPointPolygons = [](void* self, uint32_t mode, int32_t* n) noexcept {
            ZTFAKE_ENTER(self, 8);
            const MeshData& d = MeshSlots::D(self);
            std::vector<int32_t> uses(d.points.size(), 0);
            for (const auto& p : d.polygons)
                for (int i : p.points)
                    ++uses[static_cast<size_t>(i)];
            *n = 0;
            for (size_t i = 0; i < uses.size(); ++i)
                if (Matches(d.points[i].marks, mode))
                    *n = std::max(*n, uses[i]);
            return ZTe_OK;
        };
        t.MaxPolygonSize = [](void* self, uint32_t mode, int32_t* n) noexcept {
            ZTFAKE_ENTER(self, 9);
            *n = 0;
            for (const auto& p : MeshSlots::D(self).polygons)
                if (Matches(p.marks, mode))
                    *n = std::max(*n, static_cast<int32_t>(p.points.size()));
            return ZTe_OK;
        };
        t.PolyTagSetDefault = [](void* self, uint32_t tag, const char* text) noexcept {
            ZTFAKE_ENTER(self, 10);
            if (!MeshSlots::M(self)->m_writable)
                return ZTe_NOACCESS;
            MeshSlots::D(self).defaultTags[tag] = text ? text : "";
            return ZTe_OK;
        };
        t.PointAccessor = &MeshSlots::Make<Accessor::Points>;
        t.PolygonAccessor = &MeshSlots::Make<Accessor::Polygons>;
        t.EdgeAccessor = &MeshSlots::Make<Accessor::Edges>;
        t.MeshMapAccessor = &MeshSlots::Make<Accessor::Maps>;
        t.SetMeshEdits = [](void* self, uint32_t flags) noexcept {
            ZTFAKE_ENTER(self, 15);
            if (!MeshSlots::M(self)->m_writable)
                return ZTe_NOACCESS;
            MeshSlots::D(self).edits |= flags;
            return ZTe_OK;
        };
        t.SubdivGetLevel = &MeshSlots::Get<&MeshData::subdivLevel, 16>;
        t.SubdivSetLevel = &MeshSlots::Set<&MeshData::subdivLevel, 17>;
        t.SubdivGetLinearUV = &MeshSlots::Get<&MeshData::linearUV, 18>;
        t.SubdivSetLinearUV = &MeshSlots::Set<&MeshData::linearUV, 19>;
        t.PatchGetBoundRule = &MeshSlots::Get<&MeshData::boundRule, 20>;
        t.PatchSetBoundRule = &MeshSlots::Set<&MeshData::boundRule, 21>;
        return t;
    }();
    add(kMesh, &table);
}

// ---------------------------------------------------------------------------
// Accessors

struct AccessorSlots
{
    static Accessor* A(void* self) { return Object::as<Accessor>(self); }
    static MeshData& D(void* self) { return *A(self)->m_data; }
    static int Cur(void* self) { return A(self)->m_current; }
    // The vertex map of an ID, null when there is none.
    static MeshData::Map* MapOf(void* self, void* id)
    {
        const int i = IndexOf(id);
        auto& maps = D(self).maps;
        return i >= 0 && static_cast<size_t>(i) < maps.size() ? &maps[static_cast<size_t>(i)] : nullptr;
    }
    // The current element and a vertex map: ZTe_FAILED without a current
    // element, ZTe_INVALIDARG for an ID that names no map.
    static ZTresult WithMap(void* self, void* map, MeshData::Map** m)
    {
        *m = MapOf(self, map);
        return Cur(self) < 0 ? ZTe_FAILED : *m ? ZTe_OK : ZTe_INVALIDARG;
    }
    // The number of points or polygons the accessor walks.
    static size_t Count(void* self)
    {
        return A(self)->m_which == Accessor::Points ? D(self).points.size() : D(self).polygons.size();
    }
    // Moves to the element at the index; `bad` when there is none.
    static ZTresult MoveTo(void* self, int index, ZTresult bad)
    {
        if (index < 0 || static_cast<size_t>(index) >= Count(self))
            return bad;
        A(self)->m_current = index;
        return ZTe_OK;
    }
    template <ZTresult Bad>
    static ZTresult Select(void* self, void* id) noexcept
    {
        ZTFAKE_ENTER(self, 7);
        return MoveTo(self, IndexOf(id), Bad);
    }
    static ZTresult SelectByIndex(void* self, int32_t index) noexcept
    {
        ZTFAKE_ENTER(self, 8);
        return MoveTo(self, index, ZTe_INVALIDARG);
    }
    template <int Slot>
    static void* ID(void* self) noexcept
    {
        ZTFAKE_COUNT(self, Slot);
        return IdOf(Cur(self));
    }
    template <int Slot>
    static ZTresult Index(void* self, int32_t* out) noexcept
    {
        ZTFAKE_ENTER(self, Slot);
        if (Cur(self) < 0)
            return ZTe_FAILED;
        *out = Cur(self);
        return ZTe_OK;
    }
    static ZTresult Spawn(void* self, void** out) noexcept
    {
        ZTFAKE_ENTER(self, 3);
        Accessor* a = A(self);
        auto* made = new Accessor(a->m_which, a->m_data, a->m_writable);
        *out = made->first();
        return ZTe_OK;
    }
    // Points, polygons and edges keep marks; the current one answers them.
    static uint32_t* MarksOf(void* self)
    {
        Accessor* a = A(self);
        MeshData& d = *a->m_data;
        const int c = a->m_current;
        if (c < 0)
            return nullptr;
        if (a->m_which == Accessor::Points)
            return static_cast<size_t>(c) < d.points.size() ? &d.points[static_cast<size_t>(c)].marks
                                                            : nullptr;
        if (a->m_which == Accessor::Polygons)
            return static_cast<size_t>(c) < d.polygons.size() ? &d.polygons[static_cast<size_t>(c)].marks
                                                              : nullptr;
        static thread_local uint32_t edgeMarks;
        edgeMarks = 0;
        return &edgeMarks;
    }
    static ZTresult TestMarks(void* self, uint32_t mode) noexcept
    {
        ZTFAKE_ENTER(self, 5);
        uint32_t* m = MarksOf(self);
        if (!m)
            return ZTe_FAILED;
        return Matches(*m, mode) ? ZTe_OK : ZTe_FALSE;
    }
    static ZTresult SetMarks(void* self, uint32_t mode) noexcept
    {
        ZTFAKE_ENTER(self, 6);
        uint32_t* m = MarksOf(self);
        if (!m)
            return ZTe_FAILED;
        ApplyMarks(*m, mode);
        return ZTe_OK;
    }
    static ZTresult Enumerate(void* self, uint32_t mode, void* visitor, void* monitor) noexcept
    {
        ZTFAKE_ENTER(self, 4);
        Accessor* a = A(self);
        MeshData& d = *a->m_data;
        switch (a->m_which) {
        case Accessor::Points:
            return Walk(
                visitor, monitor, static_cast<int>(d.points.size()),
                [&](int i) {
                    a->m_current = i;
                    return Matches(d.points[static_cast<size_t>(i)].marks, mode);
                },
                true);
        case Accessor::Polygons:
            return Walk(
                visitor, monitor, static_cast<int>(d.polygons.size()),
                [&](int i) {
                    a->m_current = i;
                    return Matches(d.polygons[static_cast<size_t>(i)].marks, mode);
                },
                true);
        case Accessor::Edges:
            return Walk(
                visitor, nullptr, static_cast<int>(d.edgeList().size()),
                [&](int i) {
                    a->m_current = i;
                    return mode == 0;
                },
                false);
        case Accessor::Maps: {
            std::vector<int> pass;
            for (size_t i = 0; i < d.maps.size(); ++i)
                if (!a->m_filter || d.maps[i].type == a->m_filter)
                    pass.push_back(static_cast<int>(i));
            void* m = nullptr;
            if (monitor
                && ZT_SUCCEEDED(static_cast<IZtUnknown*>(monitor)->table->Query(monitor, &kMonitor, &m))) {
                static_cast<IZtMonitor*>(m)->table->Initialize(m, static_cast<uint32_t>(pass.size()));
            }
            void* visitorIfc = nullptr;
            ZTresult result = ZTe_OK;
            if (!visitor
                || ZT_FAILED(
                    static_cast<IZtUnknown*>(visitor)->table->Query(visitor, &kVisitor, &visitorIfc)))
                result = ZTe_INVALIDARG;
            for (size_t k = 0; visitorIfc && k < pass.size(); ++k) {
                a->m_current = pass[k];
                const ZTresult code = static_cast<IZtVisitor*>(visitorIfc)->table->Evaluate(visitorIfc);
                if (ZT_FAILED(code)) {
                    result = code;
                    break;
                }
                if (m)
                    static_cast<IZtMonitor*>(m)->table->Increment(m, 1);
            }
            ReleaseIfc(visitorIfc);
            ReleaseIfc(m);
            return result;
        }
        }
        return ZTe_FAILED;
    }
};

namespace {

// The unit normal of a polygon (Newell's method); zeros for a degenerate one.
void PolygonNormal(const MeshData& d, const MeshData::Polygon& p, double n[3])
{
    double v[3] = {0, 0, 0};
    for (size_t k = 0; k < p.points.size(); ++k) {
        const double* a = d.points[static_cast<size_t>(p.points[k])].pos;
        const double* b = d.points[static_cast<size_t>(p.points[(k + 1) % p.points.size()])].pos;
        v[0] += (a[1] - b[1]) * (a[2] + b[2]);
        v[1] += (a[2] - b[2]) * (a[0] + b[0]);
        v[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        n[k] = len > 0 ? v[k] / len : 0.0;
}

bool HasPoint(const MeshData::Polygon& p, int point)
{
    return std::find(p.points.begin(), p.points.end(), point) != p.points.end();
}

const IZtPointTable& PointTable()
{
    using S = AccessorSlots;
    static const IZtPointTable table = [] {
        IZtPointTable t{};
        ZTFAKE_COMMON(t);
        t.Spawn = &S::Spawn;
        t.Enumerate = &S::Enumerate;
        t.TestMarks = &S::TestMarks;
        t.SetMarks = &S::SetMarks;
        t.Select = &S::Select<ZTe_INVALIDARG>;
        t.SelectByIndex = &S::SelectByIndex;
        t.SelectPolygonVertex = [](void* self, ZtPolygonID polygon, int32_t index) noexcept {
            ZTFAKE_ENTER(self, 9);
            const int p = IndexOf(polygon);
            auto& polys = S::D(self).polygons;
            if (p < 0 || static_cast<size_t>(p) >= polys.size() || index < 0
                || static_cast<size_t>(index) >= polys[static_cast<size_t>(p)].points.size())
                return ZTe_INVALIDARG;
            S::A(self)->m_current = polys[static_cast<size_t>(p)].points[static_cast<size_t>(index)];
            return ZTe_OK;
        };
        t.ID = &S::ID<10>;
        t.Index = &S::Index<11>;
        t.Pos = [](void* self, float* pos) noexcept {
            ZTFAKE_ENTER(self, 12);
            if (S::Cur(self) < 0)
                return ZTe_FAILED;
            const auto& p = S::D(self).points[static_cast<size_t>(S::Cur(self))];
            for (int k = 0; k < 3; ++k)
                pos[k] = static_cast<float>(p.pos[k]);
            return ZTe_OK;
        };
        // In a polygon that holds the point: that polygon's normal; otherwise
        // the mean of the normals of the polygons around it (zeros for none).
        t.Normal = [](void* self, ZtPolygonID polygon, double* n) noexcept {
            ZTFAKE_ENTER(self, 13);
            const int c = S::Cur(self);
            if (c < 0)
                return ZTe_FAILED;
            const MeshData& d = S::D(self);
            const int p = IndexOf(polygon);
            if (p >= 0 && static_cast<size_t>(p) < d.polygons.size()
                && HasPoint(d.polygons[static_cast<size_t>(p)], c)) {
                PolygonNormal(d, d.polygons[static_cast<size_t>(p)], n);
                return ZTe_OK;
            }
            double sum[3] = {0, 0, 0};
            for (const MeshData::Polygon& around : d.polygons) {
                if (!HasPoint(around, c))
                    continue;
                double one[3];
                PolygonNormal(d, around, one);
                for (int k = 0; k < 3; ++k)
                    sum[k] += one[k];
            }
            const double len = sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            for (int k = 0; k < 3; ++k)
                n[k] = len > 0 ? sum[k] / len : 0.0;
            return ZTe_OK;
        };
        t.MapValue = [](void* self, ZtMeshMapID map, float* values) noexcept {
            ZTFAKE_ENTER(self, 14);
            MeshData::Map* m;
            if (const ZTresult bad = S::WithMap(self, map, &m))
                return bad;
            auto it = m->points.find(S::Cur(self));
            if (it == m->points.end())
                return ZTe_FALSE;
            std::copy(it->second.begin(), it->second.end(), values);
            return ZTe_OK;
        };
        t.MapEvaluate = [](void* self, ZtMeshMapID map, float* values) noexcept {
            ZTFAKE_ENTER(self, 15);
            MeshData::Map* m;
            if (const ZTresult bad = S::WithMap(self, map, &m))
                return bad;
            auto it = m->points.find(S::Cur(self));
            if (it != m->points.end()) {
                std::copy(it->second.begin(), it->second.end(), values);
                return ZTe_OK;
            }
            if (!(m->flags & 4))
                return ZTe_FALSE;
            std::fill(values, values + m->dimension, 0.0f);
            return ZTe_OK;
        };
        t.PolygonCount = [](void* self, int32_t* out) noexcept {
            ZTFAKE_ENTER(self, 16);
            if (S::Cur(self) < 0)
                return ZTe_FAILED;
            *out = 0;
            for (const auto& p : S::D(self).polygons)
                *out += std::count(p.points.begin(), p.points.end(), S::Cur(self)) ? 1 : 0;
            return ZTe_OK;
        };
        t.PolygonByIndex = [](void* self, int32_t index, ZtPolygonID* out) noexcept {
            ZTFAKE_ENTER(self, 17);
            if (S::Cur(self) < 0)
                return ZTe_FAILED;
            const auto& polys = S::D(self).polygons;
            for (size_t i = 0; i < polys.size(); ++i)
                if (std::count(polys[i].points.begin(), polys[i].points.end(), S::Cur(self))
                    && index-- == 0) {
                    *out = IdOf(static_cast<int>(i));
                    return ZTe_OK;
                }
            return ZTe_INVALIDARG;
        };
        t.New = [](void* self, const double* pos, ZtPointID* out) noexcept {
            ZTFAKE_ENTER(self, 18);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            MeshData& d = S::D(self);
            d.points.push_back(MeshData::Point{{pos[0], pos[1], pos[2]}});
            d.changed();
            if (out)
                *out = IdOf(static_cast<int>(d.points.size() - 1));
            return ZTe_OK;
        };
        t.Copy = [](void* self, ZtPointID* out) noexcept {
            ZTFAKE_ENTER(self, 19);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            if (S::Cur(self) < 0)
                return ZTe_FAILED;
            MeshData& d = S::D(self);
            MeshData::Point copy = d.points[static_cast<size_t>(S::Cur(self))];
            copy.marks = 0;
            d.points.push_back(copy);
            if (out)
                *out = IdOf(static_cast<int>(d.points.size() - 1));
            return ZTe_OK;
        };
        ZTFAKE_STUB(t, Remove);
        t.SetPos = [](void* self, const double* pos) noexcept {
            ZTFAKE_ENTER(self, 21);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            if (S::Cur(self) < 0)
                return ZTe_FAILED;
            auto& p = S::D(self).points[static_cast<size_t>(S::Cur(self))];
            std::copy(pos, pos + 3, p.pos);
            return ZTe_OK;
        };
        t.SetMapValue = [](void* self, ZtMeshMapID map, const float* values) noexcept {
            ZTFAKE_ENTER(self, 22);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            MeshData::Map* m;
            if (const ZTresult bad = S::WithMap(self, map, &m))
                return bad;
            m->points[S::Cur(self)].assign(values, values + m->dimension);
            return ZTe_OK;
        };
        t.ClearMapValue = [](void* self, ZtMeshMapID map) noexcept {
            ZTFAKE_ENTER(self, 23);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            MeshData::Map* m;
            if (const ZTresult bad = S::WithMap(self, map, &m))
                return bad;
            m->points.erase(S::Cur(self));
            return ZTe_OK;
        };
        return t;
    }();
    return table;
}

// Makes a polygon from point IDs; the accessor does not move.
ZTresult NewPolygon(void* self, uint32_t type, const ZtPointID* points, int32_t count, int32_t reverse,
                    ZtPolygonID* out, const MeshData::Polygon* proto)
{
    using S = AccessorSlots;
    if (!S::A(self)->m_writable)
        return ZTe_NOACCESS;
    MeshData& d = S::D(self);
    if (!points || count <= 0)
        return ZTe_INVALIDARG;
    MeshData::Polygon p;
    p.type = type;
    p.tags = proto ? proto->tags : d.defaultTags;
    for (int32_t k = 0; k < count; ++k) {
        const int i = IndexOf(points[k]);
        if (i < 0 || static_cast<size_t>(i) >= d.points.size())
            return ZTe_INVALIDARG;
        p.points.push_back(i);
    }
    if (reverse)
        std::reverse(p.points.begin(), p.points.end());
    d.polygons.push_back(std::move(p));
    d.changed();
    if (out)
        *out = IdOf(static_cast<int>(d.polygons.size() - 1));
    return ZTe_OK;
}

// Copies a value of the current element out; ZTe_FAILED without one.
template <class E, class Out, class Read>
ZTresult ReadCurrent(E* element, Out* out, Read read)
{
    if (!element)
        return ZTe_FAILED;
    *out = read(*element);
    return ZTe_OK;
}

MeshData::Polygon* CurrentPolygon(void* self)
{
    using S = AccessorSlots;
    const int c = S::Cur(self);
    auto& polys = S::D(self).polygons;
    return c >= 0 && static_cast<size_t>(c) < polys.size() ? &polys[static_cast<size_t>(c)] : nullptr;
}

const IZtPolygonTable& PolygonTable()
{
    using S = AccessorSlots;
    static const IZtPolygonTable table = [] {
        IZtPolygonTable t{};
        ZTFAKE_COMMON(t);
        t.Spawn = &S::Spawn;
        t.Enumerate = &S::Enumerate;
        t.TestMarks = &S::TestMarks;
        t.SetMarks = &S::SetMarks;
        t.Select = &S::Select<ZTe_FAILED>;
        t.SelectByIndex = &S::SelectByIndex;
        t.ID = &S::ID<9>;
        t.Index = &S::Index<10>;
        t.Type = [](void* self, uint32_t* out) noexcept {
            ZTFAKE_ENTER(self, 11);
            return ReadCurrent(CurrentPolygon(self), out, [](auto& e) { return e.type; });
        };
        t.VertexCount = [](void* self, int32_t* out) noexcept {
            ZTFAKE_ENTER(self, 12);
            return ReadCurrent(CurrentPolygon(self), out,
                               [](auto& e) { return static_cast<int32_t>(e.points.size()); });
        };
        t.VertexByIndex = [](void* self, int32_t index, ZtPointID* out) noexcept {
            ZTFAKE_ENTER(self, 13);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!p)
                return ZTe_FAILED;
            if (index < 0 || static_cast<size_t>(index) >= p->points.size())
                return ZTe_INVALIDARG;
            *out = IdOf(p->points[static_cast<size_t>(index)]);
            return ZTe_OK;
        };
        t.FirstIsControlEndpoint = [](void* self) noexcept {
            ZTFAKE_ENTER(self, 14);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!p)
                return ZTe_FAILED;
            return p->type != kCurve ? ZTe_INVALIDARG : p->firstControl ? ZTe_OK : ZTe_FALSE;
        };
        t.LastIsControlEndpoint = [](void* self) noexcept {
            ZTFAKE_ENTER(self, 15);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!p)
                return ZTe_FAILED;
            return p->type != kCurve ? ZTe_INVALIDARG : p->lastControl ? ZTe_OK : ZTe_FALSE;
        };
        t.Normal = [](void* self, double* n) noexcept {
            ZTFAKE_ENTER(self, 16);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!p)
                return ZTe_FAILED;
            PolygonNormal(S::D(self), *p, n);
            return ZTe_OK;
        };
        t.MapValue = [](void* self, ZtMeshMapID map, ZtPointID point, float* values) noexcept {
            ZTFAKE_ENTER(self, 17);
            MeshData::Map* m;
            if (const ZTresult bad = S::WithMap(self, map, &m))
                return bad;
            auto it = m->corners.find({S::Cur(self), IndexOf(point)});
            if (it == m->corners.end())
                return ZTe_FALSE;
            std::copy(it->second.begin(), it->second.end(), values);
            return ZTe_OK;
        };
        t.MapEvaluate = [](void* self, ZtMeshMapID map, ZtPointID point, float* values) noexcept {
            ZTFAKE_ENTER(self, 18);
            MeshData::Map* m;
            if (const ZTresult bad = S::WithMap(self, map, &m))
                return bad;
            auto it = m->corners.find({S::Cur(self), IndexOf(point)});
            if (it != m->corners.end()) {
                std::copy(it->second.begin(), it->second.end(), values);
                return ZTe_OK;
            }
            auto pv = m->points.find(IndexOf(point));
            if (pv == m->points.end())
                return ZTe_FALSE;
            std::copy(pv->second.begin(), pv->second.end(), values);
            return ZTe_OK;
        };
        t.New = [](void* self, uint32_t type, const ZtPointID* points, int32_t count, int32_t reverse,
                   ZtPolygonID* out) noexcept {
            ZTFAKE_ENTER(self, 19);
            return NewPolygon(self, type, points, count, reverse, out, nullptr);
        };
        t.NewProto = [](void* self, uint32_t type, const ZtPointID* points, int32_t count, int32_t reverse,
                        ZtPolygonID* out) noexcept {
            ZTFAKE_ENTER(self, 20);
            MeshData::Polygon* proto = CurrentPolygon(self);
            if (!proto)
                return ZTe_FAILED;
            const MeshData::Polygon copy = *proto;
            return NewPolygon(self, type, points, count, reverse, out, &copy);
        };
        ZTFAKE_STUB(t, Remove);
        t.SetFirstIsControlEndpoint = [](void* self, int32_t flag) noexcept {
            ZTFAKE_ENTER(self, 22);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            if (!p)
                return ZTe_FAILED;
            if (p->type != kCurve)
                return ZTe_INVALIDARG;
            p->firstControl = flag != 0;
            return ZTe_OK;
        };
        t.SetLastIsControlEndpoint = [](void* self, int32_t flag) noexcept {
            ZTFAKE_ENTER(self, 23);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            if (!p)
                return ZTe_FAILED;
            if (p->type != kCurve)
                return ZTe_INVALIDARG;
            p->lastControl = flag != 0;
            return ZTe_OK;
        };
        t.SetVertexList = [](void* self, const ZtPointID* points, int32_t count, int32_t reverse) noexcept {
            ZTFAKE_ENTER(self, 24);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            if (!p)
                return ZTe_FAILED;
            std::vector<int> list;
            for (int32_t k = 0; k < count; ++k)
                list.push_back(IndexOf(points[k]));
            if (reverse)
                std::reverse(list.begin(), list.end());
            p->points = list;
            S::D(self).changed();
            return ZTe_OK;
        };
        t.SetMapValue = [](void* self, ZtPointID point, ZtMeshMapID map, const float* values) noexcept {
            ZTFAKE_ENTER(self, 25);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            MeshData::Map* m;
            if (const ZTresult bad = S::WithMap(self, map, &m))
                return bad;
            m->corners[{S::Cur(self), IndexOf(point)}].assign(values, values + m->dimension);
            return ZTe_OK;
        };
        t.ClearMapValue = [](void* self, ZtPointID point, ZtMeshMapID map) noexcept {
            ZTFAKE_ENTER(self, 26);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            MeshData::Map* m;
            if (const ZTresult bad = S::WithMap(self, map, &m))
                return bad;
            m->corners.erase({S::Cur(self), IndexOf(point)});
            return ZTe_OK;
        };
        t.ClearEdges = [](void* self) noexcept {
            ZTFAKE_ENTER(self, 27);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            S::A(self)->m_loose.clear();
            return ZTe_OK;
        };
        t.AddEdge = [](void* self, ZtPointID a, ZtPointID b) noexcept {
            ZTFAKE_ENTER(self, 28);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            S::A(self)->m_loose.emplace_back(IndexOf(a), IndexOf(b));
            return ZTe_OK;
        };
        ZTFAKE_STUB(t, BuildFromEdges);
        ZTFAKE_STUB(t, BuildFromEdgesInto);
        return t;
    }();
    return table;
}

// IZtStringTag of a polygon accessor: the current polygon's tags.
const IZtStringTagTable& PolygonTagTable()
{
    using S = AccessorSlots;
    static const IZtStringTagTable table = [] {
        IZtStringTagTable t{};
        ZTFAKE_COMMON(t);
        t.Get = [](void* self, uint32_t tag, const char** text) noexcept {
            ZTFAKE_ENTER(self, 3);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!p)
                return ZTe_FAILED;
            auto it = p->tags.find(tag);
            *text = it == p->tags.end() ? nullptr : it->second.c_str();
            return ZTe_OK;
        };
        t.Set = [](void* self, uint32_t tag, const char* text) noexcept {
            ZTFAKE_ENTER(self, 4);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!p)
                return ZTe_FAILED;
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            if (text)
                p->tags[tag] = text;
            else
                p->tags.erase(tag);
            return ZTe_OK;
        };
        t.Count = [](void* self, int32_t* count) noexcept {
            ZTFAKE_ENTER(self, 5);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!p)
                return ZTe_FAILED;
            *count = static_cast<int32_t>(p->tags.size());
            return ZTe_OK;
        };
        t.ByIndex = [](void* self, int32_t index, uint32_t* tag, const char** text) noexcept {
            ZTFAKE_ENTER(self, 6);
            MeshData::Polygon* p = CurrentPolygon(self);
            if (!p)
                return ZTe_FAILED;
            if (index < 0 || static_cast<size_t>(index) >= p->tags.size())
                return ZTe_OUTOFBOUNDS;
            auto it = std::next(p->tags.begin(), index);
            *tag = it->first;
            *text = it->second.c_str();
            return ZTe_OK;
        };
        return t;
    }();
    return table;
}

// The current edge's points, or null when there is none.
const std::pair<int, int>* CurrentEdge(void* self)
{
    using S = AccessorSlots;
    const auto& edges = S::D(self).edgeList();
    const int c = S::Cur(self);
    return c >= 0 && static_cast<size_t>(c) < edges.size() ? &edges[static_cast<size_t>(c)] : nullptr;
}

// The current edge and an edge map, or the failure.
ZTresult EdgeAndMap(void* self, void* map, const std::pair<int, int>** edge, MeshData::Map** m)
{
    *edge = CurrentEdge(self);
    *m = AccessorSlots::MapOf(self, map);
    if (!*edge)
        return ZTe_FAILED;
    if (!*m || !((*m)->flags & 2))
        return ZTe_INVALIDARG;
    return ZTe_OK;
}

const IZtEdgeTable& EdgeTable()
{
    using S = AccessorSlots;
    static const IZtEdgeTable table = [] {
        IZtEdgeTable t{};
        ZTFAKE_COMMON(t);
        t.Spawn = &S::Spawn;
        t.Enumerate = &S::Enumerate;
        t.TestMarks = &S::TestMarks;
        t.SetMarks = &S::SetMarks;
        t.Select = [](void* self, ZtEdgeID id) noexcept {
            ZTFAKE_ENTER(self, 7);
            S::A(self)->m_current = IndexOf(id);
            return ZTe_OK;
        };
        t.SelectEndpoints = [](void* self, ZtPointID a, ZtPointID b) noexcept {
            ZTFAKE_ENTER(self, 8);
            int i = IndexOf(a), j = IndexOf(b);
            if (i > j)
                std::swap(i, j);
            const auto& edges = S::D(self).edgeList();
            auto it = std::find(edges.begin(), edges.end(), std::make_pair(i, j));
            if (it == edges.end())
                return ZTe_NOTFOUND;
            S::A(self)->m_current = static_cast<int>(it - edges.begin());
            return ZTe_OK;
        };
        t.ID = [](void* self) noexcept -> ZtEdgeID {
            ZTFAKE_COUNT(self, 9);
            return CurrentEdge(self) ? IdOf(S::Cur(self)) : nullptr;
        };
        t.Endpoints = [](void* self, ZtPointID* a, ZtPointID* b) noexcept {
            ZTFAKE_ENTER(self, 10);
            const auto* e = CurrentEdge(self);
            if (!e)
                return ZTe_FAILED;
            *a = IdOf(e->first);
            *b = IdOf(e->second);
            return ZTe_OK;
        };
        t.MapValue = [](void* self, ZtMeshMapID map, float* values) noexcept {
            ZTFAKE_ENTER(self, 11);
            const std::pair<int, int>* e;
            MeshData::Map* m;
            const ZTresult code = EdgeAndMap(self, map, &e, &m);
            if (ZT_FAILED(code))
                return code;
            auto it = m->edges.find(*e);
            if (it == m->edges.end())
                return ZTe_FALSE;
            std::copy(it->second.begin(), it->second.end(), values);
            return ZTe_OK;
        };
        t.MapEvaluate = [](void* self, ZtMeshMapID map, float* values) noexcept {
            ZTFAKE_ENTER(self, 12);
            const std::pair<int, int>* e;
            MeshData::Map* m;
            const ZTresult code = EdgeAndMap(self, map, &e, &m);
            if (ZT_FAILED(code))
                return code;
            auto it = m->edges.find(*e);
            if (it == m->edges.end())
                std::fill(values, values + m->dimension, 0.0f);
            else
                std::copy(it->second.begin(), it->second.end(), values);
            return ZTe_OK;
        };
        t.SetMapValue = [](void* self, ZtMeshMapID map, const float* values) noexcept {
            ZTFAKE_ENTER(self, 13);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            const std::pair<int, int>* e;
            MeshData::Map* m;
            const ZTresult code = EdgeAndMap(self, map, &e, &m);
            if (ZT_FAILED(code))
                return code;
            m->edges[*e].assign(values, values + m->dimension);
            return ZTe_OK;
        };
        t.ClearMapValue = [](void* self, ZtMeshMapID map) noexcept {
            ZTFAKE_ENTER(self, 14);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            const std::pair<int, int>* e;
            MeshData::Map* m;
            const ZTresult code = EdgeAndMap(self, map, &e, &m);
            if (ZT_FAILED(code))
                return code;
            m->edges.erase(*e);
            return ZTe_OK;
        };
        return t;
    }();
    return table;
}

MeshData::Map* CurrentMap(void* self)
{
    using S = AccessorSlots;
    return S::MapOf(self, IdOf(S::Cur(self)));
}

template <int Bit, int Slot>
ZTresult TestFlag(void* self) noexcept
{
    ZTFAKE_ENTER(self, Slot);
    MeshData::Map* m = CurrentMap(self);
    if (!m)
        return ZTe_FAILED;
    return (m->flags >> Bit) & 1 ? ZTe_OK : ZTe_FALSE;
}

const IZtMeshMapTable& MapTable()
{
    using S = AccessorSlots;
    static const IZtMeshMapTable table = [] {
        IZtMeshMapTable t{};
        ZTFAKE_COMMON(t);
        t.Spawn = &S::Spawn;
        t.Enumerate = &S::Enumerate;
        t.Select = [](void* self, ZtMeshMapID id) noexcept {
            ZTFAKE_ENTER(self, 5);
            if (!S::MapOf(self, id))
                return ZTe_INVALIDARG;
            S::A(self)->m_current = IndexOf(id);
            return ZTe_OK;
        };
        t.SelectByName = [](void* self, uint32_t type, const char* name) noexcept {
            ZTFAKE_ENTER(self, 6);
            const uint32_t want = type ? type : S::A(self)->m_filter;
            const auto& maps = S::D(self).maps;
            for (size_t i = 0; i < maps.size(); ++i)
                if ((!want || maps[i].type == want) && name && maps[i].name == name) {
                    S::A(self)->m_current = static_cast<int>(i);
                    return ZTe_OK;
                }
            return ZTe_NOTFOUND;
        };
        t.FilterByType = [](void* self, uint32_t type) noexcept {
            ZTFAKE_ENTER(self, 7);
            Accessor* a = S::A(self);
            a->m_filter = type;
            MeshData::Map* m = CurrentMap(self);
            if (m && type && m->type != type)
                a->m_current = -1;
            return ZTe_OK;
        };
        t.ID = [](void* self) noexcept -> ZtMeshMapID {
            ZTFAKE_COUNT(self, 8);
            return CurrentMap(self) ? IdOf(S::Cur(self)) : nullptr;
        };
        t.Name = [](void* self, const char** out) noexcept {
            ZTFAKE_ENTER(self, 9);
            return ReadCurrent(CurrentMap(self), out, [](auto& e) { return e.name.c_str(); });
        };
        t.Type = [](void* self, uint32_t* out) noexcept {
            ZTFAKE_ENTER(self, 10);
            return ReadCurrent(CurrentMap(self), out, [](auto& e) { return e.type; });
        };
        t.Dimension = [](void* self, int32_t* out) noexcept {
            ZTFAKE_ENTER(self, 11);
            return ReadCurrent(CurrentMap(self), out, [](auto& e) { return e.dimension; });
        };
        t.TestFlagBit1 = &TestFlag<1, 12>;
        t.TestFlagBit0 = &TestFlag<0, 13>;
        t.TestFlagBit2 = &TestFlag<2, 14>;
        t.New = [](void* self, uint32_t type, const char* name, ZtMeshMapID* out) noexcept {
            ZTFAKE_ENTER(self, 15);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            auto& maps = S::D(self).maps;
            const std::string n = name ? name : "";
            for (size_t i = 0; i < maps.size(); ++i)
                if (maps[i].type == type && maps[i].name == n) {
                    if (out)
                        *out = IdOf(static_cast<int>(i));
                    return ZTe_OK;
                }
            maps.push_back(
                MeshData::Map{type, n, MeshData::Dimension(type), MeshData::Flags(type), {}, {}, {}});
            if (out)
                *out = IdOf(static_cast<int>(maps.size() - 1));
            return ZTe_OK;
        };
        ZTFAKE_STUB(t, Remove);
        t.Clear = [](void* self) noexcept {
            ZTFAKE_ENTER(self, 17);
            if (!S::A(self)->m_writable)
                return ZTe_NOACCESS;
            MeshData::Map* m = CurrentMap(self);
            if (!m)
                return ZTe_FAILED;
            m->points.clear();
            m->corners.clear();
            m->edges.clear();
            return ZTe_OK;
        };
        return t;
    }();
    return table;
}

} // namespace

Accessor::Accessor(Kind kind, std::shared_ptr<MeshData> data, bool writable)
    : Object(kind == Points         ? "acc.point"
                 : kind == Polygons ? "acc.polygon"
                 : kind == Edges    ? "acc.edge"
                                    : "acc.vmap")
    , m_which(kind)
    , m_data(std::move(data))
    , m_writable(writable)
{
    switch (kind) {
    case Points:
        add(kPoint, &PointTable());
        break;
    case Polygons:
        add(kPolygon, &PolygonTable());
        add(kStringTag, &PolygonTagTable());
        break;
    case Edges:
        add(kEdge, &EdgeTable());
        break;
    case Maps:
        add(kMeshMap, &MapTable());
        break;
    }
}

} // namespace ztfake
