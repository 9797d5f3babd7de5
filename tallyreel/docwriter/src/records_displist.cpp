// records_displist.cpp -- archived forms of display items and lists, the
// layer and line-font managers and the "DisplayLists" stream.
#include <array>
#include <stdexcept>

#include <docwriter/displistrecords.h>

namespace docwriter {

namespace {

unsigned Effective(unsigned version)
{
    return version == 0 ? 5000 : version;
}

DisplayItemForm Item(int32_t kind)
{
    DisplayItemForm item;
    item.kind = kind;
    return item;
}

XformForm SampleFrame()
{
    XformForm xf;
    xf.translation[0] = 1, xf.translation[1] = 2, xf.translation[2] = 3;
    xf.scale = 2;
    return xf;
}

} // namespace

void ItemVector(int k, double out[3])
{
    out[0] = k + 0.5, out[1] = -(k + 0.25), out[2] = 2.0 * k + 1;
}

void WriteDisplayItem(ArchiveWriter& w, const DisplayItemForm& f, unsigned version)
{
    const unsigned v = Effective(version);
    int vk = 0, rk = 0, ik = 0, fk = 0;
    auto V = [&](int n = 1) {
        for (int i = 0; i < n; i++) {
            double x[3];
            ItemVector(vk++, x);
            WriteVec3(w, x);
        }
    };
    auto R = [&](int n = 1) {
        for (int i = 0; i < n; i++)
            w.f64(ItemReal(rk++));
    };
    auto I = [&](int n = 1) {
        for (int i = 0; i < n; i++)
            w.i32(ItemInt(ik++));
    };
    auto Floats = [&](size_t n) {
        for (size_t i = 0; i < n; i++)
            w.f32(0.5f * float(fk++));
    };
    w.i32(f.leading).i32(f.kind);
    switch (f.kind) {
    case 1:
        V(), I(2);
        break;
    case 2:
        V(4), I();
        break;
    case 3:
        V(5), R(2);
        break;
    case 4:
        V(2);
        if (v < 3065)
            w.u32(f.word);
        else
            w.u8(uint8_t(f.word));
        break;
    case 5:
        w.i32(f.count), V(f.count);
        if (v >= 4785)
            I();
        break;
    case 6:
        I(), w.i32(f.count), V(f.count);
        break;
    case 7:
    case 15:
        V(), R(2), I(2), w.wideString(f.text);
        if (v >= 1835)
            I(), R(2);
        if (v >= 2564) {
            w.i16(f.valuesFlag);
            if (f.valuesFlag)
                Floats(f.text.size());
        }
        break;
    case 8:
        V(), WriteXform(w, SampleFrame());
        if (v >= 1326)
            R();
        w.wideString(f.text);
        break;
    case 9:
        I(4), WriteLineFontChoice(w, f.choice, 3, v), I();
        if (v >= 3238)
            I();
        break;
    case 10:
    case 14:
        R(), I(), R(2), I(), w.wideString(f.text);
        if (v >= 1327)
            R();
        if (v >= 2016)
            R();
        break;
    case 11:
        w.wideString(f.text);
        break;
    case 12:
        I(), WriteLineFontChoice(w, f.choice, 3, v);
        if (v >= 3160)
            I();
        if (v >= 3238)
            I();
        w.wideString(f.text);
        break;
    case 13:
        V(5);
        if (v >= 3161)
            R(2);
        break;
    case 18: {
        V();
        if (v >= 2933) {
            w.u32(f.word);
            if (f.word)
                WriteXform(w, SampleFrame());
        }
        R(), w.u32(f.bit), w.wideString(f.text), w.i16(f.valuesFlag);
        if (f.valuesFlag) {
            size_t n = f.text.size();
            if (v >= 2796) {
                n = f.valueCount.value_or(uint32_t(f.text.size()));
                w.u32(uint32_t(n));
            }
            Floats(n);
        }
        break;
    }
    case 19:
        V();
        if (v >= 3006) {
            w.u32(f.word);
            if (f.word)
                WriteXform(w, SampleFrame());
        }
        R(2), w.wideString(f.text), w.wideString(f.text2);
        break;
    case 23:
        if (v >= 4275)
            I(2);
        if (v >= 4374) {
            w.i32(int32_t(f.word));
            if (f.word == 0)
                w.i32(f.count), I(f.count);
        }
        w.wideString(f.text);
        break;
    case 24:
        I(), V(), I(2);
        break;
    case 25:
    case 26:
        I();
        break;
    case 28:
        V(3), I();
        break;
    case 29:
        I(2);
        break;
    case 30:
        V(), I();
        break;
    case 31:
        w.i32(f.count), R(), V(f.count), V(f.count);
        break;
    case 100:
        V(2), I();
        break;
    case 101:
        V(4), I();
        break;
    default:
        break;
    }
}

void WriteDisplayItemList(ArchiveWriter& w, const std::vector<DisplayItemForm>& items, unsigned version)
{
    w.count(items.size());
    for (const DisplayItemForm& item : items)
        WriteDisplayItem(w, item, version);
}

std::vector<int32_t> ReadDisplayKinds()
{
    return {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  13, 14,
            15, 18, 19, 23, 24, 25, 26, 28, 29, 30, 31, 100, 101};
}

void WriteLayerMgr(ArchiveWriter& w, const LayerMgrForm& layers)
{
    w.beginObject("uiLayerMgr_c");
    w.count(layers.names.size());
    for (const auto& [number, name] : layers.names)
        w.i32(number).wideString(name);
    w.count(layers.values.size());
    for (const auto& [number, value] : layers.values)
        w.i32(number).i32(value);
}

void WriteLineFontMgr(ArchiveWriter& w, const LineFontMgrForm& fonts, unsigned version)
{
    w.beginObject("uiLineFontMgr_c");
    w.u16(uint16_t(fonts.entries.size()));
    for (const auto& [lineType, config] : fonts.entries) {
        w.wideString(lineType);
        if (config)
            WriteLFConfig(w, *config, version);
        else
            w.nullObject();
    }
}

Bytes WriteDisplayLists(const DisplayListsForm& f, unsigned version)
{
    const unsigned v = Effective(version);
    ArchiveWriter w;
    w.i32(f.present);
    if (!f.present)
        return w.bytes();
    w.i32(f.recordCount.value_or(int32_t(f.records.size())));
    WriteBox(w, f.bounds);
    if (v >= 4043)
        w.f64(f.skipped);
    if (v < 773)
        WriteDisplayItemList(w, f.oldItems, v);
    if (f.modelEnv)
        WriteModelEnv(w, *f.modelEnv, v);
    else
        w.nullObject();
    if (v >= 767) {
        if (f.lineFonts)
            WriteLineFontMgr(w, *f.lineFonts, v);
        else
            w.nullObject();
    }
    if (v >= 3229)
        WriteXform(w, f.modelXform);
    for (const DisplayRecordForm& r : f.records) {
        w.i32(r.skipped);
        WriteXform(w, r.view);
        WriteXform(w, r.view2);
        if (v >= 2999)
            w.wideString(r.text);
        w.i32(r.skipped2).i32(r.configValue);
        if (v >= 2375)
            w.i32(r.configFlag);
        if (r.object)
            WriteLayerMgr(w, *r.object);
        else
            w.nullObject();
        if (v >= 773)
            WriteDisplayItemList(w, r.items, v);
    }
    w.i32(f.more);
    if (!f.more)
        return w.bytes();
    if (!f.lightForms.empty())
        WriteOptionalArray(w, true, f.lightForms.size(),
                           [&](ArchiveWriter& a, size_t i) { WriteLight(a, f.lightForms[i], v); });
    else
        WriteOptionalArray(
            w, f.lights >= 0, size_t(f.lights < 0 ? 0 : f.lights),
            [&](ArchiveWriter& a, size_t) { WriteLight(a, SampleLight("moPointLight_c"), v); });
    if (f.appearance)
        WriteVisualProperties(w, *f.appearance, v);
    else
        w.nullObject();
    if (f.assembly)
        WriteShadedArray(w, f.components, v);
    else
        WritePartFields(w, f.part, v);
    if (v >= 1900) {
        w.i32(f.sketchCount.value_or(int32_t(f.sketches.size())));
        for (const auto& sketch : f.sketches) {
            if (sketch)
                WriteSketchBitmap(w, *sketch, v);
            else
                w.nullObject();
            WriteXform(w, SampleFrame());
        }
    }
    if (v >= 4590)
        w.i32(f.item16);
    if (v >= 3935) {
        w.i32(f.sceneKind);
        if (f.scene)
            WriteRendererScene(w, *f.scene, v);
    }
    return w.bytes();
}

DisplayListsForm SampleDisplayLists(unsigned version)
{
    DisplayListsForm f;
    f.bounds = {{1, 1, 1}, {2, 2, 2}, {0, 0, 0}, 1.7320508075688772};
    f.modelEnv = ModelEnvForm{u"Model", SampleSplitter(1, 1), {}, SampleSplitter(1, 1)};
    f.lineFonts = LineFontMgrForm{{{u"Visible", LFConfigForm{u"CONTINUOUS", {}, 0}},
                                   {u"Section", LFConfigForm{u"", {}, 0}},
                                   {u"Hidden", LFConfigForm{u"HIDDEN", {}, 0}}}};
    f.modelXform.translation[2] = 9;
    DisplayRecordForm first, second;
    first.object = LayerMgrForm{{{1, u"L1"}, {2, u"L2"}}, {{1, 10}, {2, 20}}};
    for (int32_t kind : ReadDisplayKinds()) {
        DisplayItemForm item = Item(kind);
        item.word = kind == 23 ? 0 : 1;
        first.items.push_back(item);
    }
    second.view.translation[0] = 4;
    second.view2.scale = 3;
    second.configValue = 6;
    second.configFlag = 0;
    second.items = {Item(16), Item(11)};
    f.records = {first, second};
    f.appearance = SampleVisualProperties();
    f.part.bodies.resize(1);
    f.part.bodies[0].faces = {SampleFace(3, 1)};
    f.sketches = {SampleSketchBitmap(2, 2), std::nullopt};
    f.sceneKind = 2;
    f.scene = SampleRendererScene(version);
    return f;
}

FaceForm Quad(const std::array<float, 12>& corners, const std::array<float, 3>& normal, int32_t faceId)
{
    FaceForm f;
    f.tess.stripCount = 1;
    f.tess.stripLengths = IntArray({4});
    std::vector<float> normals;
    for (int i = 0; i < 4; i++)
        normals.insert(normals.end(), normal.begin(), normal.end());
    f.tess.positions = FloatArray(std::vector<float>(corners.begin(), corners.end()), 3);
    f.tess.normals = FloatArray(normals, 3);
    f.tess.uvs = FloatArray({0, 0, 1, 0, 0, 1, 1, 1}, 2);
    f.faceId = faceId;
    return f;
}

VisualPropertiesForm Look(uint32_t colour, const std::u16string& name)
{
    VisualPropertiesForm p;
    p.colour = colour;
    p.firstName = name;
    p.secondName = name + u" appearance";
    p.material.name = name;
    p.material.materialName = u"plastic";
    return p;
}

DisplayListsForm SampleBracketLists()
{
    DisplayListsForm f;
    f.bounds = {{2, 1, 2}, {4, 2, 4}, {0, 0, 0}, 3};
    f.records.resize(1);
    f.records[0].view.hasRotation = true;
    const double view[9] = {1, 0, 0, 0, 0.6, 0.8, 0, -0.8, 0.6};
    std::copy(view, view + 9, f.records[0].view.rows);
    f.records[0].view2.scale = 0.5;

    // Base plate in z = 0, upright plate in x = 0, each with its two sides.
    BodyForm body;
    body.faces = {Quad({0, 0, 0, 4, 0, 0, 0, 2, 0, 4, 2, 0}, {0, 0, -1}, 1),
                  Quad({0, 0, 0.25f, 4, 0, 0.25f, 0, 2, 0.25f, 4, 2, 0.25f}, {0, 0, 1}, 2),
                  Quad({0, 0, 0, 0, 2, 0, 0, 0, 4, 0, 2, 4}, {-1, 0, 0}, 3),
                  Quad({0.25f, 0, 0, 0.25f, 2, 0, 0.25f, 0, 4, 0.25f, 2, 4}, {1, 0, 0}, 4)};
    VisualPropertiesForm paint = Look(0x0000C0, u"Red paint");
    AppearanceForm gloss;
    gloss.name = u"Gloss paint";
    gloss.colour = 0x0000C0;
    gloss.mappingKind = 1;
    gloss.luminous = 0.5f;
    paint.material.appearance = gloss;
    body.faces[1].visualProperties = {{-1, paint}};
    VisualPropertiesForm wood = Look(0x205080, u"Oak");
    TextureForm grain;
    grain.size[0] = grain.size[1] = 2;
    grain.rotationDegrees = 90;
    grain.fileName = u"oak.jpg";
    wood.material.texture = grain;
    AppearanceForm oak;
    oak.name = u"Texture";
    oak.imageFile = u"images\\Oak.Grain.JPG";
    oak.mappingKind = 2;
    const float frame[10] = {0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(frame, frame + 10, oak.frame);
    oak.finishIndex = 2;
    oak.bumpFile = u"oak_bump.png";
    wood.material.appearance = oak;
    body.faces[3].visualProperties = {{-1, wood}};
    body.bodyValue = 1;
    f.part.bodies = {body};
    f.part.visualProperties = {{-1, Look(0x808080, u"Steel")}};

    DecalRecordForm label;
    label.mappingType = 2;
    const float origin[10] = {0, 0, 0, 0, 0, 0, 0, 0.5f, 1, 1};
    std::copy(origin, origin + 10, label.frame);
    label.texture.size[0] = label.texture.size[1] = 1;
    label.texture.mappingTriple[1] = 1; // axis U along y
    label.texture.mappingTriple[5] = 1; // axis V along z
    label.texture.fileName = u"label.png";
    label.material.name = u"Label";
    label.placements = {PlacementForm{3, 0, 0, 0, 0, 0, 0, 0}};
    label.decalId = 1;
    f.part.decals = {label};

    LightForm sun;
    sun.className = "moDirectionLight_c";
    sun.lightNumber = 1;
    sun.direction[0] = 0, sun.direction[1] = -0.6, sun.direction[2] = 0.8;
    sun.enabledAgain = 1;
    sun.radiance = 2;
    LightForm spot;
    spot.className = "moSpotLight_c";
    spot.lightNumber = 2;
    spot.position[0] = 2, spot.position[1] = 1, spot.position[2] = 10;
    spot.target[0] = 2, spot.target[1] = 1;
    spot.coneHalfAngle = 25;
    spot.colour = 0x80FFFF;
    spot.enabledAgain = 1;
    spot.radiance = 5;
    spot.shadows = 1;
    spot.shadowSamples = 8;
    f.lightForms = {sun, spot};

    f.sceneKind = 1;
    RendererSceneForm scene;
    SceneSettingsForm settings;
    settings.backgroundType = 2;
    settings.background1 = {1, 1, 1};
    settings.background2 = {0.25, 0.5, 0.75};
    settings.floorShadowMode = 2;
    scene.settings = settings;
    f.scene = scene;
    return f;
}

void RegisterDisplayListRecordWriters(std::map<std::string, RecordWriter>& r)
{
    r["bracketlists"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        w.raw(WriteDisplayLists(SampleBracketLists(), version));
    };
    r["dispitems"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
        std::vector<DisplayItemForm> items;
        for (const std::string& a : args)
            items.push_back(Item(std::stoi(a)));
        WriteDisplayItemList(w, items, version);
    };
    r["layermgr"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned) {
        LayerMgrForm layers;
        int n = args.empty() ? 0 : std::stoi(args[0]);
        for (int i = 0; i < n; i++) {
            std::string name = "L" + std::to_string(i);
            layers.names.push_back({i, std::u16string(name.begin(), name.end())});
            layers.values.push_back({i, 10 * i});
        }
        WriteLayerMgr(w, layers);
    };
    r["linefontmgr"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        WriteLineFontMgr(w, *SampleDisplayLists(version).lineFonts, version);
    };
    r["assemblylists"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        w.raw(WriteDisplayLists(SampleAssemblyLists(), version));
    };
    r["displists"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        w.raw(WriteDisplayLists(SampleDisplayLists(version), version));
    };
}

} // namespace docwriter
