// records_tess.cpp -- archived forms of stored arrays, visual properties and
// tessellation records, and their samples.
#include <cstring>
#include <stdexcept>

#include <docwriter/tessrecords.h>

namespace docwriter {

namespace {

unsigned Effective(unsigned version)
{
    return version == 0 ? 5000 : version;
}

template <class T>
Bytes RawOf(const std::vector<T>& values)
{
    Bytes out;
    ArchiveWriter w;
    for (T v : values) {
        if constexpr (sizeof(T) == 4 && std::is_floating_point_v<T>)
            w.f32(v);
        else
            w.i32(int32_t(v));
    }
    return w.bytes();
}

void WriteKeyedVisuals(ArchiveWriter& w, const std::vector<std::pair<int32_t, VisualRef>>& entries,
                       unsigned v)
{
    w.i32(int32_t(entries.size()));
    for (const auto& [key, ref] : entries) {
        w.i32(key);
        WriteVisualRef(w, ref, v);
    }
}

void WriteFirstVisual(ArchiveWriter& w, const std::vector<std::pair<int32_t, VisualRef>>& entries, unsigned v)
{
    WriteVisualRef(w, entries.empty() ? VisualRef{} : entries.front().second, v);
}

} // namespace

void WriteDecals(ArchiveWriter& w, const std::vector<DecalRecordForm>& decals, unsigned v)
{
    w.u32(uint32_t(decals.size()));
    for (const DecalRecordForm& d : decals)
        WriteDecalRecord(w, d, v);
}

void WriteStoredArray(ArchiveWriter& w, const StoredArrayForm& a)
{
    w.i32(a.elementSize);
    if (a.elementSize == 0)
        return;
    w.i32(a.step).i32(a.type).i32(a.count).raw(a.elements);
}

StoredArrayForm IntArray(const std::vector<int32_t>& values)
{
    return StoredArrayForm{4, 1, 1, int32_t(values.size()), RawOf(values)};
}

StoredArrayForm FloatArray(const std::vector<float>& values, int32_t perElement)
{
    return StoredArrayForm{4 * perElement, 1, 1, int32_t(values.size() / size_t(perElement)), RawOf(values)};
}

uint32_t WriteVisualProperties(ArchiveWriter& w, const VisualPropertiesForm& p, unsigned version)
{
    unsigned v = Effective(version);
    uint32_t index = w.beginObject("moVisualProperties_c");
    if (v >= 145)
        w.u32(p.colour);
    if (v >= 212)
        w.u32(p.mode);
    if (v >= 173)
        w.u32(p.thirdColour);
    WriteMaterial(w, p.material, version);
    if (v >= 2860)
        w.wideString(p.firstName).i32(p.suppressed);
    if (v >= 2900)
        w.i32(p.applied);
    if (v >= 2902)
        w.wideString(p.secondName);
    if (v >= 3506)
        w.i32(p.extra1);
    if (v >= 3669 && v < 4178)
        w.i32(p.dropped);
    if (v >= 4178)
        w.i32(p.extra2);
    return index;
}

void WriteVisualRef(ArchiveWriter& w, const VisualRef& ref, unsigned version)
{
    if (const auto* form = std::get_if<VisualPropertiesForm>(&ref))
        WriteVisualProperties(w, *form, version);
    else if (const auto* index = std::get_if<uint32_t>(&ref))
        w.reference(*index);
    else
        w.nullObject();
}

void WriteFaceRecord(ArchiveWriter& w, const FaceRecordForm& f, unsigned version)
{
    unsigned v = Effective(version);
    w.i32(f.tag).i32(f.stripCount);
    WriteStoredArray(w, f.stripLengths);
    WriteStoredArray(w, f.positions);
    WriteStoredArray(w, f.normals);
    if (v >= 990) {
        WriteStoredArray(w, f.stripCodes);
        WriteStoredArray(w, f.stripCodeCounts);
    }
    if (v >= 1332)
        WriteStoredArray(w, f.stripFlags);
    if (v >= 1254 && v < 2673) {
        WriteStoredArray(w, f.legacy1);
        WriteStoredArray(w, f.legacy2);
    }
    if (v < 817) {
        WriteStoredArray(w, f.oldParams);
    } else {
        w.i32(f.params ? 1 : 0);
        if (f.params) {
            w.i32(int32_t(f.params->size()));
            for (float x : *f.params)
                w.f32(x);
        }
    }
    w.i32(f.value1).i32(f.value2);
    WriteBox(w, f.box);
    if (v < 4458)
        w.f64(f.legacyDouble);
    if (v >= 1182 && v < 2012)
        w.i32(f.legacyFlag);
    if (v >= 1254)
        w.i32(f.legacyMark);
    if (v >= 1276 && v < 3182)
        WriteStoredArray(w, f.dropped);
    if (v >= 1674)
        w.i32(f.value3);
    if (v >= 2090)
        w.i32(f.value4);
    if (v >= 2107) {
        w.i32(f.value5).i32(f.value6);
        for (float x : f.floats)
            w.f32(x);
    }
    if (v >= 2305) {
        w.i32(f.uvs ? 1 : 0);
        if (f.uvs)
            WriteStoredArray(w, *f.uvs);
        w.i32(f.extra12 ? 1 : 0);
        if (f.extra12) {
            WriteStoredArray(w, f.extra12->first);
            WriteStoredArray(w, f.extra12->second);
        }
    }
    if (v >= 4249) {
        w.i32(f.extra34 ? 1 : 0);
        if (f.extra34) {
            WriteStoredArray(w, f.extra34->first);
            WriteStoredArray(w, f.extra34->second);
        }
    }
    if (v >= 2407) {
        w.i32(f.aux ? 1 : 0);
        if (f.aux) {
            w.i32(f.aux->a).i32(f.aux->b);
            WriteStoredArray(w, f.aux->arrays[0]);
            WriteStoredArray(w, f.aux->arrays[1]);
            w.i32(f.aux->c);
            for (int i = 2; i < 5; i++)
                WriteStoredArray(w, f.aux->arrays[i]);
            if (v >= 2418) {
                w.i32(f.aux->vectors ? 1 : 0);
                if (f.aux->vectors)
                    for (double x : *f.aux->vectors)
                        w.f64(x);
            }
        }
    }
    if (v >= 2597 && v < 3196) {
        if (f.droppedNodeName)
            WriteNodeName(w, *f.droppedNodeName);
        else
            w.nullObject();
    }
}

void WriteFace(ArchiveWriter& w, const FaceForm& f, unsigned version)
{
    unsigned v = Effective(version);
    w.beginObject("uoTempFaceTessData_c");
    WriteFaceRecord(w, f.tess, version);
    if (v < 4271)
        WriteFirstVisual(w, f.visualProperties, version);
    else
        WriteKeyedVisuals(w, f.visualProperties, version);
    if (v >= 4056)
        w.i32(f.faceId);
    if (v >= 4477)
        w.i32(f.faceValue2);
    if (v >= 4611) {
        w.i32(int32_t(f.values.size()));
        for (const auto& [key, value] : f.values)
            w.i32(key).i32(value);
    }
}

void WriteBody(ArchiveWriter& w, const BodyForm& b, unsigned version)
{
    unsigned v = Effective(version);
    w.beginObject("uoTempBodyTessData_c");
    w.count(b.faces.size() + size_t(b.nestedBodies));
    for (const FaceForm& f : b.faces)
        WriteFace(w, f, version);
    for (int i = 0; i < b.nestedBodies; i++)
        WriteBody(w, BodyForm{}, version);
    if (v >= 1287)
        w.i32(b.flag);
    if (v >= 2091)
        w.i32(b.bodyValue);
    if (v >= 2131)
        w.i32(b.value3);
    if (v >= 2891 && v < 4271) {
        WriteVisualRef(w, b.props.empty() ? VisualRef{} : b.props.front().visualProperties, version);
    } else if (v >= 4271 && v < 4342) {
        w.i32(int32_t(b.props.size()));
        for (const BodyPropForm& p : b.props) {
            w.i32(p.key);
            WriteVisualRef(w, p.visualProperties, version);
        }
    } else if (v >= 4342) {
        w.i32(int32_t(b.props.size()));
        for (const BodyPropForm& p : b.props) {
            w.i32(p.key);
            w.beginObject("uoBodyPropInfo_c");
            WriteVisualRef(w, p.visualProperties, version);
            w.i32(p.shown).i32(p.value1).i32(p.value2).i32(p.value3);
        }
    }
    if (v >= 4056)
        WriteDecals(w, b.decals, version);
}

uint32_t WritePart(ArchiveWriter& w, const PartForm& p, unsigned version)
{
    const uint32_t index = w.beginObject("uoTempPartTessData_c");
    WritePartFields(w, p, version);
    return index;
}

void WritePartFields(ArchiveWriter& w, const PartForm& p, unsigned version)
{
    unsigned v = Effective(version);
    w.count(p.bodies.size());
    for (const BodyForm& b : p.bodies)
        WriteBody(w, b, version);
    if (v >= 998 && v < 4271)
        WriteFirstVisual(w, p.visualProperties, version);
    else if (v >= 4271)
        WriteKeyedVisuals(w, p.visualProperties, version);
    if (v >= 1271)
        w.u64(uint64_t(p.stamp));
    if (v >= 2131) {
        if (p.listA.size() != p.listB.size())
            throw std::invalid_argument("the two lists of a part differ in size");
        w.i32(int32_t(p.listA.size()));
        for (int32_t x : p.listA)
            w.i32(x);
        for (int32_t x : p.listB)
            w.i32(x);
    }
    if (v >= 4056)
        WriteDecals(w, p.decals, version);
    if (v >= 4336)
        w.i32(p.configIndex);
    if (v >= 4861)
        w.i32(p.trailingValue);
}

VisualPropertiesForm SampleVisualProperties()
{
    VisualPropertiesForm p;
    p.colour = 0x00336699;
    p.mode = 2;
    p.thirdColour = 0x00102030;
    p.material = SampleMaterial();
    p.firstName = u"Blue steel";
    p.suppressed = 1;
    p.applied = 0;
    p.secondName = u"Appearance 2";
    p.extra1 = 7;
    p.dropped = 99;
    p.extra2 = 11;
    return p;
}

FaceForm SampleFace(int vertices, int32_t faceId)
{
    FaceForm f;
    f.tess.stripCount = 1;
    f.tess.stripLengths = IntArray({vertices});
    std::vector<float> positions, normals, uvs;
    for (int i = 0; i < vertices; i++) {
        positions.insert(positions.end(), {float(i), float(2 * i), float(3 * i)});
        normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
        uvs.insert(uvs.end(), {float(i), float(-i)});
    }
    f.tess.positions = FloatArray(positions, 3);
    f.tess.normals = FloatArray(normals, 3);
    f.tess.uvs = FloatArray(uvs, 2);
    f.visualProperties.push_back({-1, SampleVisualProperties()});
    f.faceId = faceId;
    return f;
}

void RegisterTessRecordWriters(std::map<std::string, RecordWriter>& r)
{
    r["visprops"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        WriteVisualProperties(w, SampleVisualProperties(), version);
    };
    r["tesspart"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
        if (args.size() != 2)
            throw std::invalid_argument("tesspart needs BODIES FACES");
        PartForm p;
        p.bodies.resize(size_t(std::stoi(args[0])));
        int32_t id = 1;
        for (BodyForm& b : p.bodies)
            for (int i = std::stoi(args[1]); i > 0; i--)
                b.faces.push_back(SampleFace(4, id++));
        WritePart(w, p, version);
    };
}

} // namespace docwriter
