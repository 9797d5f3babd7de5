// lights_test.cpp -- defaults and copies of lights and scene settings.
#include <gtest/gtest.h>

#include <tallyreel/lights.h>

TEST(Lights, NewLightIsAWhiteDirectionLight)
{
    dlLight light;
    EXPECT_EQ(light.Kind, dlLight::Direction);
    EXPECT_EQ(light.Flag, 1);
    for (float v : {light.Value1, light.Intensity, light.Value2, light.Red, light.Green, light.Blue})
        EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(light.Vector[0], 0.0f);
    EXPECT_EQ(light.Vector[1], 0.0f);
    EXPECT_EQ(light.Vector[2], 1.0f);
    for (float v :
         {light.Position[0], light.Position[1], light.Position[2], light.ConeAngle, light.Value4,
          light.Angles[0], light.Angles[1], light.Angles[2], light.Radius, light.Radiance, light.SpotEdge,
          light.Spread, light.VolumeRadius, light.VolumeHeight, light.TargetDistance})
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(light.Enabled + light.Shadows + light.Volumetrics + light.ShadowSamples + light.VolumeSamples,
              0);
    EXPECT_TRUE(light.Name.empty());

    light.Name = u"Sun";
    light.Position[2] = 4;
    light.TargetDistance = 2;
    dlLight copy(light), assigned;
    assigned = light;
    for (const dlLight* l : {&copy, &assigned}) {
        EXPECT_EQ(l->Name, u"Sun");
        EXPECT_EQ(l->Position[2], 4.0f);
        EXPECT_EQ(l->TargetDistance, 2.0f);
    }
}

TEST(Lights, SceneDefaultsAndCopies)
{
    dlScene scene;
    double r, g, b;
    EXPECT_EQ(scene.getFloorOrient(), 2);
    EXPECT_FALSE(scene.getFloorDir() || scene.getFloorVisibility() || scene.getBkplVisibility()
                 || scene.getEnvVisibility());
    EXPECT_EQ(scene.getFloorType() + scene.getBackgroundTypeStr() + scene.getBackPlateImage()
                  + scene.getEnvironmentImage(),
              "");
    EXPECT_EQ(scene.getBackgroundType(), 0);
    scene.getBackgroundColor1(r, g, b);
    EXPECT_TRUE(r == 0 && g == 0 && b == 0);
    scene.getBackgroundColor2(r, g, b);
    EXPECT_TRUE(r == 0 && g == 0 && b == 0);
    EXPECT_EQ(scene.getBackgroundBrightness() + scene.getRenderingBrightness() + scene.getSceneReflectivity(),
              0);

    scene.setFloorType("reflect");
    scene.setBackgroundTypeStr("Env_Gradient");
    scene.setBackPlateImage("/images/plate.png");
    scene.setEnvironmentImage(nullptr);
    scene.setEnvVisibility(true);
    scene.setFloorDir(true);
    scene.setBackgroundColor1(0.1, 0.2, 0.3);
    scene.setBackgroundColor2(0.4, 0.5, 0.6);
    scene.setBackgroundBrightness(0.7);
    scene.setRenderingBrightness(0.8);
    scene.setSceneReflectivity(0.9);
    dlScene copy(scene), assigned;
    assigned = scene;
    for (const dlScene* s : {&copy, &assigned}) {
        EXPECT_EQ(s->getFloorType(), "reflect");
        EXPECT_EQ(s->getBackgroundTypeStr(), "Env_Gradient");
        EXPECT_EQ(s->getBackPlateImage(), "/images/plate.png");
        EXPECT_EQ(s->getEnvironmentImage(), "");
        EXPECT_TRUE(s->getEnvVisibility() && s->getFloorDir());
        double c[6];
        s->getBackgroundColor1(c[0], c[1], c[2]);
        s->getBackgroundColor2(c[3], c[4], c[5]);
        for (int i = 0; i < 6; i++)
            EXPECT_DOUBLE_EQ(c[i], 0.1 * (i + 1));
        EXPECT_DOUBLE_EQ(s->getBackgroundBrightness(), 0.7);
        EXPECT_DOUBLE_EQ(s->getRenderingBrightness(), 0.8);
        EXPECT_DOUBLE_EQ(s->getSceneReflectivity(), 0.9);
    }
}
