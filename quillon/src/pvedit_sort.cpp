// pvedit_sort.cpp -- vertices in order along a line: the shared sort axis
// and the vertex comparison (largest coordinate first), the one-shot sort of
// a vertex array along its largest extent, and incremental sorted vertex
// lists along one plane axis of an axis test.
#include <cmath>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/geombox.h>

#include "pvedit_internal.h"

namespace {

int s_sortAxis = 0;

float CoordOf(MeshVertex* vertex, int axis)
{
    float p[3];
    MeshVertexPosF(vertex->head.mesh, vertex, p);
    return p[axis];
}

// The plane axis on which the two positions differ more (the second on
// ties) and whether second lies above first on it.
void ChooseAxis(SortVL* list, MeshVertex* first, MeshVertex* second)
{
    float a[3], b[3];
    MeshVertexPosF(first->head.mesh, first, a);
    MeshVertexPosF(second->head.mesh, second, b);
    const int p = list->axis->first, q = list->axis->second;
    const double dp = std::abs(static_cast<double>(b[p]) - a[p]);
    const double dq = std::abs(static_cast<double>(b[q]) - a[q]);
    list->sortAxis = dp > dq ? p : q;
    list->ascending = b[list->sortAxis] > a[list->sortAxis] ? 1 : 0;
}

} // namespace

void PVEditSetSortAxis(int axis)
{
    ZT_ASSERT_MAIN_THREAD();
    s_sortAxis = axis;
}

int PVEditCompareVertices(const void* a, const void* b)
{
    const float ca = CoordOf(static_cast<MeshVertex*>(const_cast<void*>(a)), s_sortAxis);
    const float cb = CoordOf(static_cast<MeshVertex*>(const_cast<void*>(b)), s_sortAxis);
    return ca < cb ? 1 : (ca > cb ? -1 : 0);
}

int PVEditMaxExtentAxis(MeshVertex** vertices, int count)
{
    BBox box;
    float p[3];
    MeshVertexPosF(vertices[0]->head.mesh, vertices[0], p);
    BBoxInitF(&box, p);
    for (int i = 1; i < count; ++i) {
        MeshVertexPosF(vertices[i]->head.mesh, vertices[i], p);
        BBoxExpandF(&box, p);
    }
    BBoxSetExtent(&box);
    return AxisMaxExtent(box.extent);
}

void SortVertexArray(MeshVertex** array, int count)
{
    if (count <= 0)
        return;
    PVEditSetSortAxis(PVEditMaxExtentAxis(array, count));
    OrdArray view{reinterpret_cast<void**>(array), static_cast<uint32_t>(count), static_cast<uint32_t>(count)};
    OrdSort(&view, PVEditCompareVertices);
}

void SortVLInit(SortVL* list, const AxisTest* axis, MeshVertex** array, int capacity, MeshVertex* first,
                MeshVertex* second)
{
    list->axis = axis;
    list->array = array;
    list->capacity = capacity;
    list->count = 0;
    list->ascending = 0;
    list->sortAxis = -1;
    if (first && second)
        ChooseAxis(list, first, second);
}

int SortVLAddVertex(SortVL* list, MeshVertex* vertex)
{
    if (list->count >= list->capacity) {
        DBfail(PVEDIT_SOURCE, __LINE__, "SortVLAddVertex:", "list overflow");
        CkptRecover(ZTe_MESH_LISTOVERFLOW);
        return -1;
    }
    ++list->count;
    if (list->count == 2 && list->sortAxis < 0)
        ChooseAxis(list, list->array[0], vertex);
    int at = list->count - 1;
    if (list->sortAxis >= 0) {
        const float c = CoordOf(vertex, list->sortAxis);
        while (at > 0 && (c < CoordOf(list->array[at - 1], list->sortAxis)) == (list->ascending != 0)) {
            list->array[at] = list->array[at - 1];
            --at;
        }
    }
    list->array[at] = vertex;
    return at;
}

int SortVLValid(SortVL* list)
{
    const bool usable = list->sortAxis >= 0 && list->sortAxis <= 2;
    if (list->count <= 1)
        return usable || list->sortAxis == -1 ? 1 : 0;
    if (!usable)
        return 0;
    DBprintf("%d: ", list->count);
    for (int i = 0; i < list->count; ++i)
        DBprintf("%f ", static_cast<double>(CoordOf(list->array[i], list->sortAxis)));
    DBprintf("\n");
    return 1;
}
