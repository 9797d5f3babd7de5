// ptch_query.cpp -- questions about the limit surface of subdivision
// polygons (limit points, corner UVs and normals, edge curves), UV layers
// made on demand, and the SUBD mesh interface of mesh objects.
#include <string.h>

#include <ztsubd.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/mt.h>
#include <sollum/xcom.h>

#include <quillon/pvmathpoly.h>

#include "mesh_internal.h"
#include "ptch_internal.h"

namespace {

SUBDLayer* LayerOf(Mesh* mesh, VMap* map)
{
    SUBDMeta* meta = SUBDMetaOf(mesh);
    SUBDLayer* layer = SUBDFindLayer(meta, map);
    return layer && layer->valid ? layer : nullptr;
}

// Seven points of two cubic halves from a quadratic (a, qa, m) and (m, qb, b).
void EdgeBezier(const float* a, const float* qa, const float* m, const float* qb, const float* b, float* out)
{
    for (int k = 0; k < 3; ++k) {
        out[k] = a[k];
        out[3 + k] = a[k] + (qa[k] - a[k]) * 2.0f / 3.0f;
        out[6 + k] = m[k] + (qa[k] - m[k]) * 2.0f / 3.0f;
        out[9 + k] = m[k];
        out[12 + k] = m[k] - (qa[k] - m[k]) * 2.0f / 3.0f;
        out[15 + k] = b[k] + (qb[k] - b[k]) * 2.0f / 3.0f;
        out[18 + k] = b[k];
    }
}

int EdgeBezierIn(SUBDLayer* layer, MeshPolygon* polygon, int edge, float* out, bool ownRecords)
{
    SUBDPoly* rec = layer ? SUBDPolyOf(layer, polygon) : nullptr;
    if (!rec || edge < 0 || edge >= rec->count)
        return 0;
    const SUBDEdge* e = rec->corners[edge].edge;
    const SUBDVertex* ra = rec->corners[edge].record;
    const SUBDVertex* rb = rec->corners[(edge + 1) % rec->count].record;
    const float* a = ownRecords ? ra->limit : SUBDVertexOf(layer, ra->vertex)->limit;
    const float* b = ownRecords ? rb->limit : SUBDVertexOf(layer, rb->vertex)->limit;
    const bool forward = e->start == ra;
    EdgeBezier(a, forward ? e->startControl : e->endControl, e->midpoint,
               forward ? e->endControl : e->startControl, b, out);
    return 1;
}

// --- The SUBD mesh interface ---------------------------------------------------------------

Mesh* MeshOfObject(void* self)
{
    auto* packet = static_cast<MeshObjectPacket*>(XObjectPtr(self));
    return packet ? packet->mesh : nullptr;
}

ZTresult VertexCorner(void* self, void* vertex, float* out)
{
    return CkptBoundary([&]() -> ZTresult {
        return SUBDGetCorner(MeshOfObject(self), static_cast<MeshVertex*>(vertex), out) ? ZTe_OK
                                                                                        : ZTe_NOTFOUND;
    });
}

ZTresult CornerPatch(void* self, void* object, int32_t corner, float* out)
{
    auto* polygon = static_cast<MeshPolygon*>(object);
    if (!polygon || corner < 0 || corner >= polygon->vertexCount)
        return ZTe_OUTOFBOUNDS;
    return CkptBoundary([&]() -> ZTresult {
        Mesh* mesh = MeshOfObject(self);
        if (!polygon->type || polygon->type->code != POLY_SUBDIV || polygon->vertexCount > 255)
            return ZTe_NOTFOUND;
        SUBDLayer* layer = LayerOf(mesh, nullptr);
        if (!layer || !SUBDPolyOf(layer, polygon))
            return ZTe_NOTFOUND;
        SUBDPatch patch;
        SUBDPatchSetup(layer, polygon, &patch, corner, 0, layer->owner->tableLevel);
        const int order[9][2] = {{2, 2}, {1, 2}, {0, 2}, {2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}};
        for (int i = 0; i < 9; ++i)
            memcpy(out + 3 * i, patch.net[order[i][0]][order[i][1]], sizeof(float) * 3);
        return ZTe_OK;
    });
}

IZtSubdMeshTable s_table = {{}, {}, {}, VertexCorner, CornerPatch};

// --- The geometry library's hooks ----------------------------------------------------------

int HookLinearUV(Mesh* mesh)
{
    return SUBDGetLinearUV(mesh);
}

int HookUVEdgeBezier(MeshPolygon* polygon, VMap* map, int edge, float* points)
{
    float out[21];
    if (!polygon || !SUBDGetUVEdgeBezier(polygon->head.mesh, map, polygon, edge, out))
        return 0;
    for (int k = 0; k < 7; ++k) {
        points[2 * k] = out[3 * k];
        points[2 * k + 1] = out[3 * k + 1];
    }
    return 1;
}

int HookUVBox(MeshPolygon* polygon, VMap* map, float* box)
{
    float b[6];
    if (!polygon || !PSUBGetUVBBox(polygon->head.mesh, map, polygon, b))
        return 0;
    box[0] = b[0];
    box[1] = b[1];
    box[2] = b[3];
    box[3] = b[4];
    return 1;
}

int HookLimitPosition(uint32_t code, Mesh* mesh, MeshVertex* vertex, float* out)
{
    if (code == POLY_SUBDIV)
        return SUBDGetCorner(mesh, vertex, out);
    if (code == POLY_PATCH)
        return PTCHGetCorner(mesh, vertex, out);
    if (code == POLY_PSUBDIV)
        return PSUBGetCorner(mesh, vertex, out);
    return 0;
}

int HookLimitNormal(uint32_t code, Mesh* mesh, MeshPolygon* polygon, int corner, float* out)
{
    if (code == POLY_PSUBDIV)
        return PSUBCornerNormal(mesh, polygon, corner, out);
    return code == POLY_SUBDIV ? SUBDCornerNormal(mesh, polygon, corner, out) : 0;
}

int HookLimitUV(uint32_t code, Mesh* mesh, VMap* map, MeshPolygon* polygon, int corner, float* out)
{
    if (code == POLY_PSUBDIV)
        return PSUBGetUVCorner(mesh, map, polygon, corner, out);
    return code == POLY_SUBDIV ? SUBDGetUVCorner(mesh, map, polygon, corner, out) : 0;
}

const PolySubdivHooks kHooks = {HookLinearUV,       HookUVEdgeBezier,  HookUVBox,
                                HookLimitPosition,  HookLimitNormal,   HookLimitUV,
                                SUBDVBufSmoothEdge, SUBDGetEdgeBezier, nullptr};

} // namespace

