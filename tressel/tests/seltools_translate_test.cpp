// The packet translations of "selPacket": packets to SDK objects and back,
// with hand-built centre and link packets (their types belong to the
// animation module).
#include <string.h>

#include <ztselect.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/meshinst.h>

#include <vantor/selpacket.h>

#include "seltools_test_util.h"

namespace {

using seltest::Fixture;

template <class Table>
struct Ifc
{
    void* object = nullptr;
    void* ifc = nullptr;
    Ifc(const char* guid)
    {
        object = SelPacketAllocate(SelTypeDescriptorCreate());
        ifc = object ? XObjectQuery(object, GUIDLookup(guid)) : nullptr;
    }
    ~Ifc()
    {
        if (ifc)
            XObjectRelease(ifc);
        if (object)
            XObjectRelease(object);
    }
    const Table* operator->() const { return static_cast<const Table*>(static_cast<ZtEntry*>(ifc)->table); }
};

TEST_F(Fixture, TranslationsOfItemsChannelsAndLinks)
{
    CineItem* a = CineItemCreate(scene, locator);
    CineItem* b = CineItemCreate(scene, camera);
    ASSERT_TRUE(a && b);
    Ifc<IZtLinkPacketTranslationTable> link(ZT_GUID_LINKPACKETTRANSLATION);
    ASSERT_NE(link.ifc, nullptr);
    void* objA = CineItemToExport(a);
    void* objB = CineItemToExport(b);
    auto* packet = static_cast<SelLinkPacket*>(link->Packet(link.ifc, objA, 2, objB, 1));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->fromItem, a);
    EXPECT_EQ(packet->toItem, b);
    SelLinkPacket built = {b, 0, a, 3}; // hand-built, as the animation module stores them
    int32_t index = -1;
    void* item = nullptr;
    ASSERT_EQ(link->From(link.ifc, &built, &index, &item), ZTe_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(item, objB);
    XObjectRelease(item);
    ASSERT_EQ(link->To(link.ifc, &built, &index, &item), ZTe_OK);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(item, objA);
    XObjectRelease(item);

    Ifc<IZtCenterPacketTranslationTable> center(ZT_GUID_CENTERPACKETTRANSLATION);
    ASSERT_NE(center.ifc, nullptr);
    EXPECT_EQ(center->Packet(center.ifc, objA), a);

    Ifc<IZtChannelPacketTranslationTable> channel(ZT_GUID_CHANNELPACKETTRANSLATION);
    ASSERT_NE(channel.ifc, nullptr);
    auto* c = static_cast<SelChannelPacket*>(channel->Packet(channel.ifc, objB, 2));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->item, b);
    EXPECT_EQ(channel->Index(channel.ifc, c), 2);
    XObjectRelease(objA);
    XObjectRelease(objB);

    Ifc<IZtScenePacketTranslationTable> scenes(ZT_GUID_SCENEPACKETTRANSLATION);
    ASSERT_NE(scenes.ifc, nullptr);
    void* sceneObject = nullptr;
    ASSERT_EQ(scenes->Scene(scenes.ifc, scene, &sceneObject), ZTe_OK);
    EXPECT_EQ(scenes->Packet(scenes.ifc, sceneObject), scene);
    XObjectRelease(sceneObject);
}

TEST_F(Fixture, TranslationsOfMeshElementsAndTags)
{
    std::vector<MeshVertex*> v;
    MeshPolygon* quad = Quad(&v);
    Ifc<IZtVertexPacketTranslationTable> vertex(ZT_GUID_VERTEXPACKETTRANSLATION);
    ASSERT_NE(vertex.ifc, nullptr);
    SelVertexPacket p = {mesh, v[1], quad};
    void* meshObject = nullptr;
    ASSERT_EQ(vertex->Mesh(vertex.ifc, &p, &meshObject), ZTe_OK);
    ASSERT_NE(meshObject, nullptr);
    EXPECT_EQ(MeshFromExport(meshObject), mesh);
    auto* back = static_cast<SelVertexPacket*>(vertex->Packet(vertex.ifc, v[1], quad, meshObject));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(memcmp(back, &p, sizeof p), 0);
    SelSelectElement(SELTYPE_VERX, back);
    EXPECT_TRUE(SelCheckElement(SELTYPE_VERX, &p));

    Ifc<IZtEdgePacketTranslationTable> edge(ZT_GUID_EDGEPACKETTRANSLATION);
    ASSERT_NE(edge.ifc, nullptr);
    auto* e = static_cast<SelEdgePacket*>(edge->Packet(edge.ifc, v[0], v[1], nullptr, meshObject));
    ASSERT_NE(e, nullptr);
    void* x = nullptr;
    void* y = nullptr;
    ASSERT_EQ(edge->Vertices(edge.ifc, e, &x, &y), ZTe_OK);
    EXPECT_EQ(x, v[0]);
    EXPECT_EQ(y, v[1]);
    EXPECT_EQ(e->mesh, mesh);
    XObjectRelease(meshObject);

    Ifc<IZtVMapPacketTranslationTable> tag(ZT_GUID_VMAPPACKETTRANSLATION);
    ASSERT_NE(tag.ifc, nullptr);
    auto* t = static_cast<SelPTagPacket*>(tag->Packet(tag.ifc, 0x4D41545Fu, "Steel"));
    ASSERT_NE(t, nullptr);
    const char* name = nullptr;
    uint32_t type = 0;
    ASSERT_EQ(tag->Name(tag.ifc, t, &name), ZTe_OK);
    ASSERT_EQ(tag->Type(tag.ifc, t, &type), ZTe_OK);
    EXPECT_STREQ(name, "Steel");
    EXPECT_EQ(type, 0x4D41545Fu);
}

} // namespace
