// imesh_fixture.h -- what the mesh item tests share: a fixture that runs
// each test with the mesh item module started, undo recording and one
// scene, and helpers that make items and fill their stored meshes.
#pragma once

#include <gtest/gtest.h>

#include <assert_made.h>

#include <vector>

#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/iloc.h>
#include <quillon/imesh.h>
#include <quillon/item.h>
#include <quillon/mesh.h>
#include <quillon/poly.h>

class IMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(IMeshStartup(), 1);
        started = true;
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
        scene = CinemaCreate(ILOC_TYPE_SCENE);
        ASSERT_NE(scene, nullptr);
        setup = CineActionGetDefault(scene, 0);
        ASSERT_NE(setup, nullptr);
    }
    void TearDown() override
    {
        UndoSysClear();
        CinemaCleanup();
        if (started)
            IMeshShutdown();
    }

    // Runs the changes as one undo step.
    template <class Changes>
    static void Step(Changes&& changes)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        changes();
        UndoBlockEnd();
    }

    // A new item of the type, made as one undo step.
    CineItem* Make(int32_t type)
    {
        CineItem* item = nullptr;
        Step([&] { item = CineItemCreate(scene, type); });
        return item;
    }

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

    bool started = false;
    Cinema* scene = nullptr;
    CineAction* setup = nullptr;
};
