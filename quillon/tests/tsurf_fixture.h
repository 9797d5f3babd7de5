// tsurf_fixture.h -- what the triangle-surface tests share: a fixture that
// runs each test with the module started, a group of its own and a kind-1
// (drawing layer) buffer definition in system memory, and helpers that fill
// surfaces through their plug-in interface.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <ztscene.h>
#include <zttrisurf.h>

#include <sollum/xcom.h>
#include <sollum/zone.h>

#include <quillon/meshvmap.h>
#include <quillon/tsurf.h>

#include "assert_made.h"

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
        for (void* object : held)
            if (object)
                XObjectRelease(object);
        held.clear();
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