int SUBDRegisterInterface(void)
{
    PolySetSubdivHooks(&kHooks);
    // The alias lives as long as the object model, like the interfaces.
    if (GUIDLookup("subdMesh"))
        return 1;
    return CkptFrame(
        [] {
            const ZtGUID* guid = GUIDSetAlias("subdMesh", ZT_GUID_SUBDMESH);
            if (!guid)
                return 0;
            XCOMAddInterface("mesh.ro", guid, &s_table);
            XCOMAddInterface("mesh.rw", guid, &s_table);
            return 1;
        },
        [] { return 0; });
}

SUBDLayer* SUBDUVLayer(Mesh* mesh, VMap* map)
{
    SUBDMeta* meta = SUBDMetaOf(mesh);
    if (!meta || !map)
        return nullptr;
    if (SUBDLayer* layer = SUBDFindLayer(meta, map))
        return layer;
    const bool worker = !DBonMainThread();
    if (worker)
        DBfail(PTCH_SOURCE, __LINE__, "ERROR:", "validating SUBD UVs in thread");
    // Built apart and linked in only when complete, under the semaphore, so
    // that other threads never meet a half-built layer.
    MTSemaphoreWait(meta->semaphore);
    SUBDLayer* layer = SUBDFindLayer(meta, map);
    if (!layer) {
        layer =
            CkptFrame([&] { return SUBDLayerCreate(meta, map, 0); }, []() -> SUBDLayer* { return nullptr; });
        if (layer) {
            SUBDLayerBuild(layer, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
            SUBDLayerLink(meta, layer);
        }
    }
    MTSemaphoreSignal(meta->semaphore);
    return layer;
}

extern "C" {

int SUBDGetCorner(Mesh* mesh, MeshVertex* vertex, float* out)
{
    SUBDLayer* layer = LayerOf(mesh, nullptr);
    SUBDVertex* r = layer ? SUBDVertexOf(layer, vertex) : nullptr;
    if (!r || SUBDUses(r) == 0)
        return 0;
    memcpy(out, r->limit, sizeof(float) * 3);
    return 1;
}

int SUBDGetUVCorner(Mesh* mesh, VMap* map, MeshPolygon* polygon, int corner, float* out)
{
    if (!polygon || corner < 0 || corner >= polygon->vertexCount)
        return 0;
    SUBDLayer* layer = LayerOf(mesh, map);
    SUBDPoly* rec = layer ? SUBDPolyOf(layer, polygon) : nullptr;
    if (!rec)
        return 0;
    memcpy(out, rec->corners[corner].record->limit, sizeof(float) * 3);
    return 1;
}

int SUBDCornerNormal(Mesh* mesh, MeshPolygon* polygon, int corner, float* out)
{
    SUBDLayer* layer = LayerOf(mesh, nullptr);
    if (!layer || !polygon || corner < 0 || corner >= polygon->vertexCount || !SUBDPolyOf(layer, polygon))
        return 0;
    SUBDPatch patch;
    float position[3];
    SUBDPatchSetup(layer, polygon, &patch, corner, 1, layer->owner->tableLevel);
    SUBDPatchEval(&patch, position, out, 1.0f, 1.0f);
    return 1;
}

int SUBDGetEdgeBezier(Mesh* mesh, MeshPolygon* polygon, int edge, float* out)
{
    return EdgeBezierIn(LayerOf(mesh, nullptr), polygon, edge, out, false);
}

int SUBDGetUVEdgeBezier(Mesh* mesh, VMap* map, MeshPolygon* polygon, int edge, float* out)
{
    return EdgeBezierIn(LayerOf(mesh, map), polygon, edge, out, true);
}

int SUBDGetTotal(Mesh* mesh)
{
    SUBDLayer* layer = LayerOf(mesh, nullptr);
    return layer ? layer->polygonCount : 0;
}

int SUBDSolveUVs(Mesh* mesh, VMap* map)
{
    SUBDLayer* layer = SUBDUVLayer(mesh, map);
    return layer && layer->valid ? 1 : 0;
}

} // extern "C"
