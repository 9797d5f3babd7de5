// records_scene.cpp -- archived forms of renderer materials, scene
// settings, walls and scenes.
#include <docwriter/scenerecords.h>

#include <stdexcept>

namespace docwriter {

namespace {

unsigned Effective(unsigned version)
{
    return version == 0 ? 5000 : version;
}

void Words(ArchiveWriter& w, std::initializer_list<int> carried)
{
    for (int k : carried)
        w.i32(1000 + k);
}

void Reals(ArchiveWriter& w, int first, int last)
{
    for (int k = first; k <= last; k++)
        w.f64(k + 0.5);
}

void ObjectList(ArchiveWriter& w, int nodes)
{
    w.count(uint64_t(nodes));
    for (int i = 0; i < nodes; i++)
        WriteNodeName(w, u"listed");
}

void Colour(ArchiveWriter& w, const std::array<double, 3>& c)
{
    w.f64(c[0]).f64(c[1]).f64(c[2]);
}

} // namespace

void WriteRendererMaterial(ArchiveWriter& w, const RendererMaterialForm& m, unsigned version)
{
    const unsigned v = Effective(version);
    w.beginObject("moVXMaterialProperties_c", 1);
    w.i32(m.type).u32(m.colour).u32(m.colour2).u32(m.colour3);
    Reals(w, 0, 0);
    w.i32(1000).i32(m.mappingType).i32(1001);
    w.f64(m.offsetU).f64(m.offsetV).f64(m.rotation).f64(m.width).f64(m.height);
    if (v >= 3613) {
        Reals(w, 1, 1);
        Words(w, {2});
    }
    if (v >= 3644)
        Words(w, {3});
    if (v >= 3634)
        w.f64(m.scaleU).f64(m.scaleV).i32(m.scaleFlag);
    Words(w, {4, 5});
    w.f64(m.angle1).f64(m.angle2);
    Words(w, {6, 7, 8});
    w.wideString(u"t0").wideString(m.textureFile);
    Words(w, {9});
    w.f64(m.ambient).f64(m.diffuse).f64(m.specular).f64(m.shininess).f64(m.transparency).f64(m.emission);
    Words(w, {10});
    Reals(w, 2, 13);
    Words(w, {11});
    WriteVec3(w, m.axisU);
    WriteVec3(w, m.axisV);
    ObjectList(w, m.listNodes1);
    WriteVec3(w, m.origin);
    ObjectList(w, m.listNodes2);
    w.f64(m.mappingScale);
    Reals(w, 14, 14);
    Words(w, {12, 13});
    Reals(w, 15, 18);
    if (v < 3870 || v > 3880)
        Words(w, {14});
    Reals(w, 19, 24);
    w.wideString(m.extraFile);
    Words(w, {15});
    if (v >= 3215)
        Words(w, {16, 17, 18, 19});
    if (v >= 3230)
        Words(w, {20});
    if (v >= 3236)
        Words(w, {21});
    if (v >= 3262) {
        Reals(w, 25, 25);
        Words(w, {22});
    }
    if (v >= 3267)
        Words(w, {23});
    if (v >= 3469)
        Reals(w, 26, 26);
    if (v >= 3511) {
        Words(w, {24});
        Reals(w, 27, 27);
        Words(w, {25});
    }
    if (v >= 3556)
        w.wideString(m.appearanceName);
    if (v >= 3570)
        Words(w, {26});
    if (v >= 3691)
        Words(w, {27});
    if (v >= 3995) {
        w.wideString(u"t1");
        Reals(w, 28, 29);
        Words(w, {28});
    }
    if (v >= 4152) {
        Words(w, {29});
        Reals(w, 30, 30);
    }
}

void WriteWallInfo(ArchiveWriter& w, const WallInfoForm& info, unsigned version)
{
    w.wideString(info.text1).wideString(info.text2);
    w.i32(info.intValue1).i32(info.reflective).i32(info.intValue2);
    if (Effective(version) >= 3601)
        w.i32(info.intValue3);
}

void WriteSceneSettings(ArchiveWriter& w, const SceneSettingsForm& s, unsigned version)
{
    const unsigned v = Effective(version);
    w.beginObject("vxSceneData_c", 1);
    w.wideString(s.scenePath).wideString(s.sceneName).wideString(s.sceneName2);
    w.i32(s.floorShadowMode).i32(s.intValue1).i32(s.intValue2).i32(s.intValue3);
    w.i32(int32_t(s.entries.size()));
    for (const auto& [number, info] : s.entries) {
        if (v >= 3576)
            w.i32(number);
        WriteWallInfo(w, info, version);
    }
    w.f64(0.1).f64(0.2).f64(0.3).f64(0.4);
    w.i32(4).i32(5).i32(6).i32(s.backgroundType);
    Colour(w, s.background1);
    Colour(w, s.background2);
    w.wideString(s.backplateImage).f64(5.5).i32(7).i32(8);
    Colour(w, {0.3, 0.3, 0.3});
    Colour(w, {0.4, 0.4, 0.4});
    w.wideString(s.environmentImage).f64(6.5).f64(7.5).i32(9).i32(10);
    Colour(w, {0.5, 0.5, 0.5});
    w.f64(8.5).f64(9.5).i32(11).i32(12);
    if (v >= 3596)
        w.i32(s.intValue13).i32(s.intValue14).i32(s.intValue15);
    if (v >= 3898)
        w.i32(s.intValue16);
    if (v >= 4501)
        Colour(w, s.brightness);
    if (v >= 4881)
        w.i32(s.intValue17);
}

void WriteWall(ArchiveWriter& w, const WallForm& wall, unsigned version)
{
    const unsigned v = Effective(version);
    if (wall.type < 1 || wall.type > 3)
        return;
    if (v < 4479) {
        if (wall.renderer)
            WriteRendererMaterial(w, *wall.renderer, version);
        else
            w.nullObject();
    }
    w.i32(wall.intValue2);
    if (v >= 3909)
        w.i32(wall.intValue3);
    if (v >= 4479) {
        if (wall.visual)
            WriteVisualProperties(w, *wall.visual, version);
        else
            w.nullObject();
        w.i32(wall.intValue1);
    }
    if (wall.type == 1) {
        for (float c : wall.corners)
            w.f32(c);
        for (int i = 0; i < 3; i++)
            w.f32(wall.normal[i]).f32(wall.tangent[i]);
    }
}

void WriteRendererScene(ArchiveWriter& w, const RendererSceneForm& s, unsigned version)
{
    const unsigned v = Effective(version);
    WriteNodeName(w, s.nodeName);
    for (int i = 0; i < 6; i++)
        w.i32(100 + i);
    if (s.settingsAsNodeName)
        WriteNodeName(w, u"not settings");
    else if (s.settings)
        WriteSceneSettings(w, *s.settings, version);
    else
        w.nullObject();
    w.i32(int32_t(s.walls.size()));
    for (const auto& [number, wall] : s.walls) {
        if (v >= 3576)
            w.i32(number);
        w.i32(wall.type);
        WriteWall(w, wall, version);
    }
    WriteBox(w, s.bounds);
    w.i32(s.floorOrientation);
    WriteXform(w, s.transform);
    WriteNodeName(w, u"dropped");
    w.i32(s.floorDirection).f64(s.floorOffset).i32(s.floorOffsetNegated).f64(s.realValue1).f64(s.realValue2);
    w.i32(s.floorShadows).f32(s.floorReflectivity);
    w.i32(s.intValue1);
    if (v >= 3666)
        w.i32(s.intValue3);
    if (v >= 3898)
        w.i32(s.intValue7);
    if (v >= 4624)
        w.i32(s.intValue8);
}

WallForm SampleWall(unsigned version)
{
    WallForm wall;
    if (Effective(version) < 4479) {
        RendererMaterialForm m;
        m.textureFile = u"wood.jpg";
        m.listNodes1 = 1;
        wall.renderer = m;
    } else {
        wall.visual = VisualPropertiesForm{};
    }
    wall.intValue1 = 11, wall.intValue2 = 12, wall.intValue3 = 13;
    for (int i = 0; i < 12; i++)
        wall.corners[i] = float(i);
    wall.normal[0] = 1, wall.normal[1] = 2, wall.normal[2] = 3;
    wall.tangent[0] = 4, wall.tangent[1] = 5, wall.tangent[2] = 6;
    return wall;
}

RendererSceneForm SampleRendererScene(unsigned version)
{
    RendererSceneForm s;
    SceneSettingsForm settings;
    WallInfoForm floor;
    floor.reflective = 1;
    settings.entries = {{0, floor}, {1, WallInfoForm{}}};
    s.settings = settings;
    for (int k = 0; k < 6; k++)
        s.walls.emplace_back(k, SampleWall(version));
    s.bounds.minimum[0] = s.bounds.minimum[1] = s.bounds.minimum[2] = 0;
    s.bounds.maximum[0] = 2, s.bounds.maximum[1] = 4, s.bounds.maximum[2] = 6;
    s.bounds.centre[0] = 1, s.bounds.centre[1] = 2, s.bounds.centre[2] = 3;
    s.bounds.radius = 3.7416573867739413;
    s.floorDirection = 1;
    s.floorShadows = 1;
    s.floorReflectivity = 0.25f;
    s.realValue2 = 2.5;
    return s;
}

void RegisterSceneRecordWriters(std::map<std::string, RecordWriter>& r)
{
    r["vxmaterial"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        RendererMaterialForm m;
        m.textureFile = u"wood.jpg";
        m.appearanceName = u"oak";
        WriteRendererMaterial(w, m, version);
    };
    r["scenesettings"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
        if (args.size() != 1)
            throw std::invalid_argument("scenesettings needs N");
        SceneSettingsForm s;
        const int n = std::stoi(args[0]);
        for (int i = 0; i < n; i++) {
            WallInfoForm info;
            info.reflective = i == 0 ? 1 : 0;
            s.entries.emplace_back(i, info);
        }
        WriteSceneSettings(w, s, version);
    };
    r["scene"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        WriteRendererScene(w, SampleRendererScene(version), version);
    };
}

} // namespace docwriter
