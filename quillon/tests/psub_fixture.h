// psub_fixture.h -- what the multiresolution tests share: a mesh with the
// geometry library started, cages of psubdiv polygons, the levels set
// before the mesh's multiresolution data is made, and counts over the nets.
#pragma once

#include <array>
#include <map>
#include <vector>

#include <quillon/psub.h>
#include <quillon/ptch.h>

#include "../src/psub_internal.h"
#include "pvmath_fixture.h"

class PsubTest : public PVMathTest
{
protected:
    static PolyType* Psub() { return PolyTypeCodeLookup(POLY_PSUBDIV); }

    MeshPolygon* Cage(std::vector<MeshVertex*> v, PolyType* type = nullptr)
    {
        return MeshNewPolygon(mesh, type ? type : Psub(), static_cast<int>(v.size()), v.data(), 0);
    }
    void Changed() { MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS); }

    // The levels record before the multiresolution data exists (current
    // level -2: leave it).
    void Levels(int level, int multi, int current = -2, int rule = 1)
    {
        PolyTypeLevels* l = PolyTypeGetLevels(mesh);
        ASSERT_NE(l, nullptr);
        l->subdivLevel[0] = level;
        l->multiReso = multi;
        l->boundRule = rule;
        l->currentLevel = current == -2 ? level : current;
    }

    // A unit cube of six outward-facing quads.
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

    // side x side quads row by row on the plane z = tilt.x * x + tilt.y * y.
    std::vector<MeshVertex*> Grid(int side, std::vector<MeshPolygon*>* quads = nullptr, double tx = 0.0,
                                  double ty = 0.0)
    {
        const int row = side + 1;
        std::vector<MeshVertex*> v;
        for (int i = 0; i < row * row; ++i) {
            const double x = i % row, y = i / row;
            v.push_back(Vertex(mesh, x, y, tx * x + ty * y));
        }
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

    PSUBMeta* Meta() { return PSUBMetaOf(mesh); }
    PSNet* Net()
    {
        PSUBMeta* m = Meta();
        return m ? m->posNet : nullptr;
    }
    PSPoly* Poly(MeshPolygon* p) { return PSUBPolyOf(Net(), p); }
    PSNode* VertNode(MeshVertex* v)
    {
        PSVert* r = PSUBVertOf(Net(), v);
        return r ? r->node : nullptr;
    }

    // Quads per level over every polygon of a net.
    static void CountTree(PSQuad* q, std::map<int, int>& out)
    {
        out[PSQuadLevelOf(q)]++;
        if (q->children)
            for (int c = 0; c < 4; ++c)
                CountTree(&q->children[c], out);
    }
    std::map<int, int> QuadLevels(PSNet* net)
    {
        std::map<int, int> out;
        for (int i = 0; i < MeshNumPols(mesh); ++i)
            if (PSPoly* p = PSUBPolyOf(net, MeshPolByIndex(mesh, static_cast<uint32_t>(i))))
                for (int k = 0; k < p->n; ++k)
                    CountTree(&p->quads[k], out);
        return out;
    }
    std::map<int, int> NodeLevels(PSNet* net)
    {
        std::map<int, int> out;
        for (uint32_t i = 0; i < PSNodeCount(net); ++i)
            out[PSNodeLevelOf(PSNodeAt(net, i))]++;
        return out;
    }
};

#define EXPECT_VEC3(a, x, y, z)                                                                              \
    do {                                                                                                     \
        EXPECT_NEAR((a)[0], (x), 1e-5);                                                                      \
        EXPECT_NEAR((a)[1], (y), 1e-5);                                                                      \
        EXPECT_NEAR((a)[2], (z), 1e-5);                                                                      \
    } while (0)
