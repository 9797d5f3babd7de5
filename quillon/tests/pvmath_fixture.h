// pvmath_fixture.h -- what the polygon geometry tests share: a fixture with
// the math module started and one mesh, and polygons made from xy points.
#pragma once

#include <array>
#include <stdexcept>
#include <vector>

#include <sollum/hash.h>
#include <sollum/math.h>
#include <sollum/zone.h>

#include <quillon/pvmath.h>
#include <quillon/pvmathvb.h>

#include "mesh_fixture.h"

class PolyGeomTest : public OneMeshTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneMeshTest::SetUp());
        ASSERT_EQ(VMathStartup(), 1);
    }
    void TearDown() override
    {
        OneMeshTest::TearDown();
        VMathShutdown();
    }

    // A polygon of new vertices at the points (z 0 unless given), reported
    // to the mesh's metadata. A polygon that could not be made stops the
    // test (an exception): what follows reads it.
    MeshPolygon* Polygon(const std::vector<std::array<double, 2>>& points, PolyType* type = nullptr)
    {
        std::vector<std::array<double, 3>> p;
        for (auto [x, y] : points)
            p.push_back({x, y, 0.0});
        return Polygon3(p, type);
    }
    MeshPolygon* Polygon3(const std::vector<std::array<double, 3>>& points, PolyType* type = nullptr)
    {
        std::vector<MeshVertex*> v;
        for (auto [x, y, z] : points)
            v.push_back(Vertex(mesh, x, y, z));
        MeshPolygon* p = MeshNewPolygon(mesh, type ? type : Face(), static_cast<int>(v.size()), v.data(), 0);
        if (!p)
            throw std::runtime_error("the polygon was not made");
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        return p;
    }

    // side x side quads over (side + 1)^2 vertices, row by row in the xy
    // plane (2 side (side + 1) edges); quads (optional) receives the quads.
    static std::vector<MeshVertex*> QuadGrid(Mesh* on, int side, std::vector<MeshPolygon*>* quads = nullptr)
    {
        const int row = side + 1;
        std::vector<MeshVertex*> v;
        for (int i = 0; i < row * row; ++i)
            v.push_back(Vertex(on, i % row, i / row));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int c = row * y + x;
                MeshPolygon* p = AddFace(on, {v[c], v[c + 1], v[c + row + 1], v[c + row]});
                if (quads)
                    quads->push_back(p);
            }
        return v;
    }

    // Signed area in the xy plane.
    double Area(const std::vector<MeshVertex*>& v)
    {
        double sum = 0.0;
        for (size_t i = 0; i < v.size(); ++i) {
            double a[3], b[3];
            MeshVertexPos(mesh, v[i], a);
            MeshVertexPos(mesh, v[(i + 1) % v.size()], b);
            sum += a[0] * b[1] - b[0] * a[1];
        }
        return sum / 2.0;
    }
};

// The same with the geometry library started for the test (its last stop
// resets the display clients and buffer type).
class PVMathTest : public PolyGeomTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PolyGeomTest::SetUp());
        ASSERT_EQ(PVMathStartup(), 1);
    }
    void TearDown() override
    {
        PolyGeomTest::TearDown();
        PVMathShutdown();
    }
};

// Display buffers: registered clients (removed at the end) and a grid of
// faces whose bumps make the normals differ.
class DisplayTest : public PVMathTest
{
protected:
    void TearDown() override
    {
        for (MeshVBClient* c : clients)
            MeshVBClientRemove(c);
        PVMathTest::TearDown();
    }
    MeshVBClient* Client(int index, int normals)
    {
        clients.push_back(MeshVBClientRegister(nullptr, index, normals, 0));
        return clients.back();
    }

    static MeshOTBin* OnlyBin(MeshOT* ot)
    {
        HashCursor cursor;
        return static_cast<MeshOTBin*>(HashIterate(ot->tables[1], &cursor, nullptr));
    }
    // A grid of n x n unit quads, with z bumps so that normals differ.
    void Grid(int n)
    {
        std::vector<MeshVertex*> v;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                v.push_back(Vertex(mesh, i, j, 0.1 * ((i * 7 + j * 3) % 5)));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = j * (n + 1) + i;
                AddFace(mesh, {v[a], v[a + 1], v[a + n + 2], v[a + n + 1]});
            }
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
    }

    std::vector<MeshVBClient*> clients;
};

// A system buffer's values.
template <class T = float>
std::vector<T> BufferData(AVBuffer* buffer)
{
    int components = 0, count = 0;
    const auto* data = static_cast<const T*>(AVBGetSystemData(buffer, nullptr, &components, &count, nullptr));
    return data ? std::vector<T>(data, data + components * count) : std::vector<T>();
}
