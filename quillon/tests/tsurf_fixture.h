// tsurf_fixture.h -- what the triangle-surface tests share: a fixture that
// runs each test with the module started, a group of its own and a kind-1
// (drawing layer) buffer definition in system memory, and helpers that fill
// surfaces through their plug-in interface; a second fixture adds undo
// recording and a scene for "triSurf" items and runs the C guest module.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

#include <ztscene.h>
#include <zttrisurf.h>

#include <sollum/guid.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>
#include <sollum/zone.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/evalmod.h>
#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/meshvmap.h>
#include <quillon/tsurf.h>

#include "assert_made.h"
#include "modules/tsurf_guest.h"

class TSurfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(TriSurfStartup(), 1);
        started = true;
        previousKind = AVBSetDefinition(TRISURF_AVB_DISPLAY, &AVBSystemKind);
        group = TriGroupCreate();
        ASSERT_MADE(group);
    }
    void TearDown() override
    {
        ReleaseHeld();
        TriGroupDestroy(group);
        if (started) {
            AVBSetDefinition(TRISURF_AVB_DISPLAY, previousKind);
            TriSurfShutdown();
        }
    }

    // A new surface of the group and its interface (held until the end).
    IZtTriangleSurface* NewSurface(TriSurf** made = nullptr)
    {
        TriSurf* s = TriGroupAddSurf(group);
        if (made)
            *made = s;
        return s ? Hold(static_cast<IZtTriangleSurface*>(TriSurfToExport(s))) : nullptr;
    }

    template <class T>
    T* Hold(T* object)
    {
        held.push_back(object);
        return object;
    }

    // Releases the objects held so far.
    void ReleaseHeld()
    {
        for (void* object : held)
            if (object)
                XObjectRelease(object);
        held.clear();
    }

    // Sizes the surface and writes the positions and triangles.
    static ::testing::AssertionResult Fill(IZtTriangleSurface* s, const std::vector<float>& positions,
                                           const std::vector<int32_t>& triangles)
    {
        const auto vertices = static_cast<int32_t>(positions.size() / 3);
        const auto count = static_cast<int32_t>(triangles.size() / 3);
        if (ZTresult r = s->table->SetSize(s, vertices, count))
            return ::testing::AssertionFailure() << "SetSize answered " << std::hex << r;
        for (int32_t i = 0; i < vertices; ++i) {
            float* p = s->table->VectorAccess(s, 0, i);
            if (!p)
                return ::testing::AssertionFailure() << "no vertex " << i;
            for (int k = 0; k < 3; ++k)
                p[k] = positions[static_cast<size_t>(3 * i + k)];
        }
        for (int32_t t = 0; t < count; ++t) {
            int32_t* tri = s->table->TriangleAccess(s, t);
            if (!tri)
                return ::testing::AssertionFailure() << "no triangle " << t;
            for (int k = 0; k < 3; ++k)
                tri[k] = triangles[static_cast<size_t>(3 * t + k)];
        }
        return ::testing::AssertionSuccess();
    }

    // Adds a vector and writes dimension floats per vertex.
    static int32_t AddValues(IZtTriangleSurface* s, uint32_t type, const char* name,
                             const std::vector<float>& values)
    {
        int32_t index = -1;
        if (s->table->AddVector(s, type, name, &index) != ZTe_OK)
            return -1;
        int32_t dimension = 0;
        s->table->VectorInfo(s, index, nullptr, nullptr, &dimension);
        for (size_t i = 0; dimension > 0 && i < values.size() / static_cast<size_t>(dimension); ++i) {
            float* v = s->table->VectorAccess(s, index, static_cast<int32_t>(i));
            if (!v)
                return -1;
            for (int32_t k = 0; k < dimension; ++k)
                v[k] = values[i * static_cast<size_t>(dimension) + static_cast<size_t>(k)];
        }
        return index;
    }

    bool started = false;
    const AVBKind* previousKind = nullptr;
    TriGroup* group = nullptr;
    std::vector<void*> held;
};

// TSurfTest with undo recording and one scene whose "setup" action holds
// the "triSurf" items.
class TSurfSceneTest : public TSurfTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TSurfTest::SetUp());
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
        scene = CinemaCreate(ILOC_TYPE_SCENE);
        ASSERT_MADE(scene);
        setup = CineActionGetDefault(scene, 0);
        ASSERT_MADE(setup);
    }
    void TearDown() override
    {
        // The held objects go before the scene they read.
        ReleaseHeld();
        UndoSysClear();
        CinemaCleanup();
        TSurfTest::TearDown();
    }

    // A new item of the type, made as one undo step.
    CineItem* Make(int32_t type)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        CineItem* item = CineItemCreate(scene, type);
        UndoBlockEnd();
        return item;
    }

    // Runs the C guest module over a "triSurf" item and its group in
    // "setup" (the objects it is given are held); call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void RunGuest(CineItem* item, TriGroup* g, GuestTriSurfRun* r)
    {
        void* module = dlopen(TSURF_GUEST, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto run = reinterpret_cast<GuestTriSurfFn>(dlsym(module, GUEST_TRISURF_ENTRY));
        ASSERT_NE(run, nullptr);
        r->group = Hold(TriGroupToExport(g));
        r->surfaceItem = Hold(XObjectQuery(CineItemAsXObject(item), GUIDLookup("surfaceItem")));
        r->reader = Hold(CineActionToExport(setup, 0.0));
        r->prep = Hold(CineEvalGeneratePrepObjectAction(setup, 0.0));
        ASSERT_TRUE(r->group && r->surfaceItem && r->reader && r->prep);
        ASSERT_EQ(run(r), 1);
    }

    Cinema* scene = nullptr;
    CineAction* setup = nullptr;
};
