// seltools_translate.cpp -- the nine packet translations the module adds to
// "selPacket": scenes, items, channels, centres, links, vertices, edges,
// polygons and polygon tags, each between raw packets of its layout and SDK
// objects. A built packet lives in the interface's one buffer until the
// next call.
#include <string.h>

#include <ztselect.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/item.h>
#include <quillon/meshiface.h>
#include <quillon/meshinst.h>

#include <vantor/selpacket.h>

#include "seltools_internal.h"

namespace {

Cinema* SceneOf(void* object)
{
    return object ? static_cast<Cinema*>(XObjectCast(object, "scene")) : nullptr;
}

CineItem* ItemOf(void* object)
{
    return object ? static_cast<CineItem*>(XObjectCast(object, "item")) : nullptr;
}

Mesh* MeshOf(void* object)
{
    return object ? MeshFromExport(object) : nullptr;
}

void* ItemExport(CineItem* item)
{
    return item ? CineItemToExport(item) : nullptr;
}

void* MeshExport(Mesh* mesh)
{
    return mesh ? MeshToExportNEW(mesh, 0) : nullptr;
}

// --- Scenes and items ---

ZTresult Scene_Scene(void*, void* packet, void** scene) noexcept
{
    return CkptBoundary([&] {
        *scene = packet ? CinemaToExport(static_cast<Cinema*>(packet)) : nullptr;
        return ZTe_OK;
    });
}

void* Scene_Packet(void*, void* scene) noexcept
{
    return CkptGuard<void*>(nullptr, [&] { return static_cast<void*>(SceneOf(scene)); });
}

ZTresult Item_Item(void*, void* packet, void** item) noexcept
{
    return CkptBoundary([&] {
        *item = ItemExport(static_cast<CineItem*>(packet));
        return ZTe_OK;
    });
}

void* Item_Packet(void*, void* item) noexcept
{
    return CkptGuard<void*>(nullptr, [&] { return static_cast<void*>(ItemOf(item)); });
}

// --- Channels, centres and links ---

SelChannelPacket s_channel;

ZTresult Channel_Item(void*, void* packet, void** item) noexcept
{
    return CkptBoundary([&] {
        *item = ItemExport(static_cast<SelChannelPacket*>(packet)->item);
        return ZTe_OK;
    });
}

int32_t Channel_Index(void*, void* packet) noexcept
{
    return packet ? static_cast<SelChannelPacket*>(packet)->index : -1;
}

void* Channel_Packet(void*, void* item, int32_t index) noexcept
{
    return CkptGuard<void*>(nullptr, [&] {
        s_channel = SelChannelPacket{ItemOf(item), index};
        return static_cast<void*>(&s_channel);
    });
}

// A centre packet is its item.
ZTresult Center_Item(void*, void* packet, void** item) noexcept
{
    return Item_Item(nullptr, packet, item);
}

void* Center_Packet(void*, void* item) noexcept
{
    return Item_Packet(nullptr, item);
}

SelLinkPacket s_link;

ZTresult Link_From(void*, void* packet, int32_t* index, void** item) noexcept
{
    return CkptBoundary([&] {
        auto* p = static_cast<SelLinkPacket*>(packet);
        *index = p->fromIndex;
        *item = ItemExport(p->fromItem);
        return ZTe_OK;
    });
}

ZTresult Link_To(void*, void* packet, int32_t* index, void** item) noexcept
{
    return CkptBoundary([&] {
        auto* p = static_cast<SelLinkPacket*>(packet);
        *index = p->toIndex;
        *item = ItemExport(p->toItem);
        return ZTe_OK;
    });
}

void* Link_Packet(void*, void* fromItem, int32_t fromIndex, void* toItem, int32_t toIndex) noexcept
{
    return CkptGuard<void*>(nullptr, [&] {
        s_link = SelLinkPacket{ItemOf(fromItem), fromIndex, ItemOf(toItem), toIndex};
        return static_cast<void*>(&s_link);
    });
}

// --- Vertices, edges and polygons ---

SelVertexPacket s_vertex;
SelEdgePacket s_edge;
SelPolygonPacket s_polygon;

ZTresult Vertex_Vertex(void*, void* packet, void** vertex) noexcept
{
    *vertex = static_cast<SelVertexPacket*>(packet)->vertex;
    return ZTe_OK;
}

ZTresult Vertex_Polygon(void*, void* packet, void** polygon) noexcept
{
    *polygon = static_cast<SelVertexPacket*>(packet)->polygon;
    return ZTe_OK;
}

ZTresult Vertex_Mesh(void*, void* packet, void** mesh) noexcept
{
    return CkptBoundary([&] {
        *mesh = MeshExport(static_cast<SelVertexPacket*>(packet)->mesh);
        return ZTe_OK;
    });
}

void* Vertex_Packet(void*, void* vertex, void* polygon, void* mesh) noexcept
{
    return CkptGuard<void*>(nullptr, [&] {
        s_vertex = SelVertexPacket{MeshOf(mesh), static_cast<MeshVertex*>(vertex),
                                   static_cast<MeshPolygon*>(polygon)};
        return static_cast<void*>(&s_vertex);
    });
}

ZTresult Edge_Vertices(void*, void* packet, void** a, void** b) noexcept
{
    auto* p = static_cast<SelEdgePacket*>(packet);
    *a = p->vertex0;
    *b = p->vertex1;
    return ZTe_OK;
}

ZTresult Edge_Polygon(void*, void* packet, void** polygon) noexcept
{
    *polygon = static_cast<SelEdgePacket*>(packet)->polygon;
    return ZTe_OK;
}

ZTresult Edge_Mesh(void*, void* packet, void** mesh) noexcept
{
    return CkptBoundary([&] {
        *mesh = MeshExport(static_cast<SelEdgePacket*>(packet)->mesh);
        return ZTe_OK;
    });
}

void* Edge_Packet(void*, void* a, void* b, void* polygon, void* mesh) noexcept
{
    return CkptGuard<void*>(nullptr, [&] {
        s_edge = SelEdgePacket{MeshOf(mesh), static_cast<MeshVertex*>(a), static_cast<MeshVertex*>(b),
                               static_cast<MeshPolygon*>(polygon)};
        return static_cast<void*>(&s_edge);
    });
}

ZTresult Polygon_Polygon(void*, void* packet, void** polygon) noexcept
{
    *polygon = static_cast<SelPolygonPacket*>(packet)->polygon;
    return ZTe_OK;
}

ZTresult Polygon_Mesh(void*, void* packet, void** mesh) noexcept
{
    return CkptBoundary([&] {
        *mesh = MeshExport(static_cast<SelPolygonPacket*>(packet)->mesh);
        return ZTe_OK;
    });
}

void* Polygon_Packet(void*, void* polygon, void* mesh) noexcept
{
    return CkptGuard<void*>(nullptr, [&] {
        s_polygon = SelPolygonPacket{MeshOf(mesh), static_cast<MeshPolygon*>(polygon)};
        return static_cast<void*>(&s_polygon);
    });
}

// --- Polygon tags ---

SelPTagPacket s_tag;

ZTresult Tag_Name(void*, void* packet, const char** name) noexcept
{
    *name = static_cast<SelPTagPacket*>(packet)->text;
    return ZTe_OK;
}

ZTresult Tag_Type(void*, void* packet, uint32_t* type) noexcept
{
    *type = static_cast<SelPTagPacket*>(packet)->type;
    return ZTe_OK;
}

void* Tag_Packet(void*, uint32_t type, const char* name) noexcept
{
    return CkptGuard<void*>(nullptr,
                            [&] { return static_cast<void*>(SelPTagPacketMake(&s_tag, type, name)); });
}

IZtScenePacketTranslationTable s_scene = {nullptr, nullptr, nullptr, Scene_Scene, Scene_Packet};
IZtItemPacketTranslationTable s_item = {nullptr, nullptr, nullptr, Item_Item, Item_Packet};
IZtChannelPacketTranslationTable s_channelTable = {nullptr,      nullptr,       nullptr,
                                                   Channel_Item, Channel_Index, Channel_Packet};
IZtCenterPacketTranslationTable s_center = {nullptr, nullptr, nullptr, Center_Item, Center_Packet};
IZtLinkPacketTranslationTable s_linkTable = {nullptr, nullptr, nullptr, Link_From, Link_To, Link_Packet};
IZtVertexPacketTranslationTable s_vertexTable = {nullptr,        nullptr,     nullptr,      Vertex_Vertex,
                                                 Vertex_Polygon, Vertex_Mesh, Vertex_Packet};
IZtEdgePacketTranslationTable s_edgeTable = {nullptr,      nullptr,   nullptr,    Edge_Vertices,
                                             Edge_Polygon, Edge_Mesh, Edge_Packet};
IZtPolygonPacketTranslationTable s_polygonTable = {nullptr,         nullptr,      nullptr,
                                                   Polygon_Polygon, Polygon_Mesh, Polygon_Packet};
IZtVMapPacketTranslationTable s_tagTable = {nullptr, nullptr, nullptr, Tag_Name, Tag_Type, Tag_Packet};

struct Translation
{
    const char* name;
    const char* guid;
    void* table;
};

const Translation kTranslations[] = {
    {"IZtScenePacketTranslation", ZT_GUID_SCENEPACKETTRANSLATION, &s_scene},
    {"IZtItemPacketTranslation", ZT_GUID_ITEMPACKETTRANSLATION, &s_item},
    {"IZtChannelPacketTranslation", ZT_GUID_CHANNELPACKETTRANSLATION, &s_channelTable},
    {"IZtCenterPacketTranslation", ZT_GUID_CENTERPACKETTRANSLATION, &s_center},
    {"IZtLinkPacketTranslation", ZT_GUID_LINKPACKETTRANSLATION, &s_linkTable},
    {"IZtVertexPacketTranslation", ZT_GUID_VERTEXPACKETTRANSLATION, &s_vertexTable},
    {"IZtEdgePacketTranslation", ZT_GUID_EDGEPACKETTRANSLATION, &s_edgeTable},
    {"IZtPolygonPacketTranslation", ZT_GUID_POLYGONPACKETTRANSLATION, &s_polygonTable},
    {"IZtPTagPacketTranslation", ZT_GUID_VMAPPACKETTRANSLATION, &s_tagTable},
};

} // namespace

// Once per life of the object model: a restart finds the names registered.
void SelToolsAddTranslations(void)
{
    for (const Translation& t : kTranslations) {
        if (GUIDLookup(t.name))
            continue;
        const ZtGUID* guid = GUIDSetAlias(t.name, t.guid);
        XCOMAddInterface("selPacket", guid, t.table);
    }
}
