// pvedit_fixture.h -- what the edit engine tests share: a fixture with the
// edit module started, one mesh and a session editing it in place, and
// helpers for positions, UV values and polygons.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include <sollum/debug.h>

#include <quillon/meshinst.h>
#include <quillon/pvedit.h>
#include <quillon/pvmathgeom.h>

#include "pvmath_fixture.h"

using Pos3 = std::array<double, 3>;

// Raises the debug level while it lives (assertion lines print at level 1,
// some diagnostics at 2).
class DebugLevel
{
public:
    explicit DebugLevel(int level)
        : old_(DBlevel())
    {
        DBenable(level);
    }
    ~DebugLevel() { DBenable(old_); }
    DebugLevel(const DebugLevel&) = delete;
    DebugLevel& operator=(const DebugLevel&) = delete;

private:
    int old_;
};

class EditTest : public PVMathTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PVMathTest::SetUp());
        ASSERT_EQ(PVEditStartup(), 1);
        session = PolEditCreate();
        ASSERT_NE(session, nullptr);
        PolEditSetMesh(session, mesh, mesh);
        uv = VMapFindPublic(mesh, VMAP_TEXTURE, "uv", 1);
        ASSERT_NE(uv, nullptr);
    }
    void TearDown() override
    {
        PolEditDestroy(session);
        PVEditShutdown();
        PVMathTest::TearDown();
    }

    // (A vertex that was not made reads as NaN.)
    static Pos3 PosOf(MeshVertex* v)
    {
        Pos3 p{NAN, NAN, NAN};
        if (v)
            MeshVertexPos(v->head.mesh, v, p.data());
        return p;
    }
    static Pos3 P(double x, double y, double z = 0.0) { return {x, y, z}; }

    // A polygon over existing vertices, reported to the metadata.
    MeshPolygon* Face(std::vector<MeshVertex*> vertices)
    {
        MeshPolygon* p = AddFace(mesh, vertices);
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS | MESH_CHANGE_MAPS);
        return p;
    }
    // The mesh's UV map.
    VMap* UV() { return uv; }
    void SetUV(MeshVertex* v, float u, float w)
    {
        const float value[2] = {u, w};
        VMapSet(UV(), v, value);
    }
    static std::vector<float> Value(const float* v, int dim)
    {
        return v ? std::vector<float>(v, v + dim) : std::vector<float>();
    }
    // Report changes so that the metadata (interconnect, positions) is current.
    void Changed() { MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS | MESH_CHANGE_MAPS); }

    // The live polygons of the mesh.
    std::vector<MeshPolygon*> Polygons()
    {
        std::vector<MeshPolygon*> out;
        for (int i = 0; i < MeshNumPols(mesh); ++i)
            out.push_back(MeshPolByIndex(mesh, i));
        return out;
    }

    PolEdit* session = nullptr;
    VMap* uv = nullptr;
};
