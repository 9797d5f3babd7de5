// scenerecords.h -- archived forms of the renderer scene objects: renderer
// materials, colours, wall settings, scene settings, walls and scenes, each
// with the fields of a given document version (0 stands for 5000). Walls
// and colours are bare layouts (no class tag), as scenes and scene
// settings store them.
//
// Registered record writers (description language, "record NAME ARGS"):
//   vxmaterial                     the sample renderer material object
//   scenesettings N                a vxSceneData_c object with N walls
//                                  (numbered 0 to N - 1, the floor
//                                  reflective)
//   scene                          the sample cubical scene: six
//                                  rectangular walls and scene settings
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <docwriter/archive.h>
#include <docwriter/records.h>
#include <docwriter/tessrecords.h>

namespace docwriter {

// A renderer material. The values the reader only carries are written as
// carried word k = 1000 + k, carried real k = k + 0.5, carried text k =
// "tK", so a reader shows which of them it read.
struct RendererMaterialForm
{
    int32_t type = 1;
    uint32_t colour = 0x0000FF, colour2 = 0x00FF00, colour3 = 0xFF0000;
    int32_t mappingType = 4;
    double offsetU = 0, offsetV = 0, rotation = 0, width = 1, height = 1;
    double scaleU = 0, scaleV = 0; // from 3634
    int32_t scaleFlag = 0;
    double angle1 = 0, angle2 = 0;
    std::u16string textureFile;
    double ambient = 1, diffuse = 1, specular = 1, shininess = 0.3125, transparency = 0, emission = 0;
    double axisU[3] = {1, 0, 0}, axisV[3] = {0, 1, 0}, origin[3] = {0, 0, 0};
    double mappingScale = 0;
    std::u16string extraFile;
    std::u16string appearanceName;      // from 3556
    int listNodes1 = 0, listNodes2 = 0; // node names in the two object lists
};
// The object (tag and fields).
void WriteRendererMaterial(ArchiveWriter& w, const RendererMaterialForm& m, unsigned version);

struct WallInfoForm
{
    std::u16string text1 = u"one", text2 = u"two";
    int32_t intValue1 = 0, reflective = 0, intValue2 = 0;
    int32_t intValue3 = 0; // from 3601
};
void WriteWallInfo(ArchiveWriter& w, const WallInfoForm& info, unsigned version);

struct SceneSettingsForm
{
    std::u16string scenePath, sceneName = u"SCENE", sceneName2;
    int32_t floorShadowMode = 0, intValue1 = 0, intValue2 = 0, intValue3 = 0;
    std::vector<std::pair<int32_t, WallInfoForm>> entries; // numbers written from 3576
    int32_t backgroundType = 1;
    std::array<double, 3> background1 = {1, 1, 1}, background2 = {1, 1, 1};
    std::u16string backplateImage, environmentImage;
    int32_t intValue13 = 13, intValue14 = 14, intValue15 = 15; // from 3596
    int32_t intValue16 = 16;                                   // from 3898
    std::array<double, 3> brightness = {0.5, 0.25, 0.125};     // from 4501
    int32_t intValue17 = 17;                                   // from 4881
};
// The object (tag and fields); the members without a form field are
// written as fixed sample values.
void WriteSceneSettings(ArchiveWriter& w, const SceneSettingsForm& s, unsigned version);

struct WallForm
{
    int32_t type = 1;                             // 1 rectangular, 2 circular, 3 spherical; others no layout
    std::optional<RendererMaterialForm> renderer; // below 4479 (else null)
    std::optional<VisualPropertiesForm> visual;   // from 4479 (else null)
    int32_t intValue1 = 0, intValue2 = 0;
    int32_t intValue3 = 0; // from 3909
    float corners[12] = {};
    float normal[3] = {}, tangent[3] = {};
};
// The bare layout (no type).
void WriteWall(ArchiveWriter& w, const WallForm& wall, unsigned version);

struct RendererSceneForm
{
    std::u16string nodeName = u"Scene";
    std::optional<SceneSettingsForm> settings;
    bool settingsAsNodeName = false;                 // a node name in place of the settings
    std::vector<std::pair<int32_t, WallForm>> walls; // numbers written from 3576
    BoxForm bounds;
    int32_t floorOrientation = 0;
    XformForm transform;
    int32_t floorDirection = 0;
    double floorOffset = 0;
    int32_t floorOffsetNegated = 0;
    double realValue1 = 0, realValue2 = 0;
    int32_t floorShadows = 0;
    float floorReflectivity = 0;
    int32_t intValue1 = 1;
    int32_t intValue3 = 3; // from 3666
    int32_t intValue7 = 7; // from 3898
    int32_t intValue8 = 8; // from 4624
};
// The bare layout (scenes have no class tag).
void WriteRendererScene(ArchiveWriter& w, const RendererSceneForm& scene, unsigned version);

// A rectangular wall with sample corners, normal and tangent, a renderer
// material below 4479 and visual properties from it.
WallForm SampleWall(unsigned version);
// Six sample walls numbered 0 to 5, scene settings with a reflective floor,
// bounds (0, 0, 0)-(2, 4, 6).
RendererSceneForm SampleRendererScene(unsigned version);

void RegisterSceneRecordWriters(std::map<std::string, RecordWriter>& registry);

} // namespace docwriter
