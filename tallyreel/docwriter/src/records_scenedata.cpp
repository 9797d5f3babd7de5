// records_scenedata.cpp -- the scene data stream and its document.
#include <docwriter/document.h>
#include <docwriter/scenedata.h>

namespace docwriter {

namespace {

void Text(ArchiveWriter& w, const std::u16string& s, bool narrow)
{
    if (narrow)
        w.narrowString(std::string(s.begin(), s.end())); // ASCII samples only
    else
        w.wideString(s);
}

void Tags(ArchiveWriter& w, const std::vector<std::pair<uint32_t, std::u16string>>& tags, bool narrow)
{
    w.u32(uint32_t(tags.size()));
    for (const auto& [id, text] : tags) {
        w.u32(id);
        Text(w, text, narrow);
    }
}

} // namespace

Bytes WriteShaderData(const ShaderDataForm& f)
{
    ArchiveWriter w;
    const uint32_t v = f.version;
    const bool n = f.narrowStrings;
    w.u32(v);
    w.u32(uint32_t(f.masks.size()));
    for (const MaskMaterialForm& m : f.masks) {
        Text(w, m.maskName, n);
        Text(w, m.maskType, n);
        Text(w, m.maskPTag, n);
        Text(w, m.materialName, n);
        for (float c : m.diffuse)
            w.f32(c);
        w.u8(m.atRoot ? 1 : 0);
        if (v >= 1) {
            w.u32(uint32_t(m.channels.size()));
            for (const auto& [name, value] : m.channels) {
                Text(w, name, n);
                w.f32(value);
            }
            Tags(w, m.tags, n);
        }
    }
    const EnvironmentForm& e = f.environment;
    Text(w, e.name, n);
    if (v >= 2)
        Tags(w, e.tags, n);
    if (v >= 8) {
        w.f32(e.whiteLevel)
            .u8(e.clamp)
            .f32(e.gamma)
            .u8(e.bloom)
            .f32(e.bloomThr)
            .f32(e.bloomRad)
            .f32(e.toneAmt);
    }
    if (v >= 3) {
        w.u8(f.camera ? 1 : 0);
        if (f.camera) {
            const CameraForm& c = *f.camera;
            for (float x : c.rotation)
                w.f32(x);
            for (float x : c.translation)
                w.f32(x);
            w.f32(c.target);
            if (v >= 4)
                w.f32(c.focalLength).i32(c.projType);
            if (v >= 6) {
                w.i32(c.viewCount ? *c.viewCount : int32_t(c.views.size()));
                for (const CustomViewForm& view : c.views) {
                    Text(w, view.name, n);
                    w.u32(view.length ? *view.length : uint32_t(view.content.size()));
                    w.raw(view.content);
                }
            }
            if (v >= 8) {
                w.f32(c.focusDist).f32(c.fStop).i32(c.frameWidth).i32(c.frameHeight).u8(c.rdof);
                Text(w, c.preview, n);
                Text(w, c.full, n);
            }
            if (v >= 9)
                Text(w, c.imageFormat, n);
        }
    }
    if (v >= 5) {
        w.u8(f.scene ? 1 : 0);
        if (f.scene) {
            const SceneForm& s = *f.scene;
            Text(w, s.environmentImage, n);
            w.u8(s.envVisible);
            Text(w, s.backPlateImage, n);
            w.u8(s.backPlateVisible);
            if (v >= 7) {
                Text(w, s.floor, n);
                w.u8(s.floorFlip).u8(s.floorVisible);
            }
            if (v >= 10)
                Text(w, s.floorType, n);
        }
    }
    return w.bytes();
}

ShaderDataForm SampleShaderData()
{
    ShaderDataForm f;
    MaskMaterialForm a;
    a.maskName = u"Body";
    a.maskType = u"ILF_Part";
    a.maskPTag = u"Gear/Body";
    a.materialName = u"Brushed steel";
    a.diffuse[0] = 0.25f, a.diffuse[1] = 0.5f, a.diffuse[2] = 0.75f, a.diffuse[3] = 0.9f;
    a.atRoot = true;
    a.channels = {{u"specAmt", 0.4f}, {u"rough", 0.125f}};
    a.tags = {{0x584D544C, u"true"}};
    MaskMaterialForm b;
    b.maskName = u"Caf\u00e9";
    b.materialName = u"Glass";
    b.diffuse[0] = 1, b.diffuse[3] = 0.5f;
    f.masks = {a, b};
    f.environment.name = u"Studio";
    f.environment.tags = {{0x454E5654, u"dome"}, {0x454E5632, u"second"}};
    f.environment.whiteLevel = 2.5f, f.environment.gamma = 2.2f, f.environment.bloomThr = 0.8f;
    f.environment.bloomRad = 3.0f, f.environment.toneAmt = 0.6f;
    f.environment.clamp = true, f.environment.bloom = true;
    CameraForm c;
    c.rotation[0] = 0.1f, c.rotation[1] = 0.2f, c.rotation[2] = 0.3f;
    c.translation[0] = 1, c.translation[1] = 2, c.translation[2] = 3;
    c.target = 7.5f;
    c.focalLength = 0.05f, c.projType = 1;
    c.focusDist = 4.25f, c.fStop = 2.8f, c.frameWidth = 640, c.frameHeight = 480, c.rdof = true;
    c.preview = u"draft", c.full = u"final", c.imageFormat = u"PNG";
    f.camera = c;
    SceneForm s;
    s.environmentImage = u"C:\\Images\\sky.hdr", s.envVisible = true;
    s.backPlateImage = u"plate.png", s.backPlateVisible = true;
    s.floor = u"XY", s.floorFlip = true, s.floorVisible = false, s.floorType = u"reflect";
    f.scene = s;
    return f;
}

CompoundWriter ShaderDataDocument(const Bytes& shaderData, unsigned modelVersion, unsigned dlVersion)
{
    DocumentLayout layout;
    layout.modelVersion = modelVersion;
    layout.dlVersion = dlVersion;
    CompoundWriter w = BuildDocument(layout);
    w.addStream("ThirdPtyStore/Glisten/ShaderData", shaderData);
    return w;
}

} // namespace docwriter
