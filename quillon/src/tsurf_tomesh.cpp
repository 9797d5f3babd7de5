// tsurf_tomesh.cpp -- a triangle group into mesh geometry: one 'FACE'
// polygon per triangle, corners welded by position through one octree over
// the whole group (a position-like map whose values differ splits a
// corner), the surfaces' vectors as public vertex maps and their tags as
// polygon tags.
#include <sollum/ckpt.h>
#include <sollum/mathvec.h>
#include <sollum/octree.h>

#include <quillon/mesh.h>
#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>

#include "tsurf_internal.h"

namespace {

struct ToMesh
{
    Octree* points;
    OrdArray maps; // entry j - 1: the map of surface vector j
};

void FreeToMesh(void* data)
{
    auto* t = static_cast<ToMesh*>(data);
    if (t->points)
        OctreeDestroy(t->points);
    OrdFree(&t->maps);
}

const float* Values(TriSurf* s, int32_t vector, int32_t vertex)
{
    const TriVector* v = TriSurfVec(s, vector);
    return TriSurfFloats(v->data) + static_cast<ptrdiff_t>(v->dimension) * vertex;
}

// The mesh vertex for corner vertex v: the one welded at its position,
// unless a position-like map already holds a different value for it.
MeshVertex* Corner(ToMesh* t, Mesh* mesh, TriSurf* s, int32_t v)
{
    const float* p = Values(s, 0, v);
    auto* found = static_cast<MeshVertex*>(OctreeFind(t->points, p));
    for (int32_t j = 1; found && j < TriSurfNumVectors(s); ++j) {
        auto* map = static_cast<VMap*>(t->maps.items[j - 1]);
        const TriVector* vec = TriSurfVec(s, j);
        if (!map || !(VMapTypeFlags(vec->type) & 1u))
            continue;
        const float* held = VMapGet(map, found);
        if (held && !FVecEqual(held, Values(s, j, v), vec->dimension))
            found = nullptr;
    }
    MeshVertex* chosen = found;
    if (!chosen) {
        const double position[3] = {p[0], p[1], p[2]};
        chosen = MeshNewVertex(mesh, position);
        if (!chosen)
            CkptRecover(ZTe_OUTOFMEMORY);
    }
    OctreeAddPoint(t->points, p, chosen);
    return chosen;
}

void Convert(ToMesh* t, TriGroup* group, Mesh* mesh)
{
    PolyType* face = PolyTypeCodeLookup(POLY_FACE);
    t->points = OctreeCreate(4, nullptr);
    for (int32_t i = 0; i < TriGroupCount(group); ++i) {
        TriSurf* s = TriGroupByIndex(group, i);
        t->maps.count = 0;
        const int32_t vectors = TriSurfNumVectors(s);
        OrdSetMax(&t->maps, static_cast<uint32_t>(vectors));
        for (int32_t j = 1; j < vectors; ++j)
            OrdAppend(&t->maps, VMapFindPublic(mesh, TriSurfVecType(s, j), TriSurfVecName(s, j), 1));
        const int32_t* tris = TriSurfInts(s->triangles);
        for (int32_t k = 0; k < s->numTris; ++k) {
            const int32_t* tri = tris + 3 * k;
            if (!TriSurfTriangleValid(s, tri))
                continue;
            MeshVertex* corners[3];
            for (int c = 0; c < 3; ++c)
                corners[c] = Corner(t, mesh, s, tri[c]);
            MeshPolygon* polygon = MeshNewPolygon(mesh, face, 3, corners, 0);
            if (!polygon)
                CkptRecover(ZTe_OUTOFMEMORY);
            for (ListNode* n = s->tags.head; n->succ; n = n->succ)
                PTagSet(polygon, reinterpret_cast<TriTag*>(n)->type, reinterpret_cast<TriTag*>(n)->value);
            for (int c = 0; c < 3; ++c)
                for (int32_t j = 1; j < vectors; ++j)
                    if (auto* map = static_cast<VMap*>(t->maps.items[j - 1]))
                        VMapAssign(map, corners[c], polygon, Values(s, j, tri[c]));
        }
    }
    MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
}

} // namespace

extern "C" int TriGroupToMesh(TriGroup* group, Mesh* mesh)
{
    ToMesh t = {};
    return CkptFrame(
        [&] {
            CkptArm1(1, FreeToMesh, &t);
            Convert(&t, group, mesh);
            return 1;
        },
        [] { return 0; });
}
