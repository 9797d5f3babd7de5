// mesh.h -- meshes of the fake engine: the mesh data (points, polygons with
// tags, vertex maps with point, corner and edge values, the edge list built
// on demand), the mesh object ("mesh.rw" or "mesh.ro") and its point,
// polygon, edge and vertex-map accessors.
//
// Element IDs are index + 1 as pointers. On a read-only mesh or accessor
// every changing operation answers ZTe_NOACCESS and changes nothing. Map
// types: 'TXUV' 2 values, 'WGHT' 1 (evaluates where no value is stored),
// 'RGB ' 3, 'RGBA' 4, 'MORF' and 'SPOT' 3, 'PICK' 0, 'SUBV' 1 and 'EPCK' 0
// on edges; other types take 1 value, unless a test defines them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <ztfake/object.h>

namespace ztfake {

class MeshData
{
public:
    struct Point
    {
        double pos[3];
        uint32_t marks = 0;
    };
    struct Polygon
    {
        uint32_t type;
        std::vector<int> points;
        std::map<uint32_t, std::string> tags;
        uint32_t marks = 0;
        bool firstControl = false, lastControl = false;
    };
    struct Map
    {
        uint32_t type;
        std::string name;
        int dimension;
        uint32_t flags; // bit 1 edge map, bit 2 evaluates
        std::map<int, std::vector<float>> points;
        std::map<std::pair<int, int>, std::vector<float>> corners; // (polygon, point)
        std::map<std::pair<int, int>, std::vector<float>> edges;   // (low point, high point)
    };

    static int Dimension(uint32_t type);
    static uint32_t Flags(uint32_t type);
    // Gives a map type of the test's own a dimension and flags (for the
    // rest of the process).
    static void DefineType(uint32_t type, int dimension, uint32_t flags);

    std::vector<Point> points;
    std::vector<Polygon> polygons;
    std::vector<Map> maps;
    std::map<uint32_t, std::string> defaultTags;
    uint32_t edits = 0;
    int subdivLevel = 0, linearUV = 0, boundRule = 0;

    // The edge list (built on first need, dropped by changes): sorted pairs
    // of point indexes, lower first.
    const std::vector<std::pair<int, int>>& edgeList();
    int edgesBuilt() const { return m_builds; }
    void changed() { m_edgesValid = false; }
    // Lines for Scene::dump, each starting with the prefix.
    void dump(const std::string& prefix, std::vector<std::string>& lines) const;

private:
    std::vector<std::pair<int, int>> m_edges;
    bool m_edgesValid = false;
    int m_builds = 0;
};

// A mesh object over shared mesh data.
class Mesh : public Object
{
public:
    Mesh(std::shared_ptr<MeshData> data, bool writable);
    MeshData& data() { return *m_data; }
    bool writable() const { return m_writable; }

private:
    friend struct MeshSlots;
    std::shared_ptr<MeshData> m_data;
    bool m_writable;
};

// An accessor: "acc.point", "acc.polygon" (with IZtStringTag), "acc.edge" or
// "acc.vmap", standing on one element (-1: none).
class Accessor : public Object
{
public:
    enum Kind { Points, Polygons, Edges, Maps };
    Accessor(Kind kind, std::shared_ptr<MeshData> data, bool writable);
    Kind which() const { return m_which; }
    int current() const { return m_current; }

    // The accessor's state, open to its slot functions.
    Kind m_which;
    std::shared_ptr<MeshData> m_data;
    bool m_writable;
    int m_current = -1;
    uint32_t m_filter = 0;                    // map type filter
    std::vector<std::pair<int, int>> m_loose; // edges listed for BuildFromEdges
};

} // namespace ztfake
