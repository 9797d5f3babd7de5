// pvedit_sort_test.cpp -- vertex arrays sorted along their largest extent,
// and sorted vertex lists: the axis chosen by the first two vertices,
// insertion, overflow and the validity check.
#include <gtest/gtest.h>

#include <capture.h>

#include <sollum/ckpt.h>

#include "pvedit_fixture.h"

namespace {

using SortTest = EditTest;

TEST_F(SortTest, AnArraySortsByDecreasingCoordinateOnItsLongestAxis)
{
    std::vector<MeshVertex*> v;
    for (double y : {2.0, -1.0, 5.0, 0.5, 3.0})
        ASSERT_MADE(v.emplace_back(Vertex(mesh, 0.1 * y, y, 0.2)));
    SortVertexArray(v.data(), static_cast<int>(v.size()));
    for (size_t i = 1; i < v.size(); ++i)
        EXPECT_GT(PosOf(v[i - 1])[1], PosOf(v[i])[1]);
    SortVertexArray(v.data(), 0);
}

TEST_F(SortTest, AListChoosesItsAxisWithTheSecondVertex)
{
    AxisTest axis;
    AxisTestSet(&axis, 2); // plane axes x and y
    MeshVertex* storage[3] = {};
    SortVL list;
    SortVLInit(&list, &axis, storage, 3, nullptr, nullptr);
    EXPECT_EQ(SortVLValid(&list), 1);
    MeshVertex* a = Vertex(mesh, 0, 0, 0);
    MeshVertex* b = Vertex(mesh, 0, 5, 1);
    MeshVertex* c = Vertex(mesh, 0, 2, 0);
    ASSERT_MADE(a && b && c ? a : nullptr);
    EXPECT_EQ(SortVLAddVertex(&list, a), 0);
    EXPECT_EQ(SortVLAddVertex(&list, b), 1);
    EXPECT_EQ(list.sortAxis, 1);
    EXPECT_EQ(list.ascending, 1);
    EXPECT_EQ(SortVLAddVertex(&list, c), 1);
    EXPECT_EQ(storage[0], a);
    EXPECT_EQ(storage[1], c);
    EXPECT_EQ(storage[2], b);
    DebugLevel level(2);
    DebugCapture capture;
    EXPECT_EQ(SortVLValid(&list), 1);
    EXPECT_EQ(capture.str(), "3: 0.000000 2.000000 5.000000 \n");

    // Given first and second (descending along y): an equal coordinate goes
    // before the vertices it equals.
    SortVLInit(&list, &axis, storage, 3, b, a);
    EXPECT_EQ(list.sortAxis, 1);
    EXPECT_EQ(list.ascending, 0);
    EXPECT_EQ(SortVLAddVertex(&list, a), 0);
    EXPECT_EQ(SortVLAddVertex(&list, b), 0);
    EXPECT_EQ(SortVLAddVertex(&list, c), 1);
}

TEST_F(SortTest, AFullListFailsWithAListOverflow)
{
    AxisTest axis;
    AxisTestSet(&axis, 2);
    MeshVertex* storage[2] = {};
    SortVL list;
    SortVLInit(&list, &axis, storage, 2, nullptr, nullptr);
    MeshVertex* v[3] = {Vertex(mesh, 0, 0), Vertex(mesh, 1, 0), Vertex(mesh, 2, 0)};
    for (MeshVertex* x : v)
        ASSERT_MADE(x);
    DebugLevel level(2);
    DebugCapture capture;
    const ZTresult code = CkptBoundary([&] {
        for (MeshVertex* x : v)
            SortVLAddVertex(&list, x);
        return ZTe_OK;
    });
    EXPECT_EQ(code, ZTe_MESH_LISTOVERFLOW);
    EXPECT_EQ(list.count, 2);
    EXPECT_NE(capture.str().find("quillon/pvedit"), std::string::npos);
}

} // namespace
