// linefontrecords.h -- archived forms of the line-font objects (line-font
// font choices, configurations, line attributes, component line-font
// properties and their holders, line styles, line-font entries) and of the
// sketch pictures with their picture records, feature comments and folders,
// each with the fields of a given document version (0 stands for 5000).
//
// Registered record writers (description language, "record NAME ARGS"):
//   compprop                       the sample component property object
//   compholder NAME                a holder of the sample property, named
//                                  NAME, referring to a node name
//   linestyle NAME DESC KIND E...  a moLineStyle_c object
//   lfentry NAME VALUE VISIBLE     one line-font entry (no object tag)
//   sketch W H                     a sample sketch picture of W x H pixels
//                                  with a mask
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <docwriter/archive.h>
#include <docwriter/document.h>
#include <docwriter/records.h>

namespace docwriter {

struct LineFontChoiceForm
{
    int16_t index = -1;
    float weight = -1.0f;
    int32_t wideIndex = 0; // the int32 stored for width code 3 (older documents)
};
// From version 3905 the int16 index and the float weight; before, the index
// in the width of the code (1 byte, 2 int16, 3 the int32 `wideIndex`, any
// other nothing).
void WriteLineFontChoice(ArchiveWriter& w, const LineFontChoiceForm& s, int widthCode, unsigned version);

struct LFConfigForm
{
    std::u16string name = u"Visible";
    LineFontChoiceForm choice;
    int16_t value = 0; // from 3231
};
// The fields only (no object tag) or the object.
void WriteLFConfigFields(ArchiveWriter& w, const LFConfigForm& c, unsigned version);
void WriteLFConfig(ArchiveWriter& w, const LFConfigForm& c, unsigned version);

struct LineAttributesForm
{
    int16_t attribute1 = 0, attribute2 = 0;
    uint8_t flag = 0; // from 1095
    uint32_t colour = 0;
    int16_t attribute3 = 0;
    LineFontChoiceForm choice;
};
void WriteLineAttributes(ArchiveWriter& w, const LineAttributesForm& a, unsigned version);

// The number of configurations a component property of the version stores.
int StoredConfigurations(unsigned version);

struct ComponentPropertyForm
{
    std::vector<LFConfigForm> configs; // the first StoredConfigurations(v) are written
    LineAttributesForm attributes;     // from 1171
    uint8_t ignored = 0;               // from 1303
};
void WriteComponentProperty(ArchiveWriter& w, const ComponentPropertyForm& p, unsigned version);
// 24 configurations "Cn" with index n and value -n, sample attributes.
ComponentPropertyForm SampleComponentProperty();

struct HolderForm
{
    // From 2606: the referenced object (a node name of that text, or null).
    std::optional<std::u16string> referencedName = u"Referenced";
    std::u16string name = u"Holder"; // below 2606 and from 2711
    std::optional<ComponentPropertyForm> property;
    int32_t number = 7;            // below 2139
    std::vector<uint32_t> numbers; // from 2139
    std::string propertyClass = "moComponentProperty";
};
void WriteComponentPropertyHolder(ArchiveWriter& w, const HolderForm& h, unsigned version);

struct LineStyleForm
{
    std::u16string name, description;
    std::vector<double> elements;
    uint8_t kind = 0;
};
void WriteLineStyle(ArchiveWriter& w, const LineStyleForm& s);

struct LFEntryForm
{
    std::u16string name;
    LineFontChoiceForm choice;
    int32_t value = 0;
    int32_t visible = 0; // from 2688
};
void WriteLFEntry(ArchiveWriter& w, const LFEntryForm& e, unsigned version);

// ---- Sketch pictures ----

struct SketchBitmapDataForm
{
    double origin[3] = {};
    double pixelWidth = 0.001, pixelHeight = 0.001, angle = 0;
    Bytes oldPixels; // below 1900 (a count, then the bytes)
    uint32_t width = 0, height = 0;
    int32_t mirrored = 0;       // from 1828
    std::u16string imageName;   // from 1900
    int32_t useMask = 0;        // from 2956
    int32_t maskValues[4] = {}; // from 2993: value, value 2, value 3, mode
    std::optional<Bytes> mask;  // from 3060: a flag byte, then the bytes as given
};
void WriteSketchBitmapData(ArchiveWriter& w, const SketchBitmapDataForm& d, unsigned version);

struct SketchBitmapForm
{
    std::u16string nodeName = u"Picture";
    std::u16string flaggedText = u"flagged"; // the strings after the header's flag bytes (empty: flag 0)
    std::u16string headerText = u"header";   // from 2011
    std::u16string comment = u"note";        // the feature comment, from 2603
    // The picture record, or a reference to an object written before.
    std::optional<SketchBitmapDataForm> data;
    std::optional<uint32_t> dataReference;
    std::optional<XformForm> xform; // from 1900: the flag, then the transform
};
// Every header value is a distinct number, so a misplaced read shows.
void WriteSketchBitmap(ArchiveWriter& w, const SketchBitmapForm& b, unsigned version);
void WriteFeatComment(ArchiveWriter& w, const std::u16string& comment, unsigned version);
// A picture of width x height pixels named "img", mask bytes 0, 1, 2, ...
SketchBitmapForm SampleSketchBitmap(uint32_t width, uint32_t height);

void RegisterLineFontRecordWriters(std::map<std::string, RecordWriter>& registry);

} // namespace docwriter
