// records_material.cpp -- archived forms of material properties, lights and
// decal appearance records, and their samples.
#include <algorithm>
#include <stdexcept>

#include <docwriter/records.h>

namespace docwriter {

namespace {

unsigned Effective(unsigned version)
{
    return version == 0 ? 5000 : version;
}

void WriteDoubles(ArchiveWriter& w, const double* values, size_t count)
{
    for (size_t i = 0; i < count; i++)
        w.f64(values[i]);
}

void WriteFloats(ArchiveWriter& w, const float* values, size_t count)
{
    for (size_t i = 0; i < count; i++)
        w.f32(values[i]);
}

} // namespace

void WriteUserProperties(ArchiveWriter& w, const std::vector<UserPropertyForm>& properties)
{
    w.i32(int32_t(properties.size()));
    for (const UserPropertyForm& p : properties) {
        w.i32(p.kind);
        if (p.kind == 0)
            w.f32(p.real);
        else if (p.kind == 1)
            w.i32(p.integer);
        else if (p.kind == 2)
            w.wideString(p.text);
    }
}

void WriteTexture(ArchiveWriter& w, const TextureForm& t, unsigned version)
{
    WriteDoubles(w, t.size, 2);
    WriteDoubles(w, t.mappingPair, 4);
    WriteDoubles(w, t.mappingTriple, 6);
    w.f64(t.rotationDegrees).wideString(t.fileName).i16(t.kind).i32(t.flag);
    if (Effective(version) >= 3870)
        WriteDoubles(w, t.param, 2);
}

void WriteAppearance(ArchiveWriter& w, const AppearanceForm& a, unsigned version)
{
    unsigned v = Effective(version);
    w.i32(a.link[0]).i32(a.link[1]).wideString(a.name).u8(a.mappingKind).i32(a.colour);
    WriteFloats(w, a.frame, 10);
    if (v >= 4178)
        w.i32(a.index).f32(a.reflection);
    if (v >= 4258)
        w.f32(a.aux1);
    if (v >= 4288) {
        WriteFloats(w, a.aux2to4, 3);
        w.i32(a.auxMode);
    }
    if (v >= 4453) {
        w.f32(a.aux5).f32(a.aux6).wideString(a.imageFile).u32(a.specularColour);
        w.f32(a.roughness).f32(a.refractionIndex).wideString(a.bumpFile);
        w.f32(a.gatedValue1).f32(a.gatedValue2).f32(a.luminous).u32(a.flags);
    }
    if (v >= 4474) {
        w.f32(a.transparencyRoughness).i32(a.finishIndex);
        WriteFloats(w, a.aux7to14, 8);
    }
    if (v >= 4511)
        w.f32(a.knurlSize).f32(a.aux16);
    if (v >= 4525)
        w.f32(a.dimpleSize);
}

void WriteMaterial(ArchiveWriter& w, const MaterialForm& m, unsigned version)
{
    unsigned v = Effective(version);
    w.wideString(m.materialName).wideString(m.name);
    WriteDoubles(w, m.factors, 4);
    if (v >= 371)
        w.f64(m.transparency).f64(m.emission);
    if (v >= 2360) {
        w.i32(m.texture ? 1 : 0);
        if (m.texture)
            WriteTexture(w, *m.texture, version);
    }
    if (v >= 2389)
        for (int32_t o : m.options)
            w.i32(o);
    if (v >= 2566)
        w.wideString(m.extraText);
    if (v >= 3508)
        w.i32(m.option6);
    if (v >= 3870) {
        w.i32(m.appearance ? 1 : 0);
        if (m.appearance)
            WriteAppearance(w, *m.appearance, version);
    }
    WriteUserProperties(w, m.userProperties);
}

void WriteLight(ArchiveWriter& w, const LightForm& l, unsigned version)
{
    unsigned v = Effective(version);
    w.beginObject(l.className, 1);
    if (v < 1064) {
        w.f64(l.intensity).f64(l.s).f64(l.value1).f64(l.value2).f64(l.t).f64(l.u);
        WriteDoubles(w, l.P, 3);
        WriteDoubles(w, l.Q, 3);
        WriteDoubles(w, l.R, 3);
        w.u32(l.colour).i32(l.number1);
    } else {
        w.f64(l.intensity)
            .f64(l.value1)
            .f64(l.value2)
            .u32(l.colour)
            .i32(l.number1)
            .i32(l.flag)
            .i32(l.number2);
        if (v >= 1106)
            w.i32(l.number3);
    }
    if (v >= 381) {
        w.wideString(l.name);
        if (v < 1031 || v >= 1108)
            w.wideString(l.secondName);
    }
    if (v >= 4502)
        w.i32(l.enabled);
    else if (v >= 3265)
        w.i32(l.skipped);
    if (v >= 3330)
        w.i32(l.number4);
    if (v >= 4516)
        w.i32(l.enabledAgain).f64(l.radiance).i32(l.shadows).f64(l.shadowSamples);
    WriteUserProperties(w, l.userProperties);
    if (v >= 4598)
        w.i32(l.lightNumber);

    if (l.className == "moDirectionLight_c") {
        if (v >= 1064)
            WriteDoubles(w, l.direction, 3);
        if (v >= 4516)
            w.f64(l.spread);
    } else if (l.className == "moPointLight_c") {
        if (v >= 1064)
            WriteDoubles(w, l.position, 3);
        if (v >= 4516)
            w.f64(l.pointRadius).i32(l.volumetrics).f64(l.volumeRadius).f64(l.volumeSamples);
    } else if (l.className == "moSpotLight_c") {
        if (v >= 1064) {
            WriteDoubles(w, l.position, 3);
            WriteDoubles(w, l.target, 3);
            w.f64(l.coneHalfAngle);
        }
        if (v >= 1087) {
            w.f64(l.spotValue2);
            WriteDoubles(w, l.spotVector, 3);
            w.f64(l.spotScale);
        }
        if (v >= 4516)
            w.f64(l.spotEdge).f64(l.spotRadius).i32(l.volumetrics).f64(l.volumeHeight).f64(l.volumeSamples);
    }
}

void WriteDecalRecord(ArchiveWriter& w, const DecalRecordForm& r, unsigned version)
{
    unsigned v = Effective(version);
    w.u8(r.mappingType);
    WriteFloats(w, r.frame, 10);
    w.wideString(r.maskFile).u8(r.maskMode).i32(r.maskInvert);
    w.u32(r.colourCount ? *r.colourCount : uint32_t(r.maskColours.size()));
    for (int32_t c : r.maskColours)
        w.i32(c);
    WriteTexture(w, r.texture, version);
    WriteMaterial(w, r.material, version);
    w.i32(r.placementCount ? *r.placementCount : int32_t(r.placements.size()));
    for (const PlacementForm& p : r.placements) {
        w.i32(p.faceId).f32(p.transU).f32(p.transV).f32(p.angleUV);
        if (v >= 4828)
            w.f32(p.rotationDegrees).f32(p.offsetU).f32(p.offsetV).i32(p.mirror);
    }
    if (v >= 4504)
        w.i32(r.useUnderlyingAppearance);
    if (v >= 4540)
        w.i32(r.decalId);
}

TextureForm SampleTexture()
{
    TextureForm t;
    t.size[0] = 2, t.size[1] = 4;
    const double pair[4] = {0.5, 0.25, 0.125, 0.0625};
    std::copy(pair, pair + 4, t.mappingPair);
    for (int i = 0; i < 6; i++)
        t.mappingTriple[i] = i + 1;
    t.rotationDegrees = 30;
    t.fileName = u"C:\\Tex\\brick.png";
    t.kind = -1; // stored 0xFFFF
    t.flag = 7;
    t.param[0] = 0.75, t.param[1] = -0.5;
    return t;
}

AppearanceForm SampleAppearance()
{
    AppearanceForm a;
    a.link[0] = 11, a.link[1] = 12;
    a.name = u"Brushed";
    a.mappingKind = 4;
    a.colour = 0x00102030;
    const float frame[10] = {0, 0, 1, 1, 0, 0, 5, 6, 7, 2.5f};
    std::copy(frame, frame + 10, a.frame);
    a.index = 9;
    a.reflection = 0.25f;
    a.aux1 = 1.5f;
    a.aux2to4[0] = 2.5f, a.aux2to4[1] = 3.5f, a.aux2to4[2] = 4.5f;
    a.auxMode = 3;
    a.aux5 = 5.5f, a.aux6 = 6.5f;
    a.imageFile = u"C:\\Prog\\Data\\Graphics\\Materials\\wood.jpg";
    a.specularColour = 0x00405060;
    a.roughness = 0.375f;
    a.refractionIndex = 1.5f;
    a.bumpFile = u"D:\\DATA\\IMAGES\\bump\\x.png";
    a.gatedValue1 = 0.125f, a.gatedValue2 = 0.875f;
    a.luminous = 2.0f;
    a.flags = 0x5260; // bits 5, 6, 9, 12 and 14
    a.transparencyRoughness = 0.0625f;
    a.finishIndex = 4;
    for (int i = 0; i < 8; i++)
        a.aux7to14[i] = float(8 + i);
    a.knurlSize = 0.25f;
    a.aux16 = 45;
    a.dimpleSize = 0.75f;
    return a;
}

MaterialForm SampleMaterial()
{
    MaterialForm m;
    m.materialName = u"texture";
    m.name = u"Oak";
    const double factors[4] = {0.5, 0.625, 0.375, 0.8125};
    std::copy(factors, factors + 4, m.factors);
    m.transparency = 0.25, m.emission = 0.125;
    m.texture = SampleTexture();
    const int32_t options[5] = {2, 3, 4, 5, 6};
    std::copy(options, options + 5, m.options);
    m.extraText = u"extra";
    m.option6 = 7;
    m.appearance = SampleAppearance();
    UserPropertyForm real, integer, text, other;
    real.kind = 0, real.real = 1.5f;
    integer.kind = 1, integer.integer = -4;
    text.kind = 2, text.text = u"note";
    other.kind = 7;
    m.userProperties = {real, integer, text, other};
    return m;
}

LightForm SampleLight(const std::string& className)
{
    LightForm l;
    l.className = className;
    l.intensity = 0.5, l.value1 = 1.5, l.value2 = 2.5;
    l.s = 2, l.t = 30, l.u = 0.75;
    l.P[0] = 1, l.Q[2] = -1, l.R[1] = 1;
    l.colour = 0x00112233;
    l.number1 = 5, l.flag = 1, l.number2 = 9, l.number3 = 6;
    l.name = u"Key", l.secondName = u"Second";
    l.skipped = 77;
    l.enabled = 1;
    l.number4 = 4;
    l.enabledAgain = 0;
    l.radiance = 6.5, l.shadows = 1, l.shadowSamples = 32;
    UserPropertyForm p;
    p.kind = 1, p.integer = 8;
    l.userProperties = {p};
    l.lightNumber = 7;
    l.direction[1] = -1;
    l.spread = 0.25;
    l.position[0] = 10, l.position[1] = 20, l.position[2] = 30;
    l.volumetrics = 1, l.volumeSamples = 24;
    l.pointRadius = 1.25, l.volumeRadius = 3.5;
    l.target[0] = 10, l.target[1] = 20;
    l.coneHalfAngle = 22.5;
    l.spotValue2 = 0.5, l.spotVector[2] = -1, l.spotScale = 4;
    l.spotEdge = 0.125, l.spotRadius = 0.625, l.volumeHeight = 50;
    return l;
}

DecalRecordForm SampleDecalRecord()
{
    DecalRecordForm r;
    r.mappingType = 3;
    const float frame[10] = {0, 1, 0, 0, 0, 1, 1, 2, 3, 0.5f};
    std::copy(frame, frame + 10, r.frame);
    r.maskFile = u"C:\\masks\\m.png";
    r.maskMode = 2;
    r.maskInvert = 1;
    r.maskColours = {0x0000FF, 0x00FF00};
    r.texture = SampleTexture();
    r.texture.fileName = u"C:\\decals\\logo.jpg";
    r.material.materialName = u"decal";
    r.material.name = u"Logo";
    r.material.factors[3] = 0.5;
    UserPropertyForm text;
    text.kind = 2, text.text = u"decal";
    r.material.userProperties = {text};
    PlacementForm a, b;
    a.faceId = 41, a.transU = 1.5f, a.transV = 2.5f, a.angleUV = 30;
    a.rotationDegrees = 45, a.offsetU = 0.25f, a.offsetV = 0.75f, a.mirror = 1;
    b.faceId = 42, b.transU = 999, b.transV = 999;
    b.rotationDegrees = 90, b.offsetU = -0.5f, b.offsetV = 0.5f;
    r.placements = {a, b};
    r.useUnderlyingAppearance = 0;
    r.decalId = 17;
    return r;
}

void RegisterMaterialRecordWriters(std::map<std::string, RecordWriter>& r)
{
    r["material"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        WriteMaterial(w, SampleMaterial(), version);
    };
    r["material-plain"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        MaterialForm m;
        m.name = u"Plain";
        const double factors[4] = {0.5, 0.6, 0.7, 0.8};
        std::copy(factors, factors + 4, m.factors);
        WriteMaterial(w, m, version);
    };
    r["light"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
        if (args.size() != 1)
            throw std::runtime_error("record light takes a class name");
        WriteLight(w, SampleLight(args[0]), version);
    };
    r["decalrecord"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        WriteDecalRecord(w, SampleDecalRecord(), version);
    };
}

} // namespace docwriter
