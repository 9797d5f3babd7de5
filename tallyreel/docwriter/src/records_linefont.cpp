// records_linefont.cpp -- archived forms of the line-font objects and of
// the sketch pictures, and their samples.
#include <stdexcept>

#include <docwriter/linefontrecords.h>

namespace docwriter {

namespace {

unsigned Effective(unsigned version)
{
    return version == 0 ? 5000 : version;
}

std::u16string Utf16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

void FlaggedText(ArchiveWriter& w, const std::u16string& text)
{
    w.u8(text.empty() ? 0 : 1);
    if (!text.empty())
        w.wideString(text);
}

} // namespace

void WriteLineFontChoice(ArchiveWriter& w, const LineFontChoiceForm& s, int widthCode, unsigned version)
{
    if (Effective(version) >= 3905) {
        w.i16(s.index).f32(s.weight);
        return;
    }
    if (widthCode == 1)
        w.u8(uint8_t(s.index));
    else if (widthCode == 2)
        w.i16(s.index);
    else if (widthCode == 3)
        w.i32(s.wideIndex);
}

void WriteLFConfigFields(ArchiveWriter& w, const LFConfigForm& c, unsigned version)
{
    w.wideString(c.name);
    WriteLineFontChoice(w, c.choice, 2, version);
    if (Effective(version) >= 3231)
        w.i16(c.value);
}

void WriteLFConfig(ArchiveWriter& w, const LFConfigForm& c, unsigned version)
{
    w.beginObject("uiLFConfig_c");
    WriteLFConfigFields(w, c, version);
}

void WriteLineAttributes(ArchiveWriter& w, const LineAttributesForm& a, unsigned version)
{
    w.i16(a.attribute1).i16(a.attribute2);
    if (Effective(version) >= 1095)
        w.u8(a.flag);
    w.u32(a.colour).i16(a.attribute3);
    WriteLineFontChoice(w, a.choice, 2, version);
}

int StoredConfigurations(unsigned version)
{
    unsigned v = Effective(version);
    const std::pair<unsigned, int> steps[] = {{709, 9},   {922, 10},  {1298, 11}, {1902, 13},
                                              {2020, 14}, {3890, 15}, {3932, 23}};
    for (const auto& [below, n] : steps)
        if (v < below)
            return n;
    return 24;
}

void WriteComponentProperty(ArchiveWriter& w, const ComponentPropertyForm& p, unsigned version)
{
    unsigned v = Effective(version);
    w.beginObject("moComponentProperty");
    int n = StoredConfigurations(v);
    if (p.configs.size() < size_t(n))
        throw std::invalid_argument("component property: too few configurations");
    for (int i = 0; i < n; i++)
        WriteLFConfigFields(w, p.configs[size_t(i)], v);
    if (v >= 1171)
        WriteLineAttributes(w, p.attributes, v);
    if (v >= 1303)
        w.u8(p.ignored);
}

ComponentPropertyForm SampleComponentProperty()
{
    ComponentPropertyForm p;
    for (int i = 0; i < 24; i++) {
        LFConfigForm c;
        c.name = u"C" + Utf16(std::to_string(i));
        c.choice.index = int16_t(i);
        c.choice.weight = 0.5f * float(i);
        c.value = int16_t(-i);
        p.configs.push_back(c);
    }
    p.attributes = {11, 12, 0, 0x00112233, 13, {5, 2.5f, 5}};
    p.ignored = 0xAB;
    return p;
}

void WriteComponentPropertyHolder(ArchiveWriter& w, const HolderForm& h, unsigned version)
{
    unsigned v = Effective(version);
    w.beginObject("moComponentPropertyHolder");
    if (v < 2606) {
        w.wideString(h.name);
    } else {
        if (h.referencedName)
            WriteNodeName(w, *h.referencedName);
        else
            w.nullObject();
        if (v >= 2711)
            w.wideString(h.name);
    }
    if (!h.property) {
        w.nullObject();
    } else if (h.propertyClass != "moComponentProperty") {
        WriteNodeName(w, u"not a property");
    } else {
        WriteComponentProperty(w, *h.property, v);
    }
    if (v < 2139) {
        w.i32(h.number);
    } else {
        w.count(h.numbers.size());
        for (uint32_t n : h.numbers)
            w.u32(n);
    }
}

void WriteLineStyle(ArchiveWriter& w, const LineStyleForm& s)
{
    w.beginObject("moLineStyle_c");
    w.wideString(s.name).wideString(s.description).u16(uint16_t(s.elements.size()));
    for (double e : s.elements)
        w.f64(e);
    w.u8(s.kind);
}

void WriteLFEntry(ArchiveWriter& w, const LFEntryForm& e, unsigned version)
{
    w.wideString(e.name);
    WriteLineFontChoice(w, e.choice, 3, version);
    w.i32(e.value);
    if (Effective(version) >= 2688)
        w.i32(e.visible);
}

// ---- Sketch pictures ----

void WriteSketchBitmapData(ArchiveWriter& w, const SketchBitmapDataForm& d, unsigned version)
{
    unsigned v = Effective(version);
    w.beginObject("moSketchBitmapData_c");
    WriteVec3(w, d.origin);
    w.f64(d.pixelWidth).f64(d.pixelHeight).f64(d.angle);
    if (v < 1900)
        w.count(d.oldPixels.size()).raw(d.oldPixels);
    w.u32(d.width).u32(d.height);
    if (v >= 1828)
        w.i32(d.mirrored);
    if (v >= 1900)
        w.wideString(d.imageName);
    if (v >= 2956)
        w.i32(d.useMask);
    if (v >= 2993)
        for (int32_t m : d.maskValues)
            w.i32(m);
    if (v >= 3060) {
        w.u8(d.mask ? 1 : 0);
        if (d.mask)
            w.raw(*d.mask);
    }
}

void WriteFeatComment(ArchiveWriter& w, const std::u16string& comment, unsigned version)
{
    w.beginObject("moFeatComment_c");
    w.wideString(comment);
    if (Effective(version) < 2726)
        w.u64(0x0102030405060708ull).wideString(u"dropped");
}

void WriteSketchBitmap(ArchiveWriter& w, const SketchBitmapForm& b, unsigned version)
{
    unsigned v = Effective(version);
    w.beginObject("moSketchBitmap_c");
    int32_t next = 1000; // header values, each its own
    auto i32s = [&](int n) {
        for (int i = 0; i < n; i++)
            w.i32(next++);
    };
    if (v >= 1904) {
        WriteNodeName(w, b.nodeName);
        i32s(v >= 3197 ? 6 : 5);
        if (v >= 2558 && v <= 3450) {
            w.i16(int16_t(next++));
            i32s(1);
        }
        i32s(3);
        FlaggedText(w, b.flaggedText);
        i32s(4);
        w.f64(0.5);
        i32s(1);
        w.beginObject("moFolder_c");
        if (v >= 2011)
            w.wideString(b.headerText);
        if (v >= 2024)
            w.u8(1);
        if (v >= 2057) {
            LineAttributesForm a;
            a.choice.index = 3;
            WriteLineAttributes(w, a, v);
        }
        if (v >= 2342)
            i32s(1);
        if (v >= 2461)
            i32s(1);
        if (v >= 2603)
            WriteFeatComment(w, b.comment, v);
        if (v >= 2645 && v < 2665)
            FlaggedText(w, b.flaggedText);
        if (v >= 2665)
            i32s(1);
        if (v >= 2763)
            w.u8(2).u8(3);
        if (v >= 3152)
            i32s(1);
        if (v >= 3158)
            i32s(1);
        if (v >= 3938)
            i32s(1);
        if (v >= 4557)
            i32s(2);
        if (v >= 4571)
            w.i16(int16_t(next++));
    }
    if (v >= 3507)
        i32s(1);
    if (b.dataReference)
        w.reference(*b.dataReference);
    else if (b.data)
        WriteSketchBitmapData(w, *b.data, v);
    else
        w.nullObject();
    if (v < 1900)
        return;
    w.i32(b.xform ? 1 : 0);
    if (b.xform)
        WriteXform(w, *b.xform);
}

SketchBitmapForm SampleSketchBitmap(uint32_t width, uint32_t height)
{
    SketchBitmapForm b;
    SketchBitmapDataForm d;
    d.origin[0] = 1, d.origin[1] = 2, d.origin[2] = 3;
    d.pixelWidth = 0.25, d.pixelHeight = 0.5, d.angle = 0.125;
    d.oldPixels = Bytes(size_t(3) * width * height, 0x7F);
    d.width = width, d.height = height;
    d.mirrored = 1;
    d.imageName = u"img";
    d.useMask = 1;
    d.maskValues[0] = 255, d.maskValues[1] = 2, d.maskValues[2] = 3, d.maskValues[3] = 1;
    Bytes mask(size_t(width) * height);
    for (size_t i = 0; i < mask.size(); i++)
        mask[i] = uint8_t(i);
    d.mask = mask;
    b.data = d;
    XformForm xf;
    xf.translation[0] = 4, xf.translation[1] = 5, xf.translation[2] = 6;
    xf.scale = 2;
    b.xform = xf;
    return b;
}

void RegisterLineFontRecordWriters(std::map<std::string, RecordWriter>& r)
{
    r["compprop"] = [](ArchiveWriter& w, const std::vector<std::string>&, unsigned version) {
        WriteComponentProperty(w, SampleComponentProperty(), version);
    };
    r["compholder"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
        HolderForm h;
        if (!args.empty())
            h.name = Utf16(args[0]);
        h.property = SampleComponentProperty();
        h.numbers = {1, 2, 3};
        WriteComponentPropertyHolder(w, h, version);
    };
    r["linestyle"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned) {
        if (args.size() < 3)
            throw std::invalid_argument("linestyle needs NAME DESC KIND E...");
        LineStyleForm s{Utf16(args[0]), Utf16(args[1]), {}, uint8_t(std::stoi(args[2]))};
        for (size_t i = 3; i < args.size(); i++)
            s.elements.push_back(std::stod(args[i]));
        WriteLineStyle(w, s);
    };
    r["lfentry"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
        if (args.size() != 3)
            throw std::invalid_argument("lfentry needs NAME VALUE VISIBLE");
        LFEntryForm e{Utf16(args[0]), {}, std::stoi(args[1]), std::stoi(args[2])};
        WriteLFEntry(w, e, version);
    };
    r["sketch"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
        if (args.size() != 2)
            throw std::invalid_argument("sketch needs W H");
        WriteSketchBitmap(w, SampleSketchBitmap(uint32_t(std::stoul(args[0])), uint32_t(std::stoul(args[1]))),
                          version);
    };
}

} // namespace docwriter
