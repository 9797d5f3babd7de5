// psub_table.cpp -- displacement tables: one polygon's displacements laid
// out on a square grid per polygon corner, to be pasted onto another
// polygon of as many vertices. Values are object-space offsets of the nodes
// from their base positions and are pasted as object deltas, so pasting
// needs object mode.
//
// Row i covers the level-1 quad of corner i: its corner 0 (the polygon
// vertex) at (0, 0), corner 1 at (side - 1, 0), the polygon centre at
// (side - 1, side - 1). Child k of a quad in orientation o starts at the
// parent's corner k with orientation (o + k) mod 4, so every child lies
// inside its parent.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include "mesh_internal.h"
#include "psub_internal.h"

namespace {

// The offset of corner k of a quad in orientation o, in units of its size.
const int kOffset[4][4][2] = {
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
    {{0, 0}, {0, 1}, {-1, 1}, {-1, 0}},
    {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}},
    {{0, 0}, {0, -1}, {1, -1}, {1, 0}},
};

size_t Points(const PSUBDispTable* t)
{
    return static_cast<size_t>(t->side) * static_cast<size_t>(t->side);
}

void RowFree(const PSUBDispTable* t, PSUBDispRow* row)
{
    const size_t n = Points(t);
    if (row->disp)
        FreeHeap(row->disp, 3 * sizeof(float) * n);
    if (row->base)
        FreeHeap(row->base, 3 * sizeof(float) * n);
    if (row->nodes)
        FreeHeap(row->nodes, sizeof(PSNode*) * n);
    row->disp = row->base = nullptr;
    row->nodes = nullptr;
}

void TableFreeArm(void* table)
{
    PSUBDispTableDestroy(static_cast<PSUBDispTable*>(table));
}

struct Walk
{
    PSNet* net;
    const PSUBDispTable* table;
    const PSUBDispRow* row;
    bool paste;
};

void WalkQuad(const Walk& w, int x, int y, PSQuad* quad, int o)
{
    const int L = w.table->level;
    const int ql = PSQuadLevelOf(quad);
    const int s = ql <= L ? 1 << (L - ql) : 0;
    if (quad->children && ql < L) {
        for (int k = 0; k < 4; ++k)
            WalkQuad(w, x + kOffset[o][k][0] * s, y + kOffset[o][k][1] * s, &quad->children[k], (o + k) & 3);
        return;
    }
    PSUBMeta* meta = w.net->meta;
    const int side = w.table->side;
    for (int k = 0; k < 4; ++k) {
        const int px = x + kOffset[o][k][0] * s;
        const int py = y + kOffset[o][k][1] * s;
        if (px < 0 || py < 0 || px >= side || py >= side)
            continue;
        const size_t e = static_cast<size_t>(px) + static_cast<size_t>(py) * static_cast<size_t>(side);
        PSNode* node = quad->corner[k];
        if (!w.paste) {
            const float* B = meta->basePos && static_cast<int32_t>(node->index) < meta->basePosCount
                ? meta->basePos + 3 * node->index
                : node->pos;
            if (w.row->nodes)
                w.row->nodes[e] = node;
            if (w.row->base)
                memcpy(w.row->base + 3 * e, B, 3 * sizeof(float));
            if (w.row->disp)
                for (int a = 0; a < 3; ++a)
                    w.row->disp[3 * e + a] = node->pos[a] - B[a];
            continue;
        }
        const float* v = w.row->disp + 3 * e;
        PSDispLong* d = PSDispLongRecord(node, 0);
        if (!d) {
            if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f)
                continue;
            d = PSDispLongRecord(node, 1);
        }
        memcpy(d->delta, v, 3 * sizeof(float));
    }
}

} // namespace

extern "C" PSUBDispTable* PSUBDispTableCreate(Mesh* mesh, MeshPolygon* polygon, uint32_t what)
{
    if (!polygon || polygon->vertexCount < 3 || polygon->vertexCount > 255 || !(what & 7))
        return nullptr;
    PSNet* net = PSUBFindNet(mesh, polygon, nullptr);
    if (!net || !PSUBMultiRes(net->meta))
        return nullptr;
    PSPoly* poly = PSUBPolyOf(net, polygon);
    return CkptInner<PSUBDispTable*>(nullptr, [&] {
        auto* t = static_cast<PSUBDispTable*>(StdAlloc(sizeof(PSUBDispTable)));
        CkptArm1(0, TableFreeArm, t);
        const int n = polygon->vertexCount;
        t->level = net->meta->level;
        t->side = (1 << (t->level - 1)) + 1;
        t->rows = static_cast<PSUBDispRow*>(StdAlloc(sizeof(PSUBDispRow) * static_cast<size_t>(n)));
        t->count = n;
        const size_t points = Points(t);
        for (int i = 0; i < n; ++i) {
            PSUBDispRow* row = &t->rows[i];
            row->vertex = polygon->vertexList[i];
            if (what & PSUB_TABLE_DISP)
                row->disp = static_cast<float*>(StdAlloc(3 * sizeof(float) * points));
            if (what & PSUB_TABLE_BASE)
                row->base = static_cast<float*>(StdAlloc(3 * sizeof(float) * points));
            if (what & PSUB_TABLE_NODES)
                row->nodes = static_cast<PSNode**>(StdAlloc(sizeof(PSNode*) * points));
            if (poly)
                WalkQuad(Walk{net, t, row, false}, 0, 0, &poly->quads[i], 0);
        }
        return t;
    });
}

extern "C" void PSUBDispTablePaste(Mesh* mesh, MeshPolygon* polygon, const PSUBDispTable* table)
{
    if (!polygon || polygon->vertexCount < 3 || polygon->vertexCount > 255 || !table
        || table->count != polygon->vertexCount)
        return;
    PSNet* net = PSUBFindNet(mesh, polygon, nullptr);
    PSPoly* poly = net ? PSUBPolyOf(net, polygon) : nullptr;
    if (!poly || !PSUBMultiRes(net->meta) || !PSUBEditActive(net->meta))
        return;
    CkptInnerVoid([&] {
        for (int i = 0; i < table->count; ++i)
            if (table->rows[i].disp)
                WalkQuad(Walk{net, table, &table->rows[i], true}, 0, 0, &poly->quads[i], 0);
    });
}

extern "C" void PSUBDispTableDestroy(PSUBDispTable* table)
{
    if (!table)
        return;
    if (table->rows) {
        for (int i = 0; i < table->count; ++i)
            RowFree(table, &table->rows[i]);
        FreeHeap(table->rows, sizeof(PSUBDispRow) * static_cast<size_t>(table->count));
    }
    FreeHeap(table, sizeof(PSUBDispTable));
}
