// mesh_fixture.h -- what the mesh tests share: a fixture that runs each test
// with the polygon types (and so the mesh module) started, a recorder of
// port events, and small mesh builders.
#pragma once

#include <gtest/gtest.h>

#include <assert_made.h>

#include <string>
#include <vector>

#include <sollum/port.h>

#include <quillon/mesh.h>
#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>

class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(PolyTypeStartup(), 1); }
    void TearDown() override { PolyTypeShutdown(); }

public:
    static PolyType* Face() { return PolyTypeCodeLookup(POLY_FACE); }
    static PolyType* Curve() { return PolyTypeCodeLookup(POLY_CURVE); }

    static MeshVertex* Vertex(Mesh* mesh, double x, double y = 0.0, double z = 0.0)
    {
        const double p[3] = {x, y, z};
        return MeshNewVertex(mesh, p);
    }

    // A face of the given vertices.
    static MeshPolygon* AddFace(Mesh* mesh, std::vector<MeshVertex*> vertices)
    {
        return MeshNewPolygon(mesh, Face(), static_cast<int>(vertices.size()), vertices.data(), 0);
    }

    // A strip of n quads over 2 (n + 1) vertices (call it inside
    // ASSERT_NO_FATAL_FAILURE: it stops where an element was not made).
    static void QuadStrip(Mesh* mesh, int n)
    {
        std::vector<MeshVertex*> v;
        for (int i = 0; i <= n; ++i) {
            ASSERT_MADE(v.emplace_back(Vertex(mesh, i, 0)));
            ASSERT_MADE(v.emplace_back(Vertex(mesh, i, 1)));
        }
        for (int i = 0; i < n; ++i)
            ASSERT_MADE(AddFace(mesh, {v[2 * i], v[2 * i + 2], v[2 * i + 3], v[2 * i + 1]}));
    }
};

// The same, with one new mesh for the test.
class OneMeshTest : public MeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MeshTest::SetUp());
        mesh = MeshCreate();
        ASSERT_NE(mesh, nullptr);
    }
    void TearDown() override
    {
        MeshDestroy(mesh);
        MeshTest::TearDown();
    }
    Mesh* mesh = nullptr;
};

// Records the events of a mesh's port and of the global ports it is
// attached to, in delivery order. Notifications of metadata updates
// (MESH_NOTIFY_DELTA) are left out unless asked for.
class EventLog
{
public:
    struct Event
    {
        std::string port;
        uint32_t code;
        void* data;       // the mesh; for "vmaps" the map
        std::string name; // "vmaps": the public name ("" for none)
    };

    explicit EventLog(bool withDelta = false)
        : m_withDelta(withDelta)
    {}
    ~EventLog()
    {
        for (const std::string& name : m_global)
            GlobalPortDetach(name.c_str(), this);
        if (m_mesh)
            PortDetach(MeshEventPort(m_mesh), this);
    }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void AttachMesh(Mesh* mesh)
    {
        m_mesh = mesh;
        PortAttach(MeshEventPort(mesh), this, &EventLog::OnMesh);
    }
    void AttachGlobal(const char* name)
    {
        m_global.push_back(name);
        GlobalPortAttach(name, this,
                         name == std::string("meshes") ? &EventLog::OnMeshes : &EventLog::OnVMaps);
    }
    // Stops listening to the mesh's port (before the mesh is destroyed).
    void DetachMesh()
    {
        if (m_mesh)
            PortDetach(MeshEventPort(m_mesh), this);
        m_mesh = nullptr;
    }

    std::vector<Event> events;
    std::vector<uint32_t> Codes(const std::string& port) const
    {
        std::vector<uint32_t> codes;
        for (const Event& e : events)
            if (e.port == port)
                codes.push_back(e.code);
        return codes;
    }

private:
    void Record(const char* port, uint32_t code, void* data)
    {
        if (code == MESH_NOTIFY_DELTA && !m_withDelta && std::string(port) != "vmaps")
            return;
        events.push_back({port, code, data, ""});
    }
    static void OnMesh(void* user, void*, uint32_t code, void* data)
    {
        static_cast<EventLog*>(user)->Record("mesh", code, data);
    }
    static void OnMeshes(void* user, void*, uint32_t code, void* data)
    {
        static_cast<EventLog*>(user)->Record("meshes", code, data);
    }
    static void OnVMaps(void* user, void*, uint32_t code, void* data)
    {
        const auto* e = static_cast<const VMapEvent*>(data);
        auto* log = static_cast<EventLog*>(user);
        log->events.push_back({"vmaps", code, e->map, e->name ? e->name : ""});
    }

    bool m_withDelta;
    Mesh* m_mesh = nullptr;
    std::vector<std::string> m_global;
};
