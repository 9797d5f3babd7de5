// records_displist.cpp -- archived forms of display items and lists, the
// layer and line-font managers and the "DisplayLists" stream.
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
    WriteOptionalArray(w, f.lights >= 0, size_t(f.lights < 0 ? 0 : f.lights),
                       [&](ArchiveWriter& a, size_t) { WriteLight(a, SampleLight("moPointLight_c"), v); });
    if (f.appearance)
        WriteVisualProperties(w, *f.appearance, v);
    else
        w.nullObject();
    if (f.assembly)
        w.count(0);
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

void RegisterDisplayListRecordWriters(std::map<std::string, RecordWriter>& r)
{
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
    r["displists"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        w.raw(WriteDisplayLists(SampleDisplayLists(version), version));
    };
}

} // namespace docwriter
