// Interface wrappers on fake objects: the binding rules of the wrapper base,
// and the convenience methods of the scene-side wrappers and services.
#include "wrap_test_util.h"

#include <ztwrap/wrappers.h>

namespace {

using ztfake::Item;
using ztfake::Scene;

class Wrappers : public wraptest::FakeHost
{
protected:
    void SetUp() override
    {
        engine.offerSceneService();
        scene = engine.newScene();
        ASSERT_TRUE(s.bind(scene->first()));
    }
    void TearDown() override { scene->release(); }
    int32_t Type(const char* name) { return engine.types().code(name); }

    Scene* scene = nullptr;
    CZtUser_Scene s;
};

TEST_F(Wrappers, AdoptOfAnObjectLackingTheInterfaceReleasesIt)
{
    Item* item = scene->add("mesh");
    const int32_t before = item->refs();
    CZtUser_Scene wrong;
    EXPECT_FALSE(wrong.adopt(item->ref(ZtGuids::Item)));
    EXPECT_FALSE(wrong.isBound());
    EXPECT_EQ(item->refs(), before);
    EXPECT_FALSE(wrong.adopt(nullptr));

    CZtUser_Item right;
    EXPECT_TRUE(right.adopt(item->ref(ZtGuids::Item)));
    EXPECT_EQ(item->refs(), before + 1);
}

TEST_F(Wrappers, BindKeepsExactlyOneReference)
{
    Item* item = scene->add("camera");
    const int32_t before = item->refs();
    {
        CZtUser_Item w;
        ASSERT_TRUE(w.bind(item->first()));
        EXPECT_EQ(item->refs(), before + 1);
        EXPECT_TRUE(w.bind(w.pointer())); // the object it already holds
        EXPECT_EQ(item->refs(), before + 1);

        void* out = nullptr;
        ASSERT_EQ(w.getRef(&out), ZTe_OK);
        EXPECT_EQ(out, w.pointer());
        EXPECT_EQ(item->refs(), before + 2);
        ztfake::ReleaseIfc(out);

        CZtUser_Item unbound;
        out = &out;
        EXPECT_EQ(unbound.getRef(&out), ZTe_NOTFOUND);
        EXPECT_EQ(out, &out);
        EXPECT_FALSE(w.bindFrom(unbound)); // unbinds this one
        EXPECT_FALSE(w.isBound());
        EXPECT_EQ(item->refs(), before);

        CZtUser_Item other;
        ASSERT_TRUE(other.bind(item->first()));
        CZtUser_StringTag tags; // another interface of the same object
        EXPECT_TRUE(tags.bindFrom(other));
        EXPECT_EQ(item->refs(), before + 2);
    }
    EXPECT_EQ(item->refs(), before);
}

TEST_F(Wrappers, ItemConveniences)
{
    Item* child = scene->add("mesh");
    Item* parent = scene->add("groupLocator");
    child->setParent(parent);
    CZtUser_Item item;
    ASSERT_TRUE(item.bind(parent->first()));
    EXPECT_TRUE(item.TestType(Type("locator")));
    EXPECT_FALSE(item.TestType(Type("camera"))); // ZTe_FALSE is no failure, and still false
    EXPECT_EQ(item.ChannelIndex("nope"), -1);
    EXPECT_EQ(item.ChannelIndex("visible"), 0);

    CZtUser_Item sub;
    EXPECT_TRUE(item.SubByIndex(0, sub));
    EXPECT_EQ(ztfake::Object::of(sub.pointer()), child);
    EXPECT_FALSE(item.SubByIndex(1, sub)); // a failure leaves the target as it was
    EXPECT_TRUE(sub.isBound());
    CZtUser_Scene wrongTarget;
    const int32_t before = child->refs();
    EXPECT_FALSE(item.SubByIndex(0, wrongTarget));
    EXPECT_FALSE(wrongTarget.isBound());
    EXPECT_EQ(child->refs(), before);
}

TEST_F(Wrappers, SceneConveniences)
{
    CZtUser_Item made;
    ASSERT_TRUE(s.NewItem(Type("camera"), made));
    EXPECT_EQ(s.ItemCount(Type("camera")), 1);
    EXPECT_EQ(s.ItemCount(Type("light")), 0);
    CZtUser_Item any;
    EXPECT_TRUE(s.AnyItem(Type("locator"), any));
    EXPECT_FALSE(s.ItemByIndex(Type("camera"), 1, any));
    EXPECT_FALSE(s.NewItem(999, any));

    CZtUser_ItemGraph graph;
    ASSERT_TRUE(s.GetGraph("shadeLoc", graph));
    void* held = graph.pointer();
    EXPECT_FALSE(s.GetGraph("no such graph", graph)); // ZTe_OUTOFBOUNDS
    EXPECT_EQ(graph.pointer(), held);
    CZtUser_ItemGraph empty;
    EXPECT_FALSE(s.GetGraph("no such graph", empty));
    EXPECT_FALSE(empty.isBound());

    CZtUser_ChannelWrite setup;
    ASSERT_TRUE(s.GetChannels(setup, "setup", 0.0));
    EXPECT_FALSE(s.GetChannels(setup, "bogus", 0.0));
    EXPECT_TRUE(setup.isBound());
    ASSERT_EQ(made.SetName("Cam"), ZTe_OK);
    EXPECT_TRUE(setup.SetDouble(made.pointer(), made.ChannelIndex("focalLen"), 0.05));
    EXPECT_TRUE(setup.SetInteger(made.pointer(), made.ChannelIndex("resX"), 640));
    EXPECT_FALSE(setup.SetString(made.pointer(), made.ChannelIndex("resY"), "x")); // ZTe_NOACCESS
    EXPECT_FALSE(setup.SetDouble(made.pointer(), 99, 1.0));                        // ZTe_OUTOFBOUNDS
    EXPECT_EQ(scene->dump(),
              "item Cam setup focalLen=0.05\n"
              "item Cam setup resX=640\n"
              "item Cam type=camera parent=-\n");

    CZtUser_ChannelRead eval;
    ASSERT_TRUE(s.GetChannels(eval, nullptr, 1.5));
    int32_t resX = 0;
    EXPECT_EQ(eval.Integer(made.pointer(), made.ChannelIndex("resX"), &resX), ZTe_OK);
    EXPECT_EQ(resX, 640);
    EXPECT_EQ(eval.Time(), 1.5);
    CZtUser_ChannelWrite notWritable;
    EXPECT_FALSE(s.GetChannels(notWritable, nullptr, 0.0)); // an evaluation only reads
}

TEST_F(Wrappers, ItemGraphForwardCounts)
{
    Item* a = scene->add("mesh");
    Item* b = scene->add("textureLoc");
    CZtUser_ItemGraph graph;
    ASSERT_TRUE(s.GetGraph("shadeLoc", graph));
    CZtUser_Item from, to;
    ASSERT_TRUE(from.bind(a->first()) && to.bind(b->first()));
    EXPECT_EQ(graph.FwdCount(from), 0);
    ASSERT_EQ(graph.AddLink(from.pointer(), to.pointer()), ZTe_OK);
    EXPECT_EQ(graph.FwdCount(from), 1);
    CZtUser_Item linked;
    EXPECT_TRUE(graph.FwdByIndex(from, 0, linked));
    EXPECT_EQ(ztfake::Object::of(linked.pointer()), b);
    EXPECT_FALSE(graph.FwdByIndex(from, 1, linked));
    scene->graph("shadeLoc")->failSlot(ZtGuids::ItemGraph, 6, ZTe_FAILED);
    EXPECT_EQ(graph.FwdCount(from), 0);
}

TEST_F(Wrappers, MonitorsWorkUnboundAsNeverStopping)
{
    CZtUser_Monitor monitor;
    EXPECT_TRUE(monitor.Initialize(10));
    EXPECT_FALSE(monitor.Step());
    EXPECT_FALSE(monitor.Step());

    auto* m = new ztfake::Monitor;
    m->abortAt(2);
    ASSERT_TRUE(monitor.adopt(m->first()));
    EXPECT_TRUE(monitor.Initialize(10));
    EXPECT_EQ(m->total(), 10u);
    EXPECT_FALSE(monitor.Step());
    EXPECT_TRUE(monitor.Step()); // the user asked to stop
}

TEST_F(Wrappers, ServicesTheHostLacksAreNull)
{
    CZtUser_SceneService scenes;
    ASSERT_TRUE(scenes.isBound());
    EXPECT_EQ(scenes.ItemType("mesh"), Type("mesh"));
    EXPECT_EQ(scenes.ItemType("no such type"), 0);

    CZtUser_SelectionService selection;
    CZtUser_ValueService values;
    EXPECT_EQ(selection.pointer(), nullptr);
    EXPECT_EQ(values.pointer(), nullptr);
    CZtUser_ItemPacketTranslation items;
    EXPECT_FALSE(items.autoInit());

    engine.offerSelectionService();
    selection.set();
    ASSERT_TRUE(selection.isBound());
    Item* item = scene->add("light");
    engine.select(item->first());
    ASSERT_TRUE(items.autoInit());
    const uint32_t type = selection.LookupType("item");
    ASSERT_EQ(selection.Count(type), 1);
    CZtUser_Item picked;
    EXPECT_TRUE(items.Item(selection.ByIndex(type, 0), picked));
    EXPECT_EQ(ztfake::Object::of(picked.pointer()), item);
    CZtUser_VMapPacketTranslation maps;
    EXPECT_TRUE(maps.autoInit());
}

TEST_F(Wrappers, TriangleGroupGetSurfaceUnbindsItsTargetFirst)
{
    Item* item = scene->add("triSurf");
    CZtUser_Item w;
    ASSERT_TRUE(w.bind(item->first()));
    CZtUser_ChannelWrite setup;
    ASSERT_TRUE(s.GetChannels(setup, "setup", 0.0));
    CZtUser_TriangleGroup group;
    void* object = nullptr;
    ASSERT_EQ(setup.ValueObj(w.pointer(), w.ChannelIndex("surf"), &object), ZTe_OK);
    ASSERT_TRUE(group.adopt(object));

    CZtUser_TriangleSurface surface;
    void* made = nullptr;
    ASSERT_EQ(group.AddSurface(&made), ZTe_OK);
    ASSERT_TRUE(surface.adopt(made));
    EXPECT_TRUE(group.GetSurface(0, surface));
    EXPECT_FALSE(group.GetSurface(1, surface));
    EXPECT_FALSE(surface.isBound());
}

TEST_F(Wrappers, MessageSetters)
{
    CZtUser_Message message;
    auto* m = new ztfake::Message;
    ASSERT_TRUE(message.adopt(m->first()));
    EXPECT_EQ(message.SetMessage("nothing", nullptr, 1), ZTe_FAILED);
    EXPECT_EQ(message.SetMessage("common", nullptr, 2401), ZTe_OK);
    EXPECT_TRUE(message.SetArgInt(1, 42));
    EXPECT_TRUE(message.SetArgFloat(2, 0.5));
    EXPECT_TRUE(message.SetArgText(3, "x"));
    EXPECT_EQ(m->arguments(), (std::map<int, std::string>{{1, "42"}, {2, "0.5"}, {3, "x"}}));
    m->failSlot(ZtGuids::Message, 6, ZTe_FALSE);
    EXPECT_TRUE(message.SetArgInt(1, 1)); // a non-negative code is success
    m->failSlot(ZtGuids::Message, 6, ZTe_FAILED);
    EXPECT_FALSE(message.SetArgInt(1, 1));
}

} // namespace
