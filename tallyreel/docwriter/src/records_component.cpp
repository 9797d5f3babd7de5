// records_component.cpp -- assembly components: viewer data, shaded data
// and its array, wireframe data and its array, and the sample assembly.
#include <docwriter/componentrecords.h>
#include <docwriter/displistrecords.h>
#include <docwriter/wirerecords.h>

namespace docwriter {

namespace {

unsigned Effective(unsigned version)
{
    return version == 0 ? 5000 : version;
}

} // namespace

// ---- viewer data

void WriteViewerData(ArchiveWriter& w, const ViewerDataForm& f, unsigned version)
{
    const unsigned v = Effective(version);
    w.wideString(f.name);
    WriteXform(w, f.transform);
    WriteBox(w, f.box);
    WriteVisualRef(w, f.visual, v);
    w.wideString(f.fileName);
    w.i32(f.flag9).u32(f.value11).u64(uint64_t(f.time));
    w.wideString(f.text13).wideString(f.text14);
    if (v >= 1897)
        w.i32(f.value15);
    if (v >= 2149) {
        w.i32(int32_t(f.numbers.size()));
        for (uint32_t n : f.numbers)
            w.u32(n);
    }
    if (v >= 2725) {
        w.i32(f.mode);
        if (f.mode != 6)
            w.i32(f.value18).i32(f.value19);
    }
    if (v >= 2971)
        w.f64(f.real20);
    if (v >= 3531)
        w.i32(f.visible);
    if (v >= 4817)
        w.i32(f.value6);
    if (v >= 4820)
        w.i32(f.value7);
    if (v >= 3551)
        w.i32(f.value23).i32(f.value22);
    if (v >= 3555)
        w.i32(f.value24).i32(f.value25);
    if (v >= 3602)
        w.i32(f.value16);
    if (v >= 4271)
        w.i32(f.value26);
    if (v >= 4366)
        w.i32(f.value27);
    if (v >= 4804) {
        for (const std::u16string& t : f.texts28)
            w.wideString(t);
    }
    if (v >= 4832) {
        w.i32(int32_t(f.names.size()));
        for (const std::u16string& n : f.names)
            w.wideString(n);
    }
    if (v >= 4835) {
        w.i32(int32_t(f.map.size()));
        for (const auto& [key, values] : f.map) {
            w.wideString(key);
            w.i32(int32_t(values.size()));
            for (const std::u16string& value : values)
                w.wideString(value);
        }
    }
    if (v >= 4841)
        w.i32(f.value33);
}

void WriteComponentViewer(ArchiveWriter& w, const ViewerDataForm& f, unsigned version)
{
    const unsigned v = Effective(version);
    if (v >= 931) {
        WriteViewerData(w, f, v);
        return;
    }
    w.wideString(f.name);
    WriteXform(w, f.transform);
    WriteBox(w, f.box);
    WriteVisualRef(w, f.visual, v);
}

// ---- shared objects

void SharedObjects::write(ArchiveWriter& w, int index,
                          const std::function<uint32_t(ArchiveWriter&)>& writeNew)
{
    if (index < 0) {
        w.nullObject();
        return;
    }
    auto it = m_written.find(index);
    if (it != m_written.end()) {
        w.reference(it->second);
        return;
    }
    m_written[index] = writeNew(w);
}

// ---- shaded data

void WriteShadedHead(ArchiveWriter& w, const ShadedComponentForm& c, SharedObjects& shared,
                     const std::vector<PartForm>& parts, unsigned version)
{
    const unsigned v = Effective(version);
    w.beginObject(c.className);
    WriteComponentViewer(w, c.viewer, v);
    shared.write(w, c.tess, [&](ArchiveWriter& a) { return WritePart(a, parts.at(size_t(c.tess)), v); });
    if (v >= 3183)
        w.i32(c.componentValue);
    if (v >= 3551) {
        w.count(c.objects.size());
        for (const VisualPropertiesForm& o : c.objects)
            WriteVisualProperties(w, o, v);
    }
}

void WriteShadedTail(ArchiveWriter& w, const ShadedComponentForm& c, unsigned version)
{
    const unsigned v = Effective(version);
    if (v >= 3959)
        w.i32(c.componentValue2);
    if (v >= 4056)
        WriteDecals(w, c.decals, v);
    if (v >= 4336)
        w.i32(c.configIndex);
    if (v >= 4528) {
        w.i32(int32_t(c.intList.size()));
        for (int32_t i : c.intList)
            w.i32(i);
    }
}

void WriteShadedComponent(ArchiveWriter& w, const ShadedComponentForm& c, SharedObjects& shared,
                          const std::vector<PartForm>& parts, unsigned version)
{
    WriteShadedHead(w, c, shared, parts, version);
    if (Effective(version) >= 3551) {
        if (c.nested)
            WriteShadedComponent(w, *c.nested, shared, parts, version);
        else
            w.nullObject();
    }
    WriteShadedTail(w, c, version);
}

void WriteShadedArray(ArchiveWriter& w, const ShadedArrayForm& a, unsigned version)
{
    SharedObjects shared;
    w.count(a.components.size());
    for (const auto& c : a.components) {
        if (c)
            WriteShadedComponent(w, *c, shared, a.tessellations, version);
        else
            w.nullObject();
    }
}

// ---- wireframe data

void WriteWireComponent(ArchiveWriter& w, const WireComponentForm& c, SharedObjects& shared,
                        const std::vector<ViewBucketForm>& buckets, unsigned version)
{
    const unsigned v = Effective(version);
    w.beginObject("uoTempAssemblyWFRData_c");
    WriteComponentViewer(w, c.viewer, v);
    shared.write(w, c.bucket,
                 [&](ArchiveWriter& a) { return WriteViewBucket(a, buckets.at(size_t(c.bucket)), v); });
    w.i32(c.curveCount.value_or(int32_t(c.curves.size())));
    for (const WireCurveForm& curve : c.curves)
        WriteWireCurve(w, curve, v);
    w.i32(c.wfrValue);
}

void WriteWireArray(ArchiveWriter& w, const WireArrayForm& a, unsigned version)
{
    SharedObjects shared;
    w.beginObject("uoTempAssemblyWFRDataArray_c");
    w.count(a.components.size());
    for (const WireComponentForm& c : a.components)
        WriteWireComponent(w, c, shared, a.buckets, version);
}

// ---- the sample assembly

namespace {

XformForm Translation(double x, double y, double z)
{
    XformForm t;
    t.translation[0] = x, t.translation[1] = y, t.translation[2] = z;
    return t;
}

ShadedComponentForm Component(const std::u16string& name, const std::u16string& file, int tess,
                              int32_t configIndex, const XformForm& at)
{
    ShadedComponentForm c;
    c.viewer.name = name;
    c.viewer.fileName = file;
    c.viewer.transform = at;
    c.tess = tess;
    c.configIndex = configIndex;
    return c;
}

} // namespace

DisplayListsForm SampleAssemblyLists()
{
    DisplayListsForm f;
    f.bounds = {{5, 1, 1}, {10, 2, 2}, {0, 0, 0}, 5};
    f.records.resize(1);
    f.records[0].view2.scale = 2;
    f.assembly = true;

    // The bracket: an upright and a base quad, a look per configuration.
    PartForm bracket;
    BodyForm body;
    body.faces = {Quad({0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0}, {0, 0, 1}, 1),
                  Quad({0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 2}, {-1, 0, 0}, 2)};
    bracket.bodies = {body};
    bracket.visualProperties = {{0, Look(0x808080, u"Steel")}, {1, Look(0x404040, u"Dark steel")}};
    // The plate: one quad, no looks of its own.
    PartForm plate;
    BodyForm plateBody;
    plateBody.faces = {Quad({0, 0, 0, 3, 0, 0, 0, 3, 0, 3, 3, 0}, {0, 0, 1}, 1)};
    plate.bodies = {plateBody};
    f.components.tessellations = {bracket, plate};

    const std::u16string bracketFile = u"C:\\parts\\bracket.ilfprt";
    const std::u16string plateFile = u"C:\\parts\\plate.ilfprt";
    ShadedComponentForm first = Component(u"Bracket-1@Frame", bracketFile, 0, 0, Translation(0, 0, 0));
    ShadedComponentForm second =
        Component(u"Sub-1@Frame/Bracket-1@Sub", bracketFile, 0, 0, Translation(4, 0, 0));
    ShadedComponentForm third = Component(u"Bracket-2@Frame", bracketFile, 0, 1, Translation(8, 0, 0));
    third.viewer.visual = Look(0x0000C0, u"Red");
    ShadedComponentForm hidden = Component(u"Plate-1@Frame", plateFile, 1, -1, Translation(0, 5, 0));
    hidden.viewer.visible = 0;
    ShadedComponentForm render = Component(u"Render", plateFile, 1, -1, Translation(0, -5, 0));
    DecalRecordForm label;
    label.mappingType = 5; // no mapping: the decal keeps its plain texture
    label.material.name = u"Badge";
    label.placements = {PlacementForm{1, 0.5f, 0.25f, 0, 0, 0, 0, 0}, PlacementForm{9, 0, 0, 0, 0, 0, 0, 0}};
    label.decalId = 7;
    render.decals = {label};
    ShadedComponentForm noPart = Component(u"Ghost-1@Frame", u"", -1, 0, Translation(0, 0, 0));
    ShadedComponentForm otherConfig = Component(u"Bracket-3@Frame", bracketFile, 0, 2, Translation(0, 0, 9));
    f.components.components = {first, second, third, hidden, std::nullopt, noPart, otherConfig, render};

    f.lights = 1;
    VisualPropertiesForm textured = Look(0xFFFFFF, u"Scene");
    textured.material.texture = TextureForm{};
    textured.material.appearance = AppearanceForm{};
    f.appearance = textured;
    f.sceneKind = 1;
    RendererSceneForm scene;
    SceneSettingsForm settings;
    settings.backgroundType = 2;
    scene.settings = settings;
    f.scene = scene;
    return f;
}

} // namespace docwriter
