// pvmath_uvclient.cpp -- UV display clients: per UV map of a mesh, the map's
// values for the display vertices of every visible polygon in polygon
// order, with outline and triangle index buffers shared by all clients.
//
// Sections: helpers; building; refreshes and freeing; public functions.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include <quillon/pvmathvb.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint32_t kVisible = MESH_MARK_HIDE << 16;

void Destroy(AVBuffer*& buffer)
{
    PVMathDestroy(buffer);
}

MeshVBUVClient* ClientAt(MeshOT* ot, uint32_t i)
{
    return static_cast<MeshVBUVClient*>(ot->uvClients.items[i]);
}

MeshVBUVClient* Find(MeshOT* ot, VMap* map)
{
    for (uint32_t i = 0; i < ot->uvClients.count; ++i)
        if (ClientAt(ot, i)->map == map)
            return ClientAt(ot, i);
    return nullptr;
}

MeshVBUVClient* FindOrAdd(MeshOT* ot, VMap* map)
{
    if (MeshVBUVClient* c = Find(ot, map))
        return c;
    auto* c = static_cast<MeshVBUVClient*>(StdAlloc(sizeof(MeshVBUVClient)));
    *c = MeshVBUVClient{map, nullptr, nullptr, ot, nullptr};
    if (!OrdAppend(&ot->uvClients, c)) {
        FreeHeap(c, sizeof(MeshVBUVClient));
        CkptRecover(ZTe_OUTOFMEMORY);
        return nullptr;
    }
    return c;
}

void FreeClient(MeshVBUVClient* c)
{
    Destroy(c->uv);
    Destroy(c->colors);
    FreeHeap(c, sizeof(MeshVBUVClient));
}

void DestroyGenerator(void* generator)
{
    PolyVBufDestroy(static_cast<PolyVBuf*>(generator));
}

template <class Fn>
void ForVisible(Mesh* mesh, uint32_t extra, Fn&& fn)
{
    MeshForLivePolygons(mesh, kVisible | extra, nullptr, fn);
}

// --- Building ------------------------------------------------------------------------------------

void Build(MeshOT* ot, MeshVBUVClient* c)
{
    Mesh* mesh = ot->mesh;
    const bool indices = !ot->uvLines;
    const int type = MeshVBGetAVBType();
    Destroy(c->uv);
    PolyVBDesc desc[3] = {};
    desc[0].kind = POLYVB_MAP;
    desc[0].map = c->map;
    desc[1].kind = POLYVB_LINES;
    desc[2].kind = POLYVB_TRIANGLES;
    const int count = indices ? 3 : 1;
    CkptInnerVoid([&] {
        CkptArm1(
            0,
            [](void* d) {
                for (int i = 0; i < 3; ++i)
                    Destroy(static_cast<PolyVBDesc*>(d)[i].buffer);
            },
            desc);
        c->generator = PolyVBufCreate(mesh, desc, count);
        CkptArm1(1, DestroyGenerator, c->generator);
        PolyVBufResetCount(c->generator);
        ForVisible(mesh, 0, [&](MeshPolygon* p) {
            if (MeshOTEntry* e = PVMathVBEntry(ot, p))
                e->uvVertexStart = desc[0].vertexCount;
            PolyVBufCountPoly(p, c->generator);
        });
        PolyVBufAllocate(c->generator, indices ? 0 : type);
        PolyVBufResetCount(c->generator);
        for (int i = 0; i < count; ++i)
            AVBUpdateBegin(desc[i].buffer, 0);
        ForVisible(mesh, 0, [&](MeshPolygon* p) { PolyVBufGenPoly(p, c->generator); });
        for (int i = 0; i < count; ++i)
            AVBUpdateEnd(desc[i].buffer);
        if (indices && type == 1)
            for (int i = 0; i < 3; ++i)
                if (AVBuffer* converted = PVMathVBCopyBuffer(desc[i].buffer, 1)) {
                    AVBDestroy(desc[i].buffer);
                    desc[i].buffer = converted;
                }
        if (indices) {
            ot->uvLines = desc[1].buffer;
            ot->uvTriangles = desc[2].buffer;
        }
        c->uv = desc[0].buffer;
    });
    c->generator = nullptr;
}

void BuildColours(MeshOT* ot, MeshVBUVClient* c, VMap* colorMap)
{
    PolyVBDesc desc = {};
    desc.kind = POLYVB_MAP;
    desc.map = colorMap;
    CkptInnerVoid([&] {
        PolyVBuf* gen = PolyVBufCreate(ot->mesh, &desc, 1);
        CkptArm1(1, DestroyGenerator, gen);
        PolyVBufResetCount(gen);
        ForVisible(ot->mesh, 0, [&](MeshPolygon* p) { PolyVBufCountPoly(p, gen); });
        PolyVBufAllocate(gen, MeshVBGetAVBType());
        PolyVBufResetCount(gen);
        AVBUpdateBegin(desc.buffer, 0);
        ForVisible(ot->mesh, 0, [&](MeshPolygon* p) { PolyVBufGenPoly(p, gen); });
        AVBUpdateEnd(desc.buffer);
        c->colors = desc.buffer;
    });
}

} // namespace

