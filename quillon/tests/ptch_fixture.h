// ptch_fixture.h -- what the subdivision type tests share: a mesh with the
// geometry library started, cages of subdivision polygons and the surface
// records of the mesh.
#pragma once

#include <array>
#include <vector>

#include <quillon/ptch.h>

#include "../src/ptch_internal.h"
#include "pvmath_fixture.h"

class SubdTest : public PVMathTest
{
protected:
    static PolyType* Subd() { return PolyTypeCodeLookup(POLY_SUBDIV); }

    MeshPolygon* Cage(std::vector<MeshVertex*> v)
    {
        return MeshNewPolygon(mesh, Subd(), static_cast<int>(v.size()), v.data(), 0);
    }
    void Changed() { MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS); }

    // A unit cube of six outward-facing subdivision quads.
    std::vector<MeshVertex*> Cube()
    {
        std::vector<MeshVertex*> v;
        for (int i = 0; i < 8; ++i)
            v.push_back(Vertex(mesh, i & 1, (i >> 1) & 1, (i >> 2) & 1));
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (auto& f : faces)
            Cage({v[f[0]], v[f[1]], v[f[2]], v[f[3]]});
        Changed();
        return v;
    }

    // side x side subdivision quads in the xy plane, row by row; vertex
    // `lifted` (when given) sits at z 1.
    std::vector<MeshVertex*> Grid(int side, std::vector<MeshPolygon*>* quads = nullptr, int lifted = -1)
    {
        const int row = side + 1;
        std::vector<MeshVertex*> v;
        for (int i = 0; i < row * row; ++i)
            v.push_back(Vertex(mesh, i % row, i / row, i == lifted ? 1.0 : 0.0));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int c = row * y + x;
                MeshPolygon* p = Cage({v[c], v[c + 1], v[c + row + 1], v[c + row]});
                if (quads)
                    quads->push_back(p);
            }
        Changed();
        return v;
    }

    void SetWeight(MeshVertex* a, MeshVertex* b, float w)
    {
        VMapESet(VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 1), a, b, &w);
        MeshChangeEvent(mesh, MESH_CHANGE_MAPS | MESH_CHANGE_VIRTUAL);
    }

    SUBDLayer* Layer() { return SUBDBaseLayer(mesh); }
    SUBDVertex* Rec(MeshVertex* v) { return SUBDVertexOf(Layer(), v); }
    std::array<float, 3> Pos(MeshVertex* v)
    {
        float p[3];
        MeshVertexPosF(mesh, v, p);
        return {p[0], p[1], p[2]};
    }
};

#define EXPECT_VEC3(a, x, y, z)                                                                              \
    do {                                                                                                     \
        EXPECT_NEAR((a)[0], (x), 1e-5);                                                                      \
        EXPECT_NEAR((a)[1], (y), 1e-5);                                                                      \
        EXPECT_NEAR((a)[2], (z), 1e-5);                                                                      \
    } while (0)
