// Transforms through the scene helper on the recording scene: vectors in the
// three forms, refused kinds and items, transform items found again, and new
// transform items placed around the locator's own.
#include "scene_fixture.h"

namespace {

using wraptest::SceneBuild;
using wraptest::Thrown;

TEST_F(SceneBuild, TransformVectorsGoToTheLocatorsOwnItems)
{
    helper.addItem("locator");
    helper.setName("L");
    helper.setTransform(2, 1.0);
    helper.setTransform(0, 2.0, 3.0, 4.0);
    const double rotation[3] = {0.5, 0.0, -0.5};
    helper.setTransform(1, rotation);
    EXPECT_EQ(helper.end(), ZTe_OK);
    EXPECT_EQ(scene->dump(),
              "item L type=locator parent=-\n"
              "item L xfrm 0=translation#2\n"
              "item L xfrm 1=scale#3\n"
              "item L xfrm 2=rotation#4\n"
              "item rotation#4 setup rot.X=0.5\n"
              "item rotation#4 setup rot.Y=0\n"
              "item rotation#4 setup rot.Z=-0.5\n"
              "item rotation#4 type=rotation parent=-\n"
              "item scale#3 setup scl.X=2\n"
              "item scale#3 setup scl.Y=3\n"
              "item scale#3 setup scl.Z=4\n"
              "item scale#3 type=scale parent=-\n"
              "item translation#2 setup pos.X=1\n"
              "item translation#2 setup pos.Y=1\n"
              "item translation#2 setup pos.Z=1\n"
              "item translation#2 type=translation parent=-\n");
}

TEST_F(SceneBuild, TransformsAreRefusedForBadKindsAndItemsThatAreNoLocators)
{
    struct Case
    {
        const char* type;
        int kind;
        ZTresult code;
    };
    for (const Case& c : {Case{"locator", 4, ZTe_INVALIDARG}, Case{"locator", -1, ZTe_INVALIDARG},
                          Case{"advancedMaterial", 2, ZTe_NOINTERFACE}}) {
        SCOPED_TRACE(c.type);
        helper.begin(scene->first());
        helper.addItem(c.type);
        EXPECT_EQ(Thrown([&] { helper.setTransform(c.kind, 1.0); }), c.code);
        helper.begin(scene->first());
        helper.addItem(c.type);
        EXPECT_EQ(Thrown([&] { helper.addTransformLast(c.kind, 1.0); }), c.code);
    }
    helper.begin(scene->first());
    EXPECT_EQ(Thrown([&] { helper.addTransformItem(0); }), ZTe_NOTFOUND);
}

TEST_F(SceneBuild, ATransformItemFoundTwiceIsListedTwice)
{
    const int locator = helper.addItem("locator");
    int channel = -1;
    const int first = helper.addTransformItem(2, &channel);
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(helper.currentIndex(), first);
    helper.setItem(locator);
    const int second = helper.addTransformItem(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(Listed(first), Listed(second));
    EXPECT_EQ(Listed(first)->type().name, "translation");
}

TEST_F(SceneBuild, NewTransformItemsArePlacedAroundTheLocatorsOwn)
{
    const int locator = helper.addItem("locator");
    helper.setName("L");
    helper.setTransform(1, 0.0);
    int channel = -1;
    const int before = helper.addTransformBefore(1, 1.0, 2.0, 3.0, &channel);
    EXPECT_EQ(channel, 2);
    helper.setName("Before");
    helper.setItem(locator);
    helper.addTransformAfter(1, 4.0);
    helper.setName("After");
    helper.setItem(locator);
    const double v[3] = {5.0, 6.0, 7.0};
    helper.addTransformFirst(2, v);
    helper.setName("First");
    helper.setItem(locator);
    const int last = helper.addTransformLast(0, 8.0);
    helper.setName("Last");
    EXPECT_EQ(helper.currentIndex(), last);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(helper.end(), ZTe_OK);
    const std::string dump = scene->dump();
    for (const char* line :
         {"item L xfrm 0=First\n", "item L xfrm 1=Before\n", "item L xfrm 2=rotation#2\n",
          "item L xfrm 3=After\n", "item L xfrm 4=Last\n", "item Before setup rot.Z=3\n",
          "item After setup rot.Y=4\n", "item First setup pos.Z=7\n", "item Last setup scl.X=8\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
}

} // namespace
