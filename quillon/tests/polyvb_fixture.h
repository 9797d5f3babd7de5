// polyvb_fixture.h -- what the tests of polygon types' vertex buffers
// share: requests, a build that counts, allocates and writes every polygon
// of a mesh and checks both rounds agree, and the written data read back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include <quillon/mesh.h>
#include <quillon/polyvbuf.h>

// Mixed into a fixture that has a mesh.
class PolyVBHelpers
{
protected:
    // The data a request's buffer holds, all its components.
    template <class T>
    static std::vector<T> Data(const PolyVBDesc& d)
    {
        int components = 0, count = 0;
        auto* data = static_cast<T*>(AVBGetSystemData(d.buffer, nullptr, &components, &count, nullptr));
        return std::vector<T>(data, data + static_cast<size_t>(components) * static_cast<size_t>(count));
    }
    static PolyVBDesc Desc(int pass, int kind, int width = 0, VMap* map = nullptr)
    {
        PolyVBDesc d = {};
        d.pass = pass;
        d.kind = kind;
        d.width = width;
        d.map = map;
        return d;
    }
    // Counts, allocates and writes every polygon of the mesh; the counts of
    // the two rounds must agree. prepare (when given) sees the buffer
    // before the counting.
    static void CountAndWrite(Mesh* mesh, PolyVBDesc* d, int count,
                              const std::function<void(PolyVBuf*)>& prepare = {})
    {
        PolyVBuf* buffer = PolyVBufCreate(mesh, d, count);
        ASSERT_NE(buffer, nullptr);
        if (prepare)
            prepare(buffer);
        const int polygons = MeshNumPols(mesh);
        PolyVBufResetCount(buffer);
        for (int i = 0; i < polygons; ++i)
            PolyVBufCountPoly(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), buffer);
        std::vector<std::array<int, 2>> counted;
        for (int i = 0; i < count; ++i)
            counted.push_back({d[i].vertexCount, d[i].elementCount});
        ASSERT_EQ(PolyVBufAllocate(buffer, 0), 1);
        PolyVBufResetCount(buffer);
        for (int i = 0; i < count; ++i)
            if (d[i].buffer)
                AVBUpdateBegin(d[i].buffer, 0);
        for (int i = 0; i < polygons; ++i)
            PolyVBufGenPoly(MeshPolByIndex(mesh, static_cast<uint32_t>(i)), buffer);
        for (int i = 0; i < count; ++i) {
            if (d[i].buffer)
                AVBUpdateEnd(d[i].buffer);
            EXPECT_EQ(d[i].vertexCount, counted[static_cast<size_t>(i)][0]) << "request " << i;
            EXPECT_EQ(d[i].elementCount, counted[static_cast<size_t>(i)][1]) << "request " << i;
        }
        PolyVBufDestroy(buffer);
    }
    static void Free(PolyVBDesc* d, int count)
    {
        for (int i = 0; i < count; ++i)
            if (d[i].buffer)
                AVBDestroy(d[i].buffer);
    }
};
