// imesh_fixture.h -- what the mesh item tests share: the scene fixture of
// the locator tests with the mesh item module started, and helpers that
// fill stored meshes and make mesh items and instances.
#pragma once

#include <gtest/gtest.h>

#include <assert_made.h>

#include "iloc_fixture.h"

#include <vector>

#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/iloc.h>
#include <quillon/imesh.h>
#include <quillon/item.h>
#include <quillon/mesh.h>
#include <quillon/poly.h>

class IMeshTest : public SceneModuleTest<IMeshStartup, IMeshShutdown>
{
protected:
    // The writable stored mesh of a mesh item in "setup".
    Mesh* Stored(CineItem* item) { return static_cast<Mesh*>(CineActionWriteCustom(setup, item, IMESH_CHAN_MESH)); }

public:
    static MeshVertex* Vertex(Mesh* mesh, double x, double y = 0.0, double z = 0.0)
    {
        const double p[3] = {x, y, z};
        return MeshNewVertex(mesh, p);
    }

    static MeshPolygon* AddFace(Mesh* mesh, std::vector<MeshVertex*> vertices)
    {
        return MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_FACE), static_cast<int>(vertices.size()),
                              vertices.data(), 0);
    }

protected:
    // n vertices along x and, from 3 on, one face over them (call it inside
    // ASSERT_NO_FATAL_FAILURE).
    static void Fill(Mesh* mesh, int n)
    {
        std::vector<MeshVertex*> v;
        for (int i = 0; i < n; ++i)
            ASSERT_MADE(v.emplace_back(Vertex(mesh, i, i * i)));
        if (n >= 3) {
            ASSERT_MADE(AddFace(mesh, v));
        }
    }

    // A mesh item whose stored mesh holds n vertices.
    CineItem* MeshItem(int n)
    {
        CineItem* item = Make(IMESH_TYPE_MESH);
        Mesh* mesh = item ? Stored(item) : nullptr;
        if (!mesh)
            return nullptr;
        Fill(mesh, n);
        return ::testing::Test::HasFatalFailure() ? nullptr : item;
    }

    // An instance made from the item (a duplicate of it, one undo step).
    CineItem* Instance(CineItem* of)
    {
        CineItem* item = Make(IMESH_TYPE_INSTANCE);
        if (item)
            IInstSetSource(item, of);
        return item;
    }
};
