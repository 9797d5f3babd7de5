// seltools_geom.cpp -- selection geometry: adding vertices and edges in
// the packet layouts, disco packets, counting and walking the selected
// geometry so that a vertex or edge counts once however many packets name
// it, and picking selected items by item type.
//
// Walks collect the packets first and then visit them, so a visitor may
// change the selection (the selection's own walks end on a change).
#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <sollum/debug.h>

#include <quillon/itemtype.h>

#include <vantor/sel.h>

#include "seltools_internal.h"

namespace {

constexpr uint32_t kMarkVisited = 0x8;
constexpr uint32_t kMarkCounted = 0x80;

// Mark words set their low 16 bits and clear their high 16 bits.
constexpr uint32_t Set(uint32_t bits)
{
    return bits;
}

constexpr uint32_t Clear(uint32_t bits)
{
    return bits << 16;
}

void Apply(uint32_t type, int mode, void* packet)
{
    switch (mode) {
    case SELMODE_SET:
        SelStartBatch();
        SelDrop(type);
        SelSelectElement(type, packet);
        SelEndBatch();
        break;
    case SELMODE_ADD:
        SelSelectElement(type, packet);
        break;
    case SELMODE_REMOVE:
        SelDeselectElement(type, packet);
        break;
    case SELMODE_TOGGLE:
        SelToggleElement(type, packet);
        break;
    default:
        break;
    }
}

// The selected packets of a type, oldest first (reverse: newest first).
std::vector<void*> Collect(uint32_t type, bool reverse)
{
    std::vector<void*> out;
    out.reserve(size_t(std::max<int32_t>(SelNumElements(type), 0)));
    void* packet = nullptr;
    void* at = nullptr;
    do {
        at = reverse ? SelScanElementsLoopR(at, type, &packet) : SelScanElementsLoop(at, type, &packet);
        if (packet)
            out.push_back(packet);
    } while (at);
    return out;
}

bool AnyDisco(uint32_t type, const std::vector<void*>& packets)
{
    for (void* p : packets)
        if (SelPacketIsDisco(type, p))
            return true;
    return false;
}

MeshEdge* EdgeOf(const SelEdgePacket* p)
{
    if (!p->mesh)
        return nullptr;
    MeshEdgeTable* table = MeshEdgesValidate(p->mesh);
    return table ? MeshGetPolyEdge(p->mesh, table, p->vertex0, p->vertex1) : nullptr;
}

int Walk(uint32_t type, SelGeomVisitFn visit, void* data, bool reverse)
{
    if (!visit)
        return 0;
    const std::vector<void*> packets = Collect(type, reverse);
    if (type == SELTYPE_VERX) {
        const bool disco = AnyDisco(type, packets);
        for (void* p : packets)
            MeshMarkVertex(static_cast<SelVertexPacket*>(p)->vertex, Clear(kMarkVisited));
        for (void* p : packets) {
            MeshVertex* v = static_cast<SelVertexPacket*>(p)->vertex;
            if (disco) {
                if (v->head.marks & kMarkVisited)
                    continue;
                MeshMarkVertex(v, Set(kMarkVisited));
            }
            if (int r = visit(type, p, v, data))
                return r;
        }
        return 0;
    }
    if (type == SELTYPE_EDGE) {
        std::vector<std::pair<void*, MeshEdge*>> edges;
        bool disco = false;
        for (void* p : packets) {
            auto* packet = static_cast<SelEdgePacket*>(p);
            MeshEdge* e = EdgeOf(packet);
            if (!e)
                continue;
            MeshMarkEdge(e, Clear(kMarkVisited));
            disco = disco || packet->polygon;
            edges.emplace_back(p, e);
        }
        for (const auto& [p, e] : edges) {
            if (disco) {
                if (e->marks & kMarkVisited)
                    continue;
                MeshMarkEdge(e, Set(kMarkVisited));
            }
            if (int r = visit(type, p, e, data))
                return r;
        }
        return 0;
    }
    for (void* p : packets) {
        void* element =
            type == SELTYPE_POLY ? static_cast<void*>(static_cast<SelPolygonPacket*>(p)->polygon) : p;
        if (int r = visit(type, p, element, data))
            return r;
    }
    return 0;
}

// The selected items of a type in selection order (reverse: newest first).
template <class Fn>
CineItem* ScanItems(int32_t itemType, bool reverse, Fn&& fn)
{
    SelScan* scan = SelScanCreateForType(SELTYPE_ITEM);
    if (!scan)
        return nullptr;
    CineItem* found = nullptr;
    while (void* p = reverse ? SelScanPrevPacket(scan, nullptr, nullptr)
                             : SelScanNextPacket(scan, nullptr, nullptr)) {
        auto* item = static_cast<CineItem*>(p);
        if (CineItemTestType(item, itemType) && fn(item)) {
            found = item;
            break;
        }
    }
    SelScanDestroy(scan);
    return found;
}

} // namespace

void SelIntegrateElement(uint32_t type, int mode, void* packet)
{
    Apply(type, mode, packet);
}

void SelIntegrateVertex(int mode, MeshVertex* vertex, MeshPolygon* polygon)
{
    if (!vertex)
        return;
    SelVertexPacket p = {vertex->head.mesh, vertex, polygon};
    Apply(SELTYPE_VERX, mode, &p);
}

SelEdgePacket* SelEdgeMakePacket(MeshEdge* edge, MeshPolygon* polygon, SelEdgePacket* packet)
{
    if (!edge || !packet)
        return packet;
    *packet = SelEdgePacket{edge->vrt0 ? edge->vrt0->head.mesh : nullptr, edge->vrt0, edge->vrt1, polygon};
    return packet;
}