// --- Refreshes and freeing -------------------------------------------------------------------------

void PVMathUVClientsRefresh(MeshOT* ot, Mesh* mesh, int marked)
{
    for (uint32_t i = 0; i < ot->uvClients.count; ++i) {
        MeshVBUVClient* c = ClientAt(ot, i);
        if (!c->uv)
            continue;
        PolyVBDesc desc = {};
        desc.kind = POLYVB_MAP;
        desc.map = c->map;
        desc.buffer = c->uv;
        ot->updateMode = marked ? 1 : 0;
        CkptInnerVoid([&] {
            c->generator = PolyVBufCreate(mesh, &desc, 1);
            CkptArm1(1, DestroyGenerator, c->generator);
            AVBUpdateBegin(c->uv, marked ? 1 : 0);
            if (marked) {
                ForVisible(mesh, MESH_MARK_DELTA, [&](MeshPolygon* p) {
                    if (MeshOTEntry* e = PVMathVBEntry(ot, p))
                        PVMathVBRegenerate(c->generator, &desc, 1, p, e->uvVertexStart);
                });
            } else {
                PolyVBufResetCount(c->generator);
                ForVisible(mesh, 0, [&](MeshPolygon* p) { PolyVBufGenPoly(p, c->generator); });
            }
            AVBUpdateEnd(c->uv);
        });
        c->generator = nullptr;
        ot->updateMode = 0;
    }
}

void PVMathUVClientsDrop(MeshOT* ot)
{
    for (uint32_t i = 0; i < ot->uvClients.count; ++i)
        Destroy(ClientAt(ot, i)->uv);
    Destroy(ot->uvLines);
    Destroy(ot->uvTriangles);
}

void PVMathUVClientsDestroy(MeshOT* ot)
{
    PVMathUVClientsDrop(ot);
    for (uint32_t i = 0; i < ot->uvClients.count; ++i)
        FreeClient(ClientAt(ot, i));
    OrdFree(&ot->uvClients);
}

extern "C" {

// --- Public functions ----------------------------------------------------------------------------

AVBuffer* MeshVBUVClientValidate(VMap* map, MeshOT* ot, AVBuffer** lines, AVBuffer** triangles)
{
    return MeshVBUVClientValidateColor(map, nullptr, ot, lines, triangles, nullptr);
}

AVBuffer* MeshVBUVClientValidateColor(VMap* map, VMap* colorMap, MeshOT* ot, AVBuffer** lines,
                                      AVBuffer** triangles, AVBuffer** colors)
{
    if (!ot)
        return nullptr;
    MeshVBUVClient* c = FindOrAdd(ot, map);
    if (!c)
        return nullptr;
    if (!c->uv || !ot->uvLines)
        Build(ot, c);
    if (colorMap && !c->colors)
        BuildColours(ot, c, colorMap);
    if (lines)
        *lines = ot->uvLines;
    if (triangles)
        *triangles = ot->uvTriangles;
    if (colors)
        *colors = c->colors;
    return ot->uvLines ? c->uv : nullptr;
}

AVBuffer* MeshVBUVClientGetPolyAVB(MeshOT* ot, int client, MeshPolygon* polygon, int* start)
{
    if (!ot || client < 0 || static_cast<uint32_t>(client) >= ot->uvClients.count)
        return nullptr;
    if (start)
        if (MeshOTEntry* e = PVMathVBEntry(ot, polygon))
            *start = e->uvVertexStart;
    return ClientAt(ot, static_cast<uint32_t>(client))->uv;
}

int MeshVBGetUVClientCount(MeshOT* ot)
{
    return ot ? static_cast<int>(ot->uvClients.count) : 0;
}

void MeshVBUVClientRemove(VMap* map, MeshOT* ot)
{
    if (!ot)
        return;
    for (uint32_t i = 0; i < ot->uvClients.count; ++i)
        if (MeshVBUVClient* c = ClientAt(ot, i); c->map == map) {
            OrdRemove(&ot->uvClients, c, i);
            FreeClient(c);
            return;
        }
}

void MeshVBUVClientRemoveColor(VMap* map, MeshOT* ot)
{
    if (MeshVBUVClient* c = ot ? Find(ot, map) : nullptr)
        Destroy(c->colors);
}

} // extern "C"
