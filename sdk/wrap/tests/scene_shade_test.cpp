// The shader tree through the scene helper on the recording scene: the
// render item, material groups, image maps with their clips and texture
// locators, and roughness from specular exponents.
#include <math.h>

#include <ztfake/folder.h>

#include "scene_fixture.h"

namespace {

using wraptest::SceneBuild;
using wraptest::Thrown;

TEST_F(SceneBuild, MaterialGroupsShareOneRenderItem)
{
    EXPECT_EQ(helper.addMaterialGroup("Steel"), ZTe_OK);
    helper.setName("SteelMat");
    EXPECT_EQ(helper.currentIndex(), 2);
    EXPECT_EQ(helper.addMaterialGroup("Glass"), ZTe_OK);
    helper.setName("GlassMat");
    EXPECT_EQ(helper.renderItem(), 0);
    EXPECT_EQ(helper.currentIndex(), 4); // only the call that makes it makes it current
    EXPECT_EQ(helper.end(), ZTe_OK);
    EXPECT_EQ(scene->dump(),
              "item GlassMat type=advancedMaterial parent=mask#4\n"
              "item SteelMat type=advancedMaterial parent=mask#2\n"
              "item mask#2 setup ptag=\"Steel\"\n"
              "item mask#2 type=mask parent=polyRender#1\n"
              "item mask#4 setup ptag=\"Glass\"\n"
              "item mask#4 type=mask parent=polyRender#1\n"
              "item polyRender#1 type=polyRender parent=-\n");
}

TEST_F(SceneBuild, ImageMapsGoUnderTheLatestMaskWithAClipAndATextureLocator)
{
    ztfake::TempFolder folder;
    folder.write("wood.tga", "not really an image");
    const std::string image = folder.path("wood.tga");

    EXPECT_EQ(helper.addImageMap(image.c_str(), "diffColor", "Texture"), 0); // no group yet
    EXPECT_TRUE(scene->items().empty());

    helper.addMaterialGroup("Steel");
    helper.addMaterialGroup("Wood");
    const int material = helper.currentIndex();
    const size_t made = scene->items().size();
    EXPECT_EQ(helper.addImageMap((image + ".missing").c_str(), "diffColor", "Texture"), 0);
    EXPECT_TRUE(helper.ok());
    EXPECT_EQ(helper.currentIndex(), material);
    EXPECT_EQ(scene->items().size(), made);

    const int map = helper.addImageMap(image.c_str(), "diffColor", "Texture");
    EXPECT_EQ(map, 5);
    EXPECT_EQ(helper.currentIndex(), map);
    helper.setName("Map");
    helper.addImageMap(image.c_str(), "bump", nullptr);
    helper.setName("Bump");
    EXPECT_EQ(helper.end(), ZTe_OK);
    const std::string dump = scene->dump();
    for (const char* line :
         {"item Map type=imageMap parent=mask#4\n", "item Map setup effect=\"diffColor\"\n",
          "item txtrLocator#8 setup uvMap=\"Texture\"\n", "item txtrLocator#8 setup projType=6\n",
          "item Bump type=imageMap parent=mask#4\n", "link shadeLoc Map -> videoStill#6\n",
          "link shadeLoc Map -> txtrLocator#8\n", "link shadeLoc Bump -> txtrLocator#11\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    EXPECT_EQ(dump.find("item txtrLocator#11 setup"), std::string::npos); // no UV map named
    EXPECT_NE(dump.find("item videoStill#6 setup filename=\"" + image + "\"\n"), std::string::npos);
}

TEST_F(SceneBuild, LoadImageMakesAClipAndNothingElse)
{
    ztfake::TempFolder folder;
    folder.write("wood.tga", "pixels");
    helper.addItem("locator");
    helper.loadImage(folder.path("wood.tga").c_str());
    helper.loadImage(folder.path("missing.tga").c_str()); // no failure
    EXPECT_TRUE(helper.ok());
    EXPECT_EQ(helper.currentIndex(), 0);
    ASSERT_EQ(scene->items().size(), 2u);
    EXPECT_EQ(scene->items()[1]->type().name, "videoStill");
    EXPECT_EQ(scene->calls(ZtGuids::Scene1, 16), 2);
}

TEST_F(SceneBuild, RoughnessComesFromTheSpecularExponentWithinZeroAndOne)
{
    const struct
    {
        double exponent, rough;
    } cases[] = {{4.0, 1.0},      {64.0, 0.6},      {4096.0, 0.0}, {1.0, 1.0},
                 {1e9, 0.0},      {0.0, 1.0},       {-5.0, 1.0},   {NAN, 1.0},
                 {INFINITY, 1.0}, {-INFINITY, 1.0}, {16.0, 0.8},   {1.0 / 1024.0, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(CZtSceneHelper::RoughnessFromExponent(c.exponent), c.rough, 1e-12) << c.exponent;
    helper.addItem("advancedMaterial");
    helper.setName("M");
    helper.setRoughnessFromExponent(64.0);
    EXPECT_NE(scene->dump().find("item M setup rough=0.6\n"), std::string::npos);
}

} // namespace