void SelIntegrateEdge(int mode, MeshVertex* a, MeshVertex* b, MeshPolygon* polygon)
{
    if (!a || !b)
        return;
    Mesh* mesh = a->head.mesh;
    MeshEdgeTable* table = MeshEdgesValidate(mesh);
    MeshEdge* edge = table ? MeshGetPolyEdge(mesh, table, a, b) : nullptr;
    if (!edge)
        return;
    SelEdgePacket p;
    SelEdgeMakePacket(edge, polygon, &p);
    p.mesh = mesh;
    // An edge already selected keeps its place.
    if (mode == SELMODE_ADD && SelCheckElement(SELTYPE_EDGE, &p))
        return;
    Apply(SELTYPE_EDGE, mode, &p);
}

void SelIntegrateDiscoEdgeByIndex(int mode, MeshPolygon* polygon, int side)
{
    if (!polygon || polygon->vertexCount < 2)
        return;
    const int n = polygon->vertexCount;
    const int first = ((side % n) + n) % n;
    SelIntegrateEdge(mode, polygon->vertexList[first], polygon->vertexList[(first + 1) % n], polygon);
}

int SelPacketIsDisco(uint32_t type, void* packet)
{
    if (!packet)
        return 0;
    if (type == SELTYPE_VERX)
        return static_cast<SelVertexPacket*>(packet)->polygon ? 1 : 0;
    if (type == SELTYPE_EDGE)
        return static_cast<SelEdgePacket*>(packet)->polygon ? 1 : 0;
    return 0;
}

void SelDropDiscos(uint32_t type)
{
    if (type != SELTYPE_VERX && type != SELTYPE_EDGE)
        return;
    const std::vector<void*> packets = Collect(type, false);
    // Copies: a deselected packet's storage goes with it.
    std::vector<SelEdgePacket> discos;
    for (void* p : packets) {
        if (!SelPacketIsDisco(type, p))
            continue;
        SelEdgePacket copy = {};
        memcpy(&copy, p, type == SELTYPE_VERX ? sizeof(SelVertexPacket) : sizeof(SelEdgePacket));
        discos.push_back(copy);
    }
    if (discos.empty())
        return;
    SelStartBatch();
    for (SelEdgePacket& p : discos)
        SelDeselectElement(type, &p);
    SelEndBatch();
}

int32_t SelNumGeometries(uint32_t type)
{
    if (type != SELTYPE_VERX && type != SELTYPE_EDGE)
        return SelNumElements(type);
    const std::vector<void*> packets = Collect(type, false);
    if (!AnyDisco(type, packets))
        return int32_t(packets.size());
    int32_t count = 0;
    if (type == SELTYPE_VERX) {
        for (void* p : packets)
            MeshMarkVertex(static_cast<SelVertexPacket*>(p)->vertex, Clear(kMarkCounted));
        for (void* p : packets) {
            MeshVertex* v = static_cast<SelVertexPacket*>(p)->vertex;
            if (v->head.marks & kMarkCounted)
                continue;
            MeshMarkVertex(v, Set(kMarkCounted));
            ++count;
        }
        return count;
    }
    // Edges: every plain packet counts; a disco packet counts when its pair
    // was not counted yet and its plain packet is not selected.
    std::vector<std::pair<MeshVertex*, MeshVertex*>> pairs;
    for (void* p : packets) {
        const auto* e = static_cast<const SelEdgePacket*>(p);
        if (!e->polygon) {
            ++count;
            continue;
        }
        const std::pair<MeshVertex*, MeshVertex*> pair(e->vertex0, e->vertex1);
        if (std::find(pairs.begin(), pairs.end(), pair) != pairs.end())
            continue;
        pairs.push_back(pair);
        SelEdgePacket plain = {e->mesh, e->vertex0, e->vertex1, nullptr};
        if (!SelCheckElement(SELTYPE_EDGE, &plain))
            ++count;
    }
    return count;
}

int SelEnumerateGeoms(uint32_t type, SelGeomVisitFn visit, void* data)
{
    return Walk(type, visit, data, false);
}

int SelEnumerateGeomsFromFirst(uint32_t type, SelGeomVisitFn visit, void* data)
{
    return Walk(type, visit, data, true);
}

int32_t SelNumItemsOfType(int32_t itemType)
{
    int32_t n = 0;
    ScanItems(itemType, false, [&](CineItem*) {
        ++n;
        return false;
    });
    return n;
}

void SelGetItemsOfType(int32_t itemType, OrdArray* items)
{
    if (!items)
        return;
    ScanItems(itemType, false, [&](CineItem* item) {
        OrdAppend(items, item);
        return false;
    });
}

CineItem* SelGetPrimaryItemOfType(int32_t itemType)
{
    return ScanItems(itemType, false, [](CineItem*) { return true; });
}

CineItem* SelGetMostRecentItemOfType(int32_t itemType)
{
    return ScanItems(itemType, true, [](CineItem*) { return true; });
}

void* SelNextItemType(void* position, int32_t itemType, int subtypes, CineItem** item)
{
    void* packet = nullptr;
    void* at = position;
    for (;;) {
        at = SelScanElementsLoop(at, SELTYPE_ITEM, &packet);
        if (!packet)
            break;
        auto* candidate = static_cast<CineItem*>(packet);
        bool match = itemType == 0;
        for (int32_t t = CineItemType(candidate); !match && t > 0;) {
            match = t == itemType;
            if (!subtypes)
                break;
            const int32_t super = CineLookupSuper(t);
            if (super == t)
                break;
            t = super;
        }
        if (match) {
            if (item)
                *item = candidate;
            return at;
        }
        if (!at)
            break;
    }
    if (item)
        *item = nullptr;
    return nullptr;
}
