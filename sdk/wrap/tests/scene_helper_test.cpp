// The scene helper on the recording scene: failing fast (the first failure
// is recorded, thrown and ends every later call before it reaches the
// engine), item indexes, the helper without a state, the scene item, and
// the channel setters (colours, text hints, every value kind).
#include <functional>

#include "scene_fixture.h"

namespace {

using wraptest::SceneBuild;
using wraptest::Thrown;

TEST_F(SceneBuild, TheFirstFailureIsThrownRecordedAndEndsEveryLaterCall)
{
    struct Case
    {
        const char* what;
        std::function<void(CZtSceneHelper&)> run;
        ZTresult code;
    };
    const Case cases[] = {
        {"unknown item type", [](CZtSceneHelper& h) { h.addItem("noSuchType"); }, ZTe_NOTFOUND},
        {"name before any item", [](CZtSceneHelper& h) { h.setName("A"); }, ZTe_NOTFOUND},
        {"item index at the item count",
         [](CZtSceneHelper& h) {
             h.addItem("locator");
             h.addItem("locator");
             h.setItem(2);
         },
         ZTe_OUTOFBOUNDS},
        {"parent index past the end",
         [](CZtSceneHelper& h) {
             h.addItem("locator");
             h.setParent(5);
         },
         ZTe_OUTOFBOUNDS},
        {"link in a graph the scene lacks",
         [](CZtSceneHelper& h) {
             h.addItem("locator");
             h.addLink("noSuchGraph", 0);
         },
         ZTe_FAILED},
        {"channel the item lacks",
         [](CZtSceneHelper& h) {
             h.addItem("locator");
             h.setChannelFloat("noSuchChannel", 1.0);
         },
         ZTe_NOTFOUND},
        {"write the channel refuses",
         [](CZtSceneHelper& h) {
             h.addItem("locator");
             h.setChannelString("visible", "text");
         },
         ZTe_FAILED},
        {"envelope into a wrapper of another interface",
         [](CZtSceneHelper& h) {
             h.addItem("locator");
             CZtUser_Item target;
             h.getChannelEnvelope("visible", target);
         },
         ZTe_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        helper.begin(scene->first());
        EXPECT_EQ(Thrown([&] { c.run(helper); }), c.code);
        EXPECT_FALSE(helper.ok());
        EXPECT_EQ(helper.result(), c.code);
        EXPECT_EQ(helper.scenePointer(), nullptr); // the scene wrapper is released
        const int adds = Calls(ZtGuids::Scene, 21);
        const std::string before = scene->dump();
        EXPECT_EQ(Thrown([&] { EXPECT_EQ(helper.addItem("locator"), 0); }), ZTe_OK);
        helper.setName("Late");
        helper.setChannelFloat("visible", 1.0);
        helper.addMesh();
        helper.setTransform(2, 1.0);
        EXPECT_EQ(helper.addImageMap("x.png", "diffColor", nullptr), 0);
        EXPECT_EQ(Calls(ZtGuids::Scene, 21), adds);
        EXPECT_EQ(scene->dump(), before);
        EXPECT_EQ(helper.end(), c.code);
        EXPECT_EQ(helper.result(), ZTe_NOACCESS);
    }
}

TEST_F(SceneBuild, BeginOnAnObjectThatIsNoSceneKeepsAFailedState)
{
    auto* monitor = new ztfake::Monitor;
    EXPECT_EQ(Thrown([&] { helper.begin(monitor->first()); }), ZTe_INVALIDARG);
    EXPECT_TRUE(helper.hasState());
    EXPECT_FALSE(helper.ok());
    EXPECT_EQ(helper.addItem("locator"), 0);
    EXPECT_EQ(helper.end(), ZTe_INVALIDARG);
    monitor->release();

    // A scene whose action channels cannot be had fails the same way.
    scene->failSlot(ZtGuids::Scene, 13, ZTe_NOTFOUND);
    EXPECT_EQ(Thrown([&] { helper.begin(scene->first()); }), ZTe_INVALIDARG);
    EXPECT_EQ(helper.end(), ZTe_INVALIDARG);
}

TEST_F(SceneBuild, ItemsAreNumberedInTheOrderTheyAreMade)
{
    EXPECT_EQ(helper.addItem("locator"), 0);
    EXPECT_EQ(helper.addItem("camera"), 1);
    EXPECT_EQ(helper.addItem("light"), 2);
    EXPECT_EQ(helper.currentIndex(), 2);
    EXPECT_EQ(Calls(ZtGuids::Scene, 21), 3);
    EXPECT_EQ(Listed(1)->type().name, "camera");
    EXPECT_EQ(helper.currentIndex(), 1);
    EXPECT_EQ(helper.end(), ZTe_OK);
}

TEST_F(SceneBuild, WithoutAStateNothingIsReachedAndNothingCrashes)
{
    helper.reset();
    EXPECT_EQ(helper.result(), ZTe_NOACCESS);
    EXPECT_FALSE(helper.ok());
    EXPECT_EQ(helper.end(), ZTe_NOACCESS);
    EXPECT_EQ(helper.scenePointer(), nullptr);
    EXPECT_EQ(helper.sceneItem(), -1);
    EXPECT_EQ(helper.currentIndex(), -1);
    CZtUser_Item item;
    item.bind(scene->add("locator")->first());
    helper.getItem(item);
    EXPECT_FALSE(item.isBound());
    EXPECT_EQ(helper.addItem("locator"), 0);
    EXPECT_EQ(helper.addMesh(), 0);
    EXPECT_EQ(helper.renderItem(), 0);
    EXPECT_EQ(helper.addMaterialGroup("Steel"), ZTe_NOACCESS);
    EXPECT_EQ(Calls(ZtGuids::Scene, 21), 0);
}

TEST_F(SceneBuild, TheSceneItemIsFoundOrMadeOnce)
{
    helper.addItem("locator");
    const int first = helper.sceneItem();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(helper.sceneItem(), first);
    EXPECT_EQ(Calls(ZtGuids::Scene, 21), 2);
    EXPECT_EQ(Listed(first)->type().name, "scene");

    // In a scene that has one, it is found and listed.
    helper.begin(scene->first());
    EXPECT_EQ(helper.sceneItem(), 0);
    EXPECT_EQ(helper.sceneItem(), 0);
    EXPECT_EQ(Calls(ZtGuids::Scene, 21), 2);
    EXPECT_EQ(Listed(0)->type().name, "scene");
}

TEST_F(SceneBuild, ChannelSettersWriteTheSetupAction)
{
    static const ztfake::ValueService::Hint kAxis[] = {{0, "x"}, {1, "y"}, {2, "z"}, {0, nullptr}};
    engine.types().add("hinted", "locator", {{"axis", ztfake::ChannelKind::Integer}});
    engine.types().setHints("hinted", "axis", kAxis);
    engine.types().add("halfColor", "",
                       {{"col.R", ztfake::ChannelKind::Float}, {"col.B", ztfake::ChannelKind::Float}});

    helper.addItem("advancedMaterial");
    helper.setName("Mat");
    const double rgb[3] = {0.5, 0.25, 1.0};
    helper.setChannelColor("diffCol", rgb);
    helper.setChannelFloatAt(4, 0.75); // diffAmt
    helper.setChannelFlag("enable", true);
    helper.addItem("hinted");
    helper.setName("H");
    helper.setChannelHint("axis", "Z");
    helper.addItem("txtrLocator");
    helper.setName("T");
    helper.setChannelString("uvMap", "Texture");
    helper.setChannelIntAt(1, 6);
    helper.setChannelFlagAt(1, false);
    EXPECT_EQ(helper.end(), ZTe_OK);
    const std::string dump = scene->dump();
    for (const char* line :
         {"item Mat setup diffCol.R=0.5\n", "item Mat setup diffCol.G=0.25\n", "item Mat setup diffCol.B=1\n",
          "item Mat setup diffAmt=0.75\n", "item Mat setup enable=1\n", "item H setup axis=2\n",
          "item T setup uvMap=\"Texture\"\n", "item T setup projType=0\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    EXPECT_EQ(dump.find(" edit "), std::string::npos);

    // A colour with a missing component writes none of the three.
    helper.begin(scene->first());
    helper.addItem("halfColor");
    helper.setName("Half");
    EXPECT_EQ(Thrown([&] { helper.setChannelColor("col", rgb); }), ZTe_NOTFOUND);
    EXPECT_EQ(scene->dump().find("item Half setup"), std::string::npos);

    // The value service's failure is the helper's.
    helper.begin(scene->first());
    helper.addItem("hinted");
    engine.service<ztfake::ValueService>().failSlot(ZtGuids::ValueService, 5, ZTe_OUTOFMEMORY);
    EXPECT_EQ(Thrown([&] { helper.setChannelHint("axis", "y"); }), ZTe_OUTOFMEMORY);
}

TEST_F(SceneBuild, ItemsAreNamedTaggedParentedLinkedAndGivenPackages)
{
    const int group = helper.addItem("groupLocator");
    helper.setName("Group");
    helper.addItem("locator");
    helper.setName("Child");
    helper.setTag(ztfake::Code("NOTE"), "made here");
    helper.setParent(group);
    helper.addLink("shadeLoc", group);
    helper.addPackage("glstate");
    EXPECT_EQ(helper.end(), ZTe_OK);
    EXPECT_EQ(scene->dump(),
              "item Child package glstate\n"
              "item Child tag NOTE=made here\n"
              "item Child type=locator parent=Group\n"
              "item Group type=groupLocator parent=-\n"
              "link shadeLoc Child -> Group\n");
}

} // namespace
